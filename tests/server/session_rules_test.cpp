// The rules a session keeps before it is re-run, one case a row: an honest
// session (also one played offline days after its ticket came) keeps them,
// and every way of bending the clock, the seed, the ticket or the version
// breaks the rule named, never saying what the server expected.

#include "server/session_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "replay/session_clock.h"

namespace server {
namespace {

constexpr std::int64_t kMinute = 60'000, kHour = 60 * kMinute, kDay = 24 * kHour;
constexpr std::int64_t kIssued = 1'798'900'000'000;  // a time in early 2027
const GameRules kRules{"1.0.3", "0123456789abcdef"};

// An honest session, opened by its ticket five minutes after it was issued,
// 3600 frames long (a minute), uploaded ten minutes after the ticket.
struct Case {
    const char* label;
    std::function<void(app::ReplayHeader&, long& frames, UploadContext&)> change;
    const char* broken;  // "" when the session keeps the rules
};

app::ReplayHeader honest_header(std::int64_t start_utc_ms, int offset_minutes) {
    app::ReplayHeader h;
    h.version = kRules.version;
    h.rules = kRules.digest;
    h.ticket = "t1.0123456789abcdef.7." + std::to_string(kIssued) + "." + std::to_string(kIssued + 7 * kDay) + ".99." +
               std::string(64, 'a');
    h.seed = 99;
    h.utc_offset_minutes = offset_minutes;
    h.now = static_cast<double>(start_utc_ms + offset_minutes * kMinute) / 86'400'000.0 + 25569;
    return h;
}

TEST(SessionRules, AnHonestSessionKeepsThemAndEveryBentOneBreaksTheOneNamed) {
    const Case cases[] = {
        {"honest", [](auto&, long&, UploadContext&) {}, ""},
        {"honest, two hours ahead of UTC",
         [](auto& h, long&, UploadContext&) { h = honest_header(kIssued + 5 * kMinute, 120); }, ""},
        {"honest, played offline three days after its ticket came and uploaded the day after",
         [](auto& h, long&, UploadContext& u) {
             h = honest_header(kIssued + 3 * kDay, -300);
             u.uploaded_ms = kIssued + 4 * kDay;
         },
         ""},
        {"honest, an hour long",
         [](auto&, long& frames, UploadContext& u) {
             frames = 60 * 60 * 60;
             u.uploaded_ms = kIssued + 70 * kMinute;
         },
         ""},
        {"a later part of a session that started before its last ended",
         [](auto&, long&, UploadContext& u) {
             u.progress = SessionProgress{600, 0, 0, "d", false};
             u.clock_end_ms = kIssued + 6 * kMinute;
         },
         ""},
        {"another version", [](auto& h, long&, UploadContext&) { h.version = "1.0.2"; }, "other_version"},
        {"other rules", [](auto& h, long&, UploadContext&) { h.rules = "fedcba9876543210"; }, "other_version"},
        {"no ticket", [](auto& h, long&, UploadContext&) { h.ticket.clear(); }, "no_ticket"},
        {"a ticket the server does not know", [](auto&, long&, UploadContext& u) { u.ticket.reset(); }, "no_ticket"},
        {"a seed of its own", [](auto& h, long&, UploadContext&) { h.seed = 100; }, "seed_not_ticket"},
        {"no offset from UTC", [](auto& h, long&, UploadContext&) { h.utc_offset_minutes.reset(); },
         "clock_unreadable"},
        {"an offset no place has", [](auto& h, long&, UploadContext&) { h.utc_offset_minutes = 7; },
         "clock_unreadable"},
        {"a clock set before the ticket", [](auto& h, long&, UploadContext&) { h = honest_header(kIssued - kHour, 0); },
         "clock_before_ticket"},
        {"a clock set after the ticket expired",
         [](auto& h, long&, UploadContext& u) {
             h = honest_header(kIssued + 8 * kDay, 0);
             u.uploaded_ms = kIssued + 9 * kDay;
         },
         "ticket_expired"},
        {"a clock set a day ahead (the daily gift again)",
         [](auto& h, long&, UploadContext&) { h = honest_header(kIssued + kDay, 0); }, "clock_ahead"},
        {"a session longer than the time since its ticket",
         [](auto&, long& frames, UploadContext&) { frames = 432'000; }, "clock_ahead"},
        {"a clock set back into the last session",
         [](auto&, long&, UploadContext& u) { u.clock_end_ms = kIssued + 5 * kMinute + 30'000; }, "clock_overlap"},
    };
    for (const Case& c : cases) {
        app::ReplayHeader h = honest_header(kIssued + 5 * kMinute, 60);
        long frames = 3600;
        UploadContext u;
        u.ruled = true;
        u.ticket = TicketRecord{"0123456789abcdef", 7, kIssued, kIssued + 7 * kDay, 99};
        u.uploaded_ms = kIssued + 10 * kMinute;
        u.clock_end_ms = kIssued + kMinute;
        c.change(h, frames, u);
        const auto broken = broken_session_rule(h, frames, u, kRules);
        EXPECT_EQ(broken ? broken->reason : "", c.broken) << c.label << (broken ? ": " + broken->message : "");
        if (broken) {
            EXPECT_EQ(broken->message.find(std::to_string(kIssued)), std::string::npos) << c.label;
        }
    }
}

TEST(SessionRules, TheFramesASessionMayClaimFollowRealTime) {
    EXPECT_GE(frames_allowed(60'000), 3600) << "a minute of play a minute after the ticket";
    EXPECT_LT(frames_allowed(60'000), 3 * 3600);
    EXPECT_LT(frames_allowed(1'000), 432'000) << "two hours of play a second after the ticket";
    EXPECT_GE(frames_allowed(2 * kHour), 432'000);
}

// The game's own clock for a session from a ticket: never before the ticket,
// nor before the device's last session ended, in whole seconds.
TEST(SessionClock, ANewSessionStartsAfterItsTicketAndTheLastSession) {
    const std::string ticket = "t1.0123456789abcdef.7." + std::to_string(kIssued) + "." +
                               std::to_string(kIssued + 7 * kDay) + ".99." + std::string(64, 'a');
    const auto fields = app::online::read_ticket(ticket);
    ASSERT_TRUE(fields);
    for (const std::int64_t not_before : {std::int64_t{0}, kIssued + 3 * kDay}) {
        // The device's clock far ahead of the server's, so far that corrected it says 1970.
        const app::online::SessionStart s =
            app::online::start_from_ticket(ticket, *fields, app::online::device_utc_ms(), not_before);
        app::ReplayHeader h;
        h.now = s.now;
        h.utc_offset_minutes = s.utc_offset_minutes;
        const auto start = app::online::session_start_utc_ms(h);
        ASSERT_TRUE(start);
        EXPECT_GE(*start, std::max(kIssued, not_before));
        EXPECT_LE(*start, std::max(kIssued, not_before) + 3000);
        EXPECT_EQ(s.seed, 99u);
    }
}

}  // namespace
}  // namespace server
