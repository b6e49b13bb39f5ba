// A caching array: unassigned solid-state drives made into the controller's
// one array for SSD cache logical drives. Created like any array, in the
// tree only until its first logical drive is written.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CREATE_CACHING_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CREATE_CACHING_ARRAY_H

#include "operations/creation/write_create_array.h"

namespace Operations {

class WriteCreateCachingArray : public WriteCreateArray {
public:
    WriteCreateCachingArray();
    ~WriteCreateCachingArray() override;

    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
