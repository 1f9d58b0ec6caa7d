/*
 * Keeps three tables in step: loaded chunks by sound name, voices by number, and the voice that
 * last took each mixer channel. play() loads through chunk(), gets a channel from play_channel()
 * and records the pair; stop(), pause() and resume() go through find(), which accepts a voice only
 * while owner_ still names it. Fades belong to a sound, not a voice, so one set_gain() reaches all
 * its current voices, and a running fade moves on only when update() is called.
 */
#include "backends/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace runtime::sdl {
namespace {

constexpr int kChannels = 32;
constexpr int kMaxChannels = 128;

}  // namespace

// Linear between the two ends, and exactly `to` once the time is up or when the length is 0. A
// fade from 1 to 0 begun at 1000 over 500 ms gives 0.5 at 1250. `now` must not lie before `start`,
// as the subtraction is unsigned.
double SdlAudio::Fade::at(std::uint64_t now) const {
    if (ms <= 0 || now >= start + static_cast<std::uint64_t>(ms)) return to;
    const double t = static_cast<double>(now - start) / ms;
    return from + (to - from) * t;
}

SdlAudio::SdlAudio(const AssetManifest& manifest, LogFn log, Clock clock)
    : manifest_(manifest), log_(std::move(log)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return static_cast<std::uint64_t>(SDL_GetTicks64()); };
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!subsystem_ || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log_line(log_, std::string("audio: no sound device (") + SDL_GetError() + "), running silently");
        return;
    }
    open_ = true;
    owner_.assign(Mix_AllocateChannels(kChannels), 0);
    // SDL_mixer marks a paused channel with the tick count of the pause, so
    // a pause at tick 0 would not take: let the clock start first.
    while (SDL_GetTicks64() == 0) SDL_Delay(1);
}

// Undoes only what the constructor managed: the subsystem can be up although the device failed to
// open. Channels halt before their chunks are freed, and chunks go before the mixer closes.
SdlAudio::~SdlAudio() {
    if (open_) {
        Mix_HaltChannel(-1);
        for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
        Mix_CloseAudio();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::chunk(const std::string& sound, std::string* error) {
    if (auto it = chunks_.find(sound); it != chunks_.end()) return it->second;
    const SoundInfo* info = manifest_.sound(sound);
    if (!info) {
        if (error) *error = "not in the manifest";
        return nullptr;
    }
    const std::filesystem::path file = manifest_.dir() / info->file;
    Mix_Chunk* c = Mix_LoadWAV(file.string().c_str());
    if (!c) {
        if (error) *error = file.string() + ": " + Mix_GetError();
        return nullptr;
    }
    chunks_.emplace(sound, c);
    return c;
}

// Channels double from 32 to 64 to 128; with all of those busy this returns -1 and play() drops
// the sound.
int SdlAudio::play_channel(Mix_Chunk* c, bool loop) {
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0 && static_cast<int>(owner_.size()) < kMaxChannels) {
        // Every channel busy: grow rather than cut a sound short.
        owner_.resize(Mix_AllocateChannels(static_cast<int>(owner_.size()) * 2), 0);
        channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    return channel;
}

void SdlAudio::apply_volume(int channel, double gain) {
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(gain, 0.0, 1.0) * MIX_MAX_VOLUME)));
}

// A finished voice is still found until its channel goes to another one.
const SdlAudio::Voice* SdlAudio::find(int voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return nullptr;
    // A finished one-shot's channel may since carry another voice.
    const int ch = it->second.channel;
    if (ch < 0 || ch >= static_cast<int>(owner_.size()) || owner_[ch] != voice) return nullptr;
    return &it->second;
}

void SdlAudio::play(int voice, const std::string& sound, bool loop, double gain) {
    if (!open_) return;
    std::string error;
    Mix_Chunk* c = chunk(sound, &error);
    if (!c) {
        if (failed_.insert(sound).second) log_line(log_, "audio: sound " + sound + ": " + error);
        return;
    }
    // A sound in the middle of a fade starts where the fade is now.
    if (auto f = fades_.find(sound); f != fades_.end()) gain = f->second.at(clock_());
    const int channel = play_channel(c, loop);
    if (channel < 0) return;
    // The mixer reuses channels of finished one-shots without telling us, so the previous owner's
    // entry is dropped here. Voice numbers must not be 0, which marks a channel without an owner.
    if (owner_[channel] != 0) voices_.erase(owner_[channel]);
    owner_[channel] = voice;
    voices_[voice] = {channel, sound};
    apply_volume(channel, gain);
}

void SdlAudio::stop(int voice) {
    if (const Voice* v = find(voice)) {
        Mix_HaltChannel(v->channel);
        owner_[v->channel] = 0;
    }
    // Also clears an entry find() rejected.
    voices_.erase(voice);
}

void SdlAudio::pause(int voice) {
    if (const Voice* v = find(voice)) Mix_Pause(v->channel);
}

void SdlAudio::resume(int voice) {
    if (const Voice* v = find(voice)) Mix_Resume(v->channel);
}

void SdlAudio::set_gain(const std::string& sound, double gain, int ms) {
    const std::uint64_t now = clock_();
    Fade& f = fades_[sound];
    // The old fade is read before being overwritten, so a new one starts at the level now heard: 1
    // to 0 over 1000 ms, interrupted at 250, goes on from 0.75. A sound without an entry starts
    // from 1. Entries outlive their fade, so later plays start at this gain.
    f = {f.at(now), gain, now, std::max(0, ms)};
    update();
}

void SdlAudio::update() {
    if (!open_) return;
    const std::uint64_t now = clock_();
    for (const auto& [id, v] : voices_) {
        auto f = fades_.find(v.sound);
        if (f != fades_.end() && owner_[v.channel] == id) apply_volume(v.channel, f->second.at(now));
    }
}

bool SdlAudio::preload(std::vector<std::string>* failures) {
    if (!open_) return true;  // nothing can be decoded without a device, and nothing needs to be
    bool ok = true;
    for (const auto& [name, info] : manifest_.sounds()) {
        std::string error;
        // Goes on after a failure to report them all; what loads stays cached for play().
        if (!chunk(name, &error)) {
            ok = false;
            if (failures) failures->push_back("sound " + name + ": " + error);
        }
    }
    return ok;
}

int SdlAudio::channel_of(int voice) const {
    const Voice* v = find(voice);
    return v ? v->channel : -1;
}

double SdlAudio::current_gain(const std::string& sound) const {
    auto f = fades_.find(sound);
    return f == fades_.end() ? 1.0 : f->second.at(clock_());
}

}  // namespace runtime::sdl
