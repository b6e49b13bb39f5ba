// The two process-wide diagnostic switches of the device-model module. Both
// are false at load; only the module's start-up call changes them, and this
// program starts the module with both off.
#ifndef ARRAYCONFIG_CORE_MODULE_SWITCHES_H
#define ARRAYCONFIG_CORE_MODULE_SWITCHES_H

namespace Interface::QORLMod {

// Write the debug dump of the whole tree after every re-enumeration.
extern bool m_enableDebugXMLFile;
// Add ATTR_NAME_PERFORM_TIME to the results of operations and re-enumerations.
extern bool m_enableProfiling;

bool isDebugXMLFileEnabled();
bool isProfilingEnabled();

}  // namespace Interface::QORLMod

#endif
