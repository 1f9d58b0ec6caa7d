/*
 * Plays the game through queued input events, following a list of steps. parse_plan turns text
 * into steps, or plan_more invents a random session whenever an endless player runs out. play is
 * meant to run once a frame: it lifts the fingers due, lets carry_out work on the front step and
 * drops that step when it is done or out of time. carry_out is a state machine that keeps its
 * place in step_phase_ and wait_, which are cleared between steps. Unless a step forbids it,
 * flyers in the game scene are steered in the same frame by fly, which asks a pilot for each
 * finger.
 */
#include "harness/autoplay.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "core/global_state.h"
#include "core/scene_numbers.h"
#include "game/end_buttons.h"
#include "game/hud.h"
#include "game/pause.h"
#include "game/player.h"
#include "game/winner.h"
#include "game/wreck.h"
#include "screens/daily_bonus.h"
#include "screens/mode_wheel.h"
#include "screens/play_button.h"
#include "ui/buttons.h"
#include "ui/room_transition.h"

namespace app {
namespace {

using namespace gyrelle;
using runtime::InputEvent;
using Kind = PlanStep::Kind;

constexpr long kStepTimeout = 60 * runtime::kFrameRate;  // a step not done in a minute is given up
constexpr int kPauseTakes = 30;                          // frames a pause trigger is given to take
constexpr double kFlightX = 240, kFlightY = 650;         // a lone player's finger, below the ring
constexpr double kSecondX = 120, kSecondY = 150;         // player 2's, in the top half
constexpr int kSecondFinger = 1;

// Sliding buttons count as arrived within a pixel of their target on both axes; a tap aimed at one
// still moving could miss it.
bool settled(const MenuButtonParent& b) {
    return runtime::abs(b.x - b.xtarget) < 1 && runtime::abs(b.y - b.ytarget) < 1;
}

int mode_named(const std::string& name) {
    if (name == "bird") return kModeBird;
    if (name == "plane") return kModePlane;
    if (name == "zigzag") return kModeZigzag;
    return -1;
}

// The mode must be a real one: -1, which stands for no mode in a step, would turn into a huge
// index here.
bool locked(const GlobalState& g, int mode) {
    return g.mode_locked[static_cast<std::size_t>(mode)].truthy();
}

}  // namespace

// All or nothing: the first bad step clears the steps parsed so far and returns only the error.
// Empty tokens are skipped, so "fly:300,,crash" gives two steps, and an empty text gives none
// without an error.
PlanResult parse_plan(const std::string& text) {
    PlanResult r;
    std::istringstream in(text);
    for (std::string token; std::getline(in, token, ',');) {
        if (token.empty()) continue;
        // Only the first colon splits: "buy:bird:x" has the argument "bird:x", which names no mode
        // and is refused. Spaces are not trimmed, so " crash" is an unknown step.
        const std::size_t colon = token.find(':');
        const std::string name = token.substr(0, colon),
                          arg = colon == std::string::npos ? "" : token.substr(colon + 1);
        PlanStep s;
        auto fail = [&](const std::string& why) {
            r.error = "autoplay plan, step '" + token + "': " + why;
            r.steps.clear();
            return r;
        };
        if (mode_named(name) >= 0 && arg.empty()) {
            s.kind = Kind::run;
            s.mode = mode_named(name);
        } else if (name == "match") {
            s.kind = Kind::match;
            // -1 leaves the choice to carry_out: a match then takes the mode selected at that
            // moment, while a buy takes the first locked one.
            s.mode = arg.empty() ? -1 : mode_named(arg);
            if (!arg.empty() && s.mode < 0) return fail("a match is played in bird, plane or zigzag");
        } else if (name == "buy") {
            s.kind = Kind::buy;
            s.mode = arg.empty() ? -1 : mode_named(arg);
            if (!arg.empty() && s.mode != kModeBird && s.mode != kModeZigzag)
                return fail("only bird and zigzag are sold");
        } else if (name == "fly") {
            s.kind = Kind::fly;
            // The whole argument has to be a number of at least 1: "300x" stops at the x, an empty
            // argument fails to convert, and "0" converts but is too small.
            const auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), s.frames);
            if (ec != std::errc() || p != arg.data() + arg.size() || s.frames < 1)
                return fail("fly takes a frame count, e.g. fly:300");
        } else if (name == "pause") {
            s.kind = Kind::pause;
            if (arg == "back")
                s.pause_by = PlanStep::PauseBy::back_key;
            else if (arg == "background")
                s.pause_by = PlanStep::PauseBy::background;
            else if (!arg.empty() && arg != "icon")
                return fail("pause by icon, back or background");
        } else if (arg.empty() && (name == "bonus" || name == "crash" || name == "continue" || name == "replay" ||
                                   name == "home" || name == "credits" || name == "sound")) {
            s.kind = name == "bonus"      ? Kind::bonus
                     : name == "crash"    ? Kind::crash
                     : name == "continue" ? Kind::resume_run
                     : name == "replay"   ? Kind::replay
                     : name == "home"     ? Kind::home
                     : name == "credits"  ? Kind::credits
                                          : Kind::sound;
        } else {
            return fail(
                "unknown (bonus, buy[:MODE], bird, plane, zigzag, match[:MODE], fly:N, pause[:icon|back|"
                "background], crash, continue, replay, home, credits, sound)");
        }
        r.steps.push_back(s);
    }
    return r;
}

Autoplayer::Autoplayer(runtime::World& world, std::uint64_t seed, const std::string& plan)
    : world_(world), random_(seed ^ 0xA5A5A5A5DEADBEEFULL) {
    const PlanResult parsed = parse_plan(plan);
    // Decided once, here: a player given steps stops planning when they run out, while one without
    // steps keeps making up sessions.
    endless_ = parsed.steps.empty();
    steps_.assign(parsed.steps.begin(), parsed.steps.end());
}

// ---------------------------------------------------------------- fingers

void Autoplayer::press(int finger, double x, double y) {
    Finger& f = fingers_[static_cast<std::size_t>(finger)];
    // Lets fly ask for a hold every frame without queueing a new press each time.
    if (f.down && f.x == x && f.y == y) return;
    f = {true, x, y, false};
    world_.input().queue({InputEvent::Type::pointer_down, finger, x, y, runtime::Key::up});
}

void Autoplayer::lift(int finger) {
    Finger& f = fingers_[static_cast<std::size_t>(finger)];
    // Lifting a finger that is already up does nothing, so lift_all can be called in any state.
    // The release is sent from where the finger was last pressed.
    if (!f.down) return;
    f.down = false;
    f.lift_next = false;
    world_.input().queue({InputEvent::Type::pointer_up, finger, f.x, f.y, runtime::Key::up});
}

void Autoplayer::lift_all() {
    for (int i = 0; i < static_cast<int>(fingers_.size()); ++i) lift(i);
}

void Autoplayer::tap(double x, double y) {
    press(0, x, y);
    // Has to follow press, which clears the flag. play lifts the finger at the start of the next
    // frame, so press and release fall in different frames.
    fingers_[0].lift_next = true;
}

// ---------------------------------------------------------------- flying

// Flies every flyer in the ring, each with its own finger and pilot.
void Autoplayer::fly() {
    world_.each<Player>([&](Player& p) {
        const int finger = p.player == 2 ? kSecondFinger : 0;
        const double x = finger == 0 ? kFlightX : kSecondX, y = finger == 0 ? kFlightY : kSecondY;
        Finger& f = fingers_[static_cast<std::size_t>(finger)];
        // Pilots are kept per finger, so the two flyers of a match do not share one pilot's state.
        switch (pilots_[static_cast<std::size_t>(finger)].decide(world_, p)) {
            case Pilot::Act::hold:
                press(finger, x, y);
                break;
            case Pilot::Act::release:
                lift(finger);
                break;
            case Pilot::Act::tap:
                if (f.down) {
                    lift(finger);  // a press needs the finger up first; the next frame presses
                } else {
                    press(finger, x, y);
                    f.lift_next = true;
                }
                break;
        }
    });
}

// ---------------------------------------------------------------- plan

void Autoplayer::plan_more() {
    ++sessions_;
    // The defaults carry meaning: mode -1 means no particular mode, and frames 0 on a run or match
    // means no purchase has been tried for it yet.
    auto add = [&](Kind k, int mode = -1, long frames = 0) {
        PlanStep s;
        s.kind = k;
        s.mode = mode;
        s.frames = frames;
        steps_.push_back(s);
        return &steps_.back();
    };
    auto chance = [&](int percent) { return random_.irandom_range(1, 100) <= percent; };

    add(Kind::bonus);
    add(Kind::buy);
    // Rare steps are spread by session number: credits in sessions 25, 50 and so on, the sound
    // switches in 7, 37, 67. Every fourth session, 3, 7, 11 and on, is a match.
    if (sessions_ % 25 == 0) add(Kind::credits);
    if (sessions_ % 30 == 7) add(Kind::sound);
    const bool match = sessions_ % 4 == 3;
    const int mode = static_cast<int>(random_.irandom_range(0, 2));  // a locked one is bought, or plane is flown
    add(match ? Kind::match : Kind::run, mode);
    const int runs = chance(30) ? 2 : 1;
    for (int run = 0; run < runs; ++run) {
        if (chance(35)) {
            add(Kind::fly, -1, random_.irandom_range(120, 900));
            // The draw is cast straight to PauseBy, so its range must be kept in line with that
            // enum's values.
            add(Kind::pause)->pause_by = static_cast<PlanStep::PauseBy>(random_.irandom_range(0, 2));
        }
        add(Kind::fly, -1, random_.irandom_range(300, 2400));
        add(Kind::crash);
        // A match offers no continue, so the step is planned only for a lone player.
        if (!match && chance(60)) {
            add(Kind::resume_run)->thrifty = true;
            add(Kind::fly, -1, random_.irandom_range(120, 1200));
            add(Kind::crash);
        }
        // Replay goes only between runs; the last crash is followed by home instead.
        if (run + 1 < runs) add(Kind::replay);
    }
    add(Kind::home);
}

void Autoplayer::play() {
    // Comes before any step acts, so a tap made last frame is released first and its finger is
    // free for the next one.
    for (int i = 0; i < static_cast<int>(fingers_.size()); ++i)
        if (fingers_[static_cast<std::size_t>(i)].lift_next) lift(i);
    if (steps_.empty() && endless_) plan_more();
    if (steps_.empty()) {
        fly();  // a finished plan leaves a run in the air, not crashing
        return;
    }
    // Counted before the step runs, so a step sees 1 on its first frame and fly:1 ends at once.
    ++step_frames_;
    // The timeout holds for every kind of step, so a fly longer than kStepTimeout is cut short
    // there. carry_out runs first because it may reset step_frames_ when it puts a purchase in
    // front.
    if (carry_out(steps_.front()) || step_frames_ > kStepTimeout) {
        steps_.pop_front();
        step_frames_ = 0;
        step_phase_ = 0;
        wait_ = 0;
    }
}

bool Autoplayer::in_menu_ready() const {
    return world_.scene() == kRoMenu && !world_.exists<RoomTransition>();
}

// Returns true only in the frame the press is queued, which callers use to move to their next
// phase. A missing button, one still sliding or a running room transition gives false, and the
// caller simply asks again next frame. Only a MenuButtonParent is checked for sliding.
bool Autoplayer::tap_when_settled(const runtime::Entity* button, double dx, double dy) {
    const auto* b = dynamic_cast<const MenuButtonParent*>(button);
    if (!button || (b && !settled(*b)) || world_.exists<RoomTransition>()) return false;
    // The finger may still be holding a flyer up; it is lifted now and the tap follows on a later
    // call.
    if (fingers_[0].down) {
        lift(0);
        return false;
    }
    tap(button->x.value() + dx, button->y.value() + dy);
    return true;
}

// Called every frame until it returns true, which means the mode's slot rests at the top, at 90
// degrees. Until then it taps an arrow at most once per turn of the wheel and waits for all the
// slots to come to rest.
bool Autoplayer::turn_wheel_to(int mode) {
    ModeButton* slot = nullptr;
    bool still = true;
    world_.each<ModeButton>([&](ModeButton& s) {
        if (s.my_mode.to_int() == mode) slot = &s;
        if (runtime::abs(s.actual_dir - s.dir) > 0.5) still = false;
    });
    if (!slot || !still) return false;
    // fmod keeps the sign, so -30 stays -30 and becomes 330 below.
    double d = std::fmod(slot->dir.value(), 360.0);
    if (d < 0) d += 360;
    if (std::fabs(d - 90) < 1) return true;
    // Counts only frames in which the wheel is at rest, since a turning one has already returned
    // above. This bridges the time between the tap on an arrow and the first movement, when the
    // wheel still looks still and would be tapped again.
    if (wait_ > 0) {
        --wait_;
        return false;
    }
    // The arrow right of the centre turns the slots a third of a turn on; the mirrored one back.
    const bool forward = std::fabs(d - 330) < 1;
    // A slot at 330 needs 120 more to reach 450, which is 90, so it takes the arrow that is not
    // mirrored; one at 210 goes back 120 with the mirrored arrow.
    const ModeChanger* arrow = nullptr;
    world_.each<ModeChanger>([&](const ModeChanger& a) {
        if (a.mirrored() != forward) arrow = &a;
    });
    if (tap_when_settled(arrow)) wait_ = 4;
    return false;
}

bool Autoplayer::carry_out(PlanStep& step) {
    auto& w = world_;
    GlobalState& g = global(w);
    const bool in_game = w.scene() == kRoGame;
    const bool flyer = w.exists<Player>();
    // A missing flyer alone is not a crash, as it may not have been created yet; a wreck or a
    // winner's mark has to be there too.
    const bool crashed = in_game && !flyer && (w.exists<PlayerDead>() || w.exists<PlayerWinner>());
    bool flying = true;  // whether the flyers are flown this frame

    bool done = false;
    switch (step.kind) {
        case Kind::bonus: {
            if (!in_menu_ready()) break;
            const DailygiftButton* gift = w.first<DailygiftButton>();
            if (!gift) break;
            // Phase 0 taps the gift if there is one to take; phase 1 waits until it is no longer
            // on offer.
            if (step_phase_ == 0) {
                if (!gift->availabe)
                    done = true;
                else if (tap_when_settled(gift))
                    step_phase_ = 1;
            } else {
                done = !gift->availabe;
            }
            break;
        }
        case Kind::buy: {
            if (!in_menu_ready()) break;
            int mode = step.mode;
            if (mode < 0) mode = locked(g, kModeBird) ? kModeBird : locked(g, kModeZigzag) ? kModeZigzag : -1;
            // Also the way out after a successful purchase: once the tap has unlocked the mode,
            // the next look finds it open and ends the step.
            if (mode < 0 || !locked(g, mode) || g.coins < kModePrice) {
                done = true;
                break;
            }
            if (step_phase_ == 0 && turn_wheel_to(mode)) {
                const ModeButton* slot = nullptr;
                w.each<ModeButton>([&](const ModeButton& s) {
                    if (s.my_mode.to_int() == mode) slot = &s;
                });
                // Stays 4 pixels inside the purchase window, so that the slot is not tapped right
                // at its edge.
                if (slot && runtime::abs(slot->x - g.orbitx) < kPurchaseWindow - 4 && tap_when_settled(slot))
                    step_phase_ = 1;
            }
            break;
        }
        case Kind::run:
        case Kind::match: {
            if (step_phase_ == 1) {
                done = in_game && flyer;
                break;
            }
            if (!in_menu_ready()) break;
            int mode = step.mode < 0 ? g.mode_index() : step.mode;
            if (locked(g, mode)) {
                if (g.coins >= kModePrice && step.frames == 0) {
                    step.frames = 1;  // tried once; a purchase that fails is not tried again
                    PlanStep buy;
                    buy.kind = Kind::buy;
                    buy.mode = mode;
                    steps_.push_front(buy);  // references to the other steps stay good
                    // Gives the purchase its own full time, and keeps play from dropping it at
                    // once if the run had nearly used up its own. The run starts over when the
                    // purchase leaves the queue.
                    step_frames_ = 0;
                    break;
                }
                mode = g.mode_index();  // cannot have it: whatever is chosen now
            }
            // Besides the wheel standing right, the selected mode must have caught up with it, or
            // play would start another mode.
            if (!turn_wheel_to(mode) || g.mode_index() != mode) break;
            const runtime::Entity* play = step.kind == Kind::run
                                              ? static_cast<const runtime::Entity*>(w.first<OneplayerButton>())
                                              : w.first<TwoplayerButton>();
            if (tap_when_settled(play)) step_phase_ = 1;
            break;
        }
        case Kind::fly:
            // A missing flyer is tolerated in the step's first frame only; after that the step
            // ends early, whatever frames remain.
            done = !in_game || (!flyer && step_frames_ > 1) || step_frames_ >= step.frames;
            break;
        case Kind::crash: {
            // Lets go, and the flyer falls; one still waiting for its first
            // tap gets it, or it would never fall.
            flying = false;
            done = !in_game || !flyer;
            const Player* p = w.first<Player>();
            if (p && !p->active.truthy()) {
                if (!fingers_[0].down) tap(kFlightX, kFlightY);
            } else {
                lift_all();
            }
            break;
        }
        case Kind::resume_run: {
            if (step_phase_ == 1) {
                done = flyer;
                break;
            }
            if (!crashed || g.twoplayers.truthy()) {
                // While the run is still going the step waits for the crash; in a match or outside
                // the game there is nothing to continue, so it ends.
                done = !in_game || g.twoplayers.truthy();
                break;
            }
            // A thrifty player keeps the gems for a locked mode rather than spend them on a run.
            const bool saving = step.thrifty && (locked(g, kModeBird) || locked(g, kModeZigzag));
            // Without saving, 30 gems are enough; a thrifty step with a mode still locked wants
            // kModePrice left over after paying.
            if (g.coins < kContinuePrice + (saving ? kModePrice : 0)) {
                done = true;
                break;
            }
            const ContinueButton* button = w.first<ContinueButton>();
            if (button && runtime::abs(button->y - button->ytarget) < 1 && button->image_xscale > 0.95 &&
                tap_when_settled(button))
                step_phase_ = 1;
            break;
        }
        case Kind::pause: {
            PauseButton* controller = w.first<PauseButton>();
            const Player* p = w.first<Player>();
            if (!in_game || !controller) {
                done = true;
                break;
            }
            // The phases run 0 for the trigger, 5 for releasing the back key, 1 for waiting until
            // the pause takes, 2 for staying paused, 3 for the tap that resumes and 4 for waiting
            // until the game runs again.
            if (step_phase_ == 0) {
                if (!p || !p->active.truthy() || w.exists<DrawTutorial>()) {
                    // Without a flyer the step gives up after ten frames; with one it keeps
                    // waiting for the first tap and the end of the tutorial.
                    done = !p && step_frames_ > 10;
                    break;
                }
                if (step.pause_by == PlanStep::PauseBy::icon) {
                    const PauseIngame* icon = w.first<PauseIngame>();
                    if (!icon || runtime::abs(icon->y - icon->ytarget) > 1) break;
                    // The icon needs finger 0, which may be holding the flyer. Keeping the pilot
                    // out leaves the finger up between this frame's lift and the next frame's tap.
                    flying = false;
                    if (fingers_[0].down) {
                        lift(0);
                    } else {
                        tap(icon->x.value(), icon->y.value());
                        step_phase_ = 1;
                        wait_ = kPauseTakes;
                    }
                } else if (step.pause_by == PlanStep::PauseBy::back_key) {
                    w.input().queue({InputEvent::Type::key_down, 0, 0, 0, runtime::Key::back});
                    step_phase_ = 5;  // the key goes up next frame
                } else {
                    w.input().queue({InputEvent::Type::background, 0, 0, 0, runtime::Key::up});
                    step_phase_ = 1;
                    wait_ = kPauseTakes;
                }
            } else if (step_phase_ == 5) {
                w.input().queue({InputEvent::Type::key_up, 0, 0, 0, runtime::Key::back});
                step_phase_ = 1;
                wait_ = kPauseTakes;
            } else if (step_phase_ == 1) {
                // Counted from the trigger, not from the step's start: a step
                // that waited long for the tutorial to go must still see its
                // pause through, or the game is left paused.
                if (controller->pause) {
                    step_phase_ = 2;
                    wait_ = runtime::kFrameRate;
                } else if (--wait_ <= 0) {
                    done = true;  // the flyer crashed before the pause took
                }
            } else if (step_phase_ == 2) {
                flying = false;
                if (--wait_ <= 0) {
                    // The resuming tap has to be a new press: press ignores a finger that is
                    // already down at the same spot.
                    lift_all();
                    step_phase_ = 3;
                }
            } else if (step_phase_ == 3) {
                flying = false;
                tap(kFlightX, kFlightY);  // any press resumes
                step_phase_ = 4;
            } else {
                done = !controller->pause;
            }
            break;
        }
        case Kind::replay: {
            if (step_phase_ == 1) {
                done = in_game && flyer;
                break;
            }
            if (!crashed) {
                done = !in_game;
                break;
            }
            const ReplayButton* replay = w.first<ReplayButton>();
            if (!replay || replay->scale < 0.95) break;
            // Clear of the tweet button, which wins a tap on both.
            double dy = 0;
            w.each<SharescoreTwitter>([&](const SharescoreTwitter& t) {
                if (w.point_over(t, replay->x.value(), replay->y.value())) dy = 40;
            });
            if (tap_when_settled(replay, 0, dy)) step_phase_ = 1;
            break;
        }
        case Kind::home: {
            // Being in the menu already counts as having tapped, so only the end of a room
            // transition is awaited.
            if (step_phase_ == 1 || w.scene() == kRoMenu) {
                done = in_menu_ready();
                break;
            }
            if (!crashed) {
                done = !in_game;
                break;
            }
            if (tap_when_settled(w.first<HomeButton>())) step_phase_ = 1;
            break;
        }
        case Kind::credits: {
            if (step_phase_ == 0) {
                if (in_menu_ready() && tap_when_settled(w.first<CreditsButton>(), -30, 0)) step_phase_ = 1;
            } else if (step_phase_ == 1) {
                // A while on the credits, then home.
                if (w.scene() == kRoCredits && !w.exists<RoomTransition>() && ++wait_ > runtime::kFrameRate &&
                    tap_when_settled(w.first<HomeButton>()))
                    step_phase_ = 2;
            } else {
                done = in_menu_ready();
            }
            break;
        }
        case Kind::sound: {
            if (!in_menu_ready()) break;
            if (wait_ > 0) {
                --wait_;
                break;
            }
            const runtime::Entity* button =
                step_phase_ < 2 ? static_cast<const runtime::Entity*>(w.first<AudioButton>()) : w.first<MusicButton>();
            if (tap_when_settled(button, 30, 0)) {
                ++step_phase_;
                wait_ = 20;
            }
            done = step_phase_ >= 4;
            break;
        }
    }
    // Comes last because the step decides first whether the pilots may touch the fingers this
    // frame.
    if (in_game && flying) fly();
    return done;
}

}  // namespace app
