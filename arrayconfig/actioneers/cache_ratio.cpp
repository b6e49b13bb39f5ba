// The two conversions of a controller's cache-share commands: READCACHE or
// WRITECACHE into the read percentage the controller parameters take, tested
// against the limits the controller publishes; and a split-cache WRITECACHE into
// its split read cache value. Neither sends anything; bad values become entries of
// the collector, and the caller sends only when the conversion added no error.
#include "actioneers/settings.h"

#include <cstdint>

#include "actioneers/controller_settings_support.h"
#include "actioneers/drive_selection.h"
#include "common/error_catalogue.h"
#include "core/attributes.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/capability.h"
#include "interface/storage_mod/array_controller.h"
#include "script/error_collector.h"

using namespace ActioneerSupport;

namespace {

using namespace ErrorCatalogue;

// A share of the cache is a percentage.
constexpr int64_t FULL_SHARE = 100;

// The published step and bounds are 16-bit numbers on the controller.
constexpr int64_t LIMIT_MODULUS = 65536;

int64_t publishedLimit(const CapabilityPtr& node, const char* name)
{
    const int64_t read = leadingSignedNumber(capabilityText(node, name)) % LIMIT_MODULUS;
    return read < 0 ? read + LIMIT_MODULUS : read;
}

std::string invalidValueSentence(const std::string& value, const char* form)
{
    return ". Value \"" + value + "\" is not a valid " + form + " Cache setting. ";
}

}  // namespace

std::string cacheRatioReadPercent(CError* errors, ActioneerDevice controller, const std::string& value, bool readForm)
{
    const char* form = readForm ? "Read" : "Write";
    const char* keyword = readForm ? "READCACHE" : "WRITECACHE";

    // A percentage outside 0 to 100 (or one too long to read) has no read share; the
    // limits below would not catch it when the controller publishes none.
    int64_t typed = 0;
    if (!scriptNumberInRange(value, 0, FULL_SHARE, typed)) {
        std::string detail = invalidValueSentence(value, form);
        if (leadingSignedNumber(value) > FULL_SHARE)
            detail += "Cannot exceed 100. ";
        errors->addError(ERROR_INVALID_OPTION, detail);
        return std::string();
    }
    const int64_t readShare = readForm ? typed : FULL_SHARE - typed;
    const std::string result = std::to_string(readShare);

    if (controller &&
        controller->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS)) {
        const CapabilityPtr limits = findOperationArgumentClass(
            controller, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
            Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT);
        if (!limits)
            return result;
        int64_t step = publishedLimit(limits, Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_RATIO_INCREMENT);
        const int64_t maximum = publishedLimit(limits, Interface::QORLMod::Capability::ATTR_NAME_MAXIMUM_VALUE);
        const int64_t minimum = publishedLimit(limits, Interface::QORLMod::Capability::ATTR_NAME_MINIMUM_VALUE);
        // A controller that publishes no step (or 0) allows every whole percentage.
        if (step == 0)
            step = 1;
        const bool multiple = typed % step == 0;
        const bool belowMaximum = readShare <= maximum;
        const bool aboveMinimum = readShare >= minimum;
        if (multiple && belowMaximum && aboveMinimum)
            return result;

        std::string detail = invalidValueSentence(value, form);
        if (!multiple)
            detail += "Must be a multiple of " + std::to_string(step) + ". ";
        if (readForm) {
            if (!belowMaximum)
                detail += "Cannot exceed " + std::to_string(maximum) + ". ";
            if (!aboveMinimum)
                detail += "Cannot be less than " + std::to_string(minimum) + ". ";
        } else {
            // The bounds of the read share, turned into bounds of the write share.
            if (!aboveMinimum)
                detail += "Cannot exceed " + std::to_string(FULL_SHARE - minimum) + ". ";
            if (!belowMaximum)
                detail += "Cannot be less than " + std::to_string(FULL_SHARE - maximum) + ". ";
        }
        errors->addError(ERROR_INVALID_OPTION, detail);
        return result;
    }

    // Not offered: the reason the controller gives, else the plain not-available form
    // of a command that the controller does not know at all.
    const std::string raw =
        controller ? getUnavailableReason(
                         controller, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS)
                   : std::string();
    const std::string reason = raw.empty() ? std::string(".") : CError::getUnavailableReasonText(raw);
    errors->addError(ERROR_INVALID_COMMAND,
                     std::string(", Command \"") + keyword + "=" + value + "\" is not available" + reason);
    return result;
}

std::string splitReadCacheValue(CError* errors, const std::string& value)
{
    static const struct {
        const char* megabytes;
        const char* attributeValue;
    } SIZES[] = {
        {"0", Interface::ConfigMod::ArrayController::ATTR_VALUE_KRHRAC_DISABLED},
        {"64", Interface::ConfigMod::ArrayController::ATTR_VALUE_KRHRAC_64MB},
        {"128", Interface::ConfigMod::ArrayController::ATTR_VALUE_KRHRAC_128MB},
        {"256", Interface::ConfigMod::ArrayController::ATTR_VALUE_KRHRAC_256MB},
    };
    for (const auto& size : SIZES)
        if (value == size.megabytes)
            return size.attributeValue;
    // The wording names the read cache although the keyword is WRITECACHE: the value
    // is the size of the split read cache.
    errors->addError(ERROR_INVALID_OPTION, invalidValueSentence(value, "Read"));
    return std::string();
}
