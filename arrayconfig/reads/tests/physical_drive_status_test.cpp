// The drive status of the physical-drive read: the order in which the reply's
// failure, wear, support, transient, erase and predictive indications decide,
// and the mapping of the controller's erase word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/physical_drive_read.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"

namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace physical_drive_status_test {

namespace {

using Operations::ReadPhysicalDriveInfo;

// Gives "<absent>" for an attribute that was not published, so the tables below can express
// absence as a string.
std::string text(const Core::Device& drive, const char* name)
{
    return drive.hasAttribute(name) ? drive.getValueString(name).c_str() : "<absent>";
}

// Baseline reply that reaches the OK status: bit 0 of the device flags keeps it from counting as
// failed, and a nonzero block count keeps it from having an invalid size. Each test changes only
// what it is about.
PHYSICAL_DRIVE_STATUS workingDrive()
{
    PHYSICAL_DRIVE_STATUS reply{};
    reply.bDeviceFlags = 0x01;
    reply.dwTotalBlocks = 1000;
    return reply;
}

// One change to the baseline reply, the two inputs that come from outside the reply, and the
// expected decision.
struct StatusRow {
    const char* name;
    // Plain function pointer, so the lambdas in the table must not capture anything.
    void (*shape)(PHYSICAL_DRIVE_STATUS&);
    bool transient;
    bool bigDriveSupport;
    // Expected return value of publishStatusBeforeErase(): true when the status is left to the
    // erase query.
    bool eraseAsked;
    const char* status;  // expected when no erase is asked
};

// Several rows set two indications at once to fix which one wins. 0x0600 | 0x10 sets both wear
// bits and the erase bit on a transient drive, and wear still decides; 0x0200 without 0x0400 is
// ignored. For the predictive rule, 5 (binary 101) is not enough, while 7 (111) and 13 (1101) are:
// bits 0 and 2 need bit 1 or bit 3 beside them.
const StatusRow STATUS_ROWS[] = {
    {"working", [](PHYSICAL_DRIVE_STATUS&) {}, false, false, false, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
    {"failedSmart",
     [](PHYSICAL_DRIVE_STATUS& r) {
         r.bDeviceFlags = 0;
         // Reason 55 has a status of its own; the next row uses 54 to show that a neighbouring
         // reason gets the general failure.
         r.bLastFailureReason = 55;
     },
     false, false, false, StoragePhysicalDrive::ATTR_VALUE_STATUS_FAILED_DUE_TO_PSA},
    {"failedOther",
     [](PHYSICAL_DRIVE_STATUS& r) {
         r.bDeviceFlags = 0;
         r.bLastFailureReason = 54;
     },
     false, false, false, Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED},
    {"wearOutWinsOverEraseAndTransient", [](PHYSICAL_DRIVE_STATUS& r) { r.wExtraDeviceFlags = 0x0600 | 0x10; }, true,
     false, false, StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE},
    {"wearOutWithoutSsdInformation", [](PHYSICAL_DRIVE_STATUS& r) { r.wExtraDeviceFlags = 0x0200; }, false, false,
     false, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
    {"notSupportedWhateverSize",
     [](PHYSICAL_DRIVE_STATUS& r) {
         r.bQMASupport = 2;
         // A zero size would by itself give the invalid-size status, so this row proves that the
         // support check comes first.
         r.dwTotalBlocks = 0;
     },
     false, false, false, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED},
    {"transientBeforeErase", [](PHYSICAL_DRIVE_STATUS& r) { r.wExtraDeviceFlags = 0x10; }, true, false, false,
     StoragePhysicalDrive::ATTR_VALUE_STATUS_TRANSIENT_DATA_DRIVE},
    {"eraseReported",
     [](PHYSICAL_DRIVE_STATUS& r) {
         r.wExtraDeviceFlags = 0x10;
         // 7 would mean a predictive failure in a reply without the erase bit, so this row shows
         // that the erase is decided earlier.
         r.bMoreDeviceFlags = 7;
     },
     false, false, true, ""},
    {"predictiveBits0And2Only", [](PHYSICAL_DRIVE_STATUS& r) { r.bMoreDeviceFlags = 5; }, false, false, false,
     Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
    {"predictive7", [](PHYSICAL_DRIVE_STATUS& r) { r.bMoreDeviceFlags = 7; }, false, false, false,
     StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE},
    {"predictive13", [](PHYSICAL_DRIVE_STATUS& r) { r.bMoreDeviceFlags = 13; }, false, false, false,
     StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE},
    {"sizeZero", [](PHYSICAL_DRIVE_STATUS& r) { r.dwTotalBlocks = 0; }, false, false, false,
     StoragePhysicalDrive::ATTR_VALUE_STATUS_SIZE_NOT_VALID},
    {"bigSizeWithSupport",
     [](PHYSICAL_DRIVE_STATUS& r) {
         // With all 32 bits set and big-drive support, the 64-bit count decides. It is 0 here, so
         // the size is invalid.
         r.dwTotalBlocks = 0xFFFFFFFF;
         r.qwBIGTotalBlockCount = 0;
     },
     false, true, false, StoragePhysicalDrive::ATTR_VALUE_STATUS_SIZE_NOT_VALID},
    {"bigSizeWithoutSupport",
     [](PHYSICAL_DRIVE_STATUS& r) {
         // The same reply without big-drive support: the 32-bit value is taken as it stands, is
         // not zero, and the drive is OK.
         r.dwTotalBlocks = 0xFFFFFFFF;
         r.qwBIGTotalBlockCount = 0;
     },
     false, false, false, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
};

TEST(PhysicalDriveStatus, FirstHoldingRuleDecides)
{
    for (const StatusRow& row : STATUS_ROWS) {
        SCOPED_TRACE(row.name);
        Schema::PhysicalDrive drive(nullptr, 0, 0);
        // Transience is a private attribute of the drive and not part of the reply, so it must be
        // published before the status is decided.
        if (row.transient)
            drive.publishPrivateAttribute(Core::PrivateAttributePair(
                StoragePhysicalDrive::ATTR_NAME_TRANSIENT_DATA_DRIVE,
                Common::Any(
                    Common::string(StoragePhysicalDrive::ATTR_VALUE_TRANSIENT_DATA_DRIVE_TRUE))));
        PHYSICAL_DRIVE_STATUS reply = workingDrive();
        row.shape(reply);
        EXPECT_EQ(ReadPhysicalDriveInfo::publishStatusBeforeErase(drive, reply, row.bigDriveSupport), row.eraseAsked);
        // When an erase is reported, the final status comes from publishEraseProgress(), so there
        // is nothing to compare yet.
        if (!row.eraseAsked) {
            EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_STATUS), row.status);
        }
    }
}

TEST(PhysicalDriveStatus, UnsupportedDriveNamesTheReason)
{
    struct Row {
        std::uint8_t code;
        const char* reason;
    };
    // The reasons are compared as literal text, so the published value is the constant's name
    // itself. Code 6 shows the fallback to the unknown reason.
    const Row rows[] = {{2, "ATTR_VALUE_QMA_SUPPORT_SATA_DRIVE_NOT_SUPPORTED"},
                        {5, "ATTR_VALUE_QMA_SUPPORT_UNSUPPORTED_CONFIGURATION_DATA_ON_DRIVE"},
                        {6, "ATTR_VALUE_QMA_SUPPORT_UNKNOWN"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        Schema::PhysicalDrive drive(nullptr, 0, 0);
        PHYSICAL_DRIVE_STATUS reply = workingDrive();
        reply.bQMASupport = row.code;
        ReadPhysicalDriveInfo::publishStatusBeforeErase(drive, reply, false);
        EXPECT_EQ(text(drive, Interface::StorageMod::ArrayController::ATTR_NAME_QMA_SUPPORT), row.reason);
    }
}

// After a failed identify the device flags must not count. The zero reply gives the general
// failure; then reason 55 selects the PSA status although bit 0 says the drive works. Both calls
// use one drive, so the second status must also replace the first.
TEST(PhysicalDriveStatus, FailedIdentifyLooksOnlyAtTheFailureReason)
{
    Schema::PhysicalDrive drive(nullptr, 0, 0);
    PHYSICAL_DRIVE_STATUS reply{};
    ReadPhysicalDriveInfo::publishFailedIdentifyStatus(drive, reply);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_STATUS),
              Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED);
    reply.bLastFailureReason = 55;
    reply.bDeviceFlags = 0x01;
    ReadPhysicalDriveInfo::publishFailedIdentifyStatus(drive, reply);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_STATUS),
              StoragePhysicalDrive::ATTR_VALUE_STATUS_FAILED_DUE_TO_PSA);
}

// Packs the state from bit 0, the pattern from bit 5 and the percent from bit 8. eraseWord(2, 3,
// 40) is 0x02 | 0x60 | 0x2800 = 0x2862. Nothing is masked, so a state above 31 or a pattern above
// 7 would spill into the next field.
constexpr std::uint16_t eraseWord(unsigned state, unsigned pattern, unsigned percent)
{
    return static_cast<std::uint16_t>(state | pattern << 5 | percent << 8);
}

// One erase word, or a failed query, with the four attribute texts expected from it.
struct EraseRow {
    const char* name;
    // False stands for an erase query that failed; the drive is then still shown as erasing, but
    // with no erase status, pattern or percent.
    bool received;
    std::uint16_t word;
    const char* status;
    const char* eraseStatus;
    const char* pattern;
    const char* percent;
};

// Pattern and percent are published only for states 1 and 2: the completed row carries pattern 2
// and 100 percent, yet both must be absent. State 7 counts as erasing but also without them. The
// pattern number is not simply raised by one: 0 gives pattern 1 and 3 gives pattern 4, but 6 gives
// pattern 2.
const EraseRow ERASE_ROWS[] = {
    {"commandFailed", false, 0, StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, "<absent>",
     "<absent>", "<absent>"},
    {"queued", true, eraseWord(1, 0, 0), StoragePhysicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_ERASE,
     Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_STATUS_QUEUED_FOR_ERASE,
     StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_1, "0"},
    {"erasingPattern3Percent40", true, eraseWord(2, 3, 40),
     StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
     Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING,
     Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_PATTERN_4, "40"},
    {"erasingHighPatternAndPercent", true, eraseWord(2, 6, 127),
     StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
     Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING,
     Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_PATTERN_2, "127"},
    {"completed", true, eraseWord(3, 2, 100), StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_COMPLETED,
     Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_STATUS_COMPLETED, "<absent>", "<absent>"},
    {"failed", true, eraseWord(4, 0, 0), StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_FAILED,
     Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_STATUS_FAILED, "<absent>", "<absent>"},
    {"aborted", true, eraseWord(5, 0, 0), StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_ABORTED,
     Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_STATUS_ABORTED, "<absent>", "<absent>"},
    {"unknownStateCounts", true, eraseWord(7, 1, 5),
     StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
     Interface::StorageMod::LogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING, "<absent>", "<absent>"},
};

TEST(PhysicalDriveErase, WordMapsToStatusPatternAndPercent)
{
    for (const EraseRow& row : ERASE_ROWS) {
        SCOPED_TRACE(row.name);
        Schema::PhysicalDrive drive(nullptr, 0, 0);
        ReadPhysicalDriveInfo::publishEraseProgress(drive, row.received, row.word);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_STATUS), row.status);
        EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_STATUS), row.eraseStatus);
        EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_PATTERN), row.pattern);
        EXPECT_EQ(text(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE), row.percent);
    }
}

// The text comparison above cannot tell a byte from a wider integer. Here the typed access must
// return a non-null pointer, which it does only if the value was stored as an unsigned char.
TEST(PhysicalDriveErase, PercentKeepsItsByteType)
{
    Schema::PhysicalDrive drive(nullptr, 0, 0);
    ReadPhysicalDriveInfo::publishEraseProgress(drive, true, eraseWord(2, 0, 9));
    EXPECT_NE(drive.getAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE)
                  .getValue()
                  .get<unsigned char>(),
              nullptr);
}

// The first four bytes of the reply hold the offset of a table of 16-bit words, one per drive
// index. For index 3 and offset 64 the word starts at 64 + 2 * 3 = 70, low byte first, so bytes
// 0x42 and 0x28 read as 0x2842.
TEST(PhysicalDriveErase, WordIsFoundOnlyInsideTheReply)
{
    std::vector<std::uint8_t> reply(512, 0);
    const std::uint32_t offset = 64;
    std::memcpy(reply.data(), &offset, sizeof(offset));
    reply[64 + 2 * 3] = 0x42;
    reply[64 + 2 * 3 + 1] = 0x28;
    std::uint16_t word = 0;
    ASSERT_TRUE(ReadPhysicalDriveInfo::eraseWordOf(reply.data(), reply.size(), 3, word));
    EXPECT_EQ(word, 0x2842);
    // The last whole word fits; one byte further does not; an offset from a
    // damaged reply far beyond the buffer is refused.
    EXPECT_TRUE(ReadPhysicalDriveInfo::eraseWordOf(reply.data(), reply.size(), (512 - 64) / 2 - 1, word));
    // Index 224 would start at 64 + 448 = 512, the first byte after the reply.
    EXPECT_FALSE(ReadPhysicalDriveInfo::eraseWordOf(reply.data(), reply.size(), (512 - 64) / 2, word));
    // Largest possible offset. In 32-bit arithmetic, adding the two bytes of a word would wrap it
    // round to 1, which would look like a position inside the reply.
    const std::uint32_t hostile = 0xFFFFFFFF;
    std::memcpy(reply.data(), &hostile, sizeof(hostile));
    EXPECT_FALSE(ReadPhysicalDriveInfo::eraseWordOf(reply.data(), reply.size(), 0, word));
    // Three bytes are too few to hold even the offset, so the length must be checked before the
    // offset is read.
    EXPECT_FALSE(ReadPhysicalDriveInfo::eraseWordOf(reply.data(), 3, 0, word));
}

}  // namespace

}  // namespace physical_drive_status_test
