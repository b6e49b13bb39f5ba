#include "core/device_factory.h"

namespace Core {

namespace {

DeviceFactory::RootMaker sm_rootMaker = nullptr;

// Filled once and kept until the process ends; the program makes its first
// call from the main thread before any other thread exists.
Common::shared_ptr<Device>& rootHolder()
{
    static Common::shared_ptr<Device> holder;
    return holder;
}

}  // namespace

void DeviceFactory::setRootMaker(RootMaker maker)
{
    sm_rootMaker = maker;
}

Common::shared_ptr<Device> DeviceFactory::getRoot()
{
    Common::shared_ptr<Device>& holder = rootHolder();
    if (!holder && sm_rootMaker != nullptr) {
        Device* root = sm_rootMaker();
        if (root != nullptr) {
            // The holder is filled before the refresh, so that anything the
            // refresh runs finds this root rather than making another.
            holder = root->getSharedThis();
            if (holder)
                holder->Refresh();
        }
    }
    return holder;
}

}  // namespace Core
