/*
 * Checks how IniFile reads, changes and saves a small settings file through Storage, using real
 * files in a temporary directory. A test typically puts text on disk by hand, opens an IniFile,
 * reads or writes values and then lets close or the destructor save them. Files that the code
 * saved carry a checksum, so get unseals them first, while raw gives the bytes as they are.
 * Storage reports trouble through a callback that fills log.
 */
#include "runtime/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "runtime/file_seal.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// The directory name joins the test's name and the process id, so tests running at once in
// separate processes don't share files.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test has slashes in its name, which would otherwise make nested
        // directories.
        for (char& c : test)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("gyrelle-ini-" + test + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Adds no checksum, as a hand-made file would have none. The temporary stream closes at the
    // end of the statement, so the text is in the file before a test opens it.
    void put(const std::string& text) { std::ofstream(dir / "gyrelle.data", std::ios::binary) << text; }
    std::string raw(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // What a file the game wrote holds, once its checksum is checked and taken off.
    std::string get(const std::string& name = "gyrelle.data") const {
        const Unsealed u = unseal(raw(name));
        EXPECT_TRUE(u.sealed && u.problem.empty()) << name;
        return u.content;
    }

    Storage make() {
        // The callback holds a pointer to the fixture, so the Storage must not outlive it; tests
        // keep it as a local.
        return Storage(dir, [this](const std::string& line) { log.push_back(line); });
    }

    fs::path dir;
    std::vector<std::string> log;
};

TEST_F(IniFileTest, MissingFileReadsFallbacksAndCloseWithoutWritesCreatesNothing) {
    Storage s = make();
    {
        IniFile ini(s, "gyrelle.data");
        EXPECT_EQ(ini.read_real("settings", "audio", 1), 1);
        EXPECT_EQ(ini.read_real("daily", "last_date", 46000.25), 46000.25);
    }
    EXPECT_FALSE(fs::exists(dir / "gyrelle.data"));
    EXPECT_TRUE(log.empty());
}

TEST_F(IniFileTest, WritesReadBackAfterReopening) {
    Storage s = make();
    {
        IniFile ini(s, "gyrelle.data");
        ini.write_real("settings", "audio", 1);
        ini.write_real("settings", "music", 0);
        EXPECT_EQ(ini.read_real("settings", "music", 1), 0) << "reads see unsaved writes";
    }  // the destructor closes
    EXPECT_EQ(get(), "[settings]\naudio=1\nmusic=0\n");
    IniFile again(s, "gyrelle.data");
    EXPECT_EQ(again.read_real("settings", "audio", 0), 1);
    EXPECT_EQ(again.read_real("settings", "music", 1), 0);
}

TEST_F(IniFileTest, ValuesAreWrittenAsShortestRoundTrippingDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // 0.1 + 0.2 needs 17 digits to read back as the same double, while 0.1 needs one; parsing is
    // compared exactly, with no tolerance.
    for (const Case c :
         {Case{1, "1"}, Case{0, "0"}, Case{46123.5, "46123.5"}, Case{-2.25, "-2.25"}, Case{0.1, "0.1"},
          Case{0.1 + 0.2, "0.30000000000000004"}, Case{1e21, "1e+21"}, Case{46378.123456789, "46378.123456789"}}) {
        EXPECT_EQ(IniFile::format_value(c.value), c.text);
        EXPECT_EQ(IniFile::parse_value(c.text), c.value) << c.text;
    }
}

TEST_F(IniFileTest, ReadingToleratesHandEditingAndFallsBackOnNonNumbers) {
    put("\xEF\xBB\xBF; written by hand\r\n"
        "top=5\r\n"
        "[settings]\r\n"
        "  audio  =  0  \r\n"
        "Music=0\r\n"
        "quoted=\"0.5\"\r\n"
        "plus=+2\r\n"
        "word=loud\n"
        "empty=\n"
        "nan=nan\n"
        "inf=inf\n"
        "big=1e999\n"
        "trailing=1 ; note\n"
        "hex=0x10\n"
        "[ daily ]\n"
        "last_date=46378.5\n"
        "[Settings]\n"
        "music=0\n");
    Storage s = make();
    IniFile ini(s, "gyrelle.data");
    struct Case {
        const char *section, *key;
        double expected;
    };
    // The fallback of -1 is not a value in the file, so getting it proves the entry was refused or
    // not found. Names are matched by case: music is missing from [settings], which has Music, and
    // is found in [Settings]. A key above the first header belongs to the section with the empty
    // name.
    for (const Case c : {Case{"", "top", 5}, Case{"settings", "audio", 0}, Case{"settings", "music", -1},
                         Case{"settings", "Music", 0}, Case{"settings", "quoted", 0.5}, Case{"settings", "plus", 2},
                         Case{"settings", "word", -1}, Case{"settings", "empty", -1}, Case{"settings", "nan", -1},
                         Case{"settings", "inf", -1}, Case{"settings", "big", -1}, Case{"settings", "trailing", -1},
                         Case{"settings", "hex", -1}, Case{"daily", "last_date", 46378.5}, Case{"Settings", "music", 0},
                         Case{"settings", "top", -1}, Case{"nowhere", "audio", -1}})
        EXPECT_EQ(ini.read_real(c.section, c.key, -1), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, RewritingKeepsCommentsBlankLinesAndUnknownEntries) {
    put("; game settings\n"
        "[settings]\n"
        "audio = 1 \n"
        "# the player's own key\n"
        "volume=7\n"
        "\n"
        "[other]\n"
        "x=1\n");
    Storage s = make();
    IniFile ini(s, "gyrelle.data");
    ini.write_real("settings", "audio", 0);
    ini.write_real("settings", "music", 1);
    ini.write_real("daily", "last_date", 46378.5);
    ini.close();
    // audio is replaced on its own line, losing the spaces around it. music joins its section
    // after the last entry, before the blank line, and the missing [daily] section goes to the end
    // after a blank line.
    EXPECT_EQ(get(),
              "; game settings\n"
              "[settings]\n"
              "audio=0\n"
              "# the player's own key\n"
              "volume=7\n"
              "music=1\n"
              "\n"
              "[other]\n"
              "x=1\n"
              "\n"
              "[daily]\n"
              "last_date=46378.5\n");
}

TEST_F(IniFileTest, CloseIsIdempotentAndUnchangedValuesWriteNothing) {
    Storage s = make();
    IniFile ini(s, "gyrelle.data");
    ini.write_real("settings", "audio", 1);
    ini.close();
    // Deleting the file makes a second save visible, since it would bring the file back.
    fs::remove(dir / "gyrelle.data");
    ini.close();
    EXPECT_FALSE(fs::exists(dir / "gyrelle.data")) << "a second close writes nothing";

    put("[settings]\naudio=1\n");
    IniFile same(s, "gyrelle.data");
    same.write_real("settings", "audio", 1);
    fs::remove(dir / "gyrelle.data");
    same.close();
    EXPECT_FALSE(fs::exists(dir / "gyrelle.data"));
}

TEST_F(IniFileTest, WritesAreAtomicAndKeepTheLastGoodFileAsBackup) {
    Storage s = make();
    // Each pass destroys its IniFile and so saves: the first leaves music=1, the second keeps that
    // as the backup and leaves music=0.
    for (double music : {1.0, 0.0}) {
        IniFile ini(s, "gyrelle.data");
        ini.write_real("settings", "music", music);
    }
    EXPECT_EQ(get(), "[settings]\nmusic=0\n");
    EXPECT_EQ(get("gyrelle.data.bak"), "[settings]\nmusic=1\n");
    EXPECT_FALSE(fs::exists(dir / "gyrelle.data.tmp"));
}

TEST_F(IniFileTest, NonFiniteValuesAndUnwritableNamesAreIgnored) {
    Storage s = make();
    IniFile ini(s, "gyrelle.data");
    ini.write_real("settings", "audio", std::nan(""));
    ini.write_real("settings", "music", INFINITY);
    // These keys could not be read back under the same name: the = in a=b would end the key early,
    // padding would be trimmed, and ;comment would be taken for a comment.
    for (const char* key : {"", "a=b", "line\nbreak", " padded", ";comment", "[x"}) ini.write_real("settings", key, 1);
    for (const char* section : {"a]b", "new\nline", " padded"}) ini.write_real(section, "k", 1);
    ini.close();
    EXPECT_FALSE(fs::exists(dir / "gyrelle.data"));
}

TEST_F(IniFileTest, UnreadableFileIsKeptAsideAndReadsEmpty) {
    // The first literal is split because E and F are hex digits and would be read as part of \x7f;
    // the length 9 keeps its two zero bytes. The second text is kMaxBytes plus the 11 bytes of its
    // header line, so it is too long.
    for (const std::string& bad : {std::string("\x7f"
                                               "ELF\x02\x01\x01\x00\x00",
                                               9),
                                   "[settings]\n" + std::string(IniFile::kMaxBytes, 'x')}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        log.clear();
        put(bad);
        Storage s = make();
        {
            IniFile ini(s, "gyrelle.data");
            EXPECT_EQ(ini.read_real("settings", "audio", 1), 1);
            ini.write_real("settings", "audio", 0);
        }
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("gyrelle.data.unreadable-"), std::string::npos) << log[0];
        EXPECT_NE(log[0].find("no good backup"), std::string::npos) << log[0];
        EXPECT_EQ(get(), "[settings]\naudio=0\n");
        int kept = 0;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("gyrelle.data.unreadable-", 0) == 0) {
                ++kept;
                EXPECT_EQ(raw(e.path().filename().string()), bad);
            }
        EXPECT_EQ(kept, 1);
    }
}

TEST_F(IniFileTest, UnreadableFileFallsBackToAGoodBackup) {
    put("\x01\x02\x03");
    std::ofstream(dir / "gyrelle.data.bak") << "[settings]\nmusic=0\n";
    Storage s = make();
    IniFile ini(s, "gyrelle.data");
    // 0 can only come from the backup, as the fallback is 1.
    EXPECT_EQ(ini.read_real("settings", "music", 1), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("restored the backup"), std::string::npos) << log[0];
}

}  // namespace
}  // namespace runtime
