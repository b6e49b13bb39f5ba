// LogicalDrive: the capture's picture of one logical drive, read once from the device,
// the controller above it, the device above its array and its associations, and written
// as the logical-drive section of a capture file (INI or XML).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/pointers.h"
#include "core/device.h"

class LogicalDrive {
public:
    explicit LogicalDrive(Common::shared_ptr<Core::Device> device);
    virtual ~LogicalDrive() = default;

    // Reads attributes, parents and associations only; sends no command.
    void readDevice(Common::shared_ptr<Core::Device> device);

    void printIni(std::FILE* file) const;
    void printXml(std::FILE* file) const;

    // A caching logical drive (one that caches another) is written differently.
    bool isCachingLogicalDrive() const;

    Common::shared_ptr<Core::Device> m_device;
    std::string m_sectors;
    std::string m_stripSizeKB;
    std::string m_arrayAccelerator;   // display text
    std::string m_cacheBoardPresent;  // display text of the owning controller's flag
    std::string m_sizeMB;
    std::string m_sizeBlocks;
    std::string m_raid;               // without the "ATTR_VALUE_RAID_" prefix
    std::string m_number;             // one-based, as scripts number drives
    std::string m_dataOffset;         // the block of each drive it starts at; not written
    std::string m_parityGroups;
    std::string m_preferredPath;      // slot numbers plus one, joined by ";"
    std::string m_hidden;
    std::string m_type;
    std::string m_primaryLun;         // zero-based number of the drive a caching drive caches
    std::string m_accelerator;
    bool m_rpiInProgress = false;
    std::vector<std::string> m_initiatorsWithAccess;
};
