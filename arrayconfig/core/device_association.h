// Named links between devices outside the parent-child tree (data drives of
// an array, unassigned drives of a controller, preferred paths ...), and the
// subscriber interfaces through which devices and associations are handed to
// their holders.
#ifndef ARRAYCONFIG_CORE_DEVICE_ASSOCIATION_H
#define ARRAYCONFIG_CORE_DEVICE_ASSOCIATION_H

#include <cstddef>

#include "common/allocator.h"
#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"

namespace Core {

class Device;
class DeviceAssociation;

typedef Common::list<Common::shared_ptr<Device> > DeviceList;
typedef Common::list<Common::shared_ptr<DeviceAssociation> > AssociationList;

// Devices implement this for their children, associations for their linked
// devices.
class DeviceSubscriber {
public:
    virtual ~DeviceSubscriber() = default;
    virtual bool publishDevice(Common::shared_ptr<Device> device) = 0;
    // The place after the removed entry.
    virtual DeviceList::iterator unpublishDevice(Common::shared_ptr<Device> device) = 0;
};

// Marks objects that publish devices to a DeviceSubscriber (the operations).
class DevicePublisher {
public:
    virtual ~DevicePublisher() = default;
};

class DeviceAssociationSubscriber {
public:
    virtual ~DeviceAssociationSubscriber() = default;
    virtual bool publishAssociation(Common::shared_ptr<DeviceAssociation> association) = 0;
    virtual AssociationList::iterator unpublishAssociation(Common::shared_ptr<DeviceAssociation> association) = 0;
};

// A name and the devices linked under it, in the order linked. It has no lock
// of its own: it changes only under the owning device's lock.
class DeviceAssociation : public DeviceSubscriber,
                          public Common::LocalStaticAllocator<DeviceAssociation, 1000> {
public:
    explicit DeviceAssociation(const Common::string& name);
    ~DeviceAssociation() override = default;

    Common::string getName() const { return m_name; }
    DeviceList::iterator devicesBegin() { return m_devices.begin(); }
    DeviceList::iterator devicesEnd() { return m_devices.end(); }
    DeviceList::const_iterator devicesBegin() const { return m_devices.begin(); }
    DeviceList::const_iterator devicesEnd() const { return m_devices.end(); }
    std::size_t size() const { return m_devices.size(); }

    // Appends, always true. No duplicate test: the association operations
    // make it before they link.
    bool publishDevice(Common::shared_ptr<Device> device) override;
    // The same as publishDevice.
    bool addDevice(Common::shared_ptr<Device> device) { return publishDevice(device); }
    // Removes the first entry holding the very same object; the end when none.
    DeviceList::iterator unpublishDevice(Common::shared_ptr<Device> device) override;

private:
    Common::string m_name;
    DeviceList m_devices;
};

}  // namespace Core

#endif
