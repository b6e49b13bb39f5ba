#include "operations/flash_support.h"

#include "commands/controller_commands.h"
#include "operations/flash_buffers.h"
#include "operations/flash_names.h"

namespace Operations {
namespace FlashSupport {

namespace {

namespace N = FlashNames;

// Digits only, no sign, no blank and no wrap: a number that does not fit is
// no address and no length of ours.
bool parseUnsigned(const Common::string& text, std::uint64_t& value)
{
    if (text.length() == 0)
        return false;
    value = 0;
    const char* digits = text.c_str();
    for (std::size_t i = 0; i < text.length(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(digits[i] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

}  // namespace

Core::OperationReturn argumentResult(const char* status, const char* argumentName)
{
    Core::OperationReturn result(status);
    result.publishAttribute(Core::AttributePair(N::ATTR_NAME_ARGUMENT_NAME, Core::AttributeValue(argumentName)));
    return result;
}

const std::uint8_t* imageArgument(const Core::DeviceOperation& operation, Core::OperationReturn& result,
                                  std::uint32_t& size)
{
    std::uint64_t length = 0;
    if (!operation.hasArgument(N::ATTR_NAME_BUFFER_SIZE)) {
        result = argumentResult(N::ATTR_VALUE_STATUS_ARGUMENT_MISSING, N::ATTR_NAME_BUFFER_SIZE);
        return nullptr;
    }
    // An empty image would be reported as flashed though nothing was sent.
    if (!parseUnsigned(operation.getArgumentString(N::ATTR_NAME_BUFFER_SIZE), length) || length == 0 ||
        length > FlashBuffers::MAX_IMAGE_BYTES) {
        result = argumentResult(N::ATTR_VALUE_STATUS_ARGUMENT_INVALID, N::ATTR_NAME_BUFFER_SIZE);
        return nullptr;
    }
    if (!operation.hasArgument(N::ATTR_NAME_BUFFER_ADDRESS)) {
        result = argumentResult(N::ATTR_VALUE_STATUS_ARGUMENT_MISSING, N::ATTR_NAME_BUFFER_ADDRESS);
        return nullptr;
    }
    std::uint64_t address = 0;
    const std::uint8_t* image = nullptr;
    if (parseUnsigned(operation.getArgumentString(N::ATTR_NAME_BUFFER_ADDRESS), address))
        image = FlashBuffers::find(address, length);
    if (image == nullptr) {
        result = argumentResult(N::ATTR_VALUE_STATUS_ARGUMENT_INVALID, N::ATTR_NAME_BUFFER_ADDRESS);
        return nullptr;
    }
    size = static_cast<std::uint32_t>(length);
    return image;
}

bool pauseBackgroundActivity(BMICDevice& controller, std::uint32_t hotPlugFlag)
{
    NoTransferControllerCommand<PauseBackgroundActivityTrait> pause;
    pause.m_parameter = hotPlugFlag;
    return pause.execute(controller);
}

bool resumeBackgroundActivity(BMICDevice& controller, std::uint32_t hotPlugFlag)
{
    NoTransferControllerCommand<ResumeBackgroundActivityTrait> resume;
    resume.m_parameter = hotPlugFlag;
    return resume.execute(controller);
}

}  // namespace FlashSupport
}  // namespace Operations
