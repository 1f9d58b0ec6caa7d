#pragma once
// Game services of our own, kept on this machine: one local player (the
// system user), achievements with their progress and leaderboards with their
// best entries, all kept in the data folder's file that the game names. It
// answers like a phone's service does: sign-in and requests come back a few
// frames later as asynchronous results, and its screens cover the game until
// dismissed. The leaderboards screen may open while a sign-in is under way:
// it says so, and lists the boards once the player is in.

#include <optional>
#include <string>
#include <vector>

#include "runtime/phone/achievement_progress.h"
#include "runtime/phone/call_log.h"
#include "runtime/phone/services.h"
#include "runtime/storage.h"

namespace runtime {

// Result ids. 1002 is the signed-in player's own details, the one the game reads.
inline constexpr int kResultPlayer = 1002;
inline constexpr int kResultLeaderboard = 1003;
inline constexpr int kResultFriends = 1004;
inline constexpr int kResultChallenges = 1005;
inline constexpr int kResultProgress = 1006;

struct LocalServicesOptions {
    std::string kept_file;    // the file in the storage's folder that keeps it all; empty: nothing is kept
    std::string player_name;  // empty: the system user's name
    std::vector<ServiceItem> achievements, leaderboards;
    int sign_in_frames = 30;  // how long a sign-in takes
    int answer_frames = 5;    // how long a request takes
    int kept_entries = 10;    // best entries kept per leaderboard
};

struct LeaderboardEntry {
    std::string name;
    double score = 0;
};

struct LocalLeaderboard {
    ServiceItem item;
    std::vector<LeaderboardEntry> entries;  // best first
};

// Which of the service's screens covers the game.
enum class ServicesScreen { none, achievements, leaderboards };

class LocalGameServices final : public GameServices {
public:
    // Reads the kept file; a player who signed in before is signed in again
    // at once and reported, as a phone's service reports a returning player.
    LocalGameServices(Storage& storage, LocalServicesOptions options);

    [[nodiscard]] bool signed_in() const override { return signed_in_; }
    void sign_in() override;
    [[nodiscard]] bool available() const override { return signed_in_; }
    void achievement_increment(const std::string& id, int by) override;
    void achievement_post(const std::string& id, double percent) override;
    void post_score(const std::string& board, double score) override;
    void show_achievements() override;
    void show_leaderboards() override;
    void load_leaderboard(const std::string& board, int first, int last, int filter) override;
    void load_challenges() override;
    void load_friends() override;
    void load_progress() override;
    // Called once a frame by the world: counts the frames down and hands over what is due.
    std::vector<ServicesResult> take_results() override;

    [[nodiscard]] ServicesScreen screen() const { return screen_; }
    void close_screen() { screen_ = ServicesScreen::none; }

    [[nodiscard]] bool signing_in() const override { return signing_in_; }
    [[nodiscard]] const std::string& player_name() const { return player_name_; }
    [[nodiscard]] std::string player_id() const { return "local-" + player_name_; }
    [[nodiscard]] const std::vector<AchievementProgress>& achievements() const { return achievements_; }
    [[nodiscard]] const std::vector<LocalLeaderboard>& leaderboards() const { return leaderboards_; }
    [[nodiscard]] const std::vector<std::string>& calls() const { return calls_.calls(); }
    // Results asked for and not yet handed over.
    [[nodiscard]] std::size_t results_waiting() const { return waiting_.size(); }

private:
    struct Waiting {
        int frames_left;
        ServicesResult result;
    };
    AchievementProgress& achievement(const std::string& id);
    LocalLeaderboard& leaderboard(const std::string& id);
    void answer(ServicesResult r, int frames);
    void report_player();
    void load();
    void save();

    Storage& storage_;
    LocalServicesOptions options_;
    std::string player_name_;
    bool signed_in_ = false;
    bool signing_in_ = false;
    std::vector<AchievementProgress> achievements_;
    std::vector<LocalLeaderboard> leaderboards_;
    CallLog calls_;
    std::vector<Waiting> waiting_;
    ServicesScreen screen_ = ServicesScreen::none;
};

}  // namespace runtime
