// The RAID levels a controller offers for new logical drives and, for each,
// the stripe sizes it accepts and their default, as a capability tree. The
// operations that create logical drives search this tree by attributes.
#ifndef ARRAYCONFIG_READS_CAPABILITY_CONTROLLER_PUBLISHER_H
#define ARRAYCONFIG_READS_CAPABILITY_CONTROLLER_PUBLISHER_H

#include <cstdint>

#include "commands/payloads/controller_payloads.h"
#include "common/pointers.h"
#include "core/attributes.h"
#include "core/capability.h"
#include "core/device.h"

namespace Operations {

// Default stripe texts and switches chosen from the controller's name and
// firmware family.
struct StripeProfile {
    const char* raid0 = "256";
    const char* raid1 = "256";
    const char* raid10 = "256";
    const char* raid5 = "32";
    const char* raid50 = "32";
    const char* raid6 = "32";
    const char* raid60 = "32";
    bool parity512 = false;
    bool dualParity512 = false;
    bool wideMirrorLimit = false;
};

StripeProfile chooseStripeProfile(const Common::string& controllerName, const Common::string& firmwareFamily);

// What the tree depends on besides the profile.
struct RaidFeatures {
    bool raid5Allowed = false;
    bool raid1ADMAllowed = false;
    bool adg = false;
    bool raid50Enabled = false;
    bool raid60Enabled = false;
    bool multipleParityGroups = false;
};

// The RAID class for the reply's stripe limits, published into root.
void publishRaidCapabilities(Core::Capability& root, const IDENTIFY_CONTROLLER& identify, const StripeProfile& profile,
                             const RaidFeatures& features);

// A new tree for the controller-level device of the asking device; a root
// without children when no array controller or no IDENTIFY CONTROLLER answer
// is found.
Common::shared_ptr<Core::Capability> buildControllerCapabilities(Common::shared_ptr<Core::Device> device);

}  // namespace Operations

#endif
