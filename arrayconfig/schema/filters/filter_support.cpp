/*
 * Gives the filters null-tolerant access to devices: attribute reads, searches by type, and
 * changes to a filter's result. An empty pointer turns into an empty text, false, an empty list or
 * an empty pointer, so calls can be chained, as when the owning controller is passed straight into
 * a search. The searches share one type criterion and differ in direction and in whether they
 * collect every match or stop at the first. Nothing is stored between calls.
 */
#include "schema/filters/filter_support.h"

#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "schema/array_controller.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace FilterSupport {

namespace {

Core::AttributePair typeCriterion(const char* type)
{
    return Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, type);
}

}  // namespace

Common::string text(const Common::shared_ptr<Core::Device>& device, const char* name)
{
    return device ? device->getValueString(name) : Common::string();
}

bool hasAttribute(const Common::shared_ptr<Core::Device>& device, const char* name)
{
    return device && device->hasAttribute(name);
}

// False covers an absent device, an absent attribute and a different value alike; a caller that
// must tell them apart needs hasAttribute too.
bool hasValue(const Common::shared_ptr<Core::Device>& device, const char* name, const char* value)
{
    return device && device->hasAttributeWithValue(name, value);
}

// Private attributes have their own lookup, so a caller must choose between this and hasValue
// according to how the attribute was stored.
bool hasPrivateValue(const Common::shared_ptr<Core::Device>& device, const char* name, const char* value)
{
    return device && device->hasPrivateAttributeWithValue(name, value);
}

bool isOfType(const Common::shared_ptr<Core::Device>& device, const char* type)
{
    return hasValue(device, Interface::QORLMod::Device::ATTR_NAME_TYPE, type);
}

DeviceList findAllOfType(const Common::shared_ptr<Core::Device>& start, const char* type)
{
    DeviceList found;
    // The start is tested before the finder is built on it; the two searches below do the same.
    if (!start)
        return found;
    Core::DeviceFinder finder(start);
    finder.addCriterion(typeCriterion(type));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

Common::shared_ptr<Core::Device> findFirstOfType(const Common::shared_ptr<Core::Device>& start, const char* type)
{
    if (!start)
        return Common::shared_ptr<Core::Device>();
    Core::DeviceFinder finder(start);
    finder.addCriterion(typeCriterion(type));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

Common::shared_ptr<Core::Device> findFirstAboveOfType(const Common::shared_ptr<Core::Device>& start, const char* type)
{
    if (!start)
        return Common::shared_ptr<Core::Device>();
    Core::DeviceFinder finder(start);
    finder.addCriterion(typeCriterion(type));
    return finder.findFirst(Core::DeviceFinder::SEARCH_UP);
}

// Builds the full list to count it, so a caller that only needs to know whether one exists is
// better served by findFirstOfType.
std::uint64_t countOfType(const Common::shared_ptr<Core::Device>& start, const char* type)
{
    return findAllOfType(start, type).size();
}

Common::shared_ptr<Core::Device> owningController(const Common::shared_ptr<Core::Device>& device)
{
    if (!device)
        return Common::shared_ptr<Core::Device>();
    return Operations::findOwningController(device);
}

Common::shared_ptr<Core::Device> firstArrayControllerOfOwner(const Common::shared_ptr<Core::Device>& device)
{
    return findFirstOfType(owningController(device),
                           Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
}

void adopt(Core::FilterReturn& result, Core::Filter& subFilter, const Common::shared_ptr<Core::Device>& device)
{
    // Any refusal already in the result is lost, so callers that combine several filters must
    // check availability before each call.
    result = subFilter.apply(device);
}

void makeAvailable(Core::FilterReturn& result)
{
    // Flag and reason are reset together; otherwise an available result could still carry the
    // reason of an earlier refusal.
    result.setAvailable(true);
    result.unpublishAttribute(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON);
}

short toShort(const Common::string& text)
{
    return Schema::parseLeadingNumber<short>(text);
}

std::uint64_t toUnsigned64(const Common::string& text)
{
    // Starting from 0 gives a defined result even if the conversion writes nothing. The cast keeps
    // the bits, so a parsed -1 becomes 18446744073709551615.
    std::int64_t value = 0;
    StringUtils::toInt64(value, text);
    return static_cast<std::uint64_t>(value);
}

}  // namespace FilterSupport
