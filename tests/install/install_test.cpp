// The release as a player gets it: `cmake --install` into a fresh prefix, then
// the installed game run from elsewhere, headless, and the desktop files
// checked with the validators desktops themselves use.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kAppId = "game.gyrelle.Gyrelle";

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Runs `command` through the shell; the exit code, or -1 when it did not exit.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_tool(const std::string& name) {
    return shell("command -v " + name + " > /dev/null 2>&1") == 0;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

nlohmann::json last_dump(const fs::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last.empty() ? nlohmann::json() : nlohmann::json::parse(last);
}

fs::path fresh_dir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// `cmake --install` of this build to `prefix`, staged under `destdir` unless
// it is empty; the output lands in `log`.
int install(const fs::path& prefix, const fs::path& destdir, const fs::path& log) {
    return shell("env DESTDIR=" + quoted(destdir) + " " + quoted(GYRELLE_CMAKE_COMMAND) + " --install " +
                 quoted(GYRELLE_BUILD_DIR) + " --prefix " + quoted(prefix) + " > " + quoted(log) + " 2>&1");
}

// What `make uninstall` runs, on the manifest of this build's last install.
int uninstall(const fs::path& prefix, const fs::path& destdir, const fs::path& log) {
    return shell("env DESTDIR=" + quoted(destdir) + " " + quoted(GYRELLE_CMAKE_COMMAND) +
                 " -D MANIFEST=" + quoted(fs::path(GYRELLE_BUILD_DIR) / "install_manifest.txt") +
                 " -D PREFIX=" + quoted(prefix) + " -P " +
                 quoted(fs::path(GYRELLE_SOURCE_DIR) / "cmake/uninstall.cmake") + " > " + quoted(log) + " 2>&1");
}

// Every file and folder under `root`, relative to it.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(fs::relative(entry.path(), root).string());
    return entries;
}

// One install per process, shared by the tests that only read it.
class InstallTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new fs::path(fresh_dir("gyrelle-install"));
        install_rc_ = shell(quoted(GYRELLE_CMAKE_COMMAND) + " --install " + quoted(GYRELLE_BUILD_DIR) + " --prefix " +
                            quoted(*prefix_) + " > " + quoted(*prefix_ / "install.log") + " 2>&1");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*prefix_, ec);
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(install_rc_, 0) << read_text(*prefix_ / "install.log");
        work_ = fresh_dir("gyrelle-elsewhere");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(work_, ec);
    }

    static const fs::path& prefix() { return *prefix_; }
    // The installed binary run with `args` from the folder `work_`, with
    // `env` settings in front; its stderr lands in work_/stderr.txt.
    int run_installed(const fs::path& binary, const std::string& args, const std::string& env = "") const {
        return shell("cd " + quoted(work_) + " && env " + env + " " + quoted(binary) + " " + args +
                     " > stdout.txt 2> stderr.txt");
    }

    fs::path work_;

private:
    static inline fs::path* prefix_ = nullptr;
    static inline int install_rc_ = -1;
};

TEST_F(InstallTest, PutsEveryPieceWhereDesktopsAndTheGameLook) {
    const std::vector<std::string> pieces = {
        "bin/gyrelle",
        "share/gyrelle/assets/sprites.json",
        "share/gyrelle/assets/sounds.json",
        "share/gyrelle/assets/fonts.json",
        "share/gyrelle/assets/config.json",
        "share/gyrelle/assets/sprites/spr_logo.svg",
        "share/gyrelle/assets/sounds/snd_click.wav",
        "share/gyrelle/assets/fonts/Comfortaa-Bold.ttf",
        "share/applications/" + kAppId + ".desktop",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "share/doc/gyrelle/LICENSE",
        "share/doc/gyrelle/LICENSES/README.md",
        "share/doc/gyrelle/LICENSES/CC-BY-3.0.txt",
        "share/gyrelle/assets/fonts/Comfortaa-OFL.txt",
        "share/gyrelle/assets/fonts/Quicksand-OFL.txt",
        "share/gyrelle/assets/fonts/DejaVu-LICENSE.txt",
    };
    for (const auto& piece : pieces) EXPECT_TRUE(fs::is_regular_file(prefix() / piece)) << piece;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_TRUE(fs::is_regular_file(prefix() / "share/icons/hicolor" / dir / "apps" / (kAppId + ".png"))) << dir;
    }
    const auto perms = fs::status(prefix() / "bin/gyrelle").permissions();
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none);
}

TEST_F(InstallTest, StartsFromAnotherDirectoryAndReachesTheMenu) {
    const int rc = run_installed(prefix() / "bin/gyrelle",
                                 "--headless --frames 300 --dump out.jsonl --screenshot shot.png --data-dir data");
    ASSERT_EQ(rc, 0) << read_text(work_ / "stderr.txt");
    const auto dump = last_dump(work_ / "out.jsonl");
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump.at("frame"), 300);
    EXPECT_EQ(dump.at("scene"), "ro_menu");
    EXPECT_GT(fs::file_size(work_ / "shot.png"), 1000u);
}

// A copy of the install in another place still finds its own assets, not
// the source tree's: breaking the copy's manifest must stop it.
TEST_F(InstallTest, AMovedInstallReadsItsOwnAssets) {
    const fs::path moved = work_ / "moved";
    fs::copy(prefix(), moved, fs::copy_options::recursive);
    ASSERT_EQ(run_installed(moved / "bin/gyrelle", "--headless --frames 5 --data-dir data"), 0)
        << read_text(work_ / "stderr.txt");

    std::ofstream(moved / "share/gyrelle/assets/sprites.json") << "{ not json";
    EXPECT_EQ(run_installed(moved / "bin/gyrelle", "--headless --frames 5 --data-dir data"), 1);
    EXPECT_NE(read_text(work_ / "stderr.txt").find((moved / "share/gyrelle/assets").string()), std::string::npos)
        << read_text(work_ / "stderr.txt");
}

// Starting a game (Enter in the menu) saves progress: it must land in the
// per-user data folder, wherever the game was started from.
TEST_F(InstallTest, KeepsProgressInThePerUserDataFolder) {
    std::ofstream(work_ / "play.txt") << "200 key enter down\n201 key enter up\n";
    struct Case {
        std::string env;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME=" + quoted(work_ / "xdg") + " HOME=" + quoted(work_ / "home"), work_ / "xdg/gyrelle"},
        {"-u XDG_DATA_HOME HOME=" + quoted(work_ / "home"), work_ / "home/.local/share/gyrelle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        ASSERT_EQ(run_installed(prefix() / "bin/gyrelle", "--headless --frames 240 --input play.txt", c.env), 0)
            << read_text(work_ / "stderr.txt");
        EXPECT_TRUE(fs::is_regular_file(c.expected / "gyrelle.json"));
    }
    EXPECT_FALSE(fs::exists(work_ / "gyrelle.json"));
}

TEST_F(InstallTest, HelpNamesTheDataFolder) {
    ASSERT_EQ(run_installed(prefix() / "bin/gyrelle", "--help"), 0);
    const std::string help = read_text(work_ / "stdout.txt");
    EXPECT_NE(help.find("$XDG_DATA_HOME/gyrelle"), std::string::npos) << help;
    EXPECT_NE(help.find("~/.local/share/gyrelle"), std::string::npos) << help;
}

// The whole installed tree as a software centre reads it: the metainfo, the
// desktop entry it launches and the icons that entry names.
TEST_F(InstallTest, TheInstalledTreeValidates) {
    if (!have_tool("appstreamcli")) GTEST_SKIP() << "appstreamcli is not installed";
    EXPECT_EQ(
        shell("appstreamcli validate-tree --no-net " + quoted(prefix()) + " > " + quoted(work_ / "log.txt") + " 2>&1"),
        0)
        << read_text(work_ / "log.txt");
}

// The desktop entry, the metainfo and the icon must name one another alike,
// and the metainfo's newest release must be the version being built.
TEST(Packaging, TheDesktopFilesAgreeWithOneAnotherAndTheVersion) {
    const fs::path dir = fs::path(GYRELLE_SOURCE_DIR) / "packaging";
    const std::string desktop = read_text(dir / (kAppId + ".desktop"));
    const std::string metainfo = read_text(dir / (kAppId + ".metainfo.xml"));
    EXPECT_NE(desktop.find("\nIcon=" + kAppId + "\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nExec=gyrelle"), std::string::npos);
    // The window names itself so, and the desktop matches it to this entry.
    EXPECT_NE(desktop.find("\nStartupWMClass=" + kAppId + "\n"), std::string::npos);
    EXPECT_NE(metainfo.find("<id>" + kAppId + "</id>"), std::string::npos);
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(dir / "icons" / (kAppId + ".svg")));

    std::smatch newest;
    ASSERT_TRUE(std::regex_search(metainfo, newest, std::regex("<release version=\"([^\"]+)\"")));
    EXPECT_EQ(newest[1].str(), GYRELLE_PROJECT_VERSION);
}

// A software centre links the homepage, the source and the bug tracker and
// shows the screenshots: all under the one homepage address, each shot one
// of the README's at its own size.
TEST(Packaging, TheMetainfoLinksUnderTheHomepageAndShowsTheReadmesScreenshots) {
    const std::string metainfo = read_text(fs::path(GYRELLE_SOURCE_DIR) / "packaging" / (kAppId + ".metainfo.xml"));
    std::smatch homepage;
    ASSERT_TRUE(std::regex_search(metainfo, homepage, std::regex("<url type=\"homepage\">(https://[^<]+)</url>")));
    for (const char* type : {"vcs-browser", "bugtracker"})
        EXPECT_NE(metainfo.find(std::string("<url type=\"") + type + "\">" + homepage[1].str() + "/"),
                  std::string::npos)
            << type;
    EXPECT_TRUE(std::regex_search(metainfo, std::regex("<developer id=\"[a-z0-9.]+\">\\s*<name>[^<]+</name>")));

    const std::regex image("<image type=\"source\" width=\"(\\d+)\" height=\"(\\d+)\">([^<]+)</image>");
    const std::string shots = homepage[1].str() + "/screenshots/";
    int count = 0;
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), image); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string url = m[3].str();
        SCOPED_TRACE(url);
        ++count;
        ASSERT_EQ(url.rfind(shots, 0), 0u);
        const fs::path png = fs::path(GYRELLE_SOURCE_DIR) / "docs/screenshots" / url.substr(shots.size());
        ASSERT_TRUE(fs::is_regular_file(png));
        // A PNG's width and height are the big-endian words at 16 and 20.
        std::ifstream in(png, std::ios::binary);
        unsigned char header[24] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        const auto word = [&](int at) {
            return std::uint32_t{header[at]} << 24 | std::uint32_t{header[at + 1]} << 16 |
                   std::uint32_t{header[at + 2]} << 8 | std::uint32_t{header[at + 3]};
        };
        EXPECT_EQ(std::to_string(word(16)), m[1].str());
        EXPECT_EQ(std::to_string(word(20)), m[2].str());
    }
    EXPECT_GE(count, 3);
}

// AppStream 1.0 names the developer in <developer id="..."><name>; the
// validators before it (Debian 12's is 0.16) report that element as an
// unknown tag, and that report alone is let off them.
bool only_the_developer_element_is_unknown(const std::string& log) {
    std::smatch version;
    if (!std::regex_search(log, version, std::regex("AppStream version: (\\d+)\\.")) || std::stoi(version[1]) >= 1)
        return false;
    const std::regex report("^[EWI]: .*$");
    const std::regex excused("^I: [^ ]+:\\d+: unknown-tag developer$");
    int excused_count = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_match(line, report)) continue;
        if (!std::regex_match(line, excused)) return false;
        ++excused_count;
    }
    return excused_count == 1;
}

struct Validator {
    std::string tool;
    std::string args;
    std::string file;
    // A failing log that is still a pass: the tool predates what the file uses.
    bool (*excused)(const std::string& log) = nullptr;
};
void PrintTo(const Validator& v, std::ostream* os) {
    *os << v.tool;
}

class Validation : public testing::TestWithParam<Validator> {};

TEST_P(Validation, PassesTheDesktopsOwnValidator) {
    const Validator& v = GetParam();
    if (!have_tool(v.tool)) GTEST_SKIP() << v.tool << " is not installed";
    const fs::path file = fs::path(GYRELLE_SOURCE_DIR) / "packaging" / v.file;
    const fs::path log = fs::temp_directory_path() / ("gyrelle-" + v.file + ".log");
    const int rc = shell(v.tool + " " + v.args + " " + quoted(file) + " > " + quoted(log) + " 2>&1");
    if (rc != 0 && v.excused) shell(v.tool + " --version >> " + quoted(log) + " 2>&1");
    EXPECT_TRUE(rc == 0 || (v.excused && v.excused(read_text(log)))) << read_text(log);
    fs::remove(log);
}

INSTANTIATE_TEST_SUITE_P(Packaging, Validation,
                         testing::Values(Validator{"appstreamcli", "validate --strict --no-net",
                                                   kAppId + ".metainfo.xml", only_the_developer_element_is_unknown},
                                         Validator{"desktop-file-validate", "", kAppId + ".desktop"}),
                         [](const auto& info) { return info.index == 0 ? "Metainfo" : "DesktopEntry"; });

// `make uninstall` after a staged install, with the same DESTDIR and PREFIX:
// the stage is left empty, and an install already at that prefix on this
// machine (with a file of another program among it) is left as it was.
TEST(Uninstall, OfAStagedInstallEmptiesTheStageAndLeavesTheRealPrefixAlone) {
    const fs::path work = fresh_dir("gyrelle-uninstall");
    const fs::path real = work / "usr", stage = work / "stage", log = work / "log.txt";
    ASSERT_EQ(install(real, "", log), 0) << read_text(log);
    std::ofstream(real / "share/applications/other.desktop") << "[Desktop Entry]\n";
    const std::set<std::string> before = tree(real);

    ASSERT_EQ(install(real, stage, log), 0) << read_text(log);
    ASSERT_TRUE(fs::is_regular_file(stage / real.relative_path() / "bin/gyrelle"));
    ASSERT_EQ(uninstall(real, stage, log), 0) << read_text(log);
    EXPECT_TRUE(tree(stage).empty()) << read_text(log);
    EXPECT_EQ(tree(real), before);
    fs::remove_all(work);
}

// Straight from a prefix, the game's own folders go and the ones it shares
// with other programs stay, with the other programs' files in them.
TEST(Uninstall, FromAPrefixRemovesTheGameAndKeepsTheSharedFolders) {
    const fs::path work = fresh_dir("gyrelle-uninstall");
    const fs::path prefix = work / "prefix", log = work / "log.txt";
    ASSERT_EQ(install(prefix, "", log), 0) << read_text(log);
    std::ofstream(prefix / "share/applications/other.desktop") << "[Desktop Entry]\n";
    ASSERT_EQ(uninstall(prefix, "", log), 0) << read_text(log);
    for (const std::string& entry : tree(prefix)) {
        SCOPED_TRACE(entry);
        EXPECT_TRUE(fs::is_directory(prefix / entry) || entry == "share/applications/other.desktop");
        EXPECT_EQ(entry.find("gyrelle"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_directory(prefix / "share/applications"));
    fs::remove_all(work);
}

// The manifest holds the last install's prefix: told another, the uninstall
// stops before it removes anything.
TEST(Uninstall, RefusesTheManifestOfAnotherPrefix) {
    const fs::path work = fresh_dir("gyrelle-uninstall");
    const fs::path stage = work / "stage", log = work / "log.txt";
    ASSERT_EQ(install("/opt/gyrelle-a", stage, log), 0) << read_text(log);
    const std::set<std::string> installed = tree(stage);
    EXPECT_NE(uninstall("/opt/gyrelle-b", stage, log), 0);
    EXPECT_NE(read_text(log).find("another prefix"), std::string::npos) << read_text(log);
    EXPECT_EQ(tree(stage), installed);
    fs::remove_all(work);
}

}  // namespace
