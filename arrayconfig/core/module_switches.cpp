/*
 * Stores the two diagnostic switches, already false before any dynamic static initialiser runs.
 */
#include "core/module_switches.h"

namespace Interface::QORLMod {

bool m_enableDebugXMLFile = false;
bool m_enableProfiling = false;

bool isDebugXMLFileEnabled()
{
    return m_enableDebugXMLFile;
}

bool isProfilingEnabled()
{
    return m_enableProfiling;
}

}  // namespace Interface::QORLMod
