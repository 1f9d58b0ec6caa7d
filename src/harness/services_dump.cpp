/*
 * Turns the phone services and the ads into JSON for the state dump. The world hands out both
 * through general interfaces, so each dump function finds out by dynamic_cast which implementation
 * stands behind and adds the details that one can give. Local game services get the fullest
 * record, through a helper that lists achievements, boards and the open screen.
 */
#include "harness/services_dump.h"

#include "replay/service_posts.h"
#include "runtime/phone/local_ads.h"
#include "runtime/phone/local_services.h"

namespace app {
namespace {

using nlohmann::json;

const char* screen_name(runtime::ServicesScreen s) {
    switch (s) {
        case runtime::ServicesScreen::achievements:
            return "achievements";
        case runtime::ServicesScreen::leaderboards:
            return "leaderboards";
        default:
            return "none";
    }
}

// Adds to the object dump_services has begun, so signed_in and available stay beside these keys.
void add_local(json& out, const runtime::LocalGameServices& s) {
    out["player"] = {{"name", s.player_name()}, {"id", s.player_id()}};
    out["signing_in"] = s.signing_in();
    // Starting from json::array() makes an empty list come out as [], where a default json would
    // be null.
    json achievements = json::array();
    for (const auto& a : s.achievements())
        achievements.push_back({{"id", a.item.id},
                                {"title", a.item.title},
                                {"steps", a.item.steps},
                                {"steps_done", a.steps_done},
                                {"percent", a.percent},
                                {"progress", a.progress()},
                                {"unlocked", a.unlocked()}});
    out["achievements"] = achievements;
    json boards = json::array();
    for (const auto& b : s.leaderboards()) {
        json entries = json::array();
        for (const auto& e : b.entries) entries.push_back({{"name", e.name}, {"score", e.score}});
        boards.push_back({{"id", b.item.id}, {"title", b.item.title}, {"entries", entries}});
    }
    out["leaderboards"] = boards;
    out["results_waiting"] = s.results_waiting();
    out["screen"] = screen_name(s.screen());
    out["calls"] = s.calls();
}

json banner_json(const runtime::Banner& b) {
    return {{"unit", b.unit}, {"size_type", b.size_type}, {"x", b.x}, {"y", b.y}};
}

}  // namespace

json dump_services(runtime::World& world) {
    // Online, the world's services are the local ones behind a notebook of posts.
    runtime::GameServices* seen = &world.services();
    // A pointer dynamic_cast gives null on a mismatch, so services that are not wrapped pass
    // through unchanged. One wrapper is taken off, and the casts below then test the object inside
    // it.
    if (auto* posted = dynamic_cast<PostedServices*>(seen)) seen = &posted->inner();
    auto& services = *seen;
    json out = {{"signed_in", services.signed_in()}, {"available", services.available()}};
    if (auto* rec = dynamic_cast<runtime::RecordingGameServices*>(&services)) out["calls"] = rec->calls();
    if (auto* local = dynamic_cast<runtime::LocalGameServices*>(&services)) add_local(out, *local);
    return out;
}

// Ads that are neither recording nor local give an empty object without even a banners key, since
// the array is stored only inside the branches.
json dump_ads(runtime::World& world) {
    json out = json::object();
    json banners = json::array();
    if (auto* rec = dynamic_cast<runtime::RecordingAds*>(&world.ads())) {
        out["started"] = rec->started();
        out["publisher"] = rec->publisher();
        for (const auto& b : rec->banners()) banners.push_back(banner_json(b));
        out["banners"] = banners;
    }
    if (auto* local = dynamic_cast<runtime::LocalAds*>(&world.ads())) {
        out["started"] = local->started();
        out["publisher"] = local->publisher();
        for (const auto& b : local->banners()) {
            json j = banner_json(b);
            // Only local ads can tell a banner's box and whether it shows, so a reader must not
            // expect w, h and shown from the recording ones.
            const runtime::RectI box = local->box_of(b);
            j["w"] = box.w;
            j["h"] = box.h;
            j["shown"] = local->shown(b);
            banners.push_back(j);
        }
        out["banners"] = banners;
        out["calls"] = local->calls();
    }
    return out;
}

}  // namespace app
