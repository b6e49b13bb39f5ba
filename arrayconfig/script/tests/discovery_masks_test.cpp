// The capture's discovery set-up: the allow list and the offline switch it
// hands the root device, and the program run end to end against the
// driver-library stand-in with discovery in place.
#include "script/discovery_masks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/device_factory.h"
#include "discovery/allowed_controller_discovery.h"
#include "discovery/capability_mask.h"
#include "testing/program_process.h"
#include "testing/registration_test_support.h"
#include "schema/mod_root.h"
#include "script/capture_model.h"
#include "script_model_devices.h"

namespace discovery_masks_test {

namespace {

using Operations::WriteAllowedControllerDiscovery;
using program_test::readFile;
using program_test::TemporaryDirectory;

TEST(DiscoveryMasksTest, RootWithoutTheOperationsIsLeftAlone)
{
    const Common::shared_ptr<Core::Device> root(new ScriptModelTest::TestDevice());
    maskControllers(root, "VXWZRQSCRIPTING");
    enableOfflineCapabilityMask(root);
    EXPECT_TRUE(WriteAllowedControllerDiscovery::isControllerAllowed("ATTR_VALUE_CONTROLLER_NAME_QUILLAN"))
        << "the start-up state lets every model pass";
    EXPECT_FALSE(Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableOfflineSupport);
}

TEST(DiscoveryMasksTest, TheProgramsAllowListAndOfflineSwitchReachTheRoot)
{
    RegistrationTest::runInFreshProcess([] {
        Schema::installRootMaker();
        ConfigCapture::setupOperations();
        const Common::shared_ptr<Core::Device> root = Core::DeviceFactory().getRoot();
        ASSERT_FALSE(root.isNull());
        for (const char* application : {"VXWZRQSCRIPTING", ""}) {
            maskControllers(root, application);
            EXPECT_TRUE(WriteAllowedControllerDiscovery::isControllerAllowed("ATTR_VALUE_CONTROLLER_NAME_ORVANTE"));
            EXPECT_TRUE(
                WriteAllowedControllerDiscovery::isStorageSystemAllowed("ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON"));
            EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerAllowed("ATTR_VALUE_CONTROLLER_NAME_QUILLAN"));
            EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerAllowed("ATTR_VALUE_CONTROLLER_NAME_GENERIC"));
            EXPECT_FALSE(
                WriteAllowedControllerDiscovery::isControllerAllowed("ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON"));
            const auto operation = root->getOperation("OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY");
            EXPECT_TRUE(operation->argumentsBegin() == operation->argumentsEnd()) << "no entry stays behind";
        }
        EXPECT_FALSE(Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableOfflineSupport);
        enableOfflineCapabilityMask(root);
        EXPECT_TRUE(Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableOfflineSupport);
    });
}

#ifdef KRNVXM_DIRECTORY
// The stand-in's fixtures, beside the simulator's sources.
std::string fixture(const char* name)
{
    return std::string(ARRAYCONFIG_SOURCE_DIR) + "/simulator/fixtures/" + name;
}

class DiscoveryRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : VARIABLES) {
            const char* value = std::getenv(name);
            m_saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        for (const char* name : {"KRNVXM_STATE", "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"})
            ::unsetenv(name);
        ::setenv("LD_LIBRARY_PATH", KRNVXM_DIRECTORY, 1);
        ::setenv("KRNVXM_LOG", m_log.file("commands.log").c_str(), 1);
        ::setenv("KRNVXM_FIXTURE", fixture("discovery_local.json").c_str(), 1);
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                ::setenv(VARIABLES[i], m_saved[i]->c_str(), 1);
            else
                ::unsetenv(VARIABLES[i]);
        }
    }

    static constexpr const char* VARIABLES[] = {"LD_LIBRARY_PATH", "KRNVXM_LOG",    "KRNVXM_FIXTURE",
                                                "KRNVXM_STATE",    "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS"};
    std::vector<std::optional<std::string>> m_saved;
    TemporaryDirectory m_log;
};

TEST_F(DiscoveryRunTest, CaptureHoldsTheAllowedControllers)
{
    TemporaryDirectory directory;
    const program_test::Outcome outcome = program_test::runProgram({"-c", "out.ini"}, directory.path());
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    const std::string capture = readFile(directory.file("out.ini"));
    // The names in the string mapper's display words.
    EXPECT_NE(capture.find("Brivane RC Orvante, FirmwareVersion 7.00"), std::string::npos) << capture;
    EXPECT_NE(capture.find("Brivane RC Grantholm"), std::string::npos) << capture;
    EXPECT_EQ(capture.find("Quillan"), std::string::npos) << "the model outside the allow list is not captured";
}

TEST_F(DiscoveryRunTest, FailedCommandDuringDiscoveryReachesTheErrorFile)
{
    // Every IDENTIFY CONTROLLER to the second controller fails with a medium
    // error, its firmware read among them.
    ::setenv(
        "KRNVXM_FAULTS",
        R"([{"code": "0x8001", "opcode": "0x11", "target": "ctlB", "count": 0, "sense_key": 3, "asc": "0x11", "ascq": 0}])",
        1);
    TemporaryDirectory directory;
    const program_test::Outcome outcome = program_test::runProgram({"-c", "out.ini"}, directory.path());
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 3002 % 256);
    EXPECT_EQ(readFile(directory.file("error.ini")),
              "ERROR: (3002) Command Failed, Discovery of the controllers failed\n");
}
#endif

} // namespace

}  // namespace discovery_masks_test
