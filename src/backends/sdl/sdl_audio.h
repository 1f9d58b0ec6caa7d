#pragma once
// Makes the game's sounds heard through SDL_mixer: each voice of the game's
// audio state plays on a mixer channel; gain fades are stepped by update().
// Without a sound device everything here is silently a no-op.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backends/sdl/log.h"
#include "runtime/assets.h"
#include "runtime/audio.h"

struct Mix_Chunk;

namespace runtime::sdl {

class SdlAudio final : public AudioBackend {
public:
    using Clock = std::function<std::uint64_t()>;  // milliseconds

    // Opens the sound device; when there is none, says so in one log line.
    explicit SdlAudio(const AssetManifest& manifest, LogFn log = {}, Clock clock = {});
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    [[nodiscard]] bool available() const { return open_; }

    void play(int voice, const std::string& sound, bool loop, double gain) override;
    void stop(int voice) override;
    void pause(int voice) override;
    void resume(int voice) override;
    void set_gain(const std::string& sound, double gain, int ms) override;

    // Steps running fades; call once per display refresh.
    void update();

    // Loads every sound of the manifest; false when one fails, with one line
    // per failure in `failures`.
    bool preload(std::vector<std::string>* failures);

    // The mixer channel a voice plays on, or -1.
    [[nodiscard]] int channel_of(int voice) const;
    // The gain of a sound's voices right now, fades included.
    [[nodiscard]] double current_gain(const std::string& sound) const;

private:
    struct Voice {
        int channel;
        std::string sound;
    };
    struct Fade {
        double from = 1, to = 1;
        std::uint64_t start = 0;
        int ms = 0;
        [[nodiscard]] double at(std::uint64_t now) const;
    };

    Mix_Chunk* chunk(const std::string& sound, std::string* error);
    int play_channel(Mix_Chunk* chunk, bool loop);
    const Voice* find(int voice) const;
    void apply_volume(int channel, double gain);

    const AssetManifest& manifest_;
    LogFn log_;
    Clock clock_;
    bool subsystem_ = false, open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> failed_;
    std::map<int, Voice> voices_;
    std::vector<int> owner_;  // voice on each channel, 0 for none
    std::map<std::string, Fade> fades_;
};

}  // namespace runtime::sdl
