#pragma once
// The phone services the game calls: game services, banner ads and local
// notifications. Each is an interface with a recording implementation that
// headless runs and tests use; real ones plug in per platform.

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace runtime {

// One achievement or leaderboard a game offers its services.
struct ServiceItem {
    std::string id;     // the identifier the game posts to
    std::string title;  // the readable name the service's screens show
    int steps = 0;      // an incremental achievement's steps; 0 unlocks at once
};

// An asynchronous game-services result: a map whose numeric "id" says what it answers.
struct ServicesResult {
    std::map<std::string, std::variant<double, std::string>> values;
    [[nodiscard]] double number(const std::string& key, double fallback = 0) const;
    [[nodiscard]] std::string text(const std::string& key) const;
};

class GameServices {
public:
    virtual ~GameServices() = default;
    [[nodiscard]] virtual bool signed_in() const = 0;
    virtual void sign_in() = 0;
    // A sign-in has started and not yet answered.
    [[nodiscard]] virtual bool signing_in() const = 0;
    [[nodiscard]] virtual bool available() const = 0;
    virtual void achievement_increment(const std::string& id, int by) = 0;
    virtual void achievement_post(const std::string& id, double percent) = 0;
    virtual void post_score(const std::string& board, double score) = 0;
    virtual void show_achievements() = 0;
    virtual void show_leaderboards() = 0;
    virtual void load_leaderboard(const std::string& board, int first, int last, int filter) = 0;
    virtual void load_challenges() = 0;
    virtual void load_friends() = 0;
    virtual void load_progress() = 0;
    // Results that arrived since the last call; the world hands them to entities.
    virtual std::vector<ServicesResult> take_results() = 0;
};

class RecordingGameServices final : public GameServices {
public:
    [[nodiscard]] bool signed_in() const override { return signed_in_; }
    void sign_in() override { calls_.push_back("sign_in"); }
    [[nodiscard]] bool signing_in() const override { return false; }
    [[nodiscard]] bool available() const override { return available_; }
    void achievement_increment(const std::string& id, int by) override;
    void achievement_post(const std::string& id, double percent) override;
    void post_score(const std::string& board, double score) override;
    void show_achievements() override { calls_.push_back("show_achievements"); }
    void show_leaderboards() override { calls_.push_back("show_leaderboards"); }
    void load_leaderboard(const std::string& board, int first, int last, int filter) override;
    void load_challenges() override { calls_.push_back("load_challenges"); }
    void load_friends() override { calls_.push_back("load_friends"); }
    void load_progress() override { calls_.push_back("load_progress"); }
    std::vector<ServicesResult> take_results() override;

    void set_signed_in(bool v) { signed_in_ = v; }
    void set_available(bool v) { available_ = v; }
    void deliver(ServicesResult r) { results_.push_back(std::move(r)); }
    [[nodiscard]] const std::vector<std::string>& calls() const { return calls_; }

private:
    bool signed_in_ = false;
    bool available_ = false;
    std::vector<std::string> calls_;
    std::vector<ServicesResult> results_;
};

struct Banner {
    std::string unit;
    int size_type = 0;
    double x = 0, y = 0;
};

class Ads {
public:
    virtual ~Ads() = default;
    virtual void start(const std::string& publisher) = 0;
    virtual void add_banner(const std::string& unit, int size_type, double x, double y) = 0;
    [[nodiscard]] virtual double banner_width() const = 0;
    [[nodiscard]] virtual double banner_height() const = 0;
    virtual void move_banner(double x, double y) = 0;
};

class RecordingAds final : public Ads {
public:
    void start(const std::string& publisher) override {
        publisher_ = publisher;
        started_ = true;
    }
    void add_banner(const std::string& unit, int size_type, double x, double y) override {
        banners_.push_back({unit, size_type, x, y});
    }
    // A standard phone banner, 320 x 50 density-independent pixels.
    [[nodiscard]] double banner_width() const override { return banners_.empty() ? 0 : 320; }
    [[nodiscard]] double banner_height() const override { return banners_.empty() ? 0 : 50; }
    void move_banner(double x, double y) override {
        if (!banners_.empty()) {
            banners_.back().x = x;
            banners_.back().y = y;
        }
    }
    [[nodiscard]] bool started() const { return started_; }
    [[nodiscard]] const std::string& publisher() const { return publisher_; }
    [[nodiscard]] const std::vector<Banner>& banners() const { return banners_; }

private:
    bool started_ = false;
    std::string publisher_;
    std::vector<Banner> banners_;
};

struct Notification {
    int id = 0;
    std::string title, message, data;
    double at = 0;  // date-time
};

class Notifications {
public:
    [[nodiscard]] const std::vector<Notification>& pending() const { return pending_; }
    void cancel(int id) {
        std::erase_if(pending_, [&](const Notification& n) { return n.id == id; });
    }
    int schedule(double at, std::string title, std::string message, std::string data) {
        pending_.push_back({next_id_, std::move(title), std::move(message), std::move(data), at});
        return next_id_++;
    }
    // Restores reminders kept from an earlier run.
    void restore(std::vector<Notification> kept);

private:
    std::vector<Notification> pending_;
    int next_id_ = 1;
};

}  // namespace runtime
