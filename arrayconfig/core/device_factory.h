// Hands out the process-wide root device. Any number of factories may exist;
// they all serve the same root, made and refreshed once on first use.
#ifndef ARRAYCONFIG_CORE_DEVICE_FACTORY_H
#define ARRAYCONFIG_CORE_DEVICE_FACTORY_H

#include "common/pointers.h"
#include "core/device.h"

namespace Core {

class DeviceFactory {
public:
    // Makes a new root object on the heap, which keeps a shared pointer to
    // itself. The root's class belongs to the storage device classes, which
    // stand above this layer; they install their maker at start-up.
    typedef Device* (*RootMaker)();

    static void setRootMaker(RootMaker maker);

    // The root: on the first call made (through the installed maker), kept,
    // and refreshed once; the same root afterwards. Empty only while no
    // maker has been installed.
    virtual Common::shared_ptr<Device> getRoot();
    virtual ~DeviceFactory() = default;
};

}  // namespace Core

#endif
