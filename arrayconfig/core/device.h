// The node of the device tree. A device carries public attributes, private
// values, a recursive lock normally shared by its whole subtree, a raw pointer
// to its parent, the operations available on it, records of the operations
// found unavailable, its associations and a stale flag. A composite adds an
// owning, ordered list of children.
//
// The bodies of the operation lists and performing (device_operations.cpp)
// and of re-enumeration (reenumeration.cpp) live apart from the tree itself
// (device.cpp), but every one of the 38 virtual operations is declared here.
#ifndef ARRAYCONFIG_CORE_DEVICE_H
#define ARRAYCONFIG_CORE_DEVICE_H

#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "common/synchronization.h"
#include "core/attributes.h"
#include "core/device_association.h"
#include "core/operation_return.h"

namespace Core {

class Device;
class DeviceOperation;
class OperationContext;

typedef Common::list<Common::shared_ptr<DeviceOperation> > OperationList;
typedef Common::list<Common::shared_ptr<AttributeSource> > UnavailableOperationList;

// The visitor of the tree. The default visit hands the visitor to the
// device's accept, which reaches the visit for the device's own class
// (double dispatch). Operations and the debug dump are visitors.
class VisitorDevice {
public:
    virtual ~VisitorDevice() = default;
    virtual OperationReturn visit(Device& device);
};

// Told before a re-enumeration with the device about to be re-enumerated.
class DeviceEventSubscriber {
public:
    virtual ~DeviceEventSubscriber() = default;
    virtual void notify(Common::shared_ptr<Device> device) = 0;
};

// Only a list of subscribers, in the order they subscribed.
class DeviceEventPublisher {
public:
    Common::list<Common::shared_ptr<DeviceEventSubscriber> > m_subscribers;
};

// What holders of a device see of it as a source of operations.
class OperationSource {
public:
    virtual OperationList::iterator operationsBegin() = 0;
    virtual OperationList::iterator operationsEnd() = 0;
    virtual bool hasOperation(const Common::string& name) = 0;
    virtual Common::shared_ptr<DeviceOperation> getOperation(const Common::string& name) = 0;
    virtual ~OperationSource() = default;
    // Casts the visitor to the device class's own visitor interface and calls
    // its visit; a result with ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE when
    // the cast fails.
    virtual OperationReturn accept(VisitorDevice* visitor) = 0;
};

class Device : public AttributePublisher,
               public AttributeSource,
               public DeviceSubscriber,
               public DeviceAssociationSubscriber,
               public OperationSource,
               public PrivateAttributeSource {
public:
    using AttributePublisher::publishAttribute;
    using AttributeSource::publishAttribute;

    // Steers one re-enumeration: per device and per operation, whether to run
    // or list it, and whether to go on into the children. The defaults run
    // and list everything and build the write lists at once.
    class ReenumeratePredicate {
    public:
        virtual ~ReenumeratePredicate() = default;
        virtual bool includeAssociationOperation(Common::shared_ptr<Device> device, const Common::string& operationName)
        {
            (void)device;
            (void)operationName;
            return true;
        }
        virtual bool includeDiscoverOperation(Common::shared_ptr<Device> device, const Common::string& operationName)
        {
            (void)device;
            (void)operationName;
            return true;
        }
        virtual bool includeReadOperation(Common::shared_ptr<Device> device, const Common::string& operationName)
        {
            (void)device;
            (void)operationName;
            return true;
        }
        virtual bool descendInto(Common::shared_ptr<Device> device)
        {
            (void)device;
            return true;
        }
        virtual bool deferOperationLists() { return false; }
        virtual bool includeWriteOperation(Common::shared_ptr<Device> device, const Common::string& operationName)
        {
            (void)device;
            (void)operationName;
            return true;
        }
        virtual bool rediscoverChildren(Common::shared_ptr<Device> device)
        {
            (void)device;
            return true;
        }
    };

    // A new lock of its own, no parent, empty stores and lists.
    Device();
    // Copies the public attributes and m_useParentLock only: a new lock, no
    // parent, no private values, lists or associations, both flags false.
    Device(const Device& other);
    Device& operator=(const Device& other) = delete;
    // Pure, with a body: releases the associations, records, lists and lock.
    ~Device() override = 0;

    // --- The tree (device.cpp). Every operation takes the device's lock. ---
    virtual bool isValid() const;
    virtual bool hasParent() const;
    // The parent's getSharedThis; empty without a parent.
    virtual Common::shared_ptr<Device> getParent() const;
    // An empty range on a plain device.
    virtual DeviceList::iterator childrenBegin();
    virtual DeviceList::iterator childrenEnd();
    // Children first (each recursively, in list order), then this device;
    // the visitors' results are dropped.
    virtual void acceptRecursive(VisitorDevice& visitor);
    // Some child for which child->isSameDevice(existing child) holds.
    virtual bool hasChild(Common::shared_ptr<Device> child);
    virtual Common::string getUniqueId() const;
    // True for any device here; the device classes compare class and key data.
    virtual bool isSameDevice(const Device* other) const;
    // The parent's list entry holding this device (sharing its count); empty
    // without a parent. The root class returns the pointer it keeps to itself.
    virtual Common::shared_ptr<Device> getSharedThis() const;

    // --- Operation lists and performing (device_operations.cpp). ---
    virtual UnavailableOperationList::iterator unavailableOperationsBegin();
    virtual UnavailableOperationList::iterator unavailableOperationsEnd();
    virtual bool hasUnavailableOperation(const Common::string& name);
    virtual Common::shared_ptr<AttributeSource> getUnavailableOperation(const Common::string& name);
    OperationList::iterator operationsBegin() override;
    OperationList::iterator operationsEnd() override;
    bool hasOperation(const Common::string& name) override;
    Common::shared_ptr<DeviceOperation> getOperation(const Common::string& name) override;

    // --- Associations (device.cpp). ---
    virtual AssociationList::iterator associationsBegin();
    virtual AssociationList::iterator associationsEnd();
    virtual bool hasAssociation(const Common::string& name) const;

    // Runs the operation through its visit; a stale device answers
    // ATTR_VALUE_STATUS_DEVICE_DELETED without running it. The operation's
    // arguments are cleared whatever happened (device_operations.cpp).
    virtual OperationReturn performOperation(Common::shared_ptr<DeviceOperation> operation);

    // --- Re-enumeration (reenumeration.cpp). ---
    virtual Common::list<OperationReturn> Refresh();
    virtual Common::list<OperationReturn> Reset();
    virtual Common::list<OperationReturn> reenumerate(ReenumeratePredicate& predicate);

    // Called on a device when its newly discovered twin is merged into it;
    // classes with members of their own copy them from the twin.
    virtual void updateFrom(Common::shared_ptr<Device> twin);
    virtual Common::list<OperationReturn> doReenumerate(ReenumeratePredicate& predicate);

    // --- Children and associations (device.cpp). ---
    // Attaches a discovered device, or merges it into the child that is the
    // same device (then false, and the new device is left as it was).
    bool publishDevice(Common::shared_ptr<Device> child) override;
    DeviceList::iterator unpublishDevice(Common::shared_ptr<Device> child) override;
    // Replaces an association of the same name; one without devices is not
    // kept (false) but still removes its namesake.
    bool publishAssociation(Common::shared_ptr<DeviceAssociation> association) override;
    AssociationList::iterator unpublishAssociation(Common::shared_ptr<DeviceAssociation> association) override;

    // The identifier text; contained devices put their parent's in front, so
    // theirs can be built only while the parent is set.
    virtual Common::string buildUniqueId() const = 0;
    // A new object of the same class made by its copy constructor.
    virtual Common::shared_ptr<Device> clone() const = 0;
    virtual bool isReenumerable() const;
    // False and nothing stored on a plain device.
    virtual bool addChild(Common::shared_ptr<Device> child);
    virtual DeviceList::iterator removeChild(Common::shared_ptr<Device> child);

    // --- Non-virtual (device.cpp). ---
    // The first association of that name, or an empty pointer.
    Common::shared_ptr<DeviceAssociation> getAssociation(const Common::string& name) const;
    void removeAssociation(const Common::string& name);
    void unpublishAllAssociations();
    // A deep copy of the subtree: same classes, attributes and class members;
    // a lock of its own at the top shared below where the originals shared;
    // no parent, associations, operation lists or private values.
    Common::shared_ptr<Device> cloneDetached();

    // --- Non-virtual (device_operations.cpp, reenumeration.cpp). ---
    void buildOperationLists(Common::list<OperationReturn>& results, ReenumeratePredicate& predicate);
    void buildPendingOperationLists();
    // Nothing in the program calls it; it stays with the rest of the class's interface.
    void clearUnavailableOperations();
    void notifyBeforeReenumerate();
    static bool subscribeDeviceEvent(const Common::string& eventType,
                                     Common::shared_ptr<DeviceEventSubscriber> subscriber);

    // Serialises all re-enumerations of the process.
    static Common::shared_ptr<Common::Synchronization::ProcessMutex> reenumMutex;
    // Phase 1, no values: every operation a pass ran or listed gets it back.
    static Common::shared_ptr<OperationContext> sm_defaultContext;
    static Common::shared_ptr<DeviceEventPublisher> sm_beforeReenumerateSubscribers;

protected:
    // Holds the device's lock for a scope. It keeps its own share of the lock
    // object, so replacing m_lock meanwhile (attaching takes over the
    // parent's lock) cannot destroy a lock that is still held.
    class ScopedDeviceLock {
    public:
        explicit ScopedDeviceLock(const Device& device);
        ~ScopedDeviceLock();
        ScopedDeviceLock(const ScopedDeviceLock&) = delete;
        ScopedDeviceLock& operator=(const ScopedDeviceLock&) = delete;

    private:
        Common::shared_ptr<Common::Synchronization::RecursiveProcessMutex> m_mutex;
    };

    Common::shared_ptr<Common::Synchronization::RecursiveProcessMutex> m_lock;
    // Whether attaching takes over the parent's lock; a storage system clears
    // it so that it and the devices below it keep a lock of their own.
    bool m_useParentLock;
    Device* m_parent;
    OperationList m_operations;
    bool m_operationListsPending;
    AssociationList m_associations;
    UnavailableOperationList m_unavailableOperations;
    // Set before the parent rediscovers its children, cleared when found again.
    bool m_stale;
    // The discover operation of the parent that last reported this device;
    // empty when none did (a device a write operation attached). A discovery
    // that comes back incomplete keeps only what it reported itself.
    Common::string m_discoveredBy;

private:
    friend class DeviceComposite;

    // The copy of original attached below parentCopy (none for the top). The
    // copy takes its parent copy's lock before its own children are copied,
    // so the whole copied subtree shares one lock wherever the original did.
    static Common::shared_ptr<Device> cloneSubtree(Device& original, Device* parentCopy);
};

class DeviceComposite : public Device {
public:
    DeviceComposite() = default;
    // Starts with no children.
    DeviceComposite(const DeviceComposite& other);
    // Releases the children first; children still held elsewhere lose their
    // parent pointer rather than keep a dangling one.
    ~DeviceComposite() override;

    DeviceList::iterator childrenBegin() override;
    DeviceList::iterator childrenEnd() override;
    // Appends; true.
    bool addChild(Common::shared_ptr<Device> child) override;
    // Erases the entry holding the very same object; the end when none.
    DeviceList::iterator removeChild(Common::shared_ptr<Device> child) override;

protected:
    DeviceList m_children;
};

}  // namespace Core

#endif
