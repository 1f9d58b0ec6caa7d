// The server binary's start and its listening socket: a taken port is
// refused, a burst of connections waits in the backlog, and the request log
// writes what clients send as escaped fields, never as lines of their own.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "raw_socket.h"
#include "server_process.h"
#include "server_test_support.h"

namespace server {
namespace {

using namespace std::chrono_literals;

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Finished {
    int code = -1;
    std::string output;
};

// The server run to its end (it must end by itself): its exit code and output.
Finished run_server_binary(const std::string& args) {
    const std::string cmd = std::string(GYRELLE_SERVER_BINARY) + " " + args + " --assets " GYRELLE_ASSETS_DIR " 2>&1";
    Finished f;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return f;
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) f.output.append(buf, n);
    const int status = ::pclose(p);
    f.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

TEST(ServerStart, ASecondServerOnATakenPortRefusesToStartAndSaysWhy) {
    gyrelle::testing::ScratchDir scratch("server-start", "taken");
    testing::ServerProcess first("sqlite:" + (scratch / "a.db").string(), testing::free_port());
    ASSERT_TRUE(first.start());
    const auto second = run_server_binary("--db sqlite:" + (scratch / "b.db").string() +
                                          " --listen 127.0.0.1:" + std::to_string(first.port()));
    EXPECT_NE(second.code, 0);
    EXPECT_NE(second.output.find("cannot listen on 127.0.0.1:" + std::to_string(first.port()) + ": the port is taken"),
              std::string::npos)
        << second.output;
    // All the traffic is the first server's: it answers every request, with its own database.
    httplib::Client c("127.0.0.1", first.port());
    for (int i = 0; i < 20; ++i) {
        const auto r = c.Get("/v1/health");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
}

TEST(ServerStart, ABurstOfConnectionsWaitsInTheBacklogWhileTheServerIsBusy) {
    gyrelle::testing::ScratchDir scratch("server-start", "backlog");
    testing::ServerProcess server("sqlite:" + (scratch / "s.db").string(), testing::free_port());
    ASSERT_TRUE(server.start());
    // Stopped, the server accepts nothing: the system completes connections
    // into its backlog, and drops the rest until it has room (the client
    // tries again a second or more later). A backlog of 5 holds 6.
    server.signal(SIGSTOP);
    constexpr int kBurst = 48;  // within the 64 connections one address may hold
    std::vector<std::unique_ptr<testing::RawSocket>> burst;
    for (int i = 0; i < kBurst; ++i)
        burst.push_back(std::make_unique<testing::RawSocket>(server.port(), nullptr, /*wait=*/false));
    int established = 0;
    for (auto& s : burst) established += s->established(200ms) ? 1 : 0;
    server.signal(SIGCONT);
    EXPECT_EQ(established, kBurst);
    int answered = 0;
    for (auto& s : burst) {
        if (!s->established(5000ms)) continue;
        s->send("GET /v1/health HTTP/1.1\r\nConnection: close\r\n\r\n");
        answered += s->status(3000ms) == 200 ? 1 : 0;
    }
    EXPECT_EQ(answered, kBurst);
}

TEST(ServerStart, TheRequestLogWritesWhatClientsSendAsFieldsNeverAsLines) {
    gyrelle::testing::ScratchDir scratch("server-start", "log");
    testing::ServerProcess server("sqlite:" + (scratch / "s.db").string(), testing::free_port(), {"--no-verify"});
    server.log_to((scratch / "server.log").string());
    ASSERT_TRUE(server.start());
    const std::vector<std::string> paths = {
        "/v1/x%0agyrelle-server:%20127.0.0.1%20GET%20/v1/forged%20200",
        "/v1/x%0d%0agyrelle-server:%20forged",
        "/v1/x%e2%80%a8gyrelle-server:%20forged",
        "/v1/x%c2%85gyrelle-server:%20forged",
        "/v1/x%1b%5b2Kgyrelle-server:%20forged",
    };
    for (const std::string& p : paths) {
        testing::RawSocket s(server.port());
        s.send("GET " + p + " HTTP/1.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(s.status(2000ms), 404) << p;
    }
    server.kill(SIGTERM);
    const std::string log = read_text(scratch / "server.log");
    std::istringstream lines(log);
    int requests = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("gyrelle-server: ", 0), 0u) << line;
        // "forged" appears only inside a request's own line, escaped.
        if (line.find("forged") != std::string::npos) {
            EXPECT_EQ(line.rfind("gyrelle-server: 127.0.0.1 GET /v1/x", 0), 0u) << "a forged line: " << line;
        }
        for (const char c : line) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) << line;
        if (line.find(" GET /v1/x") != std::string::npos) ++requests;
    }
    EXPECT_EQ(requests, static_cast<int>(paths.size())) << log;
    EXPECT_EQ(log.find("\xe2\x80\xa8"), std::string::npos);
    EXPECT_EQ(log.find("\xc2\x85"), std::string::npos);
}

}  // namespace
}  // namespace server
