#include "operations/transformation/transformation_registration.h"

#include "core/registration_steps.h"
#include "operations/transformation/write_expand_array.h"
#include "operations/transformation/write_extend_logical_drive.h"
#include "operations/transformation/write_heal_array.h"
#include "operations/transformation/write_migrate_logical_drive.h"
#include "operations/transformation/write_mirror_array.h"
#include "operations/transformation/write_move_array.h"
#include "operations/transformation/write_move_logical_drive.h"
#include "operations/transformation/write_remove_array_gaps.h"
#include "operations/transformation/write_replace_array.h"
#include "operations/transformation/write_shrink_array.h"

namespace Operations {

void provideTransformationOperations()
{
    Core::OperationCreatorSlots::provide<WriteExpandArray>();
    Core::OperationCreatorSlots::provide<WriteShrinkArray>();
    Core::OperationCreatorSlots::provide<WriteMoveArray>();
    Core::OperationCreatorSlots::provide<WriteExtendLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteMigrateLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteHealArray>();
    Core::OperationCreatorSlots::provide<WriteRemoveArrayGaps>();
    Core::OperationCreatorSlots::provide<WriteMirrorArray>();
    Core::OperationCreatorSlots::provide<WriteMoveLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteReplaceArray>();
}

}  // namespace Operations
