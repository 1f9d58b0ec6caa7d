#pragma once
// The online account as the device keeps it: a random secret (the account
// itself; the server keeps only its hash) and the last session it uploaded,
// in gyrelle_account.json in the data folder. Shared by every client.

#include <filesystem>
#include <string>

namespace app::online {

inline constexpr const char* kAccountFile = "gyrelle_account.json";

struct Account {
    std::string secret;          // 64 hex digits
    long long last_session = 0;  // the server's id of the last upload it took; 0: none yet
};

// The account in `data_dir`, or a new one (kept there at once) when there is none.
Account load_or_make_account(const std::filesystem::path& data_dir);
bool save_account(const std::filesystem::path& data_dir, const Account& account);

// The sign-in request's body, named after the player.
std::string sign_in_body(const std::string& player_name);

}  // namespace app::online
