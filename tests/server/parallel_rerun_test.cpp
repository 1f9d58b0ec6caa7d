// Re-runs share nothing: sessions re-run at once, in threads of one process,
// end exactly as the same re-runs do one after another.

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "core/global_state.h"
#include "harness/state_dump.h"
#include "server/session_rerun.h"
#include "server/verifier.h"
#include "server_test_support.h"

namespace server {
namespace {

using testing::RecordedSession;

// Points into the vector of recorded sessions, so that vector must be complete before any job is
// made and must outlive them all.
struct Job {
    const RecordedSession* session;
    std::string claims;
};

struct Outcome {
    Verdict verdict;
    std::string end_state;  // the hash of the state the re-run stopped in
};

// Re-runs the session itself after judge(), because the verdict is compared apart from the state
// the game ended in. Both steps happen inside each call, so threads overlap in either of them.
Outcome verify(const Verifier& verifier, const Job& job) {
    Outcome o;
    o.verdict = verifier.judge(job.session->replay, job.claims, "");
    std::unique_ptr<LiveRerun> live;
    rerun_session(app::parse_replay(job.session->replay).replay, testing::game_assets(), RerunLimits{}, &live);
    // Without a live re-run end_state stays empty; the test checks the serial one for that, so two
    // empty hashes can't pass as equal.
    if (live) {
        runtime::World& w = live->world();
        o.end_state = app::dump_state(w, [&w] { return gyrelle::dump_global(gyrelle::global(w)); })["hash"];
    }
    return o;
}

TEST(ParallelRerun, ThreadsGiveTheVerdictsAndEndStatesOfOneAfterAnother) {
    std::vector<RecordedSession> sessions;
    for (std::uint64_t seed : {71, 72, 73}) {
        testing::ScratchDir dir("parallel-rerun", "session-" + std::to_string(seed));
        sessions.push_back(testing::record_session(dir / "data", seed, 3000));
        ASSERT_FALSE(sessions.back().scores.empty()) << "seed " << seed << " posted no score to forge";
    }
    std::vector<Job> jobs;
    for (const RecordedSession& s : sessions) jobs.push_back({&s, testing::claims_json(s.scores)});
    // The same session twice at once, the second time with a forged score.
    std::vector<app::ScorePost> forged = sessions[0].scores;
    // One point above the last recorded score is enough to make the claims false. back() is valid
    // because each session was asserted to have scores.
    forged.back().score += 1;
    jobs.push_back({&sessions[0], testing::claims_json(forged)});

    const Verifier verifier(testing::game_assets(), RerunLimits{}, LiveRerunBounds{0, 0, {}});
    // parallel has its full size before any thread starts: each thread writes only its own element
    // and the vector never reallocates under them. serial is filled first, as the reference.
    std::vector<Outcome> serial, parallel(jobs.size());
    for (const Job& j : jobs) serial.push_back(verify(verifier, j));
    {
        std::latch start(static_cast<std::ptrdiff_t>(jobs.size()));  // every thread begins together
        std::vector<std::jthread> threads;
        // i is captured by value, since the loop changes it while threads run. The jthreads join
        // at the end of this block, before the latch is destroyed and before the results are read.
        for (std::size_t i = 0; i < jobs.size(); ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                parallel[i] = verify(verifier, jobs[i]);
            });
    }

    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Verdict &one = serial[i].verdict, &many = parallel[i].verdict;
        const std::string what = "job " + std::to_string(i);
        // The forged job is the last one: with 4 jobs, 0 to 2 must be accepted and job 3 refused.
        EXPECT_EQ(one.accepted, i + 1 < jobs.size()) << what << ": " << one.message;
        EXPECT_EQ(many.accepted, one.accepted) << what << ": " << many.message;
        EXPECT_EQ(many.reason, one.reason) << what;
        EXPECT_EQ(many.message, one.message) << what;
        EXPECT_EQ(many.frames, one.frames) << what;
        EXPECT_EQ(many.scores, one.scores) << what;
        EXPECT_EQ(many.achievements, one.achievements) << what;
        EXPECT_EQ(many.end_saves, one.end_saves) << what;
        EXPECT_FALSE(serial[i].end_state.empty()) << what;
        EXPECT_EQ(parallel[i].end_state, serial[i].end_state) << what;
    }
}

}  // namespace
}  // namespace server
