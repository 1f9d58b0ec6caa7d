#pragma once
// The members of the button family and what each does when released on.

#include "ui/button_base.h"

namespace gyrelle {

class TwoplayerButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("twoplayer_button")
    TwoplayerButton() { sprite_index = "spr_twoplayer_button"; }
    void on_released() override;
};

class ShowleaderboardButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("showleaderboard_button")
    ShowleaderboardButton() { sprite_index = "spr_showleaderboard_button"; }
    void on_alarm(int n) override;
    void on_released() override;
    // Draws the eye to the button every few seconds until it is pressed.
    void start_pulse();
};

class ShowachievButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("showachiev_button")
    ShowachievButton() { sprite_index = "spr_showachiev_button"; }
    void on_released() override;
};

class RateButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("rate_button")
    RateButton() { sprite_index = "spr_rate_button"; }
    void on_released() override;
};

class FacebookButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("facebook_button")
    FacebookButton() { sprite_index = "spr_facebook_button"; }
    void on_released() override;
};

class TwitterButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("twitter_button")
    TwitterButton() { sprite_index = "spr_twitter_button"; }
    void on_released() override;
};

// The sound switch, at the screen's left edge.
class AudioButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("audio_button")
    AudioButton() { sprite_index = "spr_audio_button"; }
    void on_create() override;
    void on_released() override;
};

// The music switch, below the sound switch.
class MusicButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("music_button")
    MusicButton() { sprite_index = "spr_music_button"; }
    void on_create() override;
    void on_released() override;
};

class CreditsButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("credits_button")
    CreditsButton() { sprite_index = "spr_credits_button"; }
    void on_create() override;
    void on_released() override;
};

class HomeButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("home_button")
    HomeButton() { sprite_index = "spr_home_button"; }
    void on_create() override;
    void on_alarm(int n) override;
    void on_released() override { go_home(); }
    void on_key_release(runtime::Key k) override;

private:
    void go_home();
};

// A button of the family that does nothing when released; no scene places
// one yet, but a scene that wants a settings entry has it ready.
class SettingsButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("settings_button")
    SettingsButton() { sprite_index = "spr_settings_button"; }
};

class NoadsButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("noads_button")
    NoadsButton() { sprite_index = "spr_noads_button"; }
    void on_released() override;
};

class RestartButton final : public MenuButtonParent {
public:
    GYRELLE_KIND("restart_button")
    RestartButton() { sprite_index = "spr_restart_button"; }
    void on_released() override;
};

// Shares the run's score on Facebook. No scene places it.
class SharescoreFacebook final : public MenuButtonParent {
public:
    GYRELLE_KIND("sharescore_facebook")
    SharescoreFacebook() { sprite_index = "spr_sharescore_facebook"; }
    void on_released() override;
};

// Whether a bird or zigzag mode is still locked and the player could buy it.
bool mode_can_be_bought(runtime::World& w);

}  // namespace gyrelle
