/*
 * Checks the reminder that send_notification leaves behind: that it replaces those pending, when
 * it is due, which text it carries and how often each text comes up. Each check runs on a small
 * world with a fixed clock and a chosen seed, so the random pick is repeatable.
 */
#include "services/notification.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "runtime/world.h"

namespace gyrelle::testing {
namespace {

constexpr double kNow = 46378.5;

class NotificationTest : public ::testing::Test {
protected:
    // A second call replaces the world, so references into the earlier one must not be used after
    // it.
    runtime::World& make_world(std::uint64_t seed = 11) {
        runtime::WorldConfig c;
        c.scenes = {runtime::SceneDef{0, "s", 480, 800, {}, {}}};
        c.seed = seed;
        c.now = kNow;
        c.log = [](const std::string&) {};
        world_ = std::make_unique<runtime::World>(std::move(c));
        return *world_;
    }
    std::unique_ptr<runtime::World> world_;
};

TEST_F(NotificationTest, CancelsEveryPendingReminderAndSchedulesOneForTomorrow) {
    for (int earlier : {0, 1, 3}) {
        auto& w = make_world();
        for (int i = 0; i < earlier; ++i) w.notifications().schedule(46000 + i, "old", "old", "x");
        send_notification(w);
        const auto& pending = w.notifications().pending();
        ASSERT_EQ(pending.size(), 1u) << earlier;
        // The clock counts in days, so adding 1 means the same time tomorrow.
        EXPECT_EQ(pending[0].at, kNow + 1);
        EXPECT_EQ(pending[0].data, "");
        EXPECT_NE(pending[0].title, "old");
    }
}

TEST_F(NotificationTest, ReseedsTheRandomGenerator) {
    auto& w = make_world(11);
    w.random().next_u64();  // whatever came before is forgotten
    send_notification(w);
    runtime::Random expected(11);  // a fixed seed stands in for the microsecond timer
    // The second generator must make the same draw as the reminder did, or the two would be one
    // step apart when their next values are compared.
    expected.irandom_range(0, 4);  // the reminder's pick
    EXPECT_EQ(w.random().next_u64(), expected.next_u64());
}

TEST_F(NotificationTest, FourInvitationsThePlaneTwiceAsLikely) {
    const std::map<std::string, std::string> table{
        {"Pink visitor!", "Let's Gyrelle in ZigZag Mode"},
        {"Grab your Daily Bonus!", "Grab your Daily Bonus & Let's Gyrelle :)"},
        {"Bird out there!", "Let's Gyrelle in Bird Mode ^_^"},
        {"What about a little Flight!", "Plane is ready for you \xE2\x99\xA5"},
    };
    for (int kind = 1; kind <= 4; ++kind)
        EXPECT_EQ(table.at(reminder_of_kind(kind).title), reminder_of_kind(kind).message);
    std::map<std::string, int> seen;
    constexpr int kStarts = 400;
    for (int seed = 1; seed <= kStarts; ++seed) {
        auto& w = make_world(static_cast<std::uint64_t>(seed));
        send_notification(w);
        const auto& n = w.notifications().pending().at(0);
        ASSERT_TRUE(table.count(n.title)) << n.title;
        EXPECT_EQ(table.at(n.title), n.message);
        ++seen[n.title];
    }
    // Two of the five equally likely draws lead to the plane, hence 0.4 against 0.2 for the
    // others. Over 400 seeds that is about 160 plane reminders, give or take 28.
    EXPECT_NEAR(seen["What about a little Flight!"] / double(kStarts), 0.4, 0.07);
    for (const char* t : {"Pink visitor!", "Grab your Daily Bonus!", "Bird out there!"})
        EXPECT_NEAR(seen[t] / double(kStarts), 0.2, 0.06) << t;
}

}  // namespace
}  // namespace gyrelle::testing
