#pragma once
// Notes every score and achievement the game posts while passing each call
// on unchanged, so a run can say afterwards what it posted (a recorded
// session uploads these as its claims; the server re-runs it and compares).

#include <string>
#include <vector>

#include "runtime/phone/services.h"

namespace app {

struct ScorePost {
    std::string board;
    double score = 0;
    friend bool operator==(const ScorePost&, const ScorePost&) = default;
};

struct AchievementPost {
    std::string id;
    int increment = 0;   // steps added; 0 for a percentage post
    double percent = 0;  // the percentage posted; 0 for an increment
    friend bool operator==(const AchievementPost&, const AchievementPost&) = default;
};

class PostedServices final : public runtime::GameServices {
public:
    explicit PostedServices(runtime::GameServices& inner) : inner_(inner) {}

    [[nodiscard]] bool signed_in() const override { return inner_.signed_in(); }
    void sign_in() override { inner_.sign_in(); }
    [[nodiscard]] bool signing_in() const override { return inner_.signing_in(); }
    [[nodiscard]] bool available() const override { return inner_.available(); }
    void achievement_increment(const std::string& id, int by) override;
    void achievement_post(const std::string& id, double percent) override;
    void post_score(const std::string& board, double score) override;
    void show_achievements() override { inner_.show_achievements(); }
    void show_leaderboards() override { inner_.show_leaderboards(); }
    void load_leaderboard(const std::string& board, int first, int last, int filter) override {
        inner_.load_leaderboard(board, first, last, filter);
    }
    void load_challenges() override { inner_.load_challenges(); }
    void load_friends() override { inner_.load_friends(); }
    void load_progress() override { inner_.load_progress(); }
    std::vector<runtime::ServicesResult> take_results() override { return inner_.take_results(); }

    runtime::GameServices& inner() { return inner_; }
    // Only what reached a signed-in service counts, as only that would be posted.
    [[nodiscard]] const std::vector<ScorePost>& scores() const { return scores_; }
    [[nodiscard]] const std::vector<AchievementPost>& achievements() const { return achievements_; }

private:
    runtime::GameServices& inner_;
    std::vector<ScorePost> scores_;
    std::vector<AchievementPost> achievements_;
};

}  // namespace app
