#pragma once
// The online account as the device keeps it: a random secret (the account
// itself; the server keeps only its hash) and the last session it uploaded,
// in gyrelle_account.json in the data folder, kept as the saves are (a
// checksum, a second copy). Shared by every client.

#include <filesystem>
#include <optional>
#include <string>

namespace app::online {

inline constexpr const char* kAccountFile = "gyrelle_account.json";

struct Account {
    std::string secret;          // 64 hex digits
    long long last_session = 0;  // the server's id of the last upload it took; 0: none yet
};

struct AccountLoad {
    std::optional<Account> account;
    // Why there is none: the device had an account and cannot read it any
    // more. A new one would start from the server's empty saves and take
    // them in place of the device's, so none is made.
    std::string problem;
};

// The account in `data_dir`, or a new one (kept there at once) when the
// device never had one.
AccountLoad load_or_make_account(const std::filesystem::path& data_dir);
bool save_account(const std::filesystem::path& data_dir, const Account& account);
// What is wrong with an account file's text, "" when it is one.
std::string account_fault(const std::string& text);

// The body asking for `count` session tickets.
std::string ticket_request_body(int count);

}  // namespace app::online
