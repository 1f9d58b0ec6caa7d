/*
 * Plays a phone's game service for one local player, with achievements and scores held in memory
 * and in a kept file. The public requests are noted in the call log first, even those then
 * refused. Answers go through answer() into a queue with a frame count; take_results() counts it
 * down and hands over what is due. A new sign-in completes only there, so it stays pending until
 * that call is made often enough. Progress and scores are accepted only from a signed-in player,
 * and an accepted change goes straight to save(), whose file load() reads back in the constructor.
 */
#include "runtime/phone/local_services.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "runtime/number_text.h"
#include "runtime/phone/system_user.h"

namespace runtime {
namespace {

using nlohmann::json;

ServicesResult result_of(int id) {
    ServicesResult r;
    r.values["id"] = static_cast<double>(id);
    return r;
}

// Keeps the request's own id beside the error, so the receiver can tell which request was refused.
ServicesResult not_signed_in(int id) {
    ServicesResult r = result_of(id);
    r.values["error"] = std::string("not signed in");
    return r;
}

}  // namespace

// The order matters: the listed items go in before load(), which finds them by id and fills in
// their progress. The other way round, load() would add the kept ids as bare items and the listed
// ones would follow as duplicates. The name must also be set before report_player() puts it in the
// result.
LocalGameServices::LocalGameServices(Storage& storage, LocalServicesOptions options)
    : storage_(storage), options_(std::move(options)) {
    player_name_ = options_.player_name.empty() ? system_user_name() : options_.player_name;
    for (const ServiceItem& a : options_.achievements) achievements_.push_back({a, 0, 0});
    for (const ServiceItem& b : options_.leaderboards) leaderboards_.push_back({b, {}});
    load();
    // signing_in_ stays false here, so when this result comes due take_results() just hands it
    // over and does not save.
    if (signed_in_) report_player();
}

// The reference points into the vector, and a later lookup that adds an item may invalidate it, so
// finish with one before looking up another.
AchievementProgress& LocalGameServices::achievement(const std::string& id) {
    for (AchievementProgress& a : achievements_)
        if (a.item.id == id) return a;
    // One the release did not list still counts, under its bare id.
    achievements_.push_back({{id, id, 0}, 0, 0});
    return achievements_.back();
}

// Adds an unknown id as achievement() does, so even loading an unlisted board makes it one of the
// leaderboards from then on.
LocalLeaderboard& LocalGameServices::leaderboard(const std::string& id) {
    for (LocalLeaderboard& b : leaderboards_)
        if (b.item.id == id) return b;
    leaderboards_.push_back({{id, id, 0}, {}});
    return leaderboards_.back();
}

// The count is in calls of take_results(): 1 or less comes due at the next call, 5 at the fifth.
void LocalGameServices::answer(ServicesResult r, int frames) {
    waiting_.push_back({std::max(1, frames), std::move(r)});
}

void LocalGameServices::report_player() {
    ServicesResult r = result_of(kResultPlayer);
    r.values["name"] = player_name_;
    r.values["playerid"] = player_id();
    answer(std::move(r), options_.sign_in_frames);
}

void LocalGameServices::sign_in() {
    calls_.add("sign_in");
    // Asking again while a sign-in is pending or done queues nothing, so the player's details are
    // not reported twice.
    if (signed_in_ || signing_in_) return;
    signing_in_ = true;
    report_player();
}

// Results that are not yet due move to a second list in their old order, so those due in the same
// frame leave in the order they were asked for.
std::vector<ServicesResult> LocalGameServices::take_results() {
    std::vector<ServicesResult> due;
    std::vector<Waiting> still;
    for (Waiting& w : waiting_) {
        if (--w.frames_left > 0) {
            still.push_back(std::move(w));
            continue;
        }
        if (signing_in_ && w.result.number("id") == kResultPlayer) {
            // The sign-in completes as the player's details arrive.
            signing_in_ = false;
            signed_in_ = true;
            // Saved at once, so that the next run starts signed in.
            save();
        }
        due.push_back(std::move(w.result));
    }
    waiting_.swap(still);
    return due;
}

void LocalGameServices::achievement_increment(const std::string& id, int by) {
    calls_.add("achievement_increment " + id + " " + std::to_string(by));
    // Zero and negative steps are dropped, so an increment cannot take progress back.
    if (!signed_in_ || by <= 0) return;
    AchievementProgress& a = achievement(id);
    if (a.unlocked()) return;
    // The count stops at the item's steps: with 10 steps and 8 done, an increment of 5 gives 10.
    if (a.item.steps > 0)
        a.steps_done = std::min(a.item.steps, a.steps_done + by);
    else
        a.percent = 100;  // one without steps is unlocked by its first increment
    save();
}

void LocalGameServices::achievement_post(const std::string& id, double percent) {
    calls_.add("achievement_post " + id + " " + number_text(percent));
    if (!signed_in_) return;
    AchievementProgress& a = achievement(id);
    // Progress only rises: 40 posted after 60 is dropped without a save, while 120 is kept as 100.
    if (percent <= a.percent) return;
    a.percent = std::min(100.0, percent);
    save();
}

void LocalGameServices::post_score(const std::string& board, double score) {
    calls_.add("post_score " + board + " " + number_text(score));
    if (!signed_in_) return;
    LocalLeaderboard& b = leaderboard(board);
    // The search relies on the entries being best first. A new 70 among 90, 70, 70, 50 goes in
    // just before the 50.
    auto& e = b.entries;
    // After every entry at least as good: an equal score keeps its earlier place.
    const auto at = std::find_if(e.begin(), e.end(), [&](const LeaderboardEntry& x) { return x.score < score; });
    // On a full board a score that beats no entry is dropped without a save; one that does get in
    // pushes the last entry out below.
    if (at == e.end() && static_cast<int>(e.size()) >= options_.kept_entries) return;
    e.insert(at, {player_name_, score});
    if (static_cast<int>(e.size()) > options_.kept_entries) e.resize(static_cast<std::size_t>(options_.kept_entries));
    save();
}

void LocalGameServices::show_achievements() {
    calls_.add("show_achievements");
    // Unlike the leaderboards, this screen does not open during a pending sign-in; the screen
    // stays as it was.
    if (signed_in_) screen_ = ServicesScreen::achievements;
}

void LocalGameServices::show_leaderboards() {
    calls_.add("show_leaderboards");
    if (signed_in_ || signing_in_) screen_ = ServicesScreen::leaderboards;
}

void LocalGameServices::load_leaderboard(const std::string& board, int first, int last, int filter) {
    calls_.add("load_leaderboard " + board + " " + std::to_string(first) + " " + std::to_string(last) + " " +
               std::to_string(filter));
    if (!signed_in_) return answer(not_signed_in(kResultLeaderboard), options_.answer_frames);
    ServicesResult r = result_of(kResultLeaderboard);
    r.values["leaderboard"] = board;
    const LocalLeaderboard& b = leaderboard(board);
    // Counts the entries handed over, and numbers their keys from 0 whatever the first rank is.
    // Ranks 3 to 5 of a board with 4 entries give rank0 = 3, rank1 = 4 and numentries = 2.
    int n = 0;
    // Ranks count from 1; the filter (whose players to list) changes nothing with one local player.
    for (int rank = std::max(1, first); rank <= last && rank <= static_cast<int>(b.entries.size()); ++rank, ++n) {
        const LeaderboardEntry& e = b.entries[static_cast<std::size_t>(rank - 1)];
        const std::string i = std::to_string(n);
        r.values["name" + i] = e.name;
        r.values["score" + i] = e.score;
        r.values["rank" + i] = static_cast<double>(rank);
    }
    r.values["numentries"] = static_cast<double>(n);
    answer(std::move(r), options_.answer_frames);
}

void LocalGameServices::load_challenges() {
    calls_.add("load_challenges");
    if (!signed_in_) return answer(not_signed_in(kResultChallenges), options_.answer_frames);
    ServicesResult r = result_of(kResultChallenges);
    r.values["numchallenges"] = 0.0;  // nobody else here to challenge the player
    answer(std::move(r), options_.answer_frames);
}

void LocalGameServices::load_friends() {
    calls_.add("load_friends");
    if (!signed_in_) return answer(not_signed_in(kResultFriends), options_.answer_frames);
    ServicesResult r = result_of(kResultFriends);
    r.values["numfriends"] = 0.0;
    answer(std::move(r), options_.answer_frames);
}

void LocalGameServices::load_progress() {
    calls_.add("load_progress");
    if (!signed_in_) return answer(not_signed_in(kResultProgress), options_.answer_frames);
    ServicesResult r = result_of(kResultProgress);
    // Achievements without progress are listed too, so a key's number is the item's place in the
    // whole list.
    for (std::size_t i = 0; i < achievements_.size(); ++i) {
        r.values["achievement" + std::to_string(i)] = achievements_[i].item.id;
        r.values["progress" + std::to_string(i)] = achievements_[i].progress();
    }
    r.values["numachievements"] = static_cast<double>(achievements_.size());
    answer(std::move(r), options_.answer_frames);
}

// ---------------------------------------------------------------- the kept file

void LocalGameServices::load() {
    if (options_.kept_file.empty()) return;
    const auto text = storage_.load_checked(options_.kept_file, Storage::kMaxMapBytes, Storage::map_fault);
    if (!text) return;
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // object, so the service starts as if nothing had been kept.
    const json j = json::parse(*text, nullptr, false);
    if (!j.is_object()) return;
    // Anything of the wrong type is passed over; the rest still counts.
    if (j.contains("signed_in") && j["signed_in"].is_boolean()) signed_in_ = j["signed_in"].get<bool>();
    if (j.contains("achievements") && j["achievements"].is_object())
        for (const auto& [id, v] : j["achievements"].items()) {
            if (!v.is_object()) continue;
            // The file supplies progress only; a listed item keeps the title and steps it got from
            // the options.
            AchievementProgress& a = achievement(id);
            if (v.contains("steps_done") && v["steps_done"].is_number_integer())
                a.steps_done = std::max(0, v["steps_done"].get<int>());
            if (v.contains("percent") && v["percent"].is_number())
                a.percent = std::clamp(v["percent"].get<double>(), 0.0, 100.0);
        }
    if (j.contains("leaderboards") && j["leaderboards"].is_object())
        for (const auto& [id, v] : j["leaderboards"].items()) {
            if (!v.is_array()) continue;
            LocalLeaderboard& b = leaderboard(id);
            for (const json& e : v)
                if (e.is_object() && e.contains("name") && e["name"].is_string() && e.contains("score") &&
                    e["score"].is_number())
                    b.entries.push_back({e["name"].get<std::string>(), e["score"].get<double>()});
            // post_score() and the screen need best first, whatever order the file has. Sorting
            // must come before the cut below, which drops entries from the end.
            std::stable_sort(b.entries.begin(), b.entries.end(),
                             [](const LeaderboardEntry& x, const LeaderboardEntry& y) { return x.score > y.score; });
            if (static_cast<int>(b.entries.size()) > options_.kept_entries)
                b.entries.resize(static_cast<std::size_t>(std::max(0, options_.kept_entries)));
        }
}

// Rewrites the whole file from memory. Titles and steps are not kept, as they come from the
// options at the next start.
void LocalGameServices::save() {
    if (options_.kept_file.empty()) return;
    json achievements = json::object();
    // Items without progress are left out, since load() leaves whatever it does not find at zero.
    for (const AchievementProgress& a : achievements_)
        if (a.steps_done > 0 || a.percent > 0)
            achievements[a.item.id] = {{"steps_done", a.steps_done}, {"percent", a.percent}};
    json boards = json::object();
    for (const LocalLeaderboard& b : leaderboards_) {
        if (b.entries.empty()) continue;
        json entries = json::array();
        for (const LeaderboardEntry& e : b.entries) entries.push_back({{"name", e.name}, {"score", e.score}});
        boards[b.item.id] = entries;
    }
    const json j = {{"signed_in", signed_in_}, {"achievements", achievements}, {"leaderboards", boards}};
    storage_.write_text(options_.kept_file, j.dump(2) + "\n", Storage::map_fault);
}

}  // namespace runtime
