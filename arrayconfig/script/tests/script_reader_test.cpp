/*
 * Runs InputFileReader over script files written to a temporary directory and checks the commands
 * and errors it leaves behind. The constructor does the whole reading: it picks the INI or XML
 * form by the file's extension, fills the command table and adds its errors to the CError it is
 * given, so the tests only construct a reader and then look at m_readOk, the table and the
 * collector. Action and Method are held beside the table's sections, while the other settings
 * become commands in script order. Later tests cover repeated settings, lines that do not suit the
 * action, captured block counts and files that cannot be read.
 */
#include "script/script_reader.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "script/error_collector.h"

namespace script_reader_test {

namespace {

using K = CommandType;

// One command as it should stand in a section. The value is what the grammar made of the text and
// rawValue is the text as written, so RAID= adg gives ATTR_VALUE_RAID_6 and adg. A value taken
// from an XML ID attribute leaves rawValue empty. For an element the line is that of its start
// tag, even when its text runs over several lines.
struct ExpectedCommand {
    CommandType::Value kind;
    std::string value;
    std::string rawValue;
    int line;
};

// The detail is compared whole, so the wording, the line number and the quoted setting all belong
// to the expected result.
struct ExpectedError {
    int code;
    std::string detail;
};

struct ReaderCase {
    std::string name;
    std::string fileName;  // the extension chooses the form
    std::string content;
    bool readOk;
    // Action and method are expected in upper case whatever the script writes, and empty when the
    // script does not set them.
    std::string action;
    std::string method;
    // A Controller line opens a new section. Commands ahead of the first one get a section of
    // their own: ChassisName followed by Controller gives two sections of one command each.
    // Arrays, logical drives and hosts stay in the section of their controller.
    std::vector<std::vector<ExpectedCommand>> sections;
    std::vector<ExpectedError> errors;
};

const std::string LONGEST_LINE = "; " + std::string(9997, 'x');   // 9,999 characters
// One character more than a line may hold. The text has no "=" either, so the expected error shows
// that the length is judged first.
const std::string OVERLONG_LINE = std::string(10000, 'x');

const std::string CAPTURE_XML =
    "<?xml version=\"1.0\"?>\n"
    "<Config.document>\n"
    "<!-- Date captured: Tue Dec 15 14:24:04 2026 -->\n"
    "<!-- Version: 9.40.12.0 -->\n"
    "<Action>Configure</Action>\n"
    "<Method>Custom</Method>\n\n"
    "<Controller ID=\"WWN 500143800abc\">\n"
    "\t<!-- Controller VXW Box, FirmwareVersion 1.0 -->\n"
    "\t<RebuildPriority>High</RebuildPriority>\n"
    "\t<SurfaceScanMode>Idle</SurfaceScanMode>\n"
    "\t<SurfaceScanDelay>3</SurfaceScanDelay>\n"
    "\t<ChassisName>Rack Two</ChassisName>\n"
    "\t<Array ID=\"a\">\n"
    "\t\t<!-- Array Drive Type is SAS -->\n"
    "\t\t<!-- Free space   1 GBytes -->\n"
    "\t\t<Drive>1I:1:1, 1I:1:2</Drive>\n"
    "\t\t<OnlineSpareMode>AutoReplace</OnlineSpareMode>\t\t<OnlineSpare>1I:1:3</OnlineSpare>\n"
    "\t\t<LogicalDrive ID=\"1\">\n"
    "\t\t\t<Raid>adg</Raid>\n"
    "\t\t\t<Size>200</Size>\n"
    "\t\t\t<!--SizeBlocks= 409600 -->\n"
    "\t\t\t<StripeSize>256</StripeSize>\n"
    "\t\t</LogicalDrive>\n"
    "\t</Array>\n"
    "\n<!-- HBA SSP Specifications -->\n"
    "<Initiator>\n"
    "\t<HBA_WW_ID>50014380aBcD</HBA_WW_ID>\n"
    "\t<ConnectionName>Host One</ConnectionName>\n"
    "\t<HostMode>Windows</HostMode>\n"
    "</Initiator>\n"
    "</Controller>\n\n"
    "</Config.document>\n";

// The nesting is gone: arrays, logical drives and initiators follow each other in document order
// in one section. The Initiator element itself gives no command, only its children do. An ID
// attribute is kept as written, so the array stays "a", whereas an Array element with text "a" is
// turned into "A" in other cases.
const std::vector<std::vector<ExpectedCommand>> CAPTURE_XML_SECTIONS = {{
    {K::CONTROLLER, "WWN 500143800abc", "", 8},
    {K::REBUILD_PRIORITY, "ATTR_VALUE_REBUILD_PRIORITY_HIGH", "High", 10},
    {K::SURFACE_SCAN_MODE, "IDLE", "Idle", 11},
    {K::SURFACE_SCAN_DELAY, "3", "3", 12},
    {K::CHASSIS_NAME, "Rack Two", "Rack Two", 13},
    {K::ARRAY, "a", "", 14},
    {K::DRIVE, "1I:1:1, 1I:1:2", "1I:1:1, 1I:1:2", 17},
    {K::ONLINE_SPARE_MODE, "ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING", "AutoReplace", 18},
    {K::ONLINE_SPARE, "1I:1:3", "1I:1:3", 18},
    {K::LOGICAL_DRIVE, "1", "", 19},
    {K::RAID, "ATTR_VALUE_RAID_6", "adg", 20},
    {K::SIZE, "200", "200", 21},
    {K::STRIPESIZE, "256", "256", 23},
    {K::HBA_WW_ID, "50014380aBcD", "50014380aBcD", 29},
    {K::CONNECTION_NAME, "Host One", "Host One", 30},
    {K::HOST_MODE, "Windows", "Windows", 31},
}};

const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// Built by length because a NUL inside a plain literal would end the text when it is joined to a
// string.
const std::string NUL(1, '\0');

// Shared by the XML cases in which no document could be read at all: plain text, another root
// element, an empty file, or text after the closing tag.
const std::string NOT_A_SCRIPT = ". The file is not an XML script: no Config.document element could be read";

const std::vector<ReaderCase> CASES = {
    {"ini_action_any_case_and_blanks", "script.ini", " \tacTion \t=\t Configure \t\r\nmethod=custom\n", true,
     "CONFIGURE", "CUSTOM", {}, {}},
    // A line that is no setting and no comment is refused, not dropped: a lost "=" would
    // leave its setting out unseen.
    {"ini_lines_without_equals_still_count", "script.ini", "junk line\n=value\nController= Slot 1\n; note\n \t\n",
     false, "", "", {{{K::CONTROLLER, "SLOT 1", "Slot 1", 3}}},
     {{3001, ", line 1: \"junk line\" has no \"=\""},
      {3001, ", line 2: \"=value\" has no keyword before its \"=\""}}},
    {"ini_split_at_first_equals", "script.ini", "ChassisName= a=B\nController= x=y\n", true, "", "",
     {{{K::CHASSIS_NAME, "a=B", "a=B", 1}}, {{K::CONTROLLER, "X=Y", "x=y", 2}}}, {}},
    {"ini_comment_lines", "script.ini", "; comment = x\n/ other= y\n; SizeBlocks= 409600\nArray= A\n", true, "", "",
     {{{K::ARRAY, "A", "A", 4}}}, {}},
    {"ini_unknown_key_reports_and_goes_on", "script.ini",
     "\n\n\n\n\n\nColor= Blue\nArray= b\n", false, "", "",
     {{{K::ARRAY, "B", "b", 8}}}, {{3001, ", line 7: \"COLOR= BLUE\""}}},
    {"ini_rejected_value_reports_and_goes_on", "script.ini", "RAID= 3\nRAID= 5\nStripSize= 48\n", false, "", "",
     {{{K::RAID, "ATTR_VALUE_RAID_5", "5", 2}}},
     {{2842, ", line 1: \"RAID= 3\""}, {2844, ", line 3: \"STRIPSIZE= 48\""}}},
    {"ini_crlf_reads_like_lf", "script.ini", "Controller= SLOT 0\r\nRAID= adg\r\n", true, "", "",
     {{{K::CONTROLLER, "SLOT 0", "SLOT 0", 1}, {K::RAID, "ATTR_VALUE_RAID_6", "adg", 2}}}, {}},
    // Carriage returns alone end lines too: a capture saved so would else be one
    // comment line, a script of nothing.
    {"ini_carriage_returns_alone_end_lines", "script.ini",
     "; Date captured: Tue Dec 15 14:24:04 2026\rAction= Configure\rMethod= Custom\rController= SLOT 1\rArray= A\r",
     true, "CONFIGURE", "CUSTOM", {{{K::CONTROLLER, "SLOT 1", "SLOT 1", 4}, {K::ARRAY, "A", "A", 5}}}, {}},
    {"ini_mixed_line_ends_count_each_line", "script.ini", "Array= A\r\n\rArray= B\n\r\nArray= C", true, "", "",
     {{{K::ARRAY, "A", "A", 1}, {K::ARRAY, "B", "B", 3}, {K::ARRAY, "C", "C", 5}}}, {}},
    {"ini_overlong_line_between_carriage_returns_stops_reading", "script.ini",
     "Array= A\r" + OVERLONG_LINE + "\rArray= B\r", false, "", "", {{{K::ARRAY, "A", "A", 1}}},
     {{2867, ". Error at line: 2, which is longer than the 9999 characters a line may hold"}}},
    {"ini_empty_file", "script.ini", "", true, "", "", {}, {}},
    {"ini_last_line_without_line_feed", "script.ini", "Array= A", true, "", "", {{{K::ARRAY, "A", "A", 1}}}, {}},
    {"ini_longest_line_is_read", "script.ini", LONGEST_LINE + "\nArray= A\n", true, "", "",
     {{{K::ARRAY, "A", "A", 2}}}, {}},
    {"ini_byte_order_mark_is_skipped", "script.ini", BYTE_ORDER_MARK + "Action= Configure\nArray= A\n", true,
     "CONFIGURE", "", {{{K::ARRAY, "A", "A", 2}}}, {}},
    {"ini_byte_order_mark_only_in_front", "script.ini", "Array= A\n" + BYTE_ORDER_MARK + "Array= B\n", false, "", "",
     {{{K::ARRAY, "A", "A", 1}}}, {{3001, ", line 2: \"" + BYTE_ORDER_MARK + "ARRAY= B\""}}},
    {"ini_line_with_nul_is_refused_and_reading_goes_on", "script.ini",
     "Array= A\nDrive= 1I:1:1, 1I:1:2" + NUL + ", 1I:1:3, 1I:1:4\nRAID= 5\n; note" + NUL + "\n", false, "", "",
     {{{K::ARRAY, "A", "A", 1}, {K::RAID, "ATTR_VALUE_RAID_5", "5", 3}}},
     {{3001, ", line 2: \"DRIVE= 1I:1:1, 1I:1:2\\0, 1I:1:3, 1I:1:4\" holds a NUL byte"},
      {3001, ", line 4 holds a NUL byte"}}},
    {"ini_overlong_line_stops_reading", "script.ini", "Array= A\n" + OVERLONG_LINE + "\nArray= B\n", false, "", "",
     {{{K::ARRAY, "A", "A", 1}}},
     {{2867, ". Error at line: 2, which is longer than the 9999 characters a line may hold"}}},

    {"xml_capture_with_declaration_and_initiators", "capture.xml", CAPTURE_XML, true, "CONFIGURE", "CUSTOM",
     CAPTURE_XML_SECTIONS, {}},
    {"xml_capture_with_crlf", "capture.Xml",
     [] {
         std::string crlf;
         // A carriage return goes in front of each line feed. The same sections are expected as
         // for the plain text, so the pair must count as one line end and must leave nothing in
         // the values.
         for (char c : CAPTURE_XML) {
             if (c == '\n')
                 crlf += '\r';
             crlf += c;
         }
         return crlf;
     }(),
     true, "CONFIGURE", "CUSTOM", CAPTURE_XML_SECTIONS, {}},
    // A capture writes "&", "<", ">" and quotes of its values as entities.
    {"xml_entities_read_as_their_characters", "script.xml",
     "<Config.document>\n<Controller ID=\"Box &amp; &quot;1&quot;\">\n<Array>a&lt;b&gt;</Array>\n"
     "<Initiator>\n<ConnectionName>db &amp; web&apos;s &copy;</ConnectionName>\n</Initiator>\n"
     "</Controller>\n</Config.document>\n",
     true, "", "",
     {{{K::CONTROLLER, "Box & \"1\"", "", 2}, {K::ARRAY, "A<B>", "a<b>", 3},
       {K::CONNECTION_NAME, "db & web's &copy;", "db & web's &copy;", 5}}},
     {}},
    {"xml_without_declaration", "script.XML",
     "<Config.document>\n<Action>Configure</Action>\n<Controller ID=\"Slot 2\">\n"
     "<Array>a</Array>\n</Controller>\n</Config.document>\n",
     true, "CONFIGURE", "", {{{K::CONTROLLER, "Slot 2", "", 3}, {K::ARRAY, "A", "a", 4}}}, {}},
    {"xml_unknown_element_reports_its_line", "script.xml",
     "<?xml version=\"1.0\"?>\n<Config.document>\n<Color>blue</Color>\n<Array ID=\"B\"/>\n</Config.document>\n",
     false, "", "", {{{K::ARRAY, "B", "", 4}}}, {{3001, ", line 3: \"COLOR= BLUE\""}}},
    {"xml_elements_report_the_line_of_their_start_tag", "script.xml",
     "<Config.document>\n<Controller\n ID=\"Slot 2\">\n\n<Array>a</Array><Drive>1I:1:1,\n1I:1:2</Drive>\n"
     "</Controller></Config.document>",
     true, "", "",
     {{{K::CONTROLLER, "Slot 2", "", 2}, {K::ARRAY, "A", "a", 5}, {K::DRIVE, "1I:1:1,1I:1:2", "1I:1:1,1I:1:2", 5}}},
     {}},
    {"xml_byte_order_mark_is_skipped", "script.xml",
     BYTE_ORDER_MARK + "<?xml version=\"1.0\"?>\n<Config.document>\n<Action>Configure</Action>\n</Config.document>\n",
     true, "CONFIGURE", "", {}, {}},
    {"xml_line_with_nul_is_refused", "script.xml",
     "<Config.document>\n<Action>Configure</Action>\n<Drive>1I:1:1" + NUL + ", 1I:1:2</Drive>\n</Config.document>" + NUL,
     false, "", "", {}, {{3001, ", line 3 holds a NUL byte"}, {3001, ", line 4 holds a NUL byte"}}},
    {"xml_not_xml_at_all", "script.xml", "Action= Configure\n", false, "", "", {}, {{2867, NOT_A_SCRIPT}}},
    {"xml_without_document_element", "script.xml",
     "<?xml version=\"1.0\"?>\n<Other>\n<Action>Configure</Action>\n</Other>\n", false, "", "", {},
     {{2867, NOT_A_SCRIPT}}},
    {"xml_empty_file", "script.xml", "", false, "", "", {}, {{2867, NOT_A_SCRIPT}}},
    {"xml_trailing_garbage", "script.xml",
     "<Config.document><Action>Configure</Action></Config.document> trailing", false, "", "", {},
     {{2867, NOT_A_SCRIPT}}},
};

// Gives each test a directory of its own, so scripts and error files of one test cannot be found
// by another.
class InputFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/fe2-reader-XXXXXX";
        // A fatal failure here keeps the test body from running, so no test writes its files
        // without a directory.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_directory); }

    std::string write(const std::string& name, const std::string& content)
    {
        const std::string path = m_directory + "/" + name;
        // Binary mode keeps carriage returns and line feeds as given, and writing a std::string
        // also writes its NUL bytes. The stream is a temporary that closes at the end of the
        // statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string m_directory;
};

// Compares the collector's entries with the expected ones in order. With an empty list it checks
// that nothing was reported.
void expectErrors(const CError& errors, const std::vector<ExpectedError>& expected)
{
    // Stops before the loop can index past the shorter list. It returns from this function only,
    // so the calling test goes on with its next check.
    ASSERT_EQ(errors.entries().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The code and the text alone would not tell an error from a lesser message.
        EXPECT_TRUE(errors.entries()[i].isError) << i;
        EXPECT_EQ(errors.entries()[i].code, expected[i].code) << i;
        EXPECT_EQ(errors.entries()[i].detail, expected[i].detail) << i;
    }
}

// Every Controller=, Array=, LogicalDrive= and HBA_WW_ID= starts a new thing
// to set; only a setting given twice for one of them is refused, with both
// lines.
TEST_F(InputFileReaderTest, SettingsRepeatOnlyForANewThingToSet)
{
    const std::string script =
        "Controller= Slot 1\nExpandPriority= High\nArray= A\nDrive= 1I:1:1\nLogicalDrive= 1\nRAID= 1\nLogicalDrive= 2\n"
        "RAID= 5\nArray= B\nDrive= 1I:1:2\nLogicalDrive= 3\nRAID= 0\nNPG= 2\nNumberOfParityGroups= 2\n"
        "HBA_WW_ID= 1\nConnectionName= a\nHBA_WW_ID= 2\nConnectionName= b\nHostMode= x\nExpandPriority= Low\n"
        "Controller= Slot 2\nReadCache= 50\nArray= A\nDrive= 1I:1:1\nOnlineSpare= 1I:1:3\nOnlineSpare= 1I:1:4\n"
        "ExpandPriority= Low\n";
    for (const char* name : {"script.ini", "script.xml"}) {
        SCOPED_TRACE(name);
        const bool xml = std::string(name) == "script.xml";
        std::string text = xml ? "<Config.document>\n" : "";
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t equals = line.find('=');
            // Skips the "=" and the one blank after it, so each line of the script must be written
            // with exactly that blank.
            const std::string key = line.substr(0, equals), value = line.substr(equals + 2);
            // Each setting becomes one element on one line, side by side and not nested. Array,
            // logical drive and host must therefore be told apart by order alone, as in the INI
            // form.
            text += xml ? "<" + key + ">" + value + "</" + key + ">\n" : line + "\n";
        }
        text += xml ? "</Config.document>\n" : "";
        // The XML document's start tag takes the first line.
        const int shift = xml ? 1 : 0;
        CError errors(m_directory + "/error.ini");
        InputFileReader reader(write(name, text), errors);
        EXPECT_FALSE(reader.m_readOk);
        // Turns a line number of the INI script into the text expected in the message: 14 stays 14
        // for INI and becomes 15 for XML.
        const auto line = [&](int number) { return std::to_string(number + shift); };
        // Section by section, each in script order.
        expectErrors(errors,
                     {{3029, " Line Number " + line(14) + ", \"NumberOfParityGroups= 2\" sets again what line " +
                                 line(13) + " set for this logical drive"},
                      {3029, " Line Number " + line(20) + ", \"ExpandPriority= Low\" sets again what line " +
                                 line(2) + " set for this controller"},
                      {3029, " Line Number " + line(26) + ", \"OnlineSpare= 1I:1:4\" sets again what line " +
                                 line(25) + " set for this array"}});
    }
}

// A second line of any setting is refused before anything is applied,
// whichever kind of thing it sets: the consumers keep one value of each and
// the other line would be lost without a word.
TEST_F(InputFileReaderTest, ASecondLineOfASettingIsRefusedInEveryKindOfSection)
{
    const std::string head = "Action= Configure\nMethod= Custom\nController= Slot 1\n";
    const std::string array = "Array= A\nDrive= 1I:1:1, 1I:1:2\n";
    const std::string logicalDrive = "LogicalDrive= 1\nRAID= 1\n";
    // Each row gives one setting twice and expects one error that names both lines and the thing
    // set. Equal values are refused like different ones, as the row with Method= Custom twice
    // shows. The message quotes the line as it was written, not in upper case.
    const struct {
        const char* name;
        std::string script;
        std::string detail;
    } rows[] = {
        {"Method", "Action= Configure\nMethod= Custom\nMethod= Auto\nController= Slot 1\n",
         " Line Number 3, \"Method= Auto\" sets again what line 2 set for this script"},
        {"Action after the controller", head + "Action= Reconfigure\n",
         " Line Number 4, \"Action= Reconfigure\" sets again what line 1 set for this script"},
        {"the same Method twice", "Method= Custom\nAction= Configure\nMethod= Custom\n",
         " Line Number 3, \"Method= Custom\" sets again what line 1 set for this script"},
        {"controller firmware", head + "Firmware= a.bin\nFirmware= b.bin\n",
         " Line Number 5, \"Firmware= b.bin\" sets again what line 4 set for this controller"},
        {"controller setting after an array", head + "ReadCache= 25\n" + array + logicalDrive + "ReadCache= 50\n",
         " Line Number 9, \"ReadCache= 50\" sets again what line 4 set for this controller"},
        {"clear with data loss", head + "ClearConfigurationWithDataLoss= No\nClearConfigurationWithDataLoss= Yes\n",
         " Line Number 5, \"ClearConfigurationWithDataLoss= Yes\" sets again what line 4 set for this controller"},
        {"array drive type", head + array + "DriveType= SAS\nDriveType= SATA\n",
         " Line Number 7, \"DriveType= SATA\" sets again what line 6 set for this array"},
        {"logical drive size", head + array + logicalDrive + "Size= 100\nSize= 200\n",
         " Line Number 9, \"Size= 200\" sets again what line 8 set for this logical drive"},
        {"host mode", head + "HBA_WW_ID= 1\nHostMode= Windows\nHostMode= Linux\n",
         " Line Number 6, \"HostMode= Linux\" sets again what line 5 set for this host"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh collector for each row, since entries add up and an error of an earlier row
        // would spoil the count.
        CError errors(m_directory + "/error.ini");
        InputFileReader reader(write("script.ini", row.script), errors);
        EXPECT_FALSE(reader.m_readOk);
        expectErrors(errors, {{3029, row.detail}});
    }
}

// A creation run joins, renumbers and serves no existing drive: such a line in
// its script is refused, not passed over; the same lines in a Reconfigure
// script, and a served drive under a caching logical drive, are read.
TEST_F(InputFileReaderTest, LinesACreationRunWouldPassOverAreRefused)
{
    const std::string configure = "Action= Configure\nMethod= Custom\nController= Slot 1\nArray= A\n";
    const struct {
        const char* name;
        std::string script;
        std::vector<ExpectedError> errors;
    } rows[] = {
        {"join", configure + "Join= B\n",
         {{3029, " Line Number 5, \"Join= B\" is applied by Action= Reconfigure only"}}},
        {"renumber", configure + "LogicalDrive= 1\nRenumber= 3\n",
         {{3029, " Line Number 6, \"Renumber= 3\" is applied by Action= Reconfigure only"}}},
        {"shrink", configure + "LogicalDrive= 1\nShrinkSize= 100\n",
         {{3029, " Line Number 6, \"ShrinkSize= 100\" is applied by Action= Reconfigure only"}}},
        {"served drive under a plain logical drive",
         configure + "LogicalDrive= 1\nRAID= 1\nCachedLogicalDrive= 1\n",
         {{3029, " Line Number 7, \"CachedLogicalDrive= 1\" is applied under a CachingLogicalDrive= line only"}}},
        {"served drive after a caching logical drive",
         configure + "CachingLogicalDrive= 2\nCachedLogicalDrive= 1\nLogicalDrive= 3\nCachedLogicalDrive= 1\n",
         {{3029, " Line Number 8, \"CachedLogicalDrive= 1\" is applied under a CachingLogicalDrive= line only"}}},
        {"served drive under a caching logical drive", configure + "CachingLogicalDrive= 2\nCachedLogicalDrive= 1\n",
         {}},
        {"reconfigure", "Action= Reconfigure\nMethod= Custom\nController= Slot 1\nArray= A\nJoin= B\n"
                        "LogicalDrive= 1\nRenumber= 3\nCachedLogicalDrive= 1\n",
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CError errors(m_directory + "/error.ini");
        InputFileReader reader(write("script.ini", row.script), errors);
        // Reading succeeds exactly when the row expects no error, so a refused line must also fail
        // the script as a whole.
        EXPECT_EQ(reader.m_readOk, row.errors.empty());
        expectErrors(errors, row.errors);
    }
}

// The capture follows each Size with the drive's exact block count as a
// comment; the reader keeps it with that Size, in both forms, and only when
// it comes right after it: a comment after another setting, another comment
// or one without a number is no block count of that Size.
TEST_F(InputFileReaderTest, TheCapturesBlockCountStaysWithItsSize)
{
    struct Row {
        const char* name;
        const char* fileName;
        std::string content;
        // The digits as text, or empty when the comment must not be taken as the block count.
        std::string blocks;
    };
    const std::string ini = "Controller= Slot 1\nArray= A\nLogicalDrive= 1\n";
    const std::string xml = "<Config.document><Controller ID=\"Slot 1\"><Array ID=\"A\"><LogicalDrive ID=\"1\">\n";
    const std::string xmlEnd = "</LogicalDrive></Array></Controller></Config.document>\n";
    // The exact count cannot be worked out from the Size. At 2048 blocks a unit, as in the capture
    // above where 200 goes with 409600, the Size 292968 gives 599998464, which is 1537 short of
    // 600000001. Blank lines and other comments may stand between the two, but not another
    // setting. The word is matched in any case and needs no blank, while 6e8 is refused although
    // it begins with a digit.
    const std::vector<Row> rows = {
        {"IniComment", "a.ini", ini + "Size= 292968\n; SizeBlocks= 600000001\nSectors= 32\n", "600000001"},
        {"IniCommentAfterBlankAndOtherComment", "b.ini", ini + "Size= 292968\n\n; note\n;SIZEBLOCKS=600000001\n",
         "600000001"},
        {"IniCommentAfterAnotherSetting", "c.ini", ini + "Size= 292968\nSectors= 32\n; SizeBlocks= 600000001\n", ""},
        {"IniCommentWithoutANumber", "d.ini", ini + "Size= 292968\n; SizeBlocks= 6e8\n", ""},
        {"IniOtherComment", "e.ini", ini + "Size= 292968\n; Blocks= 600000001\n", ""},
        {"XmlComment", "f.xml", xml + "\t<Size>292968</Size>\n\t\t<!--SizeBlocks= 600000001 -->\n" + xmlEnd,
         "600000001"},
        {"XmlCommentAfterAnotherElement", "g.xml",
         xml + "<Size>292968</Size><Sectors>32</Sectors><!--SizeBlocks= 600000001 -->" + xmlEnd, ""},
        {"XmlOtherComment", "h.xml", xml + "<Size>292968</Size><!-- 600000001 -->" + xmlEnd, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CError errors(m_directory + "/error.ini");
        InputFileReader reader(write(row.fileName, row.content), errors);
        // A comment that is not taken is no error; the script is still read in full.
        EXPECT_TRUE(reader.m_readOk);
        // The section is fetched by index next, so the test must stop here when there is none.
        ASSERT_EQ(reader.getCommandTable().getSectionCount(), 1u);
        const ScriptSection& section = *reader.getCommandTable().getSection(0);
        // Stays null when the section holds no Size, which the check after the loop catches before
        // the pointer is used.
        const ScriptCommand* size = nullptr;
        for (const ScriptCommand* command : section)
            if (command->kind == K::SIZE)
                size = command;
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->value, "292968");
        EXPECT_EQ(size->capturedBlocks, row.blocks);
    }
}

// A script that is not well formed is refused before any element is read, with
// the line of the faulty tag.
TEST_F(InputFileReaderTest, XmlThatIsNotWellFormedIsRefusedWithItsLine)
{
    const std::string path = write("script.xml", "<Config.document>\n<Action>Configure</Action>\n"
                                                 "<Controller ID=\"Slot 2\">\n<Array>a</Array>\n");
    CError errors(m_directory + "/error.ini");
    InputFileReader reader(path, errors);
    EXPECT_FALSE(reader.m_readOk);
    expectErrors(errors, {{2867, ", File: " + path + ". Error at line: 3, <Controller> is never closed"}});
    EXPECT_EQ(reader.getCommandTable().action, "");
    EXPECT_EQ(reader.getCommandTable().getSectionCount(), 0u);
}

// Runs the table of cases through the reader and compares the result in full, down to the line
// number of each command.
TEST_F(InputFileReaderTest, ScriptsGiveTheirCommandsAndErrors)
{
    for (const ReaderCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.fileName, c.content);
        // The case name goes into the error file's name, which keeps the cases apart although many
        // of them use script.ini for the script.
        CError errors(m_directory + "/error-" + c.name + ".ini");
        InputFileReader reader(path, errors);

        EXPECT_EQ(reader.m_readOk, c.readOk);
        expectErrors(errors, c.errors);
        ScriptCommandTable& table = reader.getCommandTable();
        EXPECT_EQ(table.action, c.action);
        EXPECT_EQ(table.method, c.method);
        // Guards the lookups by index below. When it fails it ends the whole test, so the cases
        // after this one are not run.
        ASSERT_EQ(table.getSectionCount(), c.sections.size());
        for (unsigned s = 0; s < c.sections.size(); ++s) {
            const ScriptSection& section = *table.getSection(s);
            ASSERT_EQ(section.size(), c.sections[s].size()) << "section " << s;
            for (size_t i = 0; i < section.size(); ++i) {
                const ExpectedCommand& expected = c.sections[s][i];
                EXPECT_EQ(section[i]->kind, expected.kind) << s << "/" << i;
                EXPECT_EQ(section[i]->value, expected.value) << s << "/" << i;
                // Checked apart from the value because the two differ wherever the grammar
                // upper-cases or replaces a text.
                EXPECT_EQ(section[i]->rawValue, expected.rawValue) << s << "/" << i;
                EXPECT_EQ(section[i]->lineNumber, expected.line) << s << "/" << i;
            }
        }
        // A case must not find the script of the one before it. After a failed assertion the file
        // is left for TearDown.
        std::filesystem::remove(path);
    }
}

TEST_F(InputFileReaderTest, ActionAndMethodChooseTheActioneer)
{
    // One collector serves all three readers, so the check at the end covers them together.
    CError errors(m_directory + "/error.ini");
    // The blank before the "=" and the small letters must not matter to the two questions.
    InputFileReader configure(write("a.ini", "ACTION = configure\nMethod= Custom\n"), errors);
    EXPECT_TRUE(configure.isActionConfigure());
    EXPECT_TRUE(configure.isMethodCustom());

    InputFileReader reconfigure(write("b.ini", "Action= Reconfigure\nMethod= Auto\n"), errors);
    EXPECT_FALSE(reconfigure.isActionConfigure());
    EXPECT_FALSE(reconfigure.isMethodCustom());

    // A script without Action and Method answers false to both questions and reports no error. A
    // false answer therefore does not prove that the script asked for Reconfigure or Auto; a
    // caller that needs to know must look at the table.
    InputFileReader none(write("c.ini", "Array= A\n"), errors);
    EXPECT_FALSE(none.isActionConfigure());
    EXPECT_FALSE(none.isMethodCustom());
    EXPECT_TRUE(errors.entries().empty());
}

TEST_F(InputFileReaderTest, UnreadableScriptsAreErrorsInBothForms)
{
    struct Unreadable {
        const char* name;
        std::string path;
    };
    // A directory with a script's name exists and has the right extension, so looking for the path
    // alone would not reject it.
    std::filesystem::create_directory(m_directory + "/folder.xml");
    std::filesystem::create_directory(m_directory + "/folder.ini");
    const Unreadable cases[] = {
        {"missing_ini", m_directory + "/missing.ini"},
        {"missing_xml", m_directory + "/missing.xml"},
        {"directory_ini", m_directory + "/folder.ini"},
        {"directory_xml", m_directory + "/folder.xml"},
    };
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.name);
        CError errors(m_directory + "/error.ini");
        InputFileReader reader(c.path, errors);
        EXPECT_FALSE(reader.m_readOk);
        expectErrors(errors, {{2867, ". Error at line: 0"}});
        EXPECT_EQ(reader.getCommandTable().getSectionCount(), 0u);
    }
}

// Far deeper than the reader takes: the file is refused with its name, not walked.
TEST_F(InputFileReaderTest, DeeplyNestedXmlIsRefusedWithTheFileName)
{
    // Fifty times the depth of 1000 named in the message. A walk that called itself once for each
    // level could run out of stack on such a file.
    constexpr int LEVELS = 50000;
    std::string text = "<?xml version=\"1.0\"?>\n<Config.document>\n";
    for (int i = 0; i < LEVELS; ++i)
        text += "<a>";
    // The elements are closed again so that the text is well formed and depth is the only ground
    // for refusing it.
    for (int i = 0; i < LEVELS; ++i)
        text += "</a>";
    const std::string path = write("deep.xml", text + "\n</Config.document>\n");
    CError errors(m_directory + "/error.ini");
    InputFileReader reader(path, errors);
    EXPECT_FALSE(reader.m_readOk);
    expectErrors(errors, {{2867, ", File: " + path + ". Its elements are nested more than 1000 deep"}});
    EXPECT_EQ(reader.getCommandTable().getSectionCount(), 0u);
}

// Needs no fixture, as the form is decided from the name alone and no file has to exist.
TEST(InputFileReaderNameTest, XmlFormIsChosenByTheExtension)
{
    struct NameCase {
        const char* path;
        bool xml;
    };
    // Only the last extension counts, so a.xml.ini is no XML script. A name that is nothing but
    // .xml has no extension, because its leading dot begins the name itself, and it is read in the
    // INI form.
    const NameCase cases[] = {
        {"a.xml", true}, {"a.XML", true}, {"script.Xml", true}, {"dir/a.xMl", true},
        {".xml", false}, {".XML", false}, {"xml", false}, {"a.xml.ini", false},
        {"a.ini", false}, {"axml", false}, {"", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(InputFileReader::isXmlFileName(c.path), c.xml) << c.path;
}

}  // namespace

}  // namespace script_reader_test
