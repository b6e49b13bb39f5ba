#include "schema/sep.h"

#include <cstdlib>

#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/sep.h"
#include "schema/pass_through_address.h"
#include "schema/physical_drive.h"

namespace Schema {

namespace {

enum class SEPFeature { CONFIGURATION_MODE, ZONING };

// The enclosure processors that offer each feature, from a minimum firmware
// revision on. Product ids are 16-character inquiry fields, blank padded,
// compared whole.
struct SEPFeatureRow {
    SEPFeature feature;
    const char* productId;
    float minimumRevision;
};

constexpr float CONFIGURATION_MODE_MINIMUM_REVISION = 2.0f;
constexpr float ZONING_MINIMUM_REVISION = 3.1f;

const SEPFeatureRow SEP_FEATURES[] = {
    {SEPFeature::CONFIGURATION_MODE, "SBX12 Drive Bay ", CONFIGURATION_MODE_MINIMUM_REVISION},
    {SEPFeature::CONFIGURATION_MODE, "SBX25 Drive Bay ", CONFIGURATION_MODE_MINIMUM_REVISION},
    {SEPFeature::ZONING, "DCX600 Encl     ", ZONING_MINIMUM_REVISION},
    {SEPFeature::ZONING, "DCX620 Encl     ", ZONING_MINIMUM_REVISION},
    {SEPFeature::ZONING, "DCX640 Encl     ", ZONING_MINIMUM_REVISION},
};

bool supports(const SEP& processor, SEPFeature feature)
{
    if (!processor.hasAttribute(Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID) ||
        !processor.hasAttribute(Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION))
        return false;
    const Common::string productId = processor.getValueString(Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID);
    const float revision =
        SEP::revisionToNumber(processor.getValueString(Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION));
    for (const SEPFeatureRow& row : SEP_FEATURES) {
        if (row.feature == feature && productId == row.productId && !(row.minimumRevision > revision))
            return true;
    }
    return false;
}

}  // namespace

SEP::SEP(unsigned short deviceNumber) : m_deviceNumber(deviceNumber)
{
    publishType(*this, Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP);
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER, decimalText(getDeviceNumber())));
}

SEP::SEP(const ConcretePassThruDevice::Target& target)
    : ConcretePassThruDevice(target), m_deviceNumber(NUMBER_FROM_TARGET)
{
    publishType(*this, Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP);
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER, decimalText(getDeviceNumber())));
}

SEP::SEP(const SEP& other)
    : DeviceBase<SEP, Core::DeviceComposite>(other),
      BMICForwardDevice(other),
      ConcretePassThruDevice(other),
      DeviceOperationRegistry<SEP>(other),
      PoolMarker<SEP, 1>(other),
      m_deviceNumber(other.m_deviceNumber)
{
}

SEP::~SEP() = default;

unsigned short SEP::getDeviceNumber() const
{
    if (target().controllerHandle == nullptr)
        return m_deviceNumber;
    return deviceNumberFromAddress(target().address);
}

bool SEP::isConfigurationModeSupported() const
{
    return supports(*this, SEPFeature::CONFIGURATION_MODE);
}

bool SEP::isZoningSupported() const
{
    return supports(*this, SEPFeature::ZONING);
}

float SEP::revisionToNumber(const Common::string& revision)
{
    return static_cast<float>(std::strtod(revision.c_str(), nullptr));
}

Common::string SEP::typeText(std::uint8_t code)
{
    static const char* const TEXTS[] = {
        Interface::StorageMod::SEP::ATTR_VALUE_SEP_TYPE_SIMPLE,
        Interface::StorageMod::SEP::ATTR_VALUE_SEP_TYPE_DIRECT_SGPIO,
        Interface::StorageMod::SEP::ATTR_VALUE_SEP_TYPE_SGPIO_OVER_SMP,
        Interface::StorageMod::SEP::ATTR_VALUE_SEP_TYPE_SSP,
        Interface::StorageMod::SEP::ATTR_VALUE_SEP_TYPE_DIRECT_I2C,
    };
    if (code < sizeof TEXTS / sizeof TEXTS[0])
        return TEXTS[code];
    return Interface::StorageMod::SEP::ATTR_VALUE_SEP_TYPE_SIMPLE;
}

bool SEP::isSameDevice(const Core::Device* other) const
{
    const SEP* processor = dynamic_cast<const SEP*>(other);
    if (processor == nullptr)
        return false;
    if (m_deviceNumber != NUMBER_FROM_TARGET)
        return m_deviceNumber == processor->getDeviceNumber();
    return target().address == processor->target().address;
}

Common::string SEP::buildUniqueId() const
{
    return owningControllerIdOfParent(*this) + ",S:" + decimalText(getDeviceNumber());
}

Core::OperationReturn SEP::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorSEP>(*this, visitor);
}

}  // namespace Schema
