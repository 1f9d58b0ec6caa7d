/*
 * Checks the parser that turns a text script into input events grouped by frame number. One test
 * reads a valid script and looks its events up by frame; the other feeds in faulty scripts and
 * searches the error for a telling part.
 */
#include "replay/input_script.h"

#include <gtest/gtest.h>

#include <array>

using app::parse_input_script;
using runtime::InputEvent;
using runtime::Key;

TEST(InputScript, ReadsEveryEventKind) {
    const auto r = parse_input_script(
        "# comment\n"
        "1 down 10 20\n"
        "1 move 11.5 21\n"
        "2 up 12 22   # trailing comment\n"
        "3 key space down\n"
        "4 key back up\n"
        "5 background\n"
        "6 down 100 100 1\n"
        "6 display 780x1688\n");
    // Stops on an error, because the lookups below dereference what at() returns and a frame
    // without events gives null.
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.script.at(1)->size(), 2u);
    // Events of one frame keep the order of their lines.
    EXPECT_EQ(r.script.at(1)->at(1).type, InputEvent::Type::pointer_move);
    EXPECT_DOUBLE_EQ(r.script.at(1)->at(1).x, 11.5);
    EXPECT_EQ(r.script.at(2)->at(0).type, InputEvent::Type::pointer_up);
    EXPECT_EQ(r.script.at(3)->at(0).key, Key::space);
    EXPECT_EQ(r.script.at(4)->at(0).type, InputEvent::Type::key_up);
    EXPECT_EQ(r.script.at(5)->at(0).type, InputEvent::Type::background);
    EXPECT_EQ(r.script.at(6)->at(0).device, 1);
    EXPECT_EQ(r.script.at(6)->at(1).type, InputEvent::Type::display);
    // A display event carries the new width in x and the height in y.
    EXPECT_EQ((std::array{r.script.at(6)->at(1).x, r.script.at(6)->at(1).y}), (std::array{780.0, 1688.0}));
    EXPECT_EQ(r.script.at(7), nullptr);
}

TEST(InputScript, NamesTheFaultyLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 down 1 1", "line 1: '0' is not a frame number"},
        {"\n\nx down 1 1", "line 3"},
        {"1 down 1", "line 1: 'down' takes X and Y"},
        {"1 down a b", "X and Y must be numbers"},
        {"1 key left down", "unknown key 'left'"},
        {"1 key up sideways", "'down' or 'up'"},
        {"1 fly", "unknown event 'fly'"},
        {"1 down 1 1 9", "finger number"},
        {"1", "an event is missing"},
        {"1 display 780", "'display' takes the new size as WxH"},
        {"1 display 0x800", "'display' takes the new size as WxH"},
        {"1 display 780x1688 2", "'display' takes the new size as WxH"},
    };
    for (const auto& c : cases) {
        const auto r = parse_input_script(c.text);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << " -> " << r.error;
    }
}
