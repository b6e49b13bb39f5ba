/*
 * Builds the one-line name of the controller behind a device from attributes in the device tree.
 * Without a mapper, the name is put together in fixed English from the given device alone. With
 * one, the code climbs the parents, and from a node with a box name searches down again, to find
 * the controller to name. That controller then goes to the RAID or the non-RAID naming function,
 * which fills the mapper's name patterns. Where the mapper path cannot settle on a controller or
 * its model, it falls back to one fixed text.
 */
#include "texts/controller_display_name.h"

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/presentation_mod/storage_system.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/failed_array_controller.h"
#include "interface/storage_mod/non_brivane_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace {

// Returned as it stands even when a mapper is present, so this text does not pass through the
// mapper.
constexpr char UNKNOWN_CONTROLLER[] = "Unknown Controller";
// The slot text of an embedded controller, and the blade bay of a controller
// that is not in a blade.
constexpr char SLOT_EMBEDDED[] = "0";
constexpr char NOT_IN_A_BLADE[] = "0";
// The physical location parts, in the order the suffix shows them.
const char* const LOCATION_PARTS[] = {StorageArrayController::ATTR_NAME_CABINET,
                                      StorageArrayController::ATTR_NAME_CELL,
                                      StorageArrayController::ATTR_NAME_IO_CABINET,
                                      StorageArrayController::ATTR_NAME_IO_BAY,
                                      StorageArrayController::ATTR_NAME_IO_CHASSIS};

Common::string text(const Core::Device& device, const char* name)
{
    return device.getValueString(Common::string(name));
}

bool has(const Core::Device& device, const char* name)
{
    return device.hasAttribute(Common::string(name));
}

// The presence test comes first, so a device without a type attribute matches no type and its
// value is not read.
bool isType(const Core::Device& device, const char* type)
{
    return has(device, Interface::QORLMod::Device::ATTR_NAME_TYPE) &&
           text(device, Interface::QORLMod::Device::ATTR_NAME_TYPE) == type;
}

// " (cabinet,cell,I/O cabinet,I/O bay,I/O chassis)" when all five are known.
Common::string locationSuffix(const Core::Device& controller)
{
    // All or nothing: one missing part drops the whole suffix, since the parts carry no labels and
    // a shorter list would not show which one is absent.
    for (const char* part : LOCATION_PARTS) {
        if (!has(controller, part)) {
            return Common::string();
        }
    }
    Common::string suffix(" (");
    for (size_t i = 0; i < sizeof(LOCATION_PARTS) / sizeof(LOCATION_PARTS[0]); ++i) {
        // The comma goes before each part but the first, so parts 1 to 5 give " (1,2,3,4,5)".
        if (i != 0) {
            suffix += ",";
        }
        suffix += text(controller, LOCATION_PARTS[i]);
    }
    return suffix + ")";
}

// A key counts as known when the mapper's text differs from it. This relies on getString handing
// back the key itself when it has no text, so a text identical to its key counts as unknown too.
bool knows(VXWRKTCOMMON::StringMapper& mapper, const Common::string& key)
{
    return mapper.getString(key) != key;
}

// Names the given device itself, with no climb to a parent. Whatever is neither a storage system
// nor a non-Brivane controller is worded as a Brivane controller, so a device below the controller
// does not get the controller's name on this path.
Common::string nameWithoutMapper(const Core::Device& device)
{
    if (isType(device, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
        Common::string name = text(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME);
        if (has(device, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME)) {
            name += " in " + text(device, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME);
        }
        return name;
    }
    if (isType(device, Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER)) {
        Common::string name("Non Brivane Controller");
        const Common::string marketing =
            text(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME);
        // An empty marketing name leaves the bare label, without a trailing colon.
        if (!marketing.empty()) {
            name += ": " + marketing;
        }
        return name;
    }
    Common::string name = has(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME)
                              ? text(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME)
                              : Common::string("Brivane Controller");
    // Without a slot the name ends here, and the location suffix is left off with it.
    if (!has(device, StorageArrayController::ATTR_NAME_SLOT)) {
        return name;
    }
    const Common::string slot = text(device, StorageArrayController::ATTR_NAME_SLOT);
    if (slot == StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN) {
        name += " in Unknown Slot";
    } else if (slot == SLOT_EMBEDDED) {
        name += " in Embedded Slot";
    } else {
        name += " in slot " + slot;
    }
    // With no marketing name, slot "3" and an incomplete location, the result is "Brivane
    // Controller in slot 3".
    return name + locationSuffix(device);
}

// The marketing name goes into a pattern; when it is empty, the device's type value serves as the
// mapper key for a generic name.
Common::string nonRaidControllerName(const Core::Device& device, VXWRKTCOMMON::StringMapper& mapper)
{
    const Common::string marketing = text(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME);
    if (!marketing.empty()) {
        return mapper.formatString("STR_NON_BRIVANE_CONTROLLER_NAME", marketing);
    }
    return mapper.getString(Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER);
}

// Two naming schemes: a controller whose parent is a storage system with a box name is named after
// that system and box, without slot or location; any other is named by model, slot and blade bay,
// followed by the location suffix.
Common::string raidControllerName(const Core::Device& controller, VXWRKTCOMMON::StringMapper& mapper)
{
    const Common::shared_ptr<Core::Device> parent = controller.getParent();
    if (parent && isType(*parent, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM) &&
        has(*parent, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME)) {
        const Common::string systemName =
            text(*parent, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME);
        // Once the parent has a box name there is no way back to the slot form: a system name that
        // is absent or has no mapper text ends in the unknown text.
        if (!has(*parent, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME) ||
            !knows(mapper, systemName)) {
            return UNKNOWN_CONTROLLER;
        }
        return mapper.formatString("STR_CONTROLLER_NAME_BOX", mapper.getString(systemName),
                                   text(*parent, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME));
    }
    // Model and slot are both required, and the model must have a mapper text, so that a raw key
    // is not shown as a name.
    if (!has(controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME) ||
        !has(controller, StorageArrayController::ATTR_NAME_SLOT) ||
        !knows(mapper, text(controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME))) {
        return UNKNOWN_CONTROLLER;
    }
    const Common::string model =
        mapper.getString(text(controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME));
    const Common::string slot = text(controller, StorageArrayController::ATTR_NAME_SLOT);
    const bool inBlade =
        has(controller, StorageArrayController::ATTR_NAME_BLADE_SLOT) &&
        text(controller, StorageArrayController::ATTR_NAME_BLADE_SLOT) != NOT_IN_A_BLADE;
    const Common::string bay = text(controller, StorageArrayController::ATTR_NAME_BLADE_SLOT);
    Common::string name;
    // An unknown slot is tested first and wins over the blade: the bay is then not shown even if
    // it is known.
    if (slot == StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN) {
        name = mapper.formatString("STR_CONTROLLER_NAME_UNKNOWN_SLOT", model);
    } else if (slot == SLOT_EMBEDDED) {
        // In a blade, the embedded form is given the bay in place of the slot; outside one it is
        // given the slot, "0".
        name = inBlade ? mapper.formatString("STR_CONTROLLER_NAME_BLADE_EMBEDDED_SLOT", model, bay)
                       : mapper.formatString("STR_CONTROLLER_NAME_EMBEDDED_SLOT", model, slot);
    } else {
        // The blade pattern takes the bay before the slot, so bay "4" and slot "2" are passed as
        // model, "4", "2".
        name = inBlade ? mapper.formatString("STR_CONTROLLER_NAME_BLADE_SLOT", model, bay, slot)
                       : mapper.formatString("STR_CONTROLLER_NAME_SLOT", model, slot);
    }
    return name + locationSuffix(controller);
}

Common::string nameWithMapper(const Common::shared_ptr<Core::Device>& device, VXWRKTCOMMON::StringMapper& mapper)
{
    if (isType(*device, Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER)) {
        return nonRaidControllerName(*device, mapper);
    }
    Common::shared_ptr<Core::Device> controller = device;
    // Climbs until a node carries a controller name or a box name, or has no parent. A device that
    // already carries either is used as it is.
    while (controller->hasParent() &&
           !has(*controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME) &&
           !has(*controller, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME)) {
        controller = controller->getParent();
    }
    // A box name marks an enclosing system and not a controller, so the first array controller
    // below it is taken. raidControllerName then looks at that controller's parent to decide on
    // the box form.
    if (has(*controller, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME)) {
        Core::DeviceFinder finder(controller);
        finder.addCriterion(Core::AttributePair(
            Common::string(Interface::QORLMod::Device::ATTR_NAME_TYPE),
            Core::AttributeValue(StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
        if (!controller) {
            return UNKNOWN_CONTROLLER;
        }
    }
    // The climb can also end at a root or another node of some other type, so the type is checked
    // before naming.
    if (isType(*controller, StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) ||
        isType(*controller, Interface::StorageMod::FailedArrayController::ATTR_VALUE_TYPE_FAILED_ARRAY_CONTROLLER)) {
        return raidControllerName(*controller, mapper);
    }
    // Reached when the climb ended at such a controller; a device that is one itself was handled
    // at the top.
    if (isType(*controller, Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER)) {
        return nonRaidControllerName(*controller, mapper);
    }
    return UNKNOWN_CONTROLLER;
}

}  // namespace

// The null test guards both paths, which dereference the device without a check of their own.
Common::string controllerDisplayName(const Common::shared_ptr<Core::Device>& device,
                                     const Common::shared_ptr<VXWRKTCOMMON::StringMapper>& mapper)
{
    if (!device) {
        return UNKNOWN_CONTROLLER;
    }
    return mapper ? nameWithMapper(device, *mapper) : nameWithoutMapper(*device);
}

Common::string getControllerDisplayName(const Common::shared_ptr<Core::Device>& device)
{
    // The local copies share ownership, so the device and the mapper outlive the call even if the
    // caller's pointer or the default mapper is replaced meanwhile.
    const Common::shared_ptr<Core::Device> held = device;
    const Common::shared_ptr<VXWRKTCOMMON::StringMapper> mapper = defaultStringMapper;
    return controllerDisplayName(held, mapper);
}
