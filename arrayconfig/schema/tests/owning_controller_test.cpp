// The owning controller of a device, ranked by kind before distance, and the
// two controller-status filters built on it.
#include "schema/owning_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "core/attributes.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "testing/schema_tree.h"
#include "testing/test_schema.h"

namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace owning_controller_test {

namespace {

using namespace SchemaTree;

// A device of a given type value and nothing else: the storage systems and
// host bus adapters of these trees.
class Plain : public Common::CloneableInherit<TestSchema::InspectableDevice<Core::DeviceComposite>, Ptr, Plain> {
public:
    Plain(const char* type, const char* key) : m_key(key)
    {
        publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, type));
    }
    bool isSameDevice(const Core::Device* other) const override { return other == this; }
    Common::string buildUniqueId() const override { return m_key; }
    Core::OperationReturn accept(Core::VisitorDevice*) override { return Core::OperationReturn(); }

private:
    Common::string m_key;
};

Ptr plain(const char* type, const char* key)
{
    return Ptr(new Plain(type, key));
}

const char* const STORAGE_SYSTEM = "ATTR_VALUE_TYPE_STORAGE_SYSTEM";
const char* const HBA = "ATTR_VALUE_TYPE_HBA";

TEST(OwningController, RankedByKindBeforeDistance)
{
    Ptr root = SchemaTree::root();
    Ptr system = attach(root, plain(STORAGE_SYSTEM, "SS:1"));
    Ptr acInSystem = attach(system, controller("in"));
    Ptr driveInSystem = attach(attach(acInSystem, array(0, {0})), logicalDrive(0));
    Ptr hba = attach(root, plain(HBA, "HBA:3_7"));
    Ptr belowHba = attach(hba, plain("ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "PD"));
    Ptr acUnderHba = attach(hba, controller("under"));
    Ptr arrayUnderHba = attach(acUnderHba, array(0, {1}));
    Ptr lone = attach(root, controller("lone"));

    struct Row {
        const char* name;
        Ptr device;
        Ptr expected;
    } rows[] = {
        {"drive below a controller below a storage system", driveInSystem, system},
        {"the controller inside the storage system", acInSystem, system},
        {"a device below a host bus adapter", belowHba, hba},
        {"an array controller wins over the host bus adapter above it", arrayUnderHba, acUnderHba},
        {"a controller is its own owner", lone, lone},
        {"the root has none", root, Ptr()},
        {"an empty pointer has none", Ptr(), Ptr()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Operations::findOwningController(row.device).get(), row.expected.get()) << row.name;
}

TEST(OwningController, AStaleParentHidesTheController)
{
    Ptr root = SchemaTree::root();
    Ptr ac = attach(root, controller("k"));
    Ptr between = attach(ac, plain("ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", "SE"));
    Ptr drive = attach(between, logicalDrive(0));
    ASSERT_EQ(Operations::findOwningController(drive).get(), ac.get());
    TestSchema::inspect(*between).markStale();
    EXPECT_FALSE(Operations::findOwningController(drive));
}

std::string reason(const Core::FilterReturn& result)
{
    return result.getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON).c_str();
}

TEST(FilterControllerStatus, EveryReason)
{
    struct Row {
        const char* name;
        const char* status;  // of the second controller; null: absent
        const char* state;   // null: absent
        bool underHba;       // no array controller at or below the owner
        const char* expected;  // null: available
    };
    const Row rows[] = {
        {"all OK", Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK, nullptr, false, nullptr},
        {"not OK but not present", Interface::StorageMod::ArrayController::ATTR_VALUE_STATUS_NOT_OK,
         Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT, false, nullptr},
        {"not OK", Interface::StorageMod::ArrayController::ATTR_VALUE_STATUS_NOT_OK, nullptr, false,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK},
        {"not OK in another state", Interface::StorageMod::ArrayController::ATTR_VALUE_STATUS_NOT_OK,
         "ATTR_VALUE_CONTROLLER_STATE_OTHER", false,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK},
        {"status absent", nullptr, nullptr, false,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK},
        {"no array controller", nullptr, nullptr, true,
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
    };
    for (const Row& row : rows) {
        Ptr root = SchemaTree::root();
        Ptr target;
        if (row.underHba) {
            target = attach(attach(root, plain(HBA, "HBA:1")), plain("ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "PD"));
        } else {
            // Both controllers of one storage system count for a device of either.
            Ptr system = attach(root, plain(STORAGE_SYSTEM, "SS:1"));
            Ptr good = attach(system, controller("a"));
            publish(good, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                    Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
            Ptr other = attach(system, controller("b"));
            if (row.status != nullptr)
                publish(other, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, row.status);
            if (row.state != nullptr)
                publish(other, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE, row.state);
            target = attach(attach(good, array(0, {0})), logicalDrive(0));
        }
        FilterControllerStatus filter;
        const Core::FilterReturn result = filter.apply(target);
        if (row.expected == nullptr) {
            EXPECT_TRUE(result.isAvailable()) << row.name;
            EXPECT_EQ(result.attributeCount(), 0u) << row.name;
        } else {
            EXPECT_FALSE(result.isAvailable()) << row.name;
            EXPECT_EQ(reason(result), row.expected) << row.name;
        }
    }
}

TEST(FilterIsVirtualStateCacheEmpty, AvailableWhileTheCacheIsOff)
{
    Ptr root = SchemaTree::root();
    Ptr ac = attach(root, controller("k"));
    Ptr drive = attach(attach(ac, array(0, {0})), logicalDrive(0));
    Ptr hba = attach(root, plain(HBA, "HBA:1"));
    FilterIsVirtualStateCacheEmpty filter;
    for (const Ptr& device : {root, ac, drive, hba}) {
        const Core::FilterReturn result = filter.apply(device);
        EXPECT_TRUE(result.isAvailable());
        EXPECT_EQ(result.attributeCount(), 0u);
    }
}

}  // namespace

}  // namespace owning_controller_test
