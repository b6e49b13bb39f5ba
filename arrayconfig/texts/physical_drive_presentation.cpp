/*
 * Works out two display attributes of a physical drive and publishes them on the device: the
 * capacity it is sold as, in blocks, and a hint on how near its bay lies to the controller's cache
 * memory. The sold size comes from a table of known block counts, or is computed when the table
 * has no match. The hint needs the controller above the drive, found by climbing its parents.
 * Non-Brivane drives get the sold size alone.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/containers.h"
#include "interface/presentation_mod/physical_drive.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/non_brivane_physical_drive.h"
#include "schema/physical_drive.h"
#include "texts/presentation_operations.h"

namespace Operations {

namespace {

// Keys are the block counts as text, so a lookup matches the exact digits and not the numeric
// value.
typedef Common::map<Common::string, Common::string> BlockTable;

// Total block counts of drives whose sold size is known, and the block count
// of that size in 1024-based units.
const struct {
    // For example, 976773168 maps to 1048576000 blocks, which at 512 bytes each is 500 times 1024
    // cubed: a drive sold as 500 GB.
    const char* totalBlocks;
    const char* marketingBlocks;
} MARKETING_BLOCK_ROWS[] = {
    {"636508", "675840"},         {"644700", "675840"},         {"1082808", "1126400"},
    {"1091000", "1126400"},       {"2042808", "2202010"},       {"2051000", "2202010"},
    {"4110000", "4404020"},       {"8371888", "9017758"},       {"8377808", "9017758"},
    {"8380080", "9017758"},       {"8386000", "9017758"},       {"17765308", "19084088"},
    {"17765332", "19084088"},     {"71132960", "75497478"},     {"117210240", "125829120"},
    {"117231408", "125829120"},   {"143374738", "150994948"},   {"234441648", "251658240"},
    {"286749488", "306184198"},   {"292968750", "314572800"},   {"312581808", "335544320"},
    {"488397168", "524288000"},   {"585929308", "629145600"},   {"585937500", "629145600"},
    {"781250000", "838860800"},   {"879097968", "943718400"},   {"976773168", "1048576000"},
    {"1172123568", "1258291200"}, {"1465149168", "1572864000"}, {"1953525168", "2147483648"},
    {"3907029168", "4294967296"}, {"5860533168", "6442450944"},
};

constexpr double BYTES_PER_BLOCK = 512.0;
constexpr double DECIMAL_STEP = 1000.0;
constexpr double BINARY_STEP = 1024.0;
// The controller model whose bays 6 and 7 of box 0 lie farthest from and
// closest to its cache memory.
constexpr auto& HINTED_CONTROLLER_MODEL = Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_MAREVOLT;
constexpr char HINTED_BOX[] = "0";
constexpr char BAY_FARTHEST_FROM_MEMORY[] = "6";
constexpr char BAY_CLOSEST_TO_MEMORY[] = "7";

// The map is filled from the rows on the first call and kept for the life of the process; later
// calls find it non-empty and return the same object.
const BlockTable& marketingBlockTable()
{
    static BlockTable table;
    if (table.empty()) {
        for (const auto& row : MARKETING_BLOCK_ROWS) {
            table[Common::string(row.totalBlocks)] = Common::string(row.marketingBlocks);
        }
    }
    return table;
}

// The sold size of a drive the table does not know: its capacity in the
// largest 1000-based unit, cut after one decimal, taken in 1024-based units
// and rounded up to the next multiple of ten blocks.
Common::string computedMarketingBlocks(const Common::string& totalBlocks)
{
    double size = std::strtod(totalBlocks.c_str(), nullptr) * BYTES_PER_BLOCK;
    // A negative or non-finite count has no sold size; it counts as none.
    if (!(size >= 0.0) || size > 1e300) {
        size = 0.0;
    }
    int steps = 0;
    // Counts the divisions so that the same number of 1024 steps can be applied afterwards.
    // 1000000 blocks are 512000000 bytes, which gives 512 after two steps.
    while (size >= DECIMAL_STEP) {
        size /= DECIMAL_STEP;
        ++steps;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%f", size);
    // Cutting the text after one decimal truncates where printing with "%.1f" would round:
    // 500.107862 becomes "500.1", and 500.19 would as well.
    char* point = std::strchr(text, '.');
    if (point != nullptr && point[1] != '\0') {
        point[2] = '\0';
    }
    double blocks = std::strtod(text, nullptr);
    for (int i = 0; i < steps; ++i) {
        blocks *= BINARY_STEP;
    }
    // Back from bytes to blocks: 512.0 taken up two 1024 steps and divided by 512 is 1048576
    // blocks.
    blocks *= 1.0 / BYTES_PER_BLOCK;
    // A count beyond 64 bits (only a corrupt total can give one) is held at
    // the largest multiple of ten instead of being converted with undefined
    // behaviour or wrapping to a tiny size when rounded up.
    constexpr double LARGEST_COUNT = 18446744073709551615.0;
    // UINT64_MAX ends in 5, so this is that value less 5.
    constexpr uint64_t LARGEST_ROUNDED = UINT64_MAX - UINT64_MAX % 10;
    // As a double the limit is rounded to 2 to the power of 64, so each value that passes the test
    // fits the integer type.
    const uint64_t whole = blocks >= LARGEST_COUNT ? UINT64_MAX : static_cast<uint64_t>(blocks);
    // A count that is already a multiple of ten still moves up by ten: 1048576 gives 1048580,
    // 1048580 would give 1048590, and a total of 0 gives 10.
    const uint64_t rounded = whole >= LARGEST_ROUNDED - 10 ? LARGEST_ROUNDED : whole - whole % 10 + 10;
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(rounded));
    return Common::string(text);
}

}  // namespace

Core::OperationReturn ReadPhysicalDrivePresentation::visit(Schema::PhysicalDrive& device)
{
    const Common::shared_ptr<Core::Device> drive = device.getSharedThis();
    publishName(device, Interface::PresentationMod::PhysicalDrive::ATTR_NAME_MARKETING_BLOCKS, marketingBlocks(drive));
    return publishName(device, Interface::PresentationMod::PhysicalDrive::ATTR_NAME_LOCATION_HINT, locationHint(drive));
}

Core::OperationReturn ReadPhysicalDrivePresentation::visit(Schema::NonBrivanePhysicalDrive& device)
{
    return publishName(device, Interface::PresentationMod::PhysicalDrive::ATTR_NAME_MARKETING_BLOCKS,
                       marketingBlocks(device.getSharedThis()));
}

Common::string ReadPhysicalDrivePresentation::getName() const
{
    return Interface::PresentationMod::PhysicalDrive::OPERATION_READ_PHYSICAL_DRIVE_PRESENTATION;
}

// A drive without a total block count gets an empty text, which is published like a size; a total
// of "0" is computed instead.
Common::string ReadPhysicalDrivePresentation::marketingBlocks(const Common::shared_ptr<Core::Device>& drive)
{
    const BlockTable& table = marketingBlockTable();
    if (!drive->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS)) {
        return Common::string();
    }
    const Common::string total = drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS);
    const BlockTable::const_iterator row = table.find(total);
    return row != table.end() ? row->second : computedMarketingBlocks(total);
}

// Gives a hint when three things hold: the nearest array controller above the drive is the hinted
// model, the drive has both box and bay, and the box is "0". Bays other than 6 and 7 get the value
// for no hint.
Common::string ReadPhysicalDrivePresentation::locationHint(const Common::shared_ptr<Core::Device>& drive)
{
    Common::shared_ptr<Core::Device> controller = drive->getParent();
    // The climb passes over nodes in between, such as enclosures, and leaves the pointer empty
    // when the root is reached without a match.
    while (controller && !controller->hasAttributeWithValue(
                             Interface::QORLMod::Device::ATTR_NAME_TYPE,
                             Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
        controller = controller->hasParent() ? controller->getParent() : Common::shared_ptr<Core::Device>();
    }
    // The empty pointer is tested first because the conditions after it dereference the
    // controller.
    if (!controller ||
        !controller->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME,
                                           HINTED_CONTROLLER_MODEL) ||
        !drive->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_BOX) ||
        !drive->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_BAY) ||
        drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_BOX) != HINTED_BOX) {
        return Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_NONE;
    }
    const Common::string bay = drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_BAY);
    if (bay == BAY_FARTHEST_FROM_MEMORY) {
        return Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_FARTHEST_FROM_MEMORY;
    }
    if (bay == BAY_CLOSEST_TO_MEMORY) {
        return Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_CLOSEST_TO_MEMORY;
    }
    return Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_NONE;
}

}  // namespace Operations
