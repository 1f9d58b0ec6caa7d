#include "services/notification.h"

#include <array>
#include <vector>

#include "runtime/world.h"

namespace gyrelle {

const Reminder& reminder_of_kind(int kind) {
    static const std::array<Reminder, 4> reminders{{
        {"Pink visitor!", "Let's Gyrelle in ZigZag Mode"},
        {"Grab your Daily Bonus!", "Grab your Daily Bonus & Let's Gyrelle :)"},
        {"Bird out there!", "Let's Gyrelle in Bird Mode ^_^"},
        {"What about a little Flight!", "Plane is ready for you \u2665"},
    }};
    return reminders.at(static_cast<std::size_t>(kind - 1));
}

void send_notification(runtime::World& world) {
    auto& notifications = world.notifications();
    // Walk the ids first: cancelling changes the list being walked.
    std::vector<int> pending;
    for (const runtime::Notification& n : notifications.pending()) pending.push_back(n.id);
    for (int id : pending) notifications.cancel(id);

    const double fire_at = world.clock().now() + 1;
    world.randomize();
    const int kind = world.random().choose(std::vector<int>{1, 2, 3, 4, 4});
    const Reminder& r = reminder_of_kind(kind);
    notifications.schedule(fire_at, r.title, r.message, "");
}

}  // namespace gyrelle
