#pragma once
// Makes the game's sounds heard through the page's Web Audio player
// (js/audio.js). The page decodes the sounds in the background and starts
// the audio on the first touch, as browsers require; what the game plays
// before that stays silent, and loops join in at the right spot.

#include "runtime/assets.h"
#include "runtime/audio.h"

namespace runtime::web {

class JsAudio final : public AudioBackend {
public:
    // Tells the page every sound of the manifest, so it can fetch them early.
    explicit JsAudio(const AssetManifest& manifest);

    void play(int voice, const std::string& sound, bool loop, double gain) override;
    void stop(int voice) override;
    void pause(int voice) override;
    void resume(int voice) override;
    void set_gain(const std::string& sound, double gain, int ms) override;
};

}  // namespace runtime::web
