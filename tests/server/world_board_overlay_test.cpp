// The world's leaderboard screen: what its taps, drags and keys do, that
// none of it hangs on the tables or the text typed (so a re-run without
// tables closes it on the same frames), and the name field's rule.

#include "app/world_board_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/frame_driver.h"
#include "app/game_scenes.h"
#include "app/online_replayed.h"
#include "app/phone_services.h"
#include "replay/replay.h"
#include "server_test_support.h"

namespace app {
namespace {

using runtime::InputEvent;
using T = InputEvent::Type;

// The world's tables as a client would have them: a full board, and every name asked for.
class TablesOnline final : public ReplayedOnlineServices {
public:
    TablesOnline() {
        boards_.fetched = boards_.reachable = true;
        boards_.player_name = "Ann";
        for (const char* id : {"LB_BIRD", "LB_PLANE", "LB_ZIGZAG", "LB_EXTRA"}) {
            WorldBoard b;
            b.id = id;
            for (int r = 1; r <= 100; ++r) b.entries.push_back({r, "P" + std::to_string(r), 1000.0 - r});
            b.player_rank = 40;
            boards_.boards.push_back(b);
        }
    }
    [[nodiscard]] WorldBoards world_boards() const override { return boards_; }
    // Taken at once, as the server answers.
    void change_name(const std::string& name) override {
        names.push_back(name);
        boards_.player_name = name;
    }
    std::vector<std::string> names;

private:
    WorldBoards boards_;
};

// One game with its local services' leaderboard screen open and the world's over it.
struct Screen {
    gyrelle::testing::ScratchDir dir;
    runtime::World world;
    PhoneServices phone;
    WorldBoardOverlay overlay;

    Screen(const std::string& name, OnlineServices& online)
        : dir("board", name), world(config(dir)), phone(world), overlay(world, phone.game_services(), online) {
        world.add_overlay(overlay);
        phone.game_services().sign_in();
        for (int i = 0; i < 120 && !phone.game_services().signed_in(); ++i) world.tick();
        phone.game_services().show_leaderboards();
    }
    static runtime::WorldConfig config(const std::filesystem::path& data) {
        runtime::WorldConfig c;
        c.assets = &server::testing::game_assets();
        c.scenes = gyrelle::game_scenes();
        c.data_dir = data;
        c.seed = 1;
        c.log = [](const std::string&) {};
        return c;
    }
    [[nodiscard]] bool open() const { return overlay.modal(); }
    void send(T type, double x, double y) { overlay.input({type, 0, x, y, runtime::Key::up}); }
    void key(T type, runtime::Key k) { overlay.input({type, 0, 0, 0, k}); }
    void tap(double x, double y) {
        send(T::pointer_down, x, y);
        send(T::pointer_up, x, y);
    }
    void draw() {
        runtime::DisplayLayer layer{{0, 0, 480, 800}, {}};
        overlay.draw(layer, world.display_width(), world.display_height());
    }
};

std::vector<std::string> texts_of(Screen& s) {
    runtime::DisplayLayer layer{{0, 0, 480, 800}, {}};
    s.overlay.draw(layer, s.world.display_width(), s.world.display_height());
    std::vector<std::string> out;
    for (const runtime::DrawCommand& c : layer.commands)
        if (const auto* t = std::get_if<runtime::DrawText>(&c)) out.push_back(t->text);
    return out;
}

long count_of(const std::vector<std::string>& texts, const std::string& text) {
    return std::count(texts.begin(), texts.end(), text);
}

std::string test_name() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

TEST(WorldBoardOverlay, ADragScrollsATapOnATabSwitchesAndATapElsewhereCloses) {
    TablesOnline online;
    Screen s(test_name(), online);
    ASSERT_TRUE(s.open());
    s.send(T::pointer_down, 240, 600);
    s.send(T::pointer_move, 240, 400);
    s.send(T::pointer_up, 240, 400);
    EXPECT_TRUE(s.open()) << "a drag is no tap";
    s.tap(180, 123);  // the second tab
    EXPECT_TRUE(s.open());
    EXPECT_EQ(s.overlay.board_shown(), 1);
    s.tap(240, 500);
    EXPECT_FALSE(s.open());
}

TEST(WorldBoardOverlay, TheNameFieldSavesOnEnterOrSaveAndCancelsOnBack) {
    TablesOnline online;
    Screen s(test_name(), online);
    s.tap(398, 71);  // Rename
    ASSERT_TRUE(s.overlay.editing_name());
    EXPECT_EQ(s.overlay.name_field().text(), "Ann") << "it starts from the name in the world";
    EXPECT_TRUE(s.world.input().text_wanted());
    s.world.input().type({runtime::TextEdit::Kind::insert, "ie  B\x01"});
    s.tap(240, 700);  // beside the card: the field stays
    EXPECT_TRUE(s.overlay.editing_name());
    s.key(T::key_down, runtime::Key::enter);
    EXPECT_FALSE(s.overlay.editing_name());
    EXPECT_FALSE(s.world.input().text_wanted());
    EXPECT_EQ(online.names, std::vector<std::string>{"Annie B"});
    EXPECT_TRUE(s.open()) << "saving leaves the board open";

    s.tap(398, 71);
    s.world.input().type({runtime::TextEdit::Kind::replace, "Zed"});
    s.key(T::key_up, runtime::Key::back);
    EXPECT_FALSE(s.overlay.editing_name());
    EXPECT_EQ(online.names.size(), 1u) << "Back cancels";
    EXPECT_TRUE(s.open());
    s.key(T::key_up, runtime::Key::back);
    EXPECT_FALSE(s.open()) << "and Back again closes the board";
}

// As a re-run plays a save: the player's own saves of a name the rule
// refuses are held back before they reach the screen (below).
TEST(WorldBoardOverlay, ASaveThatReachesTheFieldClosesItButANameTooShortIsNotSent) {
    TablesOnline online;
    Screen s(test_name(), online);
    s.tap(398, 71);
    s.world.input().type({runtime::TextEdit::Kind::replace, "A"});
    s.draw();
    s.tap(300, std::round(s.world.display_height() * 0.22) + 218);  // Save
    EXPECT_FALSE(s.overlay.editing_name());
    EXPECT_TRUE(online.names.empty());
}

// The same events, with tables and text and without (the server's re-run):
// the screen opens, switches and closes alike after each of them.
TEST(WorldBoardOverlay, WhatTheGameSeesHangsOnlyOnTheEventsNeverOnTablesOrText) {
    TablesOnline tables;
    ReplayedOnlineServices none;
    Screen live(test_name() + "-live", tables), rerun(test_name() + "-rerun", none);
    struct Step {
        T type;
        double x, y;
        runtime::Key key = runtime::Key::up;
    };
    const std::vector<Step> steps = {
        {T::pointer_down, 240, 650},
        {T::pointer_move, 240, 300},
        {T::pointer_up, 240, 300},  // drag
        {T::pointer_down, 398, 71},
        {T::pointer_up, 398, 71},  // rename
        {T::pointer_down, 100, 700},
        {T::pointer_up, 100, 700},                 // beside the card
        {T::key_down, 0, 0, runtime::Key::enter},  // save
        {T::pointer_down, 290, 123},
        {T::pointer_up, 290, 123},  // third tab
        {T::pointer_down, 240, 500},
        {T::pointer_up, 240, 500},  // close
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i == 6) live.world.input().type({runtime::TextEdit::Kind::insert, " the Great"});
        for (Screen* s : {&live, &rerun}) {
            s->overlay.input({steps[i].type, 0, steps[i].x, steps[i].y, steps[i].key});
            s->draw();
        }
        EXPECT_EQ(live.open(), rerun.open()) << "after step " << i;
        EXPECT_EQ(live.overlay.editing_name(), rerun.overlay.editing_name()) << "after step " << i;
        EXPECT_EQ(live.overlay.board_shown(), rerun.overlay.board_shown()) << "after step " << i;
    }
    EXPECT_FALSE(live.open());
    EXPECT_EQ(tables.names, std::vector<std::string>{"Ann the Great"});
}

// The player's events as the front ends drive them, through the frame
// driver into the session's replay; then that replay played again without
// the tables or the text, as the server does.
TEST(WorldBoardOverlay, ARefusedNameKeepsTheFieldOpenForThePlayerAndForTheReRun) {
    TablesOnline tables;
    Screen live(test_name() + "-live", tables);
    FrameDriver driver(live.world);
    ReplayWriter writer;
    const std::filesystem::path file = std::filesystem::path(live.dir) / "session.replay";
    std::string error;
    ASSERT_TRUE(writer.open(file, ReplayHeader{}, error)) << error;
    driver.set_recorder(&writer);
    const double save_y = std::round(live.world.display_height() * 0.22) + 218;
    struct Step {
        const char* typed;  // the field's whole text first, when not null
        T type;
        double x, y;
        runtime::Key key;
        bool editing;  // after the frame
    };
    const Step steps[] = {
        {nullptr, T::pointer_down, 398, 71, runtime::Key::up, false},
        {nullptr, T::pointer_up, 398, 71, runtime::Key::up, true},  // Rename
        {"A", T::key_down, 0, 0, runtime::Key::enter, true},
        {nullptr, T::key_up, 0, 0, runtime::Key::enter, true},
        {nullptr, T::pointer_down, 300, save_y, runtime::Key::up, true},
        {nullptr, T::pointer_up, 300, save_y, runtime::Key::up, true},  // Save
        {"Ann Lee", T::key_down, 0, 0, runtime::Key::enter, false},
        {nullptr, T::key_up, 0, 0, runtime::Key::enter, false},
        {nullptr, T::pointer_down, 240, 500, runtime::Key::up, false},
        {nullptr, T::pointer_up, 240, 500, runtime::Key::up, false},  // closes the board
    };
    std::vector<std::pair<bool, bool>> seen;  // open, editing after each frame
    for (const Step& step : steps) {
        if (step.typed) live.world.input().type({runtime::TextEdit::Kind::replace, step.typed});
        live.world.input().queue({step.type, 0, step.x, step.y, step.key});
        driver.tick();
        EXPECT_EQ(live.overlay.editing_name(), step.editing) << "after " << static_cast<int>(step.type);
        seen.emplace_back(live.open(), live.overlay.editing_name());
        const std::vector<std::string> texts = texts_of(live);
        if (step.typed && std::string(step.typed) == "A") {
            EXPECT_EQ(count_of(texts, "Name not changed: the name must be"), 1) << "said in two lines";
            EXPECT_EQ(count_of(texts, "2 to 24 characters long"), 1);
        }
        if (step.typed && std::string(step.typed) == "Ann Lee") {
            EXPECT_EQ(count_of(texts, "Ann Lee"), 1) << "the player's own row has the new name at once";
            EXPECT_EQ(count_of(texts, "P40"), 0);
        }
    }
    EXPECT_FALSE(live.open());
    EXPECT_EQ(tables.names, std::vector<std::string>{"Ann Lee"}) << "only the name the rule takes is sent";
    ASSERT_TRUE(writer.finish(live.world.frame(), false, error)) << error;

    ReplayResult recorded = load_replay(file);
    ASSERT_EQ(recorded.error, "");
    ReplayedOnlineServices none;
    Screen rerun(test_name() + "-rerun", none);
    FrameDriver replaying(rerun.world);
    replaying.set_script(&recorded.replay.script);
    for (const auto& [open, editing] : seen) {
        replaying.tick();
        EXPECT_EQ(rerun.open(), open) << "frame " << rerun.world.frame();
        EXPECT_EQ(rerun.overlay.editing_name(), editing) << "frame " << rerun.world.frame();
    }
}

TEST(NameField, TakesOnlyWhatTheNameRuleAllows) {
    struct Case {
        std::string typed, kept, sent, problem;
    };
    const Case cases[] = {
        {"  Ann", "Ann", "Ann", ""},
        {"Ann  Lee ", "Ann Lee ", "Ann Lee", ""},
        {"A\tB\xe2\x80\x8b"
         "C",
         "ABC", "ABC", ""},
        {std::string(30, 'x'), std::string(24, 'x'), std::string(24, 'x'), ""},
        {"\xc3\xa9l\xc3\xa8ve", "\xc3\xa9l\xc3\xa8ve", "\xc3\xa9l\xc3\xa8ve", ""},
        {"Z", "Z", "Z", "the name must be 2 to 24 characters long"},
        // Hangul fillers, the blank Braille cell, a variation selector and a no-break space draw nothing apart.
        {"\xe3\x85\xa4"
         "Ann\xe2\xa0\x80\xef\xbe\xa0\xef\xb8\x8f\xc2\xa0Lee",
         "AnnLee", "AnnLee", ""},
        // At most two combining marks on a character, and none first.
        {"\xcc\x81x\xcc\x81\xcc\x80\xcc\x83y\xcc\x81", "x\xcc\x81\xcc\x80y\xcc\x81", "x\xcc\x81\xcc\x80y\xcc\x81", ""},
    };
    for (const Case& c : cases) {
        NameField f;
        f.apply({runtime::TextEdit::Kind::insert, c.typed});
        EXPECT_EQ(f.text(), c.kept) << c.typed;
        EXPECT_EQ(f.name(), c.sent) << c.typed;
        EXPECT_EQ(f.problem(), c.problem) << c.typed;
    }
    NameField f;
    f.set("\xc3\xa9t\xc3\xa9");
    f.apply({runtime::TextEdit::Kind::erase_last, ""});
    EXPECT_EQ(f.text(), "\xc3\xa9t") << "erases a whole character";
}

}  // namespace
}  // namespace app
