#include "operations/transformation/write_remove_array_gaps.h"

#include "core/attributes.h"
#include "operations/operation_names.h"
#include "operations/transformation/transformation_names.h"
#include "operations/transformation_support.h"
#include "reads/array_read_names.h"

namespace Operations {

namespace {

using namespace Transformation;

void removeGapsTests(Core::FilterReturn& result, const DevicePtr& array, WriteRemoveArrayGaps&)
{
    applyTransformationFilters(result, array, true);
    if (result.isAvailable() &&
        !array->hasAttributeWithValue(Core::ATTR_NAME_STATUS, Core::ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS))
        requireArrayStatusOk(result, *array, false);
    if (result.isAvailable() &&
        !array->hasAttributeWithValue(Core::ATTR_NAME_STATUS, Core::ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS))
        result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_NO_GAPS);
    requireNoFailedLogicalDrive(result, array);
}

}  // namespace

WriteRemoveArrayGaps::WriteRemoveArrayGaps() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteRemoveArrayGaps::~WriteRemoveArrayGaps() = default;

Common::string WriteRemoveArrayGaps::getName() const
{
    return Core::OPERATION_WRITE_REMOVE_ARRAY_GAPS;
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
