// What the capture's discovery tells the root device before the walk: the
// controller and storage-system models it may take in, and, in offline mode,
// the offline capability switch.
#ifndef ARRAYCONFIG_FRONTEND_DISCOVERY_MASKS_H
#define ARRAYCONFIG_FRONTEND_DISCOVERY_MASKS_H

#include <string>

#include "common/pointers.h"
#include "core/device.h"

// Hands the root's allowed-controller operation the program's allow list
// with the mask type enabled. A root without the operation is left alone, and
// the operation's answer is not looked at: the list is in force either way.
void maskControllers(const Common::shared_ptr<Core::Device>& root, const std::string& applicationName);

// Switches offline support on through the root's capability-mask operation,
// when the root offers it.
void enableOfflineCapabilityMask(const Common::shared_ptr<Core::Device>& root);

#endif
