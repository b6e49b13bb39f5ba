#include "commands/signature_blocks.h"

#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"

namespace {

// Attribute names and type values of the storage device classes, whose texts
// are their own names.

constexpr std::uint32_t CANDIDATE_UNIT_TABLE[SWVRLogicalDrive::CANDIDATE_UNITS] = {64, 128, 256, 512, 16, 32};
constexpr std::uint32_t FIXED_BLOCKS[] = {1, 2};

constexpr char SIGNATURE[] = "HBlk";
constexpr char RETIRED_SIGNATURE[] = "DBlk";
constexpr std::size_t SIGNATURE_LENGTH = 4;
// The retired signature and the four bytes after it, which are cleared.
constexpr std::size_t RETIRED_LENGTH = 8;

// Raw block reads go to the storage system's controllers with this extra word.
constexpr std::uint32_t STORAGE_SYSTEM_EXTRA_WORD = 1;

bool isOfType(const Core::Device& device, const char* type)
{
    return device.hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE, type);
}

// The nearest ancestor (the start included) of the first type found, tried
// in the order storage system, array controller, host bus adapter.
Common::shared_ptr<Core::Device> findOwningController(const Common::shared_ptr<Core::Device>& start)
{
    for (const char* type : {Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
                             Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                             Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HOST_BUS_ADAPTER}) {
        for (Common::shared_ptr<Core::Device> device = start; device; device = device->getParent())
            if (isOfType(*device, type))
                return device;
    }
    return Common::shared_ptr<Core::Device>();
}

std::uint16_t driveNumber(const Core::Device& logicalDrive)
{
    std::int32_t number = 0;
    StringUtils::toInt32(number,
                         logicalDrive.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
    return static_cast<std::uint16_t>(number);
}

std::uint32_t extraWord(const Core::Device& logicalDrive)
{
    if (!logicalDrive.hasParent())
        return 0;
    const auto owner = findOwningController(logicalDrive.getParent());
    return owner && isOfType(*owner, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
               ? STORAGE_SYSTEM_EXTRA_WORD
               : 0;
}

}  // namespace

SWVRLogicalDrive::SWVRLogicalDrive(Core::Device* logicalDrive) : m_logicalDrive(logicalDrive) {}

std::uint32_t SWVRLogicalDrive::usableBlocks() const
{
    // An absent attribute, a text that is no number and a count beyond the
    // 32-bit range all read as 0, which yields no capacity candidates.
    std::int32_t blocks = 0;
    if (m_logicalDrive == nullptr ||
        !StringUtils::toInt32(
            blocks, m_logicalDrive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS)) ||
        blocks < 0)
        return 0;
    return static_cast<std::uint32_t>(blocks);
}

std::uint32_t SWVRLogicalDrive::getWin2KDiskCapacity() const
{
    return usableBlocks() / WIN2K_CYLINDER_BLOCKS * WIN2K_CYLINDER_BLOCKS;
}

std::uint32_t SWVRLogicalDrive::getNTDiskCapacity() const
{
    return usableBlocks() & ~(NT_CYLINDER_BLOCKS - 1);
}

std::uint32_t SWVRLogicalDrive::candidatePosition(std::uint32_t capacity, std::uint32_t index)
{
    if (index >= CANDIDATE_UNITS)
        return 0;
    const std::uint32_t unit = CANDIDATE_UNIT_TABLE[index];
    const std::uint32_t area = (capacity / unit + 38) / 39 * 4 + 128;
    return area < capacity ? area / 2 + 1 : 0;
}

bool SWVRLogicalDrive::readBlock(std::uint32_t block, std::uint8_t* data)
{
    auto* access = dynamic_cast<BMICDevice*>(m_logicalDrive);
    if (access == nullptr)
        return false;
    SenseLogicalDriveCommand<ReadLogicalDriveTrait> read(driveNumber(*m_logicalDrive), block,
                                                         extraWord(*m_logicalDrive));
    read.setRetryCount(0);
    if (!read.execute(*access))
        return false;
    std::memcpy(data, read.payload(), sizeof(READ_WRITE_BUFFER));
    return true;
}

bool SWVRLogicalDrive::hasSignatureAt(std::uint32_t block)
{
    std::uint8_t data[sizeof(READ_WRITE_BUFFER)] = {};
    return readBlock(block, data) && std::memcmp(data, SIGNATURE, SIGNATURE_LENGTH) == 0;
}

void SWVRLogicalDrive::retireSignatureAt(std::uint32_t block)
{
    if (block == 0)
        return;
    READ_WRITE_BUFFER data{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&data);
    if (!readBlock(block, bytes) || std::memcmp(bytes, SIGNATURE, SIGNATURE_LENGTH) != 0)
        return;
    std::memset(bytes, 0, RETIRED_LENGTH);
    std::memcpy(bytes, RETIRED_SIGNATURE, SIGNATURE_LENGTH);
    auto* access = dynamic_cast<BMICDevice*>(m_logicalDrive);
    SetLogicalDriveCommand<WriteLogicalDriveTrait> write(data, driveNumber(*m_logicalDrive), block,
                                                         extraWord(*m_logicalDrive));
    write.execute(*access);
}

bool SWVRLogicalDrive::findSignatures(SignatureList& list)
{
    list = {};
    if (hasSignatureAt(FIXED_BLOCKS[0]))
        list[0] = FIXED_BLOCKS[0];
    if (hasSignatureAt(FIXED_BLOCKS[1]))
        list[1] = FIXED_BLOCKS[1];
    if (list[0] != 0 || list[1] != 0)
        return true;

    for (const std::uint32_t capacity : {getWin2KDiskCapacity(), getNTDiskCapacity()}) {
        for (std::uint32_t index = 0;; ++index) {
            const std::uint32_t block = candidatePosition(capacity, index);
            if (block == 0)
                break;
            if (hasSignatureAt(block) || hasSignatureAt(block + 1)) {
                list[2] = block;
                list[3] = block + 1;
                return true;
            }
        }
    }
    return false;
}

void SWVRLogicalDrive::retireSignatures()
{
    SignatureList list;
    if (!findSignatures(list))
        return;
    for (const std::uint32_t block : list)
        retireSignatureAt(block);
}

bool SWVRLogicalDrive::hasSignatures()
{
    SignatureList list;
    return findSignatures(list);
}
