// Firmware downloads the stand-in keeps, for physical drives and for
// enclosure processors reached by address: images of the test format under
// each device's magic, built here with an independent CRC, sent in the ways
// the program sends them; the revision INQUIRY reports and the state kept in
// the device's entry are the oracle. Rows differ by device where the two
// collect a download differently.
#include "kept_firmware_download.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/firmware_test_image.h"
#include "kept_drive_firmware.h"
#include "kept_sep_firmware.h"
#include "scsi_commands.h"

namespace kept_firmware_download_test {

namespace {

enum class KeptDevice { Drive, Sep };

constexpr std::uint32_t KEPT_DRIVE_BOARD = 0x00D10001;
constexpr std::uint32_t KEPT_SEP_BOARD = 0x005E0001;
constexpr std::uint64_t KEPT_SEP_ADDRESS = 0x0119000000000000;

const char* keptDeviceName(KeptDevice device) { return device == KeptDevice::Drive ? "drive" : "processor"; }

// The device's entry before any download, and the revision it reports then.
StandIn::Json keptDocument(KeptDevice device) {
    if (device == KeptDevice::Drive)
        return StandIn::Json::parse(R"({"drive": {"index": 0, "blocks": 100000,
            "inquiry": {"vendor": "VXW", "product": "VXD1000S", "revision": "HPD4", "serial": "KD5E0000"},
            "firmware": {"board_id": "0x00D10001"}}})");
    // The processor without a firmware member is no part of any download.
    return StandIn::Json::parse(R"({"addressed_devices": [
        {"address": "0x0116000000000000", "inquiry": {"peripheral_type": 6, "revision": "2.10"}},
        {"address": "0x0119000000000000", "inquiry": {"peripheral_type": 13, "revision": "2.10"},
         "firmware": {"board_id": "0x005E0001"}}]})");
}

const char* keptRevisionBefore(KeptDevice device) { return device == KeptDevice::Drive ? "HPD4" : "2.10"; }

StandIn::SimObject keptDriveObject() {
    StandIn::SimObject object;
    object.kind = StandIn::ObjectKind::PhysicalDrive;
    object.id = "drive0";
    object.node = StandIn::Json::json_pointer("/drive");
    return object;
}

// A good image for the device: the controller format's layout under the
// device's magic, for its board unless another is given.
std::vector<std::uint8_t> keptImage(KeptDevice device, const std::string& version, std::size_t size,
                                    std::uint32_t board = 0) {
    if (board == 0) board = device == KeptDevice::Drive ? KEPT_DRIVE_BOARD : KEPT_SEP_BOARD;
    std::vector<std::uint8_t> image = FirmwareTestImage::build(version, size, board);
    std::memcpy(image.data(), device == KeptDevice::Drive ? "KVPDIMG1" : "KVSPIMG1", 8);
    FirmwareTestImage::sealHeader(image);
    return image;
}

// One transfer step: bytes [from, to) of the image, at the offset the CDB
// names; ATA steps name whole blocks.
struct KeptStep {
    enum Kind { WRITE_BUFFER, ATA } kind = WRITE_BUFFER;
    std::uint8_t mode = 0x07;
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t cdbOffset = 0;
};

KeptStep wb(std::uint8_t mode, std::size_t from, std::size_t to, std::size_t cdbOffset) {
    return {KeptStep::WRITE_BUFFER, mode, from, to, cdbOffset};
}

StandIn::Completion keptSend(KeptDevice device, StandIn::Json& document, const std::vector<std::uint8_t>& image,
                             const KeptStep& step) {
    std::vector<std::uint8_t> data(image.begin() + static_cast<std::ptrdiff_t>(step.from),
                                   image.begin() + static_cast<std::ptrdiff_t>(step.to));
    std::uint8_t cdb[16] = {};
    StandIn::ScsiCall call;
    call.cdb = cdb;
    call.mode = data.empty() ? StandIn::Mode::NO_DATA : StandIn::Mode::DATA_OUT;
    call.data = data.empty() ? nullptr : data.data();
    call.dataLength = static_cast<std::uint32_t>(data.size());
    if (step.kind == KeptStep::ATA) {
        const std::size_t blocks = data.size() / 512, offset = step.cdbOffset / 512;
        cdb[0] = 0x85;
        cdb[4] = 0x03;
        cdb[6] = static_cast<std::uint8_t>(blocks);
        cdb[8] = static_cast<std::uint8_t>(blocks >> 8);
        cdb[10] = static_cast<std::uint8_t>(offset);
        cdb[12] = static_cast<std::uint8_t>(offset >> 8);
        cdb[14] = 0x92;
        call.cdbLength = 16;
    } else {
        cdb[0] = 0x3B;
        cdb[1] = step.mode;
        for (int i = 0; i < 3; ++i) {
            cdb[3 + i] = static_cast<std::uint8_t>(step.cdbOffset >> (16 - 8 * i));
            cdb[6 + i] = static_cast<std::uint8_t>(data.size() >> (16 - 8 * i));
        }
        call.cdbLength = 10;
    }
    if (device == KeptDevice::Drive) {
        const StandIn::SimObject object = keptDriveObject();
        EXPECT_TRUE(StandIn::KeptDriveFirmware::handles(document, object, call));
        return StandIn::KeptDriveFirmware::execute(document, object, call).completion;
    }
    StandIn::Json* entry = StandIn::KeptSepFirmware::addressedEntry(document, KEPT_SEP_ADDRESS);
    EXPECT_NE(entry, nullptr);
    EXPECT_TRUE(StandIn::KeptSepFirmware::handles(*entry, call, 1000));
    return StandIn::KeptSepFirmware::execute(*entry, call, 1000).completion;
}

std::string keptRevision(KeptDevice device, const StandIn::Json& document) {
    if (device == KeptDevice::Drive) return StandIn::scsiDevice(document, keptDriveObject())->revision;
    return document["addressed_devices"][1]["inquiry"]["revision"].get<std::string>();
}

const StandIn::Json& keptFirmware(KeptDevice device, const StandIn::Json& document) {
    return device == KeptDevice::Drive ? document["drive"]["firmware"] : document["addressed_devices"][1]["firmware"];
}

TEST(StandInKeptFirmware, TakesAWholeImageAndReportsItsVersionFromThen) {
    struct Row {
        const char* name;
        KeptDevice device;
        std::size_t size;  // of the image sent, zero padded past 1000 bytes
        std::vector<KeptStep> steps;
        std::vector<const char*> revisions;  // after each step; null: the revision before
    };
    using D = KeptDevice;
    const Row rows[] = {
        {"download and save", D::Drive, 1000, {wb(0x05, 0, 1000, 0)}, {"2.20"}},
        {"download and save in one step", D::Sep, 1000, {wb(0x05, 0, 1000, 0)}, {"2.20"}},
        {"pieces with offsets, taken with the last", D::Drive, 1000,
         {wb(0x07, 0, 400, 0), wb(0x07, 400, 800, 400), wb(0x07, 800, 1000, 800)}, {nullptr, nullptr, "2.20"}},
        {"chunks at their offsets", D::Sep, 1000, {wb(0x07, 0, 400, 0), wb(0x07, 400, 1000, 400)}, {nullptr, "2.20"}},
        {"chunks that name no offset, taken with the last", D::Sep, 1000,
         {wb(0x07, 0, 400, 0), wb(0x07, 400, 800, 0), wb(0x07, 800, 1000, 0)}, {nullptr, nullptr, "2.20"}},
        {"deferred pieces, taken at activation", D::Drive, 1000,
         {wb(0x0E, 0, 500, 0), wb(0x0E, 500, 1000, 500), wb(0x0F, 0, 0, 0)}, {nullptr, nullptr, "2.20"}},
        {"deferred chunks at their offsets, taken at activation", D::Sep, 1000,
         {wb(0x0E, 0, 500, 0), wb(0x0E, 500, 1000, 500), wb(0x0F, 0, 0, 0)}, {nullptr, nullptr, "2.20"}},
        // A transfer tried again after a failure names offset 0 once more.
        {"deferred chunks sent again from offset 0", D::Sep, 1000,
         {wb(0x0E, 0, 500, 0), wb(0x0E, 0, 500, 0), wb(0x0E, 500, 1000, 500), wb(0x0F, 0, 0, 0)},
         {nullptr, nullptr, nullptr, "2.20"}},
        // The header alone is not the image: the body it announces follows.
        {"a first chunk shorter than the header", D::Sep, 1000, {wb(0x07, 0, 40, 0), wb(0x07, 40, 1000, 0)},
         {nullptr, "2.20"}},
        {"ATA microcode in whole blocks, zero padded", D::Drive, 1024,
         {{KeptStep::ATA, 0, 0, 512, 0}, {KeptStep::ATA, 0, 512, 1024, 512}}, {nullptr, "2.20"}},
    };
    for (const Row& row : rows) {
        const std::string name = std::string(keptDeviceName(row.device)) + ": " + row.name;
        std::vector<std::uint8_t> image = keptImage(row.device, "2.20", 1000);
        image.resize(row.size, 0);
        StandIn::Json document = keptDocument(row.device);
        for (std::size_t n = 0; n < row.steps.size(); ++n) {
            const auto completion = keptSend(row.device, document, image, row.steps[n]);
            EXPECT_EQ(completion.scsiStatus, 0) << name << ", step " << n;
            const char* expected = row.revisions[n] ? row.revisions[n] : keptRevisionBefore(row.device);
            EXPECT_EQ(keptRevision(row.device, document), expected) << name << ", step " << n;
        }
        EXPECT_EQ(keptFirmware(row.device, document)["flashes"], 1) << name;
        EXPECT_FALSE(keptFirmware(row.device, document).contains("pending")) << name;
        if (row.device == D::Sep) {
            EXPECT_FALSE(document["addressed_devices"][0].contains("firmware")) << name;
        }
    }
}

TEST(StandInKeptFirmware, RefusesAnImageAsAFlashErrorAndKeepsItsRevision) {
    struct Row {
        const char* name;
        KeptDevice device;
        std::vector<std::uint8_t> image;
        std::vector<KeptStep> steps;  // the last one is refused
    };
    using D = KeptDevice;
    auto damaged = [](D device, std::size_t at, bool reseal) {
        auto image = keptImage(device, "2.20", 1000);
        image[at] ^= 0x01;
        if (reseal) FirmwareTestImage::sealHeader(image);
        return image;
    };
    auto trailing = [](D device, std::size_t size, std::size_t at, std::uint8_t value) {
        auto image = keptImage(device, "2.20", 1000);
        image.resize(size, 0);
        image[at] = value;
        return image;
    };
    const KeptStep whole = wb(0x05, 0, 1000, 0);
    std::vector<Row> rows;
    for (const D device : {D::Drive, D::Sep}) {
        const std::uint32_t otherBoard = device == D::Drive ? 0x00D10002 : 0x005E0002;
        const std::uint32_t board = device == D::Drive ? KEPT_DRIVE_BOARD : KEPT_SEP_BOARD;
        rows.push_back({"another board's image", device, keptImage(device, "2.20", 1000, otherBoard), {whole}});
        rows.push_back({"the controller's magic", device, FirmwareTestImage::build("2.20", 1000, board), {whole}});
        rows.push_back({"a damaged body", device, damaged(device, 500, false), {whole}});
        rows.push_back({"a damaged header", device, damaged(device, 13, false), {whole}});
        rows.push_back({"another format version", device, damaged(device, 8, true), {whole}});
    }
    rows.push_back({"bytes after the announced body, in blocks", D::Drive, trailing(D::Drive, 1024, 1010, 1),
                    {{KeptStep::ATA, 0, 0, 1024, 0}}});
    rows.push_back({"bytes after the announced body", D::Sep, trailing(D::Sep, 1010, 1005, 0x55), {wb(0x07, 0, 1010, 0)}});
    rows.push_back({"a piece that skips ahead", D::Drive, keptImage(D::Drive, "2.20", 1000),
                    {wb(0x07, 0, 400, 0), wb(0x07, 500, 1000, 500)}});
    rows.push_back({"a chunk that skips ahead", D::Sep, keptImage(D::Sep, "2.20", 1000),
                    {wb(0x07, 0, 400, 0), wb(0x07, 500, 1000, 500)}});
    rows.push_back({"a short image sent whole", D::Sep, keptImage(D::Sep, "2.20", 1000), {wb(0x05, 0, 900, 0)}});
    rows.push_back({"a chunk of another mode", D::Sep, keptImage(D::Sep, "2.20", 1000),
                    {wb(0x0E, 0, 400, 0), wb(0x07, 400, 1000, 0)}});
    for (const Row& row : rows) {
        const std::string name = std::string(keptDeviceName(row.device)) + ": " + row.name;
        StandIn::Json document = keptDocument(row.device);
        StandIn::Completion completion;
        for (const KeptStep& step : row.steps) completion = keptSend(row.device, document, row.image, step);
        EXPECT_EQ(completion.commandStatus, 0x00FF) << name;
        EXPECT_EQ(completion.senseKey, 5) << name;
        EXPECT_EQ(completion.asc, 0x2C) << name;
        EXPECT_EQ(keptRevision(row.device, document), keptRevisionBefore(row.device)) << name;
        EXPECT_FALSE(keptFirmware(row.device, document).contains("pending")) << name;
        EXPECT_FALSE(keptFirmware(row.device, document).contains("flashes")) << name;
    }
}

// Activation with nothing deferred: a drive takes it as a step out of place
// and changes nothing; a processor takes it as the reset the program sends
// and keeps its firmware. One that carries data is out of place for both.
TEST(StandInKeptFirmware, ActivationWithNothingDeferred) {
    for (const KeptDevice device : {KeptDevice::Drive, KeptDevice::Sep}) {
        StandIn::Json document = keptDocument(device);
        const StandIn::Json before = document;
        const auto completion = keptSend(device, document, {}, wb(0x0F, 0, 0, 0));
        if (device == KeptDevice::Drive) {
            EXPECT_EQ(completion.asc, 0x24) << keptDeviceName(device);
        } else {
            EXPECT_EQ(completion.scsiStatus, 0) << keptDeviceName(device);
        }
        EXPECT_EQ(document, before) << keptDeviceName(device);
        const auto image = keptImage(device, "2.20", 1000);
        EXPECT_EQ(keptSend(device, document, image, wb(0x0F, 0, 64, 0)).asc, 0x24) << keptDeviceName(device);
        EXPECT_EQ(keptRevision(device, document), keptRevisionBefore(device)) << keptDeviceName(device);
    }
}

}  // namespace

}  // namespace kept_firmware_download_test
