#include "schema/logical_drive_blocks.h"

#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/device_class.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace Schema {

namespace LogicalDriveBlocks {

bool readBlock(BMICDevice& access, std::uint16_t driveNumber, std::uint32_t block, std::uint32_t extraWord,
               Block& data)
{
    SenseLogicalDriveCommand<ReadLogicalDriveTrait> read(driveNumber, block, extraWord);
    read.setRetryCount(0);
    if (!read.execute(access))
        return false;
    std::memcpy(data.data(), read.payload(), BLOCK_SIZE);
    return true;
}

bool writeBlock(BMICDevice& access, std::uint16_t driveNumber, std::uint32_t block, std::uint32_t extraWord,
                const Block& data)
{
    READ_WRITE_BUFFER buffer;
    std::memcpy(&buffer, data.data(), BLOCK_SIZE);
    SetLogicalDriveCommand<WriteLogicalDriveTrait> write(buffer, driveNumber, block, extraWord);
    return write.execute(access);
}

std::uint32_t extraWordFor(bool isStorageSystem)
{
    return isStorageSystem ? 0 : 1;
}

std::uint32_t extraWordFor(const Core::Device& logicalDrive)
{
    Common::shared_ptr<Core::Device> parent = logicalDrive.getParent();
    Common::shared_ptr<Core::Device> owner = parent ? Operations::findOwningController(parent) : parent;
    return extraWordFor(hasType(owner.get(), Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM));
}

}  // namespace LogicalDriveBlocks

void LogicalDrive::stampDiskSignature(BMICDevice& access, std::uint16_t driveNumber, bool isStorageSystem,
                                      const void* signature)
{
    // The boot record's disk signature: four bytes at 440.
    constexpr std::size_t SIGNATURE_OFFSET = 440;
    constexpr std::size_t SIGNATURE_BYTES = 4;
    const std::uint32_t extra = LogicalDriveBlocks::extraWordFor(isStorageSystem);
    LogicalDriveBlocks::Block block{};
    if (!LogicalDriveBlocks::readBlock(access, driveNumber, 0, extra, block))
        return;
    for (std::size_t i = 0; i < SIGNATURE_BYTES; ++i)
        if (block[SIGNATURE_OFFSET + i] != 0)
            return;
    // The source is a little-endian 32-bit value, written most significant
    // byte first.
    const auto* source = static_cast<const std::uint8_t*>(signature);
    for (std::size_t i = 0; i < SIGNATURE_BYTES; ++i)
        block[SIGNATURE_OFFSET + i] = source[SIGNATURE_BYTES - 1 - i];
    LogicalDriveBlocks::writeBlock(access, driveNumber, 0, extra, block);
}

}  // namespace Schema
