// Trees of the real device classes for the class tests: a root, array
// controllers, arrays and logical drives, published the way discovery
// publishes them, so that ids, matching and child order are the real ones.
#ifndef ARRAYCONFIG_TESTING_SCHEMA_TREE_H
#define ARRAYCONFIG_TESTING_SCHEMA_TREE_H

#include <cstdint>
#include <initializer_list>
#include <string>

#include "commands/device_access.h"
#include "commands/drive_maps.h"
#include "common/pointers.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_events.h"
#include "interface/qorl_mod/device.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"

namespace SchemaTree {

typedef Common::shared_ptr<Core::Device> Ptr;

// The limits of a controller with the fixed-size drive maps.
inline const BMICDevice& fixedLimits()
{
    static ConcreteBMICDevice limits(nullptr, false, 32, 128);
    return limits;
}

inline Ptr root()
{
    return (new Schema::ModRoot())->getSharedThis();
}

inline Ptr controller(const char* key, void* handle = nullptr)
{
    return Ptr(new Schema::ArrayController(handle, true, 32, 128, key));
}

inline PhysicalDriveMap drives(std::initializer_list<unsigned> indexes)
{
    PhysicalDriveMap map(fixedLimits());
    for (unsigned index : indexes)
        map.set(index);
    return map;
}

inline Ptr array(std::uint16_t number, std::initializer_list<unsigned> dataDrives, std::int32_t spareMode = 0)
{
    return Ptr(new Schema::Array(number, LogicalDriveMap(fixedLimits()), drives(dataDrives), drives({}), drives({}),
                                 drives({}), drives({}), Schema::Array::LogicalDriveRecords(), spareMode, 0));
}

inline Ptr logicalDrive(std::uint16_t number, const char* accessName = "")
{
    return Ptr(new Schema::LogicalDrive(number, "1", "2", "3", "4", nullptr, false, accessName));
}

inline Ptr attach(const Ptr& parent, const Ptr& child)
{
    parent->publishDevice(child);
    return child;
}

inline std::string id(const Ptr& device)
{
    return device->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID).c_str();
}

inline std::string type(const Ptr& device)
{
    return device->getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE).c_str();
}

inline void publish(const Ptr& device, const char* name, const char* value)
{
    device->publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
}

}  // namespace SchemaTree

#endif
