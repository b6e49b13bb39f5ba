#pragma once
#include <cstddef>

#include "commands/drive_maps.h"
#include "commands/payloads/cache_payloads.h"
#include "commands/payloads/controller_payloads.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "commands/payloads/monitoring_payloads.h"
#include "commands/payloads/physical_drive_payloads.h"

// The drive sets of the controller payloads, each bound to its forms. The
// offsets are those of the members named in the comments; the checks below
// hold them to the payload layouts.
namespace DriveMaps {

// IDENTIFY_CONTROLLER: dwDrivePresentMap, pbBigDrivePresentMap, wOffsetToExtendedDrivePresentMap.
using DrivesPresent = PhysicalDriveDriveMapTemplate3<Common::copy_ptr<_IDENTIFY_CONTROLLER>, 18, 4, 54, 16, 162, 2>;
using ExternalDrives = PhysicalDriveDriveMapTemplate3<Common::copy_ptr<_IDENTIFY_CONTROLLER>, 22, 4, 70, 16, 164, 2>;
using NonDiskDevices = PhysicalDriveDriveMapTemplate3<Common::copy_ptr<_IDENTIFY_CONTROLLER>, 31, 4, 86, 16, 166, 2>;
// LOGICAL_DRIVE_CONFIG
using AssignedDrives = PhysicalDriveDriveMapTemplate3<Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>, 46, 4, 98, 16, 250, 2>;
using SpareDrives = PhysicalDriveDriveMapTemplate3<Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>, 52, 4, 114, 16, 252, 2>;
// LOGICAL_DRIVE_STATUS
using FailedDrives = PhysicalDriveDriveMapTemplate3<Common::copy_ptr<_LOGICAL_DRIVE_STATUS>, 1, 4, 539, 16, 1004, 2>;
using ActiveSpares = PhysicalDriveDriveMapTemplate3<Common::copy_ptr<_LOGICAL_DRIVE_STATUS>, 494, 4, 827, 16, 1008, 2>;
// SENSE_BUS_PARAMETERS
using BusDrives = PhysicalDriveDriveMapTemplate3<Common::copy_ptr<_SENSE_BUS_PARAMETERS>, 200, 4, 232, 16, 407, 2>;
// CACHE_CONFIG_STATUS
using CacheDisabledLogicalDrives = LogicalDriveDriveMapTemplate2<Common::copy_ptr<_CACHE_CONFIG_STATUS>, 0, 4, 9, 2>;
// REDUNDANT_CONTROLLER_PARAMETERS
using CurrentLunOwnership =
    LogicalDriveDriveMapTemplate2<Common::copy_ptr<_REDUNDANT_CONTROLLER_PARAMETERS>, 124, 4, 136, 2>;
using PreferredLunOwnership =
    LogicalDriveDriveMapTemplate2<Common::copy_ptr<_REDUNDANT_CONTROLLER_PARAMETERS>, 128, 4, 138, 2>;
// MAINTENANCE_OPERATION
using MaintenanceFlags = PhysicalDriveByteArrayTemplate2<Common::copy_ptr<_MAINTENANCE_OPERATION>, 8, 256, 264, 2>;
// REORDER_LOGICAL_DRIVES
using NewUnitNumbers = LogicalDriveByteWordArrayTemplate2<Common::copy_ptr<_REORDER_LOGICAL_DRIVES>, 0, 32, 32, 2>;
// SURFACE_STATUS
using SurfaceAnalysisStatus =
    LogicalDriveByteWordArrayTemplate2<Common::copy_ptr<_SURFACE_STATUS>, 1230, 32, 1394, 4>;
using SurfaceAnalysisPassTime = LogicalDriveDWordArrayTemplate2<Common::copy_ptr<_SURFACE_STATUS>, 270, 128, 1398, 4>;
using SurfaceAnalysisPassCount = LogicalDriveDWordArrayTemplate2<Common::copy_ptr<_SURFACE_STATUS>, 398, 128, 1402, 4>;
using BlocksReassigned = LogicalDriveDWordArrayTemplate2<Common::copy_ptr<_SURFACE_STATUS>, 590, 128, 1410, 4>;
using SurfaceAnalysisCurrentBlock =
    PhysicalDriveDWordDWordQWordArrayTemplate3<Common::copy_ptr<_SURFACE_STATUS>, 102, 128, 718, 512, 1418, 4>;
// LOGICAL_DRIVE_STATUS
using SpareToReplace =
    PhysicalDriveByteByteWordArrayTemplate3<Common::copy_ptr<_LOGICAL_DRIVE_STATUS>, 499, 32, 843, 128, 1012, 2>;
using DriveRebuildPercentage = PhysicalDriveByteArrayTemplate1<Common::copy_ptr<_LOGICAL_DRIVE_STATUS>, 1016, 2>;
// ERASE_STATE
using PhysicalDriveEraseState = PhysicalDriveWordArrayTemplate1<Common::copy_ptr<_ERASE_STATE>, 0, 4>;
using LogicalDriveEraseState = LogicalDriveWordArrayTemplate1<Common::copy_ptr<_ERASE_STATE>, 4, 4>;

static_assert(offsetof(IDENTIFY_CONTROLLER, dwDrivePresentMap) == 18);
static_assert(offsetof(IDENTIFY_CONTROLLER, pbBigDrivePresentMap) == 54);
static_assert(offsetof(IDENTIFY_CONTROLLER, wOffsetToExtendedDrivePresentMap) == 162);
static_assert(offsetof(IDENTIFY_CONTROLLER, dwExternalDriveMap) == 22);
static_assert(offsetof(IDENTIFY_CONTROLLER, pbBigExternalDriveMap) == 70);
static_assert(offsetof(IDENTIFY_CONTROLLER, wOffsetToExtendedExternalDriveMap) == 164);
static_assert(offsetof(IDENTIFY_CONTROLLER, dwNonDiskMap) == 31);
static_assert(offsetof(IDENTIFY_CONTROLLER, pbBigNonDiskMap) == 86);
static_assert(offsetof(IDENTIFY_CONTROLLER, wOffsetToExtendedNonDiskMap) == 166);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwDriveAssignmentMap) == 46);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap) == 98);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wOffsetToExtendedDriveAssignmentMap) == 250);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, dwSpareAssignmentMap) == 52);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, pbBigSpareAssignmentMap) == 114);
static_assert(offsetof(LOGICAL_DRIVE_CONFIG, wOffsetToExtendedSpareAssignmentMap) == 252);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, dwDriveFailureMap) == 1);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pbBigDriveFailureMap) == 539);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedDriveFailureMap) == 1004);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, dwActiveSpareMap) == 494);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pbBigActiveSpareMap) == 827);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedActiveSpareMap) == 1008);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, bSpareToReplaceMap) == 499);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, pbBigSpareToReplaceMap) == 843);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToExtendedSpareToReplaceMap) == 1012);
static_assert(offsetof(LOGICAL_DRIVE_STATUS, wOffsetToDriveRebuildPercentage) == 1016);
static_assert(offsetof(SENSE_BUS_PARAMETERS, dwBusMap) == 200);
static_assert(offsetof(SENSE_BUS_PARAMETERS, pbBigBusMap) == 232);
static_assert(offsetof(SENSE_BUS_PARAMETERS, wOffsetToExtendedBusMap) == 407);
static_assert(offsetof(CACHE_CONFIG_STATUS, dwCacheDisabledMap) == 0);
static_assert(offsetof(CACHE_CONFIG_STATUS, wOffsetToExtendedCacheDisabledMap) == 9);
static_assert(offsetof(REDUNDANT_CONTROLLER_PARAMETERS, dwCurrentLunOwnership) == 124);
static_assert(offsetof(REDUNDANT_CONTROLLER_PARAMETERS, wOffsetToExtendedCurrentLunOwnership) == 136);
static_assert(offsetof(REDUNDANT_CONTROLLER_PARAMETERS, dwPreferedLunOwnership) == 128);
static_assert(offsetof(REDUNDANT_CONTROLLER_PARAMETERS, wOffsetToExtendedPreferedLunOwnership) == 138);
static_assert(offsetof(MAINTENANCE_OPERATION, pbMaintenanceFlags) == 8);
static_assert(offsetof(MAINTENANCE_OPERATION, wOffsetToExtendedMaintenanceFlags) == 264);
static_assert(offsetof(REORDER_LOGICAL_DRIVES, pbUnitNumber) == 0);
static_assert(offsetof(REORDER_LOGICAL_DRIVES, wOffsetToExtendedUnitNumber) == 32);
static_assert(offsetof(SURFACE_STATUS, pbBigSurfaceAnalysisStatus) == 1230);
static_assert(offsetof(SURFACE_STATUS, dwOffsetToExtendedSurfaceAnalysisStatus) == 1394);
static_assert(offsetof(SURFACE_STATUS, pdwSurfaceAnalysisPassTime) == 270);
static_assert(offsetof(SURFACE_STATUS, dwOffsetToExtendedSurfaceAnalysisPassTime) == 1398);
static_assert(offsetof(SURFACE_STATUS, pdwSurfaceAnalysisPassCount) == 398);
static_assert(offsetof(SURFACE_STATUS, dwOffsetToExtendedSurfaceAnalysisPassCount) == 1402);
static_assert(offsetof(SURFACE_STATUS, pdwBlocksReassigned) == 590);
static_assert(offsetof(SURFACE_STATUS, dwOffsetToExtendedBlocksReassigned) == 1410);
static_assert(offsetof(SURFACE_STATUS, pdwCurrentBlock) == 102);
static_assert(offsetof(SURFACE_STATUS, pdwBigCurrentBlock) == 718);
static_assert(offsetof(SURFACE_STATUS, dwOffsetToExtendedCurrentBlock) == 1418);
static_assert(offsetof(ERASE_STATE, wOffsetToPhysicalDriveEraseState) == 0);
static_assert(offsetof(ERASE_STATE, wOffsetToLogicalDriveEraseState) == 4);

}  // namespace DriveMaps
