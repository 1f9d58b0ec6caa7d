#pragma once
// Who is running the app, for the local services' player and the online
// account's first name.

#include <string>

namespace runtime {

// The name of the user running the app: $USER, else the password database,
// else "player".
std::string system_user_name();

}  // namespace runtime
