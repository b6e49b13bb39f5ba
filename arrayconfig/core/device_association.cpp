/*
 * Keeps the devices linked under one name as a list of shared pointers, appended at the back and
 * removed by object identity.
 */
#include "core/device_association.h"

#include "core/device.h"

namespace Core {

DeviceAssociation::DeviceAssociation(const Common::string& name) : m_name(name) {}

bool DeviceAssociation::publishDevice(Common::shared_ptr<Device> device)
{
    m_devices.push_back(device);
    return true;
}

DeviceList::iterator DeviceAssociation::unpublishDevice(Common::shared_ptr<Device> device)
{
    // Returns straight after erase, which invalidates the loop's iterator.
    for (DeviceList::iterator entry = m_devices.begin(); entry != m_devices.end(); ++entry) {
        if (entry->get() == device.get())
            return m_devices.erase(entry);
    }
    return m_devices.end();
}

}  // namespace Core
