// The direct SSD wear read on its own: the wear figures from hand-made wear
// records against hand-computed values, the supported-page lists, the
// filter, and a visit to a drive that is no SSD.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/attributes.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/ssd_information_read.h"
#include "schema/mod_root.h"
#include "schema/physical_drive.h"

namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace ssd_information_read_test {

namespace {

using Operations::ReadSSDInfo;
// Shared base-class handle, the form in which the filter and performOperation receive a drive
// below.
typedef Common::shared_ptr<Core::Device> Ptr;

// Stands for an attribute that is not there, so a row can demand absence in the same string
// comparison that checks a value. An attribute published as an empty string still reads
// differently.
const char* const ABSENT = "<absent>";

// Takes the attribute base class and not a drive, because the filter test passes a FilterReturn
// through it as well. The std::string is built inside the return expression, so the result does
// not depend on how long the value behind c_str() lives.
std::string text(const Core::AttributeSource& drive, const char* name)
{
    return drive.hasAttribute(name) ? drive.getValueString(name).c_str() : ABSENT;
}

// Three raw fields of a wear record and the five texts expected from them. The expected power-on
// hours need no column, since the test derives them from hours.
struct WearRow {
    const char* name;
    std::uint16_t hours;
    // In hundredths of a percent: 9700 stands for 97 %.
    std::uint16_t wear;
    // Just the value FFFF counts as full; the rows with 0 and FFFE expect the false value.
    std::uint16_t logFullField;
    // The published figure is not capped, unlike the u of the projection: 12345 gives 123.450000
    // here while the remaining days are worked out from 100.
    const char* utilization;
    // Whole days with the fraction cut off, not rounded: 1020.8 is expected as 1020. Absent when
    // hours or wear is 0, since the formula would then divide by zero.
    const char* remainingDays;
    // True up to and including 56 days, false from 57, and absent together with the remaining
    // days.
    const char* warning56;
    // Depends on wear alone once there is a projection: below 95 % none, from 95 % the 5-percent
    // value, from 98 % the 2-percent value. The pair 9499 and 9500 pins the lower edge.
    const char* utilizationWarning;
    const char* logFull;
};

// Remaining days = (100 - u) / ((u / hours) x 24), u = min(wear / 100, 100).
const WearRow WEAR_ROWS[] = {
    {"unwornDrivePublishesNoProjection", 1000, 0, 0, "0.000000", ABSENT, ABSENT, ABSENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    {"noHoursPublishesNoProjection", 0, 500, 0xFFFF, "5.000000", ABSENT, ABSENT, ABSENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_TRUE},
    // 123.45 % is capped at 100: nothing left.
    {"wornPastEnduranceIsCapped", 10, 12345, 0, "123.450000", "0",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_2PERCENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    // 3 / (0.097 x 24) = 1.29.
    {"ninetySevenPercent", 1000, 9700, 0, "97.000000", "1",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_5PERCENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    // 98 / (0.004 x 24) = 1020.8.
    {"twoPercent", 500, 200, 0, "2.000000", "1020",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_FALSE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_NONE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    // 96 / ((4 / 56) x 24) = 56 exactly, and 57 with one hour more.
    {"exactlyFiftySixDaysWarns", 56, 400, 0, "4.000000", "56",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_NONE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    {"fiftySevenDaysDoesNot", 57, 400, 0, "4.000000", "57",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_FALSE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_NONE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    // 5 / (0.95 x 24) = 0.22; 2 / (0.98 x 24) = 0.085.
    {"ninetyFiveIsFivePercent", 100, 9500, 0, "95.000000", "0",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_5PERCENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    {"justBelowNinetyFiveIsNone", 100, 9499, 0, "94.990000", "0",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_NONE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    {"ninetyEightIsTwoPercent", 100, 9800, 0, "98.000000", "0",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_2PERCENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    // 99.99 x 65535 / 0.24 = 27,303,519.375; a log-full field short of
    // FFFF is not full.
    {"largestHoursAndSmallestWear", 65535, 1, 0xFFFE, "0.010000", "27303519",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_FALSE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_NONE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
};

TEST(SsdWearFigures, FromTheWearRecord)
{
    for (const WearRow& row : WEAR_ROWS) {
        SCOPED_TRACE(row.name);
        // Zeroed for each row, so the bytes outside the three fields set below stay 0.
        std::uint8_t record[ReadSSDInfo::WEAR_RECORD_LENGTH] = {};
        // Big-endian fields, written byte by byte.
        record[18] = static_cast<std::uint8_t>(row.hours >> 8);
        // The cast keeps the low eight bits: 1000 hours is 03E8, so byte 18 holds 03 and byte 19
        // holds E8.
        record[19] = static_cast<std::uint8_t>(row.hours);
        record[26] = static_cast<std::uint8_t>(row.wear >> 8);
        record[27] = static_cast<std::uint8_t>(row.wear);
        record[28] = static_cast<std::uint8_t>(row.logFullField >> 8);
        record[29] = static_cast<std::uint8_t>(row.logFullField);
        // A new drive for each row. With a shared one, a projection published by one row could
        // still be there when another row expects it to be absent.
        Schema::PhysicalDrive drive(nullptr, 0, 0);
        ReadSSDInfo::publishWearFigures(drive, record);
        // Published even when there is no projection: the row without hours expects "0", not
        // absence.
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_ON_HOURS), std::to_string(row.hours));
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_UTILIZATION), row.utilization);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_REMAINING_DAYS_UNTIL_WEAROUT),
                  row.remainingDays);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_56DAY_WARNING), row.warning56);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_UTILIZATION_WARNING), row.utilizationWarning);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_LOG_FULL), row.logFull);
    }
}

TEST(SsdPageList, EveryMarkedCodeInAscendingOrderWithATrailingBlank)
{
    std::uint8_t map[ReadSSDInfo::PAGE_MAP_LENGTH] = {};
    // An empty map gives an empty text, without a lone blank.
    EXPECT_EQ(std::string(ReadSSDInfo::pageListText(map).c_str()), "");
    // Bits count from the lowest upwards, so a code is byte index x 8 + bit: byte 5, bit 7 is 47 =
    // 2f, and byte 6, bit 6 is 54 = 36.
    map[0] = 0x01;   // 00
    map[5] = 0x80;   // 2f
    map[6] = 0x40;   // 36
    map[31] = 0x80;  // ff
    // Two lower-case hex digits and a blank for each code, the last one included; a comparison
    // that trims the text would miss a change of this format.
    EXPECT_EQ(std::string(ReadSSDInfo::pageListText(map).c_str()), "00 2f 36 ff ");
}

TEST(SsdPageList, DirectoryWordsThatAreNotZero)
{
    // One 16-bit word per log address, low byte first: address n lies at bytes 2n and 2n + 1.
    std::uint8_t directory[ReadSSDInfo::ATA_DIRECTORY_LENGTH] = {};
    directory[0] = 1;             // word 0 counts like the others
    directory[2 * 0x04 + 1] = 1;  // the high byte alone
    // The amount in the word does not matter, only that it is not zero. Address B6 is 182, so it
    // becomes bit 6 of map byte 22.
    directory[2 * 0xB6] = 8;
    // Byte 511, the high half of the last word, so a conversion that stops one word or one byte
    // early loses ff.
    directory[2 * 0xFF + 1] = 0x80;
    std::uint8_t map[ReadSSDInfo::PAGE_MAP_LENGTH] = {};
    // Turns the directory into the same bit map that pageListText reads, so both kinds of source
    // end in one text format.
    ReadSSDInfo::directoryToPageMap(directory, map);
    EXPECT_EQ(std::string(ReadSSDInfo::pageListText(map).c_str()), "00 04 b6 ff ");
}

struct FilterRow {
    const char* name;
    const char* interface;  // null: no interface attribute
    bool available;
};

const FilterRow FILTER_ROWS[] = {
    {"sasSsd", StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD, true},
    {"sataSsd", StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD, true},
    {"spinningSas", StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS, false},
    {"spinningSata", StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA, false},
    {"noInterface", nullptr, false},
};

TEST(SsdReadFilter, OnlySolidStateInterfaces)
{
    ReadSSDInfo read;
    for (const FilterRow& row : FILTER_ROWS) {
        SCOPED_TRACE(row.name);
        // A new drive for each row, so the interface of an earlier row cannot reach the row that
        // has none.
        Ptr drive(new Schema::PhysicalDrive(nullptr, 0, 0));
        if (row.interface != nullptr)
            drive->publishAttribute(Core::AttributePair(StoragePhysicalDrive::ATTR_NAME_INTERFACE,
                                                        Core::AttributeValue(row.interface)));
        const Core::FilterReturn answer = read.getFilter()->apply(drive);
        EXPECT_EQ(answer.isAvailable(), row.available);
        // A refusal has to carry the not-applicable reason, and an acceptance must carry no reason
        // at all.
        EXPECT_EQ(text(answer, Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON),
                  row.available
                      ? ABSENT
                      : Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    }
}

TEST(SsdRead, NameKindAndPasses)
{
    ReadSSDInfo read;
    EXPECT_EQ(std::string(read.getName().c_str()), "OPERATION_READ_EXTENDED_INFO");
    EXPECT_EQ(read.getKind(), 0);
    EXPECT_EQ(read.getPhaseMask(), 7);
}

TEST(SsdRead, DriveOfAnotherInterfaceIsLeftAlone)
{
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    Ptr drive(new Schema::PhysicalDrive(nullptr, 0, 0));
    // The drive is hung below a root before the visit, as a device in a real tree would be.
    root->publishDevice(drive);
    drive->publishAttribute(
        Core::AttributePair(StoragePhysicalDrive::ATTR_NAME_INTERFACE,
                            Core::AttributeValue(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS)));
    // Counted after the interface is published, so the later comparison sees just what the visit
    // itself adds or removes.
    const std::size_t before = drive->attributeCount();
    Common::shared_ptr<Core::DeviceOperation> read(new ReadSSDInfo());
    const Core::OperationReturn result = drive->performOperation(read);
    // Being the wrong kind of drive is no error: the visit reports success and does nothing.
    EXPECT_TRUE(result.isSuccess());
    EXPECT_EQ(drive->attributeCount(), before);
    // The page list is looked up among the private attributes, so it gets its own check besides
    // the count.
    EXPECT_FALSE(drive->hasPrivateAttribute(StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED_LOG_PAGE_LIST));
}

}  // namespace

}  // namespace ssd_information_read_test
