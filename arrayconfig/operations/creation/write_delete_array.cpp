/*
 * Answers whether an array may be deleted, and deletes it. The filter looks at the logical drives
 * on the array and, where SSD caching is involved, at where their cache drives lie on the caching
 * array. The visit then takes one of two routes: an array without logical drives is only taken out
 * of the device tree, while any other goes through the shared deletion routine. On that second
 * route the controller's array count decides whether the caching array and the controller settings
 * must be dealt with first. Each step runs only if the one before it succeeded.
 */
#include "operations/creation/write_delete_array.h"

#include "core/attributes.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation/reset_controller_settings.h"
#include "operations/creation_support.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

using Creation::DeviceList;
using Creation::DevicePtr;

bool isCachingArray(const Core::Device& array)
{
    return array.hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                       Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE);
}

// The offset is held as text and has to be compared as a number: as strings, "900" would sort
// after "1000".
std::uint64_t dataOffsetOf(const DevicePtr& drive)
{
    return Schema::parseLeadingNumber<std::uint64_t>(
        drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET));
}

// Starts from a default result and returns it unchanged when nothing objects, so an array without
// logical drives passes. It reads the tree only and changes nothing.
class DeleteableArrayFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> array) override
    {
        Core::FilterReturn result;
        const DeviceList drives =
            Creation::findAllOfType(array, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
        // The test asks for the explicit "false" value, so a drive with any other in-use value
        // blocks the whole array.
        for (const DevicePtr& drive : drives)
            if (!drive->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                                              Interface::StorageMod::LogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE))
                return result.setUnavailableReason(
                    ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE);
        // Drive numbers are kept as text because they are matched below against the primary number
        // each cache drive holds, which is text too.
        Common::list<Common::string> primaries;
        for (const DevicePtr& drive : drives)
            if (drive->hasAttributeWithValue(
                    Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                    Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN))
                primaries.push_back(drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
        if (primaries.empty())
            return result;
        const DevicePtr owner = findOwningController(array);
        const DeviceList arrays = Creation::findAllOfType(owner, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
        DevicePtr caching;
        for (const DevicePtr& candidate : arrays)
            if (!caching && isCachingArray(*candidate))
                caching = candidate;
        // With two arrays left, one of them the caching array, the visit deletes the caching array
        // as a whole, so the order of its cache drives does not matter.
        if (!caching || arrays.size() <= 2)
            return result;
        // The cache drives of this array's primaries must be the ones placed
        // last on the caching array, or deleting them leaves a hole there.
        DeviceList cacheDrives =
            Creation::findAllOfType(caching, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
        // A bubble sort into descending data offset: each pass carries the smallest offset to the
        // end of the range still open. Offsets 0, 500, 200 become 500, 200, 0 in the first pass,
        // and the second pass changes nothing. Only the pointers in this local list are swapped,
        // not the devices.
        for (std::size_t k = cacheDrives.size(); k > 1; --k) {
            auto front = cacheDrives.begin();
            for (std::size_t i = 0; i + 1 < k; ++i) {
                auto next = front;
                ++next;
                if (!(dataOffsetOf(*front) > dataOffsetOf(*next)))
                    std::swap(*front, *next);
                front = next;
            }
        }
        // Walks down from the highest offset and expects one of our cache drives at each step
        // until as many are matched as there are primaries. With the single primary "1" and cache
        // drives for "2" then "1" in descending order, the first one is foreign and the deletion
        // is refused; in the order "1", "2" it is allowed.
        std::size_t matched = 0;
        for (const DevicePtr& cache : cacheDrives) {
            if (matched == primaries.size())
                break;
            bool ours = false;
            for (const Common::string& number : primaries)
                ours =
                    ours || cache->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_PRIMARY_LUN) == number;
            if (!ours)
                return result.setUnavailableReason(
                    ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ALL_LOGICAL_DRIVES_DELETEABLE);
            ++matched;
        }
        return result;
    }
};

}  // namespace

WriteDeleteArray::WriteDeleteArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteDeleteArray::~WriteDeleteArray() = default;

Common::string WriteDeleteArray::getName() const
{
    return Common::string(Interface::ConfigMod::Array::OPERATION_WRITE_DELETE_ARRAY);
}

int WriteDeleteArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteDeleteArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DeleteableArrayFilter());
}

// Success means the array is marked deleted. Failure of the caching array's deletion or of the
// settings reset ends the work before this array's own drives are touched.
Core::OperationReturn WriteDeleteArray::visit(Schema::Array& array)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    const DevicePtr owner = self ? findOwningController(self) : self;
    if (!owner)
        return Creation::failureResult();

    // An array that holds no logical drive exists only in the tree (it was
    // made by this run and its first drive was refused): the controller has
    // nothing to delete and its settings are none of this array's business.
    if (array.getLogicalDriveMap().empty()) {
        // Its drives were marked by the creation alone; they are free again.
        for (const DevicePtr& drive :
             Creation::findAllOfType(owner, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
            if (auto* physical = dynamic_cast<Schema::PhysicalDrive*>(drive.get()))
                if (array.getDataDriveMap().isSet(physical->getDriveIndex()) &&
                    drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                                 Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA))
                    drive->publishAttribute(Core::AttributePair(
                        Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                        Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)));
        array.setDeleted(true);
        // The shared pointer in self keeps the array alive while its parent lets go of it.
        const DevicePtr parent = array.getParent();
        if (parent)
            parent->unpublishDevice(self);
        return result;
    }

    const DeviceList arrays = Creation::findAllOfType(owner, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
    // The count includes this array, so one means it is the last on the controller.
    if (arrays.size() == 1) {
        result = resetControllerSettings(owner);
    } else if (arrays.size() == 2 && !isCachingArray(array)) {
        DevicePtr caching;
        for (const DevicePtr& candidate : arrays)
            if (!caching && isCachingArray(*candidate))
                caching = candidate;
        if (caching) {
            auto* cachingArray = dynamic_cast<Schema::Array*>(caching.get());
            // The nested call still counts two arrays, but it is now visiting the caching one, so
            // it takes neither branch and goes straight to the deletion. The recursion is
            // therefore one level deep, and the settings reset is left to the outer call.
            result = cachingArray != nullptr ? visit(*cachingArray) : Creation::failureResult();
            if (!result.isSuccess())
                return result;
            result = resetControllerSettings(owner);
        }
    }
    // The array itself is passed in place of a single drive. The third argument is the one the
    // logical drive deletion uses for a forced destroy of the cache, so here the deletion is
    // forced.
    if (result.isSuccess())
        result = Schema::LogicalDrive::deleteLogicalDrive(self, &static_cast<BMICDevice&>(array), true, false);
    if (result.isSuccess())
        array.setDeleted(true);
    return result;
}

}  // namespace Operations
