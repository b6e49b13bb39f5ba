// A disk enclosure a controller reaches: what makes the box recognisable
// across rediscoveries (its identity text), every (box, port) position the
// controller sees it through, the byte that addresses it through the
// controller's vendor pass-through, and, below a host bus adapter, its
// enclosure processor.
#ifndef ARRAYCONFIG_SCHEMA_STORAGE_ENCLOSURE_H
#define ARRAYCONFIG_SCHEMA_STORAGE_ENCLOSURE_H

#include "commands/forward_devices.h"
#include "common/containers.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class StorageEnclosure : public DeviceBase<StorageEnclosure, Core::DeviceComposite>,
                         public BMICForwardDevice,
                         public DeviceOperationRegistry<StorageEnclosure>,
                         public PoolMarker<StorageEnclosure, 9> {
public:
    // (box index, port index), both from 0.
    typedef Common::pair<unsigned char, unsigned char> BoxPort;
    typedef Common::list<BoxPort> BoxPortList;

    StorageEnclosure(unsigned char box, const Common::string& serialNumber, const Common::string& identity,
                     const unsigned char& passThroughTarget);
    StorageEnclosure(const StorageEnclosure& other);
    ~StorageEnclosure() override;

    Common::string getIdentity() const { return m_identity; }
    BoxPortList& getBoxPortList() { return m_boxPorts; }
    unsigned char getPassThroughTarget() const { return m_passThroughTarget; }
    // Appends even a pair already listed: the box is then visited twice.
    void addBoxPort(const BoxPort& boxPort) { m_boxPorts.push_back(boxPort); }

    bool isSameDevice(const Core::Device* other) const override;
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

    // Set by discovery right after construction, below a host bus adapter.
    Common::shared_ptr<Core::Device> m_enclosureProcessor;

private:
    Common::string m_identity;
    BoxPortList m_boxPorts;
    unsigned char m_passThroughTarget;
};

}  // namespace Schema

#endif
