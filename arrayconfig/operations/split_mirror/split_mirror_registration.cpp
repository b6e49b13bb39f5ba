#include "operations/split_mirror/split_mirror_registration.h"

#include "core/registration_steps.h"
#include "operations/split_mirror/write_create_split_mirror_backup.h"
#include "operations/split_mirror/write_join_array.h"
#include "operations/split_mirror/write_manage_split_mirror_backup.h"
#include "operations/split_mirror/write_split_array.h"

namespace Operations {

void provideSplitMirrorOperations()
{
    Core::OperationCreatorSlots::provide<WriteSplitArray>();
    Core::OperationCreatorSlots::provide<WriteJoinArray>();
    Core::OperationCreatorSlots::provide<WriteCreateSplitMirrorBackup>();
    Core::OperationCreatorSlots::provide<WriteManageSplitMirrorBackup>();
}

}  // namespace Operations
