#include <gtest/gtest.h>

#include <cstring>

#include "commands/bmic_command.h"
#include "commands/payloads/controller_payloads.h"
#include "schema/physical_drive.h"
#include "testing/device_tree_builders.h"

namespace physical_drive_identify_test {

namespace {

using namespace TreeBuilders;

// A controller's BMIC side that records the one request it is sent and
// answers with a reply marked by the drive it was asked for.
class RecordingBMICDevice : public BMICDevice {
public:
    RecordingBMICDevice(bool bigEndian, bool answer) : m_bigEndian(bigEndian), m_answer(answer) {}

    bool bigEndianDriveIndex() const override { return m_bigEndian; }
    std::uint16_t maxLogicalDrives() const override { return 32; }
    std::uint16_t maxPhysicalDrives() const override { return 128; }
    bool send(BmicRequest& request) override
    {
        ++sends;
        opcode = request.opcode;
        parameter = request.parameter;
        unit = request.unit;
        dataLength = request.dataLength;
        direction = request.direction;
        if (request.dataBuffer != nullptr && request.dataLength > 120) {
            auto* bytes = static_cast<unsigned char*>(request.dataBuffer);
            bytes[120] = 2;  // bDeviceType: SAS
            bytes[102] = 9;  // bLastFailureReason
        }
        if (!m_answer)
            request.lowLevelStatus = 0x80000001u;
        return m_answer;
    }
    std::uint32_t transferSize(const std::uint8_t& code) override { return code == 0x15 ? m_size : 0; }
    void setTransferSize(const std::uint8_t& code, const std::uint32_t& size) override
    {
        if (code == 0x15)
            m_size = size;
    }

    int sends = 0;
    std::uint8_t opcode = 0;
    std::uint32_t parameter = 0;
    std::uint16_t unit = 0;
    std::uint32_t dataLength = 0;
    std::int32_t direction = -1;

private:
    bool m_bigEndian;
    bool m_answer;
    std::uint32_t m_size = 0;
};

DevicePtr controllerWithSAS(const Tree& tree, bool sas)
{
    Schema::ArrayController* controller = newController(sas ? "SAS" : "PLAIN");
    IDENTIFY_CONTROLLER identify{};
    // bMoreControllerFlags, bit 5: the SAS feature set.
    reinterpret_cast<unsigned char*>(&identify)[145] = sas ? 0x20 : 0x00;
    controller->updateIdentifyFlags(identify);
    return attach(tree.root(), controller);
}

TEST(PhysicalDriveIdentify, DriveNumberAndParameterByteOrder)
{
    const struct {
        const char* name;
        std::uint16_t index;
        bool sas;
        bool bigEndian;
        std::uint32_t parameter;
        std::uint8_t unitHigh;
    } rows[] = {
        {"sas", 300, true, false, 0x2C000000u, 1},
        {"not sas: plus 128", 300, false, false, 0xAC000000u, 1},
        {"sas big-endian", 300, true, true, 0x0000002Cu, 1},
        {"not sas big-endian", 300, false, true, 0x000000ACu, 1},
        {"first drive", 0, true, false, 0x00000000u, 0},
        {"wraps in 16 bits", 65500, false, false, 0x5C000000u, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Tree tree;
        const DevicePtr controller = controllerWithSAS(tree, row.sas);
        RecordingBMICDevice access(row.bigEndian, true);
        Common::copy_ptr<PHYSICAL_DRIVE_STATUS> response;
        const Core::OperationReturn result =
            Schema::PhysicalDrive::identifyPhysicalDrive(controller, access, row.index, response);
        EXPECT_TRUE(result.isSuccess());
        EXPECT_EQ(access.sends, 1);
        EXPECT_EQ(access.opcode, 0x15);
        EXPECT_EQ(access.direction, BmicDirection::DATA_IN);
        EXPECT_EQ(access.parameter, row.parameter);
        EXPECT_EQ(access.unit >> 8, row.unitHigh);
        EXPECT_EQ(access.dataLength, 2048u);
        ASSERT_EQ(response.size(), 2048u);
        EXPECT_STREQ(Schema::PhysicalDrive::interfaceText(response).c_str(), "ATTR_VALUE_INTERFACE_SAS");
        EXPECT_STREQ(Schema::PhysicalDrive::lastFailureReasonText(response->bLastFailureReason).c_str(),
                     "ATTR_VALUE_LAST_FAILURE_REASON_MEDIUM_ERROR_1");
    }
}

TEST(PhysicalDriveIdentify, FailureIsReportedAndTheBufferStillFilled)
{
    BmicCommand::setRetryPause([](unsigned) {});
    Tree tree;
    const DevicePtr controller = controllerWithSAS(tree, true);
    RecordingBMICDevice access(false, false);
    Common::copy_ptr<PHYSICAL_DRIVE_STATUS> response;
    const Core::OperationReturn result =
        Schema::PhysicalDrive::identifyPhysicalDrive(controller, access, 1, response);
    BmicCommand::setRetryPause(nullptr);
    EXPECT_FALSE(result.isSuccess());
    EXPECT_TRUE(result.hasAttribute("ATTR_NAME_LOW_LEVEL_STATUS"));
    EXPECT_EQ(response.size(), 2048u);
    EXPECT_EQ(access.sends, 1);
}

}  // namespace

}  // namespace physical_drive_identify_test
