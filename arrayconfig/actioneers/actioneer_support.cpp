/*
 * Counts a device's logical drives among its direct children alone and turns strip sizes from
 * blocks into kilobytes.
 */
#include "actioneers/actioneer_support.h"

#include <cstdlib>

#include "core/attributes.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/logical_drive.h"

int countLogicalDrives(const ActioneerDevice& device)
{
    int count = 0;
    if (!device)
        return count;
    for (auto child = device->childrenBegin(); child != device->childrenEnd(); ++child)
        if ((*child)->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            ++count;
    return count;
}

std::string blocksToStripSizeKilobytes(const std::string& text)
{
    // Two blocks make a kilobyte, so "512" gives "256"; text that starts with no number parses as
    // 0 and gives an empty string.
    const long long blocks = std::strtoll(text.c_str(), nullptr, 10);
    return blocks > 0 ? std::to_string(blocks / 2) : std::string();
}
