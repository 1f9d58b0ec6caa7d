#include "core/service_catalogue.h"

namespace gyrelle {

ServiceCatalogue service_catalogue(const ReleaseConfig& config) {
    ServiceCatalogue c;
    for (const ServiceDetail& d : config.service_details) {
        runtime::ServiceItem item{config.service_id(d.name), d.title, d.steps};
        // Leaderboards are the LB_ names; everything else is an achievement.
        (d.name.rfind("LB_", 0) == 0 ? c.leaderboards : c.achievements).push_back(item);
    }
    return c;
}

}  // namespace gyrelle
