// Declares the command cache's settings operation to the registry and
// subscribes the step that empties controllers' caches before they are
// enumerated again. Enabling stays with the start-up lists.
#ifndef ARRAYCONFIG_OPERATIONS_CACHE_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_CACHE_REGISTRATION_H

namespace Operations {

// Once per process; later calls do nothing.
void provideCacheOperations();

}  // namespace Operations

#endif
