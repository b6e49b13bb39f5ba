#include "schema/array.h"

#include "interface/storage_mod/array.h"

#include <cstring>

namespace Schema {

namespace {

bool sameBytes(const DriveMap& a, const DriveMap& b)
{
    if (a.byteSize() != b.byteSize())
        return false;
    return a.byteSize() == 0 || std::memcmp(a.bytes(), b.bytes(), a.byteSize()) == 0;
}

}  // namespace

Array::Array(std::uint16_t arrayNumber, const LogicalDriveMap& logicalDrives, const PhysicalDriveMap& dataDrives,
             const PhysicalDriveMap& transientDataDrives, const PhysicalDriveMap& spareDrives,
             const PhysicalDriveMap& activeSpares, const PhysicalDriveMap& failedDrives,
             const LogicalDriveRecords& records, std::int32_t spareRebuildMode, std::uint8_t accelerationMode)
    : m_records(records),
      m_arrayNumber(arrayNumber),
      m_logicalDriveMap(logicalDrives),
      m_dataDriveMap(dataDrives),
      m_transientDataDriveMap(transientDataDrives),
      m_spareDriveMap(spareDrives),
      m_activeSpareDriveMap(activeSpares),
      m_failedDriveMap(failedDrives),
      m_spareRebuildMode(spareRebuildMode),
      m_accelerationMode(accelerationMode),
      m_deleted(0)
{
    publishType(*this, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER, decimalText(arrayNumber)));
    if (spareRebuildMode == SPARE_REBUILD_MODE_DEDICATED)
        publishAttribute(Core::AttributePair(
            Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE,
            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED)));
    else if (spareRebuildMode == SPARE_REBUILD_MODE_ROAMING)
        publishAttribute(Core::AttributePair(
            Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE,
            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING)));
}

Array::Array(const Array& other)
    : DeviceBase<Array, Core::DeviceComposite>(other),
      BMICForwardDevice(other),
      DeviceOperationRegistry<Array>(other),
      PoolMarker<Array, 33>(other),
      m_records(other.m_records),
      m_arrayNumber(other.m_arrayNumber),
      m_logicalDriveMap(other.m_logicalDriveMap),
      m_dataDriveMap(other.m_dataDriveMap),
      m_transientDataDriveMap(other.m_transientDataDriveMap),
      m_spareDriveMap(other.m_spareDriveMap),
      m_activeSpareDriveMap(other.m_activeSpareDriveMap),
      m_failedDriveMap(other.m_failedDriveMap),
      m_spareRebuildMode(other.m_spareRebuildMode),
      m_accelerationMode(other.m_accelerationMode),
      m_deleted(other.m_deleted)
{
}

Array::~Array() = default;

bool Array::isSameDevice(const Core::Device* other) const
{
    const Array* array = dynamic_cast<const Array*>(other);
    return array != nullptr && sameBytes(array->m_dataDriveMap, m_dataDriveMap);
}

Common::string Array::buildUniqueId() const
{
    return owningControllerIdOfParent(*this) + ",A:" + decimalText(m_arrayNumber);
}

void Array::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    const Array* other = dynamic_cast<const Array*>(twin.get());
    if (other == nullptr || other == this)
        return;
    m_arrayNumber = other->m_arrayNumber;
    m_logicalDriveMap = other->m_logicalDriveMap;
    m_dataDriveMap = other->m_dataDriveMap;
    m_transientDataDriveMap = other->m_transientDataDriveMap;
    m_spareDriveMap = other->m_spareDriveMap;
    m_activeSpareDriveMap = other->m_activeSpareDriveMap;
    m_failedDriveMap = other->m_failedDriveMap;
    m_spareRebuildMode = other->m_spareRebuildMode;
    m_records = other->m_records;
    m_deleted = 0;
    m_accelerationMode = other->m_accelerationMode;
}

Core::OperationReturn Array::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorArray>(*this, visitor);
}

void Array::addLogicalDrive(std::uint16_t number)
{
    // DriveMap::set ignores a bit beyond the map.
    m_logicalDriveMap.set(number, true);
}

void Array::removeLogicalDrive(std::uint16_t number)
{
    m_logicalDriveMap.set(number, false);
}

void Array::setSpareDriveMap(const PhysicalDriveMap& map)
{
    m_spareDriveMap = map;
}

void Array::setArrayNumber(std::uint16_t number)
{
    m_arrayNumber = number;
    publishAttribute(Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER, decimalText(number)));
}

std::uint64_t Array::freeBlocks(std::uint64_t driveCount, std::uint64_t totalPerDrive, std::uint64_t reservedPerDrive,
                                std::uint64_t used)
{
    const std::uint64_t reserved = reservedPerDrive + used;
    if (reserved > totalPerDrive)
        return 0;
    return driveCount * (totalPerDrive - reserved);
}

Common::string Array::driveTypeMixingText(std::uint8_t code)
{
    switch (code) {
    case 1:
        return Interface::StorageMod::Array::ATTR_VALUE_DRIVE_TYPE_MIXING_NO_RESTRICTION;
    case 2:
        return Interface::StorageMod::Array::ATTR_VALUE_DRIVE_TYPE_MIXING_SAS_ONLY;
    case 3:
        return Interface::StorageMod::Array::ATTR_VALUE_DRIVE_TYPE_MIXING_SATA_ONLY;
    default:
        return Interface::StorageMod::Array::ATTR_VALUE_DRIVE_TYPE_MIXING_NOT_ALLOWED;
    }
}

}  // namespace Schema
