#pragma once
#include <cstdint>

#include "commands/handle_iterator.h"
#include "common/containers.h"
#include "common/string.h"

struct VexmarLogicalDriveRecord;

// Snapshots of the logical, physical and tape drives the library lists below
// one controller handle. Accessors take a handle from the walk; one the
// iterator does not hold gets a default record inserted, and the reference
// answered stays valid for the iterator's life.
// The destructor is not virtual: every iterator is used as an object of its
// own class, never through a pointer to its base.
class LogicalDriveIterator : public VQHandleIterator {
public:
    struct _LOGICAL_DRIVE_INFO {
        std::uint16_t number = 0;  // low 16 bits of the object number
        bool inUse = false;
        Common::string accessName;
        Common::string uniqueIdentifier;  // 32 uppercase hexadecimal digits
        Common::string enclosureProductId;  // exactly 16 characters, NULs kept
        Common::string enclosureWWID;  // 16 uppercase hexadecimal digits
        Common::string busId;  // the four identifiers are never filled
        Common::string targetId;
        Common::string lunId;
        Common::string diskId;
        bool remote = false;
    };

    explicit LogicalDriveIterator(void* const& parent);

    _LOGICAL_DRIVE_INFO& info(void* const& handle);
    bool& inUse(void* const& handle);
    Common::string& accessName(void* const& handle);
    Common::string& uniqueIdentifier(void* const& handle);
    Common::string& enclosureProductId(void* const& handle);
    Common::string& enclosureWWID(void* const& handle);
    Common::string& busId(void* const& handle);
    Common::string& targetId(void* const& handle);
    Common::string& lunId(void* const& handle);
    Common::string& diskId(void* const& handle);

protected:
    // For subclasses: lists nothing; they enumerate once their own test is in place.
    LogicalDriveIterator() = default;

    // Whether a logical drive belongs to this iteration; every one does here.
    virtual bool accept(const VexmarLogicalDriveRecord& record);

    // Lists `type` below the parent. A first answer of "not bound" for a
    // split type (local or remote) falls back to all logical drives (0x8003),
    // still filtered by accept().
    void enumerate(void* const& parent, std::uint32_t type);
    void addLogicalDrive(void* child);

private:
    Common::map<void*, _LOGICAL_DRIVE_INFO> m_info;
};

class LocalLogicalDriveIterator : public LogicalDriveIterator {
public:
    explicit LocalLogicalDriveIterator(void* const& parent);

protected:
    bool accept(const VexmarLogicalDriveRecord& record) override;
};

class RemoteLogicalDriveIterator : public LogicalDriveIterator {
public:
    explicit RemoteLogicalDriveIterator(void* const& parent);

protected:
    bool accept(const VexmarLogicalDriveRecord& record) override;
};

class PhysicalDriveIterator : public VQHandleIterator {
public:
    struct _PHYSICAL_DRIVE_INFO {
        std::uint32_t objectNumber = 0;
    };

    explicit PhysicalDriveIterator(void* const& parent);

    // The drive's object number.
    std::uint32_t& info(void* const& handle);

private:
    Common::map<void*, _PHYSICAL_DRIVE_INFO> m_info;
};

class TapeDriveIterator : public VQHandleIterator {
public:
    struct _TAPE_DRIVE_INFO {
        std::uint32_t objectNumber = 0;
    };

    explicit TapeDriveIterator(void* const& parent);

    std::uint32_t& info(void* const& handle);

private:
    Common::map<void*, _TAPE_DRIVE_INFO> m_info;
};
