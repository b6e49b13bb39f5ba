#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json_values.h"

// The configuration a controller (or a storage system) holds: its physical
// drives and its arrays with their logical drives, as the fixture gives them.
namespace StandIn::Configuration {

// Physical-drive indexes are bits of the 32- and 128-drive maps. A controller
// that claims more indexes answers the extended drive-present map as well,
// but its drives still have indexes below 128.
constexpr std::uint64_t MAX_DRIVE_INDEX = 127;
constexpr std::uint32_t BLOCK_SIZE = 512;

// How a RAID level is told to the program: the fault-tolerance code, the
// distribution mode and the number of drives consumed for fault tolerance.
struct RaidGeometry {
    std::uint8_t faultToleranceMode = 0;
    std::uint8_t distributionMode = 0;
    std::uint16_t drivesConsumed = 0;
    std::uint8_t parityGroups = 0;
};

// Throws a FixtureError for an unknown level or a drive count it cannot use.
RaidGeometry raidGeometry(const std::string& raid, std::size_t driveCount, std::uint64_t parityGroups);

// Everything about one logical drive that its payloads report.
struct LogicalDriveView {
    const Json* logicalDrive = nullptr;
    const Json* array = nullptr;
    std::uint16_t number = 0;
    RaidGeometry geometry;
    std::vector<std::uint64_t> drives;  // data-drive indexes of its array
    std::vector<std::uint64_t> spares;
    std::uint64_t blocks = 0;
    std::uint64_t blocksPerDrive = 0;
    std::uint64_t dataOffset = 0;  // blocks on each drive before this logical drive
};

std::vector<LogicalDriveView> logicalDrives(const Json& domain);
// The blocks a logical drive of `usable` blocks takes on each of its drives:
// whole stripes, and a partly filled last row of stripes takes a whole stripe
// on every drive.
std::uint64_t blocksPerDrive(std::uint64_t usable, std::uint16_t stripe, std::uint16_t dataDrives);

std::optional<LogicalDriveView> findLogicalDrive(const Json& domain, std::uint64_t number);
// The document entry of the logical drive with that number, for commands that
// change it in place; null when no array holds it.
Json* logicalDriveEntry(Json& domain, std::uint64_t number);
std::vector<std::uint64_t> physicalDriveIndexes(const Json& domain);

// Checks that drive indexes are unique and in range, that arrays name existing
// drives, that no drive serves two arrays, and that logical-drive numbers are
// unique. Throws a FixtureError naming `where`.
void check(const Json& domain, const std::string& where);

}  // namespace StandIn::Configuration
