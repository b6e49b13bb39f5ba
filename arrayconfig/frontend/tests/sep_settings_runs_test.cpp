// An enclosure processor's configuration mode or zoning, set by name in one
// run of the program's own discovery with the test start-up list and read by
// name in the next, on one stand-in state file. Mode and zoning belong to
// different products (a drive bay from firmware 2.00, an enclosure from
// 3.10), so each part gives the processor of sep_flash_controller.json the
// product and firmware it needs. The oracles are the vendor 27 CDBs of the
// stand-in's command log, worked out by hand (byte 2 the mode, byte 6 the
// write selector 0x10), and the register the state file keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_build_runs.h"

namespace sep_settings_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::RunDevice;
using program_test::statusByName;
using program_test::textOf;

// The one processor of the fixture, or none.
RunDevice processorOf(const RunDevice& root)
{
    const std::vector<RunDevice> found = program_test::devicesOfType(root, "ATTR_VALUE_TYPE_SEP");
    return found.size() == 1 ? found.front() : RunDevice();
}

// The status of the operation on the processor, then the attributes named,
// as the step of one run reports them.
std::function<std::string(const RunDevice&)> step(const char* operation,
                                                  std::vector<std::pair<const char*, const char*>> arguments,
                                                  std::vector<const char*> shown)
{
    return [=](const RunDevice& root) {
        const RunDevice sep = processorOf(root);
        std::string text = statusByName(sep, operation, arguments);
        for (const char* name : shown)
            text += " " + textOf(sep, name);
        return text;
    };
}

class SEPSettingsRuns : public program_test::TestBuildRuns {
protected:
    // The fixture with the processor's product and firmware revision
    // replaced, its own state file and command log; what each run of the
    // part sends goes to that log.
    void startAs(const std::string& part, const std::string& product, const std::string& revision)
    {
        start("sep_flash_controller.json");
        std::string fixture = program_test::readFile(program_test::fixturePath("sep_flash_controller.json"));
        // The processor's inquiry and the drive entry that reaches it (its
        // model padded to 16 characters) name the product.
        const std::string padded = (product + std::string(16, ' ')).substr(0, 16);
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"TISPEN SEP\"", "\"" + product + "\""},
                                       {"TISPEN SEP      ", padded},
                                       {"\"3.00\"", "\"" + revision + "\""}})
            for (auto at = fixture.find(from); at != std::string::npos; at = fixture.find(from, at + to.size()))
                fixture.replace(at, from.size(), to);
        program_test::writeFile(m_folder.file(part + ".json"), fixture);
        ::setenv("KRNVXM_FIXTURE", m_folder.file(part + ".json").c_str(), 1);
        ::setenv("KRNVXM_STATE", m_folder.file(part + "-state.json").c_str(), 1);
        ::setenv("KRNVXM_LOG", m_folder.file(part + ".log").c_str(), 1);
        m_part = part;
    }

    // The vendor 27 CDBs the part's runs sent.
    std::vector<std::string> registerWrites()
    {
        std::vector<std::string> cdbs;
        const std::string log = program_test::readFile(m_folder.file(m_part + ".log"));
        for (auto at = log.find(" cdb=27"); at != std::string::npos; at = log.find(" cdb=27", at + 1))
            cdbs.push_back(log.substr(at + 5, 20));
        return cdbs;
    }

    std::string partState() { return program_test::readFile(m_folder.file(m_part + "-state.json")); }

    std::string m_part;
};

TEST_F(SEPSettingsRuns, TheModeSavedInOneRunIsReadInTheNext)
{
    startAs("mode", "SBX12 Drive Bay", "2.00");
    const char* SET = "OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE";
    const std::vector<const char*> MODES = {"ATTR_NAME_NVRAM_CONFIGURATION_MODE", "ATTR_NAME_CURRENT_CONFIGURATION_MODE"};
    EXPECT_EQ(run(step(SET, {{"ATTR_NAME_CONFIGURATION_MODE", "ATTR_VALUE_CONFIGURATION_MODE_7"}}, {})),
              "ATTR_VALUE_STATUS_SUCCESS");
    // Saved as mode 7; the mode in force stays 0 until the processor
    // restarts.
    EXPECT_EQ(run(step("OPERATION_READ_SEP_CONFIGURATION_MODE", {}, MODES)),
              "ATTR_VALUE_STATUS_SUCCESS ATTR_VALUE_NVRAM_CONFIGURATION_MODE_7 ATTR_VALUE_CURRENT_CONFIGURATION_MODE_0");
    EXPECT_NE(partState().find("\"sep_saved_mode\": 7"), std::string::npos);
    // An unknown mode is refused in its run, nothing goes out, the saved
    // mode stays.
    EXPECT_EQ(run(step(SET, {{"ATTR_NAME_CONFIGURATION_MODE", "ATTR_VALUE_CONFIGURATION_MODE_8"}}, {})),
              "ATTR_VALUE_STATUS_ARGUMENT_INVALID");
    EXPECT_EQ(run(step("OPERATION_READ_SEP_CONFIGURATION_MODE", {}, MODES)),
              "ATTR_VALUE_STATUS_SUCCESS ATTR_VALUE_NVRAM_CONFIGURATION_MODE_7 ATTR_VALUE_CURRENT_CONFIGURATION_MODE_0");
    EXPECT_EQ(registerWrites(), std::vector<std::string>{"27000700000010000000"});
}

TEST_F(SEPSettingsRuns, ZoningSwitchedInOneRunIsReadInTheNext)
{
    startAs("zoning", "DCX600 Encl", "3.10");
    const char* SET = "OPERATION_WRITE_SET_SEP_ZONING";
    const char* READ = "OPERATION_READ_SEP_ZONING";
    const char* ZONING = "ATTR_NAME_ENABLE_SEP_ZONING";
    EXPECT_EQ(run(step(READ, {}, {ZONING})), "ATTR_VALUE_STATUS_SUCCESS ATTR_VALUE_ENABLE_SEP_ZONING_FALSE");
    EXPECT_EQ(run(step(SET, {{ZONING, "ATTR_VALUE_ENABLE_SEP_ZONING_TRUE"}}, {})), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(run(step(READ, {}, {ZONING})), "ATTR_VALUE_STATUS_SUCCESS ATTR_VALUE_ENABLE_SEP_ZONING_TRUE");
    EXPECT_EQ(run(step(SET, {{ZONING, "ATTR_VALUE_ENABLE_SEP_ZONING_FALSE"}}, {})), "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(run(step(READ, {}, {ZONING})), "ATTR_VALUE_STATUS_SUCCESS ATTR_VALUE_ENABLE_SEP_ZONING_FALSE");
    // Zoning on is saved mode 2, off saved mode 0.
    EXPECT_EQ(registerWrites(), (std::vector<std::string>{"27000200000010000000", "27000000000010000000"}));
}

#endif

}  // namespace

}  // namespace sep_settings_runs_test
