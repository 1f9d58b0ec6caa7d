#pragma once
// The one place a world keeps the state its game plays with. The runtime
// knows nothing of that state but its kind: the slot makes a T the first
// time a T is asked for and hands back the same one from then on, so every
// world carries its own and two worlds share nothing. Asking costs one
// comparison of two pointers, as entity queries by kind do (it is asked for
// many times a frame).

#include <memory>
#include <stdexcept>

#include "runtime/entity.h"

namespace runtime {

class StateSlot {
public:
    StateSlot() = default;
    StateSlot(const StateSlot&) = delete;
    StateSlot& operator=(const StateSlot&) = delete;

    template <class T>
    [[nodiscard]] T& get() {
        if (tag_ == kind_tag<T>()) [[likely]]
            return *static_cast<T*>(held_.get());
        return make<T>();
    }

private:
    using Held = std::unique_ptr<void, void (*)(void*)>;

    template <class T>
    T& make() {
        // One game per world: a second kind of state means two games mixed up.
        if (held_) throw std::logic_error("the world already holds its game's state of another kind");
        auto made = std::make_unique<T>();
        T& ref = *made;
        held_ = Held(made.release(), [](void* p) { delete static_cast<T*>(p); });
        tag_ = kind_tag<T>();
        return ref;
    }

    Held held_{nullptr, [](void*) {}};
    const void* tag_ = nullptr;  // kind_tag<T>() of what held_ points to
};

}  // namespace runtime
