// What the availability filters ask of the command cache: whether a
// controller's handle holds configuration commands not yet sent.
#ifndef ARRAYCONFIG_SCHEMA_COMMAND_CACHE_STATE_H
#define ARRAYCONFIG_SCHEMA_COMMAND_CACHE_STATE_H

#include "commands/command_cache.h"

#endif
