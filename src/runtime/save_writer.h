#pragma once
// A thread of its own for the saves, so that no frame waits on the disk:
// jobs run one after another in the order they were handed over.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace runtime {

class SaveWriter {
public:
    // A WebAssembly build without threads cannot start one: its saves stay on
    // the frame, which is where a browser's storage writes them anyway.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr bool kAvailable = false;
#else
    static constexpr bool kAvailable = true;
#endif

    SaveWriter();
    // Runs every job handed over, then ends the thread.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    void submit(std::function<void()> job);
    // Returns once every job handed over so far has run.
    void wait_idle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    bool running_job_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace runtime
