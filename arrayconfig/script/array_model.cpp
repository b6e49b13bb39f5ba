#include "script/array_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/size_utils.h"
#include "core/attributes.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/array.h"
#include "script/capture_text.h"
#include "script/script_model_readers.h"

namespace {

using ScriptModel::getAttributeDisplayText;
using ScriptModel::getAttributeText;

// The display text of a healthy array's status.
const char STATUS_OK_TEXT[] = "OK";

// Free space is kept in 512-byte blocks; 2^21 of them make a GiB.
constexpr int BLOCKS_PER_GB_EXPONENT = 21;

// first, then separator + each further entry.
std::string join(const std::vector<std::string>& entries, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += separator;
        text += entries[i];
    }
    return text;
}

}  // namespace

Array::Array(Common::shared_ptr<Core::Device> device)
{
    readDevice(device);
}

bool Array::isCachingArray() const
{
    return m_arrayType == Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE;
}

void Array::readDevice(Common::shared_ptr<Core::Device> device)
{
    if (m_device.get() != device.get())
        m_device = device;
    if (!device)
        return;

    getAttributeDisplayText(device, Interface::StorageMod::Array::ATTR_NAME_STATUS, m_status);
    getAttributeText(device, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL, m_id);
    getAttributeText(device, Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS, m_freeBlocks);
    getAttributeText(device, Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE, m_arrayType);
    getAttributeText(device, Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE, m_spareRebuildMode);
    m_driveType =
        ScriptModel::getAssociatedDriveInterface(device, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE);
    m_dataDrives =
        ScriptModel::getAssociatedDriveIds(device, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, false);
    m_dataDriveDetails =
        ScriptModel::getAssociatedDriveIds(device, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, true);
    m_spareDrives =
        ScriptModel::getAssociatedDriveIds(device, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE, false);
    m_unidentifiedDrives =
        ScriptModel::countUnidentifiedDrives(device, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE) +
        ScriptModel::countUnidentifiedDrives(device, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE);
    m_authenticationWarnings = ScriptModel::getDriveAuthenticationWarnings(device);

    const Common::string typeName(Interface::QORLMod::Device::ATTR_NAME_TYPE);
    for (Core::DeviceList::iterator child = device->childrenBegin(); child != device->childrenEnd(); ++child) {
        if (*child &&
            (*child)->getValueString(typeName) == Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)
            m_logicalDrives.emplace_back(*child);
    }
}

namespace {

ArraySection wholeArray(const Array& array)
{
    ArraySection section;
    for (size_t i = 0; i < array.m_logicalDrives.size(); ++i)
        section.drives.push_back(i);
    return section;
}

// A drive without a number sorts after every numbered one.
unsigned long long numberOf(const LogicalDrive& drive)
{
    char* end = nullptr;
    const unsigned long long number = std::strtoull(drive.m_number.c_str(), &end, 10);
    return drive.m_number.empty() || *end != '\0' ? std::numeric_limits<unsigned long long>::max() : number;
}

// A drive whose start the controller does not give sorts after every other
// one of its array.
unsigned long long startOf(const LogicalDrive& drive)
{
    char* end = nullptr;
    const unsigned long long start = std::strtoull(drive.m_dataOffset.c_str(), &end, 10);
    return drive.m_dataOffset.empty() || *end != '\0' ? std::numeric_limits<unsigned long long>::max() : start;
}

}  // namespace

std::vector<ArraySection> captureSections(const std::vector<Array>& arrays)
{
    struct Placed {
        unsigned long long number;
        size_t array;
        size_t drive;
    };
    // Each array's drives in the order they lie on it, number order where
    // the start is not known: a restore makes every new drive after the
    // last one of its array, so this is the only order that puts each back
    // where it was.
    std::vector<std::vector<Placed>> lying(arrays.size());
    for (size_t a = 0; a < arrays.size(); ++a) {
        const std::vector<LogicalDrive>& held = arrays[a].m_logicalDrives;
        for (size_t d = 0; d < held.size(); ++d)
            lying[a].push_back(Placed{numberOf(held[d]), a, d});
        std::stable_sort(lying[a].begin(), lying[a].end(),
                         [](const Placed& left, const Placed& right) { return left.number < right.number; });
        std::stable_sort(lying[a].begin(), lying[a].end(), [&held](const Placed& left, const Placed& right) {
            return startOf(held[left.drive]) < startOf(held[right.drive]);
        });
    }
    // Across the arrays in number order, as a restore takes only the next
    // number for each drive. Where an array holds a drive before one of a
    // lower number, no order gives both: the drives stay in the order they
    // lie, and the restore refuses the number out of its turn before it
    // makes anything.
    std::vector<Placed> drives;
    std::vector<size_t> taken(arrays.size(), 0);
    for (;;) {
        size_t chosen = arrays.size();
        for (size_t a = 0; a < arrays.size(); ++a)
            if (taken[a] < lying[a].size() &&
                (chosen == arrays.size() || lying[a][taken[a]].number < lying[chosen][taken[chosen]].number))
                chosen = a;
        if (chosen == arrays.size())
            break;
        drives.push_back(lying[chosen][taken[chosen]++]);
    }

    std::vector<ArraySection> sections;
    size_t written = 0;  // arrays whose first section is written
    for (const Placed& drive : drives) {
        for (; written <= drive.array; ++written) {
            ArraySection first;
            first.array = written;
            sections.push_back(first);
        }
        if (sections.back().array != drive.array) {
            ArraySection again;
            again.array = drive.array;
            again.first = false;
            sections.push_back(again);
        }
        sections.back().drives.push_back(drive.drive);
    }
    for (; written < arrays.size(); ++written) {
        ArraySection first;
        first.array = written;
        sections.push_back(first);
    }
    return sections;
}

void Array::printIni(std::FILE* file) const
{
    printIni(file, wholeArray(*this));
}

void Array::printXml(std::FILE* file) const
{
    printXml(file, wholeArray(*this));
}

void Array::printIni(std::FILE* file, const ArraySection& section) const
{
    using CaptureText::iniValue;
    if (isCachingArray()) {
        std::fprintf(file, "\n; Caching Array Specifications\n");
        std::fprintf(file, "CachingArray= %s\n", iniValue(m_id).c_str());
    } else {
        std::fprintf(file, "\n; Array Specifications\n");
        std::fprintf(file, "Array= %s\n", iniValue(m_id).c_str());
    }
    if (!section.first) {
        for (size_t drive : section.drives)
            m_logicalDrives[drive].printIni(file);
        return;
    }
    if (m_status != STATUS_OK_TEXT)
        std::fprintf(file, "; Array Status is %s\n", iniValue(m_status).c_str());
    std::fprintf(file, "; Array Drive Type is %s\n", iniValue(m_driveType).c_str());
    for (const std::string& warning : m_authenticationWarnings) {
        // Each warning is one whole comment line with its line feed.
        std::string line = warning;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::fprintf(file, "%s\n", iniValue(line).c_str());
    }
    if (!m_dataDrives.empty()) {
        std::fprintf(file, "; %s", iniValue(join(m_dataDriveDetails, ", ")).c_str());
        std::fprintf(file, "\nDrive= %s", iniValue(join(m_dataDrives, ", ")).c_str());
        std::fprintf(file, "\n");
    }
    if (m_spareDrives.empty()) {
        std::fprintf(file, "OnlineSpare= No\n");
    } else {
        if (m_spareRebuildMode == Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING)
            std::fprintf(file, "OnlineSpareMode= AutoReplace\n");
        std::fprintf(file, "OnlineSpare= %s\n", iniValue(join(m_spareDrives, ", ")).c_str());
    }
    for (size_t drive : section.drives)
        m_logicalDrives[drive].printIni(file);
}

void Array::printXml(std::FILE* file, const ArraySection& section) const
{
    using CaptureText::xmlComment;
    using CaptureText::xmlText;
    const bool caching = isCachingArray();
    std::fprintf(file, caching ? "\t<CachingArray ID=\"%s\">\n" : "\t<Array ID=\"%s\">\n", xmlText(m_id).c_str());
    if (!section.first) {
        for (size_t drive : section.drives)
            m_logicalDrives[drive].printXml(file);
        std::fprintf(file, caching ? "\t</CachingArray>\n" : "\t</Array>\n");
        return;
    }
    if (m_status != STATUS_OK_TEXT)
        std::fprintf(file, "\t\t<!-- Array Status is %s -->\n", xmlComment(m_status).c_str());
    std::fprintf(file, "\t\t<!-- Array Drive Type is %s -->\n", xmlComment(m_driveType).c_str());
    const double freeGigabytes =
        std::ldexp(SizeUtils::parseDouble(Common::string(m_freeBlocks.c_str())), -BLOCKS_PER_GB_EXPONENT);
    std::fprintf(file, "\t\t<!-- Free space %3.0f GBytes -->\n", freeGigabytes);
    if (!m_dataDrives.empty()) {
        std::fprintf(file, "\t\t<!-- %s -->\n", xmlComment(join(m_dataDriveDetails, ",")).c_str());
        std::fprintf(file, "\t\t<Drive>%s</Drive>\n", xmlText(join(m_dataDrives, ", ")).c_str());
    }
    if (m_spareDrives.empty()) {
        std::fprintf(file, "\t\t<OnlineSpare>No</OnlineSpare>\n");
    } else {
        // No line end: the capture puts the spares on the same line as the mode.
        if (m_spareRebuildMode == Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING)
            std::fprintf(file, "\t\t<OnlineSpareMode>AutoReplace</OnlineSpareMode>");
        std::fprintf(file, "\t\t<OnlineSpare>%s</OnlineSpare>\n", xmlText(join(m_spareDrives, " ")).c_str());
    }
    for (size_t drive : section.drives)
        m_logicalDrives[drive].printXml(file);
    std::fprintf(file, caching ? "\t</CachingArray>\n" : "\t</Array>\n");
}
