/*
 * Runs queued jobs on one thread. The mutex guards the queue and both flags but is released while
 * a job runs, so submit() never waits for a job to finish.
 */
#include "runtime/save_writer.h"

namespace runtime {

SaveWriter::SaveWriter() : thread_([this] { run(); }) {}

SaveWriter::~SaveWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SaveWriter::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void SaveWriter::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return jobs_.empty() && !running_job_; });
}

void SaveWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left to write
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // The queue may already be empty while this job still runs; the flag keeps wait_idle()
        // from returning early.
        running_job_ = true;
        lock.unlock();
        job();
        lock.lock();
        running_job_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace runtime
