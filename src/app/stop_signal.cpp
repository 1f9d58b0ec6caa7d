#include "app/stop_signal.h"

#include <csignal>
#include <initializer_list>

namespace app {
namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

void note_stop(int sig) {
    g_stop_signal = sig;
}

}  // namespace

void catch_stop_signals() {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, note_stop);
}

int stop_signal() {
    return g_stop_signal;
}

}  // namespace app
