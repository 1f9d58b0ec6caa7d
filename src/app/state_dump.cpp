#include "app/state_dump.h"

namespace app {
namespace {

using nlohmann::json;

json rect(const platform::RectI& r) { return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}; }

json services_state(platform::World& world) {
    json out = {{"signed_in", world.services().signed_in()}, {"available", world.services().available()}};
    if (auto* rec = dynamic_cast<platform::RecordingGameServices*>(&world.services())) out["calls"] = rec->calls();
    return out;
}

json ads_state(platform::World& world) {
    json out = json::object();
    if (auto* rec = dynamic_cast<platform::RecordingAds*>(&world.ads())) {
        out["started"] = rec->started();
        out["publisher"] = rec->publisher();
        json banners = json::array();
        for (const auto& b : rec->banners())
            banners.push_back({{"unit", b.unit}, {"size_type", b.size_type}, {"x", b.x}, {"y", b.y}});
        out["banners"] = banners;
    }
    return out;
}

}  // namespace

json dump_entity(const platform::Entity& e) {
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

json dump_state(platform::World& world, const GlobalDump& global) {
    json entities = json::array();
    for (const platform::Entity* e : world.entities())
        if (!e->removed()) entities.push_back(dump_entity(*e));

    const platform::DrawList& list = world.draw_list();
    auto& audio = world.audio();
    json started = json::array();
    for (const auto& s : audio.take_started())
        started.push_back({{"sound", s.sound}, {"frame", s.frame}, {"loop", s.loop}});

    json notifications = json::array();
    for (const auto& n : world.notifications().pending())
        notifications.push_back({{"title", n.title}, {"message", n.message}, {"data", n.data}, {"at", n.at}});
    json urls = json::array();
    for (const auto& u : world.opened_urls()) urls.push_back({{"url", u.url}, {"target", u.target}});

    return {{"frame", world.frame()},
            {"scene", world.scene_def().name},
            {"global", global ? global() : json::object()},
            {"entities", entities},
            {"view", rect(list.view)},
            {"port", rect(list.port)},
            {"surface", {{"w", list.surface_w}, {"h", list.surface_h}}},
            {"draw_enabled", world.draw_enabled()},
            {"audio",
             {{"playing", audio.playing()}, {"paused", audio.paused()}, {"gains", audio.gains()}, {"started", started}}},
            {"services", services_state(world)},
            {"ads", ads_state(world)},
            {"notifications", notifications},
            {"urls", urls},
            {"exit", world.exit_requested()}};
}

}  // namespace app
