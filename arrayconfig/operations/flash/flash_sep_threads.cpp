#include "operations/flash/flash_sep_threads.h"

#include <atomic>
#include <cstring>

#include "commands/ciss_commands.h"
#include "commands/controller_commands.h"
#include "commands/firmware_download.h"
#include "commands/scsi_status.h"
#include "common/compound_values.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "discovery/product_table.h"
#include "interface/flash_mod/operation_return.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "operations/flash/flash_sep_tables.h"
#include "schema/sep.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

namespace T = SEPFlashTables;

void realSleep(int milliseconds)
{
    Common::sleepMilliseconds(milliseconds);
}

std::atomic<SEPFlashSleep> g_sleep{&realSleep};

// Transfer types of the enclosure download (see FlashSEPFirmware).
constexpr int RAW_CHUNKS = FlashSEPFirmware::TYPE_CHUNKS_DEFERRED;
constexpr int SRECORD_TEXT = FlashSEPFirmware::TYPE_SRECORDS_DEFERRED;

// Bytes of IDENTIFY PHYSICAL DRIVE read for a processor.
constexpr std::size_t PRODUCT_OFFSET = 20;
constexpr std::size_t PRODUCT_LENGTH = 16;
constexpr std::size_t REVISION_OFFSET = 92;
constexpr std::size_t REVISION_LENGTH = 8;
constexpr std::size_t CONNECTOR_OFFSET = 112;
constexpr std::size_t BOX_OFFSET = 114;
constexpr std::size_t WWID_OFFSET = 142;
constexpr std::size_t WWID_LENGTH = 8;
// Entries of the extended physical-LUN report.
constexpr std::size_t ENTRY_DEVICE_TYPE = 16;
constexpr std::uint8_t DEVICE_TYPE_PROCESSOR = 6;
// The bit of the additional status that says the processor was not found
// again; the bits below keep the offset a failed download reported.
constexpr std::uint32_t NOT_FOUND_AGAIN = 0x80000000u;
// The box processors change their WWID by 8 in its last byte at a reset,
// upwards up to this revision and downwards above it.
constexpr float WWID_SHIFT_REVISION = 1.42f;
constexpr std::uint8_t WWID_SHIFT = 8;

const char* const* const CHUNKED_PRODUCTS[] = {
    &T::PRODUCT_ID_BOSKEN, &Discovery::ProductTable::PRODUCT_ID_CRANDEL, &T::PRODUCT_ID_FENWICH, &T::PRODUCT_ID_GARVIS,
    &Discovery::ProductTable::PRODUCT_ID_HALDOR, &T::PRODUCT_ID_HOLMET, &Discovery::ProductTable::PRODUCT_ID_ISTRAN,
    &T::PRODUCT_ID_KELTRA, &T::PRODUCT_ID_LUMDEN, &T::PRODUCT_ID_NOVRIL, &T::PRODUCT_ID_OSKEN, &T::PRODUCT_ID_PRAVEL,
    &T::PRODUCT_ID_QUENTA, &T::PRODUCT_ID_RIMOLD, &T::PRODUCT_ID_SARVIK, &T::PRODUCT_ID_TISPEN, &T::PRODUCT_ID_VELLOR,
    &T::PRODUCT_ID_WESKO,
};

bool takesRawChunks(const Common::string& productId)
{
    for (const char* const* product : CHUNKED_PRODUCTS)
        if (productId == *product)
            return true;
    return false;
}

// Text of a fixed field up to its first NUL.
Common::string fieldText(const std::uint8_t* bytes, std::size_t length)
{
    std::size_t end = 0;
    while (end < length && bytes[end] != 0)
        ++end;
    return Common::string(std::string(reinterpret_cast<const char*>(bytes), end).c_str());
}

bool validConnector(const Common::string& text)
{
    return text.length() != 0 && !(text == "  ") && !(text == "??");
}

bool validBox(std::uint8_t box)
{
    return box != 0 && box != 0xFF;
}

bool isFlashError(const Core::OperationReturn& result)
{
    return result.getValueString(QorlReturn::ATTR_NAME_STATUS) ==
           Interface::FlashMod::OperationReturn::ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR;
}

// IDENTIFY PHYSICAL DRIVE of a device number through a controller's BMIC
// access; false with the reply left zero when it fails.
bool identify(BMICDevice& access, std::uint16_t number, Common::copy_ptr<PHYSICAL_DRIVE_STATUS>& reply)
{
    SensePhysicalDriveCommand<IdentifyPhysicalDriveTrait, true> command(PHYSICAL_DRIVE_STATUS{}, number);
    const bool answered = command.execute(access);
    reply = command.m_payload;
    return answered;
}

Common::string wwidOf(const std::uint8_t* identify)
{
    return formatHexBytes(identify + WWID_OFFSET, static_cast<int>(WWID_LENGTH), "");
}

bool knownWwid(const Common::string& wwid)
{
    return wwid.length() != 0 && !(wwid == "0000000000000000");
}

// The WWID with WWID_SHIFT added to its last byte.
Common::string shifted(const Common::string& wwid)
{
    Common::string bytes = Common::hexStringToBytes(wwid);
    if (bytes.length() != WWID_LENGTH)
        return Common::string();
    std::uint8_t raw[WWID_LENGTH];
    std::memcpy(raw, bytes.c_str(), WWID_LENGTH);
    raw[WWID_LENGTH - 1] = static_cast<std::uint8_t>(raw[WWID_LENGTH - 1] + WWID_SHIFT);
    return formatHexBytes(raw, static_cast<int>(WWID_LENGTH), "");
}

}  // namespace

void setSEPFlashSleep(SEPFlashSleep sleep)
{
    g_sleep = sleep != nullptr ? sleep : &realSleep;
}

void sepFlashSleep(int milliseconds)
{
    g_sleep.load()(milliseconds);
}

bool sendSEPCommand(ScsiCommand& command, Schema::SEP& sep, Core::OperationReturn& result)
{
    if (!result.isSuccess())
        return true;
    return sendCommandPublishStatus(command, static_cast<SCSIDevice&>(sep), result);
}

SEPFlashThreadable::SEPFlashThreadable(const Common::shared_ptr<Core::Device>& device, const Common::string& productId,
                                       const std::uint8_t* image, std::uint32_t imageSize, bool behindController)
    : m_device(device), m_productId(productId), m_image(image), m_imageSize(imageSize),
      m_behindController(behindController)
{
}

SEPFlashThreadable::~SEPFlashThreadable() = default;

Schema::SEP* SEPFlashThreadable::sep() const
{
    return dynamic_cast<Schema::SEP*>(m_device.get());
}

void SEPFlashThreadable::publishUniqueId()
{
    result.publishAttribute(
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID,
                            m_device->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID)));
}

void Mode7SEPFlashThreadable::operator()()
{
    Schema::SEP* processor = sep();
    if (processor == nullptr) {
        result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        return;
    }
    FlashSEPFirmware flash(FlashSEPFirmware::TYPE_CHUNKS, m_image, m_imageSize, T::STEP_BYTES);
    sendSEPCommand(flash, *processor, result);
    publishUniqueId();
}

void ModeESEPFlashThreadable::operator()()
{
    Schema::SEP* processor = sep();
    if (processor == nullptr) {
        result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        return;
    }
    FlashSEPFirmware flash(FlashSEPFirmware::TYPE_CHUNKS_DEFERRED, m_image, m_imageSize, chunkSize);
    sendSEPCommand(flash, *processor, result);
    publishUniqueId();
}

ModeEFSEPFlashThreadable::ModeEFSEPFlashThreadable(const Common::shared_ptr<Core::Device>& device,
                                                   const Common::string& productId, const std::uint8_t* image,
                                                   std::uint32_t imageSize, bool behindController)
    : SEPFlashThreadable(device, productId, image, imageSize, behindController)
{
    Schema::SEP* processor = sep();
    if (processor == nullptr)
        return;
    if (!behindController) {
        m_wwid = device->getValueString(Interface::StorageMod::SEP::ATTR_NAME_WWID);
        m_port = device->getValueString(Interface::StorageMod::Expander::ATTR_NAME_PORT);
        m_box = static_cast<std::uint8_t>(Common::parseNumber<unsigned short>(
            device->getValueString(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX)));
        m_firmwareRevision = Schema::SEP::revisionToNumber(
            device->getValueString(Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION));
        return;
    }
    const Common::shared_ptr<Core::Device> parent = device->getParent();
    BMICDevice* access = dynamic_cast<BMICDevice*>(parent.get());
    if (access == nullptr)
        return;
    Common::copy_ptr<PHYSICAL_DRIVE_STATUS> reply;
    identify(*access, processor->getDeviceNumber(), reply);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.get());
    m_wwid = wwidOf(bytes);
    const Common::string connector = fieldText(bytes + CONNECTOR_OFFSET, 2);
    if (validConnector(connector))
        m_port = connector;
    if (validBox(bytes[BOX_OFFSET]))
        m_box = bytes[BOX_OFFSET];
    if (productId == Discovery::ProductTable::PRODUCT_ID_JESMOR)
        m_firmwareRevision = Schema::SEP::revisionToNumber(fieldText(bytes + REVISION_OFFSET, REVISION_LENGTH));
}

Common::string ModeEFSEPFlashThreadable::locationLabel() const
{
    return Common::string((std::string(m_port.c_str()) + ":" + std::to_string(m_box)).c_str());
}

void ModeEFSEPFlashThreadable::operator()()
{
    Schema::SEP* processor = sep();
    if (processor == nullptr) {
        result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        return;
    }
    FlashSEPFirmware flash(takesRawChunks(m_productId) ? RAW_CHUNKS : SRECORD_TEXT, m_image, m_imageSize,
                           T::STEP_BYTES);
    sendSEPCommand(flash, *processor, result);
    if (isFlashError(result))
        result.publishAttribute(Core::AttributePair(Interface::FlashMod::OperationReturn::ATTR_NAME_ADDITIONAL_STATUS,
                                                    std::to_string(flash.reportedOffset()).c_str()));
    if (!result.isSuccess())
        publishUniqueId();
}

void ModeEFSEPFlashThreadable::resetDevice()
{
    Schema::SEP* processor = sep();
    if (processor == nullptr || (!result.isSuccess() && !isFlashError(result)))
        return;
    Core::OperationReturn reset;
    FlashSEPFirmware activate(FlashSEPFirmware::TYPE_ACTIVATE, nullptr, 0, T::STEP_BYTES);
    sendSEPCommand(activate, *processor, reset);
    if (result.isSuccess()) {
        result = reset;
        publishUniqueId();
    }
}

bool ModeEFSEPFlashThreadable::matches(const std::uint8_t* identify) const
{
    const Common::string newProduct = fieldText(identify + PRODUCT_OFFSET, PRODUCT_LENGTH);
    const Common::string newWwid = wwidOf(identify);
    // A WWID of zeros is one the controller did not report: it names no
    // processor, and two such would match any other.
    if (knownWwid(m_wwid) && newWwid == m_wwid)
        return true;
    if (m_productId == T::PRODUCT_ID_WESKO || m_productId == T::PRODUCT_ID_NOVRIL) {
        if (newProduct == m_productId)
            return true;
    } else if (m_productId == Discovery::ProductTable::PRODUCT_ID_JESMOR && m_firmwareRevision > 0.0f &&
               knownWwid(m_wwid) && knownWwid(newWwid)) {
        if (m_firmwareRevision <= WWID_SHIFT_REVISION ? shifted(m_wwid) == newWwid : shifted(newWwid) == m_wwid)
            return true;
    }
    const Common::string connector = fieldText(identify + CONNECTOR_OFFSET, 2);
    return newProduct == m_productId && m_port.length() != 0 && m_box != 0 && validBox(identify[BOX_OFFSET]) &&
           validConnector(connector) && connector == m_port && identify[BOX_OFFSET] == m_box;
}

void ModeEFSEPFlashThreadable::rediscover()
{
    // Below a host bus adapter there is no controller to ask: the processor
    // is left to the next discovery.
    if (!m_behindController || (!result.isSuccess() && !isFlashError(result)))
        return;
    const Common::shared_ptr<Core::Device> parent = m_device->getParent();
    BMICDevice* bmic = dynamic_cast<BMICDevice*>(parent.get());
    ConcreteSCSIDevice* scsi = dynamic_cast<ConcreteSCSIDevice*>(parent.get());
    bool found = false;
    if (bmic != nullptr && scsi != nullptr) {
        ReportPhysicalLunsType2 report;
        if (report.execute(*scsi)) {
            for (auto entry = report.begin(); entry != report.end() && !found; ++entry) {
                if ((*entry)[ENTRY_DEVICE_TYPE] != DEVICE_TYPE_PROCESSOR || ((*entry)[3] & 0x3F) != 0)
                    continue;
                ConcretePassThruDevice::Target target;
                target.controllerHandle = scsi->handle();
                std::memcpy(&target.address, entry->data(), sizeof target.address);
                const Schema::SEP candidate(target);
                Common::copy_ptr<PHYSICAL_DRIVE_STATUS> reply;
                if (!identify(*bmic, candidate.getDeviceNumber(), reply))
                    break;
                found = matches(reinterpret_cast<const std::uint8_t*>(reply.get()));
            }
        }
    }
    if (found)
        return;
    std::uint32_t additional = 0;
    if (!result.isSuccess())
        additional = static_cast<std::uint32_t>(Common::parseNumber<unsigned int>(
            result.getValueString(Interface::FlashMod::OperationReturn::ATTR_NAME_ADDITIONAL_STATUS)));
    result.publishAttribute(Core::AttributePair(Interface::FlashMod::OperationReturn::ATTR_NAME_ADDITIONAL_STATUS,
                                                std::to_string(additional | NOT_FOUND_AGAIN).c_str()));
    result.publishAttribute(
        Core::AttributePair(QorlReturn::ATTR_NAME_STATUS,
                            Interface::FlashMod::OperationReturn::ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR));
}

}  // namespace Operations
