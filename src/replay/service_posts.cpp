/*
 * Keeps a copy of each post made while signed in, and hands the call on to the wrapped service
 * either way.
 */
#include "replay/service_posts.h"

namespace app {

void PostedServices::achievement_increment(const std::string& id, int by) {
    // A step count of zero or less goes unnoted but is still passed on.
    if (inner_.signed_in() && by > 0) achievements_.push_back({id, by, 0});
    inner_.achievement_increment(id, by);
}

void PostedServices::achievement_post(const std::string& id, double percent) {
    if (inner_.signed_in()) achievements_.push_back({id, 0, percent});
    inner_.achievement_post(id, percent);
}

void PostedServices::post_score(const std::string& board, double score) {
    const bool counts = inner_.signed_in();
    if (counts) scores_.push_back({board, score});
    inner_.post_score(board, score);
}

}  // namespace app
