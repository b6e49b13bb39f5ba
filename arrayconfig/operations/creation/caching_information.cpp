// The controller's figures for SSD caching: how much memory it keeps for
// cache lines and, per caching algorithm, how large a cache line, a cache
// logical drive and a cached (primary) logical drive may be.
#include <algorithm>
#include <cstring>

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/creation/write_create_logical_drive.h"
#include "operations/creation_support.h"
#include "schema/array_controller.h"
#include "schema/owning_controller.h"

namespace Operations {

namespace {

// Algorithm codes 1 to 4 keep their figures in slots 0 to 3; a code the
// program does not know shares the slot of code 2.
int slotOf(int algorithm)
{
    return algorithm >= 1 && algorithm <= WriteCreateLogicalDrive::CACHING_ALGORITHM_SLOTS ? algorithm - 1 : 1;
}

// 64 size bits stand for a count no volume reaches; a count beyond that
// is not one the controller can mean, and no volume may rely on it.
std::uint64_t linesOf(std::uint8_t bits)
{
    constexpr std::uint8_t ALL_BITS = 64;
    if (bits == ALL_BITS)
        return 0x00FFFFFFFFFFFFFFull;
    if (bits == 0 || bits > ALL_BITS)
        return 0;
    return std::uint64_t{1} << bits;
}

// Each algorithm's group: type, bytes per cache line, fixed header size
// (2 bytes), data volumes per cache volume, cache-volume and data-volume
// size bits.
constexpr std::size_t FIRST_GROUP = 11;
constexpr std::size_t CACHING_INFORMATION_GROUP_SIZE = 7;
constexpr std::size_t MAX_CACHE_LINE_BLOCKS = 512;

}  // namespace

WriteCreateLogicalDrive::CachingAlgorithmInfo WriteCreateLogicalDrive::m_cachingInfo[CACHING_ALGORITHM_SLOTS] = {};
std::uint32_t WriteCreateLogicalDrive::m_cachingMemoryAvailable = 0;
std::uint32_t WriteCreateLogicalDrive::m_cachingMemoryUsed = 0;
bool WriteCreateLogicalDrive::m_cachingDataInit = false;

void WriteCreateLogicalDrive::loadCachingInfo(const Common::shared_ptr<Core::Device>& device)
{
    Common::shared_ptr<Core::Device> controller = device;
    if (controller &&
        !controller->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                           Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
        controller = findOwningController(controller);
        if (controller && !controller->hasAttributeWithValue(
                              Interface::QORLMod::Device::ATTR_NAME_TYPE,
                              Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
            controller = Creation::arrayControllerOf(controller);
    }
    auto* arrayController = dynamic_cast<Schema::ArrayController*>(controller.get());
    // No controller to ask: the figures stay as they were.
    if (arrayController == nullptr)
        return;
    SenseControllerCacheRamInfo command;
    Core::OperationReturn local(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!sendCommandPublishStatus(command, *arrayController, local) || !local.isSuccess())
        return;
    LU_CACHE_RAM_INFO info;
    std::memcpy(&info, command.payload(), sizeof info);
    storeCachingInfo(info);
}

void WriteCreateLogicalDrive::storeCachingInfo(const LU_CACHE_RAM_INFO& info)
{
    m_cachingDataInit = true;
    for (CachingAlgorithmInfo& entry : m_cachingInfo)
        entry = CachingAlgorithmInfo{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    for (std::size_t i = 0; i < CACHING_ALGORITHM_SLOTS; ++i) {
        const unsigned char* group = bytes + FIRST_GROUP + CACHING_INFORMATION_GROUP_SIZE * i;
        // The valid length counts from behind its own two bytes.
        if (group[0] == 0 || info.wValidDataLength < FIRST_GROUP - 2 + CACHING_INFORMATION_GROUP_SIZE * (i + 1))
            continue;
        CachingAlgorithmInfo& entry = m_cachingInfo[slotOf(group[0])];
        entry.bytesPerCacheLine = group[1];
        entry.fixedHeaderSize = static_cast<std::uint16_t>(group[2] | (group[3] << 8));
        entry.dataVolumesPerCacheVolume = group[4];
        entry.cacheVolumeSizeBits = group[5];
        entry.dataVolumeSizeBits = group[6];
    }
    m_cachingMemoryAvailable = info.dwMemoryAvailableForLUCacheBytes;
    m_cachingMemoryUsed = info.dwMemoryUsedForLUCacheBytes;
}

std::uint64_t WriteCreateLogicalDrive::maxDataVolumeLines(int algorithm)
{
    return linesOf(m_cachingInfo[slotOf(algorithm)].dataVolumeSizeBits);
}

std::uint64_t WriteCreateLogicalDrive::maxCacheVolumeLines(int algorithm)
{
    return linesOf(m_cachingInfo[slotOf(algorithm)].cacheVolumeSizeBits);
}

std::uint16_t WriteCreateLogicalDrive::maxCacheLineSize(int algorithm)
{
    const CachingAlgorithmInfo& entry = m_cachingInfo[slotOf(algorithm)];
    // Less memory than the fixed header leaves no room for a single line.
    if (entry.bytesPerCacheLine == 0 || m_cachingMemoryAvailable < entry.fixedHeaderSize)
        return 0;
    const std::uint32_t lines = (m_cachingMemoryAvailable - entry.fixedHeaderSize) / entry.bytesPerCacheLine;
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(lines, MAX_CACHE_LINE_BLOCKS));
}

std::uint64_t WriteCreateLogicalDrive::maxDataVolumeSize(int algorithm)
{
    return maxDataVolumeLines(algorithm) * maxCacheLineSize(algorithm);
}

std::uint64_t WriteCreateLogicalDrive::maxCacheVolumeSize(int algorithm)
{
    return maxCacheVolumeLines(algorithm) * maxCacheLineSize(algorithm);
}

}  // namespace Operations
