#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "testing/test_support.h"

// Runs scenarios against the stand-in library in fresh children: the binding
// is process-wide and binds once, so each scenario re-executes this binary
// (the "threadsafe" death-test style) with the environment set here.
class StandInRun : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // The stand-in with one fixture, a command log in the scratch directory,
    // optional fault rules (a JSON array) and further variables.
    void environment(const std::string& fixture, const std::string& faults = "",
                     std::initializer_list<std::pair<const char*, std::string>> values = {}) {
        for (const char* name : {"KRNVXM_FIXTURE", "KRNVXM_STATE", "KRNVXM_LOG", "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS",
                                 "KRNVXM_TEST_CRASH_BEFORE_RENAME"})
            unsetenv(name);
        setenv("LD_LIBRARY_PATH", KRNVXM_DIRECTORY, 1);
        setenv("KRNVXM_FIXTURE", StandInTest::fixturePath(fixture).c_str(), 1);
        setenv("KRNVXM_LOG", log().c_str(), 1);
        if (!faults.empty()) setenv("KRNVXM_FAULTS", faults.c_str(), 1);
        for (const auto& [name, value] : values) setenv(name, value.c_str(), 1);
    }

    std::string log() const { return m_directory.file("commands.log"); }
    std::string file(const std::string& name) const { return m_directory.file(name); }
    std::vector<StandInTest::LogFields> logged(const std::string& entry) const {
        return StandInTest::logEntries(StandInTest::readLog(log()), entry);
    }
    // Opcodes of the BMIC commands the stand-in logged, in order.
    std::vector<std::string> bmicOpcodes() const {
        std::vector<std::string> opcodes;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001") opcodes.push_back(line["opcode"]);
        return opcodes;
    }

    StandInTest::SharedScratchDirectory m_directory;
};

// Runs one child scenario and expects it to end with status 0.
#define EXPECT_CHILD_PASSES(scenario) EXPECT_EXIT(scenario, ::testing::ExitedWithCode(0), "")
