#include "operations/transformation/transformation_registration.h"

#include "core/operation_declarations.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/logical_drive.h"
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

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
const Core::OperationDeclaration TRANSFORMATION_DECLARATIONS[] = {
    {{&Classes::Array}, Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY, &creatorOf<WriteExpandArray>},
    {{&Classes::Array}, Interface::ConfigMod::Array::OPERATION_WRITE_SHRINK_ARRAY, &creatorOf<WriteShrinkArray>},
    {{&Classes::Array}, Interface::ConfigMod::Array::OPERATION_WRITE_MOVE_ARRAY, &creatorOf<WriteMoveArray>},
    {{&Classes::LogicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE,
     &creatorOf<WriteExtendLogicalDrive>},
    {{&Classes::LogicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE,
     &creatorOf<WriteMigrateLogicalDrive>},
    {{&Classes::Array}, Interface::ConfigMod::Array::OPERATION_WRITE_HEAL_ARRAY, &creatorOf<WriteHealArray>},
    {{&Classes::Array},
     Interface::ConfigMod::Array::OPERATION_WRITE_REMOVE_ARRAY_GAPS,
     &creatorOf<WriteRemoveArrayGaps>},
    {{&Classes::Array}, Interface::ConfigMod::Array::OPERATION_WRITE_MIRROR_ARRAY, &creatorOf<WriteMirrorArray>},
    {{&Classes::LogicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MOVE_LOGICAL_DRIVE,
     &creatorOf<WriteMoveLogicalDrive>},
    {{&Classes::Array}, Interface::ConfigMod::Array::OPERATION_WRITE_REPLACE_ARRAY, &creatorOf<WriteReplaceArray>},
};

}  // namespace

void provideTransformationOperations()
{
    Core::declareOperations(TRANSFORMATION_DECLARATIONS);
}

}  // namespace Operations
