/*
 * Offers one cache size setting, which is kept as a single byte in a system ROM variable and not
 * sent to the controller. The filter decides whether the controller and the ROM can take the
 * setting, buildCapabilities reads the byte to show the sizes with the current one marked, and
 * visit turns the chosen text back into a byte and writes it. The last two depend on the SIZES
 * table, where an entry's index is the stored byte.
 */
#include "operations/settings/write_set_split_read_cache.h"

#include <cstdint>

#include "common/rom_variables.h"
#include "core/attributes.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/settings_support.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

constexpr char VARIABLE[] = "KRHRRAC";

// The sizes in the order offered, by the byte the variable holds.
const char* const SIZES[] = {Interface::ConfigMod::ArrayController::ATTR_VALUE_KRHRAC_DISABLED,
                             Interface::ConfigMod::ArrayController::ATTR_VALUE_KRHRAC_64MB,
                             Interface::ConfigMod::ArrayController::ATTR_VALUE_KRHRAC_128MB};

// The checks go from the controller to the ROM, and the reason reported is that of the first
// condition that fails: split cache, ROM variable support, then a readable variable.
class WriteSetGlobalEVsFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!device->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_HAS_SPLITCACHE,
                Interface::StorageMod::ArrayController::ATTR_VALUE_HAS_SPLITCACHE_TRUE))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        if (!Common::romVariablesSupported())
            return result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
        // The value read here is dropped; the read serves as the test that the variable exists.
        std::uint8_t byte = 0;
        std::size_t length = 1;
        if (!Common::readRomVariable(VARIABLE, &byte, length))
            return result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_EV_NOT_FOUND);
        return result;
    }
};

}  // namespace

WriteSetSplitReadCache::WriteSetSplitReadCache() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetSplitReadCache::~WriteSetSplitReadCache() = default;

Common::string WriteSetSplitReadCache::getName() const
{
    return Common::string(Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPLIT_READCACHE);
}

int WriteSetSplitReadCache::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetSplitReadCache::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetGlobalEVsFilter());
}

Common::shared_ptr<Core::Capability> WriteSetSplitReadCache::buildCapabilities(Common::shared_ptr<Core::Device>)
{
    std::uint8_t byte = 0;
    std::size_t length = 1;
    (void)Common::readRomVariable(VARIABLE, &byte, length);
    // A byte of 2 selects the 128 MB entry. A byte of 3 or more lies outside the table, so the
    // text stays empty and no size is marked as current.
    const Common::string current = byte < std::size(SIZES) ? Common::string(SIZES[byte]) : Common::string();
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(
        Settings::enumerationClass(Interface::ConfigMod::ArrayController::ATTR_NAME_KRHRAC, SIZES, std::size(SIZES),
                                   Interface::ConfigMod::ArrayController::ATTR_VALUE_KRHRAC_64MB, current));
    return root;
}

Core::OperationReturn WriteSetSplitReadCache::visit(Schema::ArrayController&)
{
    // Without the system ROM's variables nothing can be written: that is no success.
    if (!Common::romVariablesSupported())
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED);
    if (!hasArgument(Interface::ConfigMod::ArrayController::ATTR_NAME_KRHRAC))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    const Common::string text = getArgumentString(Interface::ConfigMod::ArrayController::ATTR_NAME_KRHRAC);
    // The text must equal an entry exactly, and the index of that entry is what gets written: the
    // third size is stored as 2. Reordering SIZES, or inserting an entry before the end, would
    // change the meaning of bytes already stored.
    for (std::uint8_t byte = 0; byte < std::size(SIZES); ++byte) {
        if (text != SIZES[byte])
            continue;
        std::size_t length = 1;
        if (!Common::writeRomVariable(VARIABLE, &byte, length))
            return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    }
    // Reached when no entry equals the text, before any write was tried.
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
}

}  // namespace Operations
