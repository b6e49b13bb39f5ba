// The root device's allow list of controller and storage-system models, and
// the lookups that name discovery's candidates: a controller's model from its
// board id (or its storage system's product id), a model's firmware family,
// a storage system's model from its product id, and a bus type's text.
//
// The mask and both lists are process-wide: performing the operation replaces
// them wholesale, and discovery asks them for every candidate. The tables are
// filled on first use from the product table and never change afterwards.
#ifndef ARRAYCONFIG_DISCOVERY_ALLOWED_CONTROLLER_DISCOVERY_H
#define ARRAYCONFIG_DISCOVERY_ALLOWED_CONTROLLER_DISCOVERY_H

#include "common/compound_values.h"
#include "common/containers.h"
#include "common/string.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/device_class.h"

namespace Operations {

class WriteAllowedControllerDiscovery : public Schema::VisitorModRoot,
                                        public Core::DeviceOperation,
                                        public Core::CapabilityPublisher {
public:
    WriteAllowedControllerDiscovery();
    ~WriteAllowedControllerDiscovery() override;

    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;

    static bool isControllerAllowed(const Common::string& controllerName);
    static bool isStorageSystemAllowed(const Common::string& storageSystemName);
    // A board id's decimal text or a 16-character product id; the generic
    // name for an unknown key while generic controller support is on, else
    // the empty text.
    static Common::string controllerNameForBoardId(const Common::string& key);
    static Common::string firmwareFamilyForControllerName(const Common::string& controllerName);
    static Common::string storageSystemNameForProductId(const Common::string& productId);
    static Common::string busTypeName(unsigned int busType);

private:
    static bool passesMask(const Common::CompoundAttributeValue& names, const Common::string& name);

    static Common::string sm_maskType;
    static Common::CompoundAttributeValue sm_controllerNames;
    static Common::CompoundAttributeValue sm_storageSystemNames;
    static Common::map<Common::string, Common::string> sm_controllerNameByBoardId;
    static Common::map<Common::string, Common::string> sm_firmwareFamilyByControllerName;
    static Common::map<Common::string, Common::string> sm_storageSystemNameByProductId;
    static Common::map<unsigned int, Common::string> sm_busTypeNames;
};

} // namespace Operations

#endif
