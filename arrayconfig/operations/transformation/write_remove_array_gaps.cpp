/*
 * Offers and runs the closing of gaps on an array that reports its logical drives as not
 * contiguous. The filter from pFilterImpl runs removeGapsTests to decide availability, and visit
 * hands a removeGaps step to commitChange, which stages, commits and releases it. The operation
 * reads no arguments, and visit does not repeat the availability tests.
 */
#include "operations/transformation/write_remove_array_gaps.h"

#include "core/attributes.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "operations/transformation_support.h"

namespace Operations {

namespace {

using namespace Transformation;

void removeGapsTests(Core::FilterReturn& result, const DevicePtr& array, WriteRemoveArrayGaps&)
{
    applyTransformationFilters(result, array, true);
    // The not-contiguous status is the state this operation repairs, so it passes; another status
    // must be OK, and a missing one is refused.
    if (result.isAvailable() &&
        !array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                      Interface::StorageMod::Array::ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS))
        requireArrayStatusOk(result, *array, false);
    // An array still available here without that status is OK, so the reason names the lack of
    // gaps.
    if (result.isAvailable() &&
        !array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                      Interface::StorageMod::Array::ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS))
        result.setUnavailableReason(
            Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_NO_GAPS);
    requireNoFailedLogicalDrive(result, array);
}

}  // namespace

WriteRemoveArrayGaps::WriteRemoveArrayGaps() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteRemoveArrayGaps::~WriteRemoveArrayGaps() = default;

Common::string WriteRemoveArrayGaps::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_REMOVE_ARRAY_GAPS;
}

int WriteRemoveArrayGaps::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteRemoveArrayGaps::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new OperationFilter<WriteRemoveArrayGaps>(this, &removeGapsTests));
}

Core::OperationReturn WriteRemoveArrayGaps::visit(Schema::Array& array)
{
    return commitChange(array.getSharedThis(), [](VirtualArray& staged) { staged.removeGaps(); });
}

}  // namespace Operations
