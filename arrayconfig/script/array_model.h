// Array: the capture's picture of one array of a controller, read once from the array
// device and its associations and written as the array section of a capture file (INI
// or XML), followed by the sections of its logical drives.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/pointers.h"
#include "core/device.h"
#include "script/logical_drive_model.h"

// The part of an array one section of a capture holds: the array's first
// section names its drives and spares, a later one only the array, so that a
// restore adds logical drives to the array it made. drives are indices into
// the array's logical drives.
struct ArraySection {
    size_t array = 0;
    bool first = true;
    std::vector<size_t> drives;
};

class Array {
public:
    explicit Array(Common::shared_ptr<Core::Device> device);
    virtual ~Array() = default;

    // Reads attributes and associations only; sends no command.
    void readDevice(Common::shared_ptr<Core::Device> device);

    // The whole array with all of its logical drives, or one section of it.
    void printIni(std::FILE* file) const;
    void printXml(std::FILE* file) const;
    void printIni(std::FILE* file, const ArraySection& section) const;
    void printXml(std::FILE* file, const ArraySection& section) const;

    // A caching array holds the drives that cache other logical drives.
    bool isCachingArray() const;

    Common::shared_ptr<Core::Device> m_device;
    std::string m_id;  // the array's letter name used in scripts
    std::string m_status;
    std::string m_driveType;
    std::string m_freeBlocks;
    std::string m_arrayType;
    std::string m_spareRebuildMode;
    std::vector<std::string> m_dataDrives;
    std::vector<std::string> m_dataDriveDetails;  // one per data drive, same order
    std::vector<std::string> m_spareDrives;
    // Data and spare drives the last read could not identify.
    size_t m_unidentifiedDrives = 0;
    std::vector<std::string> m_authenticationWarnings;  // complete comment lines
    std::vector<LogicalDrive> m_logicalDrives;
};

// The array sections of a controller's capture. A restore creates the
// logical drives in script order, each after the last drive of its array,
// and takes only the next number for each; so every array's drives are
// listed in the order they lie on it, and across the arrays in number
// order: an array is named again where its next drive falls after drives of
// other arrays, and an array is written in full before any of its drives, in
// array order, as the arrays are lettered. Arrays whose drives are numbered
// in array order get one section each, as they always had.
std::vector<ArraySection> captureSections(const std::vector<Array>& arrays);
