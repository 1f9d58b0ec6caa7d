#pragma once
// Sound playback as the game sees it. The logical state (what is playing,
// paused, at what gain) lives here and advances with the frames, so a
// headless run and a windowed run agree on it; a backend, when attached,
// makes the sounds heard.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "runtime/assets.h"

namespace runtime {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(int voice, const std::string& sound, bool loop, double gain) = 0;
    virtual void stop(int voice) = 0;
    virtual void pause(int voice) = 0;
    virtual void resume(int voice) = 0;
    // Gain of every voice of `sound`, reached over `ms` milliseconds.
    virtual void set_gain(const std::string& sound, double gain, int ms) = 0;
};

struct SoundStart {
    std::string sound;
    long frame;
    bool loop;
};

class Audio {
public:
    explicit Audio(const AssetManifest* manifest = nullptr) : manifest_(manifest) {}
    void set_backend(AudioBackend* b) { backend_ = b; }

    void play(const std::string& sound, bool loop = false);
    void stop(const std::string& sound);
    void stop_all();
    void pause(const std::string& sound);
    void pause_all();
    void resume(const std::string& sound);
    void resume_all();
    // True while a voice of the sound exists, paused or not.
    [[nodiscard]] bool is_playing(const std::string& sound) const;
    void set_gain(const std::string& sound, double gain, int ms);
    [[nodiscard]] double gain(const std::string& sound) const;

    // The frame now running, which sound starts are stamped with.
    void set_frame(long frame) { frame_ = frame; }
    // Called at the end of every frame: ends one-shot voices whose sound has run out.
    void advance_frame();

    [[nodiscard]] std::vector<std::string> playing() const;  // unpaused voices, by sound
    [[nodiscard]] std::vector<std::string> paused() const;
    [[nodiscard]] const std::map<std::string, double>& gains() const { return gains_; }
    // Every sound started since the last call (the latest kKeptStarts).
    std::vector<SoundStart> take_started();
    static constexpr std::size_t kKeptStarts = 1000;

private:
    struct Voice {
        int id;
        std::string sound;
        bool loop;
        bool paused = false;
        long frames_left;  // one-shot only
    };
    long length_in_frames(const std::string& sound) const;

    const AssetManifest* manifest_;
    AudioBackend* backend_ = nullptr;
    std::vector<Voice> voices_;
    std::map<std::string, double> gains_;
    std::vector<SoundStart> started_;
    long frame_ = 0;
    int next_voice_ = 1;
};

}  // namespace runtime
