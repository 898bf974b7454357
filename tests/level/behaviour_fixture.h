#pragma once
// A fresh headless engine per test (fixed 1/60 s frames, 0.02 s fixed steps) and a capture of
// the debug log.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "register_all.h"

namespace qv::test {

class BehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllTypes();
        engine = std::make_unique<Engine>();
        logLines = std::make_shared<CaptureSink>();
        log::addSink(logLines);
    }
    void TearDown() override {
        log::removeSink(logLines);
        engine.reset();
    }
    GameObject* object(const std::string& name, const std::string& tag = "Untagged") {
        GameObject* o = engine->createObject(name);
        o->setTag(tag);
        return o;
    }

    std::unique_ptr<Engine> engine;
    std::shared_ptr<CaptureSink> logLines;
};

}  // namespace qv::test
