// Which operations each device class offers, and in which order they run.
//
// Start-up works in two stages. Each family of operations first declares,
// per device class (named by its type text), a creator that builds one of its
// operations. The set-up then enables (device type, operation name) pairs; each
// enable builds one operation object and appends it to the list of that class.
// The order of the enables is the run order. Every device reaches its class
// list by cross-casting itself to Core::OperationRegistry.
#ifndef ARRAYCONFIG_CORE_OPERATION_REGISTRY_H
#define ARRAYCONFIG_CORE_OPERATION_REGISTRY_H

#include <cstddef>

#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"

namespace Core {
class DeviceOperation;
}

// Builds operations of one class; the registry learns a creator's operation
// name only by creating an operation and asking it.
class DeviceOperationCreatorBase {
public:
    virtual ~DeviceOperationCreatorBase() {}
    virtual Common::shared_ptr<Core::DeviceOperation> create() = 0;
};

// Y must derive from Core::DeviceOperation and be constructible without
// arguments; every create() makes a separate object.
template <class Y>
class DeviceOperationCreator : public DeviceOperationCreatorBase {
public:
    ~DeviceOperationCreator() override {}
    Common::shared_ptr<Core::DeviceOperation> create() override
    {
        return Common::shared_ptr<Core::DeviceOperation>(new Y());
    }
};

namespace Core {

class OperationRegistry {
public:
    typedef Common::list<Common::shared_ptr<Core::DeviceOperation> > OperationList;
    typedef OperationList::iterator iterator;

    // Table capacities. Texts are stored with their NUL in NAME_CAPACITY
    // bytes. The program needs 18 types, 195 pairs, 138 creators and texts
    // of at most 55 characters.
    static constexpr std::size_t MAX_DEVICE_TYPES = 30;
    static constexpr std::size_t MAX_OPERATION_PAIRS = 1000;
    static constexpr std::size_t MAX_CREATORS = 1000;
    static constexpr std::size_t NAME_CAPACITY = 100;

    virtual iterator begin() = 0;
    virtual iterator end() = 0;
    virtual void addOperation(const Common::shared_ptr<Core::DeviceOperation>& operation) = 0;
    virtual ~OperationRegistry() {}

    // Records the class list of a device type; a type keeps the list of its
    // first registration.
    static void registerDeviceType(const Common::string& deviceType, OperationList* operations);
    // True when the pair was new and is now recorded.
    static bool registerPair(const Common::string& deviceType, const Common::string& operationName);
    // The device type offers the operation the creator builds. The registry
    // owns the creator from this call on; one it does not keep (its pair was
    // known, or its operation name already has a creator) is deleted at once.
    static void registerCreator(const Common::string& deviceType, DeviceOperationCreatorBase* creator);
    // Appends a new operation object to the class list of the device type;
    // nothing happens unless the type registered that operation.
    static void enableOperation(const Common::string& deviceType, const Common::string& operationName);

    // How full the tables are.
    static unsigned int deviceTypeCount();
    static unsigned int operationPairCount();
    static unsigned int creatorCount();
};

}  // namespace Core

// The registry face of the device class X: every X shares the one class list
// sm_operations, which holds the enabled operations of X in run order. A
// device of class X derives from this through its default constructor, which
// registers nothing; a short-lived instance built with the type text of X
// records the type with its list.
template <class X>
class DeviceOperationRegistry : public Core::OperationRegistry {
public:
    DeviceOperationRegistry() {}
    explicit DeviceOperationRegistry(const Common::string& deviceType)
    {
        Core::OperationRegistry::registerDeviceType(deviceType, &sm_operations);
    }
    ~DeviceOperationRegistry() override {}

    iterator begin() override { return sm_operations.begin(); }
    iterator end() override { return sm_operations.end(); }
    void addOperation(const Common::shared_ptr<Core::DeviceOperation>& operation) override
    {
        sm_operations.push_back(operation);
    }

    static OperationList& classOperations() { return sm_operations; }

private:
    static inline OperationList sm_operations;
};

#endif
