/*
 * Runs the game frame by frame and owns its entities. Entities live in slots named by index and
 * generation, while order_ lists them in creation order and drives the handler loops. for_live
 * walks order_ only to the length it had at the loop's start, so an entity created by a handler is
 * first visited by a later loop. Destroying only marks an entity; the object stays in memory until
 * reclaim frees it after the handlers are done, which keeps pointers held by running loops valid.
 * Scene changes also wait for the frame's end.
 */
#include "runtime/world.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "runtime/collision.h"
#include "runtime/log_line.h"
#include "runtime/math.h"

namespace runtime {
namespace {

Clock make_clock(const std::optional<double>& now) {
    return now ? Clock(*now) : Clock();
}

}  // namespace

// ---------------------------------------------------------------- Entity

void Entity::instance_destroy() {
    if (world_) world_->destroy(*this);
}

void Entity::on_draw() {
    if (sprite_index.empty()) return;
    world().draw().sprite(sprite_index, static_cast<int>(std::floor(image_index.value())), x, y, image_xscale,
                          image_yscale, image_angle, image_blend, image_alpha);
}

void Entity::sync_components() {
    hspeed_ = lengthdir_x(speed_, direction_);
    vspeed_ = lengthdir_y(speed_, direction_);
}

void Entity::sync_polar() {
    speed_ = point_distance(0, 0, hspeed_, vspeed_);
    // At zero speed the last direction is kept, so a later set_speed carries on the same way.
    if (speed_ != 0) direction_ = point_direction(0, 0, hspeed_, vspeed_);
}

void Entity::set_speed(Real s) {
    speed_ = s;
    sync_components();
}

void Entity::set_direction(Real d) {
    direction_ = d;
    sync_components();
}

void Entity::set_hspeed(Real h) {
    hspeed_ = h;
    sync_polar();
}

void Entity::set_vspeed(Real v) {
    vspeed_ = v;
    sync_polar();
}

// ---------------------------------------------------------------- World

World::World(WorldConfig config)
    : assets_(config.assets ? config.assets : &empty_assets_),
      scenes_(std::move(config.scenes)),
      first_scene_(config.first_scene),
      audio_(assets_),
      random_(config.seed.value_or(0)),
      fixed_seed_(config.seed),
      clock_(make_clock(config.now)),
      storage_(config.data_dir, config.log),
      os_(config.os),
      display_w_(config.display_w),
      display_h_(config.display_h),
      log_(std::move(config.log)) {
    if (scenes_.empty()) scenes_.push_back(SceneDef{0, "empty", 480, 800, {}, {}});
    for (const SceneDef& s : scenes_) {
        SceneView v;
        v.view = {0, 0, s.width, s.height};
        v.port = {0, 0, s.width, s.height};
        views_.push_back(v);
    }
    if (first_scene_ < 0 || first_scene_ >= static_cast<int>(scenes_.size())) first_scene_ = 0;
    surface_w_ = gui_w_ = scenes_[static_cast<std::size_t>(first_scene_)].width;
    surface_h_ = gui_h_ = scenes_[static_cast<std::size_t>(first_scene_)].height;
    if (!fixed_seed_) random_.seed(static_cast<std::uint64_t>(clock_.micros()) ^ 0x9E3779B97F4A7C15ULL);
    storage_.set_durable(config.durable_saves);
}

World::~World() = default;

void World::log(const std::string& line) const {
    if (log_)
        log_(line);
    else
        log_line(line);
}

void World::adopt(std::unique_ptr<Entity> e, Real x, Real y) {
    std::uint32_t index;
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        // memos_ must grow with slots_, because memo_of indexes it by the entity's slot.
        slots_.push_back({});
        memos_.emplace_back();
    }
    Slot& slot = slots_[index];
    Entity& ref = *e;
    ref.id_ = {index, slot.generation};
    ref.world_ = this;
    ref.serial_ = next_serial_++;
    ref.x = ref.xstart = ref.xprevious = x;
    ref.y = ref.ystart = ref.yprevious = y;
    slot.entity = std::move(e);
    // The raw pointer survives a growing slots_, because the entity itself is on the heap and only
    // its owner moves.
    order_.push_back(&ref);
}

// A deactivated entity is still returned here; the typed get also asks for live().
Entity* World::get(EntityId id) const {
    if (id.is_null() || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    if (!s.entity || s.generation != id.generation || s.entity->removed_) return nullptr;
    return s.entity.get();
}

void World::destroy(Entity& e) {
    // The mark goes on before on_destroy, so a handler that destroys the same entity again returns
    // here and does not run twice.
    if (e.removed_) return;
    e.removed_ = true;
    removals_pending_ = true;
    e.on_destroy();
}

// Must not run inside a loop over order_, since those loops hold a count taken before it shrinks.
void World::reclaim() {
    if (!removals_pending_) return;
    removals_pending_ = false;
    // order_ is cleaned first: the test reads removed_ through pointers that the loop below would
    // leave dangling.
    std::erase_if(order_, [](Entity* e) { return e->removed_; });
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.entity && s.entity->removed_) {
            s.entity.reset();
            // Ids given out earlier stop matching: after slot 3 goes from generation 1 to 2, get
            // on index 3, generation 1 returns null even when a new entity sits there.
            ++s.generation;
            free_slots_.push_back(i);
        }
    }
    tweens_.drop_dead([this](EntityId id) { return get(id); });
}

void World::deactivate_all_except(const Entity& keeper) {
    for (Entity* e : order_)
        if (e != &keeper && !e->removed_) e->deactivated_ = true;
}

void World::activate_all() {
    for (Entity* e : order_) e->deactivated_ = false;
}

// ---------------------------------------------------------------- scenes

void World::goto_scene(int number) {
    if (number < 0 || number >= static_cast<int>(scenes_.size())) {
        log("no scene numbered " + std::to_string(number) + "; the request is ignored");
        return;
    }
    // A second request in the same frame replaces the first.
    pending_scene_ = number;
}

void World::enter_scene(int number) {
    // Set first, so that the hook and the create handlers below already see the new scene's size.
    scene_ = number;
    if (before_scene_start) before_scene_start(*this);
    const SceneDef& def = scenes_[static_cast<std::size_t>(number)];
    for (const SceneStart& start : def.starting) start.create(*this, start.x, start.y);
    if (def.start_step) def.start_step(*this);
}

void World::change_scene_now() {
    // The request is copied and cleared before the scene is entered, so a goto_scene made by a
    // create handler stays pending until the end of the next frame.
    const int next = *pending_scene_;
    pending_scene_.reset();
    // Leaving a scene removes its entities without their destroy handlers.
    for (Entity* e : order_)
        if (!e->persistent && !e->removed_) {
            e->removed_ = true;
            removals_pending_ = true;
        }
    input_.clear_key_regions();
    reclaim();
    enter_scene(next);
}

void World::set_surface_size(int w, int h) {
    surface_w_ = std::max(1, w);
    surface_h_ = std::max(1, h);
}

void World::set_gui_size(int w, int h) {
    gui_w_ = std::max(1, w);
    gui_h_ = std::max(1, h);
}

bool World::adopt_reported_display() {
    const auto& reported = input_.reported_display();
    if (!reported || *reported == std::pair{display_w_, display_h_}) return false;
    std::tie(display_w_, display_h_) = *reported;
    return true;
}

void World::randomize() {
    if (fixed_seed_)
        random_.seed(*fixed_seed_);
    else
        random_.seed(static_cast<std::uint64_t>(clock_.micros()) * 6364136223846793005ULL + 1442695040888963407ULL);
}

void World::open_url(const std::string& url, const std::string& target) {
    // Headless, nobody takes the new ones: both lists keep only the latest.
    if (new_urls_.size() >= kKeptUrls) new_urls_.erase(new_urls_.begin());
    new_urls_.push_back({url, target});
    if (all_urls_.size() >= kKeptUrls) all_urls_.erase(all_urls_.begin());
    all_urls_.push_back({url, target});
}

std::vector<OpenedUrl> World::take_opened_urls() {
    std::vector<OpenedUrl> out;
    out.swap(new_urls_);
    return out;
}

// ---------------------------------------------------------------- shapes

const SpriteInfo* World::sprite_of(const Entity& e) const {
    return memo_of(e).sprite.find(*assets_, e.sprite_index);
}

// A mask, when set, stands in for the sprite in overlap and point tests; drawing and the outside
// test use the sprite.
const SpriteInfo* World::mask_of(const Entity& e) const {
    return memo_of(e).mask.find(*assets_, e.mask_index.empty() ? e.sprite_index : e.mask_index);
}

Placement World::placement_of(const Entity& e) {
    return {e.x.value(), e.y.value(), e.image_xscale.value(), e.image_yscale.value(), e.image_angle.value()};
}

const std::vector<WorldShape>& World::shapes_of(const Entity& e) const {
    // Shared empty list, so that an entity without a known mask can still return a reference; it
    // overlaps nothing.
    static const std::vector<WorldShape> none;
    const SpriteInfo* s = mask_of(e);
    return s ? memo_of(e).shapes(*s, placement_of(e)) : none;
}

bool World::overlaps(const Entity& a, const Entity& b) const {
    const auto& sa = shapes_of(a);
    return !sa.empty() && overlaps(sa, b);
}

// Takes shapes already placed, so collision_with can test one entity against many and place it
// once.
bool World::overlaps(const std::vector<WorldShape>& placed, const Entity& other) const {
    const auto& sb = shapes_of(other);
    return !sb.empty() && overlap(placed, sb);
}

bool World::point_over(const Entity& e, double px, double py) const {
    const auto& shapes = shapes_of(e);
    return !shapes.empty() && contains(shapes, {px, py});
}

// ---------------------------------------------------------------- the frame

void World::start() {
    if (started_) return;
    // Set before entering the scene, so a start called from a create handler does nothing.
    started_ = true;
    enter_scene(first_scene_);
    reclaim();
}

void World::tick() {
    // What the frame saves reaches the disk together at its end.
    storage_.hold_writes();
    draw_.begin_tick();
    // frame_ is still 0 while the first scene's create handlers run.
    start();
    ++frame_;
    audio_.set_frame(frame_);

    // Begin step; the tweens advance here.
    tweens_.advance([this](EntityId id) { return get(id); });
    for_live([](Entity& e) { e.on_begin_step(); });

    // Timers count down whether or not the kind handles them.
    for_live([](Entity& e) {
        // An alarm set to 3 in a step handler fires three frames later; values of 0 and below do
        // not count down. A handler may set a higher-numbered alarm, which is then already counted
        // down in this same pass.
        for (int n = 0; n < kAlarmCount; ++n) {
            if (!e.live()) return;
            if (e.alarm[n] > 0 && --e.alarm[n] == 0) {
                // Reset before the handler, so that it can set the alarm anew.
                e.alarm[n] = -1;
                e.on_alarm(n);
            }
        }
    });

    run_input_events();
    for_live([](Entity& e) { e.on_step(); });
    run_motion();
    run_outside_tests();
    run_collisions();
    for_live([](Entity& e) { e.on_end_step(); });
    run_draw();
    record_overlays();

    if (after_draw_end) after_draw_end(*this);
    draw_.mark_published();
    if (pending_scene_) change_scene_now();
    reclaim();
    audio_.advance_frame();
    clock_.advance_frame();
    // Runs before commit, so what the hook saves is written with this frame.
    if (input_.system_paused() && on_background) on_background(*this);
    storage_.commit();
}

void World::run_input_events() {
    if (Overlay* top = modal_overlay())
        for (const InputEvent& e : input_.divert_queued()) top->input(e);
    input_.begin_frame();
    for (int k = 0; k < kKeyCount; ++k) {
        const Key key = static_cast<Key>(k);
        if (input_.key(key).pressed) for_live([&](Entity& e) { e.on_key_press(key); });
        if (input_.key(key).released) for_live([&](Entity& e) { e.on_key_release(key); });
    }
    const ButtonState& p = input_.pointer();
    if (p.pressed) for_live([](Entity& e) { e.on_global_pressed(); });
    if (p.held) for_live([](Entity& e) { e.on_global_held(); });
    if (p.released) {
        for_live([](Entity& e) { e.on_global_released(); });
        // A second pass, so every global handler has run first; an entity destroyed by one of them
        // gets no on_released.
        for_live([this](Entity& e) {
            if (pointer_over(e)) e.on_released();
        });
    }
    for (const ServicesResult& r : services_->take_results()) for_live([&](Entity& e) { e.on_async_services(r); });
}

void World::run_motion() {
    for_live([this](Entity& e) {
        e.xprevious = e.x;
        e.yprevious = e.y;
        e.x += e.hspeed_;
        e.y += e.vspeed_;
        if (e.image_speed != 0 && !e.sprite_index.empty()) {
            const SpriteInfo* s = sprite_of(e);
            const double frames = s ? static_cast<double>(s->frames.size()) : 1.0;
            // Wraps once: with 4 frames, 3.5 plus a speed of 0.75 gives 4.25, then 0.25. One wrap
            // is enough while the speed is smaller than the frame count.
            e.image_index += e.image_speed;
            if (e.image_index.value() >= frames) e.image_index = e.image_index.value() - frames;
            if (e.image_index.value() < 0) e.image_index = e.image_index.value() + frames;
        }
    });
}

void World::run_outside_tests() {
    const double w = scene_width().value(), h = scene_height().value();
    for_live([&](Entity& e) {
        Box b{e.x.value(), e.y.value(), e.x.value(), e.y.value()};
        if (const SpriteInfo* s = sprite_of(e)) b = memo_of(e).bounds(*s, placement_of(e));
        // Touching the edge still counts as inside, and the handler runs every frame the entity
        // stays outside. In a scene 480 wide, a left side at 480 is inside and 481 is outside.
        if (b.right < 0 || b.bottom < 0 || b.left > w || b.top > h) e.on_outside_scene();
    });
}

void World::run_collisions() {
    for_live([this](Entity& self) {
        if (self.collision_handlers_.empty()) return;
        // n is taken anew for each self, so an entity created by one self's handler can be hit by
        // the next.
        for (std::size_t i = 0, n = order_.size(); i < n; ++i) {
            Entity* other = order_[i];
            if (other == &self || !other->live()) continue;
            for (auto& handler : self.collision_handlers_) {
                if (!self.live()) return;
                // Checked again for each handler, since the one before may have destroyed or moved
                // either entity. The overlap comes last, so shapes are placed only for matching
                // pairs.
                if (other->live() && handler.matches(*other) && overlaps(self, *other)) handler.run(*other);
            }
        }
    });
}

void World::run_draw() {
    draw_.begin_frame();
    DrawList& list = draw_.list();
    const SceneView& v = views_[static_cast<std::size_t>(scene_)];
    list.view = v.view;
    list.port = v.enabled ? v.port : RectI{0, 0, display_w_, display_h_};
    list.display_w = display_w_;
    list.display_h = display_h_;
    list.backdrop = backdrop_ ? backdrop_() : kBlack;
    list.surface_w = surface_w_;
    list.surface_h = surface_h_;
    list.gui_w = gui_w_;
    list.gui_h = gui_h_;
    if (!draw_enabled_) {
        list.drawn = false;
        return;
    }
    // Pointers from the last frame may be stale after reclaim, so they are cleared and not read.
    by_depth_.clear();
    for (Entity* e : order_)
        if (e->live() && e->visible) by_depth_.push_back(e);
    // Larger depth draws first, so depth 0 lands on top of depth 100; equal depths keep creation
    // order, which a plain sort would not promise.
    std::stable_sort(by_depth_.begin(), by_depth_.end(),
                     [](const Entity* a, const Entity* b) { return a->depth.value() > b->depth.value(); });
    for (Entity* e : by_depth_)
        if (e->live()) e->on_draw();
    // A second pass, so each on_draw_end follows every entity's on_draw.
    for (Entity* e : by_depth_)
        if (e->live()) e->on_draw_end();
}

Overlay* World::modal_overlay() const {
    // Backwards, because later overlays lie on top.
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
        if (it->overlay->modal()) return it->overlay;
    return nullptr;
}

void World::record_overlays() {
    DrawList& list = draw_.list();
    for (ShownOverlay& shown : overlays_) {
        DisplayLayer layer{{0, 0, display_w_, display_h_}, {}};
        shown.overlay->draw(layer, display_w_, display_h_);
        if (!layer.commands.empty()) list.layers.push_back(std::move(layer));
        // As on a phone: a screen coming up over the app makes the system pause it.
        const bool modal = shown.overlay->modal();
        // Queued only when the overlay turns modal, not on each frame it stays so; closing and
        // opening it again queues another.
        if (modal && !shown.was_modal) input_.queue({InputEvent::Type::background, 0, 0, 0, Key::up});
        shown.was_modal = modal;
    }
}

}  // namespace runtime
