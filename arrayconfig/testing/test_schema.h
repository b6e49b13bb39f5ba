// A small device schema for the device-model tests: a root that keeps a
// pointer to itself, a storage-system-like composite with a lock of its own,
// a controller-like composite that orders its children, an array (a
// composite with a class member of its own) and a drive (a leaf).
//
// Every class has its own visitor interface and operation registry, as the
// real device classes do, and the identity rules of a device class: the same
// device is the same class with the same key; contained devices put their
// parent's identifier in front of their own.
//
// The root holds itself, so hold it through ScopedRoot, which lets it go.
#ifndef ARRAYCONFIG_TESTING_TEST_SCHEMA_H
#define ARRAYCONFIG_TESTING_TEST_SCHEMA_H

#include <string>

#include "common/any.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/operation_registry.h"
#include "core/operation_return.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"

namespace TestSchema {

inline constexpr char TYPE_ROOT[] = "ATTR_VALUE_TYPE_MOD_ROOT";
inline constexpr char TYPE_STORAGE_SYSTEM[] = "ATTR_VALUE_TYPE_STORAGE_SYSTEM";
inline constexpr char TYPE_CONTROLLER[] = "ATTR_VALUE_TYPE_ARRAY_CONTROLLER";
inline constexpr char TYPE_ARRAY[] = "ATTR_VALUE_TYPE_ARRAY";
inline constexpr char TYPE_DRIVE[] = "ATTR_VALUE_TYPE_PHYSICAL_DRIVE";

class Root;
class StorageSystem;
class Controller;
class Array;
class Drive;

class VisitorRoot {
public:
    virtual ~VisitorRoot() = default;
    virtual Core::OperationReturn visit(Root& device) = 0;
};
class VisitorStorageSystem {
public:
    virtual ~VisitorStorageSystem() = default;
    virtual Core::OperationReturn visit(StorageSystem& device) = 0;
};
class VisitorController {
public:
    virtual ~VisitorController() = default;
    virtual Core::OperationReturn visit(Controller& device) = 0;
};
class VisitorArray {
public:
    virtual ~VisitorArray() = default;
    virtual Core::OperationReturn visit(Array& device) = 0;
};
class VisitorDrive {
public:
    virtual ~VisitorDrive() = default;
    virtual Core::OperationReturn visit(Drive& device) = 0;
};

// What tests may look at (and set) of a device's protected state.
class Inspectable {
public:
    virtual ~Inspectable() = default;
    virtual const void* lockIdentity() const = 0;
    virtual bool isStale() const = 0;
    virtual void markStale() = 0;
    virtual std::size_t operationCount() const = 0;
    virtual std::size_t unavailableOperationCount() const = 0;
    virtual bool operationListsPending() const = 0;
};

template <class Base>
class InspectableDevice : public Base, public Inspectable {
public:
    const void* lockIdentity() const override { return this->m_lock.get(); }
    bool isStale() const override { return this->m_stale; }
    void markStale() override { this->m_stale = true; }
    std::size_t operationCount() const override { return this->m_operations.size(); }
    std::size_t unavailableOperationCount() const override { return this->m_unavailableOperations.size(); }
    bool operationListsPending() const override { return this->m_operationListsPending; }
};

inline const Inspectable& inspect(const Core::Device& device)
{
    return dynamic_cast<const Inspectable&>(device);
}
inline Inspectable& inspect(Core::Device& device)
{
    return dynamic_cast<Inspectable&>(device);
}

// The double dispatch of every class: the visitor's visit for Self, or
// PERFORM_NOT_REACHABLE when the visitor does not visit Self.
template <class Self, class Visitor>
Core::OperationReturn dispatch(Self& self, Core::VisitorDevice* visitor)
{
    Visitor* own = dynamic_cast<Visitor*>(visitor);
    if (own == nullptr)
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    return own->visit(self);
}

inline void publishType(Core::Device& device, const char* type)
{
    device.publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, type));
}

// The parent's identifier, or the empty text while detached.
inline Common::string parentId(const Core::Device& device)
{
    Common::shared_ptr<Core::Device> parent = device.getParent();
    return parent ? parent->getUniqueId() : Common::string();
}

class Root : public Common::CloneableInherit<InspectableDevice<Core::DeviceComposite>, Common::shared_ptr<Core::Device>, Root>,
             public DeviceOperationRegistry<Root> {
public:
    // A root holding a pointer to itself.
    static Common::shared_ptr<Core::Device> create()
    {
        Root* root = new Root();
        root->m_self = Common::shared_ptr<Core::Device>(root);
        return root->m_self;
    }
    Root(const Root& other) : CloneableInherit(other), DeviceOperationRegistry<Root>(other) {}

    Common::shared_ptr<Core::Device> getSharedThis() const override { return m_self; }
    // Lets the root go once its other holders do.
    void releaseSelf() { m_self = Common::shared_ptr<Core::Device>(); }

    Common::string buildUniqueId() const override { return "ROOT"; }
    bool isSameDevice(const Core::Device* other) const override { return dynamic_cast<const Root*>(other) != nullptr; }
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override
    {
        return dispatch<Root, VisitorRoot>(*this, visitor);
    }

private:
    Root() { publishType(*this, TYPE_ROOT); }

    Common::shared_ptr<Core::Device> m_self;
};

// Holds a root for one test and lets it go at the end.
class ScopedRoot {
public:
    ScopedRoot() : m_root(Root::create()) {}
    ~ScopedRoot() { dynamic_cast<Root&>(*m_root).releaseSelf(); }
    ScopedRoot(const ScopedRoot&) = delete;
    ScopedRoot& operator=(const ScopedRoot&) = delete;

    const Common::shared_ptr<Core::Device>& get() const { return m_root; }
    Core::Device* operator->() const { return m_root.get(); }

private:
    Common::shared_ptr<Core::Device> m_root;
};

// Keeps a lock of its own below the root; devices below it share that lock.
class StorageSystem
    : public Common::CloneableInherit<InspectableDevice<Core::DeviceComposite>, Common::shared_ptr<Core::Device>,
                                      StorageSystem>,
      public DeviceOperationRegistry<StorageSystem> {
public:
    explicit StorageSystem(const Common::string& serial) : m_serial(serial)
    {
        m_useParentLock = false;
        publishType(*this, TYPE_STORAGE_SYSTEM);
    }
    StorageSystem(const StorageSystem& other)
        : CloneableInherit(other), DeviceOperationRegistry<StorageSystem>(other), m_serial(other.m_serial)
    {
    }

    Common::string buildUniqueId() const override { return Common::string("SS:") + m_serial; }
    bool isSameDevice(const Core::Device* other) const override
    {
        const StorageSystem* same = dynamic_cast<const StorageSystem*>(other);
        return same != nullptr && same->m_serial == m_serial;
    }
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override
    {
        return dispatch<StorageSystem, VisitorStorageSystem>(*this, visitor);
    }

private:
    Common::string m_serial;
};

class Array : public Common::CloneableInherit<InspectableDevice<Core::DeviceComposite>, Common::shared_ptr<Core::Device>, Array>,
              public DeviceOperationRegistry<Array> {
public:
    explicit Array(int number, unsigned driveMap = 0) : m_number(number), m_driveMap(driveMap)
    {
        publishType(*this, TYPE_ARRAY);
    }
    Array(const Array& other)
        : CloneableInherit(other), DeviceOperationRegistry<Array>(other), m_number(other.m_number),
          m_driveMap(other.m_driveMap)
    {
    }

    int number() const { return m_number; }
    // A class member of its own, taken over from a rediscovered twin.
    unsigned driveMap() const { return m_driveMap; }
    void updateFrom(Common::shared_ptr<Core::Device> twin) override
    {
        const Array* same = dynamic_cast<const Array*>(twin.get());
        if (same != nullptr)
            m_driveMap = same->m_driveMap;
    }

    Common::string buildUniqueId() const override
    {
        return parentId(*this) + ",A:" + std::to_string(m_number).c_str();
    }
    bool isSameDevice(const Core::Device* other) const override
    {
        const Array* same = dynamic_cast<const Array*>(other);
        return same != nullptr && same->m_number == m_number;
    }
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override
    {
        return dispatch<Array, VisitorArray>(*this, visitor);
    }

private:
    int m_number;
    unsigned m_driveMap;
};

class Drive : public Common::CloneableInherit<InspectableDevice<Core::Device>, Common::shared_ptr<Core::Device>, Drive>,
              public DeviceOperationRegistry<Drive> {
public:
    explicit Drive(int index) : m_index(index) { publishType(*this, TYPE_DRIVE); }
    Drive(const Drive& other) : CloneableInherit(other), DeviceOperationRegistry<Drive>(other), m_index(other.m_index) {}

    int index() const { return m_index; }
    Common::string buildUniqueId() const override
    {
        return parentId(*this) + ",PD:" + std::to_string(m_index).c_str();
    }
    bool isSameDevice(const Core::Device* other) const override
    {
        const Drive* same = dynamic_cast<const Drive*>(other);
        return same != nullptr && same->m_index == m_index;
    }
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override
    {
        return dispatch<Drive, VisitorDrive>(*this, visitor);
    }

private:
    int m_index;
};

// Orders its children itself: arrays before drives, each kind by number.
class Controller
    : public Common::CloneableInherit<InspectableDevice<Core::DeviceComposite>, Common::shared_ptr<Core::Device>, Controller>,
      public DeviceOperationRegistry<Controller> {
public:
    explicit Controller(const Common::string& key) : m_key(key) { publishType(*this, TYPE_CONTROLLER); }
    Controller(const Controller& other)
        : CloneableInherit(other), DeviceOperationRegistry<Controller>(other), m_key(other.m_key)
    {
    }

    bool addChild(Common::shared_ptr<Core::Device> child) override
    {
        ScopedDeviceLock lock(*this);
        Core::DeviceList::iterator place = m_children.begin();
        while (place != m_children.end() && !(orderOf(*child) < orderOf(**place)))
            ++place;
        m_children.insert(place, child);
        return true;
    }

    Common::string buildUniqueId() const override { return Common::string("AC:") + m_key; }
    bool isSameDevice(const Core::Device* other) const override
    {
        const Controller* same = dynamic_cast<const Controller*>(other);
        return same != nullptr && same->m_key == m_key;
    }
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override
    {
        return dispatch<Controller, VisitorController>(*this, visitor);
    }

private:
    // Arrays first, then drives, each by number; anything else last.
    static long orderOf(const Core::Device& device)
    {
        constexpr long KIND_STRIDE = 1000000;
        if (const Array* array = dynamic_cast<const Array*>(&device))
            return array->number();
        if (const Drive* drive = dynamic_cast<const Drive*>(&device))
            return KIND_STRIDE + drive->index();
        return 2 * KIND_STRIDE;
    }

    Common::string m_key;
};

}  // namespace TestSchema

#endif
