// The pause's snapshot, freed by the press that resumes, is let go by the
// browser's renderer: the page's copy of the picture goes with it.

#include <gtest/gtest.h>
#include <unistd.h>

#include "../../runtime/snapshot_pauser.h"
#include "backends/web/web_renderer.h"
#include "recording_canvas.h"

namespace runtime::web {
namespace {

TEST(PauseSnapshot, IsReleasedByTheWebRenderer) {
    AssetManifest manifest;
    RecordingCanvas canvas;
    WebRenderer renderer(canvas, manifest);
    const OutputLayout layout = OutputLayout::fitted(120, 200, 120, 200);
    World w(snapshot_test::pauser_config("/tmp/gyrelle-web-snap"));
    snapshot_test::pause_and_resume(w, 4, [&](const DrawList& list) {
        renderer.submit(list, layout);
        renderer.show(layout);
    });
    ASSERT_EQ(canvas.taken.size(), 4u);
    EXPECT_EQ(canvas.released, canvas.taken);
}

}  // namespace
}  // namespace runtime::web
