#include "discovery/devices/discovery_support.h"

#include <cstring>

#include "core/attributes.h"
#include "interface/qorl_mod/device.h"

namespace Operations::DiscoverySupport {

bool hasText(const Core::Device& device, const char* name, const char* value)
{
    return device.hasAttribute(name) && device.getValueString(name) == value;
}

Common::shared_ptr<Core::Device> sharedOf(Core::Device& device)
{
    return device.getSharedThis();
}

void keepKnownChildren(Core::Device& parent, const char* typeValue)
{
    // Collected first: publishing walks the child list under the lock.
    Common::list<Common::shared_ptr<Core::Device> > known;
    for (auto child = parent.childrenBegin(); child != parent.childrenEnd(); ++child)
        if (hasText(**child, Interface::QORLMod::Device::ATTR_NAME_TYPE, typeValue))
            known.push_back(*child);
    for (auto child = known.begin(); child != known.end(); ++child)
        parent.publishDevice((*child)->clone());
}

Common::string printableText(const char* text, std::size_t length)
{
    Common::string kept;
    for (std::size_t i = 0; i < length && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            continue;
        const char one[2] = {static_cast<char>(c), '\0'};
        kept += Common::string(one);
    }
    return kept;
}

bool isServerCage(const SENSE_BUS_PARAMETERS& box)
{
    if (box.bInquiryValid == 0)
        return false;
    bool vendor = false;
    for (const char* name : CAGE_VENDORS)
        vendor = vendor || std::memcmp(box.boxInquiryData.sVendorID, name, sizeof(box.boxInquiryData.sVendorID)) == 0;
    return vendor && std::memcmp(box.boxInquiryData.sProductID, CAGE_PRODUCT_PREFIX, sizeof(CAGE_PRODUCT_PREFIX) - 1) == 0;
}

}  // namespace Operations::DiscoverySupport
