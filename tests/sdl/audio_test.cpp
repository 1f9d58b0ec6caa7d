// The mixer backend over SDL's dummy sound driver, which mixes without a
// sound card, and over a driver that does not exist.

#include <SDL2/SDL_mixer.h>  // SDL stays private to the backend library
#include <gtest/gtest.h>

#include <cstdlib>

#include "backends/sdl/sdl_audio.h"
#include "fixtures.h"

using namespace sdl_test;
using runtime::sdl::SdlAudio;

namespace {

class MixerAudio : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio = std::make_unique<SdlAudio>(
            manifest, [&](const std::string& l) { log.push_back(l); }, [&] { return now; });
        if (!audio->available()) GTEST_SKIP() << "SDL has no dummy sound driver here";
    }
    void TearDown() override { audio.reset(); }

    AssetManifest manifest = fixture_manifest();
    std::vector<std::string> log;
    std::uint64_t now = 1000;
    std::unique_ptr<SdlAudio> audio;
};

}  // namespace

TEST_F(MixerAudio, VoicesPlayPauseResumeAndStopOnChannels) {
    audio->play(1, "snd_tone", true, 1.0);
    audio->play(2, "snd_tone", true, 1.0);
    const int ch = audio->channel_of(1);
    ASSERT_GE(ch, 0);
    EXPECT_NE(audio->channel_of(2), ch);
    EXPECT_TRUE(Mix_Playing(ch));

    audio->pause(1);
    EXPECT_TRUE(Mix_Paused(ch));
    EXPECT_FALSE(Mix_Paused(audio->channel_of(2)));
    audio->resume(1);
    EXPECT_FALSE(Mix_Paused(ch));

    audio->stop(1);
    EXPECT_EQ(audio->channel_of(1), -1);
    EXPECT_FALSE(Mix_Playing(ch));
    EXPECT_GE(audio->channel_of(2), 0);
}

TEST_F(MixerAudio, GainFadesOverItsTime) {
    audio->play(1, "snd_tone", true, 1.0);
    const int ch = audio->channel_of(1);
    EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME);
    audio->set_gain("snd_tone", 0.0, 1000);
    now += 500;
    audio->update();
    EXPECT_NEAR(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2, 1);
    now += 600;
    audio->update();
    EXPECT_EQ(Mix_Volume(ch, -1), 0);
    // A voice started later takes the sound's gain as it stands.
    audio->play(2, "snd_tone", true, 1.0);
    EXPECT_EQ(Mix_Volume(audio->channel_of(2), -1), 0);
    audio->set_gain("snd_tone", 0.5, 0);
    EXPECT_NEAR(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2, 1);
}

TEST_F(MixerAudio, ManyVoicesGetChannelsAndUnknownSoundsAreLoggedOnce) {
    for (int v = 1; v <= 40; ++v) audio->play(v, "snd_tone", true, 1.0);
    EXPECT_GE(audio->channel_of(40), 0);
    audio->play(41, "snd_nothing", false, 1.0);
    audio->play(42, "snd_nothing", false, 1.0);
    EXPECT_EQ(audio->channel_of(41), -1);
    EXPECT_EQ(log.size(), 1u);
}

TEST(NoSoundDevice, RunsSilentlyWithOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    const AssetManifest manifest = fixture_manifest();
    std::vector<std::string> log;
    {
        SdlAudio audio(manifest, [&](const std::string& l) { log.push_back(l); });
        EXPECT_FALSE(audio.available());
        audio.play(1, "snd_tone", true, 1.0);
        audio.set_gain("snd_tone", 0.2, 100);
        audio.pause(1);
        audio.update();
        EXPECT_EQ(audio.channel_of(1), -1);
    }
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(log.size(), 1u);
}
