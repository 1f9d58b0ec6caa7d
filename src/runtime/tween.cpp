/*
 * Moves numeric properties of entities from one value to another, one step per frame along an
 * easing curve. play and move both go through restart, which writes the start value at once;
 * advance then steps the unfinished tweens of live entities, and a finished one leaves the list
 * unless a move pair still refers to it. Tweens hold raw pointers into their owners, so advance
 * looks the owner up before writing, and drop_dead clears out tweens whose owner is gone.
 */
#include "runtime/tween.h"

#include <algorithm>

#include "runtime/entity.h"
#include "runtime/log_line.h"

namespace runtime {

double ease_value(Ease ease, double t) {
    switch (ease) {
        case Ease::linear:
            return t;
        case Ease::in_out_quad:
            return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        // The back curve leaves the range 0 to 1 near both ends. At t = 0.25, u is 0.5 and the
        // result is about -0.1, so the property first moves away from its end value.
        case Ease::in_out_back: {
            constexpr double c = 1.70158 * 1.525;
            if (t < 0.5) {
                const double u = 2 * t;
                return u * u * ((c + 1) * u - c) / 2;
            }
            const double u = 2 * t - 2;
            return (u * u * ((c + 1) * u + c) + 2) / 2;
        }
    }
    return t;
}

Tweens::Tween* Tweens::find(int id) {
    auto it = std::find_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == id; });
    return it == tweens_.end() ? nullptr : &*it;
}

void Tweens::restart(Tween& t, double start, double end, int frames, Ease ease) {
    t.start = start;
    t.end = end;
    // A count of zero or less becomes 1, so the next advance goes straight to the end value.
    t.frames = std::max(1, frames);
    t.elapsed = 0;
    t.ease = ease;
    t.finished = false;
    *t.property = start;
}

TweenRef Tweens::play(Entity& owner, Real& property, Real start, Real end, int frames, Ease ease, TweenMode mode) {
    if (!initialised_) {
        log_line("a tween was started before the tween library was set up; ignored");
        return {};
    }
    // Ids start at 1, so the empty ref returned above, with id 0, matches no tween in stop or
    // running.
    Tween t{next_id_++, owner.id(), &property, 0, 0, 1, 0, ease, mode};
    restart(t, start.value(), end.value(), frames, ease);
    tweens_.push_back(t);
    return {t.id};
}

void Tweens::move(Entity& owner, Real to_x, Real to_y, int frames, Ease ease) {
    auto it = std::find_if(moves_.begin(), moves_.end(), [&](const MovePair& m) { return m.owner == owner.id(); });
    if (it != moves_.end()) {
        Tween* tx = find(it->x_id);
        Tween* ty = find(it->y_id);
        if (tx && ty) {
            restart(*tx, owner.x.value(), to_x.value(), frames, ease);
            restart(*ty, owner.y.value(), to_y.value(), frames, ease);
            return;
        }
        moves_.erase(it);
    }
    const TweenRef x = play(owner, owner.x, owner.x, to_x, frames, ease);
    const TweenRef y = play(owner, owner.y, owner.y, to_y, frames, ease);
    if (x.valid() && y.valid()) moves_.push_back({owner.id(), x.id, y.id});
}

void Tweens::stop(TweenRef ref) {
    if (Tween* t = find(ref.id)) t->finished = true;
}

bool Tweens::running(TweenRef ref) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == ref.id && !t.finished; });
}

void Tweens::advance(const std::function<Entity*(EntityId)>& lookup) {
    for (Tween& t : tweens_) {
        if (t.finished) continue;
        Entity* e = lookup(t.owner);
        if (!e || !e->live()) continue;
        ++t.elapsed;
        if (t.elapsed >= t.frames) {
            *t.property = t.end;
            if (t.mode == TweenMode::patrol) {
                // Swapping the ends sends the property back: 0 to 10 over 5 frames reaches 10 on
                // the fifth step and 0 on the tenth.
                std::swap(t.start, t.end);
                t.elapsed = 0;
            } else {
                t.finished = true;
            }
        } else {
            *t.property = t.start + (t.end - t.start) * ease_value(t.ease, double(t.elapsed) / t.frames);
        }
    }
    // Finished plays are kept only where a move will re-use them.
    std::erase_if(tweens_, [&](const Tween& t) {
        return t.finished && std::none_of(moves_.begin(), moves_.end(),
                                          [&](const MovePair& m) { return m.x_id == t.id || m.y_id == t.id; });
    });
}

void Tweens::drop_dead(const std::function<Entity*(EntityId)>& lookup) {
    // A deactivated entity is still found by World::get, so its tweens stay.
    std::erase_if(tweens_, [&](const Tween& t) { return lookup(t.owner) == nullptr; });
    std::erase_if(moves_, [&](const MovePair& m) { return lookup(m.owner) == nullptr; });
}

}  // namespace runtime
