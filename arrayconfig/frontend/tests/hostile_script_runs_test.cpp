// Scripts as careless or hostile hands write them, run with the program against the
// driver-library stand-in: a NUL byte inside a line, XML nested far deeper than any
// script, an element the grammar does not know, a folder named as the script, a
// connection name longer than the controller keeps, XML that is not well formed, a
// setting given twice for one array or logical drive, a line that lost its "=", a
// script without settings. Each is refused with an error that names the line, the
// file or the name, and nothing reaches a controller. A
// script saved with a UTF-8 byte-order mark applies as written; the captures on the
// state file are the proof.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "script_process.h"

namespace hostile_script_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::ScriptRun;
using program_test::writeFile;

// The exit status is the low byte of the last error's number.
constexpr int EXIT_INVALID_COMMAND = 3001 & 0xFF;
constexpr int EXIT_INPUT_FILE = 2867 & 0xFF;
constexpr int EXIT_OUT_OF_ORDER = 3029 & 0xFF;
constexpr int EXIT_INVALID_METHOD = 2818 & 0xFF;

const char* const CREATION_FIXTURE = "creation_controller.json";
const std::string MIRROR_HEADER = "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\n";
const std::string MIRROR_TAIL = "LogicalDrive= 1\nRAID= 1\nSize= 1000\n";
const std::string MIRROR = MIRROR_HEADER + "Drive= 1I:1:1, 1I:1:2\n" + MIRROR_TAIL;
// The same mirror in XML, one element a line: the array's start tag is line 6,
// its drives line 7, the logical drive's lines 8 to 11.
const std::string XML_MIRROR_HEAD = "<?xml version=\"1.0\"?>\n<Config.document>\n<Action>Configure</Action>\n"
                                    "<Method>Custom</Method>\n<Controller ID=\"SLOT 1\">\n";
const std::string XML_MIRROR_DRIVE = "<Drive>1I:1:1, 1I:1:2</Drive>\n";
const std::string XML_MIRROR_LOGICAL_DRIVE =
    "<LogicalDrive ID=\"1\">\n<RAID>1</RAID>\n<Size>1000</Size>\n</LogicalDrive>\n";
const std::string XML_MIRROR_TAIL = "</Array>\n</Controller>\n</Config.document>\n";
const std::string XML_MIRROR =
    XML_MIRROR_HEAD + "<Array ID=\"A\">\n" + XML_MIRROR_DRIVE + XML_MIRROR_LOGICAL_DRIVE + XML_MIRROR_TAIL;

// 50,000 levels: the depth that overflowed the stack of the optimised program.
std::string deeplyNestedScript()
{
    constexpr int LEVELS = 50000;
    std::string text = "<?xml version=\"1.0\"?>\n<Config.document>\n<Action>Configure</Action>\n";
    for (int i = 0; i < LEVELS; ++i)
        text += "<a>";
    for (int i = 0; i < LEVELS; ++i)
        text += "</a>";
    return text + "\n</Config.document>\n";
}

bool writesAnything(const std::string& log)
{
    return log.find(" dir=out") != std::string::npos;
}

class HostileScriptRuns : public program_test::ScriptFolderTest {
protected:
    HostileScriptRuns() : ScriptFolderTest(CREATION_FIXTURE) {}

    ScriptRun apply(const std::string& fileName, const std::string& script)
    {
        writeFile(m_directory.file(fileName), script);
        return program_test::runInFolder(m_directory, {"-i", fileName});
    }

    // The capture holds the mirror of MIRROR and XML_MIRROR.
    void expectMirrorMade()
    {
        const std::string captured = capture();
        EXPECT_NE(captured.find("\nArray= A\n"), std::string::npos) << captured;
        EXPECT_NE(captured.find("\nDrive= 1I:1:1, 1I:1:2\n"), std::string::npos) << captured;
        // Size= 1000 asks 2,048,000 blocks; the mirror is made of whole cylinders of
        // 255 heads by 32 sectors (8,160 blocks): 250 of them, 2,040,000 blocks, 996 MB.
        EXPECT_NE(captured.find("\nLogicalDrive= 1\nRAID= 1\nSize= 996\n; SizeBlocks= 2040000\n"), std::string::npos)
            << captured;
    }
};

TEST_F(HostileScriptRuns, RefusedScriptsNameTheirFaultAndChangeNothing)
{
    ASSERT_EQ(::mkdir(m_directory.file("folder.ini").c_str(), 0700), 0);
    writeFile(m_directory.file("empty.ini"), "");
    struct Row {
        const char* name;
        const char* fileName;
        std::string script;  // none: the file is there already
        int status;
        std::string errors;
    };
    const Row rows[] = {
        {"a NUL byte inside a drive list", "script.ini",
         MIRROR_HEADER + "Drive= 1I:1:1, 1I:1:2" + std::string(1, '\0') + ", 1I:1:3, 1I:1:4\n" + MIRROR_TAIL,
         EXIT_INVALID_COMMAND,
         "ERROR: (3001) Invalid Command, line 5: \"DRIVE= 1I:1:1, 1I:1:2\\0, 1I:1:3, 1I:1:4\" holds a NUL byte\n"},
        {"elements nested 50,000 deep", "deep.xml", deeplyNestedScript(), EXIT_INPUT_FILE,
         "ERROR: (2867) Failure parsing input file, File: deep.xml. Its elements are nested more than 1000 deep\n"},
        {"an XML element the grammar does not know, on its line", "script.xml",
         "<?xml version=\"1.0\"?>\n<Config.document>\n<Action>Configure</Action>\n<Method>Custom</Method>\n"
         "<Controller ID=\"SLOT 1\">\n\t<Array ID=\"A\">\n\t\t<Drive>1I:1:1, 1I:1:2</Drive>\n"
         "\t\t<Colour>Blue</Colour>\n\t</Array>\n</Controller>\n</Config.document>\n",
         EXIT_INVALID_COMMAND, "ERROR: (3001) Invalid Command, line 8: \"COLOUR= BLUE\"\n"},
        {"a folder named as the script", "folder.ini", "", EXIT_INPUT_FILE,
         "ERROR: (2867) Failure opening input file, File: folder.ini\n"},
        {"XML whose end tags cross", "script.xml",
         XML_MIRROR_HEAD + "<Array ID=\"A\">\n" + XML_MIRROR_DRIVE +
             "<LogicalDrive ID=\"1\">\n<RAID>1</Size>\n<Size>1000</RAID>\n</LogicalDrive>\n" + XML_MIRROR_TAIL,
         EXIT_INPUT_FILE,
         "ERROR: (2867) Failure parsing input file, File: script.xml. Error at line: 9, the end tag </Size> "
         "does not close <RAID>\n"},
        {"XML with two root elements", "script.xml", XML_MIRROR + "<Config.document>\n</Config.document>\n",
         EXIT_INPUT_FILE,
         "ERROR: (2867) Failure parsing input file, File: script.xml. Error at line: 15, a second root element "
         "<Config.document>; a script is one element\n"},
        // The Config.document element is there: the declaration, whose quoted
        // file name the reader cannot follow, is what keeps it from being read.
        {"an XML script with a DOCTYPE that names its file", "script.xml",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE Config.document SYSTEM \"config.dtd\">\n" +
             XML_MIRROR.substr(XML_MIRROR.find("<Config.document>")),
         EXIT_INPUT_FILE,
         "ERROR: (2867) Failure parsing input file, File: script.xml. Error at line: 2, the program does not read "
         "the <!DOCTYPE declaration, which keeps the Config.document element after it from being read; remove the "
         "declaration\n"},
        // Opened and read whole: the file is there, its content is cut short.
        {"an XML script cut short", "script.xml", XML_MIRROR.substr(0, XML_MIRROR.find("</Array>")), EXIT_INPUT_FILE,
         "ERROR: (2867) Failure parsing input file, File: script.xml. Error at line: 6, <Array> is never closed\n"},
        {"an XML attribute given twice", "script.xml",
         XML_MIRROR_HEAD + "<Array ID=\"A\" ID=\"B\">\n" + XML_MIRROR_DRIVE + XML_MIRROR_LOGICAL_DRIVE +
             XML_MIRROR_TAIL,
         EXIT_INPUT_FILE,
         "ERROR: (2867) Failure parsing input file, File: script.xml. Error at line: 6, the attribute ID is given "
         "twice in <Array>\n"},
        {"a second Drive= line in one array", "script.ini",
         MIRROR_HEADER + "Drive= 1I:1:1, 1I:1:2\nDrive= 1I:1:3, 1I:1:4\n" + MIRROR_TAIL, EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 6, \"Drive= 1I:1:3, 1I:1:4\" sets again what "
         "line 5 set for this array\n"},
        {"a second RAID= and Size= in one logical drive", "script.ini",
         MIRROR + "RAID= 0\nSize= 2000\n", EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 9, \"RAID= 0\" sets again what line 7 set for "
         "this logical drive\n"
         "ERROR: (3029) Invalid or out of order Command. Line Number 10, \"Size= 2000\" sets again what line 8 set "
         "for this logical drive\n"},
        {"a second Drive element in one XML array", "script.xml",
         XML_MIRROR_HEAD + "<Array ID=\"A\">\n" + XML_MIRROR_DRIVE + "<Drive>1I:1:3, 1I:1:4</Drive>\n" +
             XML_MIRROR_LOGICAL_DRIVE + XML_MIRROR_TAIL,
         EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 8, \"Drive= 1I:1:3, 1I:1:4\" sets again what "
         "line 7 set for this array\n"},
        {"a second Method element in XML", "script.xml",
         "<?xml version=\"1.0\"?>\n<Config.document>\n<Action>Configure</Action>\n<Method>Custom</Method>\n"
         "<Method>Auto</Method>\n<Controller ID=\"SLOT 1\">\n<Array ID=\"A\">\n" + XML_MIRROR_DRIVE +
             XML_MIRROR_LOGICAL_DRIVE + XML_MIRROR_TAIL,
         EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 5, \"Method= Auto\" sets again what line 4 "
         "set for this script\n"},
        {"a second controller setting", "script.ini",
         MIRROR + "ReadCache= 10\nReadCache= 90\n",
         EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 10, \"ReadCache= 90\" sets again what line 9 "
         "set for this controller\n"},
        {"a second host mode of one host", "script.ini",
         MIRROR +
             "HBA_WW_ID= 50060B0000C26204\nHostMode= Windows\nHostMode= Linux\n",
         EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 11, \"HostMode= Linux\" sets again what line 10 "
         "set for this host\n"},
        // A creation run would pass these over and report success.
        {"a Join= in a Configure script", "script.ini",
         MIRROR_HEADER + "Drive= 1I:1:1, 1I:1:2\nJoin= B\n" + MIRROR_TAIL, EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 6, \"Join= B\" is applied by Action= "
         "Reconfigure only\n"},
        {"a Renumber= in a Configure script", "script.ini",
         MIRROR + "Renumber= 2\n", EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 9, \"Renumber= 2\" is applied by Action= "
         "Reconfigure only\n"},
        {"a ShrinkSize= in a Configure script", "script.ini",
         MIRROR + "ShrinkSize= 100\n", EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 9, \"ShrinkSize= 100\" is applied by Action= "
         "Reconfigure only\n"},
        {"a CachedLogicalDrive= under a plain logical drive", "script.ini",
         MIRROR + "CachedLogicalDrive= 1\n", EXIT_OUT_OF_ORDER,
         "ERROR: (3029) Invalid or out of order Command. Line Number 9, \"CachedLogicalDrive= 1\" is applied under "
         "a CachingLogicalDrive= line only\n"},
        {"a line that lost its =", "script.ini", MIRROR_HEADER + "Drive 1I:1:1, 1I:1:2\n" + MIRROR_TAIL,
         EXIT_INVALID_COMMAND, "ERROR: (3001) Invalid Command, line 5: \"Drive 1I:1:1, 1I:1:2\" has no \"=\"\n"},
        // It names no Action=, so no Reconfigure either.
        {"an empty script", "empty.ini", "", EXIT_INVALID_METHOD,
         "ERROR: (2818) Invalid Method, the script holds no settings\n"},
        {"a script of comments alone", "comments.ini", "; Date captured: today\n\n; nothing else\n",
         EXIT_INVALID_METHOD, "ERROR: (2818) Invalid Method, the script holds no settings\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        const ScriptRun refused = row.script.empty() ? program_test::runInFolder(m_directory, {"-i", row.fileName})
                                                     : apply(row.fileName, row.script);
        EXPECT_EQ(refused.status, row.status);
        EXPECT_EQ(refused.errors, row.errors);
        EXPECT_FALSE(writesAnything(refused.log)) << refused.log;
        EXPECT_FALSE(refused.stateWritten);
    }
    // Nothing was built: the controller still has no array.
    EXPECT_EQ(capture().find("Array= "), std::string::npos);
}

// The refusal of a DOCTYPE the reader cannot follow names the line of the
// declaration; with that line removed, as the entry says, the script is the
// mirror and makes it.
TEST_F(HostileScriptRuns, AScriptWithoutTheDoctypeItWasRefusedForApplies)
{
    const std::string doctype = "<!DOCTYPE Config.document SYSTEM \"config.dtd\">\n";
    const std::string script = "<?xml version=\"1.0\"?>\n" + doctype +
                               XML_MIRROR.substr(XML_MIRROR.find("<Config.document>"));
    const ScriptRun refused = apply("script.xml", script);
    ASSERT_EQ(refused.status, EXIT_INPUT_FILE) << refused.errors;
    const std::string line = "Error at line: ";
    const std::size_t at = refused.errors.find(line);
    ASSERT_NE(at, std::string::npos) << refused.errors;
    const int number = std::atoi(refused.errors.c_str() + at + line.size());
    std::string without;
    std::size_t start = 0;
    for (int current = 1; start < script.size(); ++current) {
        const std::size_t end = script.find('\n', start) + 1;
        if (current != number)
            without += script.substr(start, end - start);
        start = end;
    }
    EXPECT_EQ(without.find("DOCTYPE"), std::string::npos) << without;
    const ScriptRun applied = apply("script.xml", without);
    ASSERT_EQ(applied.status, 0) << applied.errors;
    expectMirrorMade();
}

// Saved with carriage returns alone, a script that opens with a comment, as
// every capture does, still holds its settings: the mirror is made.
TEST_F(HostileScriptRuns, AScriptSavedWithCarriageReturnsAloneAppliesAsWritten)
{
    std::string script = "; Date captured: today\n" + MIRROR;
    std::replace(script.begin(), script.end(), '\n', '\r');
    const ScriptRun applied = apply("script.ini", script);
    ASSERT_EQ(applied.status, 0) << applied.errors;
    expectMirrorMade();
}

TEST_F(HostileScriptRuns, ScriptsSavedWithAByteOrderMarkApplyAsWritten)
{
    const std::string mark = "\xEF\xBB\xBF";
    struct Row {
        const char* name;
        const char* fileName;
        std::string script;
    };
    const Row rows[] = {
        {"INI", "script.ini", mark + MIRROR},
        {"XML", "script.xml", mark + XML_MIRROR},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        const ScriptRun applied = apply(row.fileName, row.script);
        ASSERT_EQ(applied.status, 0) << applied.errors;
        expectMirrorMade();
    }
}

// host_access_storage_system.json: db01 (...D6) is named in the server-name table,
// whose name field holds 16 bytes.
TEST_F(HostileScriptRuns, AConnectionNameLongerThanItsFieldIsRefusedAndOneThatFitsIsKeptWhole)
{
    const std::string header = "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\n"
                               "HBA_WW_ID= 5001438001A2B3D6\n";
    const std::string halcyon = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00";
    program_test::useFixture("host_access_storage_system.json");

    const ScriptRun refused = apply("script.ini", header + "ConnectionName= web-frontend-production-cluster-node-0001\n");
    EXPECT_EQ(refused.status, 3021 & 0xFF);
    EXPECT_EQ(refused.errors, "ERROR: (3021) Invalid connection name. \"web-frontend-production-cluster-node-0001\" "
                              "is longer than the 16 characters a connection name can hold." +
                                  halcyon + "\n");
    EXPECT_FALSE(writesAnything(refused.log)) << refused.log;
    EXPECT_FALSE(refused.stateWritten);
    EXPECT_NE(capture().find("\nHBA_WW_ID= 5001438001A2B3D6\nConnectionName= db01\n"), std::string::npos);

    const ScriptRun applied = apply("script.ini", header + "ConnectionName= web-frontend-pro\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    EXPECT_NE(capture().find("\nHBA_WW_ID= 5001438001A2B3D6\nConnectionName= web-frontend-pro\n"),
              std::string::npos);
}

#endif

}  // namespace

}  // namespace hostile_script_runs_test
