#include "texts/presentation_operations.h"

#include <cstdint>

#include "common/containers.h"
#include "core/operation_registry.h"
#include "interface/presentation_mod/array.h"
#include "interface/presentation_mod/array_controller.h"
#include "interface/presentation_mod/failed_array_controller.h"
#include "interface/presentation_mod/host_bus_adapter.h"
#include "interface/presentation_mod/sep.h"
#include "interface/presentation_mod/storage_enclosure.h"
#include "interface/presentation_mod/storage_system.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/failed_array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/non_brivane_controller.h"
#include "interface/storage_mod/non_brivane_physical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/non_brivane_physical_drive.h"
#include "schema/physical_drive.h"
#include "schema/sep.h"
#include "schema/storage_enclosure.h"
#include "schema/storage_system.h"
#include "texts/display_text_rows.h"

namespace Operations {

const char STORAGE_SYSTEM_FAMILY_NAME[] = "Brivane Storage System";

namespace {

typedef Common::map<Common::string, Common::string> ProductTable;

constexpr int PRESENTATION_PHASE_MASK = 7;
constexpr int READ_KIND = Core::DeviceOperation::KIND_READ;
constexpr char CONTROLLER_FAMILY_NAME[] = "Brivane";
constexpr auto& CONTROLLER_NAME_PREFIX = Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_;
constexpr auto& STORAGE_SYSTEM_NAME_PREFIX = Interface::StorageMod::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_;

FamilyProductIdLookup familyProductIdLookup = nullptr;

struct ProductRow {
    const char* key;
    const char* name;
};

// Host bus adapters by the decimal text of their 32-bit subsystem id.
const ProductRow HOST_BUS_ADAPTER_ROWS[] = {
    {"839913532", "Brivane HBA 210 Host Bus Adapter"},  // 0x3210103C
    {"840110140", "Brivane HBA 220 Host Bus Adapter"},  // 0x3213103C
    {"840175676", "Brivane HBA 240 Host Bus Adapter"},  // 0x3214103C
    {"361759024", "Brivane HBA 410 Host Bus Adapter"},  // 0x15900130
    {"361759025", "Brivane HBA 420 Host Bus Adapter"},  // 0x15900131
};

// Enclosure processors by their 16-character INQUIRY product id, blanks kept.
const ProductRow SEP_ROWS[] = {
    {"VXW SEP 2040    ", "Brivane Vault 2040 Enclosure Processor"},
    {"VXW SEP 2060    ", "Brivane Vault 2060 Enclosure Processor"},
    {"VXW SEP 4000    ", "Brivane Vault 4000 Enclosure Processor"},
    {"VXW SHELF SEP   ", "Brivane Shelf Enclosure Processor"},
    {"VXW SHELF SEP2  ", "Brivane Shelf Enclosure Processor"},
    {"VXW SAS SWITCH  ", "Brivane SAS Switch"},
    {"VXW BOX SEP     ", "Brivane Box Enclosure Processor"},
};

// Enclosures by raw product id, then by the family product ids of the SEP
// lookup (16 characters, blank-padded, as the lookup returns them).
const ProductRow ENCLOSURE_ROWS[] = {
    {"VXW VAULT 2040  ", "Brivane Vault 2040"},
    {"VXW VAULT 2040R ", "Brivane Vault 2040R"},
    {"VXW VAULT 2060  ", "Brivane Vault 2060"},
    {"VXW VAULT 2060R ", "Brivane Vault 2060R"},
    {"VXW VAULT 4000  ", "Brivane Vault 4000"},
    {"VXW VAULT 4000X ", "Brivane Vault 4000X"},
    {"VXW VAULT 4400  ", "Brivane Vault 4400"},
    {"VXW SHELF 1200  ", "Brivane Shelf 1200"},
    {"VXW SHELF 1200D ", "Brivane Shelf 1200"},
    {"VXW SHELF 1600  ", "Brivane Shelf 1600"},
    {"VXW BOX 12 LFF  ", "Brivane Box 12 LFF"},
    {"VXW BOX 25 SFF  ", "Brivane Box 25 SFF"},
    {"VXW BOX 12 LFF2 ", "Brivane Box 12 LFF"},
    {"SHELF FAMILY    ", "Brivane Shelf"},
    {"VAULT FAMILY    ", "Brivane Vault"},
    {"BOX FAMILY      ", "Brivane Box"},
    {"MODULAR FAMILY  ", "Brivane Modular Storage"},
};

// Storage systems whose name value has no model row in the display texts.
const ProductRow EXTRA_STORAGE_SYSTEM_ROWS[] = {
    {Interface::StorageMod::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_GENERIC, "Brivane Storage System"},
};

template <size_t N>
void fillOnce(ProductTable& table, const ProductRow (&rows)[N])
{
    if (!table.empty()) {
        return;
    }
    for (const ProductRow& row : rows) {
        table[Common::string(row.key)] = Common::string(row.name);
    }
}

// The model names are the model rows of the display texts, so the capture's
// controller name and the marketing name cannot disagree.
void fillModelRows(ProductTable& table, const char* prefix)
{
    const Common::string wanted(prefix);
    for (size_t i = 0; i < Texts::settingValueTextRowsCount; ++i) {
        const Common::string key(Texts::settingValueTextRows[i].key);
        if (Common::string(key, 0, wanted.length()) == wanted) {
            table[key] = Common::string(Texts::settingValueTextRows[i].text);
        }
    }
}

ProductTable& controllerTable()
{
    static ProductTable table;
    if (table.empty()) {
        fillModelRows(table, CONTROLLER_NAME_PREFIX);
    }
    return table;
}

ProductTable& storageSystemTable()
{
    static ProductTable table;
    if (table.empty()) {
        fillModelRows(table, STORAGE_SYSTEM_NAME_PREFIX);
        for (const ProductRow& row : EXTRA_STORAGE_SYSTEM_ROWS) {
            table[Common::string(row.key)] = Common::string(row.name);
        }
    }
    return table;
}

// Replaces name by the table's row for the attribute's text, when the device
// has the attribute and the table holds its text exactly.
bool lookUp(const ProductTable& table, const Core::Device& device, const char* attribute, Common::string& name)
{
    if (!device.hasAttribute(Common::string(attribute))) {
        return false;
    }
    const ProductTable::const_iterator row = table.find(device.getValueString(Common::string(attribute)));
    if (row == table.end()) {
        return false;
    }
    name = row->second;
    return true;
}

template <class Class, class Operation>
void registerFor(const char* deviceType)
{
    DeviceOperationRegistry<Class> declaring{Common::string(deviceType)};
    Core::OperationRegistry::registerCreator(Common::string(deviceType), new DeviceOperationCreator<Operation>());
}

}  // namespace

void setFamilyProductIdLookup(FamilyProductIdLookup lookup)
{
    familyProductIdLookup = lookup;
}

PresentationOperation::PresentationOperation() : Core::DeviceOperation(PRESENTATION_PHASE_MASK) {}

PresentationOperation::~PresentationOperation() = default;

int PresentationOperation::getKind() const
{
    return READ_KIND;
}

Core::OperationReturn PresentationOperation::publishName(Core::Device& device, const char* name,
                                                         const Common::string& text)
{
    const Core::AttributeValue value(text);
    if (!value.getValue().toString().empty()) {
        device.publishAttribute(Core::AttributePair(Common::string(name), value));
    }
    return Core::OperationReturn();
}

Common::string controllerMarketingName(const Common::shared_ptr<Core::Device>& device)
{
    Common::string name(CONTROLLER_FAMILY_NAME);
    if (device->hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION) &&
        device->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION) ==
            Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE) {
        name = STORAGE_SYSTEM_FAMILY_NAME;
    }
    lookUp(controllerTable(), *device, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, name);
    return name;
}

Common::string hostBusAdapterMarketingName(const Common::shared_ptr<Core::Device>& device)
{
    static ProductTable table;
    fillOnce(table, HOST_BUS_ADAPTER_ROWS);
    Common::string name("Host Bus Adapter");
    if (lookUp(table, *device, Interface::StorageMod::ArrayController::ATTR_NAME_SUBSYSTEM_ID, name)) {
        return name;
    }
    if (device->hasAttribute(Interface::StorageMod::NonBrivaneController::ATTR_NAME_CONTROLLER_DESCRIPTION)) {
        name = device->getValueString(Interface::StorageMod::NonBrivaneController::ATTR_NAME_CONTROLLER_DESCRIPTION);
    }
    return name;
}

Core::OperationReturn ReadArrayControllerPresentation::visit(Schema::ArrayController& device)
{
    return publishName(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME,
                       controllerMarketingName(device.getSharedThis()));
}

Common::string ReadArrayControllerPresentation::getName() const
{
    return Interface::PresentationMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION;
}

Core::OperationReturn ReadFailedArrayControllerPresentation::visit(Schema::FailedArrayController& device)
{
    return publishName(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME,
                       marketingName(device.getSharedThis()));
}

Common::string ReadFailedArrayControllerPresentation::getName() const
{
    return Interface::PresentationMod::FailedArrayController::OPERATION_READ_FAILED_ARRAY_CONTROLLER_PRESENTATION;
}

Common::string ReadFailedArrayControllerPresentation::marketingName(const Common::shared_ptr<Core::Device>& device)
{
    return controllerMarketingName(device);
}

Core::OperationReturn ReadArrayPresentation::visit(Schema::Array& device)
{
    return publishName(device, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL,
                       arrayLabel(device.getSharedThis()));
}

Common::string ReadArrayPresentation::getName() const
{
    return Interface::PresentationMod::Array::OPERATION_READ_ARRAY_PRESENTATION;
}

Common::string ReadArrayPresentation::arrayLabel(const Common::shared_ptr<Core::Device>& device)
{
    if (!device->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER)) {
        return Common::string();
    }
    // The number is read into 16 bits as a short and taken unsigned, so any
    // text gives a number below 65536 and a label of at most four letters.
    const Common::string text = device->getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER);
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    uint16_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = static_cast<uint16_t>(n * 10u + static_cast<unsigned>(*p - '0'));
    }
    if (negative) {
        n = static_cast<uint16_t>(0u - n);
    }
    constexpr unsigned LETTERS = 26;
    Common::string label;
    unsigned rest = n;
    while (true) {
        label = Common::string(static_cast<char>('A' + rest % LETTERS)) + label;
        if (rest < LETTERS) {
            break;
        }
        rest = rest / LETTERS - 1;
    }
    return label;
}

Core::OperationReturn ReadHostBusAdapterPresentation::visit(Schema::HostBusAdapter& device)
{
    return publishName(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME,
                       hostBusAdapterMarketingName(device.getSharedThis()));
}

Core::OperationReturn ReadHostBusAdapterPresentation::visit(Schema::NonBrivaneController& device)
{
    return publishName(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME,
                       hostBusAdapterMarketingName(device.getSharedThis()));
}

Common::string ReadHostBusAdapterPresentation::getName() const
{
    return Interface::PresentationMod::HostBusAdapter::OPERATION_READ_HOST_BUS_ADAPTER_PRESENTATION;
}

Core::OperationReturn ReadSEPPresentation::visit(Schema::SEP& device)
{
    return publishName(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME,
                       marketingName(device.getSharedThis()));
}

Common::string ReadSEPPresentation::getName() const
{
    return Interface::PresentationMod::SEP::OPERATION_READ_SEP_PRESENTATION;
}

Common::string ReadSEPPresentation::marketingName(const Common::shared_ptr<Core::Device>& device)
{
    static ProductTable table;
    fillOnce(table, SEP_ROWS);
    Common::string name("SEP");
    lookUp(table, *device, Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID, name);
    return name;
}

Core::OperationReturn ReadStorageEnclosurePresentation::visit(Schema::StorageEnclosure& device)
{
    return publishName(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME,
                       marketingName(device.getSharedThis()));
}

Common::string ReadStorageEnclosurePresentation::getName() const
{
    return Interface::PresentationMod::StorageEnclosure::OPERATION_READ_STORAGE_ENCLOSURE_PRESENTATION;
}

Common::string ReadStorageEnclosurePresentation::marketingName(const Common::shared_ptr<Core::Device>& device)
{
    static ProductTable table;
    fillOnce(table, ENCLOSURE_ROWS);
    Common::string name("Storage Enclosure");
    if (!device->hasAttribute(Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID) ||
        lookUp(table, *device, Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID, name)) {
        return name;
    }
    if (familyProductIdLookup != nullptr) {
        const ProductTable::const_iterator row = table.find(familyProductIdLookup(device));
        if (row != table.end()) {
            name = row->second;
        }
    }
    return name;
}

Core::OperationReturn ReadStorageSystemPresentation::visit(Schema::StorageSystem& device)
{
    return publishName(device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME,
                       marketingName(device.getSharedThis()));
}

Common::string ReadStorageSystemPresentation::getName() const
{
    return Interface::PresentationMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_PRESENTATION;
}

Common::string ReadStorageSystemPresentation::marketingName(const Common::shared_ptr<Core::Device>& device)
{
    Common::string name(STORAGE_SYSTEM_FAMILY_NAME);
    lookUp(storageSystemTable(), *device, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, name);
    return name;
}

void registerPresentationOperations()
{
    registerFor<Schema::Array, ReadArrayPresentation>(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
    registerFor<Schema::ArrayController, ReadArrayControllerPresentation>(
        Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    registerFor<Schema::FailedArrayController, ReadFailedArrayControllerPresentation>(
        Interface::StorageMod::FailedArrayController::ATTR_VALUE_TYPE_FAILED_ARRAY_CONTROLLER);
    registerFor<Schema::HostBusAdapter, ReadHostBusAdapterPresentation>(
        Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA);
    registerFor<Schema::NonBrivanePhysicalDrive, ReadPhysicalDrivePresentation>(
        Interface::StorageMod::NonBrivanePhysicalDrive::ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE);
    registerFor<Schema::PhysicalDrive, ReadPhysicalDrivePresentation>(
        Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    registerFor<Schema::SEP, ReadSEPPresentation>(Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP);
    registerFor<Schema::StorageSystem, ReadStorageSystemPresentation>(
        Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    registerFor<Schema::StorageEnclosure, ReadStorageEnclosurePresentation>(
        Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE);
    registerFor<Schema::NonBrivaneController, ReadHostBusAdapterPresentation>(
        Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER);
}

}  // namespace Operations
