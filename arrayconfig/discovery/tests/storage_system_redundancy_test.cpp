// A controller path's activity and slot flag from the remote controller's
// redundancy record, for every kind of controller mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "commands/payloads/controller_payloads.h"
#include "discovery/storage_system_discovery.h"

namespace storage_system_redundancy_test {

namespace {

// Answers SENSE REDUNDANT PARAMETER with the given mode, status and slot
// flags, or fails every command.
class RedundancyAnswer : public BMICDevice {
public:
    RedundancyAnswer(bool answers, std::uint8_t mode, std::uint8_t status, std::uint8_t slotFlags)
        : m_answers(answers), m_mode(mode), m_status(status), m_slotFlags(slotFlags)
    {
    }
    bool bigEndianDriveIndex() const override { return true; }
    std::uint16_t maxLogicalDrives() const override { return 32; }
    std::uint16_t maxPhysicalDrives() const override { return 128; }
    bool send(BmicRequest& request) override
    {
        if (!m_answers) {
            request.lowLevelStatus = 0x80000005;
            return false;
        }
        REDUNDANT_CONTROLLER_PARAMETERS parameters{};
        parameters.bCurrentControllerMode = m_mode;
        parameters.bControllerStatus = m_status;
        parameters.bSlotControlFlags = m_slotFlags;
        parameters.dwTotalStructureLength = sizeof parameters;
        std::memcpy(request.dataBuffer, &parameters, std::min<std::size_t>(request.dataLength, sizeof parameters));
        return true;
    }
    std::uint32_t transferSize(const std::uint8_t&) override { return sizeof(REDUNDANT_CONTROLLER_PARAMETERS); }
    void setTransferSize(const std::uint8_t&, const std::uint32_t&) override {}

private:
    bool m_answers;
    std::uint8_t m_mode, m_status, m_slotFlags;
};

TEST(StorageSystemRedundancy, ModeAndStatusDecideWhichPathLeads)
{
    struct Case {
        const char* what;
        RedundancyAnswer answer;
        bool active, slot;
    };
    const Case cases[] = {
        {"no mode", {true, 0x00, 0x00, 0x01}, true, true},
        {"asymmetric active-active", {true, 0x08, 0x00, 0x00}, true, false},
        {"symmetric active-active", {true, 0x10, 0x00, 0x00}, true, false},
        {"active-standby, the active one", {true, 0x01, 0x04, 0x00}, true, false},
        {"active-standby, the standby one", {true, 0x01, 0x00, 0x03}, false, true},
        {"primary-secondary, secondary", {true, 0x02, 0x08, 0x00}, false, false},
        {"another mode", {true, 0x04, 0x04, 0x00}, false, false},
        {"a failed command reads as no mode", {false, 0x01, 0x00, 0x01}, true, false},
    };
    for (const Case& c : cases) {
        RedundancyAnswer answer = c.answer;
        bool active = false;
        bool slot = true;
        Operations::DiscoverStorageSystem::senseRedundancyState(answer, active, slot);
        EXPECT_EQ(active, c.active) << c.what;
        EXPECT_EQ(slot, c.slot) << c.what;
    }
}

}  // namespace

}  // namespace storage_system_redundancy_test
