/*
 * Carries the game's sound calls to the page's GyrelleWeb.audio object through small EM_JS
 * functions. The constructor declares each sound of the manifest with its file and length, so play
 * and set_gain need pass only the name. Nothing about voices is kept on this side.
 */
#include "backends/web/js_audio.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, gy_audio_declare, (const char* sound, const char* file, double seconds), {
    GyrelleWeb.audio.declare(UTF8ToString(sound), UTF8ToString(file), seconds);
});
// The loop flag crosses the bridge as 1 or 0 and is made a JavaScript boolean again here.
EM_JS(void, gy_audio_play, (int voice, const char* sound, int loop, double gain), {
    GyrelleWeb.audio.play(voice, UTF8ToString(sound), loop !== 0, gain);
});
EM_JS(void, gy_audio_stop, (int voice), { GyrelleWeb.audio.stop(voice); });
EM_JS(void, gy_audio_pause, (int voice), { GyrelleWeb.audio.pause(voice); });
EM_JS(void, gy_audio_resume, (int voice), { GyrelleWeb.audio.resume(voice); });
// Gain is addressed by sound name, while stop, pause and resume take a voice number.
EM_JS(void, gy_audio_set_gain, (const char* sound, double gain, int ms), {
    GyrelleWeb.audio.setGain(UTF8ToString(sound), gain, ms);
});
// clang-format on

namespace runtime::web {

JsAudio::JsAudio(const AssetManifest& manifest) {
    for (const auto& [name, info] : manifest.sounds()) gy_audio_declare(name.c_str(), info.file.c_str(), info.seconds);
}

void JsAudio::play(int voice, const std::string& sound, bool loop, double gain) {
    gy_audio_play(voice, sound.c_str(), loop ? 1 : 0, gain);
}

void JsAudio::stop(int voice) {
    gy_audio_stop(voice);
}

void JsAudio::pause(int voice) {
    gy_audio_pause(voice);
}

void JsAudio::resume(int voice) {
    gy_audio_resume(voice);
}

void JsAudio::set_gain(const std::string& sound, double gain, int ms) {
    gy_audio_set_gain(sound.c_str(), gain, ms);
}

}  // namespace runtime::web
