// The controllers the program does not manage as a local RAID array
// controller, or sees only beside or behind one: host bus adapters, external
// array controllers reached through a local one, array controllers the
// driver lists as locked up, controllers outside the array-controller family,
// and the partner controller of a redundant pair.
#ifndef ARRAYCONFIG_SCHEMA_CONTROLLER_DEVICES_H
#define ARRAYCONFIG_SCHEMA_CONTROLLER_DEVICES_H

#include <cstdint>

#include "commands/device_access.h"
#include "commands/forward_devices.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

// Keyed by the attributes discovery publishes on it, read afresh for every
// id: the port name, else slot and access id, else the first SAS address,
// else the PCI location.
class HostBusAdapter : public DeviceBase<HostBusAdapter, Core::DeviceComposite>,
                       public ConcreteSCSIDevice,
                       public DeviceOperationRegistry<HostBusAdapter>,
                       public PoolMarker<HostBusAdapter, 1> {
public:
    explicit HostBusAdapter(void* handle);
    HostBusAdapter(const HostBusAdapter& other);
    ~HostBusAdapter() override;

    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;
};

// An array controller that a local one reports among its physical devices,
// keyed by its 8-byte target address.
class ExternalArrayController : public DeviceBase<ExternalArrayController, Core::Device>,
                                public BMICForwardDevice,
                                public ConcretePassThruDevice,
                                public DeviceOperationRegistry<ExternalArrayController>,
                                public PoolMarker<ExternalArrayController, 3> {
public:
    explicit ExternalArrayController(const ConcretePassThruDevice::Target& target);
    ExternalArrayController(const ExternalArrayController& other);
    ~ExternalArrayController() override;

    // Byte 0 of the target address.
    std::uint8_t getDeviceNumber() const;

    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;
};

class FailedArrayController : public DeviceBase<FailedArrayController, Core::Device>,
                              public DeviceOperationRegistry<FailedArrayController>,
                              public PoolMarker<FailedArrayController, 3> {
public:
    // The controller's driver handle in decimal.
    explicit FailedArrayController(const Common::string& identifier);
    FailedArrayController(const FailedArrayController& other);
    ~FailedArrayController() override;

    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    Common::string m_identifier;
};

class NonBrivaneController : public DeviceBase<NonBrivaneController, Core::DeviceComposite>,
                             public ConcreteVQDevice,
                             public ConcreteSCSIDevice,
                             public DeviceOperationRegistry<NonBrivaneController>,
                             public PoolMarker<NonBrivaneController, 3> {
public:
    NonBrivaneController(void* handle, const Common::string& identifier);
    NonBrivaneController(const NonBrivaneController& other);
    ~NonBrivaneController() override;

    bool isSameDevice(const Core::Device* other) const override;
    // Empties the public store, so the merge leaves exactly the twin's
    // attributes.
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    Common::string m_identifier;
};

// An array controller has at most one partner, so the class is the key.
class PairedController : public DeviceBase<PairedController, Core::DeviceComposite>,
                         public BMICForwardDevice,
                         public DeviceOperationRegistry<PairedController>,
                         public PoolMarker<PairedController, 33> {
public:
    PairedController();
    PairedController(const PairedController& other);
    ~PairedController() override;

    bool isSameDevice(const Core::Device* other) const override;
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;
};

}  // namespace Schema

#endif
