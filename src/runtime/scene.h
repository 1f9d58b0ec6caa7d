#pragma once
// Scenes as a table: number, name, size, the entities standing in the scene
// at its start, and a step that runs once they have all been created.

#include <functional>
#include <string>
#include <vector>

#include "runtime/draw_list.h"
#include "runtime/real.h"

namespace runtime {

class World;

struct SceneStart {
    std::function<void(World&, Real x, Real y)> create;
    Real x = 0, y = 0;
};

struct SceneDef {
    int number = 0;
    std::string name;
    int width = 480, height = 800;
    std::vector<SceneStart> starting;
    std::function<void(World&)> start_step;
};

// How a scene is seen: a view of the scene shown in a port of the display.
struct SceneView {
    bool enabled = false;  // draw through the view; otherwise the whole scene
    RectI view{0, 0, 480, 800};
    RectI port{0, 0, 480, 800};
};

}  // namespace runtime
