// The stand-in's enclosure processor after a reset: away, answering nothing
// and taking no download, until its wait has passed on the stand-in's clock;
// the revision kept in the processor's entry is the oracle. The downloads
// themselves are tested with the drives' in kept_firmware_download_test.cpp.
#include "kept_sep_firmware.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware_test_image.h"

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

}  // namespace

}  // namespace kept_sep_firmware_test
