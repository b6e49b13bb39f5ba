// What the operations that change an existing array or logical drive share:
// the availability tests they compose, the reading of their
// arguments, their results and capability trees, and the one run of the
// staged array model (fetch, change, commit, release).
#ifndef ARRAYCONFIG_OPERATIONS_TRANSFORMATION_SUPPORT_H
#define ARRAYCONFIG_OPERATIONS_TRANSFORMATION_SUPPORT_H

#include <cstdint>
#include <functional>

#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/attributes.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "core/operation_return.h"
#include "operations/staged/virtual_array.h"

namespace Operations::Transformation {

using DevicePtr = Common::shared_ptr<Core::Device>;
using DeviceList = Common::list<DevicePtr>;
using Capability = Common::shared_ptr<Core::Capability>;

template <typename T>
T numberOf(const Core::Device& device, const char* name);

// The array at or above a logical drive; empty when there is none.
DevicePtr arrayAbove(const DevicePtr& device);
// The first array controller at or below the owning controller.
DevicePtr arrayControllerOf(const DevicePtr& device);
DeviceList findAll(const DevicePtr& start, const char* name, const char* value);
DeviceList associated(const Core::Device& device, const char* association);

// --- Availability tests: each runs only while the result is available. ---
template <class SharedFilter, typename... Options>
void applyShared(Core::FilterReturn& result, const DevicePtr& device, Options... options)
{
    if (!result.isAvailable())
        return;
    SharedFilter filter(options...);
    result = filter.evaluate(device);
}
// The first five shared tests every transformation runs on its device.
void applyTransformationFilters(Core::FilterReturn& result, const DevicePtr& device, bool presenceAfterCaching);
void requireLogicalDrives(Core::FilterReturn& result, Core::Device& array);
void requireArrayStatusOk(Core::FilterReturn& result, const Core::Device& array, bool missingIsOk);
void requireNoFailedLogicalDrive(Core::FilterReturn& result, const DevicePtr& array);
// Alignment, erasing drives and drive: the shared tests of the logical-drive
// transformations.
void requireNothingErasing(Core::FilterReturn& result, const DevicePtr& array, const Core::Device& logicalDrive);
// The root's reason, when it has one, becomes the result's.
void requireCapabilities(Core::FilterReturn& result, const Capability& root);

// The array tests expand, shrink and move share, in their order: the
// transformation filters with the logical-drive presence test, an OK array
// status (when `status` is set), no failed logical drive, then the
// capability test on the operation's own tree.
void arrayTransformationTests(Core::FilterReturn& result, const DevicePtr& array, bool status,
                              const std::function<Capability()>& capabilities);
// The logical-drive tests extend and migrate share, up to their capability
// test: the transformation filters, nothing erasing, the array's status
// (missing counts as OK) and no failed logical drive.
void logicalDriveTransformationTests(Core::FilterReturn& result, const DevicePtr& logicalDrive);

// An operation's filter: it keeps a plain pointer to the operation that made
// it, which outlives every filter it makes, and runs the operation's tests.
template <class Operation>
class OperationFilter : public Core::Filter {
public:
    using Tests = void (*)(Core::FilterReturn&, const DevicePtr&, Operation&);
    OperationFilter(const Operation* operation, Tests tests)
        : m_operation(const_cast<Operation*>(operation)), m_tests(tests)
    {
    }
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        m_tests(result, device, *m_operation);
        return result;
    }

private:
    Operation* m_operation;
    Tests m_tests;
};

// --- Arguments and results. ---
// Values of the entries set by callers (tag 8) under the name, in order.
Common::list<Common::string> argumentValues(const Core::DeviceOperation& operation, const char* name);
void setArgumentStatus(Core::OperationReturn& result, const char* status, const char* argumentName);
Core::OperationReturn failure(const char* reason);
Common::string unsignedText(std::uint64_t value);
// Decimal digits only, not above maximum; false for anything else.
bool parseDecimal(const Common::string& text, std::uint64_t maximum, std::uint64_t& value);

// --- Drives. ---
// The device below the owning controller with the unique id; empty when none.
DevicePtr findById(const DevicePtr& owner, const Common::string& id);
// A drive that cannot take part: not supported, being erased or erased, in
// predictive failure while the controller rebuilds ahead of failures, or
// failed (a failed drive could never carry the array's data).
bool isUnusableDrive(const Core::Device& drive, bool predictiveRebuild);
// A drive's blocks less its reserved ones; 0 when either is unknown.
std::uint64_t usableDriveBlocks(const Core::Device& drive);

// --- Capability trees. ---
Capability newClass(const char* name, const char* instanceType, const char* cardinality, const char* range);
Capability newInstance(const Common::string& value, bool isDefault, bool isCurrent);
Capability childClass(const Capability& node, const char* attributeName);
Capability childInstance(const Capability& cls, const char* attributeName, const Common::string& value);
bool hasChildren(const Capability& node);
void setReason(Core::Capability& root, const char* reason);
// The drive class of one type of a drive-changing operation's tree.
Capability driveClassOf(const Capability& root, const char* typeName, const Common::string& type);
// Every named drive is an instance of the class, and their count lies
// within its minimum and maximum and is a multiple of its increment.
bool drivesOffered(const Capability& driveClass, const Common::list<Common::string>& ids);

// --- The staged run: fetch, one change, commit, release. ---
Core::OperationReturn commitChange(const DevicePtr& array, const std::function<void(VirtualArray&)>& change,
                                   bool heal = false);

}  // namespace Operations::Transformation

#endif
