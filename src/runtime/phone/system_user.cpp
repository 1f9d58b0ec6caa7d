/*
 * Falls through its sources until one gives a non-empty name, so callers never get an empty
 * string.
 */
#include "runtime/phone/system_user.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace runtime {

std::string system_user_name() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    return "player";
}

}  // namespace runtime
