#include <SDL2/SDL.h>  // SDL stays private to the backend library
#include <gtest/gtest.h>

#include "backends/sdl/sdl_input.h"

using namespace runtime;
using namespace runtime::sdl;
using Type = InputEvent::Type;

namespace {

SDL_Event mouse_button(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// A 300 × 400 window (in window units) on a 2x dense screen: 600 × 800
// output pixels, the 480 × 800 play area letterboxed 60 pixels in.
class Translator : public ::testing::Test {
protected:
    void SetUp() override {
        t.set_space({300, 400, OutputLayout::fitted(600, 800, 480, 800), {0, 0, 480, 800}, {0, 0, 480, 800}});
    }
    InputTranslator t;
};

}  // namespace

TEST_F(Translator, MouseMapsThroughDensityAndLetterbox) {
    const auto down = t.translate(mouse_button(SDL_MOUSEBUTTONDOWN, 150, 200));
    ASSERT_EQ(down.events.size(), 1u);
    EXPECT_EQ(down.events[0].type, Type::pointer_down);
    EXPECT_EQ(down.events[0].device, 0);
    EXPECT_DOUBLE_EQ(down.events[0].x, 240);
    EXPECT_DOUBLE_EQ(down.events[0].y, 400);
    const auto up = t.translate(mouse_button(SDL_MOUSEBUTTONUP, 30, 0));
    ASSERT_EQ(up.events.size(), 1u);
    EXPECT_EQ(up.events[0].type, Type::pointer_up);
    EXPECT_DOUBLE_EQ(up.events[0].x, 0);
}

TEST_F(Translator, IgnoresOtherButtonsAndSdlsMouseCopiesOfTouches) {
    EXPECT_TRUE(t.translate(mouse_button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID)).events.empty());
    EXPECT_TRUE(t.translate(mouse_button(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT)).events.empty());
    EXPECT_TRUE(t.translate(mouse_button(SDL_MOUSEBUTTONUP, 10, 10)).events.empty());  // never went down
}

TEST_F(Translator, FingersTakeTheLowestFreeDevice) {
    const auto first = t.translate(finger(SDL_FINGERDOWN, 11, 0.5f, 0.5f));
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.events[0].type, Type::pointer_down);  // a press acts on touch-down
    EXPECT_EQ(first.events[0].device, 0);
    EXPECT_DOUBLE_EQ(first.events[0].x, 240);
    EXPECT_EQ(t.translate(finger(SDL_FINGERDOWN, 22, 0.2f, 0.2f)).events.at(0).device, 1);
    EXPECT_EQ(t.translate(finger(SDL_FINGERMOTION, 22, 0.3f, 0.2f)).events.at(0).device, 1);
    EXPECT_EQ(t.translate(finger(SDL_FINGERUP, 11, 0.5f, 0.5f)).events.at(0).type, Type::pointer_up);
    EXPECT_EQ(t.translate(finger(SDL_FINGERDOWN, 33, 0.1f, 0.1f)).events.at(0).device, 0);
    EXPECT_TRUE(t.translate(finger(SDL_FINGERUP, 99, 0, 0)).events.empty());
}

TEST_F(Translator, MapsTheGamesKeysAndIgnoresRepeats) {
    const struct {
        SDL_Keycode code;
        Key key;
    } cases[] = {{SDLK_UP, Key::up},          {SDLK_SPACE, Key::space}, {SDLK_RETURN, Key::enter},
                 {SDLK_KP_ENTER, Key::enter}, {SDLK_ESCAPE, Key::back}, {SDLK_BACKSPACE, Key::back},
                 {SDLK_AC_BACK, Key::back}};
    for (const auto& c : cases) {
        const auto down = t.translate(key(SDL_KEYDOWN, c.code));
        ASSERT_EQ(down.events.size(), 1u) << c.code;
        EXPECT_EQ(down.events[0].type, Type::key_down);
        EXPECT_EQ(down.events[0].key, c.key);
        EXPECT_TRUE(t.translate(key(SDL_KEYDOWN, c.code, true)).events.empty());
        EXPECT_EQ(t.translate(key(SDL_KEYUP, c.code)).events.at(0).type, Type::key_up);
    }
    EXPECT_TRUE(t.translate(key(SDL_KEYDOWN, SDLK_a)).events.empty());
}

TEST_F(Translator, LosingFocusGoesToBackgroundAndLetsGoOfEverything) {
    t.translate(key(SDL_KEYDOWN, SDLK_SPACE));
    t.translate(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    t.translate(mouse_button(SDL_MOUSEBUTTONDOWN, 150, 200));
    const auto lost = t.translate(window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(lost.release_all);
    ASSERT_EQ(lost.events.size(), 4u);
    EXPECT_EQ(lost.events[0].type, Type::background);
    int ups = 0;
    for (const auto& e : lost.events) ups += e.type == Type::pointer_up || e.type == Type::key_up;
    EXPECT_EQ(ups, 3);
    // Minimising right after is the same trip to the background.
    EXPECT_TRUE(t.translate(window(SDL_WINDOWEVENT_MINIMIZED)).events.empty());
    t.translate(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(t.translate(window(SDL_WINDOWEVENT_FOCUS_LOST)).events.size(), 1u);
}

TEST_F(Translator, HandleQueuesIntoTheGamesInput) {
    Input input;
    t.handle(mouse_button(SDL_MOUSEBUTTONDOWN, 150, 200), input);
    t.handle(key(SDL_KEYDOWN, SDLK_UP), input);
    input.begin_frame();
    EXPECT_TRUE(input.pointer().pressed);
    EXPECT_DOUBLE_EQ(input.pointer_x(), 240);
    EXPECT_TRUE(input.key(Key::up).held);
    t.handle(window(SDL_WINDOWEVENT_FOCUS_LOST), input);
    input.begin_frame();
    EXPECT_TRUE(input.system_paused());
    EXPECT_FALSE(input.pointer().held);
    EXPECT_FALSE(input.key(Key::up).held);
}

TEST_F(Translator, TypingGoesToAFieldOnlyWhileOneWantsTextAndBackspaceThenErases) {
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, "\xc3\xa9", sizeof typed.text.text);
    EXPECT_TRUE(t.translate(typed).text.empty());
    EXPECT_EQ(t.translate(key(SDL_KEYDOWN, SDLK_BACKSPACE)).events.at(0).key, Key::back);
    t.translate(key(SDL_KEYUP, SDLK_BACKSPACE));
    t.set_text_wanted(true);
    const auto got = t.translate(typed);
    ASSERT_EQ(got.text.size(), 1u);
    EXPECT_EQ(got.text[0].text, "\xc3\xa9");
    const auto erase = t.translate(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    EXPECT_TRUE(erase.events.empty()) << "no Back while typing";
    ASSERT_EQ(erase.text.size(), 1u);
    EXPECT_EQ(erase.text[0].kind, TextEdit::Kind::erase_last);
}

TEST_F(Translator, TheWheelAndTheArrowAndPageKeysScroll) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;  // towards the player: on down the list
    EXPECT_DOUBLE_EQ(t.translate(wheel).scroll, 3);
    EXPECT_DOUBLE_EQ(t.translate(key(SDL_KEYDOWN, SDLK_PAGEDOWN)).scroll, 10);
    const auto up = t.translate(key(SDL_KEYDOWN, SDLK_UP));
    EXPECT_DOUBLE_EQ(up.scroll, -1);
    EXPECT_EQ(up.events.at(0).key, Key::up) << "still the game's Up";
}
