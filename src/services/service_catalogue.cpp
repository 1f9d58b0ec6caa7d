#include "services/service_catalogue.h"

namespace gyrelle {

platform::LocalServicesOptions local_services_options(const ReleaseConfig& config) {
    platform::LocalServicesOptions o;
    for (const ServiceDetail& d : config.service_details) {
        platform::ServiceItem item{config.service_id(d.name), d.title, d.steps};
        // Leaderboards are the LB_ names; everything else is an achievement.
        (d.name.rfind("LB_", 0) == 0 ? o.leaderboards : o.achievements).push_back(item);
    }
    return o;
}

}  // namespace gyrelle
