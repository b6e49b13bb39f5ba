/*
 * Reads the effective user id afresh on each call and caches nothing.
 */
#include "frontend/system_helpers.h"

#include <unistd.h>

bool isRoot()
{
    return ::geteuid() == 0;
}
