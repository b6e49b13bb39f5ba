#include "core/storage_registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/device_events.h"
#include "core/event_threads.h"
#include "core/operation_registry.h"
#include "testing/registration_test_support.h"

namespace storage_registration_test {

namespace {

// Records what the module hands to the command layer's status lists.
class RecordingStatusTarget : public Interface::StorageMod::StatusMappingTarget {
public:
    void addStatusMapping(std::uint16_t commandStatus, std::uint8_t scsiStatus, std::uint8_t senseKey,
                          std::uint8_t additionalSenseCode, std::uint8_t qualifier, const char* statusValue) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "pattern %04X %02X %02X %02X %02X %s", commandStatus, scsiStatus, senseKey,
                      additionalSenseCode, qualifier, statusValue);
        calls.push_back(text);
    }
    void addLowLevelStatusMapping(std::uint32_t lowLevelStatus, const char* statusValue) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "low-level %08X %s", lowLevelStatus, statusValue);
        calls.push_back(text);
    }

    std::vector<std::string> calls;
};

TEST(StorageRegistration, SecondRunChangesNoRegistry)
{
    RegistrationTest::runInFreshProcess([] {
        Interface::StorageMod::registerOperations();
        const unsigned int types = Core::OperationRegistry::deviceTypeCount();
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();
        const unsigned int sources = Core::EventSourceRegistry::entryCount();

        Interface::StorageMod::registerOperations();

        EXPECT_EQ(Core::OperationRegistry::deviceTypeCount(), types);
        EXPECT_EQ(Core::OperationRegistry::operationPairCount(), pairs);
        EXPECT_EQ(Core::OperationRegistry::creatorCount(), creators);
        EXPECT_EQ(Core::EventSourceRegistry::entryCount(), sources);
    });
}

TEST(StorageRegistration, RegistersTheDriverEventSourceOnce)
{
    RegistrationTest::runInFreshProcess([] {
        const unsigned int sources = Core::EventSourceRegistry::entryCount();
        Interface::StorageMod::registerOperations();
        Interface::StorageMod::registerOperations();
        EXPECT_EQ(Core::EventSourceRegistry::entryCount() - sources, 1u);

        Core::EventSourceRegistry::Entry* entry = nullptr;
        ASSERT_TRUE(Core::EventSourceRegistry::findEntry("EVENT_SOURCE_VEXMAR", entry));
        EXPECT_EQ(entry->instance, nullptr);
        EXPECT_EQ(entry->useCount, 0u);
        Core::EventSource* source = entry->creator->create();
        EXPECT_NE(dynamic_cast<EventSourceVexmar*>(source), nullptr);
        delete source;
    });
}

TEST(StorageRegistration, AddsTheFourStatusMappingsInOrder)
{
    RegistrationTest::runInFreshProcess([] {
        RecordingStatusTarget target;
        Interface::StorageMod::setStatusMappingTarget(&target);
        Interface::StorageMod::registerOperations();
        const std::vector<std::string> expected = {
            "pattern 00FF 02 05 24 FF ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB",
            "pattern 00FF 02 05 26 FF ATTR_VALUE_STATUS_INVALID_FIELD_IN_PARAMETER_LIST",
            "low-level 8000000D ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN",
            "low-level 8000000C ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_UNDERRUN",
        };
        EXPECT_EQ(target.calls, expected);

        // A second run hands the same four again; the command layer replaces
        // equal entries, so each stays once there.
        Interface::StorageMod::registerOperations();
        ASSERT_EQ(target.calls.size(), 8u);
        EXPECT_EQ(std::vector<std::string>(target.calls.begin() + 4, target.calls.end()), expected);
        Interface::StorageMod::setStatusMappingTarget(nullptr);
    });
}

}  // namespace

}  // namespace storage_registration_test
