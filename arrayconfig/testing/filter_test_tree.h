// Device trees for the shared-filter tests. The filters read attributes,
// private values, the array controllers' capability flags and limits and the
// arrays' data-drive maps; so array controllers and arrays are the real
// classes, while every other kind of device is a plain stand-in that carries
// its type value and whatever attributes a test gives it.
#ifndef ARRAYCONFIG_TESTING_FILTER_TEST_TREE_H
#define ARRAYCONFIG_TESTING_FILTER_TEST_TREE_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/any.h"
#include "common/pointers.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "testing/test_schema.h"

namespace FilterTestTree {

typedef Common::shared_ptr<Core::Device> Ptr;
typedef std::vector<std::pair<const char*, const char*> > Attributes;

// A device of any kind: its type value and given attributes. Every stand-in
// is a device of its own, so publishing never merges two of them.
class StandIn : public Common::CloneableInherit<Core::DeviceComposite, Ptr, StandIn> {
public:
    StandIn(const char* type, std::string key) : m_key(std::move(key))
    {
        publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, type));
    }
    StandIn(const StandIn& other) : CloneableInherit(other), m_key(other.m_key) {}

    bool isSameDevice(const Core::Device* other) const override { return other == this; }
    Common::string buildUniqueId() const override
    {
        Ptr parent = getParent();
        return Common::string(
            ((parent ? std::string(parent->getUniqueId().c_str()) : std::string()) + "," + m_key).c_str());
    }
    Core::OperationReturn accept(Core::VisitorDevice*) override
    {
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    }

private:
    std::string m_key;
};

// A storage system stand-in that carries the BMIC limits its array
// controllers would report.
class StorageSystemStandIn : public Common::CloneableInherit<StandIn, Ptr, StorageSystemStandIn>,
                             public ConcreteBMICDevice {
public:
    StorageSystemStandIn(std::string key, std::uint16_t maxLogicalDrives)
        : CloneableInherit(Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM, std::move(key)),
          ConcreteBMICDevice(nullptr, false, maxLogicalDrives, 128)
    {
    }
};

inline void publish(Core::Device& device, Attributes attributes)
{
    for (const auto& attribute : attributes)
        device.publishAttribute(Core::AttributePair(attribute.first, attribute.second));
}

inline void publishPrivate(Core::Device& device, Attributes values)
{
    for (const auto& value : values)
        device.publishPrivateAttribute(
            Core::PrivateAttributePair(value.first, Common::Any(Common::string(value.second))));
}

inline Ptr attach(const Ptr& parent, Core::Device* child, Attributes attributes = {})
{
    Ptr held(child);
    publish(*held, attributes);
    parent->publishDevice(held);
    return held;
}

// An array controller without a driver handle: every command to it fails
// unsent, so what the filters learn of it comes from its attributes, its
// limits and its flags.
inline Ptr addController(const Ptr& parent, const std::string& key, Attributes attributes = {},
                         std::uint16_t maxLogicalDrives = 32)
{
    return attach(parent, new Schema::ArrayController(nullptr, false, maxLogicalDrives, 128, key.c_str()), attributes);
}

inline Schema::ArrayController& controllerObject(const Ptr& controller)
{
    return dynamic_cast<Schema::ArrayController&>(*controller);
}

// An array with the given data drives (bit positions).
inline Ptr addArray(const Ptr& parent, std::uint16_t number, std::initializer_list<unsigned> dataDrives,
                    Attributes attributes = {})
{
    // Maps sized by the parent's limits, or by the fixed sizes below a
    // device without BMIC access.
    static const ConcreteBMICDevice fixedLimits(nullptr, false, 32, 128);
    const BMICDevice* parentLimits = dynamic_cast<const BMICDevice*>(parent.get());
    const BMICDevice& limits = parentLimits != nullptr ? *parentLimits : fixedLimits;
    PhysicalDriveMap data(limits);
    for (unsigned drive : dataDrives)
        data.set(drive);
    const PhysicalDriveMap none(limits);
    return attach(
        parent,
        new Schema::Array(number, LogicalDriveMap(limits), data, none, none, none, none,
                          Schema::Array::LogicalDriveRecords(), Schema::Array::SPARE_REBUILD_MODE_DEDICATED, 0),
        attributes);
}

inline Ptr addStandIn(const Ptr& parent, const char* type, const std::string& key, Attributes attributes = {})
{
    return attach(parent, new StandIn(type, key), attributes);
}

inline Ptr addLogicalDrive(const Ptr& array, unsigned number, Attributes attributes = {})
{
    const Ptr drive = addStandIn(array, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE,
                                 "LD:" + std::to_string(number), attributes);
    drive->publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                                std::to_string(number).c_str()));
    return drive;
}

inline Ptr addPhysicalDrive(const Ptr& controller, const std::string& key, Attributes attributes = {})
{
    return addStandIn(controller, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, "PD:" + key,
                      attributes);
}

inline Ptr addStorageSystem(const Ptr& parent, const std::string& key, std::uint16_t maxLogicalDrives = 32)
{
    return attach(parent, new StorageSystemStandIn("SS:" + key, maxLogicalDrives));
}

inline Ptr addHostBusAdapter(const Ptr& parent, const std::string& key)
{
    return addStandIn(parent, Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA, "HBA:" + key);
}

// The reason text of a result; "" when it carries none.
inline std::string reasonOf(const Core::FilterReturn& result)
{
    return result.getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON).c_str();
}

// One row of a filter's table: the tree a case builds below a fresh root,
// the device it hands the filter, and the reason expected ("" for available).
struct Case {
    const char* name;
    std::function<Ptr(const Ptr& root)> build;
    std::string expectedReason;
};

// An available result carries no attribute at all; an unavailable one
// carries exactly the expected reason.
template <class FilterT>
void checkCases(const std::vector<Case>& cases, const std::function<FilterT()>& makeFilter)
{
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestSchema::ScopedRoot root;
        const Ptr device = row.build(root.get());
        FilterT filter = makeFilter();
        const Core::FilterReturn result = filter.apply(device);
        EXPECT_EQ(reasonOf(result), row.expectedReason);
        EXPECT_EQ(result.isAvailable(), row.expectedReason.empty());
        if (result.isAvailable()) {
            EXPECT_EQ(result.attributeCount(), 0u);
        }
    }
}

template <class FilterT>
void checkCases(const std::vector<Case>& cases)
{
    checkCases<FilterT>(cases, [] { return FilterT(); });
}

// Each case's device through the operation's own filter.
inline void checkOperationFilter(const std::vector<Case>& cases, const Core::DeviceOperation& operation)
{
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestSchema::ScopedRoot root;
        const Ptr device = row.build(root.get());
        const Core::FilterReturn result = operation.pFilterImpl()->apply(device);
        EXPECT_EQ(reasonOf(result), row.expectedReason);
        EXPECT_EQ(result.isAvailable(), row.expectedReason.empty());
    }
}

}  // namespace FilterTestTree

#endif
