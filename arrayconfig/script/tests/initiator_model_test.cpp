#include "script/initiator_model.h"

#include <gtest/gtest.h>

#include "script/tests/script_model_devices.h"

namespace initiator_model_test {

namespace {

using namespace ScriptModelTest;

struct InitiatorCase {
    const char* name;
    Attributes attributes;
    const char* ini;
    const char* xml;
};

const InitiatorCase CASES[] = {
    {"complete",
     {{"ATTR_NAME_INITIATOR_ID", "50014380ABCD"}, {"ATTR_NAME_CONNECTION_NAME", "Host One"},
      {"ATTR_NAME_HOST_MODE", "ATTR_VALUE_HOST_MODE_WINDOWS"}},
     "\n; HBA SSP Specifications\nHBA_WW_ID= 50014380ABCD\nConnectionName= Host One\n"
     "HostMode= ATTR_VALUE_HOST_MODE_WINDOWS\n",
     "\n<!-- HBA SSP Specifications -->\n<Initiator>\n\t<HBA_WW_ID>50014380ABCD</HBA_WW_ID>\n"
     "\t<ConnectionName>Host One</ConnectionName>\n\t<HostMode>ATTR_VALUE_HOST_MODE_WINDOWS</HostMode>\n"
     "</Initiator>\n"},
    {"without_connection_name_nothing",
     {{"ATTR_NAME_INITIATOR_ID", "50014380ABCD"}, {"ATTR_NAME_HOST_MODE", "ATTR_VALUE_HOST_MODE_WINDOWS"}}, "", ""},
    {"without_host_mode_empty_value",
     {{"ATTR_NAME_CONNECTION_NAME", "Host Two"}},
     "\n; HBA SSP Specifications\nHBA_WW_ID= \nConnectionName= Host Two\nHostMode= \n",
     "\n<!-- HBA SSP Specifications -->\n<Initiator>\n\t<HBA_WW_ID></HBA_WW_ID>\n"
     "\t<ConnectionName>Host Two</ConnectionName>\n\t<HostMode></HostMode>\n</Initiator>\n"},
    // Set by another host: it must neither start a new script line nor break the XML.
    {"connection_name_with_line_feed_and_markup",
     {{"ATTR_NAME_INITIATOR_ID", "50014380ABCD"},
      {"ATTR_NAME_CONNECTION_NAME", "db<1> & \"x\"\nClearConfigurationWithDataLoss= Yes"}},
     "\n; HBA SSP Specifications\nHBA_WW_ID= 50014380ABCD\n"
     "ConnectionName= db<1> & \"x\"?ClearConfigurationWithDataLoss= Yes\nHostMode= \n",
     "\n<!-- HBA SSP Specifications -->\n<Initiator>\n\t<HBA_WW_ID>50014380ABCD</HBA_WW_ID>\n"
     "\t<ConnectionName>db&lt;1&gt; &amp; &quot;x&quot;?ClearConfigurationWithDataLoss= Yes</ConnectionName>\n"
     "\t<HostMode></HostMode>\n</Initiator>\n"},
};

TEST(InitiatorModelTest, WritesBothForms)
{
    for (const InitiatorCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const Initiator initiator(makeDevice("ATTR_VALUE_TYPE_INITIATOR", c.attributes));
        EXPECT_EQ(printed([&](std::FILE* f) { initiator.printIni(f); }), c.ini);
        EXPECT_EQ(printed([&](std::FILE* f) { initiator.printXml(f); }), c.xml);
    }
}

TEST(InitiatorModelTest, EmptyDeviceGivesEmptyTexts)
{
    const Initiator initiator{Ptr()};
    EXPECT_EQ(initiator.m_connectionName, "");
    EXPECT_EQ(printed([&](std::FILE* f) { initiator.printIni(f); }), "");
}

}  // namespace

}  // namespace initiator_model_test
