// Runs of the program's own discovery with the test start-up list, each in a
// fresh re-executed child (the driver library binds once per process), on
// one stand-in state file that carries every run's changes to the next, and
// captures of the test build on that state. For operations no script
// reaches: a step performs them by name on the tree and reports what it
// found; the stand-in's command log and state are the oracles.
#pragma once

#ifdef KRNVXM_DIRECTORY

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/device_factory.h"
#include "core/device_finder.h"
#include "frontend/test_startup/test_startup.h"
#include "schema/mod_root.h"
#include "script/capture_model.h"
#include "script/error_collector.h"
#include "script_process.h"

#ifndef KRNVXM_FIXTURE_DIRECTORY
#define KRNVXM_FIXTURE_DIRECTORY ARRAYCONFIG_SOURCE_DIR "/simulator/fixtures"
#endif
#include "testing/test_support.h"

namespace program_test {

using RunDevice = Common::shared_ptr<Core::Device>;
using RunCriteria = std::vector<std::pair<const char*, const char*>>;

// The first device below the root that carries every attribute given.
inline RunDevice findDevice(const RunDevice& root, const RunCriteria& criteria)
{
    Core::DeviceFinder finder(root);
    for (const auto& [name, value] : criteria)
        finder.addCriterion(Core::AttributePair(name, Core::AttributeValue(value)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// Every device of the type below the root, in the finder's order.
inline std::vector<RunDevice> devicesOfType(const RunDevice& root, const char* type)
{
    Core::DeviceFinder finder(root);
    finder.addCriterion(Core::AttributePair("ATTR_NAME_TYPE", Core::AttributeValue(type)));
    Common::list<RunDevice> all;
    finder.findAll(all, Core::DeviceFinder::SEARCH_DOWN);
    return std::vector<RunDevice>(all.begin(), all.end());
}

inline std::string textOf(const RunDevice& device, const char* name)
{
    if (!device)
        return "no device";
    return device->hasAttribute(name) ? device->getValueString(name).c_str() : "-";
}

// Performs the named operation on the device with the arguments; its status,
// or why the device does not offer it ("not offered: <reason>"). The whole
// outcome goes to result when one is given.
inline std::string performByName(const RunDevice& device, const char* operationName,
                                 const std::vector<std::pair<const char*, std::string>>& arguments,
                                 Core::OperationReturn* result = nullptr)
{
    if (!device)
        return "no device";
    if (!device->hasOperation(operationName)) {
        const auto unavailable = device->getUnavailableOperation(operationName);
        return std::string("not offered: ") +
               (unavailable ? unavailable->getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str() : "unknown");
    }
    const Common::shared_ptr<Core::DeviceOperation> operation = device->getOperation(operationName);
    for (const auto& [name, value] : arguments)
        operation->setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply, Core::AttributePair(name, Core::AttributeValue(value.c_str()))));
    const Core::OperationReturn outcome = device->performOperation(operation);
    if (result != nullptr)
        *result = outcome;
    return outcome.getValueString("ATTR_NAME_STATUS").c_str();
}

inline std::string statusByName(const RunDevice& device, const char* operationName,
                                const std::vector<std::pair<const char*, const char*>>& arguments = {})
{
    std::vector<std::pair<const char*, std::string>> texts;
    for (const auto& [name, value] : arguments)
        texts.emplace_back(name, value);
    return performByName(device, operationName, texts);
}

class TestBuildRuns : public StandInTest {
protected:
    // Every run of the test starts from the fixture; the state file and
    // the command log stay in the folder the re-executed children share.
    void start(const char* fixture)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        useFixture(fixture);
        ::setenv("KRNVXM_STATE", m_folder.file("state.json").c_str(), 1);
        ::setenv("KRNVXM_LOG", m_folder.file("commands.log").c_str(), 1);
    }

    // One run of the program's discovery, offline, with the test-only
    // operations enabled, in a re-executed child on the state as the
    // earlier runs left it; what the step reports of the tree.
    std::string run(const std::function<std::string(const RunDevice&)>& step)
    {
        const std::string report = m_folder.file("report.txt");
        const std::string errors = m_folder.file("errors.ini");
        EXPECT_EXIT(
            {
                Schema::installRootMaker();
                TestStartup::install();
                CError collector(errors);
                ConfigCapture discovery(errors + ".capture.ini", true, false, false, collector, true);
                writeFile(report, step(Core::DeviceFactory().getRoot()));
                std::fflush(nullptr);
                // The tree is left as it is: the process ends here.
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        return readFile(report);
    }

    // A capture of the test build on the state file, date masked. Taken
    // after the runs only: a re-executed child runs the test body up to its
    // own step.
    std::string capture()
    {
        const std::string file = m_folder.file("capture.ini");
        ::unlink(file.c_str());
        const Outcome outcome = runProgram({"-c", file}, m_folder.file("."), "", false, TEST_BUILD_PATH);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0);
        return maskDate(readFile(file));
    }

    // The log's lines of one opcode (BMIC) or CDB start (SCSI), as target
    // and CDB or direction.
    std::vector<std::string> logged(const std::string& opcodeOrCdb)
    {
        static const std::regex FIELDS(" target=([^ ]+) .*?(?:opcode=(0x[0-9A-F]+)|cdb=([0-9A-F]+))");
        std::vector<std::string> found;
        std::istringstream lines(readFile(m_folder.file("commands.log")));
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (line.find("entry=control") == std::string::npos || !std::regex_search(line, match, FIELDS))
                continue;
            const std::string code = match[2].matched ? match[2].str() : match[3].str();
            if (code.rfind(opcodeOrCdb, 0) == 0)
                found.push_back(match[1].str() + " " + code);
        }
        return found;
    }

    std::string state() { return readFile(m_folder.file("state.json")); }

    ::StandInTest::SharedScratchDirectory m_folder;
};

}  // namespace program_test

#endif
