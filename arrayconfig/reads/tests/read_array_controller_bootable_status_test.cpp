// The bootable-status read against boot-record tables written byte by byte
// here: 8-byte records, bytes 0-3 the big-endian identifier, byte 4 the
// controller's slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/rom_variables.h"
#include "core/attributes.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "reads/read_array_controller_bootable_status.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"

namespace read_array_controller_bootable_status_test {

namespace {

using Operations::ReadArrayControllerBootableStatus;

// Builds a boot-record table in memory, installs it as the process-wide ROM variable store, and
// checks what the bootable-status operation answers for a controller with a given slot and board
// identifier. Each row of the tests creates its own BootRecords first and a fresh device second,
// so the store is in place before the filter or the read runs. One test follows the operation
// through filter, run and published attribute; the other stops at the filter and compares the
// reason it gives for refusing. Since the store is a single global pointer, two BootRecords must
// not be alive at once.
struct Record {
    std::uint32_t identifier;
    std::uint8_t slot;
};

// The ROM variables of a machine whose boot-record table holds the records.
class BootRecords : public Common::RomVariableStore {
public:
    BootRecords(bool supported, std::vector<Record> records) : m_supported(supported)
    {
        // Clearing first leaves the bytes not set below, and every record after the last one
        // given, at zero. An empty list therefore yields an all-zero table.
        std::memset(m_table, 0, sizeof(m_table));
        for (std::size_t i = 0; i < records.size(); ++i) {
            // With 8-byte records, the second record of a row starts at offset 8. The list has to
            // fit into TABLE_SIZE; the rows here use two records at most.
            unsigned char* record = m_table + i * Common::BootUtils::RECORD_SIZE;
            // Shifting writes the identifier in big-endian order whatever the host's byte order:
            // 0x15900103 becomes 15 90 01 03.
            record[0] = static_cast<unsigned char>(records[i].identifier >> 24);
            record[1] = static_cast<unsigned char>(records[i].identifier >> 16);
            record[2] = static_cast<unsigned char>(records[i].identifier >> 8);
            record[3] = static_cast<unsigned char>(records[i].identifier);
            record[4] = records[i].slot;
            record[7] = 1;
        }
        // Drops what BootUtils may hold from an earlier row, so that the next lookup has to come
        // to this store.
        Common::BootUtils::invalidate();
        Common::setRomVariableStore(this);
    }
    ~BootRecords() override
    {
        // The global pointer must be cleared before this object goes away, or later reads would
        // reach a destroyed store. The second invalidation keeps this row's table from outliving
        // it.
        Common::setRomVariableStore(nullptr);
        Common::BootUtils::invalidate();
    }
    bool supportsVariables() override { return m_supported; }
    // Answers with the same table for any variable name. The copy is limited to the smaller of the
    // two sizes, so a longer buffer keeps its remaining bytes unchanged.
    Common::RomStatus read(const char*, void* data, size_t length) override
    {
        std::memcpy(data, m_table, std::min(length, sizeof(m_table)));
        return Common::RomStatus::Success;
    }
    Common::RomStatus write(const char*, const void*, size_t) override { return Common::RomStatus::Success; }

private:
    bool m_supported;
    unsigned char m_table[Common::BootUtils::TABLE_SIZE];
};

constexpr std::uint32_t BOARD = 0x15900103;
constexpr std::uint32_t SLOT_SUFFIX_BOARD = 0x1590010A;

// Makes a controller without a driver handle, which is enough because the answer comes from
// attributes and the ROM table. The subsystem identifier is published as decimal text: 0x15900103
// becomes "361758979".
Common::shared_ptr<Core::Device> controller(const char* slot, std::uint32_t subsystem)
{
    Common::shared_ptr<Core::Device> device(new Schema::ArrayController(nullptr, false, 32, 128, "boot"));
    device->publishAttribute(
        Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_SLOT, Core::AttributeValue(slot)));
    device->publishAttribute(Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_SUBSYSTEM_ID,
                                                 Core::AttributeValue(std::to_string(subsystem).c_str())));
    return device;
}

// The slot text has to be reduced to one byte before it can equal byte 4 of a record. "31" loses
// its last character only on SLOT_SUFFIX_BOARD and gives 3, "1A" stops at the letter and gives 1,
// and 300 - 256 leaves 44. A match in the second record still yields false.
TEST(ControllerBootableStatus, FirstRecordDecides)
{
    const struct {
        const char* name;
        const char* slot;
        std::uint32_t subsystem;
        std::vector<Record> records;
        const char* expected;
    } rows[] = {
        {"slot and id of the first record",
         "3",
         BOARD,
         {{BOARD, 3}},
         Interface::StorageMod::ArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_TRUE},
        {"another slot in the first record",
         "3",
         BOARD,
         {{BOARD, 4}},
         Interface::StorageMod::ArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_FALSE},
        {"matching record in second place",
         "3",
         BOARD,
         {{0x40300E11, 1}, {BOARD, 3}},
         Interface::StorageMod::ArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_FALSE},
        {"trailing character of that board dropped",
         "31",
         SLOT_SUFFIX_BOARD,
         {{SLOT_SUFFIX_BOARD, 3}},
         Interface::StorageMod::ArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_TRUE},
        {"one character of that board stays",
         "3",
         SLOT_SUFFIX_BOARD,
         {{SLOT_SUFFIX_BOARD, 3}},
         Interface::StorageMod::ArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_TRUE},
        {"1A parses as 1",
         "1A",
         BOARD,
         {{BOARD, 1}},
         Interface::StorageMod::ArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_TRUE},
        {"300 kept in 8 bits is 44",
         "300",
         BOARD,
         {{BOARD, 44}},
         Interface::StorageMod::ArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_TRUE},
    };
    for (const auto& row : rows) {
        // Declared inside the loop, so its destructor uninstalls this table before the next row
        // installs another.
        BootRecords rom(true, row.records);
        const auto device = controller(row.slot, row.subsystem);
        Common::shared_ptr<Core::DeviceOperation> read(new ReadArrayControllerBootableStatus());
        // The filter must accept the controller even in the rows that end in false: not being the
        // boot controller is an answer, not a refusal.
        EXPECT_TRUE(read->getFilter()->apply(device).isAvailable()) << row.name;
        EXPECT_TRUE(device->performOperation(read).isSuccess()) << row.name;
        EXPECT_EQ(device->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_IS_BOOT_CONTROLLER).c_str(),
                  std::string(row.expected))
            << row.name;
    }
}

// Each row spoils one condition and leaves the others usable, so the reason can be traced to that
// condition. Missing ROM variable support has a reason of its own; the three controller-related
// cases share "not applicable".
TEST(ControllerBootableStatus, FilterRefusesWithoutVariablesOrAUsableSlot)
{
    const struct {
        const char* name;
        bool supported;
        const char* slot;  // null: no slot attribute
        bool cabinet;
        const char* reason;
    } rows[] = {
        {"no ROM variables", false, "3", false,
         Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_EV_NOT_SUPPORTED},
        {"no slot", true, nullptr, false,
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
        {"slot unknown", true, Interface::StorageMod::ArrayController::ATTR_VALUE_SLOT_UNKNOWN, false,
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
        {"cabinet controller", true, "3", true,
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
    };
    for (const auto& row : rows) {
        BootRecords rom(row.supported, {});
        // A null slot cannot be passed on as text, so the device is built with an empty slot and
        // the attribute is then removed. That tests an absent attribute rather than an empty one.
        const auto device = controller(row.slot == nullptr ? "" : row.slot, BOARD);
        if (row.slot == nullptr)
            device->unpublishAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_SLOT);
        if (row.cabinet)
            device->publishAttribute(Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_CABINET,
                                                         Core::AttributeValue("1")));
        const Core::FilterReturn answer = ReadArrayControllerBootableStatus().getFilter()->apply(device);
        EXPECT_FALSE(answer.isAvailable()) << row.name;
        EXPECT_EQ(
            answer.getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON).c_str(),
            std::string(row.reason))
            << row.name;
    }
}

}  // namespace

}  // namespace read_array_controller_bootable_status_test
