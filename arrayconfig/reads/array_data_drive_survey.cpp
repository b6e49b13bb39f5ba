// The geometry an array's data drives share: the smallest drive's size,
// reserved blocks and block size, the drives' interface, an alignment that
// suits every drive, and the acceleration mode.
#include "commands/payloads/physical_drive_payloads.h"
#include "common/compound_values.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/array_information_read.h"
#include "reads/attribute_publishing.h"
#include "schema/global_capability_mask.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace Operations {

namespace {

using namespace AttributePublishing;

constexpr std::size_t IDENTIFY_BYTES = 2048;
constexpr std::uint32_t FIELD_32_FULL = 0xFFFFFFFFu;
constexpr std::uint32_t DEFAULT_ALIGNMENT = 512;
// bDeviceFlags bit 0: the drive is usable.
constexpr std::uint8_t DEVICE_GOOD = 0x01;
// wExtraDeviceFlags bit 4: an erase is running on the drive.
constexpr std::uint16_t EXTRA_ERASING = 0x0010;

Common::copy_ptr<PHYSICAL_DRIVE_STATUS> identifyBuffer()
{
    return Common::copy_ptr<PHYSICAL_DRIVE_STATUS>(1, false, IDENTIFY_BYTES);
}

}  // namespace

bool ReadArrayInfo::surveyDataDrives(Schema::Array& array, bool& erasing)
{
    const Common::shared_ptr<Core::Device> self = array.getSharedThis();
    const Common::shared_ptr<Core::Device> owner = self ? findOwningController(self) : self;
    Common::shared_ptr<Core::Device> controller;
    if (owner) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }
    const bool largeDrives =
        controller &&
        hasPrivateText(
            *controller, Interface::StorageMod::ArrayController::ATTR_NAME_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED,
            Interface::StorageMod::ArrayController::ATTR_VALUE_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED_TRUE);
    const bool alignmentOn = Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport;

    bool drivesGood = true;
    std::uint64_t smallest = ~std::uint64_t(0);
    std::uint32_t ris = 0;
    std::uint16_t blockSize = 0;
    std::uint32_t alignment = DEFAULT_ALIGNMENT;
    Common::string interface;
    const PhysicalDriveMap& data = array.getDataDriveMap();
    const std::uint64_t count = data.entryCount();

    for (std::uint32_t index = 0; drivesGood && index < count; ++index) {
        if (!data.isSet(index))
            continue;
        Common::copy_ptr<PHYSICAL_DRIVE_STATUS> reply = identifyBuffer();
        const bool answered = owner && Schema::PhysicalDrive::identifyPhysicalDrive(
                                           owner, array, static_cast<std::uint16_t>(index), reply)
                                           .isSuccess();
        const PHYSICAL_DRIVE_STATUS& drive = *reply;
        drivesGood = answered && (drive.bDeviceFlags & DEVICE_GOOD) != 0;
        if (drive.wExtraDeviceFlags & EXTRA_ERASING)
            erasing = true;
        std::uint64_t size = drive.dwTotalBlocks;
        if (largeDrives && drive.dwTotalBlocks == FIELD_32_FULL)
            size = drive.qwBIGTotalBlockCount;
        if (drivesGood) {
            if (size < smallest) {
                smallest = size;
                blockSize = drive.wBlockSize;
                ris = drive.dwReservedBlocks;
            }
            // A drive reporting no block size says nothing about alignment.
            const std::uint32_t physicalBlock = static_cast<std::uint32_t>(drive.wBlockSize)
                                                << (drive.bLogicalBlocksPerPhysicalBlock % 32);
            if (alignmentOn && physicalBlock != 0)
                alignment = Common::leastCommonMultiple(physicalBlock, alignment);
        } else {
            smallest = 0;
            ris = 0;
            blockSize = 0;
            if (alignmentOn)
                alignment = DEFAULT_ALIGNMENT;
        }
        interface = Schema::PhysicalDrive::interfaceText(reply);
    }

    if (!drivesGood && owner) {
        for (std::uint32_t index = 0; index < count; ++index) {
            if (!data.isSet(index))
                continue;
            Common::copy_ptr<PHYSICAL_DRIVE_STATUS> reply = identifyBuffer();
            Schema::PhysicalDrive::identifyPhysicalDrive(owner, array, static_cast<std::uint16_t>(index), reply);
            if (reply->bDeviceFlags & DEVICE_GOOD) {
                interface = Schema::PhysicalDrive::interfaceText(reply);
                break;
            }
        }
    }

    publishNumber(array, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, smallest);
    publishNumber(array, Interface::StorageMod::Array::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE, ris);
    publishNumber(array, Interface::StorageMod::Array::ATTR_NAME_PHYSICAL_DRIVE_BLOCK_SIZE, blockSize);
    publishText(array, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE, interface);
    if (alignmentOn)
        publishNumber(array, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE, alignment);
    if (controller && hasPrivateText(*controller, Interface::StorageMod::ArrayController::ATTR_NAME_IO_BYPASS_SUPPORTED,
                                     Interface::StorageMod::ArrayController::ATTR_VALUE_IO_BYPASS_SUPPORTED_TRUE))
        publishText(array, Interface::StorageMod::Array::ATTR_NAME_ACCELERATION_MODE,
                    array.getAccelerationMode()
                        ? Interface::StorageMod::Array::ATTR_VALUE_ACCELERATION_MODE_ACCELERATED_IO_PATH
                        : Interface::StorageMod::Array::ATTR_VALUE_ACCELERATION_MODE_INDEPENDENT);
    return drivesGood;
}

}  // namespace Operations
