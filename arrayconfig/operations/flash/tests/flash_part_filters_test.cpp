// Where the drive-side flash operations are offered: a drive that no
// controller owns has nothing to send the request through, so the
// deferred-update record and the carrier flash are unavailable for it rather
// than sent to whatever a missing owner would stand for; the carrier flash
// further needs the one firmware family that passes carrier images on and a
// carrier the controller authenticated.
#include <gtest/gtest.h>

#include <vector>

#include "operations/flash/flash_drive.h"
#include "testing/filter_test_tree.h"

namespace flash_part_filters_test {

namespace {

using namespace FilterTestTree;

const char CARRIER_STATUS[] = "ATTR_NAME_CARRIER_AUTHENTICATION_STATUS";
const char CARRIER_OK[] = "ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_OK";

// A drive below an OK array controller of the firmware family.
Ptr driveBelowController(const Ptr& root, const char* family, Attributes drive)
{
    const Ptr controller = addController(root, "1", {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}});
    if (family != nullptr)
        publishPrivate(*controller, {{"ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY", family}});
    return addPhysicalDrive(controller, "5", drive);
}

TEST(FlashPartFilters, TheDeferredUpdateRecordNeedsAControllerToAsk)
{
    const std::vector<Case> cases = {
        {"a drive below no controller",
         [](const Ptr& root) { return addPhysicalDrive(root, "5", {{"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SAS"}}); },
         "ATTR_VALUE_UNAVAILABLE_REASON_DDFF_VERSION_NOT_AVAILABLE"},
        {"a drive below a storage system without a controller",
         [](const Ptr& root) {
             return addPhysicalDrive(addStorageSystem(root, "1"), "5", {{"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SAS"}});
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_DDFF_VERSION_NOT_AVAILABLE"},
    };
    Operations::SenseDeferredUpdate operation;
    checkOperationFilter(cases, operation);
}

TEST(FlashPartFilters, TheCarrierFlashNeedsTheFamilyAndAnAuthenticatedCarrier)
{
    const char* PALVIK = "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK";
    const std::vector<Case> cases = {
        {"an authenticated carrier on the family",
         [PALVIK](const Ptr& root) { return driveBelowController(root, PALVIK, {{CARRIER_STATUS, CARRIER_OK}}); }, ""},
        {"a drive below no controller",
         [](const Ptr& root) { return addPhysicalDrive(root, "5", {{CARRIER_STATUS, CARRIER_OK}}); },
         "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED"},
        {"a drive below a storage system without a controller",
         [](const Ptr& root) { return addPhysicalDrive(addStorageSystem(root, "1"), "5", {{CARRIER_STATUS, CARRIER_OK}}); },
         "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED"},
        {"a controller of another family",
         [](const Ptr& root) {
             return driveBelowController(root, "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_HALDEN", {{CARRIER_STATUS, CARRIER_OK}});
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_OPERATION_NOT_SUPPORTED"},
        {"a controller of no known family",
         [](const Ptr& root) { return driveBelowController(root, nullptr, {{CARRIER_STATUS, CARRIER_OK}}); },
         "ATTR_VALUE_UNAVAILABLE_REASON_OPERATION_NOT_SUPPORTED"},
        {"a carrier not authenticated",
         [PALVIK](const Ptr& root) {
             return driveBelowController(root, PALVIK, {{CARRIER_STATUS, "ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_FAILED"}});
         },
         "ATTR_VALUE_UNAVAILABLE_REASON_CARRIER_AUTHENTICATION_STATUS_NOT_OK"},
        {"a carrier of unknown status",
         [PALVIK](const Ptr& root) { return driveBelowController(root, PALVIK, {}); },
         "ATTR_VALUE_UNAVAILABLE_REASON_CARRIER_AUTHENTICATION_STATUS_NOT_OK"},
    };
    Operations::WriteFlashDrivePellhorn operation;
    checkOperationFilter(cases, operation);
}

}  // namespace

}  // namespace flash_part_filters_test
