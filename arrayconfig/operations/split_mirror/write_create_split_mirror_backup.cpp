/*
 * Offers and runs the split of an array's mirrors into a primary and a backup, as a variant of the
 * plain split operation. The filter tests decide whether the array qualifies and end by building
 * the capability tree, so an array whose mirrors cannot be divided is refused before anything is
 * sent. The tree holds only the mirror classes or, in their place, a reason. The split itself is
 * left to the inherited performSplit.
 */
#include "operations/split_mirror/write_create_split_mirror_backup.h"

#include "core/attributes.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "operations/split_mirror/split_mirror_support.h"
#include "operations/transformation_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/split_mirror_filters.h"
#include "schema/filters/transformation_filters.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

using namespace SplitMirror;
using Transformation::applyShared;
using Transformation::OperationFilter;

// The shared filters come first and can already refuse the device. A device that is no array keeps
// whatever result they left. The drive tests and the capability tree follow only while the result
// is still available, so the first reason found is not replaced by a later one.
void backupTests(Core::FilterReturn& result, const DevicePtr& device, WriteCreateSplitMirrorBackup& operation)
{
    applyShared<FilterIsDataLogicalDevice>(result, device, false);
    applyShared<FilterIsNotCaching>(result, device);
    applyShared<FilterControllerStatus>(result, device);
    applyShared<FilterMirrorBackupAndRollbackSupported>(result, device);
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    if (array == nullptr || !result.isAvailable())
        return;
    WriteSplitArray::requireSplittableLogicalDrives(result, *array, device);
    // Built last, since it needs an array that passed the tests before it. The reason that
    // buildCapabilities puts on an unusable tree is there for this check.
    if (result.isAvailable())
        Transformation::requireCapabilities(result, operation.buildCapabilities(device));
}

}  // namespace

WriteCreateSplitMirrorBackup::WriteCreateSplitMirrorBackup() = default;
WriteCreateSplitMirrorBackup::~WriteCreateSplitMirrorBackup() = default;

Common::string WriteCreateSplitMirrorBackup::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP;
}

int WriteCreateSplitMirrorBackup::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteCreateSplitMirrorBackup::pFilterImpl() const
{
    // The filter gets this operation along with the tests because backupTests calls
    // buildCapabilities on it.
    return Common::shared_ptr<Core::Filter>(new OperationFilter<WriteCreateSplitMirrorBackup>(this, &backupTests));
}

Common::shared_ptr<Core::Capability> WriteCreateSplitMirrorBackup::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    // The mirror classes alone: a backup is always hidden.
    Capability root(new Core::Capability());
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    // A device that is no array and an array without mirror classes end alike: the root carries
    // the reason as an attribute, so the caller still gets a tree and not a null pointer.
    if (array == nullptr || !buildMirrorCapabilities(*array, root))
        root->publishAttribute(Core::AttributePair(
            Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON,
            Core::AttributeValue(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MIRROR_DRIVE_PAIRS_DO_NOT_MATCH)));
    return root;
}

Core::OperationReturn WriteCreateSplitMirrorBackup::visit(Schema::Array& array)
{
    return performSplit(*this, array, true, true);
}

}  // namespace Operations
