// Every typed BMIC command of the trait table, sent through the stand-in:
// the payload fields the stand-in writes by byte offset from its fixture are
// read back through the program's payload structures, writes are read back
// by the matching sense command, and the command log shows each command with
// its direction, length and addressing.
#include "commands/controller_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/controller_iterators.h"
#include "commands/drive_map_instances.h"
#include "commands/vexmar_library.h"
#include "testing/stand_in_run.h"

namespace controller_commands_test {

using StandInTest::ChildChecks;

namespace {

std::string text(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }
#define FIELD_TEXT(record, member) text((record).member, sizeof((record).member))

void* controllerAtSlot(std::uint16_t slot) {
    HostDeviceIterator hosts;
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        if (hosts.hostDeviceInfo(*it).slot == slot) return *it;
    return nullptr;
}

class Commands {
public:
    Commands(ChildChecks& checks, BMICDevice& device) : m_checks(checks), m_device(device) {}

    template <typename Command>
    bool run(Command& command, const std::string& name) {
        const bool done = command.execute(m_device);
        m_checks.expect(done, name + " did not complete");
        return done;
    }
    void expect(bool condition, const std::string& what) { m_checks.expect(condition, what); }
    BMICDevice& device() { return m_device; }

private:
    ChildChecks& m_checks;
    BMICDevice& m_device;
};

void controllerPages(Commands& c) {
    SenseControllerCommand<IdentifyControllerTrait> identify;
    if (c.run(identify, "identify controller")) {
        c.expect(FIELD_TEXT(*identify.payload(), sProductID) == "KR900", "product identification");
        c.expect(identify.payload()->dwBoardID == 0x15900105, "board identifier");
        c.expect(identify.payload()->dwTotalStructureLength == 512, "stated length");
    }
    SenseControllerCommand<SenseControllerParametersTrait> parameters;
    if (c.run(parameters, "sense controller parameters")) {
        c.expect(FIELD_TEXT(*parameters.payload(), sHardwareName) == "KR900 Controller", "hardware name");
        c.expect(parameters.payload()->wQueueDepth == 31, "queue depth");
    }
    SetControllerCommand<SetControllerParametersTrait> setParameters(parameters.m_payload);
    std::strcpy(setParameters.payload()->sHardwareName, "Renamed");
    c.run(setParameters, "set controller parameters");
    SenseControllerCommand<SenseControllerParametersTrait> reread;
    if (c.run(reread, "sense controller parameters again"))
        c.expect(FIELD_TEXT(*reread.payload(), sHardwareName) == "Renamed", "the new hardware name");

    SenseControllerCommand<SenseSubsystemInformationTrait> subsystem;
    if (c.run(subsystem, "sense subsystem information"))
        c.expect(FIELD_TEXT(*subsystem.payload(), sControllerSerialNumber) == "PCKR900SN01", "serial number");

    SenseControllerCommand<SenseRedundantParameterTrait> redundant;
    if (c.run(redundant, "sense redundant parameters"))
        c.expect(redundant.payload()->bCurrentControllerMode == 16, "controller mode");
    SetControllerCommand<SetRedundantParameterTrait> setRedundant(redundant.m_payload);
    setRedundant.payload()->bCurrentControllerMode = 32;
    c.run(setRedundant, "set redundant parameters");
    SenseControllerCommand<SenseRedundantParameterTrait> redundantAgain;
    if (c.run(redundantAgain, "sense redundant parameters again"))
        c.expect(redundantAgain.payload()->bCurrentControllerMode == 32, "the new controller mode");

    SenseControllerCommand<SenseExpansionAbilityTrait> expansion;
    if (c.run(expansion, "sense expansion ability")) {
        c.expect(expansion.payload()->dwSupportFlags == 0x1234, "support flags");
        c.expect(expansion.payload()->dwExpansionMemorySize == 4096, "expansion memory");
    }
    SenseControllerCommand<SenseExternalBoxParametersTrait> box;
    if (c.run(box, "sense external box parameters")) {
        c.expect(box.payload()->bTemperatureTripPoint == 60, "trip point");
        c.expect(box.payload()->wTemperatureSensorStatus[2] == 3, "sensor status");
    }
    SenseControllerCommand<SenseBusParametersTrait> bus;
    if (c.run(bus, "sense bus parameters")) {
        c.expect(bus.payload()->bBayCount == 8, "bay count");
        c.expect(bus.payload()->dwBusMap == 0x3F, "drives 0 to 5 on the bus");
        c.expect(FIELD_TEXT(*bus.payload(), sChassisSerialNumber) == "CHASSIS9", "chassis serial");
    }
}

void monitoring(Commands& c) {
    SenseControllerCommand<SenseMNPStatusTrait> status;
    if (c.run(status, "sense monitoring status")) c.expect(status.payload()->wCurrentDrive == 3, "current drive");
    SetControllerCommand<SetMNPDelayTrait> delay;
    delay.payload()->wDelay = 20;
    c.run(delay, "set monitoring delay");
    SenseControllerCommand<SenseMNPStatusTrait> statusAgain;
    if (c.run(statusAgain, "sense monitoring status again"))
        c.expect(statusAgain.payload()->wMNPDelay == 20, "the new delay");

    SenseMNPStatistics statistics(SENSE_MNP_STATISTICS{}, 2, 0, 2);
    if (c.run(statistics, "sense drive statistics")) {
        c.expect(statistics.payload()->dwReadErrorsHard == 7, "hard read errors");
        c.expect(statistics.payload()->qwSectorsRead == 0x100000000ull, "sectors read, all 64 bits");
        c.expect(FIELD_TEXT(*statistics.payload(), bSerialNumber) == "KD5E0002", "serial number");
    }
    SetMNPStatistics mark(*statistics.payload(), 2, 0, 8);
    mark.payload()->dwPredictiveFailureErrors = 1;
    c.run(mark, "set the predictive-failure mark");
    SenseMNPStatistics marked(SENSE_MNP_STATISTICS{}, 2, 1, 8);
    if (c.run(marked, "sense drive statistics after the mark"))
        c.expect(marked.payload()->dwPredictiveFailureErrors == 1, "the mark is kept");
    ResetMNPStatistics reset(CHAR_PAYLOAD{}, 2, 0, 16);
    c.run(reset, "erase the monitoring data");
    SenseMNPStatistics erased(SENSE_MNP_STATISTICS{}, 2, 0, 2);
    if (c.run(erased, "sense drive statistics after the reset"))
        c.expect(erased.payload()->dwReadErrorsHard == 0 && erased.payload()->dwPredictiveFailureErrors == 0,
                 "the monitoring data is gone");

    SenseControllerCommand<SenseSurfaceStatusTrait> surface;
    if (c.run(surface, "sense surface status")) {
        c.expect(surface.payload()->wSurfaceDelay == 15, "surface delay");
        c.expect(surface.payload()->bInitializationPercentageComplete == 42, "initialisation progress");
    }
    SetControllerCommand<SetSurfaceStatusTrait> setSurface(surface.m_payload);
    setSurface.payload()->wSurfaceDelay = 25;
    c.run(setSurface, "set surface status");
    SenseControllerCommand<SenseSurfaceStatusTrait> surfaceAgain;
    if (c.run(surfaceAgain, "sense surface status again"))
        c.expect(surfaceAgain.payload()->wSurfaceDelay == 25, "surface delay from the status record");
    SetControllerCommand<SetSurfaceAnalysisDelayTrait> surfaceDelay;
    surfaceDelay.payload()->wDelay = 40;
    c.run(surfaceDelay, "set surface analysis delay");
    SenseControllerCommand<SenseSurfaceStatusTrait> surfaceThird;
    if (c.run(surfaceThird, "sense surface status a third time"))
        c.expect(surfaceThird.payload()->wSurfaceDelay == 40, "surface delay from the delay record");
}

void caches(Commands& c) {
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cache;
    if (c.run(cache, "sense cache configuration")) {
        c.expect(cache.payload()->wReadCacheSize == 256 && cache.payload()->wWriteCacheSize == 768, "cache sizes");
    }
    SetControllerCommand<SetControllerCacheConfigStatusTrait> setCache(cache.m_payload);
    setCache.payload()->wReadCacheSize = 512;
    c.run(setCache, "set cache configuration");
    SetControllerCommand<FlushDisableCacheTrait> flush;
    flush.payload()->wDisableFlag = 1;
    c.run(flush, "flush and disable the cache");
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cacheAgain;
    if (c.run(cacheAgain, "sense cache configuration again")) {
        c.expect(cacheAgain.payload()->wReadCacheSize == 512, "the new read cache size");
        c.expect(cacheAgain.payload()->bDisableFlag == 1, "the cache is disabled");
    }

    SenseControllerCacheRamInfo ram;
    if (c.run(ram, "sense caching memory")) {
        const auto* info = reinterpret_cast<const LU_CACHE_RAM_INFO*>(ram.payload());
        c.expect(info->dwMemoryAvailableForLUCacheBytes == 1048576, "memory for caching");
    }
}

// A caching unit pairs two logical drives the controller holds: logical drive
// 1 caches drive 0. A pair with a unit that holds no logical drive is refused.
void cachingUnit(Commands& c) {
    LU_CACHE_CREATE settings{};
    settings.bWritePolicy = 1;
    settings.wPrimaryLUN = 0;
    SetSSDCacheConfigCreate orphan(settings, 7);
    c.expect(!orphan.execute(c.device()) && orphan.commandStatus() == 4, "a pair with an empty unit is refused");
    SetSSDCacheConfigCreate create(settings, 1);
    c.run(create, "create a caching unit");
    SenseControllerCacheConfigStatistics stats(LU_CACHE_SENSE{}, 1);
    if (c.run(stats, "sense caching statistics"))
        c.expect(reinterpret_cast<const LU_CACHE_STATS*>(stats.payload())->bCacheState == 1, "cache state");
    SetSSDCacheChangeParameters change(settings, 1);
    c.run(change, "change caching parameters");
    SetSSDCacheDestroy destroy(settings, 1, false);
    c.run(destroy, "destroy the caching unit");
    SenseControllerCacheConfigStatistics gone(LU_CACHE_SENSE{}, 1);
    c.expect(!gone.execute(c.device()), "a destroyed caching unit has no statistics");
}

void controllerActions(Commands& c) {
    SenseControllerCommand<LockManagementTrait> lock;
    lock.m_parameter = 0x80002400;
    if (c.run(lock, "take the configuration lock")) c.expect(lock.payload()->dwLock == 1, "locked");
    SenseControllerCommand<LockManagementTrait> unlock;
    unlock.m_parameter = 0x80000000;
    if (c.run(unlock, "release the configuration lock")) c.expect(unlock.payload()->dwLock == 1, "unlocked");

    SetControllerCommand<WriteServerNameTrait> writeNames;
    writeNames.payload()->wFirstWord = 2;
    std::memcpy(writeNames.payload()->pbEntries, "host-one", 8);
    c.run(writeNames, "write server names");
    SenseControllerCommand<ReadServerNameTrait> readNames;
    if (c.run(readNames, "read server names")) {
        c.expect(readNames.payload()->wFirstWord == 2, "first word");
        c.expect(std::memcmp(readNames.payload()->pbEntries, "host-one", 8) == 0, "entries");
    }

    NoTransferControllerCommand<DisableOtherControllerTrait> disable;
    c.run(disable, "disable the other controller");
    NoTransferControllerCommand<PauseBackgroundActivityTrait> pause;
    pause.m_parameter = 1;
    c.run(pause, "pause background activity");
    NoTransferControllerCommand<ResumeBackgroundActivityTrait> resume;
    resume.m_parameter = 1;
    c.run(resume, "resume background activity");
    NoTransferControllerCommand<SoftResetControllerTrait> softReset;
    c.run(softReset, "soft reset");
    NoTransferControllerCommand<ToggleActiveRomTrait> toggle;
    c.run(toggle, "toggle the active ROM");
    SenseControllerCommand<IdentifyControllerTrait> identify;
    if (c.run(identify, "identify after the toggle"))
        c.expect(FIELD_TEXT(*identify.payload(), sROMFirmwareRev) == "1.40" &&
                     FIELD_TEXT(*identify.payload(), sROMInactiveRev) == "1.50",
                 "the ROM images changed places");

    SetControllerCommand<CollectBufferTrait> collect;
    c.run(collect, "collect an image part");
    NoTransferControllerCommand<FlashControllerFirmwareTrait> flash;
    flash.m_parameter = 2;
    // A part of zeros is no image: the controller refuses it as a flash error.
    c.expect(!flash.execute(c.device()) && flash.commandStatus() == 0x00FF && flash.senseKey() == 5 &&
                 flash.additionalSenseCode() == 0x2C,
             "flashing a part that is no image is refused");
    NoTransferControllerCommand<FreeCollectedBufferTrait> freeBuffer;
    c.run(freeBuffer, "free the collected buffer");
    SetControllerCommand<FlashFBWCTrait> cacheModule;
    cacheModule.m_extra = 4096;
    c.run(cacheModule, "flash the cache module");
    SetPhysicalDriveCommand<FlashDrivePellhornTrait, false> carrier(FLASH_DRIVE_PELLHORN_PAYLOAD{}, 3);
    carrier.m_parameter |= 0x10000;
    carrier.m_extra = 2048;
    c.run(carrier, "flash a drive carrier");

    SetControllerCommand<NVRAMPassThroughTrait> writeNvram;
    writeNvram.m_parameter = (5u << 24) | 0x10000;
    writeNvram.m_extra = 256;
    std::memset(writeNvram.payload()->ARRAY, 0xA5, 16);
    c.run(writeNvram, "write NVRAM");
    SenseControllerCommand<NVRAMPassThroughTrait> readNvram;
    readNvram.m_parameter = 5u << 24;
    readNvram.m_extra = 256;
    if (c.run(readNvram, "read NVRAM"))
        c.expect(readNvram.payload()->ARRAY[15] == 0xA5 && readNvram.payload()->ARRAY[16] == 0, "NVRAM bytes");

    SenseControllerCommand<SenseMaintenanceTrait> maintenance;
    if (c.run(maintenance, "sense maintenance")) c.expect(maintenance.payload()->dwDuration == 30, "duration");
    SetControllerCommand<SetMaintenanceTrait> blink(maintenance.m_payload);
    blink.payload()->dwDuration = 60;
    blink.payload()->pbMaintenanceFlags[3] = 1;
    c.run(blink, "blink drive 3");
    SenseControllerCommand<SenseMaintenanceTrait> blinking;
    if (c.run(blinking, "sense maintenance again"))
        c.expect(blinking.payload()->dwDuration == 60 && blinking.payload()->pbMaintenanceFlags[3] == 1, "blinking");

    SetControllerCommand<EraseDriveTrait> erase;
    erase.payload()->bOptionFlags = 1;
    c.run(erase, "erase drives");
    SenseControllerCommand<SenseDriveEraseProgressTrait> progress;
    if (c.run(progress, "sense erase progress")) c.expect(progress.payload()->bOptionFlags == 1, "erase options");
}

void physicalDrives(Commands& c) {
    SensePhysicalDriveCommand<IdentifyPhysicalDriveTrait, true> identify(PHYSICAL_DRIVE_STATUS{}, 3);
    if (c.run(identify, "identify physical drive 3")) {
        c.expect(identify.payload()->dwTotalBlocks == 3000000, "blocks");
        c.expect(identify.payload()->qwBIGTotalBlockCount == 3000000, "64-bit blocks");
        c.expect(FIELD_TEXT(*identify.payload(), sDriveSerialNumber) == "KD5E0003", "serial number");
    }
    SensePhysicalDriveCommand<PassThroughSpecialInquiryTrait, false> inquiry(PASS_THROUGH_SPECIAL_INQUIRY{}, 4);
    if (c.run(inquiry, "special inquiry of drive 4")) {
        c.expect(inquiry.payload()->dwNumberInquiryCommands == 1, "inquiry count");
        c.expect(std::string(inquiry.payload()->standardInquiryResponse.sProductID, 8) == "VXD2000S", "product");
    }
    SensePhysicalDriveCommand<SenseDeferredUpdateStatusTrait, false> deferred(SENSE_DEFERRED_UPDATE_STATUS{}, 2);
    deferred.m_extra = 156;
    if (c.run(deferred, "deferred update status of drive 2")) {
        c.expect(deferred.payload()->DDFFStatus.dwFixedSize == 44, "fixed size");
        c.expect(deferred.payload()->DDFFStatus.dwGlobalStatus == 1, "global status");
    }
}

// The controller splits only a mirror, keeping one drive of each pair, and
// joins only the two halves a split made; the mirror of drives 0 and 1 is
// split off as unit 6 and joined back.
void splitAndJoin(Commands& c, BMICDevice& device) {
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> mirror(0);
    if (!c.run(mirror, "sense the mirror before the split"))
        return;
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> split = mirror.m_payload;
    split->bBreakUpFlags = 1;
    split->wFaultToleranceMode = 0;
    split->wOtherVolumeDriveNumber = 6;
    split->dwOtherVolumeSignature = 0x5117;
    PhysicalDriveMap kept(device);
    kept.set(0);
    DriveMaps::AssignedDrives(kept, device).writeTo(split);
    SetLogicalDriveCommand<JoinSplitLogicalDriveTrait> splitCommand(split, 0);
    c.run(splitCommand, "split logical drive 0");
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> half(6);
    if (c.run(half, "sense the split-off half"))
        c.expect(half.payload()->dwSignature == 0x5117 && half.payload()->wOtherVolumeDriveNumber == 0,
                 "the new half names the unit");

    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> unit(0);
    if (!c.run(unit, "sense the unit after the split"))
        return;
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> join = unit.m_payload;
    join->bBreakUpFlags = 2;
    join->wFaultToleranceMode = 2;
    PhysicalDriveMap both(device);
    both.set(0);
    both.set(1);
    DriveMaps::AssignedDrives(both, device).writeTo(join);
    SetLogicalDriveCommand<JoinSplitLogicalDriveTrait> joinCommand(join, 0);
    c.run(joinCommand, "join logical drive 0");
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> gone(6);
    if (c.run(gone, "sense the joined half"))
        c.expect(gone.payload()->qwBigBlocksInLogicalDrive == 0, "the other half is gone");
}

void logicalDrives(Commands& c, BMICDevice& device) {
    // A RAID 5 on drives 2 to 4 with drive 5 as its spare, as unit 1.
    LOGICAL_DRIVE_CONFIG config{};
    config.wFaultToleranceMode = 3;
    config.bDataDistributionMode = 2;
    config.wDrivesConsumedForFaultTolerance = 1;
    config.qwBigBlocksInLogicalDrive = 4000000;
    config.wDistribution = 256;
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> payload = ControllerCommandSteps::copyOf(config);
    PhysicalDriveMap drives(device);
    for (int index : {2, 3, 4}) drives.set(index);
    DriveMaps::AssignedDrives(drives, device).writeTo(payload);
    PhysicalDriveMap spare(device);
    spare.set(5);
    DriveMaps::SpareDrives(spare, device).writeTo(payload);
    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> create(payload, 1);
    c.run(create, "create logical drive 1");

    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> created(1);
    if (c.run(created, "sense logical drive 1")) {
        c.expect(created.payload()->wFaultToleranceMode == 3, "RAID 5");
        c.expect(created.payload()->qwBigBlocksInLogicalDrive == 4000000, "blocks");
        DriveMaps::AssignedDrives assigned(device);
        c.expect(assigned.readFrom(created.m_payload), "the drive map reads");
        c.expect(assigned.isSet(2) && assigned.isSet(3) && assigned.isSet(4) && assigned.count() == 3, "its drives");
        DriveMaps::SpareDrives spares(device);
        c.expect(spares.readFrom(created.m_payload) && spares.isSet(5) && spares.count() == 1, "its spare");
    }
    cachingUnit(c);
    SenseLogicalDriveCommand<SenseOriginalLogicalDriveConfigurationTrait> original(1);
    if (c.run(original, "sense the original configuration"))
        c.expect(original.payload()->wFaultToleranceMode == 3, "original configuration");

    SetLogicalDriveCommand<ChangeLogicalDriveConfigurationTrait> grow(created.m_payload, 1);
    grow.payload()->qwBigBlocksInLogicalDrive = 5000000;
    c.run(grow, "extend logical drive 1");
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> grown(1);
    if (c.run(grown, "sense logical drive 1 again"))
        c.expect(grown.payload()->qwBigBlocksInLogicalDrive == 5000000, "the new size");

    LABEL_LOGICAL_DRIVE label{};
    std::memcpy(label.pbLogicalDriveLabel, "second", 6);
    SetLogicalDriveCommand<LabelLogicalDriveTrait> labelCommand(label, 1);
    c.run(labelCommand, "label logical drive 1");
    SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(1);
    if (c.run(identify, "identify logical drive 1"))
        c.expect(FIELD_TEXT(*identify.payload(), sVolumeLabel) == "second", "the new label");

    // The controller takes only a whole permutation: 1 and 2 exchanged.
    REORDER_LOGICAL_DRIVES order{};
    for (std::uint8_t unit = 0; unit < sizeof order.pbUnitNumber; ++unit)
        order.pbUnitNumber[unit] = unit;
    order.pbUnitNumber[1] = 2;
    order.pbUnitNumber[2] = 1;
    SetControllerCommand<ReorderLogicalDriveTrait> reorder(order);
    c.run(reorder, "renumber logical drive 1 as 2");
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> renumbered(2);
    if (c.run(renumbered, "sense logical drive 2"))
        c.expect(renumbered.payload()->qwBigBlocksInLogicalDrive == 5000000, "logical drive 2 is the former 1");

    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(0);
    if (c.run(status, "status of logical drive 0")) {
        c.expect(status.payload()->bUnitStatus == 3, "failed");
        c.expect(status.payload()->dwDriveFailureMap == 0x1, "drive 0 failed");
        c.expect(status.payload()->qwBigBlocksLeftToRecover == 5, "blocks left");
        DriveMaps::FailedDrives failed(device);
        c.expect(failed.readFrom(status.m_payload) && failed.isSet(0) && failed.count() == 1, "failure map");
    }
    NoTransferLogicalDriveCommand<BypassVolumeStateTrait> bypass(0);
    c.run(bypass, "re-enable logical drive 0");
    NoTransferLogicalDriveCommand<AcceptMediaExchangeTrait> accept(0);
    c.run(accept, "accept the media exchange");
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> statusAgain(0);
    if (c.run(statusAgain, "status of logical drive 0 again"))
        c.expect(statusAgain.payload()->bUnitStatus == 0, "re-enabled");

    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> pairs(0);
    if (c.run(pairs, "mirror pairs of logical drive 0"))
        c.expect(pairs.payload()->pwPairedDrive[0] == 1 && pairs.payload()->pwPairedDrive[1] == 0, "paired drives");
    splitAndJoin(c, device);

    READ_WRITE_BUFFER block{};
    std::memset(block.ARRAY, 0x3C, sizeof block.ARRAY);
    SetLogicalDriveCommand<WriteLogicalDriveTrait> write(block, 0, 7);
    c.run(write, "write block 7");
    SenseLogicalDriveCommand<ReadLogicalDriveTrait> read(0, 7);
    if (c.run(read, "read block 7"))
        c.expect(read.payload()->ARRAY[0] == 0x3C && read.payload()->ARRAY[511] == 0x3C, "the block written");

    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> remove(LOGICAL_DRIVE_CONFIG{}, 2);
    c.run(remove, "delete logical drive 2");
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> removed(2);
    if (c.run(removed, "sense the deleted logical drive"))
        c.expect(removed.payload()->qwBigBlocksInLogicalDrive == 0, "no longer configured");
    // Changes a controller refuses leave the configuration alone: drives of
    // another array, and a mirror over three drives.
    for (const auto& refused : {std::vector<int>{1, 5}, std::vector<int>{2, 3, 4}}) {
        LOGICAL_DRIVE_CONFIG mirror{};
        mirror.wFaultToleranceMode = 2;
        mirror.bDataDistributionMode = 2;
        mirror.wDrivesConsumedForFaultTolerance = 1;
        mirror.qwBigBlocksInLogicalDrive = 1000;
        Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> record = ControllerCommandSteps::copyOf(mirror);
        PhysicalDriveMap members(device);
        for (int index : refused) members.set(index);
        DriveMaps::AssignedDrives(members, device).writeTo(record);
        SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> bad(record, 9);
        c.expect(!bad.execute(device) && bad.commandStatus() == 4, "a refused change answers invalid");
    }
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> absent(9);
    if (c.run(absent, "sense unit 9")) c.expect(absent.payload()->qwBigBlocksInLogicalDrive == 0, "unit 9 not created");

}

[[noreturn]] void everyCommand() {
    ChildChecks checks;
    ConcreteBMICDevice device(controllerAtSlot(5), false, 32, 128);
    Commands commands(checks, device);
    controllerPages(commands);
    monitoring(commands);
    caches(commands);
    controllerActions(commands);
    physicalDrives(commands);
    logicalDrives(commands, device);
    checks.finish();
}

// After a run, a new process (a new controller access object) sees the
// changes through the state file.
[[noreturn]] void changesPersist() {
    ChildChecks checks;
    ConcreteBMICDevice device(controllerAtSlot(5), false, 32, 128);
    SenseControllerCommand<SenseControllerParametersTrait> parameters;
    checks.expect(parameters.execute(device), "sense controller parameters");
    checks.expect(FIELD_TEXT(*parameters.payload(), sHardwareName) == "Renamed", "the hardware name set before");
    SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(2);
    checks.expect(identify.execute(device), "identify");
    checks.expect(FIELD_TEXT(*identify.payload(), sVolumeLabel).empty(), "logical drive 2 was deleted");
    SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> first(0);
    checks.expect(first.execute(device) && FIELD_TEXT(*first.payload(), sVolumeLabel) == "first", "drive 0 kept");
    checks.finish();
}

struct Sent {
    const char* opcode;
    const char* dir;
    const char* dlen;
};

class ControllerCommands : public StandInRun {};

TEST_F(ControllerCommands, EveryTraitTravelsWithItsDirectionAndPayload) {
    environment("bmic_pages.json", "", {{"KRNVXM_STATE", file("state.json")}});
    EXPECT_CHILD_PASSES(everyCommand());

    std::set<std::string> seen;
    for (const auto& line : logged("control")) {
        seen.insert(line.at("opcode") + " " + line.at("dir") + " " + line.at("dlen"));
        EXPECT_EQ(line.at("status"), "0x00000000") << line.at("opcode");
    }
    // One row per trait (shared opcodes told apart by direction and length).
    const Sent expected[] = {
        {"0x11", "in", "512"},   {"0x64", "in", "512"},    {"0x63", "out", "512"},   {"0x66", "in", "1600"},
        {"0x82", "in", "512"},   {"0x81", "out", "512"},   {"0x59", "in", "512"},    {"0x67", "in", "512"},
        {"0x65", "in", "1024"},  {"0x72", "in", "512"},    {"0x62", "out", "512"},   {"0xA0", "in", "512"},
        {"0xF3", "out", "512"},  {"0xA0", "out", "512"},   {"0x70", "in", "1536"},   {"0x60", "out", "1536"},
        {"0x60", "out", "512"},  {"0xC1", "in", "512"},    {"0xC0", "out", "512"},   {"0xC2", "out", "512"},
        {"0xD4", "in", "4"},     {"0xD7", "in", "2048"},   {"0xD6", "out", "2048"},  {"0x89", "none", "0"},
        {"0x98", "none", "0"},   {"0x99", "none", "0"},    {"0x40", "none", "0"},    {"0xFC", "none", "0"},
        {"0xF7", "none", "0"},   {"0xD2", "out", "16384"}, {"0xD3", "none", "0"},    {"0x6C", "out", "49152"},
        {"0x6C", "out", "32768"}, {"0x46", "in", "256"},   {"0x46", "out", "256"},   {"0x27", "in", "156"},
        {"0x15", "in", "2048"},  {"0x92", "in", "802"},    {"0x17", "in", "512"},    {"0x16", "out", "512"},
        {"0xE4", "out", "512"},  {"0xE5", "in", "512"},    {"0x56", "out", "512"},   {"0x50", "in", "512"},
        {"0x55", "in", "512"},   {"0x51", "out", "512"},   {"0x54", "out", "512"},   {"0x5E", "out", "512"},
        {"0x12", "in", "1536"},  {"0x10", "in", "512"},    {"0x57", "out", "512"},   {"0x5D", "in", "1024"},
        {"0x20", "in", "512"},   {"0x30", "out", "512"},   {"0x52", "none", "0"},    {"0xE0", "none", "0"},
    };
    for (const auto& row : expected) {
        const std::string key = std::string(row.opcode) + " " + row.dir + " " + row.dlen;
        EXPECT_TRUE(seen.count(key)) << key;
    }

    // Addressing: drive index in the parameter's top byte, the caching unit's
    // low byte, the logical drive in the whole unit field, the block address.
    std::map<std::string, std::vector<StandInTest::LogFields>> byOpcode;
    for (const auto& line : logged("control")) byOpcode[line.at("opcode")].push_back(line);
    EXPECT_EQ(byOpcode["0xA0"].front().at("param"), "0x02000200");
    EXPECT_EQ(byOpcode["0xF3"].front().at("param"), "0x02000800");
    EXPECT_EQ(byOpcode["0x15"].front().at("param"), "0x03000000");
    EXPECT_EQ(byOpcode["0x6C"].back().at("param"), "0x03010000");
    EXPECT_EQ(byOpcode["0x6C"].back().at("extra"), "0x00000800");
    EXPECT_EQ(byOpcode["0x27"].front().at("extra"), "0x0000009C");
    EXPECT_EQ(byOpcode["0x46"].front().at("param"), "0x05010000");
    EXPECT_EQ(byOpcode["0xD4"].front().at("param"), "0x80002400");
    EXPECT_EQ(byOpcode["0x20"].front().at("param"), "0x00000007");
    EXPECT_EQ(byOpcode["0x51"].front().at("unit"), "0x0001");
    bool ramInfo = false;
    for (const auto& line : byOpcode["0xC1"])
        if (line.at("param") == "0x00030000" && line.at("unit") == "0x0001") ramInfo = true;
    EXPECT_TRUE(ramInfo) << "caching memory: sub-operation 3, unit low byte 1";

    EXPECT_CHILD_PASSES(changesPersist());
}

// The reply length a controller states for itself.
[[noreturn]] void negotiatesTheTransferSize(std::uint16_t maxLogical, bool bigEndianIndex, std::size_t stated) {
    ChildChecks checks;
    ConcreteBMICDevice device(controllerAtSlot(5), bigEndianIndex, maxLogical, 128);
    SenseControllerCommand<IdentifyControllerTrait> first;
    checks.expect(first.execute(device), "first identify");
    checks.expect(first.m_payload.size() == stated, "the payload has the stated length");
    checks.expect(device.transferSize(IdentifyControllerTrait::OPCODE) == stated, "remembered");
    SenseControllerCommand<IdentifyControllerTrait> second;
    checks.expect(second.execute(device) && second.m_payload.size() == stated, "the next one asks for it at once");
    SenseControllerCommand<SenseControllerParametersTrait> noLengthField;
    checks.expect(noLengthField.execute(device), "parameters");
    checks.expect(device.transferSize(SenseControllerParametersTrait::OPCODE) == 512, "the payload size remembered");
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> logical(0);
    checks.expect(logical.execute(device), "logical drive configuration");
    SensePhysicalDriveCommand<IdentifyPhysicalDriveTrait, true> swapped(PHYSICAL_DRIVE_STATUS{}, 0x0102);
    swapped.execute(device);
    swapped.execute(device);
    checks.finish();
}

TEST_F(ControllerCommands, TheFirstDataInCommandOfAnOpcodeProbesItsLength) {
    StandInTest::writeFile(file("stated.json"), [] {
        std::string fixture = StandInTest::readFile(StandInTest::fixturePath("bmic_pages.json"));
        const std::string anchor = "\"sProductID\": \"KR900\",";
        fixture.replace(fixture.find(anchor), anchor.size(), anchor + " \"dwTotalStructureLength\": 1024,");
        return fixture;
    }());
    environment("bmic_pages.json", "", {{"KRNVXM_FIXTURE", file("stated.json")}});
    EXPECT_CHILD_PASSES(negotiatesTheTransferSize(32, true, 1024));
    std::vector<std::string> sends;
    for (const auto& line : logged("control")) sends.push_back(line.at("opcode") + "/" + line.at("dlen"));
    const std::vector<std::string> expected = {"0x11/512", "0x11/1024", "0x11/1024", "0x64/512", "0x50/512",
                                               "0x15/2048", "0x15/2048"};
    EXPECT_EQ(sends, expected);
    // Drive 0x0102 on a controller asking for big-endian indexes: parameter 2
    // and unit byte 1, however often the command is executed.
    const auto lines = logged("control");
    for (std::size_t i = 5; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].at("param"), "0x00000002");
        EXPECT_EQ(lines[i].at("unit"), "0x0100");
    }
}

TEST_F(ControllerCommands, LogicalDriveCommandsProbeOnlyOnControllersWithExtendedLimits) {
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(negotiatesTheTransferSize(64, false, 512));
    int logicalSends = 0;
    for (const auto& line : logged("control"))
        if (line.at("opcode") == "0x50") ++logicalSends;
    EXPECT_EQ(logicalSends, 2) << "the probe and the command";
}

// The first IDENTIFY CONTROLLER of a controller is its length probe; when
// the probe itself fails, its completion is what the caller gets to report.
[[noreturn]] void failedProbeKeepsItsDiagnostics() {
    ChildChecks checks;
    ConcreteBMICDevice device(controllerAtSlot(5), false, 32, 128);
    SenseControllerCommand<IdentifyControllerTrait> identify;
    checks.expect(!identify.execute(device), "the probe fails");
    checks.expect(identify.delivered(), "delivered");
    checks.expect(identify.scsiStatus() == SCSIStatus::SCSI_STATUS_CHECK_CONDITION,
                  "check condition, got " + std::to_string(identify.scsiStatus()));
    checks.expect(identify.senseKey() == 5 && identify.additionalSenseCode() == 0x24 &&
                      identify.additionalSenseCodeQualifier() == 0,
                  "sense 5/24/00, got " + std::to_string(identify.senseKey()) + "/" +
                      std::to_string(identify.additionalSenseCode()));
    checks.finish();
}

TEST_F(ControllerCommands, AFailedLengthProbeKeepsItsDiagnostics) {
    environment("bmic_pages.json",
                R"([{"code": "0x8001", "opcode": "0x11", "sense_key": 5, "asc": "0x24", "ascq": 0}])");
    EXPECT_CHILD_PASSES(failedProbeKeepsItsDiagnostics());
    std::vector<std::string> sends;
    for (const auto& line : logged("control")) sends.push_back(line.at("opcode") + "/" + line.at("dlen"));
    EXPECT_EQ(sends, (std::vector<std::string>{"0x11/512"})) << "no second send after the failed probe";
}

}  // namespace

}  // namespace controller_commands_test
