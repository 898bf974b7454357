#include "platform/core/damaged_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace qv {
namespace {

namespace fs = std::filesystem;

class DamagedCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qv_damaged_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "save.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string path;
};

TEST_F(DamagedCopyTest, TheNameCarriesTheDateAndTimeBesideTheFile) {
    const std::string name = freeDamagedName(path);
    EXPECT_TRUE(std::regex_match(name, std::regex(".*/save\\.db\\.damaged-[0-9]{8}-[0-9]{6}")))
        << name;
    EXPECT_EQ(fs::path(name).parent_path(), dir);
}

// Whatever stands at a name takes it: an earlier copy, a folder, a link that leads nowhere.
// The clock may tick over between the calls; then the names are taken again at the new second.
TEST_F(DamagedCopyTest, ANameTakenByAnythingAtAllIsPassedOver) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string first = freeDamagedName(path);
        std::ofstream(first) << "earlier copy";
        fs::create_directory(first + "-2");
        fs::create_symlink(dir / "nowhere", first + "-3");
        const std::string next = freeDamagedName(path);
        if (next.rfind(first, 0) != 0) continue;  // a new second began
        EXPECT_EQ(next, first + "-4");
        EXPECT_FALSE(fs::exists(fs::symlink_status(next)));
        return;
    }
    FAIL() << "the clock ticked over on every attempt";
}

}  // namespace
}  // namespace qv
