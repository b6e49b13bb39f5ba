// Trees of real device classes for the device-class tests. The top is a
// small root of the tests' own that hands out a pointer to itself and lets
// it go at the end of the test, so trees are freed whole.
#ifndef ARRAYCONFIG_TESTING_DEVICE_TREE_BUILDERS_H
#define ARRAYCONFIG_TESTING_DEVICE_TREE_BUILDERS_H

#include <string>

#include "common/pointers.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_events.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/qorl_mod/operation_return.h"
#include "schema/array_controller.h"
#include "schema/device_class.h"
#include "schema/storage_system.h"

namespace TreeBuilders {

using DevicePtr = Common::shared_ptr<Core::Device>;

class TestRoot : public Schema::DeviceBase<TestRoot, Core::DeviceComposite>,
                 public DeviceOperationRegistry<TestRoot> {
public:
    static DevicePtr create()
    {
        TestRoot* root = new TestRoot();
        root->m_self = DevicePtr(static_cast<Core::Device*>(root));
        return root->m_self;
    }
    TestRoot(const TestRoot& other)
        : Schema::DeviceBase<TestRoot, Core::DeviceComposite>(other), DeviceOperationRegistry<TestRoot>(other)
    {
    }

    DevicePtr getSharedThis() const override { return m_self; }
    void releaseSelf() { m_self = DevicePtr(); }
    Common::string buildUniqueId() const override { return "ROOT"; }
    bool isSameDevice(const Core::Device* other) const override { return other == this; }
    Core::OperationReturn accept(Core::VisitorDevice*) override
    {
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    }

private:
    TestRoot() { Schema::publishType(*this, Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT); }

    DevicePtr m_self;
};

// Holds a tree for one test.
class Tree {
public:
    Tree() : m_root(TestRoot::create()) {}
    ~Tree() { dynamic_cast<TestRoot&>(*m_root).releaseSelf(); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const DevicePtr& root() const { return m_root; }

private:
    DevicePtr m_root;
};

// Publishes the device below parent and returns the device the tree then
// holds: the new one, or the existing child it was merged into.
inline DevicePtr attach(const DevicePtr& parent, Core::Device* device)
{
    DevicePtr child(device);
    if (parent->publishDevice(child))
        return child;
    for (auto it = parent->childrenBegin(); it != parent->childrenEnd(); ++it) {
        if (child->isSameDevice(it->get()))
            return *it;
    }
    return DevicePtr();
}

inline Schema::ArrayController* newController(const char* key)
{
    return new Schema::ArrayController(nullptr, false, 32, 128, key);
}

inline Schema::StorageSystem* newStorageSystem(const char* serialNumber)
{
    Schema::StorageSystem::ControllerPath path;
    path.active = 1;
    return new Schema::StorageSystem(path, 32, 128, serialNumber, "PRODUCT", "ATTR_VALUE_BUS_TYPE_FIBRE");
}

inline std::string idOf(const DevicePtr& device)
{
    return device->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID).c_str();
}

// An attribute's text on a device or a result.
template <class Source>
std::string text(const Source& source, const char* name)
{
    return source.getValueString(name).c_str();
}

inline std::size_t childCount(const DevicePtr& device)
{
    std::size_t count = 0;
    for (auto it = device->childrenBegin(); it != device->childrenEnd(); ++it)
        ++count;
    return count;
}

}  // namespace TreeBuilders

#endif
