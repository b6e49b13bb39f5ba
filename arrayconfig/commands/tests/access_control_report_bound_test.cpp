// How much of a REPORT ACL reply the command asks for: never more than an
// access list of 91 pages, each with one descriptor per logical drive the
// controller can hold, however long a list the device announces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "commands/access_control_commands.h"
#include "commands/device_access.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace {

// A controller as the access-control commands see it: SCSI for the command,
// its BMIC limits for the size of an access list.
class ReportBoundController : public ConcreteBMICDevice, public ConcreteSCSIDevice {
public:
    ReportBoundController(void* handle, std::uint16_t maxLogicalDrives)
        : ConcreteBMICDevice(handle, false, maxLogicalDrives, 128), ConcreteSCSIDevice(handle)
    {
    }
};

class ReportAclBound : public StandInRun {
protected:
    // empty_controller.json whose controller answers REPORT ACL with a header
    // announcing `announced` bytes after the length field.
    void announce(const std::string& announced)
    {
        std::string fixture = StandInTest::readFile(StandInTest::fixturePath("empty_controller.json"));
        const std::string anchor = "\"kind\": \"array_controller\",";
        const auto at = fixture.find(anchor);
        ASSERT_NE(at, std::string::npos);
        fixture.insert(at + anchor.size(), " \"scsi\": {\"raw_replies\": {\"86.00\": \"" + announced + "00000007\"}},");
        StandInTest::writeFile(file("announcing.json"), fixture);
        environment("empty_controller.json");
        ::unlink(log().c_str());
        setenv("KRNVXM_FIXTURE", file("announcing.json").c_str(), 1);
    }

    // The allocation lengths (CDB bytes 10-13) of the REPORT ACL commands sent.
    std::vector<std::string> allocations() const
    {
        std::vector<std::string> found;
        for (auto line : logged("control"))
            if (line["code"] == "0x8002" && line["cdb"].rfind("8600", 0) == 0)
                found.push_back(line["cdb"].substr(20, 8));
        return found;
    }
};

[[noreturn]] void reportAclOnce(std::uint16_t maxLogicalDrives)
{
    StandInTest::ChildChecks checks;
    ReportBoundController controller(StandInHandles::controller(), maxLogicalDrives);
    Common::list<AccessControlEntry> aces;
    unsigned int generation = 0;
    SSP2ReportACL report(&aces, &generation);
    report.execute(controller);
    checks.expect(generation == 7, "the generation of the header");
    checks.finish();
}

TEST_F(ReportAclBound, NoMoreThanTheLargestListTheControllerCanHold)
{
    struct Row {
        const char* name;
        const char* announced;
        std::uint16_t maxLogicalDrives;
        std::string second;  // allocation length of the second command, hexadecimal
    };
    const Row rows[] = {
        // 8 + 91 x (32 + 20 x 32) = 61,160.
        {"32 logical drives, a length near 4 GiB announced", "FFFFFFF0", 32, "0000EEE8"},
        // 8 + 91 x (32 + 20 x 64) = 119,400.
        {"64 logical drives", "FFFFFFF0", 64, "0001D268"},
        // 8 + 91 x (32 + 20 x 1024) beyond 1 MiB: 1 MiB.
        {"1024 logical drives: at most 1 MiB", "FFFFFFF0", 1024, "00100000"},
        {"a shorter list is read as announced", "00000100", 64, "00000104"},
    };
    for (const Row& row : rows) {
        announce(row.announced);
        EXPECT_CHILD_PASSES(reportAclOnce(row.maxLogicalDrives)) << row.name;
        EXPECT_EQ(allocations(), (std::vector<std::string>{"00000008", row.second})) << row.name;
    }
}

}  // namespace
