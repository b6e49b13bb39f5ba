// Switches a storage system's redundant controllers between the explicit
// and the implicit asymmetrical active-active submode.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/storage_system.h"

namespace Operations {

// Joins the visitor that carries out the change with the publisher that lists the choices; both
// work from the same attribute name.
class WriteSetAsymmetricalActiveActiveSubmode : public Schema::VisitorStorageSystem,
                                                public Core::DeviceOperation,
                                                public Core::CapabilityPublisher {
public:
    WriteSetAsymmetricalActiveActiveSubmode();
    ~WriteSetAsymmetricalActiveActiveSubmode() override;

    // Needs the submode argument; without it the result carries an argument-missing status and no
    // rewrite is started.
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    // Accepts a null device: both submodes are still listed, with an empty present value.
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
