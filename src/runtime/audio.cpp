/*
 * Keeps one voice per start of a sound and passes each change on to the backend when one is
 * attached. A one-shot voice gets a frame budget from the manifest, which advance_frame spends;
 * the backend is never asked whether a sound has ended. Gains are stored by sound name, apart from
 * the voices, so they outlive them.
 */
#include "runtime/audio.h"

#include <algorithm>
#include <cmath>

#include "runtime/host.h"

namespace runtime {

// Rounds up so that a one-shot is not dropped before its end. An unknown sound, or no manifest,
// counts as one frame.
long Audio::length_in_frames(const std::string& sound) const {
    const SoundInfo* info = manifest_ ? manifest_->sound(sound) : nullptr;
    if (!info) return 1;
    return std::max(1L, static_cast<long>(std::ceil(info->seconds * kFrameRate)));
}

void Audio::play(const std::string& sound, bool loop) {
    // A loop's budget of 0 is never read, as advance_frame passes loops over.
    Voice v{next_voice_++, sound, loop, false, loop ? 0 : length_in_frames(sound)};
    voices_.push_back(v);
    // Only the latest starts are kept for whoever takes them, so a long run
    // that is never asked does not pile them up.
    if (started_.size() >= kKeptStarts) started_.erase(started_.begin());
    started_.push_back({sound, frame_, loop});
    if (backend_) backend_->play(v.id, sound, loop, gain(sound));
}

void Audio::stop(const std::string& sound) {
    // The predicate also silences the voice, which must happen while its id is still known.
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.sound != sound) return false;
        if (backend_) backend_->stop(v.id);
        return true;
    });
}

void Audio::stop_all() {
    if (backend_)
        for (const Voice& v : voices_) backend_->stop(v.id);
    voices_.clear();
}

void Audio::pause(const std::string& sound) {
    // Voices already paused are skipped, so the backend hears of each change once.
    for (Voice& v : voices_)
        if (v.sound == sound && !v.paused) {
            v.paused = true;
            if (backend_) backend_->pause(v.id);
        }
}

void Audio::pause_all() {
    for (Voice& v : voices_)
        if (!v.paused) {
            v.paused = true;
            if (backend_) backend_->pause(v.id);
        }
}

void Audio::resume(const std::string& sound) {
    for (Voice& v : voices_)
        if (v.sound == sound && v.paused) {
            v.paused = false;
            if (backend_) backend_->resume(v.id);
        }
}

void Audio::resume_all() {
    for (Voice& v : voices_)
        if (v.paused) {
            v.paused = false;
            if (backend_) backend_->resume(v.id);
        }
}

bool Audio::is_playing(const std::string& sound) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.sound == sound; });
}

void Audio::set_gain(const std::string& sound, double g, int ms) {
    // The new gain counts here at once; only the backend sees the fade time.
    gains_[sound] = g;
    if (backend_) backend_->set_gain(sound, g, ms);
}

double Audio::gain(const std::string& sound) const {
    auto it = gains_.find(sound);
    return it == gains_.end() ? 1.0 : it->second;
}

void Audio::advance_frame() {
    std::erase_if(voices_, [](Voice& v) {
        // A paused voice keeps its remaining frames for when it resumes.
        if (v.loop || v.paused) return false;
        return --v.frames_left <= 0;
    });
}

std::vector<std::string> Audio::playing() const {
    std::vector<std::string> out;
    for (const Voice& v : voices_)
        if (!v.paused) out.push_back(v.sound);
    return out;
}

std::vector<std::string> Audio::paused() const {
    std::vector<std::string> out;
    for (const Voice& v : voices_)
        if (v.paused) out.push_back(v.sound);
    return out;
}

std::vector<SoundStart> Audio::take_started() {
    std::vector<SoundStart> out;
    out.swap(started_);
    return out;
}

}  // namespace runtime
