#include "core/operation_registry.h"

#include <cstring>

#include "core/device_operation.h"

namespace Core {

namespace {

struct DeviceTypeEntry {
    char deviceType[OperationRegistry::NAME_CAPACITY];
    OperationRegistry::OperationList* operations;
};

struct OperationPairEntry {
    char deviceType[OperationRegistry::NAME_CAPACITY];
    char operationName[OperationRegistry::NAME_CAPACITY];
};

// The tables only grow and are never freed: stored creators live until the
// process ends. Plain arrays of plain records need no constructor, so they
// are ready (all zero) before any static initialiser might register.
DeviceTypeEntry sm_deviceTypes[OperationRegistry::MAX_DEVICE_TYPES];
unsigned int sm_deviceTypeCount;
OperationPairEntry sm_operationPairs[OperationRegistry::MAX_OPERATION_PAIRS];
unsigned int sm_operationPairCount;
DeviceOperationCreatorBase* sm_creators[OperationRegistry::MAX_CREATORS];
unsigned int sm_creatorCount;

// A text that does not fit a table cell with its NUL is refused rather than
// cut: a cut name would match other names that share its beginning.
bool fitsCell(const Common::string& text)
{
    return text.length() < OperationRegistry::NAME_CAPACITY;
}

// Texts compare byte for byte; a stored cell is NUL-terminated, and a text
// holding a NUL could never have been stored.
bool sameText(const char* cell, const Common::string& text)
{
    return std::strlen(cell) == text.length() && std::memcmp(cell, text.c_str(), text.length()) == 0;
}

void copyIntoCell(char* cell, const Common::string& text)
{
    std::memcpy(cell, text.c_str(), text.length());
    cell[text.length()] = '\0';
}

int findDeviceType(const Common::string& deviceType)
{
    for (unsigned int i = 0; i < sm_deviceTypeCount; ++i)
        if (sameText(sm_deviceTypes[i].deviceType, deviceType))
            return static_cast<int>(i);
    return -1;
}

bool hasPair(const Common::string& deviceType, const Common::string& operationName)
{
    for (unsigned int i = 0; i < sm_operationPairCount; ++i)
        if (sameText(sm_operationPairs[i].operationName, operationName) &&
            sameText(sm_operationPairs[i].deviceType, deviceType))
            return true;
    return false;
}

Common::string createdName(DeviceOperationCreatorBase* creator)
{
    Common::shared_ptr<DeviceOperation> throwaway = creator->create();
    return throwaway ? throwaway->getName() : Common::string();
}

}  // namespace

void OperationRegistry::registerDeviceType(const Common::string& deviceType, OperationList* operations)
{
    if (findDeviceType(deviceType) >= 0)
        return;
    if (sm_deviceTypeCount >= MAX_DEVICE_TYPES || !fitsCell(deviceType))
        return;
    DeviceTypeEntry& entry = sm_deviceTypes[sm_deviceTypeCount];
    copyIntoCell(entry.deviceType, deviceType);
    entry.operations = operations;
    ++sm_deviceTypeCount;
}

bool OperationRegistry::registerPair(const Common::string& deviceType, const Common::string& operationName)
{
    if (hasPair(deviceType, operationName))
        return false;
    if (sm_operationPairCount >= MAX_OPERATION_PAIRS || !fitsCell(deviceType) || !fitsCell(operationName))
        return false;
    OperationPairEntry& entry = sm_operationPairs[sm_operationPairCount];
    copyIntoCell(entry.deviceType, deviceType);
    copyIntoCell(entry.operationName, operationName);
    ++sm_operationPairCount;
    return true;
}

void OperationRegistry::registerCreator(const Common::string& deviceType, DeviceOperationCreatorBase* creator)
{
    if (creator == nullptr)
        return;
    const Common::string name = createdName(creator);
    bool keep = registerPair(deviceType, name) && sm_creatorCount < MAX_CREATORS;
    for (unsigned int i = 0; keep && i < sm_creatorCount; ++i)
        if (createdName(sm_creators[i]) == name)
            keep = false;
    if (!keep) {
        // Handed over but not kept: nobody else holds it any more.
        delete creator;
        return;
    }
    sm_creators[sm_creatorCount] = creator;
    ++sm_creatorCount;
}

void OperationRegistry::enableOperation(const Common::string& deviceType, const Common::string& operationName)
{
    if (!hasPair(deviceType, operationName))
        return;
    const int typeIndex = findDeviceType(deviceType);
    if (typeIndex < 0 || sm_deviceTypes[typeIndex].operations == nullptr)
        return;
    for (unsigned int i = 0; i < sm_creatorCount; ++i) {
        Common::shared_ptr<DeviceOperation> operation = sm_creators[i]->create();
        if (operation && operation->getName() == operationName) {
            sm_deviceTypes[typeIndex].operations->push_back(operation);
            return;
        }
    }
}

unsigned int OperationRegistry::deviceTypeCount()
{
    return sm_deviceTypeCount;
}

unsigned int OperationRegistry::operationPairCount()
{
    return sm_operationPairCount;
}

unsigned int OperationRegistry::creatorCount()
{
    return sm_creatorCount;
}

}  // namespace Core
