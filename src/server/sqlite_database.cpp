// The embedded engine: one file, WAL journal, every commit synced before it
// is reported, so a killed server keeps what it acknowledged.

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "server/database.h"

namespace server {
namespace {

// One writer at a time per database file. Writers of this process queue
// here, each woken the moment the one before commits; SQLite's own busy
// wait, left for other processes, sleeps up to 100 ms at a time, which
// made concurrent uploads' slowest take over 100 ms.
std::shared_ptr<std::mutex> writer_lock_for(const std::string& path) {
    static std::mutex registry_mutex;
    static std::map<std::string, std::weak_ptr<std::mutex>> registry;
    std::error_code ec;
    const std::string key = std::filesystem::weakly_canonical(path, ec).string();
    std::lock_guard lock(registry_mutex);
    std::weak_ptr<std::mutex>& slot = registry[ec ? path : key];
    auto m = slot.lock();
    if (!m) slot = m = std::make_shared<std::mutex>();
    return m;
}

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(const std::string& path) : writers_(writer_lock_for(path)) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw DatabaseUnavailable("cannot open the SQLite database " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"})
            query(pragma, {});
    }
    ~SqliteDatabase() override {
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    [[nodiscard]] Engine engine() const override { return Engine::sqlite; }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& params) override {
        sqlite3_stmt* s = prepared(sql);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        for (std::size_t i = 0; i < params.size(); ++i) bind(s, static_cast<int>(i + 1), params[i]);
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(s);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                const std::string why = sqlite3_errmsg(db_);
                sqlite3_reset(s);
                fail("SQLite: " + why);
            }
            Row row;
            const int n = sqlite3_column_count(s);
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_NULL) {
                    row.cells.emplace_back();
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                    row.cells.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(s);
        return rows;
    }

    void begin() override {
        std::unique_lock lock(*writers_);
        query("BEGIN IMMEDIATE", {});
        writing_ = std::move(lock);
    }
    // Held until the transaction ends: a failed COMMIT keeps it for the rollback (or the close) that follows.
    void commit() override {
        query("COMMIT", {});
        writing_ = {};
    }
    void rollback() override {
        const auto release = [this] { writing_ = {}; };
        try {
            query("ROLLBACK", {});
        } catch (...) {
            release();
            throw;
        }
        release();
    }
    bool usable() override { return sqlite3_get_autocommit(db_) != 0; }

private:
    sqlite3_stmt* prepared(const std::string& sql) {
        if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK)
            fail(std::string("SQLite cannot prepare a statement: ") + sqlite3_errmsg(db_));
        statements_.emplace(sql, s);
        return s;
    }

    // Throws the error the last call raised, as what it means for the request.
    [[noreturn]] void fail(const std::string& what) const {
        const int code = sqlite3_extended_errcode(db_);
        switch (code & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
            case SQLITE_IOERR:
            case SQLITE_FULL:
            case SQLITE_CANTOPEN:
            case SQLITE_READONLY:
            case SQLITE_NOMEM:
            case SQLITE_PROTOCOL:
                throw DatabaseUnavailable(what);
            default:
                break;
        }
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) throw DatabaseConflict(what);
        throw DatabaseError(what);
    }

    static void bind(sqlite3_stmt* s, int at, const Value& v) {
        if (std::holds_alternative<std::int64_t>(v))
            sqlite3_bind_int64(s, at, std::get<std::int64_t>(v));
        else if (std::holds_alternative<double>(v))
            sqlite3_bind_double(s, at, std::get<double>(v));
        else if (std::holds_alternative<std::string>(v)) {
            const std::string& t = std::get<std::string>(v);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as the cached statement outlives the
            // caller's string.
            sqlite3_bind_text(s, at, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_null(s, at);
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
    std::shared_ptr<std::mutex> writers_;
    std::unique_lock<std::mutex> writing_;  // of writers_; released after the close has rolled back
};

}  // namespace

std::unique_ptr<Database> open_sqlite(const std::string& path) {
    return std::make_unique<SqliteDatabase>(path);
}

}  // namespace server
