#pragma once
// Animates one numeric property of an entity from a start to an end value
// over a number of frames. Starting a play sets the property to the start
// value at once; each begin step then advances it by one frame, and the last
// frame puts it exactly at the end value. A tween ends silently with its
// entity, and does not advance while its entity is deactivated.

#include <functional>
#include <optional>
#include <vector>

#include "runtime/handle.h"
#include "runtime/real.h"

namespace runtime {

class Entity;

enum class Ease { linear, in_out_quad, in_out_back };
enum class TweenMode { once, patrol };

double ease_value(Ease ease, double t);

struct TweenRef {
    int id = 0;
    [[nodiscard]] bool valid() const { return id > 0; }
};

class Tweens {
public:
    // The library must be set up once before the first tween.
    void init() { initialised_ = true; }
    [[nodiscard]] bool initialised() const { return initialised_; }

    // `property` must be a field of `owner`.
    TweenRef play(Entity& owner, Real& property, Real start, Real end, int frames, Ease ease,
                  TweenMode mode = TweenMode::once);
    // Moves x and y together; the pair of plays is made at the entity's first
    // move and re-used by every later one.
    void move(Entity& owner, Real to_x, Real to_y, int frames, Ease ease);
    void stop(TweenRef ref);
    [[nodiscard]] bool running(TweenRef ref) const;

    // One frame of every tween whose entity is live.
    void advance(const std::function<Entity*(EntityId)>& lookup);
    // Drops the tweens of entities that are gone.
    void drop_dead(const std::function<Entity*(EntityId)>& lookup);
    [[nodiscard]] std::size_t size() const { return tweens_.size(); }

private:
    struct Tween {
        int id;
        EntityId owner;
        Real* property;
        double start, end;
        int frames, elapsed = 0;
        Ease ease;
        TweenMode mode;
        bool finished = false;
    };
    struct MovePair {
        EntityId owner;
        int x_id, y_id;
    };
    Tween* find(int id);
    void restart(Tween& t, double start, double end, int frames, Ease ease);

    std::vector<Tween> tweens_;
    std::vector<MovePair> moves_;
    int next_id_ = 1;
    bool initialised_ = false;
};

}  // namespace runtime
