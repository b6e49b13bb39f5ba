#include "core/device.h"
#include "interface/qorl_mod/device.h"

namespace Core {

namespace {

// The range a device without children hands out: begin equals end. Nothing
// is ever inserted through it.
DeviceList& noChildren()
{
    static DeviceList empty;
    return empty;
}

}  // namespace

OperationReturn VisitorDevice::visit(Device& device)
{
    return device.accept(this);
}

Device::ScopedDeviceLock::ScopedDeviceLock(const Device& device) : m_mutex(device.m_lock)
{
    m_mutex->lock();
}

Device::ScopedDeviceLock::~ScopedDeviceLock()
{
    m_mutex->unlock();
}

Device::Device()
    : m_lock(new Common::Synchronization::RecursiveProcessMutex()),
      m_useParentLock(true),
      m_parent(nullptr),
      m_operationListsPending(false),
      m_stale(false)
{
}

Device::Device(const Device& other)
    : AttributePublisher(other),
      AttributeSource(other),
      DeviceSubscriber(other),
      DeviceAssociationSubscriber(other),
      OperationSource(other),
      PrivateAttributeSource(),
      m_lock(new Common::Synchronization::RecursiveProcessMutex()),
      m_useParentLock(other.m_useParentLock),
      m_parent(nullptr),
      m_operationListsPending(false),
      m_stale(false),
      m_discoveredBy(other.m_discoveredBy)
{
}

Device::~Device()
{
    // Not through unpublishAssociation: the device classes are gone already.
    m_associations.clear();
    m_unavailableOperations.clear();
}

bool Device::isValid() const
{
    ScopedDeviceLock lock(*this);
    return !m_stale;
}

bool Device::hasParent() const
{
    ScopedDeviceLock lock(*this);
    return m_parent != nullptr;
}

Common::shared_ptr<Device> Device::getParent() const
{
    ScopedDeviceLock lock(*this);
    if (m_parent == nullptr)
        return Common::shared_ptr<Device>();
    return m_parent->getSharedThis();
}

DeviceList::iterator Device::childrenBegin()
{
    return noChildren().begin();
}

DeviceList::iterator Device::childrenEnd()
{
    return noChildren().end();
}

void Device::acceptRecursive(VisitorDevice& visitor)
{
    ScopedDeviceLock lock(*this);
    for (DeviceList::iterator child = childrenBegin(); child != childrenEnd(); ++child)
        (*child)->acceptRecursive(visitor);
    visitor.visit(*this);
}

bool Device::hasChild(Common::shared_ptr<Device> child)
{
    ScopedDeviceLock lock(*this);
    if (!child)
        return false;
    for (DeviceList::iterator existing = childrenBegin(); existing != childrenEnd(); ++existing) {
        if (child->isSameDevice(existing->get()))
            return true;
    }
    return false;
}

Common::string Device::getUniqueId() const
{
    ScopedDeviceLock lock(*this);
    return buildUniqueId();
}

bool Device::isSameDevice(const Device* other) const
{
    (void)other;
    return true;
}

Common::shared_ptr<Device> Device::getSharedThis() const
{
    ScopedDeviceLock lock(*this);
    if (m_parent != nullptr) {
        for (DeviceList::iterator entry = m_parent->childrenBegin(); entry != m_parent->childrenEnd(); ++entry) {
            if (entry->get() == this)
                return *entry;
        }
    }
    return Common::shared_ptr<Device>();
}

AssociationList::iterator Device::associationsBegin()
{
    ScopedDeviceLock lock(*this);
    return m_associations.begin();
}

AssociationList::iterator Device::associationsEnd()
{
    ScopedDeviceLock lock(*this);
    return m_associations.end();
}

bool Device::hasAssociation(const Common::string& name) const
{
    ScopedDeviceLock lock(*this);
    for (const Common::shared_ptr<DeviceAssociation>& association : m_associations) {
        if (association->getName() == name)
            return true;
    }
    return false;
}

void Device::updateFrom(Common::shared_ptr<Device> twin)
{
    (void)twin;
}

bool Device::publishDevice(Common::shared_ptr<Device> child)
{
    ScopedDeviceLock lock(*this);
    if (!child)
        return false;

    Common::shared_ptr<Device> twin;
    for (DeviceList::iterator existing = childrenBegin(); existing != childrenEnd(); ++existing) {
        if (child->isSameDevice(existing->get())) {
            twin = *existing;
            break;
        }
    }

    if (!twin) {
        if (child->m_useParentLock)
            child->m_lock = m_lock;
        child->m_stale = false;
        bool added = addChild(child);
        child->m_parent = this;
        // The identifier of a contained device starts with its parent's, so
        // it can be built only now.
        AttributePublisher::publishAttribute(*child, AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID,
                                                                   AttributeValue(child->getUniqueId())));
        return added;
    }

    ScopedDeviceLock twinLock(*twin);
    twin->m_stale = false;
    // A device published again as itself has nothing new to merge; copying
    // its stores into themselves would walk a store while rewriting it.
    if (twin.get() != child.get()) {
        twin->updateFrom(child);
        child->publishAllAttributes(*twin);
        child->publishAllPrivateAttributes(*twin);
    }
    AttributePublisher::publishAttribute(
        *twin, AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, AttributeValue(twin->getUniqueId())));
    return false;
}

DeviceList::iterator Device::unpublishDevice(Common::shared_ptr<Device> child)
{
    ScopedDeviceLock lock(*this);
    if (!child)
        return childrenEnd();
    ScopedDeviceLock childLock(*child);
    // A device held by another parent keeps its parent pointer; nothing of
    // ours is removed for it either.
    if (child->m_parent == this)
        child->m_parent = nullptr;
    return removeChild(child);
}

bool Device::publishAssociation(Common::shared_ptr<DeviceAssociation> association)
{
    ScopedDeviceLock lock(*this);
    if (!association)
        return false;
    Common::string name = association->getName();
    if (hasAssociation(name))
        unpublishAssociation(getAssociation(name));
    if (association->devicesBegin() == association->devicesEnd())
        return false;
    m_associations.push_back(association);
    return true;
}

AssociationList::iterator Device::unpublishAssociation(Common::shared_ptr<DeviceAssociation> association)
{
    ScopedDeviceLock lock(*this);
    for (AssociationList::iterator entry = m_associations.begin(); entry != m_associations.end(); ++entry) {
        if (entry->get() == association.get())
            return m_associations.erase(entry);
    }
    return m_associations.end();
}

bool Device::isReenumerable() const
{
    return true;
}

bool Device::addChild(Common::shared_ptr<Device> child)
{
    (void)child;
    return false;
}

DeviceList::iterator Device::removeChild(Common::shared_ptr<Device> child)
{
    (void)child;
    return noChildren().end();
}

Common::shared_ptr<DeviceAssociation> Device::getAssociation(const Common::string& name) const
{
    ScopedDeviceLock lock(*this);
    for (const Common::shared_ptr<DeviceAssociation>& association : m_associations) {
        if (association->getName() == name)
            return association;
    }
    return Common::shared_ptr<DeviceAssociation>();
}

void Device::removeAssociation(const Common::string& name)
{
    ScopedDeviceLock lock(*this);
    if (hasAssociation(name))
        unpublishAssociation(getAssociation(name));
}

void Device::unpublishAllAssociations()
{
    ScopedDeviceLock lock(*this);
    AssociationList::iterator entry = m_associations.begin();
    while (entry != m_associations.end())
        entry = unpublishAssociation(*entry);
}

Common::shared_ptr<Device> Device::cloneDetached()
{
    return cloneSubtree(*this, nullptr);
}

Common::shared_ptr<Device> Device::cloneSubtree(Device& original, Device* parentCopy)
{
    ScopedDeviceLock lock(original);
    Common::shared_ptr<Device> copy = original.clone();
    if (!copy)
        return copy;
    copy->m_parent = parentCopy;
    copy->m_associations.clear();
    DeviceList::iterator inherited = copy->childrenBegin();
    while (inherited != copy->childrenEnd())
        inherited = copy->removeChild(*inherited);
    // Taking the parent copy's lock before the children are copied lets them
    // take over this very lock in turn; replacing it afterwards would leave
    // the grandchildren on a lock their parent no longer holds.
    if (parentCopy != nullptr && copy->m_useParentLock)
        copy->m_lock = parentCopy->m_lock;

    for (DeviceList::iterator child = original.childrenBegin(); child != original.childrenEnd(); ++child) {
        Common::shared_ptr<Device> childCopy = cloneSubtree(**child, copy.get());
        if (childCopy)
            copy->addChild(childCopy);
    }
    return copy;
}

DeviceComposite::DeviceComposite(const DeviceComposite& other) : Device(other) {}

DeviceComposite::~DeviceComposite()
{
    for (Common::shared_ptr<Device>& child : m_children) {
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
    m_children.clear();
}

DeviceList::iterator DeviceComposite::childrenBegin()
{
    ScopedDeviceLock lock(*this);
    return m_children.begin();
}

DeviceList::iterator DeviceComposite::childrenEnd()
{
    ScopedDeviceLock lock(*this);
    return m_children.end();
}

bool DeviceComposite::addChild(Common::shared_ptr<Device> child)
{
    ScopedDeviceLock lock(*this);
    m_children.push_back(child);
    return true;
}

DeviceList::iterator DeviceComposite::removeChild(Common::shared_ptr<Device> child)
{
    ScopedDeviceLock lock(*this);
    for (DeviceList::iterator entry = m_children.begin(); entry != m_children.end(); ++entry) {
        if (entry->get() == child.get())
            return m_children.erase(entry);
    }
    return m_children.end();
}

}  // namespace Core
