#pragma once
// The runtime: the entities of the current scene, the frame loop that runs
// their handlers in a fixed order, scenes and their changes, and the
// subsystems (input, audio, drawing, tweens, storage, clock, random,
// services) that handlers reach through the world.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "runtime/assets.h"
#include "runtime/audio.h"
#include "runtime/clock.h"
#include "runtime/collision.h"
#include "runtime/draw.h"
#include "runtime/entity.h"
#include "runtime/host.h"
#include "runtime/input.h"
#include "runtime/overlay.h"
#include "runtime/phone/services.h"
#include "runtime/random.h"
#include "runtime/scene.h"
#include "runtime/sprite_memo.h"
#include "runtime/state_slot.h"
#include "runtime/storage.h"
#include "runtime/tween.h"

namespace runtime {

enum class Os { desktop, android };

struct WorldConfig {
    const AssetManifest* assets = nullptr;
    std::vector<SceneDef> scenes;
    int first_scene = 0;
    Os os = Os::desktop;
    int display_w = 480, display_h = 800;
    std::filesystem::path data_dir;
    bool durable_saves = true;          // see Storage::set_durable
    std::optional<std::uint64_t> seed;  // fixed seed; otherwise reseeds come from the clock
    std::optional<double> now;          // fixed start of the date-time clock
    LogFn log;
};

class World final : public Host {
public:
    explicit World(WorldConfig config);
    ~World() override;

    // --- Host ---
    // Enters the first scene; the first tick does this if nobody did before.
    void start();
    void tick() override;
    [[nodiscard]] const DrawList& draw_list() const override { return draw_.list(); }
    Input& input() override { return input_; }
    Audio& audio() override { return audio_; }
    [[nodiscard]] bool exit_requested() const override { return exit_requested_; }
    std::vector<OpenedUrl> take_opened_urls() override;

    // --- entities ---
    // Creates an entity of kind T at (x, y) and runs its create handler; the
    // caller may set fields on the returned reference right after.
    template <class T>
    T& create(Real x, Real y) {
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        ref.kind_tag_ = kind_tag<T>();
        adopt(std::move(owned), x, y);
        ref.on_create();
        return ref;
    }
    // Removes at once from every query and runs the destroy handler.
    void destroy(Entity& e);

    [[nodiscard]] Entity* get(EntityId id) const;
    template <class T>
    [[nodiscard]] T* get(EntityId id) const {
        Entity* e = get(id);
        return e && e->live() ? as<T>(e) : nullptr;
    }

    // For every live entity of kind T (or built on T). Entities created
    // while this runs are not visited.
    template <class T, class F>
    void each(F&& fn) {
        for (std::size_t i = 0, n = order_.size(); i < n; ++i) {
            Entity* e = order_[i];
            if (!e->live()) continue;
            if (T* t = as<T>(e)) fn(*t);
        }
    }
    template <class T>
    [[nodiscard]] T* first() const {
        for (Entity* e : order_)
            if (e->live())
                if (T* t = as<T>(e)) return t;
        return nullptr;
    }
    template <class T>
    [[nodiscard]] int count() const {
        int n = 0;
        for (Entity* e : order_)
            if (e->live() && as<T>(e)) ++n;
        return n;
    }
    template <class T>
    [[nodiscard]] bool exists() const {
        return first<T>() != nullptr;
    }

    // One live entity of kind T whose shape overlaps `self` as it stands, or null.
    template <class T>
    [[nodiscard]] T* collision_with(const Entity& self) const {
        const std::vector<WorldShape>* mine = nullptr;  // placed once, at the first candidate
        for (Entity* e : order_)
            if (e != &self && e->live())
                if (T* t = as<T>(e)) {
                    if (!mine) mine = &shapes_of(self);
                    if (mine->empty()) return nullptr;
                    if (overlaps(*mine, *e)) return t;
                }
        return nullptr;
    }
    [[nodiscard]] bool overlaps(const Entity& a, const Entity& b) const;
    // Whether the point lies on the entity's sprite as drawn.
    [[nodiscard]] bool point_over(const Entity& e, double px, double py) const;
    [[nodiscard]] bool pointer_over(const Entity& e) const {
        return point_over(e, input_.pointer_x(), input_.pointer_y());
    }

    // Every entity but `keeper` stops: no events, not drawn, tweens frozen.
    void deactivate_all_except(const Entity& keeper);
    void activate_all();

    // Every entity of the scene, live or deactivated, in creation order.
    [[nodiscard]] const std::vector<Entity*>& entities() const { return order_; }

    // --- scenes ---
    // Takes effect at the end of the frame; asking for the current scene restarts it.
    void goto_scene(int number);
    [[nodiscard]] int scene() const { return scene_; }
    [[nodiscard]] const SceneDef& scene_def() const { return scenes_.at(static_cast<std::size_t>(scene_)); }
    [[nodiscard]] const std::vector<SceneDef>& scenes() const { return scenes_; }
    [[nodiscard]] Real scene_width() const { return scene_def().width; }
    [[nodiscard]] Real scene_height() const { return scene_def().height; }
    SceneView& view_of(int scene) { return views_.at(static_cast<std::size_t>(scene)); }
    SceneView& view() { return view_of(scene_); }
    void set_surface_size(int w, int h);
    void set_gui_size(int w, int h);

    // --- drawing ---
    Draw& draw() { return draw_; }
    // Draw events stay off (the last picture stays) until switched on again.
    void set_draw_enabled(bool on) { draw_enabled_ = on; }
    [[nodiscard]] bool draw_enabled() const { return draw_enabled_; }
    // The colour of the display around the port, asked for every frame
    // (it may follow the game's state); black when none is given.
    void set_backdrop(std::function<Color()> colour) { backdrop_ = std::move(colour); }
    // Shown over the game from now on, later ones above earlier ones. The
    // world keeps only a pointer: the overlay must stay alive while it ticks.
    void add_overlay(Overlay& o) { overlays_.push_back({&o, false}); }
    // The topmost overlay that covers the game now, or null.
    [[nodiscard]] Overlay* modal_overlay() const;
    // Every overlay, in the order added.
    [[nodiscard]] std::vector<const Overlay*> overlays() const {
        std::vector<const Overlay*> all;
        for (const ShownOverlay& o : overlays_) all.push_back(o.overlay);
        return all;
    }

    // --- the game's own state ---
    // One T for this world, made on first use and gone with the world.
    template <class T>
    [[nodiscard]] T& game_state() {
        return game_state_.get<T>();
    }

    // --- subsystems ---
    Tweens& tweens() { return tweens_; }
    Random& random() { return random_; }
    // Reseeds from the microsecond timer, or from the fixed seed.
    void randomize();
    Clock& clock() { return clock_; }
    Storage& storage() { return storage_; }
    [[nodiscard]] const AssetManifest& assets() const { return *assets_; }
    GameServices& services() { return *services_; }
    void set_services(GameServices* s) { services_ = s ? s : &default_services_; }
    Ads& ads() { return *ads_; }
    void set_ads(Ads* a) { ads_ = a ? a : &default_ads_; }
    Notifications& notifications() { return notifications_; }
    [[nodiscard]] Os os() const { return os_; }
    // The display the picture is made for. A size the system reports later
    // (the display turned, the page was resized) waits in the input until
    // the game adopts it, so that nothing is laid out anew mid-scene.
    [[nodiscard]] int display_width() const { return display_w_; }
    [[nodiscard]] int display_height() const { return display_h_; }
    // Takes the display size last reported, if it differs from the one in
    // use; true when the display is another from now on.
    bool adopt_reported_display();
    void open_url(const std::string& url, const std::string& target = "");
    // Every address opened so far; the latest kKeptUrls in a longer session.
    [[nodiscard]] const std::vector<OpenedUrl>& opened_urls() const { return all_urls_; }
    static constexpr std::size_t kKeptUrls = 1000;
    void end_app() { exit_requested_ = true; }

    [[nodiscard]] long frame() const { return frame_; }
    void log(const std::string& line) const;

    // Runs after draw end, before a requested scene change takes effect.
    std::function<void(World&)> after_draw_end;
    // Runs as a scene is entered, before its starting entities are created.
    std::function<void(World&)> before_scene_start;
    // Runs at the end of a frame in which the system paused the app (it
    // went to the background, or a screen came up over it): the app may
    // never come back, so this is where it keeps what it holds.
    std::function<void(World&)> on_background;

    // The entity as a T, or null (see kind_cast).
    template <class T>
    [[nodiscard]] static T* as(Entity* e) {
        return kind_cast<T>(e);
    }

private:
    struct Slot {
        std::unique_ptr<Entity> entity;
        std::uint32_t generation = 1;
    };
    void adopt(std::unique_ptr<Entity> e, Real x, Real y);
    void enter_scene(int number);
    void change_scene_now();
    void reclaim();
    void run_input_events();
    void run_motion();
    void run_outside_tests();
    void run_collisions();
    void run_draw();
    void record_overlays();
    // The entity's shapes as it stands, valid until its shapes are asked for again.
    [[nodiscard]] const std::vector<WorldShape>& shapes_of(const Entity& e) const;
    [[nodiscard]] bool overlaps(const std::vector<WorldShape>& placed, const Entity& other) const;
    [[nodiscard]] SpriteMemo& memo_of(const Entity& e) const { return memos_[e.id_.index]; }
    [[nodiscard]] const SpriteInfo* sprite_of(const Entity& e) const;
    [[nodiscard]] const SpriteInfo* mask_of(const Entity& e) const;
    [[nodiscard]] static Placement placement_of(const Entity& e);
    template <class F>
    void for_live(F&& fn) {
        for (std::size_t i = 0, n = order_.size(); i < n; ++i)
            if (order_[i]->live()) fn(*order_[i]);
    }

    const AssetManifest* assets_;
    AssetManifest empty_assets_;
    std::vector<SceneDef> scenes_;
    std::vector<SceneView> views_;
    int scene_ = 0;
    int first_scene_ = 0;
    std::optional<int> pending_scene_;
    bool started_ = false;
    long frame_ = 0;
    long next_serial_ = 0;

    std::vector<Slot> slots_;
    mutable std::vector<SpriteMemo> memos_;  // by slot, for whichever entity holds it
    std::vector<std::uint32_t> free_slots_;
    std::vector<Entity*> order_;
    std::vector<Entity*> by_depth_;  // the draw order, its room kept from frame to frame
    bool removals_pending_ = false;

    Input input_;
    Audio audio_;
    Draw draw_;
    bool draw_enabled_ = true;
    std::function<Color()> backdrop_;
    struct ShownOverlay {
        Overlay* overlay;
        bool was_modal;
    };
    std::vector<ShownOverlay> overlays_;
    int surface_w_ = 480, surface_h_ = 800, gui_w_ = 480, gui_h_ = 800;
    Tweens tweens_;
    Random random_;
    std::optional<std::uint64_t> fixed_seed_;
    Clock clock_;
    Storage storage_;
    RecordingGameServices default_services_;
    GameServices* services_ = &default_services_;
    RecordingAds default_ads_;
    Ads* ads_ = &default_ads_;
    Notifications notifications_;
    Os os_;
    int display_w_, display_h_;
    std::vector<OpenedUrl> new_urls_, all_urls_;
    bool exit_requested_ = false;
    LogFn log_;
    StateSlot game_state_;
};

}  // namespace runtime
