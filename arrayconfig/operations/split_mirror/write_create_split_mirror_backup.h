// Splits every mirrored logical drive of an array and marks each half split
// off as a hidden backup with the time of the split.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CREATE_SPLIT_MIRROR_BACKUP_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CREATE_SPLIT_MIRROR_BACKUP_H

#include "operations/split_mirror/write_split_array.h"

namespace Operations {

class WriteCreateSplitMirrorBackup : public WriteSplitArray {
public:
    WriteCreateSplitMirrorBackup();
    ~WriteCreateSplitMirrorBackup() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
