#include "operations/flash/flash_nvram.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/flash_mod/nvram.h"
#include "interface/flash_mod/sep.h"
#include "interface/flash_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "operations/flash_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/sep.h"

namespace FlashReason = Interface::FlashMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;

constexpr std::uint32_t NVRAM_WRITE = 0x00010000;
// Firmware older than this cannot pass NVRAM commands to the I2C bus.
constexpr float LOWEST_FIRMWARE = 0.02f;

// Both NVRAM operations: SAS features, controller status, the one firmware
// family whose controllers pass the command on, a firmware new enough, and
// an NVRAM found on at least one bus.
class NVRAMFilter : public Core::Filter {
public:
    explicit NVRAMFilter(Core::DeviceOperation* operation) : m_operation(operation) {}

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterSASControllerFeatures().apply(device);
        if (!result.isAvailable())
            return result;
        result = FilterControllerStatus().apply(device);
        if (!result.isAvailable())
            return result;
        if (!device->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK))
            return result.setUnavailableReason(FlashReason::ATTR_VALUE_UNAVAILABLE_REASON_OPERATION_NOT_SUPPORTED);
        if (device->hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_FIRMWARE_VERSION) &&
            Schema::SEP::revisionToNumber(device->getValueString(
                Interface::StorageMod::ArrayController::ATTR_NAME_FIRMWARE_VERSION)) < LOWEST_FIRMWARE)
            return result.setUnavailableReason(
                StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_REQUIRE_CONTROLLER_FIRMWARE_UPGRADE);
        const Capability tree = m_operation->buildCapabilities(device);
        if (tree->hasAttribute(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON))
            return result.setUnavailableReason(
                tree->getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON)
                    .c_str());
        return result;
    }

private:
    Core::DeviceOperation* m_operation;  // outlives the filter
};

// The I2C id argument: plain decimal naming an NVRAM the controller's buses
// offer. Any other id would address whatever device answers there, which a
// write could damage; false with the refusal in result.
bool deviceId(const Core::DeviceOperation& operation, BMICDevice& controller, Core::OperationReturn& result,
              std::uint8_t& id)
{
    std::uint64_t value = 0;
    const std::vector<std::uint8_t> offered = FlashSupport::nvramDeviceIds(controller);
    if (!FlashSupport::parseUnsigned(
            operation.getArgumentString(Interface::FlashMod::ArrayController::ATTR_NAME_BMIC_I2C_ID), value) ||
        value > 0xFF || std::find(offered.begin(), offered.end(), static_cast<std::uint8_t>(value)) == offered.end()) {
        result = FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                                              Interface::FlashMod::ArrayController::ATTR_NAME_BMIC_I2C_ID);
        return false;
    }
    id = static_cast<std::uint8_t>(value);
    return true;
}

// Creates the dump as a new regular file: an existing file, a link or a
// device of that name is left as it is. A file cut short is removed.
bool writeDump(const Common::string& path, const std::uint8_t* bytes, std::size_t count)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd, bytes + written, count - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (written == count && closed)
        return true;
    ::unlink(path.c_str());
    return false;
}

}  // namespace

std::uint32_t nvramParameter(std::uint8_t deviceId, bool write)
{
    return static_cast<std::uint32_t>(deviceId) << 24 | (write ? NVRAM_WRITE : 0);
}

ReadNVRAM::ReadNVRAM() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

ReadNVRAM::~ReadNVRAM() = default;

Common::string ReadNVRAM::getName() const
{
    return Common::string(Interface::FlashMod::NVRAM::OPERATION_READ_NVRAM);
}

int ReadNVRAM::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> ReadNVRAM::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new NVRAMFilter(const_cast<ReadNVRAM*>(this)));
}

Common::shared_ptr<Core::Capability> ReadNVRAM::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    BMICDevice* controller = dynamic_cast<BMICDevice*>(device.get());
    if (controller == nullptr)
        return Capability(new Core::Capability());
    return FlashSupport::nvramCapabilities(
        *controller, FlashSupport::openArgumentClass(Interface::FlashMod::ArrayController::ATTR_NAME_OUTPUT_FILE_NAME,
                                                     Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING));
}

Core::OperationReturn ReadNVRAM::visit(Schema::ArrayController& controller)
{
    if (!hasArgument(Interface::FlashMod::ArrayController::ATTR_NAME_BMIC_I2C_ID))
        return FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                            Interface::FlashMod::ArrayController::ATTR_NAME_BMIC_I2C_ID);
    if (!hasArgument(Interface::FlashMod::ArrayController::ATTR_NAME_OUTPUT_FILE_NAME))
        return FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                            Interface::FlashMod::ArrayController::ATTR_NAME_OUTPUT_FILE_NAME);
    Core::OperationReturn result;
    BMICDevice& access = controller;
    std::uint8_t id = 0;
    if (!deviceId(*this, access, result, id))
        return result;
    SenseControllerCommand<NVRAMPassThroughTrait> read;
    read.m_parameter = nvramParameter(id, false);
    read.m_extra = NVRAM_BYTES;
    if (!sendCommandPublishStatus(read, access, result))
        return result;
    // The dump is reported as written only when all of it is on disk.
    if (!writeDump(getArgumentString(Interface::FlashMod::ArrayController::ATTR_NAME_OUTPUT_FILE_NAME),
                   read.payload()->ARRAY, NVRAM_BYTES))
        result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    return result;
}

WriteFlashNVRAM::WriteFlashNVRAM() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteFlashNVRAM::~WriteFlashNVRAM() = default;

Common::string WriteFlashNVRAM::getName() const
{
    return Common::string(Interface::FlashMod::NVRAM::OPERATION_WRITE_FLASH_NVRAM);
}

int WriteFlashNVRAM::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteFlashNVRAM::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new NVRAMFilter(const_cast<WriteFlashNVRAM*>(this)));
}

Common::shared_ptr<Core::Capability> WriteFlashNVRAM::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    BMICDevice* controller = dynamic_cast<BMICDevice*>(device.get());
    if (controller == nullptr)
        return Capability(new Core::Capability());
    return FlashSupport::nvramCapabilities(
        *controller, FlashSupport::openArgumentClass(Interface::FlashMod::SEP::ATTR_NAME_FIRMWARE_FILE_NAME,
                                                     Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_FILE));
}

Core::OperationReturn WriteFlashNVRAM::visit(Schema::ArrayController& controller)
{
    // With several arguments missing the result names the last of address,
    // size and I2C id.
    if (!hasArgument(Interface::FlashMod::ArrayController::ATTR_NAME_BMIC_I2C_ID))
        return FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                            Interface::FlashMod::ArrayController::ATTR_NAME_BMIC_I2C_ID);
    Core::OperationReturn result;
    std::uint32_t size = 0;
    const std::uint8_t* image = FlashSupport::imageArgument(*this, result, size);
    if (image == nullptr)
        return result;
    BMICDevice& access = controller;
    std::uint8_t id = 0;
    if (!deviceId(*this, access, result, id))
        return result;
    Common::copy_ptr<NVRAM_PASS_THROUGH_PAYLOAD> payload(1, true, size);
    std::memcpy(payload.get(), image, size);
    SetControllerCommand<NVRAMPassThroughTrait> write(payload);
    write.m_parameter = nvramParameter(id, true);
    write.m_extra = size;
    sendCommandPublishStatus(write, access, result);
    return result;
}

}  // namespace Operations
