#pragma once
// An entity: one thing on screen or one controller. Each kind is a class
// that overrides the handlers it needs; the world calls them in the frame
// order. Entities are created and removed only through the world.

#include <array>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/draw_list.h"
#include "runtime/handle.h"
#include "runtime/input.h"
#include "runtime/real.h"

namespace runtime {

class World;
struct ServicesResult;

inline constexpr int kAlarmCount = 12;

class Entity;

// One address for each kind (of entity, or of a world's game state), the
// same all through the run: an entity made as kind T carries kind_tag<T>(),
// so a query by a final kind compares two pointers (comparing type_info
// objects may compare their names, character by character, and queries run
// many times a frame).
template <class T>
const void* kind_tag() {
    static char tag;  // writable, so that no linker folds two kinds' tags into one
    return &tag;
}

// The entity as a T, or null. For a final kind the tag decides, giving
// dynamic_cast's answer at a fraction of its cost.
template <class T>
[[nodiscard]] T* kind_cast(Entity* e);

class Entity {
public:
    Entity() { alarm.fill(-1); }
    virtual ~Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // The kind's name as data (logs, state dumps).
    [[nodiscard]] virtual std::string_view kind() const = 0;

    // Event handlers, in frame order.
    virtual void on_create() {}
    virtual void on_begin_step() {}
    virtual void on_alarm(int /*n*/) {}
    virtual void on_key_press(Key) {}
    virtual void on_key_release(Key) {}
    virtual void on_global_pressed() {}
    virtual void on_global_held() {}
    virtual void on_global_released() {}
    virtual void on_released() {}  // the pointer was released over this entity
    virtual void on_step() {}
    virtual void on_outside_scene() {}
    virtual void on_end_step() {}
    virtual void on_draw();  // by default the entity's own sprite
    virtual void on_draw_end() {}
    virtual void on_destroy() {}
    virtual void on_user_event(int /*n*/) {}
    virtual void on_async_services(const ServicesResult&) {}

    // The kind's own fields for state dumps, each under the name the code gives it.
    virtual void dump_fields(nlohmann::json& /*out*/) const {}

    // Collision handlers: `handler` runs every frame this entity overlaps a
    // live entity of kind K (or a kind built on K).
    template <class K>
    void on_collision(std::function<void(K&)> handler) {
        collision_handlers_.push_back({[](Entity& e) { return kind_cast<K>(&e) != nullptr; },
                                       [h = std::move(handler)](Entity& e) { h(static_cast<K&>(e)); }});
    }

    [[nodiscard]] EntityId id() const { return id_; }
    [[nodiscard]] World& world() const { return *world_; }
    [[nodiscard]] bool removed() const { return removed_; }
    [[nodiscard]] bool deactivated() const { return deactivated_; }
    [[nodiscard]] bool live() const { return !removed_ && !deactivated_; }
    // Removes this entity; its destroy handler runs at once.
    void instance_destroy();

    // Motion: speed/direction and hspeed/vspeed are two views of one motion.
    [[nodiscard]] Real speed() const { return speed_; }
    [[nodiscard]] Real direction() const { return direction_; }
    [[nodiscard]] Real hspeed() const { return hspeed_; }
    [[nodiscard]] Real vspeed() const { return vspeed_; }
    void set_speed(Real s);
    void set_direction(Real d);
    void set_hspeed(Real h);
    void set_vspeed(Real v);

    Real x = 0, y = 0;
    Real xstart = 0, ystart = 0;
    Real xprevious = 0, yprevious = 0;
    Real depth = 0;
    std::string sprite_index;  // empty: no sprite
    std::string mask_index;    // empty: the sprite's own shape
    Real image_index = 0;
    Real image_speed = 0;
    Real image_xscale = 1, image_yscale = 1;
    Real image_angle = 0;
    Real image_alpha = 1;
    Color image_blend = kWhite;
    bool visible = true;
    bool persistent = false;
    std::array<int, kAlarmCount> alarm{};

private:
    friend class World;
    template <class T>
    friend T* kind_cast(Entity* e);
    struct CollisionHandler {
        bool (*matches)(Entity&);
        std::function<void(Entity&)> run;
    };
    void sync_components();
    void sync_polar();

    EntityId id_;
    const void* kind_tag_ = nullptr;  // kind_tag<T>() of the kind it was made as
    World* world_ = nullptr;
    bool removed_ = false;
    bool deactivated_ = false;
    long serial_ = 0;  // creation order, for stable draw order
    Real speed_ = 0, direction_ = 0, hspeed_ = 0, vspeed_ = 0;
    std::vector<CollisionHandler> collision_handlers_;
};

template <class T>
T* kind_cast(Entity* e) {
    if constexpr (std::is_final_v<T>)
        return e->kind_tag_ == kind_tag<T>() ? static_cast<T*>(e) : nullptr;
    else
        return dynamic_cast<T*>(e);
}

// Declares the kind's name; used as `GYRELLE_KIND("block")` in a class body.
#define GYRELLE_KIND(name)                                 \
    static constexpr std::string_view kKind = name;        \
    [[nodiscard]] std::string_view kind() const override { \
        return kKind;                                      \
    }

}  // namespace runtime
