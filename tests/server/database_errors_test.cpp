// What each engine's failures are taken for: a lost or unreachable database
// is unavailable, a taken key a conflict, a broken statement neither; and a
// connection that failed or stayed in a transaction is not fit for reuse.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "server/database.h"
#include "server/error_reply.h"
#include "server_test_support.h"

namespace server {
namespace {

// Provokes real failures on SQLite and PostgreSQL and sorts them by the exception type thrown, so
// both engines are held to the same meanings. Along with the type, the tests check whether the
// connection may be used again, which depends on its transaction and on whether its server is
// still there. The last test follows the same exception types on to the HTTP status, log line and
// client message made from them.
enum class Kind { none, unavailable, conflict, other };

// Handlers are tried in order, so the two specific types stand before DatabaseError, which takes
// what is left. An exception of another type is not caught here and fails the test.
Kind kind_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const DatabaseUnavailable&) {
        return Kind::unavailable;
    } catch (const DatabaseConflict&) {
        return Kind::conflict;
    } catch (const DatabaseError&) {
        return Kind::other;
    }
    return Kind::none;
}

class DatabaseErrorsTest : public ::testing::TestWithParam<std::string> {
protected:
    // Leaves one row in a table with a primary key, so that inserting "taken" again is certain to
    // break the key.
    void SetUp() override {
        url_ = testing::database_url_for(GetParam(), scratch_);
        if (url_.rfind("skip:", 0) == 0) GTEST_SKIP() << url_.substr(5);
        db_ = open_database(url_);
        db_->query("CREATE TABLE t (k TEXT PRIMARY KEY)");
        db_->query("INSERT INTO t (k) VALUES (?)", {std::string("taken")});
    }
    // Declared before the connection so that it is destroyed after it: the database is closed
    // before its folder goes.
    testing::ScratchDir scratch_{"db-errors", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string url_;
    std::unique_ptr<Database> db_;
};

TEST_P(DatabaseErrorsTest, EachFailureIsTakenForWhatItMeans) {
    struct Case {
        const char* what;
        std::function<void(Database&)> run;
        Kind kind;
    };
    // The cases share one connection and run in this order, so each also shows that the failure
    // before it left the connection working.
    const Case cases[] = {
        {"a plain read", [](Database& db) { db.query("SELECT k FROM t"); }, Kind::none},
        {"a taken key", [](Database& db) { db.query("INSERT INTO t (k) VALUES (?)", {std::string("taken")}); },
         Kind::conflict},
        {"a broken statement", [](Database& db) { db.query("SELEKT 1"); }, Kind::other},
        {"a missing table", [](Database& db) { db.query("SELECT * FROM nowhere"); }, Kind::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kind_of([&] { c.run(*db_); }), c.kind) << c.what;
        EXPECT_TRUE(db_->usable()) << c.what << ": a failed statement outside a transaction leaves it usable";
    }
}

// An open transaction alone makes a connection unfit, with no statement having failed; a rollback
// is enough to make it fit again.
TEST_P(DatabaseErrorsTest, AConnectionLeftInATransactionIsNotReused) {
    db_->begin();
    EXPECT_FALSE(db_->usable());
    db_->rollback();
    EXPECT_TRUE(db_->usable());
}

TEST_P(DatabaseErrorsTest, ADatabaseThatCannotBeReachedIsUnavailable) {
    // SQLite creates a missing file but not missing folders, so this path cannot be opened. For
    // PostgreSQL, a host starting with a slash is a folder of Unix sockets, and this one holds
    // none. Opening must itself throw, as no statement is ever run.
    const std::string nowhere = GetParam() == "sqlite"
                                    ? "sqlite:" + (scratch_ / "no/such/folder/x.db").string()
                                    : "postgresql:///x?host=" + (scratch_ / "none").string() + "&port=1&user=gyrelle";
    EXPECT_EQ(kind_of([&] { open_database(nowhere); }), Kind::unavailable);
}

// Not run per engine, since SQLite has no server process that could end a connection.
TEST(DatabaseErrors, AConnectionWhoseServerEndedItIsUnavailableAndNotReused) {
    std::string why;
    testing::TestPostgres* pg = testing::TestPostgres::shared(why);
    if (!pg) GTEST_SKIP() << why;
    const std::string url = pg->fresh_database_url();
    auto victim = open_database(url);
    // The victim reports its own backend's process id, and a second connection ends that backend.
    // The id travels as text, hence the cast to INTEGER in the next statement.
    const std::string pid = victim->query("SELECT pg_backend_pid()").at(0).text(0);
    auto admin = open_database(url);
    admin->query("SELECT pg_terminate_backend(CAST(? AS INTEGER))", {pid});
    // The server says goodbye before it closes: an idle connection knows before its next statement.
    for (int i = 0; i < 200 && victim->usable(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(victim->usable());
    EXPECT_EQ(kind_of([&] { victim->query("SELECT 1"); }), Kind::unavailable);
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseErrorsTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// Exceptions are passed as pointers, so the reply can be made from anything that can be thrown,
// even the plain int 42, which has no text to log.
TEST(ErrorReply, EachKindOfFailureHasItsStatusAndSaysWhatHappened) {
    struct Case {
        std::exception_ptr error;
        int status;
        const char* log_starts;
    };
    const Case cases[] = {
        {std::make_exception_ptr(BadRequest("no such field")), 400, "malformed request: no such field"},
        {std::make_exception_ptr(DatabaseConflict("PostgreSQL: duplicate key\n")), 409,
         "conflict with another request: PostgreSQL: duplicate key"},
        {std::make_exception_ptr(DatabaseUnavailable("cannot connect to PostgreSQL: refused\n")), 503,
         "database unavailable: cannot connect to PostgreSQL: refused"},
        {std::make_exception_ptr(DatabaseError("SQLite: no such table: t")), 500,
         "database error: SQLite: no such table: t"},
        {std::make_exception_ptr(std::out_of_range("vector::_M_range_check")), 500,
         "internal error: vector::_M_range_check"},
        {std::make_exception_ptr(42), 500, "internal error: "},
    };
    for (const Case& c : cases) {
        const ErrorReply r = error_reply(c.error);
        EXPECT_EQ(r.status, c.status) << c.log_starts;
        // rfind with position 0 matches only at the start, so this tests a prefix, and whatever
        // follows it in the log is left open.
        EXPECT_EQ(r.log.rfind(c.log_starts, 0), 0u) << r.log;
        // The client is told the kind of failure, never the server's internals.
        if (c.status >= 500) {
            EXPECT_EQ(r.message.find("SQLite"), std::string::npos) << r.message;
            EXPECT_EQ(r.message.find("vector"), std::string::npos) << r.message;
        }
    }
    // Two unlike failures that both give 500 must read the same to the client, so the message does
    // not reveal whether the database was the cause.
    EXPECT_EQ(error_reply(std::make_exception_ptr(std::runtime_error("x"))).message,
              error_reply(std::make_exception_ptr(DatabaseError("y"))).message);
}

}  // namespace
}  // namespace server
