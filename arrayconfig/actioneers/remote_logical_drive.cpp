/*
 * Finds out whether a script's 1-based logical drive number names a unit another controller holds.
 * It searches down from the controller for arrays, asks each which units would stay configured
 * once the controller's listed drives were deleted, and returns the sentence at the first array
 * whose answer has the unit.
 */
#include "actioneers/remote_logical_drive.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "actioneers/controller_settings_support.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

std::string remoteLogicalDriveText(const ActioneerDevice& controller, const std::string& scriptNumber)
{
    int64_t number = 0;
    // The bounds keep number - 1 within 16 bits, so the cast below loses nothing: 2 becomes unit
    // 1, and 65536 becomes unit 65535.
    if (!controller || !scriptNumberInRange(scriptNumber, 1, UINT16_MAX + int64_t{1}, number))
        return std::string();
    const auto unit = static_cast<std::uint16_t>(number - 1);
    Core::DeviceFinder finder(controller);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
    Common::list<ActioneerDevice> arrays;
    finder.findAll(arrays, Core::DeviceFinder::SEARCH_DOWN);
    for (const ActioneerDevice& device : arrays) {
        // The search matched a type attribute, not the C++ class, so the cast's result is tested.
        const auto* array = dynamic_cast<const Schema::Array*>(device.get());
        if (array == nullptr)
            continue;
        // The units a deletion of every logical drive the controller lists
        // leaves configured are the ones other controllers' drives hold.
        const std::vector<std::uint16_t> others = Schema::LogicalDrive::unitsLeftAfterDeletion(controller, *array);
        if (std::find(others.begin(), others.end(), unit) != others.end())
            return "Logical Drive " + std::to_string(number) +
                   " on this controller's unit space is another controller's (remote) logical drive, which this "
                   "controller does not list among its own";
    }
    return std::string();
}
