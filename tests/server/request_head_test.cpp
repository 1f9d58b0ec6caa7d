/*
 * Checks how a request's head is read from the bytes received so far, under a limit on the head
 * and another on the body. Each row of one table gives the raw bytes, the state they must lead to
 * and, when the request is complete, how many bytes belong to it. The rows cover requests cut
 * short, pipelined, badly measured and too big.
 */
#include "server/request_head.h"

#include <gtest/gtest.h>

#include <string>

namespace server {
namespace {

TEST(RequestHead, AWholeRequestIsItsHeadAndTheBodyItsLengthAnnounces) {
    using State = RequestHead::State;
    const std::string get = "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string post = "POST /v1/sessions HTTP/1.1\r\ncontent-length: 5\r\n\r\n";
    struct Case {
        std::string bytes;
        State state;
        std::size_t request;  // when ready
        bool expects_continue = false;
    };
    // Sizes count the head, its blank line and the body: the padded "Content-Length:  7 " request
    // is 40 + 7 = 47 bytes. Repeated lengths pass when they agree (57 + 5 = 62) and are malformed
    // when they differ.
    const Case cases[] = {
        {"", State::incomplete, 0},
        {"GET /v1/health HTTP/1.1\r\nHost: x\r\n", State::incomplete, 0},
        {get, State::ready, get.size()},
        {get + "GET /next", State::ready, get.size()},  // a pipelined request waits its turn
        {"GET / HTTP/1.1\r\n\r\n", State::ready, 18},
        {post + "abc", State::incomplete, 0},
        {post + "abcde", State::ready, post.size() + 5},
        {post + "abcdeGET", State::ready, post.size() + 5},
        {"POST / HTTP/1.1\r\nContent-Length:  7 \r\n\r\n1234567", State::ready, 47},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nabcde", State::ready, 62},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", State::malformed, 0},
        {"POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", State::malformed, 0},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", State::malformed, 0},
        {"POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", State::malformed, 0},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", State::no_length, 0},
        {"POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", State::body_too_big, 0},
        {"POST / HTTP/1.1\r\nContent-Length: 1000\r\nExpect: 100-continue\r\n\r\n", State::incomplete, 0, true},
        {"GET /" + std::string(300, 'a'), State::incomplete, 0},
        {"GET /" + std::string(600, 'a'), State::head_too_big, 0},
        {"GET /" + std::string(600, 'a') + " HTTP/1.1\r\n\r\n", State::head_too_big, 0},
    };
    for (const Case& c : cases) {
        // The head may take 512 bytes and the body 1000: an unfinished head of 305 bytes is
        // incomplete, one of 605 too big; a length of 1000 passes, 1001 doesn't.
        const RequestHead h = read_request_head(c.bytes, 512, 1000);
        EXPECT_EQ(static_cast<int>(h.state), static_cast<int>(c.state)) << c.bytes;
        if (c.state == State::ready) {
            EXPECT_EQ(h.bytes, c.request) << c.bytes;
        }
        EXPECT_EQ(h.expects_continue, c.expects_continue) << c.bytes;
    }
}

}  // namespace
}  // namespace server
