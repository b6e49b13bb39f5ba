// The stand-in's drive firmware: images of the test format with the drive
// magic, built here with an independent CRC, taken whole through WRITE
// BUFFER and ATA DOWNLOAD MICROCODE; the revision INQUIRY reports and the
// state kept in the document are the oracle.
#include "kept_drive_firmware.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware_test_image.h"
#include "scsi_commands.h"

namespace kept_drive_firmware_test {

namespace {

constexpr std::uint32_t DRIVE_BOARD = 0x00D10001;

StandIn::Json driveDocument() {
    return StandIn::Json::parse(R"({"drive": {"index": 0, "blocks": 100000,
        "inquiry": {"vendor": "VXW", "product": "VXD1000S", "revision": "HPD4", "serial": "KD5E0000"},
        "firmware": {"board_id": "0x00D10001"}}})");
}

StandIn::SimObject driveObject() {
    StandIn::SimObject object;
    object.kind = StandIn::ObjectKind::PhysicalDrive;
    object.id = "drive0";
    object.node = StandIn::Json::json_pointer("/drive");
    return object;
}

// A good drive image: the controller format's layout under the drive magic.
std::vector<std::uint8_t> driveImage(const std::string& version, std::size_t size, std::uint32_t board = DRIVE_BOARD) {
    std::vector<std::uint8_t> image = FirmwareTestImage::build(version, size, board);
    std::memcpy(image.data(), "KVPDIMG1", 8);
    FirmwareTestImage::sealHeader(image);
    return image;
}

// One transfer step of a download.
struct DriveStep {
    enum Kind { WRITE_BUFFER, ATA } kind = WRITE_BUFFER;
    std::uint8_t mode = 0x07;  // WRITE BUFFER mode
    std::size_t from = 0;      // bytes of the image sent: [from, to)
    std::size_t to = 0;
};

StandIn::Completion sendStep(StandIn::Json& document, const std::vector<std::uint8_t>& image, const DriveStep& step) {
    std::vector<std::uint8_t> data(image.begin() + static_cast<std::ptrdiff_t>(step.from),
                                   image.begin() + static_cast<std::ptrdiff_t>(step.to));
    std::uint8_t cdb[16] = {};
    StandIn::ScsiCall call;
    call.cdb = cdb;
    call.mode = data.empty() ? StandIn::Mode::NO_DATA : StandIn::Mode::DATA_OUT;
    call.data = data.empty() ? nullptr : data.data();
    call.dataLength = static_cast<std::uint32_t>(data.size());
    if (step.kind == DriveStep::ATA) {
        const std::size_t blocks = data.size() / 512, offset = step.from / 512;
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
            cdb[3 + i] = static_cast<std::uint8_t>(step.from >> (16 - 8 * i));
            cdb[6 + i] = static_cast<std::uint8_t>(data.size() >> (16 - 8 * i));
        }
        call.cdbLength = 10;
    }
    const StandIn::SimObject object = driveObject();
    EXPECT_TRUE(StandIn::KeptDriveFirmware::handles(document, object, call));
    return StandIn::KeptDriveFirmware::execute(document, object, call).completion;
}

std::string reportedRevision(const StandIn::Json& document) {
    return StandIn::scsiDevice(document, driveObject())->revision;
}

TEST(StandInDriveFirmware, TakesAWholeImageAndReportsItsVersionFromThen) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> image;
        std::vector<DriveStep> steps;
        std::vector<std::string> revisions;  // after each step
    };
    const auto image = driveImage("2.10", 1000);
    std::vector<std::uint8_t> padded = image;
    padded.resize(1024, 0);
    const Row rows[] = {
        {"download and save", image, {{DriveStep::WRITE_BUFFER, 0x05, 0, 1000}}, {"2.10"}},
        {"pieces with offsets, taken with the last",
         image,
         {{DriveStep::WRITE_BUFFER, 0x07, 0, 400}, {DriveStep::WRITE_BUFFER, 0x07, 400, 800},
          {DriveStep::WRITE_BUFFER, 0x07, 800, 1000}},
         {"HPD4", "HPD4", "2.10"}},
        {"deferred pieces, taken at activation",
         image,
         {{DriveStep::WRITE_BUFFER, 0x0E, 0, 500}, {DriveStep::WRITE_BUFFER, 0x0E, 500, 1000},
          {DriveStep::WRITE_BUFFER, 0x0F, 0, 0}},
         {"HPD4", "HPD4", "2.10"}},
        {"ATA microcode in whole blocks, zero padded", padded,
         {{DriveStep::ATA, 0, 0, 512}, {DriveStep::ATA, 0, 512, 1024}}, {"HPD4", "2.10"}},
    };
    for (const Row& row : rows) {
        StandIn::Json document = driveDocument();
        for (std::size_t n = 0; n < row.steps.size(); ++n) {
            const auto completion = sendStep(document, row.image, row.steps[n]);
            EXPECT_EQ(completion.scsiStatus, 0) << row.name << ", step " << n;
            EXPECT_EQ(reportedRevision(document), row.revisions[n]) << row.name << ", step " << n;
        }
        EXPECT_EQ(document["drive"]["firmware"]["flashes"], 1) << row.name;
        EXPECT_FALSE(document["drive"]["firmware"].contains("pending")) << row.name;
    }
}

TEST(StandInDriveFirmware, RefusesAnImageAsAFlashErrorAndKeepsItsRevision) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> image;
        std::vector<DriveStep> steps;  // the last one is refused
    };
    auto damaged = [](std::size_t at, bool reseal) {
        auto image = driveImage("2.10", 1000);
        image[at] ^= 0x01;
        if (reseal) FirmwareTestImage::sealHeader(image);
        return image;
    };
    auto controllerImage = FirmwareTestImage::build("2.10", 1000, DRIVE_BOARD);
    auto trailing = driveImage("2.10", 1000);
    trailing.resize(1024, 0);
    trailing[1010] = 1;
    const DriveStep whole{DriveStep::WRITE_BUFFER, 0x05, 0, 1000};
    const Row rows[] = {
        {"another board's image", driveImage("2.10", 1000, 0x00D10002), {whole}},
        {"the controller's magic", controllerImage, {whole}},
        {"a damaged body", damaged(500, false), {whole}},
        {"a damaged header", damaged(13, false), {whole}},
        {"another format version", damaged(8, true), {whole}},
        {"bytes after the announced body", trailing, {{DriveStep::ATA, 0, 0, 1024}}},
        {"a piece that skips ahead", driveImage("2.10", 1000),
         {{DriveStep::WRITE_BUFFER, 0x07, 0, 400}, {DriveStep::WRITE_BUFFER, 0x07, 500, 1000}}},
    };
    for (const Row& row : rows) {
        StandIn::Json document = driveDocument();
        StandIn::Completion completion;
        for (const DriveStep& step : row.steps) completion = sendStep(document, row.image, step);
        EXPECT_EQ(completion.commandStatus, 0x00FF) << row.name;
        EXPECT_EQ(completion.senseKey, 5) << row.name;
        EXPECT_EQ(completion.asc, 0x2C) << row.name;
        EXPECT_EQ(reportedRevision(document), "HPD4") << row.name;
        EXPECT_FALSE(document["drive"]["firmware"].contains("pending")) << row.name;
        EXPECT_FALSE(document["drive"]["firmware"].contains("flashes")) << row.name;
    }
    // Activation with nothing deferred is a step out of place.
    StandIn::Json document = driveDocument();
    EXPECT_EQ(sendStep(document, {}, {DriveStep::WRITE_BUFFER, 0x0F, 0, 0}).asc, 0x24);
}

}  // namespace

}  // namespace kept_drive_firmware_test
