// The send fuse with the stand-in behind it: while a hold lives, every
// request that carries data to the controller is refused before the library
// sees it (the stand-in's command log is the oracle), reads still go out, and
// the hold counts what it refused; once it ends, writes go out again.
#include "commands/send_fuse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/command_cache.h"
#include "commands/vexmar_requests.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace send_fuse_test {

namespace {

using StandInTest::ChildChecks;

constexpr std::uint8_t FUSE_IDENTIFY_CONTROLLER = 0x11;
// A BMIC write: the controller parameters page.
constexpr std::uint8_t FUSE_SET_CONTROLLER_PARAMETERS = 0x95;
constexpr std::uint32_t FUSE_ROOT_TYPE = 0x4002;
constexpr std::uint32_t FUSE_CONTROLLER_TYPE = 0x8000;

std::uint32_t fuseBmic(void* handle, std::uint8_t opcode, std::uint32_t mode)
{
    std::vector<std::uint8_t> data(512, 0);
    std::uint8_t sense[32] = {};
    VexmarBmicRequest request{};
    request.opcode = opcode;
    request.dataBuffer = data.data();
    request.dataLength = static_cast<std::uint32_t>(data.size());
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    std::uint32_t length = sizeof request;
    return CacheMod::controlObject(handle, VexmarControl::BMIC, mode, 0, &request, &length, 0, 0);
}

// Under a hold: a write and an extended write refused, a read answered;
// after it a write goes out.
[[noreturn]] void fuseScenario()
{
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load the stand-in");
    void* root = nullptr;
    void* controller = nullptr;
    checks.expect(CacheMod::openObject(nullptr, FUSE_ROOT_TYPE, &root, 0, 0) == 0, "open the root");
    checks.expect(CacheMod::enumObject(root, FUSE_CONTROLLER_TYPE, 0, &controller, 0, 0) == 0, "find the controller");
    {
        const SendFuse::Hold hold;
        checks.expect(SendFuse::held(), "the hold holds the fuse");
        checks.expect(fuseBmic(controller, FUSE_SET_CONTROLLER_PARAMETERS, VexmarControl::MODE_WRITE) ==
                          SendFuse::STATUS_REFUSED_BY_FUSE,
                      "a BMIC write under the hold is refused as the fuse's");
        checks.expect(fuseBmic(controller, FUSE_SET_CONTROLLER_PARAMETERS, VexmarControl::MODE_EXTENDED_WRITE) ==
                          SendFuse::STATUS_REFUSED_BY_FUSE,
                      "an extended write under the hold is refused");
        checks.expect(fuseBmic(controller, FUSE_IDENTIFY_CONTROLLER, VexmarControl::MODE_READ) == 0,
                      "a read under the hold is answered");
        checks.expect(hold.refusals() == 2, "the hold counts the two refusals");
    }
    checks.expect(!SendFuse::held(), "the fuse is released with its hold");
    checks.expect(fuseBmic(controller, FUSE_SET_CONTROLLER_PARAMETERS, VexmarControl::MODE_WRITE) !=
                      SendFuse::STATUS_REFUSED_BY_FUSE,
                  "a write after the hold goes out");
    checks.finish();
}

class SendFuseRun : public StandInRun {};

TEST_F(SendFuseRun, WritesUnderAHoldNeverReachTheLibrary)
{
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(fuseScenario());
    // Of the writes only the one after the hold reached the library; the
    // fuse's own statuses were checked in the child.
    std::size_t writes = 0;
    for (const auto& line : StandInTest::readLog(log()))
        writes += line.at("entry") == "control" && line.count("opcode") && line.at("opcode") == "0x95" ? 1 : 0;
    EXPECT_EQ(writes, 1u);
}

}  // namespace

}  // namespace send_fuse_test
