#include <gtest/gtest.h>

#include "commands/payloads/controller_payloads.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/array_controller.h"
#include "schema/filters/split_mirror_filters.h"
#include "schema/global_capability_mask.h"
#include "testing/filter_test_tree.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace split_mirror_filters_test {

namespace {

using namespace FilterTestTree;
using Interface::StorageMod::GlobalCapabilityMaskClass;

// Bit 4 of bMoreControllerFlags in the IDENTIFY CONTROLLER reply.
constexpr std::uint8_t MIRROR_GROUP_INFO_BIT = 0x10;

// Sets the process-wide offline switch for one scope.
class OfflineSupport {
public:
    explicit OfflineSupport(bool on) : m_saved(GlobalCapabilityMaskClass::m_EnableOfflineSupport)
    {
        GlobalCapabilityMaskClass::m_EnableOfflineSupport = on;
    }
    ~OfflineSupport() { GlobalCapabilityMaskClass::m_EnableOfflineSupport = m_saved; }

private:
    bool m_saved;
};

const Attributes SPLIT_MIRROR_READY = {
    {StorageArrayController::ATTR_NAME_SPLIT_MIRROR_SUPPORTED,
     StorageArrayController::ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_TRUE},
    {StorageArrayController::ATTR_NAME_SPLIT_MIRROR_ENABLED,
     StorageArrayController::ATTR_VALUE_SPLIT_MIRROR_ENABLED_TRUE},
    {StorageArrayController::ATTR_NAME_ONLINE_SPLIT_MIRROR_ENABLED,
     StorageArrayController::ATTR_VALUE_ONLINE_SPLIT_MIRROR_ENABLED_TRUE}};
const Attributes OFFLINE_ONLY = {{StorageArrayController::ATTR_NAME_SPLIT_MIRROR_SUPPORTED,
                                  StorageArrayController::ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_TRUE},
                                 {StorageArrayController::ATTR_NAME_SPLIT_MIRROR_ENABLED,
                                  StorageArrayController::ATTR_VALUE_SPLIT_MIRROR_ENABLED_TRUE}};
const Attributes NOT_ENABLED = {{StorageArrayController::ATTR_NAME_SPLIT_MIRROR_SUPPORTED,
                                 StorageArrayController::ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_TRUE},
                                {StorageArrayController::ATTR_NAME_ONLINE_SPLIT_MIRROR_ENABLED,
                                 StorageArrayController::ATTR_VALUE_ONLINE_SPLIT_MIRROR_ENABLED_TRUE}};
const Attributes ROLLBACK = {{StorageArrayController::ATTR_NAME_IS_ROLLBACK_SUPPORTED,
                              StorageArrayController::ATTR_VALUE_IS_ROLLBACK_SUPPORTED_TRUE}};

// A controller with the given private values, and mirror-group support when
// asked; below the parent.
Ptr controllerWith(const Ptr& parent, const std::string& key, Attributes privateValues, bool mirrorGroupInfo = false)
{
    const Ptr controller = addController(parent, key);
    publishPrivate(*controller, privateValues);
    IDENTIFY_CONTROLLER identify{};
    if (mirrorGroupInfo)
        identify.bMoreControllerFlags = MIRROR_GROUP_INFO_BIT;
    controllerObject(controller).updateIdentifyFlags(identify);
    return controller;
}

Ptr arrayOf(const Ptr& controller)
{
    return addArray(controller, 0, {0, 1});
}

// An array of one controller with these private values and flags.
std::function<Ptr(const Ptr&)> arrayOfController(Attributes privateValues, bool mirrorGroupInfo = false)
{
    return [=](const Ptr& root) { return arrayOf(controllerWith(root, "1", privateValues, mirrorGroupInfo)); };
}

Ptr driveBelowAdapter(const Ptr& root)
{
    return addPhysicalDrive(addHostBusAdapter(root, "3"), "0");
}

TEST(FilterSplitMirrorSupportedTest, WithoutOfflineSupport)
{
    OfflineSupport offline(false);
    checkCases<FilterSplitMirrorSupported>({
        {"supported, enabled and online", arrayOfController(SPLIT_MIRROR_READY), ""},
        {"the controller itself", [](const Ptr& root) { return controllerWith(root, "1", SPLIT_MIRROR_READY); }, ""},
        {"not online", arrayOfController(OFFLINE_ONLY),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ONLINE_SPLIT_MIRROR_NOT_SUPPORTED},
        {"not enabled", arrayOfController(NOT_ENABLED),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPLIT_MIRROR_NOT_SUPPORTED},
        {"information not read, no mirror groups", arrayOfController({}),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_JOIN_SPLIT_NOT_SUPPORTED},
        {"information not read, mirror groups", arrayOfController({}, true),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ONLINE_SPLIT_MIRROR_NOT_SUPPORTED},
        {"no array controller", driveBelowAdapter,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
        {"below a storage system only the first controller counts",
         [](const Ptr& root) {
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             controllerWith(system, "1", SPLIT_MIRROR_READY);
             return arrayOf(controllerWith(system, "2", NOT_ENABLED));
         },
         ""},
        {"the fallback walks every controller of a storage system",
         [](const Ptr& root) {
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             controllerWith(system, "1", {});
             return arrayOf(controllerWith(system, "2", {}, true));
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ONLINE_SPLIT_MIRROR_NOT_SUPPORTED},
    });
}

TEST(FilterSplitMirrorSupportedTest, WithOfflineSupport)
{
    OfflineSupport offline(true);
    checkCases<FilterSplitMirrorSupported>({
        {"not online", arrayOfController(OFFLINE_ONLY), ""},
        {"not enabled", arrayOfController(NOT_ENABLED),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPLIT_MIRROR_NOT_SUPPORTED},
        {"information not read, mirror groups", arrayOfController({}, true), ""},
        {"information not read, no mirror groups", arrayOfController({}),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_JOIN_SPLIT_NOT_SUPPORTED},
        {"no array controller", driveBelowAdapter,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
    });
}

// Private values of a controller that supports rollback and split mirrors.
const Attributes ROLLBACK_READY = {
    {StorageArrayController::ATTR_NAME_IS_ROLLBACK_SUPPORTED,
     StorageArrayController::ATTR_VALUE_IS_ROLLBACK_SUPPORTED_TRUE},
    {StorageArrayController::ATTR_NAME_SPLIT_MIRROR_SUPPORTED,
     StorageArrayController::ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_TRUE},
    {StorageArrayController::ATTR_NAME_SPLIT_MIRROR_ENABLED,
     StorageArrayController::ATTR_VALUE_SPLIT_MIRROR_ENABLED_TRUE},
    {StorageArrayController::ATTR_NAME_ONLINE_SPLIT_MIRROR_ENABLED,
     StorageArrayController::ATTR_VALUE_ONLINE_SPLIT_MIRROR_ENABLED_TRUE}};

TEST(FilterMirrorBackupAndRollbackSupportedTest, NeedsRollbackAndSplitMirrors)
{
    OfflineSupport offline(false);
    checkCases<FilterMirrorBackupAndRollbackSupported>({
        {"rollback and split mirrors",
         [](const Ptr& root) { return arrayOf(controllerWith(root, "1", ROLLBACK_READY)); }, ""},
        {"no rollback", arrayOfController(SPLIT_MIRROR_READY),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ROLLBACK_NOT_SUPPORTED},
        {"rollback but split mirrors not enabled",
         [](const Ptr& root) {
             const Ptr controller = controllerWith(root, "1", ROLLBACK);
             publishPrivate(*controller,
                            {{StorageArrayController::ATTR_NAME_SPLIT_MIRROR_SUPPORTED,
                              StorageArrayController::ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_TRUE}});
             return arrayOf(controller);
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPLIT_MIRROR_NOT_SUPPORTED},
        {"no array controller", driveBelowAdapter,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
        // The split-mirror test of the second controller starts again from
        // the storage system, so it reads the first controller's values.
        {"second controller with rollback, first ready for split mirrors",
         [](const Ptr& root) {
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             const Ptr first = controllerWith(system, "1", SPLIT_MIRROR_READY);
             controllerWith(system, "2", ROLLBACK);
             return arrayOf(first);
         },
         ""},
        {"second controller with rollback, first not read",
         [](const Ptr& root) {
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             const Ptr first = controllerWith(system, "1", {});
             controllerWith(system, "2", ROLLBACK);
             return arrayOf(first);
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_JOIN_SPLIT_NOT_SUPPORTED},
        {"the last controller examined decides",
         [](const Ptr& root) {
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             const Ptr first = controllerWith(system, "1", ROLLBACK);
             controllerWith(system, "2", {});
             return arrayOf(first);
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ROLLBACK_NOT_SUPPORTED},
    });
}

}  // namespace

}  // namespace split_mirror_filters_test
