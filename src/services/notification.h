#pragma once
// The daily reminder: at every start the reminder left from an earlier start
// is replaced by one for the same time tomorrow, and the random generator is
// reseeded (the only seeding the game does).

#include <string>

namespace runtime {
class World;
}

namespace gyrelle {

struct Reminder {
    std::string title;
    std::string message;
};

// The invitation of each kind, 1 to 4.
const Reminder& reminder_of_kind(int kind);

// Cancels every pending reminder, reseeds, and schedules one of the four
// invitations (the plane's twice as likely) one day from now.
void send_notification(runtime::World& world);

}  // namespace gyrelle
