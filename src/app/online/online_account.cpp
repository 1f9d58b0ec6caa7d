/*
 * Keeps the device's online account in a small JSON file and makes a new one when no usable secret
 * is found. Loading takes each field only when it has the right type, so a missing or damaged file
 * ends in a fresh secret that is saved at once.
 */
#include "app/online/online_account.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "app/log_line.h"
#include "app/online/session_outbox.h"

namespace app::online {
namespace {

using nlohmann::json;

// Each draw keeps its low four bits, 0 to 15, as one hex digit, so 64 draws give 256 bits and
// exactly the length that loading checks for.
std::string random_secret() {
    std::random_device rd;  // the system's random source (the browser's crypto on the web)
    static const char* const hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 64; ++i) s += hex[rd() & 15];
    return s;
}

}  // namespace

Account load_or_make_account(const std::filesystem::path& data_dir) {
    Account a;
    std::ifstream in(data_dir / kAccountFile);
    const json j = json::parse(in, nullptr, false);
    if (j.is_object() && j.contains("secret") && j["secret"].is_string() && j["secret"].get<std::string>().size() == 64)
        a.secret = j["secret"].get<std::string>();
    if (j.is_object() && j.contains("last_session") && j["last_session"].is_number_integer())
        a.last_session = j["last_session"].get<long long>();
    if (a.secret.empty()) {
        a.secret = random_secret();
        // An id read beside an unusable secret does not belong to the new account.
        a.last_session = 0;
        save_account(data_dir, a);
    }
    return a;
}

bool save_account(const std::filesystem::path& data_dir, const Account& account) {
    // The secret is the account: readable by this user only.
    const bool kept = write_file_durably(
        data_dir / kAccountFile, json{{"secret", account.secret}, {"last_session", account.last_session}}.dump());
    if (!kept) log_line("cannot keep the online account in " + (data_dir / kAccountFile).string());
    return kept;
}

std::string sign_in_body(const std::string& player_name) {
    return json{{"name", player_name}}.dump();
}

}  // namespace app::online
