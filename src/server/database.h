#pragma once
// One connection to the server's database, SQLite or PostgreSQL, behind one
// small interface. Every statement is prepared once per connection and run
// with bound parameters; SQL text never carries a value. Statements use '?'
// for their parameters whatever the engine.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace server {

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

struct Row {
    std::vector<std::optional<std::string>> cells;
    [[nodiscard]] std::string text(std::size_t i) const { return cells.at(i).value_or(""); }
    [[nodiscard]] std::int64_t integer(std::size_t i) const;
    [[nodiscard]] double real(std::size_t i) const;
    [[nodiscard]] bool null(std::size_t i) const { return !cells.at(i).has_value(); }
};

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The database cannot be reached, went away or is too busy just now: the
// same request may well succeed in a moment. The connection that raised it
// is never used again.
struct DatabaseUnavailable : DatabaseError {
    using DatabaseError::DatabaseError;
};
// The statement lost to another writer (a key already taken, a transaction
// that could not be serialized or a deadlock): nothing was written.
struct DatabaseConflict : DatabaseError {
    using DatabaseError::DatabaseError;
};

enum class Engine { sqlite, postgresql };

class Database {
public:
    virtual ~Database() = default;
    [[nodiscard]] virtual Engine engine() const = 0;
    // Runs one statement; throws DatabaseError.
    virtual std::vector<Row> query(const std::string& sql, const std::vector<Value>& params = {}) = 0;
    // A transaction that writes: SQLite takes its write lock at once.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Whether the connection can serve another request: still connected
    // (as far as can be told without a round trip) and in no transaction.
    [[nodiscard]] virtual bool usable() = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."); throws
// DatabaseUnavailable when the database cannot be reached, DatabaseError
// when the URL names none.
std::unique_ptr<Database> open_database(const std::string& url);
// Whether the text names a database open_database can open.
bool known_database_url(const std::string& url);

// Commits when it goes out of scope normally, rolls back otherwise.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.begin(); }
    ~Transaction() {
        if (!done_) try {
                db_.rollback();
            } catch (...) {
            }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        done_ = true;
        db_.commit();
    }

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace server
