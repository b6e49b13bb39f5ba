#include "replies.h"

#include <gtest/gtest.h>

#include "state_store.h"
#include "testing/test_support.h"

namespace replies_test {

using namespace StandIn;
using StandInTest::get;
using StandInTest::text;

namespace {

Json fixture(const std::string& name) {
    std::string source;
    return StateStore::load(StandInTest::fixturePath(name), "", source);
}

std::vector<std::uint8_t> record(const Json& document, const ObjectModel& model, const std::string& id,
                                 std::uint32_t infoClass) {
    const auto bytes = Replies::infoRecord(document, *model.find(model.handleOf(id)), infoClass);
    EXPECT_TRUE(bytes.has_value()) << id << " class " << infoClass;
    return bytes.value_or(std::vector<std::uint8_t>{});
}

TEST(InfoRecords, HostDeviceRecordCarriesBusLocationAndSubsystem) {
    const Json document = fixture("raid_levels.json");
    ObjectModel model;
    model.build(document);
    const auto host = record(document, model, "slot3", Replies::InfoClass::HOST_DEVICE);
    ASSERT_EQ(host.size(), 624u);
    EXPECT_EQ(get(host.data(), 0, 4), 2u);           // PCI
    EXPECT_EQ(get(host.data(), 4, 4), 1u);           // slot form
    EXPECT_EQ(get(host.data(), 8, 2), 3u);           // slot
    EXPECT_EQ(get(host.data(), 28, 4), 0x15900103u);  // PCI subsystem identifier
    EXPECT_EQ(host[34], 5);                          // bus
    EXPECT_EQ(get(host.data(), 616, 2), 0xFFu);      // no blade slot
    const auto capability = record(document, model, "slot3", Replies::InfoClass::DRIVER_CAPABILITY);
    ASSERT_EQ(capability.size(), 12u);
    EXPECT_EQ(capability[8] & 0x02, 0x02);
}

TEST(InfoRecords, FibreAndRemoteDeviceRecords) {
    const Json document = fixture("external_storage.json");
    ObjectModel model;
    model.build(document);
    const auto fibre = record(document, model, "fc0", Replies::InfoClass::FIBRE_DEVICE);
    ASSERT_EQ(fibre.size(), 24u);
    EXPECT_EQ(fibre[0], 0x50);
    EXPECT_EQ(fibre[7], 0x1A);
    EXPECT_EQ(fibre[15], 0x18);
    const auto remote = record(document, model, "vault1-B@fc0", Replies::InfoClass::REMOTE_DEVICE);
    ASSERT_EQ(remote.size(), 76u);
    EXPECT_EQ(get(remote.data(), 0, 2), 12u);
    EXPECT_EQ(remote[2], 4);  // fibre
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(remote.data()) + 11, 16), "VXW VAULT 2040  ");
    EXPECT_EQ(remote[32], 1);  // the controller's own port overrides the system's
    EXPECT_FALSE(Replies::infoRecord(document, *model.find(model.handleOf("fc0")), Replies::InfoClass::REMOTE_DEVICE));
}

TEST(InfoRecords, DriveNumbersAndTheLogicalDriveRecord) {
    Json document = fixture("raid_levels.json");
    document["controllers"][0]["arrays"][1]["logical_drives"][0]["remote"] = true;
    document["controllers"][0]["arrays"][1]["logical_drives"][0]["in_use"] = false;
    document["controllers"][0]["arrays"][1]["logical_drives"][0]["logical_drive_record"] = {{"access_name", "vol-1"}};
    ObjectModel model;
    model.build(document);
    EXPECT_EQ(get(record(document, model, "slot3:pd9", Replies::InfoClass::OBJECT_NUMBER).data(), 0, 4), 9u);
    EXPECT_EQ(get(record(document, model, "slot3:ld2", Replies::InfoClass::OBJECT_NUMBER).data(), 0, 4), 2u);
    const auto ld = record(document, model, "slot3:ld1", Replies::InfoClass::LOGICAL_DRIVE);
    ASSERT_EQ(ld.size(), 328u);
    EXPECT_EQ(text(ld.data(), 0, 24), "vol-1");
    EXPECT_EQ(get(ld.data(), 24, 2), 0u);  // not in use
    EXPECT_EQ(ld[26], 0x60);               // unique identifier, first byte first
    EXPECT_EQ(ld[41], 0x12);
    EXPECT_NE(ld[66], 0);  // remote
    const auto other = record(document, model, "slot3:ld3", Replies::InfoClass::LOGICAL_DRIVE);
    EXPECT_EQ(get(other.data(), 24, 2), 1u);
    EXPECT_EQ(other[66], 0);
}

TEST(ControllerPayloads, IdentifyDerivesDriveMapsAndCounts) {
    const Json document = fixture("raid_levels.json");
    const Json& controller = document["controllers"][0];
    const auto identify = Replies::identifyController(controller, controller);
    ASSERT_EQ(identify.size(), 512u);
    EXPECT_EQ(identify[0], 4);                             // configured logical drives
    EXPECT_EQ(get(identify.data(), 18, 4), 0x0FFFu);       // twelve drives present
    EXPECT_EQ(identify[54], 0xFF);                          // the 128-drive map holds them too
    EXPECT_EQ(identify[55], 0x0F);
    EXPECT_EQ(text(identify.data(), 5, 4), "5.10");
    EXPECT_EQ(get(identify.data(), 152, 2), 32u);
    EXPECT_EQ(get(identify.data(), 156, 2), 128u);
    EXPECT_EQ(get(identify.data(), 196, 4), 512u);
    EXPECT_EQ(text(identify.data(), 208, 16), "KR840ar");
}

TEST(ControllerPayloads, StorageSystemControllersShareTheSystemAndKeepTheirOwnMembers) {
    const Json document = fixture("external_storage.json");
    const Json& system = document["storage_systems"][0];
    const auto first = Replies::subsystemParameters(system, system["controllers"][0]);
    const auto second = Replies::subsystemParameters(system, system["controllers"][1]);
    ASSERT_EQ(first.size(), 1600u);
    EXPECT_EQ(text(first.data(), 4, 32), "SGV2040X17Q");
    EXPECT_EQ(text(second.data(), 4, 32), "SGV2040X17Q");
    EXPECT_EQ(text(first.data(), 44, 32), "PVA2040A0001");
    EXPECT_EQ(text(second.data(), 44, 32), "PVA2040B0002");
    EXPECT_EQ(get(first.data(), 704, 4), 1600u);
    const auto redundant = Replies::redundantParameters(system, system["controllers"][0]);
    EXPECT_EQ(redundant[1], 16);  // symmetric active-active
    EXPECT_EQ(redundant[2], 4);
    EXPECT_EQ(redundant[8], 1);
    EXPECT_EQ(get(redundant.data(), 140, 4), 512u);
}

// One row per logical drive of the fixture, worked out by hand from its array.
struct ConfigCase {
    std::uint16_t number;
    std::uint16_t faultTolerance;
    std::uint8_t distribution;
    std::uint16_t consumed;
    std::uint32_t driveMap;
    std::uint32_t spareMap;
    std::uint64_t blocks;
    std::uint64_t blocksPerDrive;
    std::uint64_t dataOffset;
    std::uint16_t stripe;
};

const ConfigCase kConfigs[] = {
    {0, 2, 2, 1, 0x003, 0x000, 585871964, 585871964, 0, 512},
    {1, 3, 2, 1, 0x07C, 0x800, 2097152000, 524288000, 0, 512},
    {2, 5, 2, 2, 0x07C, 0x800, 1048576000, 349525334, 524288000, 256},
    {3, 2, 2, 2, 0x780, 0x000, 3907029168, 1953514584, 0, 512},
};

TEST(LogicalDrivePayloads, ConfigurationReportsLevelDrivesAndGeometry) {
    const Json document = fixture("raid_levels.json");
    const Json& controller = document["controllers"][0];
    for (const auto& entry : kConfigs) {
        SCOPED_TRACE(entry.number);
        const auto config = Replies::logicalDriveConfig(controller, entry.number);
        ASSERT_EQ(config.size(), 512u);
        EXPECT_EQ(config[6], entry.distribution);
        EXPECT_EQ(get(config.data(), 12, 2), entry.faultTolerance);
        EXPECT_EQ(get(config.data(), 14, 2), entry.consumed);
        EXPECT_EQ(get(config.data(), 16, 8), entry.blocks);
        EXPECT_EQ(get(config.data(), 24, 2), 512u);
        EXPECT_EQ(get(config.data(), 46, 4), entry.driveMap);
        EXPECT_EQ(get(config.data(), 50, 2), entry.stripe);
        EXPECT_EQ(get(config.data(), 52, 4), entry.spareMap);
        EXPECT_EQ(get(config.data(), 66, 4), entry.dataOffset);
        EXPECT_EQ(get(config.data(), 74, 4), entry.blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : entry.blocks);
        EXPECT_EQ(get(config.data(), 78, 4), entry.blocksPerDrive);
        EXPECT_EQ(get(config.data(), 98, 4), entry.driveMap);  // the 128-drive form
        EXPECT_EQ(get(config.data(), 114, 4), entry.spareMap);
        EXPECT_EQ(get(config.data(), 234, 8), entry.dataOffset);
        EXPECT_EQ(get(config.data(), 242, 8), entry.blocksPerDrive);
        EXPECT_EQ(get(config.data(), 256, 4), 512u);
    }
    const auto unused = Replies::logicalDriveConfig(controller, 9);
    EXPECT_EQ(unused, std::vector<std::uint8_t>(512, 0));
}

TEST(LogicalDrivePayloads, IdentifyLogicalDriveCarriesSizeLabelAndIdentifier) {
    const Json document = fixture("external_storage.json");
    const auto identify = Replies::identifyLogicalDrive(document["storage_systems"][0], 0);
    ASSERT_EQ(identify.size(), 512u);
    EXPECT_EQ(get(identify.data(), 0, 2), 512u);
    EXPECT_EQ(get(identify.data(), 2, 4), 0xFFFFFFFFu);  // too large for 32 bits
    EXPECT_EQ(identify[22], 3);
    EXPECT_EQ(text(identify.data(), 30, 64), "shared");
    EXPECT_EQ(get(identify.data(), 94, 8), 15628116672u);
    EXPECT_EQ(identify[102], 0x60);
    EXPECT_EQ(identify[117], 0x00);
}

}  // namespace

}  // namespace replies_test
