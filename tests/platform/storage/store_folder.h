#pragma once
// A fresh folder per test for the saved store (save.db), under the build tree and named after
// the test so that what a failing test left behind can be looked at, and the log lines said
// while it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/log.h"

namespace qv::test {

class StoreFolderTest : public ::testing::Test {
protected:
    // `area`: the folder under the build tree that holds one folder per test.
    explicit StoreFolderTest(const char* area) : area_(area) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        dir = fs::path(QV_BUILD_DIR) / area_ /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = (dir / "save.db").string();
        log::addSink(sink);
    }
    void TearDown() override { log::removeSink(sink); }

    std::filesystem::path dir;
    std::string db;
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();

private:
    const char* area_;
};

}  // namespace qv::test
