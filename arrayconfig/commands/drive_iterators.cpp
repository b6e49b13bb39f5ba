#include "commands/drive_iterators.h"

#include <cstdio>
#include <cstring>

#include "commands/command_cache.h"
#include "commands/vexmar_library.h"
#include "commands/vexmar_records.h"

namespace {

constexpr std::uint16_t LOGICAL_DRIVE_IN_USE = 0x0001;

// Two uppercase hexadecimal digits per byte, first byte first.
Common::string hexText(const std::uint8_t* bytes, std::size_t count) {
    char text[2 * 16 + 1] = {};
    for (std::size_t i = 0; i < count; ++i) std::snprintf(text + 2 * i, 3, "%02X", bytes[i]);
    return Common::string(text);
}

}  // namespace

LogicalDriveIterator::LogicalDriveIterator(void* const& parent) { enumerate(parent, VexmarObjectType::LOGICAL_DRIVE); }

bool LogicalDriveIterator::accept(const VexmarLogicalDriveRecord&) { return true; }

void LogicalDriveIterator::enumerate(void* const& parent, std::uint32_t type) {
    refreshRoots();
    if (VexmarLibrary::load() != VexmarLibrary::STATUS_SUCCESS) return;
    void* child = nullptr;
    const std::uint32_t status = CacheMod::enumObject(parent, type, 0, &child, 0, 0);
    std::uint32_t firstIndex = 0;
    if (status == VexmarLibrary::STATUS_SUCCESS) {
        addLogicalDrive(child);
        firstIndex = 1;
    } else if (status == VexmarLibrary::STATUS_NOT_BOUND && type != VexmarObjectType::LOGICAL_DRIVE) {
        type = VexmarObjectType::LOGICAL_DRIVE;
    } else if (status == VexmarLibrary::STATUS_NO_SUCH_OBJECT) {
        return;
    }
    VQHandleIterator::enumerate(parent, type, firstIndex, [this](void* next) { addLogicalDrive(next); });
}

void LogicalDriveIterator::addLogicalDrive(void* child) {
    VexmarObjectNumber number{};
    if (!readInfo(child, VexmarInfoClass::OBJECT_NUMBER, number)) return;
    VexmarLogicalDriveRecord record{};
    if (!readInfo(child, VexmarInfoClass::LOGICAL_DRIVE, record)) return;
    if (!accept(record)) return;
    add(child);
    _LOGICAL_DRIVE_INFO info;
    info.number = static_cast<std::uint16_t>(number.number & 0xFFFF);
    info.inUse = (record.flags & LOGICAL_DRIVE_IN_USE) != 0;
    // The name field ends where the flags begin.
    info.accessName = Common::string(record.accessName, strnlen(record.accessName, sizeof record.accessName));
    info.remote = record.remote != 0;
    info.uniqueIdentifier = hexText(record.uniqueIdentifier, sizeof record.uniqueIdentifier);
    info.enclosureProductId = Common::string(record.enclosureProductId, sizeof record.enclosureProductId);
    info.enclosureWWID = hexText(record.enclosureWorldWideId, sizeof record.enclosureWorldWideId);
    m_info.insert({child, info});
}

LogicalDriveIterator::_LOGICAL_DRIVE_INFO& LogicalDriveIterator::info(void* const& handle) { return m_info[handle]; }
bool& LogicalDriveIterator::inUse(void* const& handle) { return m_info[handle].inUse; }
Common::string& LogicalDriveIterator::accessName(void* const& handle) { return m_info[handle].accessName; }
Common::string& LogicalDriveIterator::uniqueIdentifier(void* const& handle) { return m_info[handle].uniqueIdentifier; }
Common::string& LogicalDriveIterator::enclosureProductId(void* const& handle) {
    return m_info[handle].enclosureProductId;
}
Common::string& LogicalDriveIterator::enclosureWWID(void* const& handle) { return m_info[handle].enclosureWWID; }
Common::string& LogicalDriveIterator::busId(void* const& handle) { return m_info[handle].busId; }
Common::string& LogicalDriveIterator::targetId(void* const& handle) { return m_info[handle].targetId; }
Common::string& LogicalDriveIterator::lunId(void* const& handle) { return m_info[handle].lunId; }
Common::string& LogicalDriveIterator::diskId(void* const& handle) { return m_info[handle].diskId; }

// The subclass's test must be in place before the first record is read, so
// the protected constructor lists nothing and the listing starts here.
LocalLogicalDriveIterator::LocalLogicalDriveIterator(void* const& parent) {
    enumerate(parent, VexmarObjectType::LOCAL_LOGICAL_DRIVE);
}

bool LocalLogicalDriveIterator::accept(const VexmarLogicalDriveRecord& record) { return record.remote == 0; }

RemoteLogicalDriveIterator::RemoteLogicalDriveIterator(void* const& parent) {
    enumerate(parent, VexmarObjectType::REMOTE_LOGICAL_DRIVE);
}

bool RemoteLogicalDriveIterator::accept(const VexmarLogicalDriveRecord& record) { return record.remote != 0; }

PhysicalDriveIterator::PhysicalDriveIterator(void* const& parent) {
    enumerateObjectNumbers(parent, VexmarObjectType::PHYSICAL_DRIVE, [this](void* child, std::uint32_t number) {
        add(child);
        m_info.insert({child, _PHYSICAL_DRIVE_INFO{number}});
    });
}

std::uint32_t& PhysicalDriveIterator::info(void* const& handle) { return m_info[handle].objectNumber; }

TapeDriveIterator::TapeDriveIterator(void* const& parent) {
    enumerateObjectNumbers(parent, VexmarObjectType::TAPE_DRIVE, [this](void* child, std::uint32_t number) {
        add(child);
        m_info.insert({child, _TAPE_DRIVE_INFO{number}});
    });
}

std::uint32_t& TapeDriveIterator::info(void* const& handle) { return m_info[handle].objectNumber; }
