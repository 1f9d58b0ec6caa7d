// PostgreSQL through libpq: each statement is prepared under a name of its
// own on first use and run with PQexecPrepared.

#include <libpq-fe.h>
#include <poll.h>

#include <charconv>
#include <map>

#include "server/database.h"

namespace server {
namespace {

// '?' placeholders become $1, $2, ... (the statements hold no '?' in literals).
std::string numbered_placeholders(const std::string& sql) {
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2", numbered in the order the parameters are
    // passed.
    std::string out;
    int n = 0;
    for (const char c : sql) {
        if (c == '?') {
            out += '$';  // appended apart: GCC 12 at -O3 warns wrongly of overlap in "$" + to_string(n)
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// Gives the text form sent to the server. A null must be handled by the caller, as the last
// std::get throws on it.
std::string value_text(const Value& v) {
    if (std::holds_alternative<std::int64_t>(v)) return std::to_string(std::get<std::int64_t>(v));
    if (std::holds_alternative<double>(v)) {
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, so 0.1 is sent as "0.1".
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<double>(v));
        return ec == std::errc{} ? std::string(buf, end) : "0";
    }
    return std::get<std::string>(v);
}

// What an error with this SQLSTATE means for the request that met it.
enum class Failure { unavailable, conflict, other };

Failure failure_of(const char* sqlstate) {
    const std::string code = sqlstate ? sqlstate : "";
    // Connection exceptions, the server shutting down or starting, too many
    // connections or too little memory, a statement cancelled or timed out.
    if (code.rfind("08", 0) == 0 || code.rfind("53", 0) == 0 || code.rfind("57P", 0) == 0 || code == "57014")
        return Failure::unavailable;
    // A key taken by another writer, a transaction that could not be serialized, a deadlock, a lock not had.
    if (code == "23505" || code == "40001" || code == "40P01" || code == "55P03") return Failure::conflict;
    return Failure::other;
}

class PostgresDatabase final : public Database {
public:
    explicit PostgresDatabase(const std::string& url) {
        // A database that does not answer must not hold a request for long;
        // a connect_timeout in the URL still has the last word.
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {"5", url.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The message may quote the address but never the password.
            const std::string why = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw DatabaseUnavailable("cannot connect to PostgreSQL: " + why);
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresDatabase() override { PQfinish(conn_); }

    [[nodiscard]] Engine engine() const override { return Engine::postgresql; }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& params) override {
        const std::string& name = prepared(sql);
        std::vector<std::string> texts;
        std::vector<const char*> values;
        texts.reserve(params.size());
        for (const Value& v : params) texts.push_back(std::holds_alternative<std::nullptr_t>(v) ? "" : value_text(v));
        for (std::size_t i = 0; i < params.size(); ++i)
            values.push_back(std::holds_alternative<std::nullptr_t>(params[i]) ? nullptr : texts[i].c_str());
        PGresult* res =
            PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(res, "PostgreSQL: ");
        std::vector<Row> rows;
        const int n = PQntuples(res), cols = PQnfields(res);
        for (int r = 0; r < n; ++r) {
            Row row;
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(res, r, c))
                    row.cells.emplace_back();
                else
                    row.cells.emplace_back(
                        std::string(PQgetvalue(res, r, c), static_cast<std::size_t>(PQgetlength(res, r, c))));
            }
            rows.push_back(std::move(row));
        }
        PQclear(res);
        return rows;
    }

    // Transaction statements take the same path as the others: prepared once, then reused, with a
    // failure thrown as DatabaseError.
    void begin() override { query("BEGIN", {}); }
    void commit() override { query("COMMIT", {}); }
    void rollback() override { query("ROLLBACK", {}); }

    bool usable() override {
        if (PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) != PQTRANS_IDLE) return false;
        // Nothing comes unasked on an idle connection but the server's
        // goodbye (a restart, an administrator's command) or its closing:
        // a connection with anything waiting is not trusted again.
        pollfd p{PQsocket(conn_), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

private:
    const std::string& prepared(const std::string& sql) {
        if (auto it = names_.find(sql); it != names_.end()) return it->second;
        const std::string name = 's' + std::to_string(names_.size() + 1);
        PGresult* res = PQprepare(conn_, name.c_str(), numbered_placeholders(sql).c_str(), 0, nullptr);
        if (PQresultStatus(res) != PGRES_COMMAND_OK) fail(res, "PostgreSQL cannot prepare a statement: ");
        PQclear(res);
        return names_.emplace(sql, name).first->second;
    }

    // Throws what a failed result (or none) means, and frees it.
    [[noreturn]] void fail(PGresult* res, const std::string& what) {
        const std::string why = res ? PQresultErrorMessage(res) : PQerrorMessage(conn_);
        const Failure f = PQstatus(conn_) != CONNECTION_OK
                              ? Failure::unavailable
                              : failure_of(res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr);
        PQclear(res);
        if (f == Failure::unavailable) throw DatabaseUnavailable(what + why);
        if (f == Failure::conflict) throw DatabaseConflict(what + why);
        throw DatabaseError(what + why);
    }

    PGconn* conn_ = nullptr;
    // From SQL text to statement name. Prepared statements belong to one connection, so this lives
    // and dies with conn_.
    std::map<std::string, std::string> names_;
};

}  // namespace

std::unique_ptr<Database> open_postgresql(const std::string& url) {
    return std::make_unique<PostgresDatabase>(url);
}

}  // namespace server
