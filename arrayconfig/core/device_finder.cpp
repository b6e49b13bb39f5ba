/*
 * Searches a device tree from a start device, up through the parents or down through the children,
 * for devices that meet all the conditions added beforehand. Both searches test a device before
 * moving on, so a downward search meets a parent before its children; findAll collects the matches
 * and findFirst stops at the first. DeviceFinder goes no further at an invalid device, while the
 * find of DeletedDeviceFinder carries on through it.
 */
#include "core/device_finder.h"

namespace Core {

DeviceFinder::DeviceFinder(const Common::shared_ptr<Device>& start) : m_start(start) {}

void DeviceFinder::addCriterion(const Common::pair<Common::string, AttributeValue>& criterion)
{
    m_criteria.insert(criterion);
}

// A name added twice is tested twice and also counted twice in the required total, so the outcome
// is the same.
void DeviceFinder::addRequiredOperation(const Common::string& operationName)
{
    m_requiredOperations.push_back(operationName);
}

void DeviceFinder::addRequiredAssociation(const Common::string& associationName)
{
    m_requiredAssociations.push_back(associationName);
}

void DeviceFinder::addFilter(const Common::shared_ptr<Filter>& filter)
{
    m_filters.push_back(filter);
}

// A stage with no conditions passes as 0 of 0, so a finder without any matches every device that
// is not null.
bool DeviceFinder::matches(const Common::shared_ptr<Device>& device)
{
    if (!device)
        return false;

    // Within a stage every element is evaluated, and the stage is judged on
    // the count afterwards: all filters of a device run even when the first
    // refuses, though none runs once an earlier stage has failed.
    std::size_t met = 0;
    // Values are compared as text, whatever types they hold. Testing for the attribute first makes
    // a missing one fail even against an empty text.
    for (AttributeMap::const_iterator it = m_criteria.begin(); it != m_criteria.end(); ++it)
        if (device->hasAttribute(it->first) && device->getValueString(it->first) == it->second.getValue().toString())
            ++met;
    if (met != m_criteria.size())
        return false;

    met = 0;
    for (const Common::string& name : m_requiredOperations)
        if (device->hasOperation(name))
            ++met;
    if (met != m_requiredOperations.size())
        return false;

    met = 0;
    // An empty filter pointer is never counted as met, so adding one makes the finder refuse every
    // device.
    for (const Common::shared_ptr<Filter>& filter : m_filters)
        if (filter && filter->apply(device).isAvailable())
            ++met;
    if (met != m_filters.size())
        return false;

    // Judged last, so filters also run on devices that lack a required association and must not
    // rely on it.
    met = 0;
    for (const Common::string& name : m_requiredAssociations)
        if (device->hasAssociation(name))
            ++met;
    return met == m_requiredAssociations.size();
}

// Matches are appended; entries already in results stay.
void DeviceFinder::findAll(Common::list<Common::shared_ptr<Device> >& results, int direction)
{
    find(m_start, results, direction);
}

void DeviceFinder::find(const Common::shared_ptr<Device>& device, Common::list<Common::shared_ptr<Device> >& results,
                        int direction)
{
    // Ends this branch: nothing below an invalid device, or above it when searching up, is
    // visited.
    if (!device || !device->isValid())
        return;
    if (matches(device))
        results.push_back(device);
    // With any other direction only the device itself is tested.
    if (direction == SEARCH_UP) {
        if (device->hasParent())
            find(device->getParent(), results, SEARCH_UP);
    } else if (direction == SEARCH_DOWN) {
        for (DeviceList::iterator it = device->childrenBegin(); it != device->childrenEnd(); ++it)
            find(*it, results, SEARCH_DOWN);
    }
}

Common::shared_ptr<Device> DeviceFinder::findFirst(int direction)
{
    return findFirstFrom(m_start, direction);
}

Common::shared_ptr<Device> DeviceFinder::findFirstFrom(const Common::shared_ptr<Device>& device, int direction)
{
    if (!device || !device->isValid())
        return Common::shared_ptr<Device>();
    if (matches(device))
        return device;
    if (direction == SEARCH_UP) {
        if (device->hasParent())
            return findFirstFrom(device->getParent(), SEARCH_UP);
    } else if (direction == SEARCH_DOWN) {
        // Searches one child's whole subtree before the next sibling, so a deep match under the
        // first child wins over the second child.
        for (DeviceList::iterator it = device->childrenBegin(); it != device->childrenEnd(); ++it)
            if (Common::shared_ptr<Device> found = findFirstFrom(*it, SEARCH_DOWN))
                return found;
    }
    return Common::shared_ptr<Device>();
}

DeletedDeviceFinder::DeletedDeviceFinder(const Common::shared_ptr<Device>& start) : DeviceFinder(start) {}

void DeletedDeviceFinder::find(const Common::shared_ptr<Device>& device,
                               Common::list<Common::shared_ptr<Device> >& results, int direction)
{
    // Only null ends the branch here; there is no validity test, so invalid devices and those
    // beyond them can be found.
    if (!device)
        return;
    if (matches(device))
        results.push_back(device);
    if (direction == SEARCH_UP) {
        if (device->hasParent())
            find(device->getParent(), results, SEARCH_UP);
    } else if (direction == SEARCH_DOWN) {
        for (DeviceList::iterator it = device->childrenBegin(); it != device->childrenEnd(); ++it)
            find(*it, results, SEARCH_DOWN);
    }
}

}  // namespace Core
