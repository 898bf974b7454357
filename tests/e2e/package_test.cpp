// The Debian package as a player would get it: CPack builds the .deb from this build, dpkg
// unpacks it into an empty folder, and the copy of the game found there plays level 1 with its
// own data, far from the source tree it was built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/binary_run.h"

namespace qv {
namespace {

using namespace e2e;

constexpr const char* kAppId = "games.quorvane.Quorvane";

class Package : public ::testing::Test {
protected:
    void SetUp() override { dir_ = freshTestDir(); }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs a packaging tool in the test's folder; its output is the failure message.
    BinaryRun tool(const std::string& program, const std::string& args) {
        return runProgram(dir_, program, args, {.mergeOutput = true});
    }

    // Builds the package and unpacks it; the .deb's path.
    fs::path buildAndUnpack() {
        const BinaryRun packed =
            tool(QV_CPACK, "--config " + quoted(std::string(QV_BUILD_DIR) + "/CPackConfig.cmake") +
                               " -B " + quoted((dir_ / "pkg").string()));
        EXPECT_EQ(packed.status, 0) << packed.out;
        fs::path deb;
        for (const auto& e : fs::directory_iterator(dir_ / "pkg"))
            if (e.path().extension() == ".deb") deb = e.path();
        if (deb.empty()) return deb;
        const BinaryRun unpacked =
            tool("dpkg", "-x " + quoted(deb.string()) + " " + quoted(root().string()));
        EXPECT_EQ(unpacked.status, 0) << unpacked.out;
        return deb;
    }
    fs::path root() const { return dir_ / "root"; }

    fs::path dir_;
};

TEST_F(Package, DebUnpacksIntoADesktopLayoutAndPlaysLevelOne) {
    const fs::path deb = buildAndUnpack();
    ASSERT_FALSE(deb.empty()) << "cpack made no .deb";

    // Dependencies are the distribution's library packages, as dpkg-shlibdeps names them.
    const BinaryRun depends = tool("dpkg-deb", "-f " + quoted(deb.string()) + " Depends");
    ASSERT_EQ(depends.status, 0) << depends.out;
    for (const char* package : {"libsdl2-2.0-0", "libbullet", "libopenal1", "libsqlite3-0",
                                "libepoxy0", "libfontconfig1", "libc6", "fonts-dejavu-core"})
        EXPECT_NE(depends.out.find(package), std::string::npos)
            << package << " missing from Depends: " << depends.out;

    const fs::path usr = root() / "usr";
    const std::string id = kAppId;
    std::vector<fs::path> expected = {
        usr / "bin/quorvane",
        usr / "share/quorvane/assets/scenes/build.json",
        usr / "share/applications" / (id + ".desktop"),
        usr / "share/metainfo" / (id + ".metainfo.xml"),
        usr / "share/icons/hicolor/scalable/apps" / (id + ".svg"),
        usr / "share/man/man6/quorvane.6",
    };
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        expected.push_back(usr / "share/icons/hicolor" / folder / "apps" / (id + ".png"));
    }
    for (const fs::path& file : expected)
        EXPECT_TRUE(fs::is_regular_file(file)) << file << " is not in the package";

    const BinaryRun metainfo =
        tool("appstreamcli", "validate --no-net " + quoted((expected[3]).string()));
    EXPECT_EQ(metainfo.status, 0) << metainfo.out;
    const BinaryRun desktop = tool("desktop-file-validate", quoted(expected[2].string()));
    EXPECT_EQ(desktop.status, 0) << desktop.out;

    // The unpacked copy finds its data from where it stands: no --assets, no QUORVANE_ASSETS.
    const fs::path data = dir_ / "data";
    std::string args = "--headless --data-dir " + quoted(data.string()) +
                       " --scene scene1 --level 1 --autodrive --until-outcome --dump " +
                       quoted((dir_ / "out.json").string());
#ifdef QV_SANITIZED
    // A whole level costs minutes under the sanitizers; the start of it shows the same layout.
    args += " --seconds 8";
#else
    args += " --seconds 150";
#endif
    const BinaryRun game = runProgram(dir_, usr / "bin/quorvane", args,
                                      {.env = "QUORVANE_ASSETS=", .mergeOutput = true});
    ASSERT_EQ(game.status, 0) << game.out;
    const std::string log = readText(data / "quorvane.log");
    EXPECT_NE(log.find("game data: " + (usr / "share/quorvane/assets").string()), std::string::npos)
        << log;
    const Json dump = readJson(dir_ / "out.json");
    EXPECT_EQ(dump["scene"], "scene1");
#ifndef QV_SANITIZED
    const Json* complete = dumpObject(dump, "panels/completepanel");
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ((*complete)["activeInHierarchy"], true);
    EXPECT_EQ(dump["store"]["SCORE"], 5000);
#endif
}

}  // namespace
}  // namespace qv
