// An enclosure processor flashed through the controller's addressed
// pass-through by the program's own transfers, against the stand-in that
// keeps the processor's firmware in its state file: the processor reports
// the new revision afterwards, also to a later run, and the command log shows
// the WRITE BUFFER steps worked out by hand from the image and chunk sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/firmware_download.h"
#include "discovery/devices/discover_sep.h"
#include "testing/device_discovery_world.h"
#include "operations/flash/flash_registration.h"
#include "operations/flash/flash_sep_reset.h"
#include "operations/flash/flash_sep_threads.h"
#include "schema/sep.h"
#include "testing/firmware_test_image.h"
#include "sent_scsi_request.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace sep_firmware_kept_test {

namespace {

constexpr std::uint64_t KEPT_SEP_ADDRESS = 0x0117000000000000ull;
constexpr std::uint32_t KEPT_SEP_BOARD = 0x005E0023;
// 4096 + 4096 + 808 bytes in chunks of 4096.
constexpr std::size_t KEPT_SEP_IMAGE_SIZE = 9000;

std::vector<std::uint8_t> keptSepImage()
{
    std::vector<std::uint8_t> image = FirmwareTestImage::build("3.10", KEPT_SEP_IMAGE_SIZE, KEPT_SEP_BOARD);
    std::memcpy(image.data(), "KVSPIMG1", 8);
    FirmwareTestImage::sealHeader(image);
    return image;
}

Schema::SEP* keptSepProcessor()
{
    ConcretePassThruDevice::Target target;
    target.controllerHandle = StandInHandles::controller();
    target.address = KEPT_SEP_ADDRESS;
    return new Schema::SEP(target);
}

// The revision of the processor's standard INQUIRY data (bytes 32-35).
std::string keptSepRevision(Schema::SEP& sep)
{
    const std::uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    std::uint8_t inquiry[36] = {};
    // A processor away after a reset is an address the controller cannot
    // route: the command is delivered and answered with a command status.
    if (!SentScsiRequest::send(sep, cdb, sizeof cdb, ScsiDirection::DATA_IN, inquiry, sizeof inquiry).good())
        return "no answer";
    std::string revision(reinterpret_cast<const char*>(inquiry + 32), 4);
    return revision.substr(0, revision.find_last_not_of(' ') + 1);
}

void keptSepNoPause(int) {}

// The processors a capture's discovery finds on the controller, each with
// its firmware revision (IDENTIFY PHYSICAL DRIVE), its own version and a
// power supply's (the vendor version buffer): "revision sep-version
// power-supply-version".
std::vector<std::string> keptSepDiscovered()
{
    DeviceDiscoveryWorld::World world;
    world.identify();
    world.pass();
    std::vector<std::string> found;
    for (const auto& sep : DeviceDiscoveryWorld::childrenOfType(world.controller, "ATTR_VALUE_TYPE_SEP"))
        found.push_back(DeviceDiscoveryWorld::text(sep, "ATTR_NAME_FIRMWARE_REVISION") + " " +
                        DeviceDiscoveryWorld::text(sep, "ATTR_NAME_SEP_VERSION") + " " +
                        DeviceDiscoveryWorld::text(sep, "ATTR_NAME_POWER_SUPPLY_VERSION"));
    return found;
}

class SEPFirmwareKept : public StandInRun {};

TEST_F(SEPFirmwareKept, AFlashedProcessorReportsItsNewRevisionAlsoToALaterRun)
{
    struct Row {
        const char* name;
        bool deferred;  // chunks at their offsets, activated by the reset
        std::vector<std::string> writeBuffers;
    };
    const Row rows[] = {
        {"chunks that name no offset", false,
         {"3B070000000000100000 4096", "3B070000000000100000 4096", "3B070000000000032800 808"}},
        {"deferred chunks, then the reset", true,
         {"3B0E0000000000100000 4096", "3B0E0000100000100000 4096", "3B0E0000200000032800 808",
          "3B0F0000000000000000 0"}},
    };
    for (const Row& row : rows) {
        const std::string state = file(row.deferred ? "state-deferred.json" : "state-chunks.json");
        environment("sep_firmware.json", "", {{"KRNVXM_STATE", state}, {"KRNVXM_CLOCK", "1000"}});
        ::unlink(log().c_str());
        EXPECT_CHILD_PASSES(([&row] {
            StandInTest::ChildChecks checks;
            Operations::provideFlashOperations();
            FlashSEPFirmware::setPause(&keptSepNoPause);
            const Common::shared_ptr<Core::Device> device(keptSepProcessor());
            Schema::SEP& sep = static_cast<Schema::SEP&>(*device);
            checks.expect(keptSepRevision(sep) == "3.00", "the revision before: " + keptSepRevision(sep));
            const std::vector<std::uint8_t> image = keptSepImage();
            Core::OperationReturn result;
            if (row.deferred) {
                Operations::ModeESEPFlashThreadable flash(device, "", image.data(),
                                                          static_cast<std::uint32_t>(image.size()), true);
                flash.chunkSize = 4096;
                flash();
                result = flash.result;
                checks.expect(keptSepRevision(sep) == "3.00", "deferred: still 3.00 before the reset");
                if (result.isSuccess())
                    result = Operations::WriteResetSEP().visit(sep);
                // The fixture's processor is away for 30 s after a reset.
                checks.expect(keptSepRevision(sep) == "no answer", "away after the reset");
                ::setenv("KRNVXM_CLOCK", "1030", 1);
            } else {
                Operations::Mode7SEPFlashThreadable flash(device, "", image.data(),
                                                          static_cast<std::uint32_t>(image.size()), true);
                flash();
                result = flash.result;
            }
            checks.expect(result.isSuccess(),
                          std::string("status ") + result.getValueString("ATTR_NAME_STATUS").c_str());
            checks.expect(keptSepRevision(sep) == "3.10", "the revision after: " + keptSepRevision(sep));
            checks.finish();
        }()))
            << row.name;
        std::vector<std::string> writeBuffers;
        for (const auto& line : logged("control"))
            if (line.count("cdb") != 0 && line.at("cdb").rfind("3B", 0) == 0)
                writeBuffers.push_back(line.at("cdb") + " " + line.at("dlen"));
        EXPECT_EQ(writeBuffers, row.writeBuffers) << row.name;
        // A later run, on the same state file, finds the new firmware, and a
        // reset keeps it.
        ::setenv("KRNVXM_CLOCK", "2000", 1);
        EXPECT_CHILD_PASSES(([] {
            StandInTest::ChildChecks checks;
            Operations::provideFlashOperations();
            const Common::shared_ptr<Core::Device> device(keptSepProcessor());
            Schema::SEP& sep = static_cast<Schema::SEP&>(*device);
            const std::string revision = keptSepRevision(sep);
            checks.expect(revision == "3.10", "the revision in a later run: " + revision);
            // A reset with nothing deferred restarts it on that firmware,
            // once its wait has passed.
            checks.expect(Operations::WriteResetSEP().visit(sep).isSuccess(), "a reset");
            ::setenv("KRNVXM_CLOCK", "2029", 1);
            checks.expect(keptSepRevision(sep) == "no answer", "away a second before its wait has passed");
            ::setenv("KRNVXM_CLOCK", "2030", 1);
            checks.expect(keptSepRevision(sep) == "3.10", "the revision after a reset: " + keptSepRevision(sep));
            checks.finish();
        }()))
            << row.name;
        ::unsetenv("KRNVXM_CLOCK");
    }
}

// What a capture reads of the processor: every version of its own it
// reports is the one it runs (3.00, then 3.10 once flashed), its power
// supply's stays 1.05; after a reset it is not in the controller's list
// until its wait of 30 s has passed.
TEST_F(SEPFirmwareKept, ACaptureFindsTheVersionTheProcessorRunsAndNoProcessorWhileItIsAway)
{
    environment("sep_firmware.json", "", {{"KRNVXM_STATE", file("state-capture.json")}, {"KRNVXM_CLOCK", "1000"}});
    EXPECT_CHILD_PASSES(([] {
        StandInTest::ChildChecks checks;
        Operations::provideFlashOperations();
        DeviceOperationRegistry<Schema::ArrayController>::classOperations().push_back(
            Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverSEP()));
        auto expectFound = [&checks](const std::vector<std::string>& expected, const std::string& when) {
            const std::vector<std::string> found = keptSepDiscovered();
            std::string text;
            for (const std::string& sep : found)
                text += "[" + sep + "]";
            checks.expect(found == expected, when + ": " + text);
        };
        expectFound({"3.00 (1) 3.00 (1) 1.05"}, "before the flash");
        const Common::shared_ptr<Core::Device> device(keptSepProcessor());
        const std::vector<std::uint8_t> image = keptSepImage();
        Operations::Mode7SEPFlashThreadable flash(device, "", image.data(), static_cast<std::uint32_t>(image.size()),
                                                  true);
        flash();
        checks.expect(flash.result.isSuccess(), "the flash");
        expectFound({"3.10 (1) 3.10 (1) 1.05"}, "after the flash");
        checks.expect(Operations::WriteResetSEP().visit(static_cast<Schema::SEP&>(*device)).isSuccess(), "the reset");
        expectFound({}, "while away");
        ::setenv("KRNVXM_CLOCK", "1030", 1);
        expectFound({"3.10 (1) 3.10 (1) 1.05"}, "once back");
        checks.finish();
    }()));
    ::unsetenv("KRNVXM_CLOCK");
}

}  // namespace

}  // namespace sep_firmware_kept_test
