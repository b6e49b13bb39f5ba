/*
 * Runs findXmlFault over a table of short scripts and compares the verdict, the offset and the
 * exact wording with what each row expects. Rows that are well formed leave the offset and wording
 * unused. The row's name is put in the trace, so a failure tells which script caused it.
 */
#include "script/xml_well_formed.h"

#include <gtest/gtest.h>

#include <string>

namespace xml_well_formed_test {

namespace {

struct Case {
    const char* name;
    std::string text;
    bool wellFormed;
    std::size_t offset;  // of the faulty tag
    const char* what;
};

// Must stay above CASES: objects of one source file are initialised in order of definition, and
// the first row appends to this string.
const std::string DECLARATION = "<?xml version=\"1.0\"?>";

// Offsets count from zero. The Config.document start tag takes 17 characters and its end tag 18,
// so whatever follows an empty root begins at 35; in the crossed row, the RAID start tag and the
// "1" add 7 to 17, giving 24.
const Case CASES[] = {
    {"a capture's shape", DECLARATION + "<!-- c --><Config.document><Controller ID=\"SLOT 1\"><Array ID=\"A\">"
                          "<Drive>1I:1:1</Drive><LogicalDrive ID=\"1\"><Raid>1</Raid></LogicalDrive></Array>"
                          "</Controller></Config.document><!-- end -->",
     true, 0, ""},
    {"end tags in another letter case", "<Config.document><RAID>1</Raid></CONFIG.DOCUMENT>", true, 0, ""},
    {"a self-closing element", "<Config.document><Array ID=\"B\"/></Config.document>", true, 0, ""},
    {"crossed end tags", "<Config.document><RAID>1</Size><Size>2</RAID></Config.document>", false, 24,
     "the end tag </Size> does not close <RAID>"},
    {"an end tag that closes nothing", "<Config.document></Config.document></Array>", false, 35,
     "the end tag </Array> closes no element"},
    {"a second root element", "<Config.document></Config.document><Config.document></Config.document>", false, 35,
     "a second root element <Config.document>; a script is one element"},
    {"a second self-closing root", "<Config.document/><Other/>", false, 18,
     "a second root element <Other>; a script is one element"},
    {"an attribute given twice", "<Config.document><Array ID=\"A\" ID=\"B\"></Array></Config.document>", false, 17,
     "the attribute ID is given twice in <Array>"},
    {"a truncated script", "<Config.document><Controller ID=\"1\"><Array>a</Array>", false, 17,
     "<Controller> is never closed"},
    {"a tag cut off at the end", "<Config.document></Config.document><Drive", false, 35,
     "the tag <Drive is not ended by \">\""},
};

TEST(XmlWellFormed, FindsTheFirstFaultAndItsTag)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::optional<XmlFault> fault = findXmlFault(c.text);
        // A wrong verdict ends the test at this row, while the two checks below record a failure
        // and go on to the next.
        ASSERT_EQ(!fault.has_value(), c.wellFormed);
        if (fault) {
            EXPECT_EQ(fault->offset, c.offset);
            EXPECT_EQ(fault->what, c.what);
        }
    }
}

}  // namespace

}  // namespace xml_well_formed_test
