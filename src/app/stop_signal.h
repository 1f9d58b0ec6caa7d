#pragma once
// Ending a run cleanly on SIGINT, SIGTERM or SIGHUP: the signal only notes
// itself, and the frame loop ends the run at the next frame, so whatever
// the run must tidy up (a replay's temporary data folder) is tidied.

namespace app {

// From now on those signals end the run at the next frame instead of killing it.
void catch_stop_signals();
// The signal that asked the run to stop, or 0.
int stop_signal();

}  // namespace app
