// Enclosure-processor firmware flashed on the tree the program's own
// discovery builds with the test start-up list, each run in a fresh process
// on one state file: the processor is found, flashed by product from its
// controller or by itself, reset, waited for and looked for again; later runs
// find it away until its wait has passed and then on the version the image
// carries, or on its old one when the image was refused. The oracles are the
// stand-in's command log (WRITE BUFFER CDBs worked out by hand from the image
// and chunk sizes), its clock and its kept firmware.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "commands/firmware_download.h"
#include "core/operation_buffers.h"
#include "operations/flash/flash_sep_threads.h"
#include "testing/firmware_test_image.h"
#include "test_build_runs.h"

namespace sep_flash_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::RunDevice;

const char FIXTURE[] = "sep_flash_controller.json";
const char SEP[] = "ATTR_VALUE_TYPE_SEP";
const char CONTROLLER[] = "ATTR_VALUE_TYPE_ARRAY_CONTROLLER";
const char FLASH[] = "OPERATION_WRITE_FLASH_SEP_FIRMWARE";
constexpr std::uint32_t KEPT_BOARD = 0x005E0023;
// The stand-in's clock when a row starts; the processor is away for 30 s
// after a reset.
constexpr long START_CLOCK = 1000;
constexpr long AWAY_SECONDS = 30;

// An image of the kept processor's format: 9,000 bytes go as 4,096 + 4,096
// + 808.
std::vector<std::uint8_t> sepImage(std::uint32_t board)
{
    std::vector<std::uint8_t> image = FirmwareTestImage::build("3.10", 9000, board);
    std::memcpy(image.data(), "KVSPIMG1", 8);
    FirmwareTestImage::sealHeader(image);
    return image;
}

// The operation's waits advance the stand-in's clock, as the time a real
// wait takes would, and are recorded; the transfer's own pauses are skipped.
std::vector<int> g_sfrWaits;
void sfrAdvanceClock(int milliseconds)
{
    g_sfrWaits.push_back(milliseconds);
    const char* now = std::getenv("KRNVXM_CLOCK");
    const long seconds = (now != nullptr ? std::atol(now) : 0) + milliseconds / 1000;
    ::setenv("KRNVXM_CLOCK", std::to_string(seconds).c_str(), 1);
}
void sfrNoPause(int) {}

void setClock(long seconds)
{
    ::setenv("KRNVXM_CLOCK", std::to_string(seconds).c_str(), 1);
}

// The firmware revision of each processor the run's tree holds, or "none".
std::string processors(const RunDevice& root)
{
    std::string text;
    for (const RunDevice& sep : program_test::devicesOfType(root, SEP))
        text += (text.empty() ? "" : "; ") + program_test::textOf(sep, "ATTR_NAME_FIRMWARE_REVISION");
    return text.empty() ? "none" : text;
}

// A status, and for a list the status and additional status of each entry.
std::string outcomeText(const std::string& status, const Core::OperationReturn& result)
{
    if (!result.hasAttribute("ATTR_NAME_OPERATION_RETURN_LIST"))
        return status;
    const Core::AttributeValue listed = result.getAttribute("ATTR_NAME_OPERATION_RETURN_LIST");
    const auto* failed = listed.getValue().get<Common::list<Core::OperationReturn>>();
    std::string text = status;
    if (failed != nullptr)
        for (const Core::OperationReturn& one : *failed)
            text += " [" + std::string(one.getValueString("ATTR_NAME_STATUS").c_str()) + " " +
                    (one.hasAttribute("ATTR_NAME_ADDITIONAL_STATUS")
                         ? one.getValueString("ATTR_NAME_ADDITIONAL_STATUS").c_str()
                         : "-") +
                    "]";
    return text;
}

// The flash performed by name on the first device of the target type, the
// image registered for the call: "revision-before | outcome | waits".
std::string flashStep(const RunDevice& root, const char* target, std::uint32_t board, const char* rescanDelay)
{
    Operations::setSEPFlashSleep(&sfrAdvanceClock);
    FlashSEPFirmware::setPause(&sfrNoPause);
    const std::string before = processors(root);
    const std::vector<RunDevice> seps = program_test::devicesOfType(root, SEP);
    const std::vector<std::uint8_t> image = sepImage(board);
    const Core::OperationBuffers::Registration registered(image.data(), image.size());
    std::vector<std::pair<const char*, std::string>> arguments = {
        {"ATTR_NAME_BUFFER_ADDRESS", std::to_string(reinterpret_cast<std::uintptr_t>(image.data()))},
        {"ATTR_NAME_BUFFER_SIZE", std::to_string(image.size())}};
    if (std::strcmp(target, CONTROLLER) == 0 && !seps.empty())
        arguments.emplace_back("ATTR_NAME_PRODUCT_ID", program_test::textOf(seps.front(), "ATTR_NAME_PRODUCT_ID"));
    if (rescanDelay != nullptr)
        arguments.emplace_back("ATTR_NAME_RESCAN_DELAY", rescanDelay);
    const std::vector<RunDevice> targets = program_test::devicesOfType(root, target);
    Core::OperationReturn result;
    const std::string status =
        program_test::performByName(targets.empty() ? RunDevice() : targets.front(), FLASH, arguments, &result);
    std::string waits;
    for (const int wait : g_sfrWaits)
        waits += std::to_string(wait) + " ";
    return before + " | " + outcomeText(status, result) + " | " + waits;
}

class SEPFlashRuns : public program_test::TestBuildRuns {
protected:
    void TearDown() override
    {
        ::unsetenv("KRNVXM_CLOCK");
        program_test::TestBuildRuns::TearDown();
    }

    // The flash family's commands of the log, in order: BMIC pause and
    // resume as "opcode param", WRITE BUFFER as "CDB data-length".
    std::vector<std::string> flashCommands(const std::string& log)
    {
        static const std::regex BMIC(" opcode=(0x(?:98|99)) param=(0x[0-9A-F]+)");
        static const std::regex WRITE_BUFFER(" cdb=(3B[0-9A-F]+) .*?dlen=([0-9]+)");
        std::vector<std::string> found;
        std::istringstream lines(program_test::readFile(log));
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (line.find("entry=control") == std::string::npos)
                continue;
            if (std::regex_search(line, match, BMIC) || std::regex_search(line, match, WRITE_BUFFER))
                found.push_back(match[1].str() + " " + match[2].str());
        }
        return found;
    }
};

TEST_F(SEPFlashRuns, AFlashedProcessorComesBackOnItsNewVersionOnceItsWaitHasPassed)
{
    const std::string PAUSE = "0x98 0x00000001";
    const std::string RESUME = "0x99 0x00000001";
    const std::vector<std::string> CHUNKS = {"3B0E0000000000100000 4096", "3B0E0000100000100000 4096",
                                             "3B0E0000200000032800 808"};
    const std::string RESET = "3B0F0000000000000000 0";
    auto sent = [&](std::vector<std::string> middle, bool reset) {
        middle.insert(middle.begin(), PAUSE);
        if (reset)
            middle.push_back(RESET);
        middle.push_back(RESUME);
        return middle;
    };
    struct Row {
        const char* name;
        const char* target;  // the device the operation is performed on
        std::uint32_t board;
        const char* rescanDelay;  // seconds; null: the product's own wait
        const char* faults;
        std::string outcome;
        std::vector<int> waits;
        std::vector<std::string> commands;
        std::string versionAfter;  // once the processor is back
    };
    const std::string LIST = "ATTR_VALUE_STATUS_OPERATION_RETURN_LIST";
    const std::string NOT_FOUND = " [ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR 2147483648]";
    const Row rows[] = {
        {"by product from the controller", CONTROLLER, KEPT_BOARD, nullptr, "", "ATTR_VALUE_STATUS_SUCCESS", {135000},
         sent(CHUNKS, true), "3.10"},
        {"the processor itself", SEP, KEPT_BOARD, nullptr, "", "ATTR_VALUE_STATUS_SUCCESS", {135000},
         sent(CHUNKS, true), "3.10"},
        // The wait asked for ends before the processor is back: it is not
        // found again, though its new firmware runs once it is.
        {"a rescan wait shorter than the processor is away", CONTROLLER, KEPT_BOARD, "10", "", LIST + NOT_FOUND,
         {10000}, sent(CHUNKS, true), "3.10"},
        {"an image for another board", CONTROLLER, KEPT_BOARD + 1, nullptr, "",
         LIST + " [ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR 0]", {}, sent(CHUNKS, false), "3.00"},
        {"the second chunk refused", CONTROLLER, KEPT_BOARD, nullptr,
         R"([{"opcode": "0x3B", "nth": 2, "sense_key": 4, "asc": "0x44", "ascq": 0}])",
         LIST + " [ATTR_VALUE_STATUS_FAILURE -]", {}, sent({CHUNKS[0], CHUNKS[1]}, false), "3.00"},
    };
    // Each row keeps a state file and a command log of its own: a
    // re-executed child runs the test body up to its own step, so nothing
    // before a run may remove what an earlier run left.
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start(FIXTURE);
        ++number;
        const std::string log = m_folder.file("commands-" + std::to_string(number) + ".log");
        ::setenv("KRNVXM_STATE", m_folder.file("state-" + std::to_string(number) + ".json").c_str(), 1);
        ::setenv("KRNVXM_LOG", log.c_str(), 1);
        if (row.faults[0] != '\0')
            ::setenv("KRNVXM_FAULTS", row.faults, 1);
        else
            ::unsetenv("KRNVXM_FAULTS");
        setClock(START_CLOCK);
        const std::string flashed = run([&row](const RunDevice& root) {
            return flashStep(root, row.target, row.board, row.rescanDelay);
        });
        std::string waits;
        for (const int wait : row.waits)
            waits += std::to_string(wait) + " ";
        EXPECT_EQ(flashed, "3.00 | " + row.outcome + " | " + waits);
        EXPECT_EQ(flashCommands(log), row.commands);
        ::unsetenv("KRNVXM_FAULTS");

        // A later run, on the stand-in's clock: away for 30 s after a reset,
        // then on the version it took.
        const bool reset = !row.waits.empty();
        if (reset) {
            setClock(START_CLOCK + AWAY_SECONDS - 1);
            EXPECT_EQ(run(processors), "none");
        }
        setClock(START_CLOCK + AWAY_SECONDS);
        EXPECT_EQ(run(processors), row.versionAfter);
    }
}

// A transfer that failed half-way leaves part of the image with the
// processor; the flash tried again in the next run sends it from offset 0
// and the processor takes it whole.
TEST_F(SEPFlashRuns, AFlashTriedAgainAfterAFailedTransferTakes)
{
    start(FIXTURE);
    setClock(START_CLOCK);
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x3B", "nth": 2, "sense_key": 4, "asc": "0x44", "ascq": 0}])", 1);
    EXPECT_EQ(run([](const RunDevice& root) { return flashStep(root, CONTROLLER, KEPT_BOARD, nullptr); }),
              "3.00 | ATTR_VALUE_STATUS_OPERATION_RETURN_LIST [ATTR_VALUE_STATUS_FAILURE -] | ");
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(run([](const RunDevice& root) { return flashStep(root, CONTROLLER, KEPT_BOARD, nullptr); }),
              "3.00 | ATTR_VALUE_STATUS_SUCCESS | 135000 ");
    setClock(START_CLOCK + AWAY_SECONDS);
    EXPECT_EQ(run(processors), "3.10");
}

// The processor away after its reset is not in a capture's way: the test
// build captures the same file while it is away, once it is back, and from
// the fixture untouched. The captures come after the runs: a re-executed
// child runs the test body up to its own step.
TEST_F(SEPFlashRuns, ACaptureWhileTheProcessorIsAwayIsTheCaptureOnceItIsBack)
{
    start(FIXTURE);
    setClock(START_CLOCK);
    EXPECT_EQ(run([](const RunDevice& root) {
                  const std::vector<RunDevice> seps = program_test::devicesOfType(root, SEP);
                  return seps.size() == 1 ? program_test::statusByName(seps.front(), "OPERATION_WRITE_RESET_SEP")
                                          : "processors: " + std::to_string(seps.size());
              }),
              "ATTR_VALUE_STATUS_SUCCESS");
    EXPECT_EQ(run(processors), "none");
    const std::string away = capture();
    setClock(START_CLOCK + AWAY_SECONDS);
    const std::string back = capture();
    ::setenv("KRNVXM_STATE", m_folder.file("state-untouched.json").c_str(), 1);
    const std::string untouched = capture();
    // The fixture's controller in slot 2, its model known by its board.
    EXPECT_NE(untouched.find("Foxley"), std::string::npos) << untouched;
    EXPECT_NE(untouched.find("Controller= SLOT 2\n"), std::string::npos) << untouched;
    // The processor is in the controller's non-disk map: no drive of the
    // capture.
    EXPECT_EQ(untouched.find("Unassigned"), std::string::npos) << untouched;
    EXPECT_EQ(away, untouched);
    EXPECT_EQ(back, untouched);
}

#endif

}  // namespace

}  // namespace sep_flash_runs_test
