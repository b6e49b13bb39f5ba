// The stand-in's enclosure processor after a reset: away, answering nothing,
// taking no download and listed nowhere until its wait has passed on the
// stand-in's clock; and the kept version wherever the processor's firmware
// version is reported. The revision kept in the processor's entry and reply
// bytes worked out by hand are the oracle. The downloads themselves are
// tested with the drives' in kept_firmware_download_test.cpp.
#include "kept_sep_firmware.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/firmware_test_image.h"
#include "replies.h"
#include "scsi_commands.h"

namespace kept_sep_firmware_test {

namespace {

constexpr std::uint32_t SEP_TEST_BOARD = 0x005E0001;

StandIn::Json sepTestDomain() {
    return StandIn::Json::parse(R"({"addressed_devices": [
        {"address": "0x0116000000000000", "inquiry": {"peripheral_type": 6, "revision": "2.10"}},
        {"address": "0x0119000000000000", "inquiry": {"peripheral_type": 13, "revision": "2.10"},
         "firmware": {"board_id": "0x005E0001"}}]})");
}

constexpr std::uint64_t SEP_TEST_ADDRESS = 0x0119000000000000;

std::vector<std::uint8_t> sepTestImage(const std::string& version, std::size_t size,
                                       std::uint32_t board = SEP_TEST_BOARD) {
    std::vector<std::uint8_t> image = FirmwareTestImage::build(version, size, board);
    std::memcpy(image.data(), "KVSPIMG1", 8);
    FirmwareTestImage::sealHeader(image);
    return image;
}

struct SepTestStep {
    std::uint8_t mode = 0x07;
    std::size_t from = 0;         // bytes of the image sent: [from, to)
    std::size_t to = 0;
    std::size_t cdbOffset = 0;    // the offset the CDB names
};

StandIn::Completion sepTestSend(StandIn::Json& domain, const std::vector<std::uint8_t>& image,
                                const SepTestStep& step, std::uint64_t now = 1000) {
    std::vector<std::uint8_t> data(image.begin() + static_cast<std::ptrdiff_t>(step.from),
                                   image.begin() + static_cast<std::ptrdiff_t>(step.to));
    std::uint8_t cdb[10] = {0x3B, step.mode};
    for (int i = 0; i < 3; ++i) {
        cdb[3 + i] = static_cast<std::uint8_t>(step.cdbOffset >> (16 - 8 * i));
        cdb[6 + i] = static_cast<std::uint8_t>(data.size() >> (16 - 8 * i));
    }
    StandIn::ScsiCall call;
    call.cdb = cdb;
    call.cdbLength = 10;
    call.mode = data.empty() ? StandIn::Mode::NO_DATA : StandIn::Mode::DATA_OUT;
    call.data = data.empty() ? nullptr : data.data();
    call.dataLength = static_cast<std::uint32_t>(data.size());
    StandIn::Json* entry = StandIn::KeptSepFirmware::addressedEntry(domain, SEP_TEST_ADDRESS);
    EXPECT_NE(entry, nullptr);
    EXPECT_TRUE(StandIn::KeptSepFirmware::handles(*entry, call, now));
    return StandIn::KeptSepFirmware::execute(*entry, call, now).completion;
}

std::string sepTestRevision(const StandIn::Json& domain) {
    return domain["addressed_devices"][1]["inquiry"]["revision"].get<std::string>();
}

// A processor with a wait of 30 s, reset at 1000 s on the stand-in's clock:
// away up to 1029 s, back from 1030 s. While away it answers every command,
// an INQUIRY included, like an address no device holds (command status 4),
// and takes no download.
TEST(StandInSepFirmware, AResetProcessorIsAwayUntilItsWaitHasPassed) {
    struct Row {
        const char* name;
        std::uint64_t now;
        bool away;
    };
    const Row rows[] = {
        {"at the reset", 1000, true},
        {"a second before the wait has passed", 1029, true},
        {"when it has passed", 1030, false},
        {"long after", 5000, false},
    };
    const auto image = sepTestImage("2.20", 1000);
    for (const Row& row : rows) {
        StandIn::Json domain = sepTestDomain();
        domain["addressed_devices"][1]["firmware"]["reset_seconds"] = 30;
        EXPECT_EQ(sepTestSend(domain, {}, {0x0F, 0, 0, 0}, 1000).scsiStatus, 0) << row.name;
        std::uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
        StandIn::ScsiCall call;
        call.cdb = inquiry;
        call.cdbLength = sizeof inquiry;
        call.mode = StandIn::Mode::DATA_IN;
        StandIn::Json& entry = domain["addressed_devices"][1];
        EXPECT_EQ(StandIn::KeptSepFirmware::handles(entry, call, row.now), row.away) << row.name;
        if (row.away) {
            EXPECT_EQ(StandIn::KeptSepFirmware::execute(entry, call, row.now).completion.commandStatus, 4) << row.name;
            EXPECT_EQ(sepTestSend(domain, image, {0x05, 0, 1000, 0}, row.now).commandStatus, 4) << row.name;
            EXPECT_EQ(sepTestRevision(domain), "2.10") << row.name;
        } else {
            EXPECT_EQ(sepTestSend(domain, image, {0x05, 0, 1000, 0}, row.now).scsiStatus, 0) << row.name;
            EXPECT_EQ(sepTestRevision(domain), "2.20") << row.name;
        }
    }
}

// A controller with drive 0, processor 23 (address 0x0117000000000000,
// also reached by BMIC as physical drive 23) whose firmware is kept at 3.10
// and which is back at 1030 s, and a processor without kept firmware.
StandIn::Json sepListDocument() {
    return StandIn::Json::parse(R"({"controllers": [{"id": "slot2", "kind": "array_controller",
        "physical_drives": [{"index": 0}, {"index": 23, "identify_physical_drive": {"sDriveFirmwareRevision": "3.00"}}],
        "addressed_devices": [
            {"address": "0x0117000000000000", "inquiry": {"peripheral_type": 6, "revision": "3.10"},
             "scsi": {"enclosure_revision": "3.00",
                      "subcomponent_versions": [{"type": 0, "version": "3.00"}, {"type": 6, "version": "1.05"}]},
             "firmware": {"board_id": "0x005E0023", "reset_seconds": 30, "back_at": 1030}},
            {"address": "0x0116000000000000", "inquiry": {"peripheral_type": 6, "revision": "2.10"},
             "scsi": {"subcomponent_versions": [{"type": 0, "version": "2.10"}]}}]}]})");
}

// The controller's extended physical-LUN entries: drives by index (bytes 0
// and 1), addressed devices by their address (little-endian), the device
// type at byte 16; as "first eight bytes/type".
std::vector<std::string> sepListedLuns(const StandIn::Json& document, const char* clock) {
    ::setenv("KRNVXM_CLOCK", clock, 1);
    StandIn::SimObject controller;
    controller.kind = StandIn::ObjectKind::Controller;
    controller.id = "slot2";
    controller.node = StandIn::Json::json_pointer("/controllers/0");
    controller.domain = controller.node;
    const auto device = StandIn::scsiDevice(document, controller);
    ::unsetenv("KRNVXM_CLOCK");
    std::vector<std::string> listed;
    for (const auto& entry : device->physicalLuns)
        listed.push_back(StandIn::hexText(entry.data(), 8) + "/" + StandIn::hexText(&entry[16], 1));
    return listed;
}

TEST(StandInSepFirmware, AnAwayProcessorIsLeftOutOfTheControllersList) {
    const StandIn::Json document = sepListDocument();
    const std::vector<std::string> all = {"0000000000000000/00", "0017000000000000/00", "0000000000001701/06",
                                          "0000000000001601/06"};
    EXPECT_EQ(sepListedLuns(document, "1029"), (std::vector<std::string>{"0000000000000000/00", "0000000000001601/06"}));
    EXPECT_EQ(sepListedLuns(document, "1030"), all);
}

// IDENTIFY PHYSICAL DRIVE of the processor's number, its version buffer
// (descriptors of 8 bytes from byte 4, the version at 4 of each) and its
// configuration page (the enclosure revision at byte 44) report 3.10; the
// power supply's version and the other processor's stay as they are.
TEST(StandInSepFirmware, EveryReportedVersionOfAKeptProcessorIsTheOneItRuns) {
    const StandIn::Json document = sepListDocument();
    const StandIn::Json& domain = document["controllers"][0];
    auto identifiedRevision = [&](std::size_t drive) {
        const auto reply = StandIn::Replies::identifyPhysicalDrive(
            StandIn::KeptSepFirmware::identifiedDrive(domain, domain["physical_drives"][drive]));
        return std::string(reinterpret_cast<const char*>(reply.data()) + 92, 4);
    };
    EXPECT_EQ(identifiedRevision(1), "3.10");
    EXPECT_EQ(identifiedRevision(0), std::string(4, '\0'));

    auto scsiView = [&](std::size_t at) {
        const StandIn::Json& entry = domain["addressed_devices"][at];
        StandIn::ScsiDevice device;
        device.peripheralType = 0x0D;
        device.revision = entry["inquiry"]["revision"].get<std::string>();
        device.settings = entry["scsi"];
        StandIn::KeptSepFirmware::reportKeptVersion(entry, device);
        return device;
    };
    auto reply = [](const StandIn::ScsiDevice& device, std::vector<std::uint8_t> cdb, std::size_t length) {
        std::vector<std::uint8_t> data(length, 0);
        StandIn::ScsiCall call;
        call.cdb = cdb.data();
        call.cdbLength = static_cast<std::uint8_t>(cdb.size());
        call.mode = StandIn::Mode::DATA_IN;
        call.data = data.data();
        call.dataLength = static_cast<std::uint32_t>(data.size());
        EXPECT_EQ(StandIn::executeScsi(device, call).scsiStatus, 0);
        return std::string(data.begin(), data.end());
    };
    const std::vector<std::uint8_t> versionBuffer = {0x3C, 0x01, 0xD0, 0, 0, 0, 0, 0, 164, 0};
    const std::vector<std::uint8_t> configurationPage = {0x1C, 0x01, 0x01, 0x01, 0x00, 0};
    const auto kept = scsiView(0);
    EXPECT_EQ(reply(kept, versionBuffer, 164).substr(8, 4), "3.10");
    EXPECT_EQ(reply(kept, versionBuffer, 164).substr(16, 4), "1.05");
    EXPECT_EQ(reply(kept, configurationPage, 256).substr(44, 4), "3.10");
    const auto other = scsiView(1);
    EXPECT_EQ(reply(other, versionBuffer, 164).substr(8, 4), "2.10");
    EXPECT_FALSE(other.settings.contains("enclosure_revision"));
}

}  // namespace

}  // namespace kept_sep_firmware_test
