/*
 * Checks that each switch query returns its own static field, by writing the fields directly and
 * reading them back through the queries.
 */
#include "core/module_switches.h"

#include <gtest/gtest.h>

namespace module_switches_test {

namespace {

TEST(ModuleSwitches, QueriesReadTheSwitches)
{
    // The fields are shared by the whole process, so their starting values are kept here and put
    // back after the loop.
    bool debugXML = Interface::QORLMod::m_enableDebugXMLFile;
    bool profiling = Interface::QORLMod::m_enableProfiling;
    // Nothing in the device model switches them on by itself.
    EXPECT_FALSE(debugXML);
    EXPECT_FALSE(profiling);

    struct Row {
        bool debugXML;
        bool profiling;
    };
    for (Row row : {Row{true, false}, Row{false, true}, Row{false, false}}) {
        Interface::QORLMod::m_enableDebugXMLFile = row.debugXML;
        Interface::QORLMod::m_enableProfiling = row.profiling;
        EXPECT_EQ(Interface::QORLMod::isDebugXMLFileEnabled(), row.debugXML);
        EXPECT_EQ(Interface::QORLMod::isProfilingEnabled(), row.profiling);
    }
    Interface::QORLMod::m_enableDebugXMLFile = debugXML;
    Interface::QORLMod::m_enableProfiling = profiling;
}

}  // namespace

}  // namespace module_switches_test
