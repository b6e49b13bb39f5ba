#include "operations/split_mirror/split_mirror_registration.h"

#include "core/operation_declarations.h"
#include "interface/config_mod/array.h"
#include "operations/split_mirror/write_create_split_mirror_backup.h"
#include "operations/split_mirror/write_join_array.h"
#include "operations/split_mirror/write_manage_split_mirror_backup.h"
#include "operations/split_mirror/write_split_array.h"

namespace Operations {

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
const Core::OperationDeclaration SPLIT_MIRROR_DECLARATIONS[] = {
    {{&Classes::Array}, Interface::ConfigMod::Array::OPERATION_WRITE_SPLIT_ARRAY, &creatorOf<WriteSplitArray>},
    {{&Classes::Array}, Interface::ConfigMod::Array::OPERATION_WRITE_JOIN_ARRAY, &creatorOf<WriteJoinArray>},
    {{&Classes::Array},
     Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP,
     &creatorOf<WriteCreateSplitMirrorBackup>},
    {{&Classes::Array},
     Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP,
     &creatorOf<WriteManageSplitMirrorBackup>},
};

}  // namespace

void provideSplitMirrorOperations()
{
    Core::declareOperations(SPLIT_MIRROR_DECLARATIONS);
}

}  // namespace Operations
