/*
 * Reads typed values out of result maps, notes game-service calls as text lines without answering
 * them, and keeps notification ids apart across a restore.
 */
#include "runtime/phone/services.h"

#include <algorithm>

#include "runtime/number_text.h"

namespace runtime {

// Text is not parsed: a key that holds a string gives the fallback, just as a missing one does.
double ServicesResult::number(const std::string& key, double fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    if (const double* d = std::get_if<double>(&it->second)) return *d;
    return fallback;
}

std::string ServicesResult::text(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return {};
    if (const std::string* s = std::get_if<std::string>(&it->second)) return *s;
    // The value is either a string or a double, so a double is what remains here.
    return number_text(std::get<double>(it->second));
}

void RecordingGameServices::achievement_increment(const std::string& id, int by) {
    calls_.push_back("achievement_increment " + id + " " + std::to_string(by));
}

void RecordingGameServices::achievement_post(const std::string& id, double percent) {
    calls_.push_back("achievement_post " + id + " " + number_text(percent));
}

void RecordingGameServices::post_score(const std::string& board, double score) {
    calls_.push_back("post_score " + board + " " + number_text(score));
}

void RecordingGameServices::load_leaderboard(const std::string& board, int first, int last, int filter) {
    calls_.push_back("load_leaderboard " + board + " " + std::to_string(first) + " " + std::to_string(last) + " " +
                     std::to_string(filter));
}

std::vector<ServicesResult> RecordingGameServices::take_results() {
    std::vector<ServicesResult> out;
    // The swap leaves the queue empty, so a delivered result is handed out once.
    out.swap(results_);
    return out;
}

// Replaces the pending list, then moves the next id past the kept ones: ids 3 and 7 make it at
// least 8, so cancel() cannot hit a newer reminder by a shared id.
void Notifications::restore(std::vector<Notification> kept) {
    pending_ = std::move(kept);
    for (const Notification& n : pending_) next_id_ = std::max(next_id_, n.id + 1);
}

}  // namespace runtime
