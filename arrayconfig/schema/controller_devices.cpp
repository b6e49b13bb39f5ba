/*
 * Gives five kinds of controller their type, identity and operation dispatch. A constructor
 * publishes the type value, isSameDevice decides whether two objects stand for one device,
 * buildUniqueId writes the key as text behind a class tag, and accept passes the visitor to
 * acceptVisitor. Where the key comes from differs: the host bus adapter reads attributes published
 * after construction, three classes keep what their constructor was given, and the paired
 * controller needs no key. Ids whose tag starts with a comma are prefixed with the id of a device
 * above, so they are complete only once the device is attached to its parent.
 */
#include "schema/controller_devices.h"

#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/external_array_controller.h"
#include "interface/storage_mod/failed_array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/non_brivane_controller.h"
#include "interface/storage_mod/paired_controller.h"
#include "schema/pass_through_address.h"
#include "schema/physical_drive.h"

namespace Schema {

// --- HostBusAdapter ---

HostBusAdapter::HostBusAdapter(void* handle) : ConcreteSCSIDevice(handle)
{
    // Only the type is known here. The attributes that buildUniqueId reads come later, so an id
    // taken before then is the bare "HBA:".
    publishType(*this, Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA);
}

// A hand-written copy constructor default-constructs any base it does not name, so every base is
// passed other explicitly. clone() copies through this constructor.
HostBusAdapter::HostBusAdapter(const HostBusAdapter& other)
    : DeviceBase<HostBusAdapter, Core::DeviceComposite>(other),
      ConcreteSCSIDevice(other),
      DeviceOperationRegistry<HostBusAdapter>(other),
      PoolMarker<HostBusAdapter, 1>(other)
{
}

HostBusAdapter::~HostBusAdapter() = default;

bool HostBusAdapter::isSameDevice(const Core::Device* other) const
{
    // The cast gives null for a null other as well as for another class, so the one test below
    // covers both.
    const HostBusAdapter* adapter = dynamic_cast<const HostBusAdapter*>(other);
    // The handle plays no part: two adapters are the same when their attributes lead to the same
    // id text.
    return adapter != nullptr && adapter->getUniqueId() == getUniqueId();
}

Common::string HostBusAdapter::buildUniqueId() const
{
    // The sources are tried from top to bottom and the first one present decides, so the order is
    // part of the key. Slot 3 with access id 7 and no port name gives "HBA:3_7"; an access id
    // without a slot falls through to the SAS address.
    Common::string id("HBA:");
    if (hasAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT))
        return id + getValueString(Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT);
    // The access id counts only together with the slot.
    if (hasAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_ACCESS_ID) &&
        hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_SLOT))
        return id + getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_SLOT) + "_" +
               getValueString(Interface::StorageMod::HostBusAdapter::ATTR_NAME_ACCESS_ID);
    // The presence of the attribute settles the choice, not its content: with an empty list, or a
    // value that is not a list, the id stays "HBA:" and the PCI location is not consulted.
    if (hasAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_SAS_ADDRESS)) {
        const Core::AttributeValue addresses =
            getAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_SAS_ADDRESS);
        // Null when the value holds some other type, hence the test before the list is read.
        const auto* list = addresses.getValue().get<Common::list<Core::AttributeValue> >();
        if (list != nullptr && !list->empty())
            id += list->front().getValue().toString();
        return id;
    }
    // Domain, bus and device come in this order, each followed by an underscore; the function
    // closes the id without one. Domain 0, bus 5, device 0, function 1 give "HBA:0_5_0_1".
    const char* const separated[] = {Interface::StorageMod::HostBusAdapter::ATTR_NAME_PCI_DOMAIN,
                                     Interface::StorageMod::ArrayController::ATTR_NAME_PCI_BUS,
                                     Interface::StorageMod::ArrayController::ATTR_NAME_PCI_DEVICE};
    for (const char* name : separated) {
        // A missing part is left out with its underscore and gets no placeholder: the same
        // location without a domain reads "HBA:5_0_1".
        if (hasAttribute(name))
            id += getValueString(name) + "_";
    }
    if (hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_PCI_FUNCTION))
        id += getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_PCI_FUNCTION);
    return id;
}

Core::OperationReturn HostBusAdapter::accept(Core::VisitorDevice* visitor)
{
    // The visitor interface has to be named because it cannot be deduced from the arguments; the
    // device class is deduced from *this and selects the visit overload.
    return acceptVisitor<VisitorHostBusAdapter>(*this, visitor);
}

// --- ExternalArrayController ---

ExternalArrayController::ExternalArrayController(const ConcretePassThruDevice::Target& target)
    : ConcretePassThruDevice(target)
{
    publishType(*this, Interface::StorageMod::ExternalArrayController::ATTR_VALUE_TYPE_EXTERNAL_ARRAY_CONTROLLER);
    // getDeviceNumber reads the target, which works here because the pass-through base is
    // constructed before this body runs. The number is published as decimal text, so an address
    // byte of 0x0A becomes "10".
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER, decimalText(getDeviceNumber())));
}

ExternalArrayController::ExternalArrayController(const ExternalArrayController& other)
    : DeviceBase<ExternalArrayController, Core::Device>(other),
      BMICForwardDevice(other),
      ConcretePassThruDevice(other),
      DeviceOperationRegistry<ExternalArrayController>(other),
      PoolMarker<ExternalArrayController, 3>(other)
{
}

ExternalArrayController::~ExternalArrayController() = default;

std::uint8_t ExternalArrayController::getDeviceNumber() const
{
    return addressByte(target().address, 0);
}

bool ExternalArrayController::isSameDevice(const Core::Device* other) const
{
    const ExternalArrayController* controller = dynamic_cast<const ExternalArrayController*>(other);
    // Compares the complete target address, whereas the published number and the id carry only its
    // first byte.
    return controller != nullptr && controller->target().address == target().address;
}

Common::string ExternalArrayController::buildUniqueId() const
{
    // Device number 2 under an owner with id "AC:X" gives "AC:X,EAC:2". While detached the prefix
    // is empty and the id is just ",EAC:2".
    return owningControllerIdOfParent(*this) + ",EAC:" + decimalText(getDeviceNumber());
}

Core::OperationReturn ExternalArrayController::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorExternalArrayController>(*this, visitor);
}

// --- FailedArrayController ---

FailedArrayController::FailedArrayController(const Common::string& identifier) : m_identifier(identifier)
{
    publishType(*this, Interface::StorageMod::FailedArrayController::ATTR_VALUE_TYPE_FAILED_ARRAY_CONTROLLER);
}

// m_identifier is the whole key, so it must be copied along with the bases for a clone to match
// its source.
FailedArrayController::FailedArrayController(const FailedArrayController& other)
    : DeviceBase<FailedArrayController, Core::Device>(other),
      DeviceOperationRegistry<FailedArrayController>(other),
      PoolMarker<FailedArrayController, 3>(other),
      m_identifier(other.m_identifier)
{
}

FailedArrayController::~FailedArrayController() = default;

bool FailedArrayController::isSameDevice(const Core::Device* other) const
{
    const FailedArrayController* controller = dynamic_cast<const FailedArrayController*>(other);
    return controller != nullptr && controller->m_identifier == m_identifier;
}

Common::string FailedArrayController::buildUniqueId() const
{
    // Built from the identifier alone, so the id is the same before and after the device is
    // attached.
    return Common::string("FAC:") + m_identifier;
}

Core::OperationReturn FailedArrayController::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorFailedArrayController>(*this, visitor);
}

// --- NonBrivaneController ---

NonBrivaneController::NonBrivaneController(void* handle, const Common::string& identifier)
    : ConcreteVQDevice(handle), ConcreteSCSIDevice(handle), m_identifier(identifier)
{
    // Both access bases were given the same handle. The identifier is kept apart from it, and only
    // the identifier enters the comparison and the id.
    publishType(*this, Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER);
}

NonBrivaneController::NonBrivaneController(const NonBrivaneController& other)
    : DeviceBase<NonBrivaneController, Core::DeviceComposite>(other),
      ConcreteVQDevice(other),
      ConcreteSCSIDevice(other),
      DeviceOperationRegistry<NonBrivaneController>(other),
      PoolMarker<NonBrivaneController, 3>(other),
      m_identifier(other.m_identifier)
{
}

NonBrivaneController::~NonBrivaneController() = default;

bool NonBrivaneController::isSameDevice(const Core::Device* other) const
{
    const NonBrivaneController* controller = dynamic_cast<const NonBrivaneController*>(other);
    return controller != nullptr && controller->m_identifier == m_identifier;
}

void NonBrivaneController::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    (void)twin;
    // The type published at construction is an ordinary attribute and goes too, so it has to come
    // back from the twin. m_identifier needs no update, since a twin that passes isSameDevice has
    // an equal one.
    clearAttributes();
}

Common::string NonBrivaneController::buildUniqueId() const
{
    return Common::string("NONBVC:") + m_identifier;
}

Core::OperationReturn NonBrivaneController::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorNonBrivaneController>(*this, visitor);
}

// --- PairedController ---

PairedController::PairedController()
{
    publishType(*this, Interface::StorageMod::PairedController::ATTR_VALUE_TYPE_PAIRED_CONTROLLER);
}

PairedController::PairedController(const PairedController& other)
    : DeviceBase<PairedController, Core::DeviceComposite>(other),
      BMICForwardDevice(other),
      DeviceOperationRegistry<PairedController>(other),
      PoolMarker<PairedController, 33>(other)
{
}

PairedController::~PairedController() = default;

bool PairedController::isSameDevice(const Core::Device* other) const
{
    // Any two paired controllers compare equal, whatever their parents, so the answer is
    // meaningful only among devices under the same array controller.
    return dynamic_cast<const PairedController*>(other) != nullptr;
}

void PairedController::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    (void)twin;
    // This class adds no members of its own, so clearing the attributes before the merge is the
    // only work here.
    clearAttributes();
}

Common::string PairedController::buildUniqueId() const
{
    // Prefixed with the direct parent's id, without the search for an owning controller that
    // ExternalArrayController makes. The 0 is fixed: a parent "AC:X" gives "AC:X,PC:0".
    return parentUniqueId(*this) + ",PC:0";
}

Core::OperationReturn PairedController::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorPairedController>(*this, visitor);
}

}  // namespace Schema
