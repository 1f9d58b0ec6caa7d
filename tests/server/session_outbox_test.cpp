// The outbox's sealing of a session cut short (a tab closed, a game killed):
// up to its last checkpoint with the scores posted by then, or as it is
// when it has none; and a session sealed whole leaves no checkpoint behind.
// The part of a session played so far, kept after each run, in place of
// the one before, and folded into the session once it is sealed.

#include "app/online/session_outbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "runtime/file_seal.h"
#include "server_test_support.h"

namespace app::online {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kReplay =
    "# seed 7\n"
    "# os android\n"
    "50 down 240 560\n"
    "120 up 240 560\n"
    "130 down 240 560\n";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string upload_body() {
    return json{{"replay", kReplay + "# frames 130\n"}, {"scores", json::array()}}.dump();
}

class SessionOutboxTest : public ::testing::Test {
protected:
    void write_current(const std::string& text) const {
        std::ofstream(outbox_.current_file(), std::ios::binary) << text;
    }
    // The only waiting upload, as JSON.
    json sealed() {
        const auto waiting = outbox_.waiting();
        EXPECT_EQ(waiting.size(), 1u);
        const auto upload = waiting.empty() ? std::nullopt : outbox_.read(waiting.front());
        return upload ? json::parse(upload->body()) : json();
    }
    // The data folder, with the outbox inside it.
    gyrelle::testing::ScratchDir dir_{"outbox", ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    fs::path outbox_dir() const {
        fs::create_directories(dir_ / "outbox");
        return dir_ / "outbox";
    }
    SessionOutbox outbox_{outbox_dir()};
};

TEST_F(SessionOutboxTest, ASessionCutShortGoesUpAsFarAsItsCheckpointWithTheScoresPostedByThen) {
    write_current(kReplay);
    ASSERT_TRUE(outbox_.checkpoint(120, {{"LB_PLANE", 3}}));
    std::string error;
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
    const json body = sealed();
    EXPECT_EQ(body["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 120\n");
    EXPECT_EQ(body["scores"], json::parse(R"([{"board": "LB_PLANE", "score": 3.0}])"));
    EXPECT_FALSE(fs::exists(outbox_.current_file()));
}

// Every save of a session is noted before it is made: a session without a
// note saved nothing, so there is nothing of it to judge.
TEST_F(SessionOutboxTest, ASessionThatNeverSavedIsLetGo) {
    write_current(kReplay);
    std::string error;
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
    EXPECT_TRUE(outbox_.waiting().empty());
    EXPECT_FALSE(fs::exists(outbox_.current_file()));
}

TEST_F(SessionOutboxTest, ASessionSealedWholeLeavesNoCheckpointForTheNext) {
    write_current(kReplay);
    ASSERT_TRUE(outbox_.checkpoint(60, {}));
    std::string error;
    ASSERT_TRUE(outbox_.seal_current({{"LB_BIRD", 5}}, error)) << error;
    write_current(kReplay);  // the next session, then killed
    ASSERT_TRUE(outbox_.checkpoint(50, {}));
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
    const auto waiting = outbox_.waiting();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(outbox_.read(waiting[1])->replay, "# seed 7\n# os android\n50 down 240 560\n# frames 50\n")
        << "cut at its own checkpoint, not at the old one";
}

TEST_F(SessionOutboxTest, EachRunsPartReplacesTheOneBeforeAndTheSealedSessionReplacesThemAll) {
    write_current(kReplay);
    std::string error;
    ASSERT_TRUE(outbox_.keep_part(60, {{"LB_PLANE", 3}}, error)) << error;
    ASSERT_TRUE(outbox_.keep_part(125, {{"LB_PLANE", 3}, {"LB_PLANE", 8}}, error)) << error;
    json part = sealed();
    EXPECT_EQ(part["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 125\n");
    EXPECT_EQ(part["scores"].size(), 2u);
    EXPECT_EQ(part["ongoing"], true);
    EXPECT_TRUE(fs::exists(outbox_.current_file())) << "the session goes on";
    ASSERT_TRUE(outbox_.seal_current({{"LB_PLANE", 3}, {"LB_PLANE", 8}, {"LB_BIRD", 1}}, error)) << error;
    const json whole = sealed();
    EXPECT_EQ(whole["replay"], kReplay);
    EXPECT_FALSE(whole.contains("ongoing"));
}

// A part is a note of how far the session ran, cut from its replay when it
// goes up; once the server holds one part, the next carries on from it.
TEST_F(SessionOutboxTest, APartIsCutWhenItGoesUpAndCarriesOnFromThePartSent) {
    const std::string ticketed = "# seed 7\n# ticket t1.ab\n50 down 240 560\n120 up 240 560\n";
    write_current(ticketed);
    std::string error;
    ASSERT_TRUE(outbox_.keep_part(60, {{"LB_PLANE", 3}}, error)) << error;
    const auto first = outbox_.read(outbox_.waiting().front());
    ASSERT_TRUE(first);
    EXPECT_FALSE(outbox_.upload_body(*first).continues) << "nothing of it is on the server yet";
    outbox_.uploaded(*first, 5);
    outbox_.remove(outbox_.waiting().front());
    write_current(ticketed + "130 down 240 560\n");  // the game plays on
    ASSERT_TRUE(outbox_.keep_part(125, {{"LB_PLANE", 3}, {"LB_PLANE", 8}}, error)) << error;
    const fs::path entry = outbox_.waiting().front();
    EXPECT_EQ(read_file(entry).find("down 240"), std::string::npos) << "the note holds no replay";
    const auto next = outbox_.read(entry);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->replay, "# seed 7\n# ticket t1.ab\n50 down 240 560\n120 up 240 560\n# frames 125\n");
    const Sending sending = outbox_.upload_body(*next);
    EXPECT_TRUE(sending.continues);
    const json body = json::parse(sending.body);
    EXPECT_EQ(body["replay"], "120 up 240 560\n# frames 125\n");
    EXPECT_EQ(body["continues"], json::parse(R"({"session": 5, "frames": 60})"));
    EXPECT_EQ(body["ongoing"], true);
    // Another session in its place (the one named was sealed): the note is let go.
    write_current("# seed 8\n# ticket t1.cd\n");
    EXPECT_FALSE(outbox_.read(entry));
    EXPECT_TRUE(outbox_.waiting().empty());
}

TEST_F(SessionOutboxTest, ASessionKilledAfterAPartGoesUpAtLeastAsFarAsThatPart) {
    write_current(kReplay);
    std::string error;
    ASSERT_TRUE(outbox_.keep_part(125, {{"LB_PLANE", 8}}, error)) << error;
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;  // the next start
    const json body = sealed();
    EXPECT_EQ(body["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 125\n");
    EXPECT_EQ(body["scores"], json::parse(R"([{"board": "LB_PLANE", "score": 8.0}])"));
    EXPECT_FALSE(body.contains("ongoing"));
}

TEST_F(SessionOutboxTest, APartLeavesOutALineTheGameIsStillWriting) {
    write_current(kReplay + "13");  // "1300 down ..." half written
    std::string error;
    ASSERT_TRUE(outbox_.keep_part(125, {}, error)) << error;
    EXPECT_EQ(sealed()["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 125\n");
}

TEST_F(SessionOutboxTest, APartWaitsBehindTheSessionsBeforeIt) {
    write_current(kReplay);
    std::string error;
    ASSERT_TRUE(outbox_.seal_current({}, error)) << error;
    write_current(kReplay);
    ASSERT_TRUE(outbox_.keep_part(60, {{"LB_BIRD", 2}}, error)) << error;
    const auto waiting = outbox_.waiting();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].filename(), "00000001.json");
    EXPECT_EQ(waiting[1].filename(), "00000002.part.json");
}

// A save noted ahead and then cut short by a kill: the next start finds
// the folder as it was before the save (or partly written) and finishes
// the save, so the folder holds exactly what the sealed session's end
// leaves, as the server's re-run will.
class SavesAheadTest : public SessionOutboxTest {
protected:
    void SetUp() override {
        put("gyrelle.json", runtime::seal("{\"coins\": 10}"));
        put("gyrelle.data", runtime::seal("[settings]\naudio=1\n"));
        write_current(kReplay);
    }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // What a commit of coins 12 writes: the backup of the file it replaces, then the file.
    std::vector<runtime::FileWrite> coins_12() const {
        return {{"gyrelle.json.bak", runtime::seal("{\"coins\": 10}")},
                {"gyrelle.json", runtime::seal("{\"coins\": 12}")}};
    }
};

TEST_F(SavesAheadTest, ASaveCutShortIsFinishedAndTheSessionSealedWhereItWasNoted) {
    for (const bool partly : {false, true}) {
        SetUp();
        ASSERT_EQ(outbox_.note_saves_ahead(120, {{"LB_PLANE", 4}}, false, coins_12()), "");
        if (partly) put("gyrelle.json.bak", runtime::seal("{\"coins\": 10}"));  // killed between the two writes
        std::string error;
        ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
        EXPECT_EQ(read_file(dir_ / "gyrelle.json"), runtime::seal("{\"coins\": 12}"));
        EXPECT_EQ(read_file(dir_ / "gyrelle.json.bak"), runtime::seal("{\"coins\": 10}"));
        EXPECT_EQ(read_file(dir_ / "gyrelle.data"), runtime::seal("[settings]\naudio=1\n"));
        const json body = sealed();
        EXPECT_EQ(body["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 120\n");
        EXPECT_EQ(body["scores"], json::parse(R"([{"board": "LB_PLANE", "score": 4.0}])"));
        outbox_.remove(outbox_.waiting().front());
    }
}

TEST_F(SavesAheadTest, ASaveThatWasMadeOrFilesChangedSinceAreLeftAsTheyAre) {
    ASSERT_EQ(outbox_.note_saves_ahead(120, {}, false, coins_12()), "");
    put("gyrelle.json", runtime::seal("{\"coins\": 99}"));  // not what the save would leave, nor what was there
    std::string error;
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
    EXPECT_EQ(read_file(dir_ / "gyrelle.json"), runtime::seal("{\"coins\": 99}"));
    EXPECT_EQ(sealed()["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 120\n");
}

TEST_F(SavesAheadTest, LaterCheckpointsKeepTheNotedSavesAndNeverGoBack) {
    ASSERT_EQ(outbox_.note_saves_ahead(60, {}, false, coins_12()), "");
    for (const auto& w : coins_12()) put(w.name, w.bytes);  // the save went through
    ASSERT_TRUE(outbox_.checkpoint(125, {{"LB_PLANE", 4}}));
    ASSERT_TRUE(outbox_.checkpoint(90, {})) << "an older frame is no news";
    put("gyrelle.json", runtime::seal("{\"coins\": 10}"));  // as if the disk had lost the last write
    std::string error;
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
    EXPECT_EQ(sealed()["replay"], "# seed 7\n# os android\n50 down 240 560\n120 up 240 560\n# frames 125\n");
    EXPECT_EQ(read_file(dir_ / "gyrelle.json"), runtime::seal("{\"coins\": 10}"))
        << "a file the noted save had left is not what is there: something else changed it";
}

TEST_F(SavesAheadTest, TheSaveOnTheWayOutSealsTheSessionAsSavedOnExit) {
    write_current(kReplay + "# frames 130\n");
    ASSERT_EQ(outbox_.note_saves_ahead(130, {}, true, coins_12()), "");
    std::string error;
    ASSERT_TRUE(outbox_.seal_interrupted(error)) << error;
    EXPECT_EQ(sealed()["replay"], kReplay + "# frames 130\n# saved-on-exit\n");
}

// The outbox's own files are saves too: a damaged entry is read from its
// copy, one past saving is set aside while the rest go on, and any name
// that looks like an entry is taken in order.
TEST_F(SessionOutboxTest, ADamagedEntryIsReadFromItsCopyAndOnePastSavingIsSetAside) {
    std::string error;
    for (int i = 0; i < 3; ++i) {
        write_current(kReplay);
        ASSERT_TRUE(outbox_.seal_current({{"LB_BIRD", static_cast<double>(i)}}, error)) << error;
    }
    auto waiting = outbox_.waiting();
    ASSERT_EQ(waiting.size(), 3u);
    std::string first = read_file(waiting[0]);
    first[first.size() / 2] ^= 0x04;
    std::ofstream(waiting[0], std::ios::binary) << first;
    std::ofstream(waiting[1], std::ios::binary) << "{\"replay\": ";
    std::ofstream(waiting[1].string() + ".bak", std::ios::binary) << "";
    SessionOutbox again{outbox_dir()};
    const auto one = again.read(waiting[0]);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->scores.at(0).score, 0);
    EXPECT_FALSE(again.read(waiting[1])) << "neither copy is whole";
    EXPECT_TRUE(fs::exists(outbox_dir() / "refused")) << "what is left of it is kept aside";
    waiting = again.waiting();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(again.read(waiting[1])->scores.at(0).score, 2);
}

TEST_F(SessionOutboxTest, AnyNameIsHandledAndNumbersGoOnPastEightDigits) {
    std::ofstream(outbox_dir() / "99999999.json") << runtime::seal(upload_body());
    fs::create_directories(outbox_dir() / "00000005.json");  // a folder in the way
    std::ofstream(outbox_dir() / "notes.json") << "x";
    std::ofstream(outbox_dir() / "12.json") << "x";
    write_current(kReplay);
    std::string error;
    ASSERT_TRUE(outbox_.seal_current({}, error)) << error;
    const auto waiting = outbox_.waiting();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].filename(), "99999999.json");
    EXPECT_EQ(waiting[1].filename(), "100000000.json");
    EXPECT_TRUE(outbox_.read(waiting[1]));
}

}  // namespace
}  // namespace app::online
