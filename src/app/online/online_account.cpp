#include "app/online/online_account.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "runtime/log_line.h"
#include "runtime/storage.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::size_t kMaxAccountBytes = 64 * 1024;

// Each draw keeps its low four bits, 0 to 15, as one hex digit, so 64 draws give 256 bits and
// exactly the length that loading checks for.
std::string random_secret() {
    std::random_device rd;  // the system's random source (the browser's crypto on the web)
    static const char* const hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 64; ++i) s += hex[rd() & 15];
    return s;
}

// Whether the folder shows that an account was kept there: the file, its
// copy, or what was set aside of them as damaged (a temporary file left
// by a killed save is none of these).
bool had_account(const fs::path& data_dir) {
    const std::string main = kAccountFile, copy = main + ".bak", aside = main + ".unreadable-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data_dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name == main || name == copy || name.rfind(aside, 0) == 0) return true;
    }
    return false;
}

}  // namespace

std::string account_fault(const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return "it is not a JSON object";
    if (!j.contains("secret") || !j["secret"].is_string()) return "it has no secret";
    const std::string secret = j["secret"].get<std::string>();
    if (secret.size() != 64 || !std::all_of(secret.begin(), secret.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return "its secret is not 64 hex digits";
    if (j.contains("last_session") &&
        (!j["last_session"].is_number_integer() || j["last_session"].get<long long>() < 0))
        return "its last session is not a session";
    return "";
}

AccountLoad load_or_make_account(const fs::path& data_dir) {
    AccountLoad r;
    const bool had = had_account(data_dir);
    runtime::Storage storage(data_dir);
    if (const auto text = storage.load_checked(kAccountFile, kMaxAccountBytes, account_fault)) {
        const json j = json::parse(*text);
        r.account = Account{j["secret"].get<std::string>(), j.value("last_session", 0LL)};
        return r;
    }
    if (had) {
        r.problem = "the online account in " + (data_dir / kAccountFile).string() +
                    " cannot be read (what was left of it is kept beside it, as " + kAccountFile +
                    ".unreadable-*); playing offline, so that no new account takes this device's saves";
        return r;
    }
    r.account = Account{random_secret(), 0};
    save_account(data_dir, *r.account);
    return r;
}

bool save_account(const fs::path& data_dir, const Account& account) {
    // The secret is the account: the storage writes it readable by this user only.
    runtime::Storage storage(data_dir);
    const bool kept = storage.write_text(
        kAccountFile, json{{"secret", account.secret}, {"last_session", account.last_session}}.dump(), account_fault,
        /*copy_too=*/true);
    if (!kept) runtime::log_line("cannot keep the online account in " + (data_dir / kAccountFile).string());
    return kept;
}

std::string ticket_request_body(int count) {
    return json{{"count", std::clamp(count, 1, 8)}}.dump();
}

}  // namespace app::online
