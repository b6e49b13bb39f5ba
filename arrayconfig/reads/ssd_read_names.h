// Texts of the direct SSD wear read that no other read declares. The wear
// attributes themselves are the physical-drive read's (the two reads
// publish the same names, from two sources).
#ifndef ARRAYCONFIG_READS_SSD_READ_NAMES_H
#define ARRAYCONFIG_READS_SSD_READ_NAMES_H

#include "core/attributes.h"

namespace Core {
CORE_ATTRIBUTE_CONSTANT(OPERATION_READ_EXTENDED_INFO);
// Private: the log addresses or page codes the drive lists.
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_EXINFO_SUPPORTED_LOG_PAGE_LIST);
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_EXINFO_POWER_CYCLES);
}  // namespace Core

#endif
