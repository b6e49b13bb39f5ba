#include "reads/ssd_information_read.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/ata_command.h"
#include "commands/ciss_commands.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/read_passes.h"
#include "reads/ssd_wear_projection.h"
#include "schema/physical_drive.h"

namespace Operations {

namespace {

using namespace AttributePublishing;
using namespace ReadPasses;

// Handed to the driver with every LOG SENSE of this read.
constexpr unsigned int LOG_SENSE_TIMEOUT = 15;

constexpr std::uint8_t ATA_LOG_DIRECTORY = 0x00;
constexpr std::uint8_t ATA_LOG_WEAR = 0xB6;
constexpr std::uint8_t ONE_PAGE = 1;
constexpr std::uint16_t ATA_PAGE_LENGTH = 512;
constexpr std::uint8_t LOG_PAGE_WEAR = 0x36;
constexpr std::uint8_t LOG_PAGE_INFORMATIONAL_EXCEPTIONS = 0x2F;

// Page 2F parameter 0000: the informational exception. ASC 5D with
// qualifier 73 is the impending media failure of a drive that has met its
// endurance limit.
constexpr std::size_t EXCEPTION_ASC_BYTE = 8;
constexpr std::size_t EXCEPTION_ASCQ_BYTE = 9;
constexpr std::uint8_t ASC_FAILURE_PREDICTION = 0x5D;
constexpr std::uint8_t ASCQ_ENDURANCE_LIMIT_MET = 0x73;
// Page 2F parameter 0004: the power-cycle count.
constexpr std::size_t POWER_CYCLES_BYTE = 8;

constexpr std::uint16_t WEAR_LOG_FULL = 0xFFFF;

bool isSasSsd(const Core::Device& drive)
{
    return drive.hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE,
                                       Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD);
}

bool isSataSsd(const Core::Device& drive)
{
    return drive.hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE,
                                       Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD);
}

class ReadSSDInfoFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        if (!device || (!isSasSsd(*device) && !isSataSsd(*device)))
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return answer;
    }
};

std::uint16_t bigEndian16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

Common::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return Common::string(text);
}

bool pageListed(const std::uint8_t* pageMap, std::uint8_t page)
{
    return (pageMap[page / 8] & (1u << (page % 8))) != 0;
}

void publishSupported(Core::Device& drive, bool supported)
{
    publishValue(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
                 Common::Any(static_cast<const char*>(
                     supported ? Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE
                               : Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_FALSE)));
}

void publishPageList(Core::Device& drive, const std::uint8_t* pageMap)
{
    publishPrivate(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED_LOG_PAGE_LIST,
                   Common::Any(ReadSSDInfo::pageListText(pageMap)));
}

// One READ LOG EXT page by the drive's transport.
bool readAtaLog(Core::Device& drive, bool direct, std::uint8_t address, std::uint8_t* page)
{
    std::memset(page, 0, ATA_PAGE_LENGTH);
    if (direct) {
        VQDevice* ata = dynamic_cast<VQDevice*>(&drive);
        if (ata == nullptr)
            return false;
        ATAReadLogExt command(address, ONE_PAGE, page, ATA_PAGE_LENGTH);
        return command.execute(*ata);
    }
    SCSIDevice* scsi = dynamic_cast<SCSIDevice*>(&drive);
    if (scsi == nullptr)
        return false;
    SCSIATAReadLogExt command(address, ONE_PAGE, page, ATA_PAGE_LENGTH);
    return command.execute(*scsi);
}

template <class Command>
bool sendLogSense(SCSIDevice& scsi, Command& command)
{
    command.setBypassCacheLookup(true);
    command.setTimeout(LOG_SENSE_TIMEOUT);
    return command.execute(scsi);
}

}  // namespace

ReadSSDInfo::ReadSSDInfo() : Core::DeviceOperation(DISCOVER_AND_READ_PASSES) {}

ReadSSDInfo::~ReadSSDInfo() = default;

Common::string ReadSSDInfo::getName() const
{
    return Common::string(Interface::StorageMod::PhysicalDrive::OPERATION_READ_EXTENDED_INFO);
}

int ReadSSDInfo::getKind() const
{
    return READ_KIND;
}

Common::shared_ptr<Core::Filter> ReadSSDInfo::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new ReadSSDInfoFilter());
}

Core::OperationReturn ReadSSDInfo::visit(Schema::PhysicalDrive& drive)
{
    if (isSasSsd(drive))
        readSasInfo(drive.getSharedThis());
    else if (isSataSsd(drive))
        readSataInfo(drive.getSharedThis(), false);
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Core::OperationReturn ReadSSDInfo::visit(Schema::NonBrivanePhysicalDrive& drive)
{
    if (isSasSsd(drive))
        readSasInfo(drive.getSharedThis());
    else if (isSataSsd(drive))
        readSataInfo(drive.getSharedThis(), true);
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

void ReadSSDInfo::readSataInfo(Common::shared_ptr<Core::Device> drive, bool direct)
{
    if (!drive)
        return;
    std::uint8_t directory[ATA_DIRECTORY_LENGTH];
    if (!readAtaLog(*drive, direct, ATA_LOG_DIRECTORY, directory))
        return;
    std::uint8_t pageMap[PAGE_MAP_LENGTH] = {};
    directoryToPageMap(directory, pageMap);
    publishPageList(*drive, pageMap);
    bool supported = false;
    if (pageListed(pageMap, ATA_LOG_WEAR)) {
        std::uint8_t wear[ATA_PAGE_LENGTH];
        if (readAtaLog(*drive, direct, ATA_LOG_WEAR, wear)) {
            supported = true;
            publishWearFigures(*drive, wear);
        }
    }
    publishSupported(*drive, supported);
}

void ReadSSDInfo::readSasInfo(Common::shared_ptr<Core::Device> drive)
{
    if (!drive)
        return;
    SCSIDevice* scsi = dynamic_cast<SCSIDevice*>(drive.get());
    if (scsi == nullptr)
        return;
    std::uint8_t pageMap[PAGE_MAP_LENGTH] = {};
    ReadSupportedLogPages supportedPages(pageMap);
    if (!sendLogSense(*scsi, supportedPages))
        return;
    publishPageList(*drive, pageMap);

    bool supported = false;
    if (pageListed(pageMap, LOG_PAGE_WEAR)) {
        std::uint8_t wear[ReadWLLPage::LENGTH] = {};
        ReadWLLPage wearPage(wear);
        if (sendLogSense(*scsi, wearPage)) {
            supported = true;
            publishWearFigures(*drive, wear);
        }
    }
    publishSupported(*drive, supported);

    if (!pageListed(pageMap, LOG_PAGE_INFORMATIONAL_EXCEPTIONS))
        return;
    std::uint8_t exception[ReadWLLSmartPageParam0::LENGTH] = {};
    ReadWLLSmartPageParam0 exceptionParameter(exception);
    if (sendLogSense(*scsi, exceptionParameter)) {
        const bool tripped = exception[EXCEPTION_ASC_BYTE] == ASC_FAILURE_PREDICTION &&
                             exception[EXCEPTION_ASCQ_BYTE] == ASCQ_ENDURANCE_LIMIT_MET;
        publishText(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT,
                    tripped ? Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_TRUE
                            : Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_FALSE);
    }
    std::uint8_t cycles[ReadWLLSmartPageParam4::LENGTH] = {};
    ReadWLLSmartPageParam4 cyclesParameter(cycles);
    if (sendLogSense(*scsi, cyclesParameter))
        publishNumber(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_POWER_CYCLES,
                      ScsiBytes::loadBigEndian32(cycles + POWER_CYCLES_BYTE));
}

Common::string ReadSSDInfo::pageListText(const std::uint8_t* pageMap)
{
    Common::string text;
    for (unsigned page = 0; page < 8 * PAGE_MAP_LENGTH; ++page) {
        if (!pageListed(pageMap, static_cast<std::uint8_t>(page)))
            continue;
        char code[4];
        std::snprintf(code, sizeof(code), "%02x ", page);
        text += Common::string(code);
    }
    return text;
}

void ReadSSDInfo::directoryToPageMap(const std::uint8_t* directory, std::uint8_t* pageMap)
{
    for (unsigned address = 0; address < 8 * PAGE_MAP_LENGTH; ++address)
        if (directory[2 * address] != 0 || directory[2 * address + 1] != 0)
            pageMap[address / 8] |= static_cast<std::uint8_t>(1u << (address % 8));
}

void ReadSSDInfo::publishWearFigures(Core::Device& drive, const std::uint8_t* record)
{
    const unsigned hours = bigEndian16(record + WEAR_HOURS_OFFSET);
    const double used = bigEndian16(record + WEAR_USED_OFFSET) / 100.0;
    publishNumber(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_POWER_ON_HOURS, hours);
    publishText(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_SSD_UTILIZATION, formatted("%f", used));
    publishWearProjection(drive, hours, used);
    publishText(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_LOG_FULL,
                bigEndian16(record + WEAR_LOG_FULL_OFFSET) == WEAR_LOG_FULL
                    ? Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_TRUE
                    : Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE);
}

}  // namespace Operations
