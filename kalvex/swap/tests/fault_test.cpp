// Faults on real member files, injected through the test back end or made on
// disk, answered through standard input as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kalvex/swap/fault_handling.h"
#include "kalvex/swap/raid_file.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/fault_io.h"
#include "kalvex/testing/swap_fixture.h"

namespace {

using kalvex_test::Call;
using kalvex_test::count_of;
using kalvex_test::FaultIO;
using kalvex_test::FaultRule;
using kalvex_test::Folders;
using kalvex_test::GroupShape;
using kalvex_test::Medium;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;
namespace fs = std::filesystem;

constexpr const char* recovering = "An I/O Read Fault has been detected. Recovering from parity.";
constexpr const char* failure_menu = "A Raid-File operation has failed.";
constexpr const char* mismatch = "A parity mismatch has been detected.";

std::vector<unsigned char> pattern(std::uint64_t bytes, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> out(bytes);
    for (auto& byte : out) {
        byte = static_cast<unsigned char>(random());
    }
    return out;
}

// Writes a pattern over the whole file and reads it back; "ok" when it came
// back intact.
std::string round_trip(km_SFP_sf& file, std::uint64_t bytes, std::uint32_t seed = 3) {
    const auto data = pattern(bytes, seed);
    file.write(0, bytes, bytes, 1, data.data());
    std::vector<unsigned char> back(bytes);
    file.read(0, bytes, bytes, 1, back.data());
    return back == data ? "ok" : "wrong data";
}

std::string read_back(km_SFP_sf& file, std::uint64_t bytes, std::uint32_t seed = 3) {
    std::vector<unsigned char> back(bytes);
    file.read(0, bytes, bytes, 1, back.data());
    return back == pattern(bytes, seed) ? "ok" : "wrong data";
}

// A new swap file holding the pattern over its whole length.
std::unique_ptr<km_SFP_sf> written(km_R03_rfd& descriptor, const wchar_t* name, std::uint64_t bytes) {
    std::unique_ptr<km_SFP_sf> file(descriptor.create_file(bytes, name));
    const auto data = pattern(bytes, 3);
    file->write(0, bytes, bytes, 1, data.data());
    return file;
}

std::string member_path(const Folders& folders, int path, const char* name) {
    return (fs::path(folders[path]) / name).string();
}

class Faults : public ::testing::TestWithParam<Medium> {};

TEST_P(Faults, ReadFaultOnRaid3IsRepairedFromParityAndCounted) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("", [&] {
        FaultIO io;
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file = written(*descriptor, L"kxr_a.sf", 1'500'000);
        io.add({Call::pread, "drive1/kxr_a.sf"});
        const std::string result = read_back(*file, 1'500'000);
        descriptor->print_settings(0);
        return result + (io.fired(0) == 1 ? "" : " rule not fired");
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.result, "ok");
    EXPECT_EQ(count_of(shown, recovering), 1u);
    EXPECT_NE(shown.find("File: " + member_path(folders, 1, "kxr_a.sf")), std::string::npos);
    EXPECT_NE(shown.find("( Status: 1 error )"), std::string::npos);
    EXPECT_EQ(shown.find(failure_menu), std::string::npos);
}

TEST_P(Faults, ShortReadWithoutErrorNumberIsAFaultNotData) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("", [&] {
        FaultIO io;
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file = written(*descriptor, L"kxr_s.sf", 1'500'000);
        FaultRule rule{Call::pread, "drive0/"};
        rule.short_count = true;
        io.add(rule);
        return read_back(*file, 1'500'000);
    });
    EXPECT_EQ(run.result, "ok");
    EXPECT_EQ(count_of(strip_colours(run.output), recovering), 1u);
}

// A member cut short faults in every batch that reads past its end (here
// several, over two reads): the run is told once that it was mended from
// parity, and which file, without a report of each fault; every fault
// still counts in the path's status.
TEST_P(Faults, MemberTruncatedOnDiskIsRepairedFromParityAndToldOnce) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("", [&] {
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file = written(*descriptor, L"kxr_t.sf", 1'500'000);
        fs::resize_file(member_path(folders, 0, "kxr_t.sf"), 100'000);
        const std::string result = read_back(*file, 1'500'000) + " " + read_back(*file, 1'500'000);
        return result + (descriptor->groups[0]->paths[0]->status > 2 ? " counted" : " not counted");
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.result, "ok ok counted");
    EXPECT_EQ(count_of(shown, recovering), 1u) << shown;
    EXPECT_EQ(count_of(shown, "File: "), 1u) << shown;
    EXPECT_NE(shown.find("File: " + member_path(folders, 0, "kxr_t.sf") + "\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Exception Encountered"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Read Fault\n"), std::string::npos) << shown;
}

TEST_P(Faults, ReopenedFileWithADeletedMemberGoesOnFromParityAfterFlagging) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("1\n", [&] {
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        {
            std::unique_ptr<km_SFP_sf> file = written(*descriptor, L"kxr_k.sf", 1'500'000);
            file->set_delete_on_close(false);
        }
        fs::remove(member_path(folders, 1, "kxr_k.sf"));
        std::unique_ptr<km_SFP_sf> file(descriptor->open_file(1'500'000, L"kxr_k.sf"));
        std::string result = read_back(*file, 1'500'000);
        result += descriptor->groups[0]->paths[1]->status == km_R03_path_failed ? " flagged" : " not flagged";
        file->set_delete_on_close(true);
        return result;
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.result, "ok flagged");
    EXPECT_EQ(count_of(shown, failure_menu), 1u);
    EXPECT_NE(shown.find("Path: " + member_path(folders, 1, "kxr_k.sf")), std::string::npos);
    EXPECT_NE(shown.find("This raid group can tolerate 1 more failure. (excluding this one)"), std::string::npos);
    // Reads of the flagged path are rebuilt without a word.
    EXPECT_EQ(shown.find(recovering), std::string::npos);
    // The flagged path is left alone: nothing made there.
    EXPECT_FALSE(fs::exists(member_path(folders, 1, "kxr_k.sf")));
}

void flip_byte(const std::string& member_file, std::uint64_t at) {
    std::fstream member(member_file, std::ios::in | std::ios::out | std::ios::binary);
    member.seekg(static_cast<std::streamoff>(at));
    const int byte = member.get();
    member.seekp(static_cast<std::streamoff>(at));
    member.put(static_cast<char>(~byte));
}

// kxr_f.sf of 600,000 bytes written, closed, one byte of the member file of
// path changed on disk, and opened again as by a later run.
std::unique_ptr<km_SFP_sf> reopened_with_flipped_byte(km_R03_rfd& descriptor, const Folders& folders, int path) {
    {
        std::unique_ptr<km_SFP_sf> file(descriptor.create_file(600'000, L"kxr_f.sf"));
        round_trip(*file, 600'000);
        file->set_delete_on_close(false);
    }
    flip_byte(member_path(folders, path, "kxr_f.sf"), 1000);
    std::unique_ptr<km_SFP_sf> file(descriptor.open_file(600'000, L"kxr_f.sf"));
    file->set_delete_on_close(true);
    return file;
}

// The members a hold's one unit may be blamed on; 0 where it noted none or
// more than one row (these files change one row).
std::size_t candidates(km_SFP_parity_hold& hold) { return hold.units() == 1 ? hold.members(0) : 0; }

struct HeldRun {
    kalvex_test::ChildRun run;
    std::string shown;  // the run's output without colours
};

using HeldBody = std::function<std::string(km_SFP_sf& file, std::unique_ptr<km_SFP_parity_hold>& hold)>;

// Runs body in a child, answering from answers, over kxr_f.sf of a RAID-3
// group of three reopened with one byte of member `changed` flipped and its
// parity mismatches held. The body may let the hold go to read on without it;
// the descriptor outlives the file, as in a run.
HeldRun run_held(const Folders& folders, int changed, const char* answers, const HeldBody& body) {
    const kalvex_test::ChildRun run = run_in_child(answers, [&] {
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file = reopened_with_flipped_byte(*descriptor, folders, changed);
        std::unique_ptr<km_SFP_parity_hold> hold = file->hold_parity_mismatches();
        return body(*file, hold);
    });
    return {run, strip_colours(run.output)};
}

// A file opened from an earlier run (a checkpoint's saved number, which its
// own residue guards): nothing is known of the words its blocks were written
// with, so only parity can tell that one changed.
TEST_P(Faults, FlippedByteInAReopenedFileGivesTheParityMismatchMenu) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("1\n\n", [&] {
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file = reopened_with_flipped_byte(*descriptor, folders, 0);
        return read_back(*file, 600'000);
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(count_of(shown, mismatch), 1u);
    for (int p = 0; p < 3; ++p) {
        EXPECT_NE(shown.find(member_path(folders, p, "kxr_f.sf") + "\n"), std::string::npos) << p;
    }
    EXPECT_NE(shown.find("  1  -  Quit.\n"), std::string::npos);
}

// The same file held (a checkpoint's saved number, checked against its own
// residue): the mismatch is noted, not asked about, and each member of the
// group is a candidate whose rebuild from the others the reads can give. Once
// the changed member is blamed, a warning names it and every later read
// mends it from parity without a menu; only its rebuild gives the words
// written.
TEST_P(Faults, FlippedByteInAHeldFileIsMendedInTheMemberBlamed) {
    Folders folders(GetParam(), 3);
    const auto [run, shown] = run_held(folders, 1, "", [](km_SFP_sf& file, std::unique_ptr<km_SFP_parity_hold>& hold) {
        std::string result = read_back(file, 600'000);
        result += " " + std::to_string(candidates(*hold));
        for (std::size_t k = 0; k < 3; ++k) {
            hold->read_rebuilt(0, k);
            result += " " + read_back(file, 600'000);
        }
        hold->blame(0, 1);
        hold.reset();
        for (int reads = 0; reads < 2; ++reads) {
            result += " " + read_back(file, 600'000);
        }
        return result;
    });
    EXPECT_EQ(run.exit_status, 0) << shown;
    EXPECT_EQ(run.result, "wrong data 3 wrong data ok wrong data ok ok");
    EXPECT_EQ(shown.find(mismatch), std::string::npos) << shown;
    EXPECT_EQ(count_of(shown, "A swap file holds other words than were written to it. Recovering from parity."), 1u)
        << shown;
    EXPECT_NE(shown.find("File: " + member_path(folders, 1, "kxr_f.sf") + "\n"), std::string::npos) << shown;
}

// A dry hold (the stop's own look at what the next start will find, on the
// number's files opened anew): the changed member is blamed, and while the
// hold lives the reads give the words written, yet nothing is written back
// into a member file (the disk stays as the next start will meet it) and
// nothing is printed.
TEST_P(Faults, ADryHoldBlamesTheMemberWithoutWritingOrPrinting) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("", [&] {
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file = reopened_with_flipped_byte(*descriptor, folders, 1);
        std::vector<std::string> before;
        for (int p = 0; p < 3; ++p) before.push_back(kalvex_test::read_file(member_path(folders, p, "kxr_f.sf")));
        // Only what the hold does is on screen from here.
        std::fflush(stdout);
        const long printed_before = std::ftell(stdout);
        std::string result;
        {
            const std::unique_ptr<km_SFP_parity_hold> hold = file->hold_parity_mismatches(true);
            result = read_back(*file, 600'000);
            result += " " + std::to_string(candidates(*hold));
            hold->blame(0, 1);
            result += " " + read_back(*file, 600'000);
        }
        for (int p = 0; p < 3; ++p) {
            result += kalvex_test::read_file(member_path(folders, p, "kxr_f.sf")) == before[p] ? " =" : " changed";
        }
        std::fflush(stdout);
        return result + (std::ftell(stdout) == printed_before ? " silent" : " printed");
    });
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(run.result, "wrong data 3 ok = = = silent") << run.output;
}

// A hold let go without blaming a member leaves nothing behind: the next read
// of the same rows finds the mismatch again and asks, as for a file never
// held.
TEST_P(Faults, AHoldLetGoUnblamedLeavesTheMismatchToTheMenu) {
    Folders folders(GetParam(), 3);
    const auto [run, shown] =
        run_held(folders, 1, "1\n\n", [](km_SFP_sf& file, std::unique_ptr<km_SFP_parity_hold>& hold) {
            std::string result = read_back(file, 600'000) + " " + std::to_string(candidates(*hold));
            hold->read_rebuilt(0, 1);
            hold.reset();
            return result + " " + read_back(file, 600'000);
        });
    EXPECT_EQ(run.exit_status, 1) << shown;
    EXPECT_EQ(count_of(shown, mismatch), 1u) << shown;
}

// A file whose words a residue kept elsewhere can check (a checkpoint's
// saved number), reopened with one byte of a member changed: a read that
// finds parity at odds where no mend covers it stops for that check
// instead of asking (it once showed the parity-mismatch menu, whose
// re-attempt only showed it again), then reads again. Where the check blamed
// the member, that read and every later one give the words written without
// another check; where it settled nothing, the mismatch read again asks.
TEST_P(Faults, MismatchOfAFileWithACheckGoesToTheCheckBeforeTheMenu) {
    struct Row {
        const char* label;
        bool blames;
        const char* answers;
        int exit_status;
        std::string result;
        std::size_t menus;
    };
    const Row rows[] = {
        {"check blames the member", true, "", 0, "ok ok 1", 0},
        {"check settles nothing", false, "1\n\n", 1, "", 1},
    };
    for (const Row& row : rows) {
        Folders folders(GetParam(), 3);
        const auto run = run_in_child(row.answers, [&] {
            auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
            std::unique_ptr<km_SFP_sf> file = reopened_with_flipped_byte(*descriptor, folders, 1);
            int checks = 0;
            file->check_mismatches_by([&] {
                ++checks;
                if (!row.blames) return;
                const std::unique_ptr<km_SFP_parity_hold> hold = file->hold_parity_mismatches();
                std::vector<unsigned char> back(600'000);
                file->read(0, 600'000, 600'000, 1, back.data());
                hold->blame(0, 1);
            });
            const std::string first = read_back(*file, 600'000);
            return first + " " + read_back(*file, 600'000) + " " + std::to_string(checks);
        });
        const std::string shown = strip_colours(run.output);
        EXPECT_EQ(run.exit_status, row.exit_status) << row.label << shown;
        EXPECT_EQ(run.result, row.result) << row.label;
        EXPECT_EQ(count_of(shown, mismatch), row.menus) << row.label << shown;
        if (row.blames) {
            EXPECT_NE(shown.find("File: " + member_path(folders, 1, "kxr_f.sf") + "\n"), std::string::npos) << shown;
        }
    }
}

// A held file whose words fill only its first 1,000 bytes, zeros after
// them, bytes changed on disk. Where a change lies past the words, the
// rebuild of several members leaves the words alone, so a residue cannot
// tell them apart; the zeros past the words can: a data member there reads
// zeros unless it is the one changed. Without zeros to go by, nothing is
// cleared. Zeros that one changed member cannot leave say that two or more
// changed (several): the data members that read other bytes there are
// named, candidates or not (the first member of four, whose rebuild would
// change words, once went unnamed while the warning named two unchanged
// members), or, fewer than two of them, every member; the warning says
// which.
TEST_P(Faults, ZerosPastTheWordsTellApartTheMemberThatChanged) {
    // Its last byte of the first block.
    constexpr std::uint64_t block_end = ~std::uint64_t{0};
    struct Change {
        int path;
        std::uint64_t at;  // byte of its member file, or block_end
    };
    struct Row {
        const char* label;
        int folders;
        std::vector<Change> changes;
        std::vector<std::size_t> candidates;
        bool zeros_known;     // zero_from at the words' end, else at the file's
        std::string told;     // the candidates left, " several" when two or more changed
        const char* warned;   // what the warning of several says (null: not several)
    };
    const Row rows[] = {
        {"first member past its words", 3, {{0, block_end}}, {0, 1, 2}, true, "0", nullptr},
        {"second member", 3, {{1, 10}}, {1, 2}, true, "1", nullptr},
        {"parity beside the second member's zeros", 3, {{2, 2000}}, {1, 2}, true, "2", nullptr},
        {"parity beside both members' zeros", 3, {{2, block_end}}, {0, 1, 2}, true, "2", nullptr},
        {"parity, no zeros known", 3, {{2, block_end}}, {0, 1, 2}, false, "0 1 2", nullptr},
        {"first and third of four members past the words, in one row", 4, {{0, block_end}, {2, 10}}, {1, 2, 3},
         true, "0 2 several", "Each of these files holds other bytes than were\nwritten"},
        {"second member and parity", 3, {{1, 10}, {2, 2000}}, {1, 2}, true, "0 1 2 several",
         "Two or more of these files hold other bytes than\nwere written"},
    };
    constexpr std::uint64_t bytes = 600'000;
    constexpr std::uint64_t words = 1000;
    for (const Row& row : rows) {
        Folders folders(GetParam(), row.folders);
        const auto run = run_in_child("", [&] {
            auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, row.folders}}, folders);
            const std::uint64_t block = descriptor->groups[0]->block;
            std::vector<unsigned char> data(bytes, 0);
            const auto head = pattern(words, 5);
            std::copy(head.begin(), head.end(), data.begin());
            {
                std::unique_ptr<km_SFP_sf> file(descriptor->create_file(bytes, L"kxr_z.sf"));
                file->write(0, bytes, bytes, 1, data.data());
                file->set_delete_on_close(false);
            }
            for (const Change& change : row.changes) {
                flip_byte(member_path(folders, change.path, "kxr_z.sf"), change.at == block_end ? block - 1 : change.at);
            }
            std::unique_ptr<km_SFP_sf> file(descriptor->open_file(bytes, L"kxr_z.sf"));
            file->set_delete_on_close(true);
            const std::unique_ptr<km_SFP_parity_hold> hold = file->hold_parity_mismatches();
            std::vector<unsigned char> back(bytes);
            file->read(0, bytes, bytes, 1, back.data());
            const km_SFP_parity_hold::Told told = hold->tell_apart(0, row.candidates, row.zeros_known ? words : bytes);
            std::string result;
            for (const std::size_t k : told.members) {
                result += (result.empty() ? "" : " ") + std::to_string(k);
            }
            if (told.several) {
                hold->blame_one_of(0, told.members, true);
                result += " several";
            }
            return result;
        });
        const std::string shown = strip_colours(run.output);
        EXPECT_EQ(run.exit_status, 0) << row.label << shown;
        EXPECT_EQ(run.result, row.told) << row.label;
        if (row.warned == nullptr) {
            continue;
        }
        // The warning names just the members told.
        EXPECT_NE(shown.find(row.warned), std::string::npos) << row.label << shown;
        for (int p = 0; p < row.folders; ++p) {
            const bool told = row.told.find(std::to_string(p)) != std::string::npos;
            EXPECT_EQ(shown.find(member_path(folders, p, "kxr_z.sf") + "\n") != std::string::npos, told)
                << row.label << " member " << p << shown;
        }
    }
}

// Members that nothing tells apart, each of whose rebuilds leaves the words
// as read (the parity member changed where the data members hold words that
// are not known to be zeros): a warning lists every one, and the reads after
// the check pass the words on as read, without a menu.
TEST_P(Faults, MembersNotToldApartLeaveTheWordsAsReadWithoutAMenu) {
    Folders folders(GetParam(), 3);
    const auto [run, shown] = run_held(folders, 2, "", [](km_SFP_sf& file, std::unique_ptr<km_SFP_parity_hold>& hold) {
        std::string result = read_back(file, 600'000);
        const km_SFP_parity_hold::Told told = hold->tell_apart(0, {0, 1, 2}, 600'000);
        result += " " + std::to_string(told.members.size()) + (told.several ? " several" : "");
        hold->blame_one_of(0, told.members, told.several);
        hold.reset();
        for (int reads = 0; reads < 2; ++reads) {
            result += " " + read_back(file, 600'000);
        }
        return result;
    });
    EXPECT_EQ(run.exit_status, 0) << shown;
    EXPECT_EQ(run.result, "ok 3 ok ok");
    EXPECT_EQ(shown.find(mismatch), std::string::npos) << shown;
    EXPECT_EQ(count_of(shown, "They are taken as read."), 1u) << shown;
    for (int p = 0; p < 3; ++p) {
        EXPECT_NE(shown.find(member_path(folders, p, "kxr_f.sf") + "\n"), std::string::npos) << p;
    }
}

// A held file of four rows, bytes of members changed on disk in one row or
// in two rows apart (another member in each), as a saved number's files
// are by a failing drive. Parity is kept per row, so each row is a unit of
// its own; the first read passes the words on as read, and what rebuilding
// each member would change there is just the words changed (found at their logical places, worked out here from the
// layout). Once each unit's member is blamed, its rebuilt block is written
// back into its member file and read back: the disk holds every byte that
// was written again, and a new hold finds nothing at odds, so that a later
// change is again one member's (the mend was once made in memory only, and
// a second change made two bad members of one). Where the member cannot be
// opened for writing, the mend is a failed write: its menu asks, and with the
// drive flagged the reads give the words written from parity, the disk
// unchanged.
TEST_P(Faults, MendsOfHeldRowsAreWrittenBackAndReadBack) {
    struct Change {
        int path;
        std::uint64_t row;
        std::uint64_t at;  // byte of the member's block
    };
    struct Row {
        const char* label;
        std::vector<Change> changes;
        bool writable;
    };
    const Row rows[] = {
        {"one member", {{1, 0, 1000}}, true},
        {"two members in rows apart", {{0, 0, 8}, {1, 2, 4000}}, true},
        {"parity and a data member in rows apart", {{2, 1, 16}, {0, 3, 24}}, true},
        {"member not writable", {{1, 0, 1000}}, false},
    };
    for (const Row& row : rows) {
        Folders folders(GetParam(), 3);
        // A mend that cannot be written back is a failed write: its menu,
        // answered by flagging the drive.
        const auto run = run_in_child(row.writable ? "" : "1\n", [&] {
            FaultIO io;
            auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
            const std::uint64_t block = descriptor->groups[0]->block;
            const std::uint64_t bytes = 4 * 2 * block;
            {
                std::unique_ptr<km_SFP_sf> file = written(*descriptor, L"kxr_w.sf", bytes);
                file->set_delete_on_close(false);
            }
            std::vector<std::string> before;
            for (int p = 0; p < 3; ++p) before.push_back(kalvex_test::read_file(member_path(folders, p, "kxr_w.sf")));
            for (const Change& change : row.changes) {
                flip_byte(member_path(folders, change.path, "kxr_w.sf"), change.row * block + change.at);
            }
            std::unique_ptr<km_SFP_sf> file(descriptor->open_file(bytes, L"kxr_w.sf"));
            file->set_delete_on_close(true);
            std::string result;
            {
                const std::unique_ptr<km_SFP_parity_hold> hold = file->hold_parity_mismatches();
                result = read_back(*file, bytes);
                if (hold->units() != row.changes.size()) return result + " units " + std::to_string(hold->units());
                if (!row.writable) io.add({Call::open, "drive1/kxr_w.sf"});
                for (std::size_t u = 0; u < row.changes.size(); ++u) {
                    const Change& change = row.changes[u];
                    std::vector<std::vector<km_SFP_parity_hold::Change>> changes;
                    if (!hold->changes(u, changes)) return result + " unit unread";
                    // Parity finds the bits at odds, not the member: the
                    // rebuild of each data member changes its own word there
                    // (in its block of the row) by those bits; the parity
                    // member's changes none.
                    if (changes.size() != 3 || !changes[2].empty()) return result + " parity changes words";
                    for (std::uint64_t k = 0; k < 2; ++k) {
                        const std::uint64_t word = change.row * 2 * block + k * block + change.at / 8 * 8;
                        const bool found = changes[k].size() == 1 && changes[k][0].byte == word &&
                                           (changes[k][0].as_read ^ changes[k][0].rebuilt) ==
                                               std::uint64_t{0xff} << (change.at % 8 * 8);
                        if (!found) return result + " changes of " + std::to_string(k);
                    }
                    hold->blame(u, static_cast<std::size_t>(change.path));
                }
            }
            {
                const std::unique_ptr<km_SFP_parity_hold> hold = file->hold_parity_mismatches();
                result += " " + read_back(*file, bytes) + " " + std::to_string(hold->units());
            }
            result += " " + read_back(*file, bytes);
            for (int p = 0; p < 3; ++p) {
                result += kalvex_test::read_file(member_path(folders, p, "kxr_w.sf")) == before[p] ? " =" : " changed";
            }
            return result;
        });
        const std::string shown = strip_colours(run.output);
        EXPECT_EQ(run.exit_status, 0) << row.label << shown;
        EXPECT_EQ(run.result, row.writable ? "wrong data ok 0 ok = = =" : "wrong data ok 0 ok = changed =") << row.label;
        EXPECT_EQ(shown.find(mismatch), std::string::npos) << row.label << shown;
        for (const Change& change : row.changes) {
            EXPECT_EQ(count_of(shown, "File: " + member_path(folders, change.path, "kxr_w.sf") + "\n"),
                      row.writable ? 1u : 2u)
                << row.label << shown;
        }
        EXPECT_EQ(count_of(shown, failure_menu), row.writable ? 0u : 1u) << row.label << shown;
    }
}

TEST_P(Faults, Raid0WriteFaultOffersOnlyReattemptAndQuit) {
    Folders folders(GetParam(), 2);
    // 1 and 2 are not offered and are asked again; 3 quits after ENTER.
    const auto run = run_in_child("1\n2\n3\n\n", [&] {
        FaultIO io;
        FaultRule rule{Call::pwrite, "drive1/"};
        rule.always = true;
        io.add(rule);
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}, {km_R03_raid0, 1}}, folders);
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(1'000'000, L"kxr_w.sf"));
        return round_trip(*file, 1'000'000);
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.result, "");
    EXPECT_EQ(count_of(shown, failure_menu), 1u);
    EXPECT_NE(shown.find("This raid group can tolerate 0 more failures. (excluding this one)"), std::string::npos);
    EXPECT_EQ(count_of(shown, "option = "), 3u);
}

TEST_P(Faults, WriteFaultReattemptedWritesTheBatchAgain) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("0\n", [&] {
        FaultIO io;
        io.add({Call::pwrite, "drive2/"});  // the parity path, once
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(1'000'000, L"kxr_r.sf"));
        std::string result = round_trip(*file, 1'000'000);
        // Parity was made again and written: a lost data path is rebuilt right.
        descriptor->groups[0]->paths[0]->status = km_R03_path_failed;
        descriptor->groups[0]->failed = 1;
        return result + " " + read_back(*file, 1'000'000);
    });
    EXPECT_EQ(run.result, "ok ok");
    EXPECT_EQ(count_of(strip_colours(run.output), failure_menu), 1u);
}

TEST_P(Faults, Raid3WriteFaultFlaggedLeavesThePathAlone) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("1\n", [&] {
        FaultIO io;
        FaultRule rule{Call::pwrite, "drive0/"};
        rule.always = true;
        io.add(rule);
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(1'500'000, L"kxr_g.sf"));
        std::string result = round_trip(*file, 1'500'000);
        const int fired = io.fired(0);
        // A second write and read after the flag: not one call on the path.
        result += " " + round_trip(*file, 1'500'000, 9);
        std::unique_ptr<km_SFP_sf> second(descriptor->create_file(10'000, L"kxr_h.sf"));
        result += io.fired(0) == fired ? " untouched" : " touched";
        result += fs::exists(member_path(folders, 0, "kxr_h.sf")) ? " made" : " not made";
        return result;
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.result, "ok ok untouched not made");
    EXPECT_EQ(count_of(shown, failure_menu), 1u);
    EXPECT_EQ(shown.find(recovering), std::string::npos);
}

// A path flagged while other swap files are open on it: from the flag on,
// neither they nor a file made later touch its folder, not when they take a
// saved number's name, not when they are deleted, not when the descriptor
// goes: the member already there stays under its name, and so does the
// marker. The files read on from parity. (The members open at the flag were
// flushed, renamed and deleted there, those made later deleted, and the
// marker at the end.)
TEST_P(Faults, Raid3PathFlaggedIsLeftAsItIsByEveryFileOpenOnIt) {
    Folders folders(GetParam(), 3);
    const std::string kept_member = member_path(folders, 0, "kxr_a.sf");
    const std::string marker = (fs::path(folders[0]) / km_R03_marker_name).string();
    const auto run = run_in_child("1\n", [&] {
        FaultIO io;
        FaultRule failing{Call::pwrite, "drive0/kxr_g.sf"};
        failing.always = true;
        io.add(failing);
        // Counted, never failed.
        for (const Call call : {Call::fsync, Call::rename, Call::unlink, Call::open}) {
            FaultRule counted{call, "drive0/"};
            counted.error = 0;
            counted.always = true;
            io.add(counted);
        }
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> open_before(written(*descriptor, L"kxr_a.sf", 1'500'000));
        std::unique_ptr<km_SFP_sf> failing_file(descriptor->create_file(1'500'000, L"kxr_g.sf"));
        std::string result = round_trip(*failing_file, 1'500'000);
        std::vector<int> before;
        for (std::size_t rule = 1; rule <= 4; ++rule) before.push_back(io.fired(rule));
        open_before->rename(L"kxr_checkpoint_a.ksf", true);
        result += " " + read_back(*open_before, 1'500'000);
        km_SFP_sf_discard(open_before.release());
        km_SFP_sf_discard(failing_file.release());
        km_SFP_sf_discard(descriptor->create_file(10'000, L"kxr_h.sf"));
        descriptor.reset();
        for (std::size_t rule = 1; rule <= 4; ++rule) {
            result += io.fired(rule) == before[rule - 1] ? " untouched" : " touched";
        }
        return result;
    });
    EXPECT_EQ(run.result, "ok ok untouched untouched untouched untouched");
    EXPECT_EQ(count_of(strip_colours(run.output), failure_menu), 1u);
    EXPECT_TRUE(fs::exists(kept_member));
    EXPECT_TRUE(fs::exists(marker));
}

// The files a flag leaves in its folder are known without a look there, so
// that the end of the computation can name them: every one the folder holds
// once the descriptor is gone (the member open at the flag, the member whose
// write failed, the marker) and none other (a file made after the flag).
TEST_P(Faults, Raid3PathFlaggedKnowsTheFilesItLeavesInItsFolder) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("1\n", [&] {
        FaultIO io;
        FaultRule failing{Call::pwrite, "drive0/kxr_g.sf"};
        failing.always = true;
        io.add(failing);
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> open_before(written(*descriptor, L"kxr_a.sf", 1'500'000));
        std::unique_ptr<km_SFP_sf> failing_file(descriptor->create_file(1'500'000, L"kxr_g.sf"));
        round_trip(*failing_file, 1'500'000);
        km_SFP_sf_discard(descriptor->create_file(10'000, L"kxr_h.sf"));
        km_SFP_sf_discard(open_before.release());
        km_SFP_sf_discard(failing_file.release());
        std::string named;
        for (const std::wstring& name : descriptor->groups[0]->paths[0]->left_files) {
            named += std::string(name.begin(), name.end()) + "\n";
        }
        return named;
    });
    std::set<std::string> there;
    for (const auto& entry : fs::directory_iterator(folders[0])) there.insert(entry.path().filename().string());
    std::string listed;
    for (const std::string& name : there) listed += name + "\n";
    EXPECT_EQ(listed, "kxr_SwapPathID.txt\nkxr_a.sf\nkxr_g.sf\n");
    EXPECT_EQ(run.result, listed);
}

TEST_P(Faults, TwoReadFaultsInOneBatchAreReportedAndReadAgain) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("\n", [&] {
        FaultIO io;
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file = written(*descriptor, L"kxr_m.sf", 500'000);
        io.add({Call::pread, "drive0/"});
        io.add({Call::pread, "drive2/"});
        std::string result = read_back(*file, 500'000);
        for (int p : {0, 2}) {
            result += " " + std::to_string(descriptor->groups[0]->paths[p]->status);
        }
        return result;
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.result, "ok 1 1");
    EXPECT_NE(shown.find("kmd_rf2_process_raid_la(): ret = 5\n"), std::string::npos);
    EXPECT_NE(shown.find("I/O Read Faults have been detected in multiple drives."), std::string::npos);
}

TEST_P(Faults, PartialWriteOverAFlaggedDataPathKeepsItsNeighbours) {
    Folders folders(GetParam(), 3);
    const auto run = run_in_child("", [&] {
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(600'000, L"kxr_p.sf"));
        auto data = pattern(600'000, 3);
        file->write(0, 600'000, 600'000, 1, data.data());
        descriptor->groups[0]->paths[0]->status = km_R03_path_failed;
        descriptor->groups[0]->failed = 1;
        // A few bytes inside path 0's block: its old bytes come from parity.
        const unsigned char patch[3] = {1, 2, 3};
        file->write(1000, 3, 3, 1, patch);
        std::copy(patch, patch + 3, data.begin() + 1000);
        std::vector<unsigned char> back(600'000);
        file->read(0, 600'000, 600'000, 1, back.data());
        return back == data ? std::string("ok") : std::string("wrong data");
    });
    EXPECT_EQ(run.result, "ok");
}

// Holds the first failure menu to open, its lock taken, until the other
// group's thread has come for the menu lock after its write failed: by then
// the other group has failed and its report, wherever it is printed, is out.
// Left to chance, the two groups failed close enough together to tear a
// screen about one run in a hundred; held, they do in every run. Each group
// is one path, which runs on the group's own thread, so a group's thread is
// the one on which its drive's fault fired. Every batch comes for the lock,
// failed or not: a thread that comes before its fault, or one of no group,
// does not count. The wait has a deadline far beyond what two threads take,
// so that a run in which the other group never comes fails instead of
// hanging; it measures nothing.
class FirstMenuHeld {
public:
    static constexpr std::chrono::seconds deadline{60};

    // The faults of the groups' drives, one rule of io each.
    static void watch(FaultIO& io, std::size_t rules) {
        io_ = &io;
        rules_ = rules;
    }

    static bool gave_up() {
        std::lock_guard<std::mutex> hold(lock_);
        return gave_up_;
    }

    static void seam(kmd_rf2_menu_event event) {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> hold(lock_);
        if (event == kmd_rf2_menu_event::arriving) {
            for (std::size_t rule = 0; rule < rules_; ++rule) {
                if (io_->fired_on(rule) == self) {
                    failed_and_came_.insert(self);
                    changed_.notify_all();
                }
            }
            return;
        }
        if (opened_) {
            return;
        }
        opened_ = true;
        gave_up_ = !changed_.wait_for(hold, deadline, [self] {
            return std::any_of(failed_and_came_.begin(), failed_and_came_.end(),
                               [self](std::thread::id id) { return id != self; });
        });
    }

private:
    static inline std::mutex lock_;
    static inline std::condition_variable changed_;
    static inline std::set<std::thread::id> failed_and_came_;
    static inline bool opened_ = false;
    static inline bool gave_up_ = false;
    static inline FaultIO* io_ = nullptr;
    static inline std::size_t rules_ = 0;
};

TEST_P(Faults, MenusOfTwoGroupsDoNotInterleave) {
    Folders folders(GetParam(), 2);
    const auto run = run_in_child("0\n0\n", [&] {
        FaultIO io;
        io.add({Call::pwrite, "drive0/"});
        io.add({Call::pwrite, "drive1/"});
        FirstMenuHeld::watch(io, 2);
        kmd_rf2_menu_seam = FirstMenuHeld::seam;
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}, {km_R03_raid0, 1}}, folders);
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(1'000'000, L"kxr_i.sf"));
        const std::string result = round_trip(*file, 1'000'000);
        kmd_rf2_menu_seam = nullptr;
        return result + (FirstMenuHeld::gave_up() ? ", the other group never came for the menu lock" : "");
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.result, "ok");
    ASSERT_EQ(count_of(shown, failure_menu), 2u);
    // Each menu runs whole, from its heading to its answer, before the other.
    const std::size_t first = shown.find(failure_menu);
    const std::size_t first_answer = shown.find("option = ", first);
    const std::size_t second = shown.find(failure_menu, first + 1);
    EXPECT_LT(first_answer, second);
    // Each failure's report comes whole, right before the menu that answers
    // it: the warning, the exception with its member file, the menu's path.
    for (int drive : {0, 1}) {
        const std::string path = member_path(folders, drive, "kxr_i.sf");
        const std::string screen = "\nWrite Fault\n\n\nException Encountered: Generic Exception\nError Code: 5\n"
                                   "Hardware Error\n" +
                                   path + "\n\n\n" + failure_menu + "\n\nPath: " + path + "\n";
        EXPECT_EQ(count_of(shown, screen.c_str()), 1u) << shown;
    }
}

// A member file that may not grow (the size limit of the process, EFBIG): the
// report says why, with the file, right before the menu of a failed write,
// whose re-attempt goes on once the limit allows it.
TEST_P(Faults, WriteThatCannotGrowTheFileGivesTheReasonBeforeItsMenu) {
    Folders folders(GetParam(), 1);
    const auto run = run_in_child("0\n", [&] {
        FaultIO io;
        io.add(FaultRule{.call = Call::pwrite, .path_part = "drive0/", .error = EFBIG});
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}}, folders);
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(500'000, L"kxr_g.sf"));
        return round_trip(*file, 500'000);
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.result, "ok");
    const std::string path = member_path(folders, 0, "kxr_g.sf");
    EXPECT_EQ(count_of(shown, "\nWrite Fault\n\n\nException Encountered: Generic Exception\nError Code: 27\n"
                              "The file cannot grow: it has reached the largest file size that this process\n"
                              "may write (the limit set by \"ulimit -f\") or that its file system can hold.\n" +
                                  path + "\n\n\n" + failure_menu + "\n\nPath: " + path + "\n"),
              1u)
        << shown;
}

// A block this run wrote that holds other words when it is read back (a
// byte changed on the disk after the write): the residue kept of each piece
// of a block finds it whether the read wants the block whole or, for a write
// of a few bytes inside it, its other bytes. A healthy RAID-3 group rebuilds
// it from parity and says so; RAID 0, or a RAID-3 group already without a
// drive, stops the transfer with an exception that names the member file
// (the run once took the changed words for data). On RAID 0 only the words
// that are read again count: a write that replaces the changed words whole,
// at once or in turns, or a read that wants none of them goes on (they once
// stopped all the same).
enum class Outcome { repaired, stopped, untouched };
struct Span {
    std::uint64_t at;
    std::uint64_t bytes;
};
struct ChangedBlockCase {
    const char* name;
    std::int32_t type;
    bool degraded;  // RAID 3 with its parity drive flagged failed
    // Spans of the changed block written in turn before the file is read back.
    std::vector<Span> patches;
    Outcome outcome;
    // The span of the changed block read back; the whole file when empty.
    Span read = {0, 0};
};
// The changed byte lies at 777 in its block, in its first 16 KiB.
const ChangedBlockCase changed_block_cases[] = {
    {"Raid0Read", km_R03_raid0, false, {}, Outcome::stopped},
    {"Raid0PartialWrite", km_R03_raid0, false, {{5, 3}}, Outcome::stopped},
    {"Raid0PartialWriteOverTheChangedWords", km_R03_raid0, false, {{0, 40'000}}, Outcome::untouched},
    {"Raid0PartialWriteEndingNextToTheChangedWords", km_R03_raid0, false, {{800, 90'000}}, Outcome::stopped},
    {"Raid0PartialWritesOverTheChangedWordsInTurn", km_R03_raid0, false, {{0, 700}, {700, 20'000}},
     Outcome::untouched},
    {"Raid0PartialWritesLeavingAChangedWord", km_R03_raid0, false, {{0, 700}, {780, 20'000}}, Outcome::stopped},
    {"Raid0ReadOfTheWrittenWordsBesideChangedOnes", km_R03_raid0, false, {{0, 700}}, Outcome::untouched, {8, 600}},
    {"Raid0ReadOfAChangedWordKeptByAPartialWrite", km_R03_raid0, false, {{0, 700}}, Outcome::stopped, {8, 800}},
    {"Raid0ReadBesideTheChangedWords", km_R03_raid0, false, {}, Outcome::untouched, {20'000, 3'000}},
    {"Raid3Read", km_R03_raid3, false, {}, Outcome::repaired},
    {"Raid3PartialWrite", km_R03_raid3, false, {{5, 3}}, Outcome::repaired},
    {"Raid3PartialWriteOverTheChangedWords", km_R03_raid3, false, {{0, 40'000}}, Outcome::repaired},
    {"DegradedRaid3Read", km_R03_raid3, true, {}, Outcome::stopped},
};

class ChangedBlocks : public ::testing::TestWithParam<Medium> {};

TEST_P(ChangedBlocks, AreRepairedFromParityOrStopTheTransferNamingTheFile) {
    for (const ChangedBlockCase& c : changed_block_cases) {
        SCOPED_TRACE(c.name);
        const int paths = c.type == km_R03_raid3 ? 3 : 1;
        Folders folders(GetParam(), paths);
        const auto run = run_in_child("", [&]() -> std::string {
            auto descriptor = kalvex_test::make_descriptor({{c.type, paths}}, folders);
            constexpr std::uint64_t bytes = 1'500'000;
            std::unique_ptr<km_SFP_sf> file = written(*descriptor, L"kxr_c.sf", bytes);
            if (c.degraded) {
                descriptor->groups[0]->paths[2]->status = km_R03_path_failed;
                descriptor->groups[0]->failed = 1;
            }
            // In the second block of the first path.
            const std::uint64_t block = descriptor->groups[0]->block;
            flip_byte(member_path(folders, 0, "kxr_c.sf"), block + 777);
            // Where path 0's second block lies in the file.
            const std::uint64_t changed_block = (c.type == km_R03_raid3 ? 2 : 1) * block;
            auto data = pattern(bytes, 3);
            try {
                std::uint32_t seed = 11;
                for (const Span& patch : c.patches) {
                    // The rest of the block is read and written back.
                    const std::uint64_t at = changed_block + patch.at;
                    const auto words = pattern(patch.bytes, seed++);
                    file->write(at, patch.bytes, patch.bytes, 1, words.data());
                    std::copy(words.begin(), words.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
                }
                const std::uint64_t from = c.read.bytes == 0 ? 0 : changed_block + c.read.at;
                const std::uint64_t length = c.read.bytes == 0 ? bytes : c.read.bytes;
                std::vector<unsigned char> back(length);
                file->read(from, length, length, 1, back.data());
                return std::equal(back.begin(), back.end(), data.begin() + static_cast<std::ptrdiff_t>(from))
                           ? "ok"
                           : "wrong data";
            } catch (const km_exception& stop) {
                return "stopped " + std::to_string(stop.code) + " " + stop.message + " " +
                       std::string(stop.wtext.begin(), stop.wtext.end());
            }
        });
        const std::string shown = strip_colours(run.output);
        constexpr const char* repaired =
            "A swap file holds other words than were written to it. Recovering from parity.";
        switch (c.outcome) {
            case Outcome::repaired:
                EXPECT_EQ(run.result, "ok");
                EXPECT_EQ(count_of(shown, repaired), 1u) << shown;
                EXPECT_NE(shown.find("File: " + member_path(folders, 0, "kxr_c.sf")), std::string::npos) << shown;
                EXPECT_EQ(shown.find(mismatch), std::string::npos) << shown;
                break;
            case Outcome::stopped:
                EXPECT_EQ(run.result, "stopped 5 A swap file holds other words than were written to it. " +
                                          member_path(folders, 0, "kxr_c.sf"));
                break;
            case Outcome::untouched:
                EXPECT_EQ(run.result, "ok");
                EXPECT_EQ(shown.find("A swap file holds other words"), std::string::npos) << shown;
                break;
        }
        EXPECT_EQ(shown.find(failure_menu), std::string::npos) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Media, ChangedBlocks, ::testing::Values(Medium::disk, Medium::tmpfs),
                         [](const auto& info) { return std::string(kalvex_test::medium_name(info.param)); });

INSTANTIATE_TEST_SUITE_P(Media, Faults, ::testing::Values(Medium::disk, Medium::tmpfs),
                         [](const auto& info) { return std::string(kalvex_test::medium_name(info.param)); });

}  // namespace
