// Scripts that flash controller firmware, run with the program against the
// stand-in: the commands a flash sends, the images the program refuses before
// sending anything, the images the controller refuses, a transfer that fails
// half-way, and a power loss in the flash; each proven by the error file, the
// exit status, the command log and a capture, before and after a restart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"
#include "testing/firmware_test_image.h"

namespace firmware_flash_script_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const char FIXTURE[] = "flash_controller.json";
// The exit status is the low byte of the last error's number.
constexpr int EXIT_FIRMWARE_UPDATE_FAILED = 3032 & 0xFF;
const char CONTEXT[] = "\tController VXW Brivane RC Orvante, SLOT 1";

std::string script(const std::string& image)
{
    return "Action= Configure\nMethod= Custom\nController= SLOT 1\nFIRMWARE= " + image + "\n";
}

// The flash family's commands in the log, in order, as "opcode param dlen".
std::vector<std::string> flashCommands(const std::string& log)
{
    static const std::regex FLASH(" opcode=(0x(?:98|99|D2|D3|F7)) param=(0x[0-9A-F]+) .* dlen=([0-9]+)");
    std::vector<std::string> commands;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch what;
        if (std::regex_search(line, what, FLASH))
            commands.push_back(what[1].str() + " " + what[2].str() + " " + what[3].str());
    }
    return commands;
}

bool sendsAnyFlashCommand(const std::string& log)
{
    return !flashCommands(log).empty();
}

class FirmwareFlashScript : public program_test::StandInTest {
protected:
    void TearDown() override
    {
        ::unsetenv("KRNVXM_POWER_CYCLE");
        program_test::StandInTest::TearDown();
    }

    ScriptRun flash(const std::string& image, bool fresh = true)
    {
        writeFile(m_folder.file("in.ini"), script(image));
        if (fresh)
            return program_test::runOnFixture(m_folder, FIXTURE, {"-i", "in.ini"});
        return program_test::runInFolder(m_folder, {"-i", "in.ini"});
    }

    // The firmware version a capture of the current state shows.
    std::string capturedVersion(bool restarted)
    {
        if (restarted)
            ::setenv("KRNVXM_POWER_CYCLE", "1", 1);
        const ScriptRun capture = program_test::runInFolder(m_folder, {"-c", "out.ini"});
        ::unsetenv("KRNVXM_POWER_CYCLE");
        EXPECT_EQ(capture.status, 0);
        std::smatch what;
        const std::string text = readFile(m_folder.file("out.ini"));
        static const std::regex VERSION("FirmwareVersion ([^\r\n]+)");
        return std::regex_search(text, what, VERSION) ? what[1].str() : "none";
    }

    void writeImage(const std::string& name, const std::vector<std::uint8_t>& image)
    {
        writeFile(m_folder.file(name), FirmwareTestImage::asText(image));
    }

    TemporaryDirectory m_folder;
};

TEST_F(FirmwareFlashScript, AGoodImageIsSentInChunksAndRunsAfterARestart)
{
    writeImage("fw.bin", FirmwareTestImage::build("1.10", 40000));
    const ScriptRun run = flash("fw.bin");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("Warning: (4005)"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    // 40,000 bytes: two whole chunks and 7,232 bytes; index and count in the
    // parameter's low bytes.
    const std::vector<std::string> expected = {
        "0x98 0x00000000 0",     "0xD3 0x00000000 0",    "0xD2 0x00000301 16384", "0xD2 0x00000302 16384",
        "0xD2 0x00000303 7232", "0xF7 0x00000000 0",    "0x99 0x00000000 0",
    };
    EXPECT_EQ(flashCommands(run.log), expected);
    EXPECT_EQ(capturedVersion(false), "1.00");
    EXPECT_EQ(capturedVersion(true), "1.10");
    EXPECT_EQ(capturedVersion(false), "1.10") << "the restarted controller stays on the new firmware";
}

TEST_F(FirmwareFlashScript, FilesThatHoldNoImageAreRefusedBeforeAnyCommand)
{
    writeFile(m_folder.file("empty.bin"), "");
    ASSERT_EQ(::mkdir(m_folder.file("folder").c_str(), 0700), 0);
    // A sparse file one byte over the cap: its length is what is refused.
    writeFile(m_folder.file("huge.bin"), "");
    ASSERT_EQ(::truncate(m_folder.file("huge.bin").c_str(), 64 * 1024 * 1024 + 1), 0);
    struct Row {
        const char* name;
        const char* file;
        bool fileError;  // 3031 before 3032
    };
    const Row rows[] = {
        {"empty file", "empty.bin", false},
        {"a folder", "folder", true},
        {"over the cap", "huge.bin", true},
        {"missing file", "missing.bin", true},
    };
    for (const Row& row : rows) {
        const ScriptRun run = flash(row.file);
        EXPECT_EQ(run.status, EXIT_FIRMWARE_UPDATE_FAILED) << row.name;
        EXPECT_NE(run.errors.find("ERROR: (3032) Firmware Update Failed"), std::string::npos) << row.name << run.errors;
        EXPECT_EQ(run.errors.find("(3031)") != std::string::npos, row.fileError) << row.name << run.errors;
        EXPECT_FALSE(sendsAnyFlashCommand(run.log)) << row.name;
    }
    // Without 3031 before it, 3032 itself says what was wrong with the file.
    EXPECT_EQ(flash("empty.bin").errors, "ERROR: (3032) Firmware Update Failed, Filename = \"empty.bin\" holds no "
                                         "image; nothing was sent to the controller" +
                                             std::string(CONTEXT) + "\n");
}

TEST_F(FirmwareFlashScript, ImagesTheControllerRefusesFailAndLeaveTheOldFirmware)
{
    std::vector<std::uint8_t> damaged = FirmwareTestImage::build("1.10", 40000);
    damaged[30000] ^= 0x01;
    writeImage("damaged.bin", damaged);
    writeImage("other-board.bin", FirmwareTestImage::build("1.10", 40000, 0x15900102));
    writeImage("fw.bin", FirmwareTestImage::build("1.10", 40000));
    // The header's own faults: each is the controller's to find, as the
    // program never judges an image's content.
    const std::vector<std::uint8_t> good = FirmwareTestImage::build("1.10", 40000);
    std::vector<std::uint8_t> shortHeader(good.begin(), good.begin() + 40);
    writeImage("short-header.bin", shortHeader);
    std::vector<std::uint8_t> badMagic = good;
    badMagic[0] = 'X';
    FirmwareTestImage::sealHeader(badMagic);
    writeImage("bad-magic.bin", badMagic);
    std::vector<std::uint8_t> format2 = good;
    FirmwareTestImage::putLe32(format2, 8, 2);
    FirmwareTestImage::sealHeader(format2);
    writeImage("format-2.bin", format2);
    std::vector<std::uint8_t> headerCrc = good;
    headerCrc[13] ^= 0x01;
    writeImage("header-crc.bin", headerCrc);
    std::vector<std::uint8_t> lengthField = good;
    FirmwareTestImage::putLe32(lengthField, 20, 39937);
    FirmwareTestImage::sealHeader(lengthField);
    writeImage("length-field.bin", lengthField);
    writeImage("cut-short.bin", std::vector<std::uint8_t>(good.begin(), good.end() - 1));
    struct Row {
        const char* name;
        const char* file;
        const char* faults;
        std::vector<std::string> opcodes;
        // The qualifier of the controller's flash error (sense 5/2C): which of
        // its checks the image failed.
        const char* qualifier;
    };
    const std::vector<std::string> refusedFlash = {"0x98", "0xD3", "0xD2", "0xD2", "0xD2", "0xF7", "0x99"};
    const Row rows[] = {
        {"a header cut short", "short-header.bin", nullptr, {"0x98", "0xD3", "0xD2", "0xF7", "0x99"}, "0x02"},
        {"bad magic", "bad-magic.bin", nullptr, refusedFlash, "0x03"},
        {"another format version", "format-2.bin", nullptr, refusedFlash, "0x05"},
        {"header CRC", "header-crc.bin", nullptr, refusedFlash, "0x04"},
        {"a length field one byte short of the body", "length-field.bin", nullptr, refusedFlash, "0x06"},
        {"a body one byte short", "cut-short.bin", nullptr, refusedFlash, "0x06"},
        {"body CRC", "damaged.bin", nullptr, refusedFlash, "0x07"},
        {"another board", "other-board.bin", nullptr, refusedFlash, "0x08"},
        {"a chunk damaged on its way", "fw.bin", R"([{"opcode": "0xD2", "nth": 2, "corrupt_data": true}])",
         refusedFlash, "0x07"},
        // The collected part is freed and background activity resumed.
        {"chunk 2 refused", "fw.bin",
         R"([{"opcode": "0xD2", "nth": 2, "command_status": "0xFF", "sense_key": 5, "asc": "0x2C"}])",
         {"0x98", "0xD3", "0xD2", "0xD2", "0xD3", "0x99"}, "0x00"},
    };
    for (const Row& row : rows) {
        if (row.faults != nullptr)
            ::setenv("KRNVXM_FAULTS", row.faults, 1);
        const ScriptRun run = flash(row.file);
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_EQ(run.status, EXIT_FIRMWARE_UPDATE_FAILED) << row.name << run.errors;
        // The one entry names the file, the controller's refusal in words and
        // the sense it answered with.
        EXPECT_EQ(run.errors, std::string("ERROR: (3032) Firmware Update Failed, Filename = \"") + row.file +
                                  "\", the controller refused it, status: device flash error, the controller "
                                  "answered sense key 5 (illegal request), ASC 0x2C, ASCQ " +
                                  row.qualifier + CONTEXT + "\n")
            << row.name;
        std::vector<std::string> opcodes;
        for (const std::string& command : flashCommands(run.log))
            opcodes.push_back(command.substr(0, 4));
        EXPECT_EQ(opcodes, row.opcodes) << row.name;
        const std::string state = readFile(m_folder.file("state.json"));
        EXPECT_EQ(state.find("\"1.10\""), std::string::npos) << row.name << ": no bank holds the image";
    }
    EXPECT_EQ(capturedVersion(true), "1.00");
}

TEST_F(FirmwareFlashScript, APowerLossInTheFlashKillsTheRunAndTheControllerKeepsItsFirmware)
{
    writeImage("fw.bin", FirmwareTestImage::build("1.10", 40000));
    writeFile(m_folder.file("in.ini"), script("fw.bin"));
    program_test::useFixture(FIXTURE);
    program_test::keepStandInFilesIn(m_folder);
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0xF7", "power_loss": true}])", 1);
    const program_test::Outcome killed = program_test::runProgram({"-i", "in.ini"}, m_folder.path());
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_FALSE(killed.exited);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_NE(readFile(m_folder.file("state.json")).find("\"incomplete\""), std::string::npos);
    // The killed run could not release its single-instance lock.
    ::sem_unlink(APP_LOCK_NAME);

    EXPECT_EQ(capturedVersion(true), "1.00");
    const ScriptRun again = flash("fw.bin", false);
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(capturedVersion(true), "1.10");
}

#endif

}  // namespace

}  // namespace firmware_flash_script_test
