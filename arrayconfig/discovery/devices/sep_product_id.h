// The product id of an enclosure processor (or of an enclosure): the key the
// per-product tables of flashing, resetting, version reads and display names
// are looked up by. Recognised product texts become one of the product-id
// constants of the product table; any other text is returned as it is.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_SEP_PRODUCT_ID_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_SEP_PRODUCT_ID_H

#include "common/pointers.h"
#include "common/string.h"
#include "common/synchronization.h"
#include "core/device.h"

namespace Operations {

// Held for the whole of every lookup, so that callers on other threads
// (flashing, display names) see the lookup one at a time. Not recursive: the
// lookup calls nothing that takes it again.
extern Common::Synchronization::ProcessMutex GPIDmutex;

// Empty when the device has no "ATTR_NAME_PRODUCT_ID". A text beginning with
// an expander prefix names the expander board only when the nearest device
// above with a controller name is a storage-system controller of the
// expander-board family (and not its excluded model); any other text is
// compared whole with the processor rows of the product table.
Common::string lookupSEPProductId(const Common::shared_ptr<Core::Device>& device);

}  // namespace Operations

#endif
