/*
 * Gathers a frame's state into one JSON object, from the entities and view to audio, services, ads
 * and pending notifications. The full record ends with a hash of itself, while the light one for
 * polling has none. Both write entities through the same function, so an entity looks alike in
 * either. The full dump also uses up the list of started sounds, so it cannot stand in for the
 * light one.
 */
#include "harness/state_dump.h"

#include <algorithm>

#include "harness/services_dump.h"
#include "replay/state_hash.h"

namespace app {
namespace {

using nlohmann::json;

json rect(const runtime::RectI& r) {
    return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
}

}  // namespace

// What the entity writes about itself goes under a key of its own, so a field named x there cannot
// overwrite the common x.
json dump_entity(const runtime::Entity& e) {
    json fields = json::object();
    e.dump_fields(fields);
    return {{"kind", std::string(e.kind())},
            {"id", e.id().index},
            {"x", e.x.value()},
            {"y", e.y.value()},
            {"depth", e.depth.value()},
            {"sprite", e.sprite_index},
            {"image_index", e.image_index.value()},
            {"image_angle", e.image_angle.value()},
            {"image_xscale", e.image_xscale.value()},
            {"image_yscale", e.image_yscale.value()},
            {"alpha", e.image_alpha.value()},
            {"deactivated", e.deactivated()},
            {"alarm", e.alarm},
            {"fields", fields}};
}

json dump_state(runtime::World& world, const GlobalDump& global) {
    json entities = json::array();
    // Removed entities can still be in the world's list and are skipped; deactivated ones stay,
    // marked by their flag.
    for (const runtime::Entity* e : world.entities())
        if (!e->removed()) entities.push_back(dump_entity(*e));

    const runtime::DrawList& list = world.draw_list();
    auto& audio = world.audio();
    // Taking the sounds uses them up, so a second dump of the same frame would not list them
    // again.
    json started = json::array();
    for (const auto& s : audio.take_started())
        started.push_back({{"sound", s.sound}, {"frame", s.frame}, {"loop", s.loop}});

    json notifications = json::array();
    for (const auto& n : world.notifications().pending())
        notifications.push_back({{"title", n.title}, {"message", n.message}, {"data", n.data}, {"at", n.at}});
    json urls = json::array();
    for (const auto& u : world.opened_urls()) urls.push_back({{"url", u.url}, {"target", u.target}});

    // With an empty global function the record gets {} there, as calling it would throw.
    json out = {
        {"frame", world.frame()},
        {"scene", world.scene_def().name},
        {"global", global ? global() : json::object()},
        {"entities", entities},
        {"view", rect(list.view)},
        {"port", rect(list.port)},
        {"surface", {{"w", list.surface_w}, {"h", list.surface_h}}},
        {"draw_enabled", world.draw_enabled()},
        {"audio",
         {{"playing", audio.playing()}, {"paused", audio.paused()}, {"gains", audio.gains()}, {"started", started}}},
        {"services", dump_services(world)},
        {"ads", dump_ads(world)},
        {"notifications", notifications},
        {"urls", urls},
        {"exit", world.exit_requested()},
        {"os", world.os() == runtime::Os::android ? "android" : "desktop"},
        {"display", {{"w", world.display_width()}, {"h", world.display_height()}}}};
    // The right side is evaluated first, so the hash is taken before its own key exists. Anything
    // it should cover must be added above this line.
    out["hash"] = state_hash(out);
    return out;
}

// A kind must equal one of the names exactly. With no names the entity list is empty, but the
// other keys are still written.
json peek_state(runtime::World& world, const std::vector<std::string>& kinds) {
    json entities = json::array();
    for (const runtime::Entity* e : world.entities())
        if (!e->removed() && std::find(kinds.begin(), kinds.end(), e->kind()) != kinds.end())
            entities.push_back(dump_entity(*e));
    const runtime::DrawList& list = world.draw_list();
    return {{"frame", world.frame()},
            {"scene", world.scene_def().name},
            {"entities", entities},
            {"view", rect(list.view)},
            {"port", rect(list.port)}};
}

}  // namespace app
