#pragma once
// The server's rule for display names, the one that decides (the game's
// Rename field checks a lighter one while typing). Names are shown on a
// public board, so each must draw what it says and be told apart from the
// others: a name is put in Unicode's composed form (NFC) before anything
// else, so that one name typed two ways is one name, and two names that
// differ only in capitals or in look-alike letters ("Root" and "Rооt" with
// Cyrillic о) cannot both be on the board. Unicode comes from ICU.

#include <string>
#include <string_view>

#include "core/display_name.h"

namespace server {

// The bounds the game's field keeps to, counted here after NFC.
inline constexpr std::size_t kMinNameLength = app::online::kMinNameChars;
inline constexpr std::size_t kMaxNameLength = app::online::kMaxNameChars;
inline constexpr int kMaxMarksOnACharacter = 2;
inline constexpr const char* kNameTaken = "this name is taken, or looks like one that is";

// A name as the server keeps it, or why it cannot be one.
struct CheckedName {
    std::string name;   // in NFC, when good
    std::string error;  // empty when good
};

// Valid UTF-8, then NFC; then 2 to 24 characters, none of them a control,
// format, invisible, private-use or unassigned one, nor a space other than
// the plain one; at most 2 combining marks on a character and none first;
// no space at either end or twice in a row.
CheckedName check_display_name(std::string_view text);

// What the board tells names apart by: two names with an equal key are one.
// Both are UTS #39 skeletons, which map look-alike letters to one.
struct NameKeys {
    // Of the case-folded name: the same name in other capitals ("ROOT", "root").
    std::string skeleton;
    // Of the name as written, then folded: capitals that look like another
    // letter, which folding first would lose ("PayPaI" with a capital I, "ВОВ").
    std::string cased_skeleton;
};

// The keys of any kept name, good under today's rule or not; throws
// std::runtime_error only when ICU cannot work at all.
NameKeys name_keys(std::string_view name);

}  // namespace server
