#include "ui/buttons.h"

#include "core/global_state.h"
#include "core/identifiers.h"
#include "core/release_config.h"
#include "core/scene_numbers.h"
#include "core/settings.h"
#include "runtime/host.h"
#include "runtime/world.h"
#include "services/share.h"
#include "ui/room_transition.h"

namespace gyrelle {
namespace {

constexpr int kPulseTimer = 4;

// Starts a sign-in when needed; true when the services can be used now.
bool services_ready(runtime::World& w) {
    auto& s = w.services();
    if (!s.signed_in()) s.sign_in();
    return s.available();
}

}  // namespace

bool mode_can_be_bought(runtime::World& w) {
    const GlobalState& g = global(w);
    return (g.mode_locked[kModeBird].truthy() || g.mode_locked[kModeZigzag].truthy()) && g.coins >= 50;
}

// ---------------------------------------------------------------- play

void TwoplayerButton::on_released() {
    global(world()).twoplayers = 1;
    click();
    change_room(world(), kRoGame);
}

// ---------------------------------------------------------------- game services

void ShowleaderboardButton::start_pulse() {
    alarm[kPulseTimer] = 2 * runtime::kFrameRate;
}

void ShowleaderboardButton::on_alarm(int n) {
    if (n != kPulseTimer) return;
    emit_attention_pulse();
    alarm[kPulseTimer] = 3 * runtime::kFrameRate;
}

void ShowleaderboardButton::on_released() {
    click();
    // A first press opens the boards too, which say the player is being
    // signed in and show the scores once that answers.
    if (services_ready(world()) || world().services().signing_in()) world().services().show_leaderboards();
    alarm[kPulseTimer] = -1;
}

void ShowachievButton::on_released() {
    click();
    if (services_ready(world())) world().services().show_achievements();
}

// ---------------------------------------------------------------- links

void RateButton::on_released() {
    auto& w = world();
    if (w.services().available()) w.services().achievement_post(release_config().service_id("ACH_RATE"), 100);
    click();
    w.open_url(release_config().store_page);
}

void FacebookButton::on_released() {
    click();
    world().open_url(release_config().facebook_page);
}

void SharescoreFacebook::on_released() {
    share_facebook_post(world(), score_facebook_text(global(world()).jumps.value()),
                        release_config().facebook_share_address);
}

void TwitterButton::on_released() {
    click();
    share_follow(world(), release_config().twitter_account);
}

// ---------------------------------------------------------------- switches

void AudioButton::on_create() {
    MenuButtonParent::on_create();
    x = xtarget = 0;
    y = ytarget = 64;
    image_index = global(world()).Audio.truthy() ? 0 : 1;
}

void AudioButton::on_released() {
    GlobalState& g = global(world());
    if (!g.Audio.truthy()) {
        // The one sound that plays while sound is off: the sign that it came back on.
        world().audio().play("snd_click");
        g.Audio = 1;
        image_index = 0;
    } else {
        g.Audio = 0;
        image_index = 1;
    }
    write_setting(world().storage(), "audio", g.Audio);
}

void MusicButton::on_create() {
    MenuButtonParent::on_create();
    x = xtarget = 0;
    y = ytarget = 128;
    image_index = global(world()).Music.truthy() ? 0 : 1;
}

void MusicButton::on_released() {
    GlobalState& g = global(world());
    click();
    g.Music = g.Music.truthy() ? 0 : 1;
    image_index = g.Music.truthy() ? 0 : 1;
    write_setting(world().storage(), "music", g.Music);
}

// ---------------------------------------------------------------- scenes

void CreditsButton::on_create() {
    MenuButtonParent::on_create();
    x = xtarget = world().view().view.w;
    y = ytarget = 64;
}

void CreditsButton::on_released() {
    click();
    change_room(world(), kRoCredits);
}

void HomeButton::on_create() {
    MenuButtonParent::on_create();
    if (mode_can_be_bought(world())) alarm[kPulseTimer] = 2 * runtime::kFrameRate;
}

void HomeButton::on_alarm(int n) {
    if (n != kPulseTimer) return;
    emit_attention_pulse();
    alarm[kPulseTimer] = 3 * runtime::kFrameRate;
}

void HomeButton::go_home() {
    click();
    change_room(world(), kRoMenu);
}

void HomeButton::on_key_release(runtime::Key k) {
    if (k == runtime::Key::back) go_home();
}

void NoadsButton::on_released() {
    global(world()).Ads = 0;
}

void RestartButton::on_released() {
    change_room(world(), kRoGame);
}

}  // namespace gyrelle
