// Kept apart from the rest of the driver, so a build that never plays by
// itself (the page) links none of the autoplayer.
#include "app/frame_driver.h"
#include "harness/autoplay.h"

namespace app {

void FrameDriver::set_autoplayer(Autoplayer* autoplayer) {
    autoplayer_ = autoplayer;
    autoplay_ = [](Autoplayer& a) { a.play(); };
}

}  // namespace app
