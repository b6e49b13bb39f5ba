#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/swap/raid_file.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/swap_fixture.h"

namespace {

using kalvex_test::count_of;
using kalvex_test::Folders;
using kalvex_test::GroupShape;
using kalvex_test::Medium;
using kalvex_test::read_file;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;
namespace fs = std::filesystem;

constexpr const char* too_many_paths = "The maximum number of paths per group has been exceeded.";
constexpr const char* too_many_groups = "The maximum number of groups has been exceeded.";
constexpr const char* marker_refused = "Unable to create marker file. Are you already using this path?";

struct BlockCase {
    const char* name;
    std::vector<GroupShape> shape;
    std::vector<std::uint64_t> blocks;
    std::uint64_t buffer_total;
};

TEST(SwapDescriptor, BlocksShareOneStripeWidthAndBuffersFollow) {
    const BlockCase cases[] = {
        // 4,096 doubled to 262,144; 256 blocks of buffer.
        {"raid0_one_path", {{km_R03_raid0, 1}}, {262'144}, 67'108'864},
        // S = 16,384 doubled to 1,048,576.
        {"raid0_four_paths", {{km_R03_raid0, 4}}, {262'144}, 4 * 67'108'864ull},
        // lcm(8,192, 12,288) = 24,576, doubled until S / 3 >= 262,144: 786,432.
        {"raid3_beside_raid0", {{km_R03_raid3, 3}, {km_R03_raid0, 3}}, {393'216, 262'144},
         3 * 393'216ull * 170 + 3 * 67'108'864ull},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders(Medium::tmpfs, kalvex_test::path_count(c.shape));
        auto descriptor = kalvex_test::make_descriptor(c.shape, folders, 1);
        descriptor->compute_blocks();
        ASSERT_EQ(descriptor->groups.size(), c.blocks.size());
        for (std::size_t g = 0; g < c.blocks.size(); ++g) {
            EXPECT_EQ(descriptor->groups[g]->block, c.blocks[g]);
            EXPECT_EQ(descriptor->groups[g]->stripe_width(), descriptor->groups[0]->stripe_width());
        }
        EXPECT_EQ(descriptor->buffer_total, c.buffer_total);
        EXPECT_EQ(descriptor->buffer_per_file, 67'108'864u);
    }
}

TEST(SwapDescriptor, ValidityIoSizeAndPeak) {
    km_R03_rfd empty;
    EXPECT_FALSE(empty.is_valid());
    EXPECT_EQ(empty.io_size_for(1'048'576), 0u);
    EXPECT_EQ(empty.buffer_total, 67'108'864u);

    Folders folders(Medium::tmpfs, 7);
    auto one_parity_path = kalvex_test::make_descriptor({{km_R03_raid3, 1}}, folders);
    EXPECT_FALSE(one_parity_path->is_valid());
    EXPECT_FALSE(one_parity_path->ready);
    one_parity_path.reset();

    auto four_paths = kalvex_test::make_descriptor({{km_R03_raid0, 4}}, folders);
    four_paths->set_io_size(2'097'152);
    EXPECT_EQ(four_paths->io_size, 8'388'608u);
    four_paths.reset();

    auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 4}, {km_R03_raid0, 2}}, folders);
    EXPECT_TRUE(descriptor->is_valid());
    descriptor->set_io_size(1'048'576);
    EXPECT_EQ(descriptor->io_size, 6'291'456u);

    descriptor->note_disk_usage(1000);
    descriptor->note_disk_usage(10);
    EXPECT_EQ(descriptor->peak_disk_usage(), 1000u);
    {
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(5000, nullptr));
        EXPECT_EQ(descriptor->disk_usage(), 5000u);
    }
    EXPECT_EQ(descriptor->disk_usage(), 0u);
    EXPECT_EQ(descriptor->peak_disk_usage(), 5000u);

    // A new path has no buffer yet: no file until the buffers are made again.
    ASSERT_EQ(descriptor->add_path(1, folders[6]), nullptr);
    EXPECT_FALSE(descriptor->ready);
}

TEST(SwapDescriptor, FilesNeedAReadyDescriptorAndSayWhy) {
    const auto run = run_in_child("", [] {
        km_R03_rfd descriptor;
        try {
            descriptor.create_file(10, L"kxr_x.sf");
        } catch (const km_exception& e) {
            return std::string(e.message);
        }
        return std::string("no exception");
    });
    EXPECT_EQ(run.result, "This raid file descriptor is not ready to use.");
    EXPECT_NE(strip_colours(run.output).find("This raid file descriptor is not ready to use."), std::string::npos);
}

std::string bytes(std::uint64_t n, int mode) {
    return kmb_STR_bytes(n, mode);
}

TEST(SwapDescriptor, SettingsPrintOfOneRaid0PathAndAnEmptyDescriptor) {
    Folders folders(Medium::tmpfs, 1);
    const std::string dir = fs::path(folders[0]).string();
    const auto run = run_in_child("", [&] {
        km_R03_rfd empty;
        empty.print_settings(0);
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}}, folders);
        descriptor->compute_blocks();
        descriptor->groups[0]->paths[0]->status = 1;
        descriptor->print_settings(1'000'000);
        return std::string();
    });
    const std::string rule(60, '=');
    const std::string banner = "\n\n" + rule + "\n" + rule + "\n" + rule + "\n\nCurrent Raid-File Settings\n\n";
    const std::string expected = banner + "Total Groups:  0\n    Empty - You must have at least one group.\n\n" +
                                 banner +
                                 "Total Groups:  1\nBlock Size : " + bytes(262'144, 0) + "\nBuffer Size: " +
                                 bytes(67'108'864, 1) + " ( ~ " + bytes(67'108'864, 0) + " / drive )\n\n" +
                                 "Group 0:\n    1 drive with No Redundancy. (no fault tolerance)\n" +
                                 "    Bytes Needed Per Path :  " + bytes(1'000'000, 1) + "\n" +
                                 "    Group Block Size: " + bytes(262'144, 0) + "\n" +
                                 "    File Block Size : " + bytes(262'144, 0) + "\n" + "        Path 0:  " + dir +
                                 "   ( Status: 1 error )\n\n\n";
    EXPECT_EQ(strip_colours(run.output), expected);
}

TEST(SwapDescriptor, SettingsPrintOfARaid3GroupWithAFailedPath) {
    Folders folders(Medium::tmpfs, 3);
    const auto run = run_in_child("", [&] {
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
        descriptor->compute_blocks();
        descriptor->groups[0]->paths[1]->status = km_R03_path_failed;
        descriptor->groups[0]->paths[2]->status = 4;
        descriptor->print_settings(0);
        return std::string();
    });
    const std::string shown = strip_colours(run.output);
    EXPECT_NE(shown.find("3 drives with Single-Bit Parity. (tolerate 1 drive failure)\n"), std::string::npos);
    EXPECT_NE(shown.find("    Group Block Size: " + bytes(524'288, 0) + "\n"), std::string::npos);
    EXPECT_NE(shown.find("    File Block Size : " + bytes(262'144, 0) + "\n"), std::string::npos);
    EXPECT_NE(shown.find("   ( Status: ok )\n"), std::string::npos);
    EXPECT_NE(shown.find("   ( Status: Failed )\n"), std::string::npos);
    EXPECT_NE(shown.find("   ( Status: 4 errors )\n"), std::string::npos);
    EXPECT_EQ(shown.find("Bytes Needed"), std::string::npos);
}

TEST(SwapConfiguration, MarkersNameGroupAndPathAndArePrivate) {
    Folders folders(Medium::disk, 4);
    {
        auto descriptor = kalvex_test::make_descriptor(
            {{km_R03_raid0, 1}, {km_R03_raid0, 1}, {km_R03_raid3, 2}}, folders);
        const char* expected[] = {"00\t0", "01\t0", "02\t0", "02\t1"};
        for (int i = 0; i < 4; ++i) {
            const fs::path marker = fs::path(folders[i]) / "kxr_SwapPathID.txt";
            EXPECT_EQ(read_file(marker), expected[i]);
            struct stat info;
            ASSERT_EQ(::stat(marker.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
    }
    // Markers live exactly as long as their paths.
    EXPECT_TRUE(folders.files().empty());
}

TEST(SwapConfiguration, LimitsAndRepeatedFoldersAreRefused) {
    Folders folders(Medium::tmpfs, 9);
    km_R03_rfd descriptor;
    ASSERT_EQ(descriptor.add_group(km_R03_raid3), nullptr);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(descriptor.add_path(0, folders[i]), nullptr) << i;
    }
    EXPECT_STREQ(descriptor.add_path(0, folders[8]), too_many_paths);

    ASSERT_EQ(descriptor.add_group(km_R03_raid0), nullptr);
    // The same folder under another spelling, and through a symbolic link.
    EXPECT_STREQ(descriptor.add_path(1, folders[3] + L"/"), marker_refused);
    EXPECT_STREQ(descriptor.add_path(1, folders[3] + L"/../drive3"), marker_refused);
    const fs::path link = folders.root() / "link";
    fs::create_directory_symlink(fs::path(folders[5]), link);
    EXPECT_STREQ(descriptor.add_path(1, link.wstring()), marker_refused);
    EXPECT_EQ(descriptor.groups[1]->paths.size(), 0u);
    // The refusals left the first markers alone.
    EXPECT_EQ(read_file(fs::path(folders[3]) / "kxr_SwapPathID.txt"), "00\t3");
    EXPECT_STREQ(descriptor.add_path(1, (folders.root() / "missing").wstring()), "This path is not writable.");

    while (descriptor.groups.size() < 64) {
        ASSERT_EQ(descriptor.add_group(km_R03_raid0), nullptr);
    }
    EXPECT_STREQ(descriptor.add_group(km_R03_raid0), too_many_groups);
}

TEST(SwapConfiguration, AFolderInUseByAnotherRunIsRefused) {
    Folders folders(Medium::disk, 1);
    km_R03_rfd descriptor;
    ASSERT_EQ(descriptor.add_group(km_R03_raid0), nullptr);
    ASSERT_EQ(descriptor.add_path(0, folders[0]), nullptr);
    // Another process sees the marker locked and leaves it as it was.
    const pid_t child = fork();
    if (child == 0) {
        km_R03_rfd other;
        other.add_group(km_R03_raid0);
        const char* message = other.add_path(0, folders[0]);
        _exit(message != nullptr && std::string(message) == marker_refused ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(fs::path(folders[0]) / "kxr_SwapPathID.txt"), "00\t0");
}

// What an interrupted computation that can still be resumed left in a folder
// (its marker, naming the folder of its checkpoint or carrying its identity,
// or its saved numbers) belongs to it: a new configuration is refused, as a
// path of a group or as the default path, and changes nothing, and the
// resume takes its own marker back as it is. Saved numbers are refused
// whatever the marker beside them says: nothing in other folders tells a
// computation given up from one whose working folder went elsewhere. A
// marker alone whose computation left no checkpoint in a working folder that
// is there (it died before its first, or finished) frees the folder again.
TEST(SwapConfiguration, AFolderAResumableComputationLeftIsRefused) {
    struct Row {
        const char* name;
        bool owner_has_checkpoint;                               // with a marker that names an owner
        std::vector<std::pair<const char*, const char*>> files;  // name, content ("@" stands for the owner)
        const char* message;                                     // null: accepted
    };
    const Row rows[] = {
        {"marker of a resumable run", true, {{"kxr_SwapPathID.txt", "01\t0\n@"}}, km_R03_foreign_message},
        {"and its saved number", true,
         {{"kxr_SwapPathID.txt", "00\t0\n@"}, {"kxr_checkpoint3_1_P0.ksf", "x"}}, km_R03_saved_numbers_message},
        {"saved number without marker", false, {{"kxr_checkpoint12_0_SeriesQ.ksf", "x"}},
         km_R03_saved_numbers_message},
        {"marker of a run without checkpoint", false, {{"kxr_SwapPathID.txt", "00\t0\n@"}}, nullptr},
        {"a run without checkpoint's marker beside saved numbers", false,
         {{"kxr_SwapPathID.txt", "00\t0\n@"}, {"kxr_checkpoint1_0_Sqrt.ksf", "x"}}, km_R03_saved_numbers_message},
        {"marker without owner", false, {{"kxr_SwapPathID.txt", "00\t0"}}, nullptr},
        {"marker without owner beside saved numbers", false,
         {{"kxr_SwapPathID.txt", "00\t0"}, {"kxr_checkpoint1_0_Sqrt.ksf", "x"}}, km_R03_saved_numbers_message},
        // A marker that carries an identity ("%") is its computation's
        // wherever its working folder went ("#" stands for a folder not
        // there).
        {"marker with an identity, its working folder not there", false, {{"kxr_SwapPathID.txt", "00\t0 %\n#"}},
         km_R03_unseen_owner_message},
        {"an identity's marker, its working folder not there, beside saved numbers", false,
         {{"kxr_SwapPathID.txt", "00\t0 %\n#"}, {"kxr_checkpoint3_1_P0.ksf", "x"}}, km_R03_saved_numbers_message},
        {"marker with an identity, its working folder there without checkpoint", false,
         {{"kxr_SwapPathID.txt", "00\t0 %\n@"}}, nullptr},
        {"an identity's marker, its working folder there without checkpoint, beside saved numbers", false,
         {{"kxr_SwapPathID.txt", "00\t0 %\n@"}, {"kxr_checkpoint3_1_P0.ksf", "x"}}, km_R03_saved_numbers_message},
        {"marker with an identity of a resumable run", true, {{"kxr_SwapPathID.txt", "01\t0 %\n@"}},
         km_R03_foreign_message},
        {"other files only", false, {{"kxr_0123456789abcdef.sf", "x"}, {"notes.ksf", "x"}}, nullptr},
    };
    for (const Row& row : rows) {
        Folders folders(Medium::tmpfs, 1);
        const fs::path owner = folders.root() / "owner";
        fs::create_directory(owner);
        if (row.owner_has_checkpoint) kalvex_test::write_file(owner / km_R03_owner_checkpoint_name, "x");
        std::vector<std::pair<fs::path, std::string>> written;
        for (const auto& [name, content] : row.files) {
            std::string text = content;
            if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, owner.string());
            if (const std::size_t at = text.find('#'); at != std::string::npos) {
                text.replace(at, 1, (folders.root() / "gone").string());
            }
            if (const std::size_t at = text.find('%'); at != std::string::npos) {
                text.replace(at, 1, std::string(km_R03_identity_digits, 'c'));
            }
            written.emplace_back(fs::path(folders[0]) / name, text);
            kalvex_test::write_file(written.back().first, text);
        }
        const auto before = folders.files();
        {
            km_R03_rfd descriptor;
            ASSERT_EQ(descriptor.add_group(km_R03_raid0), nullptr);
            const char* message = descriptor.add_path(0, folders[0]);
            if (row.message == nullptr) {
                EXPECT_EQ(message, nullptr) << row.name;
                continue;
            }
            EXPECT_STREQ(message, row.message) << row.name;
            EXPECT_TRUE(descriptor.groups[0]->paths.empty()) << row.name;
        }
        // The same folder as the default path, the working directory.
        const auto by_default = run_in_child("", [&] {
            if (::chdir(fs::path(folders[0]).c_str()) != 0) return std::string("chdir");
            km_R03_rfd descriptor;
            const char* refused = descriptor.configure_default();
            return std::string(refused == nullptr ? "accepted" : refused);
        });
        EXPECT_EQ(by_default.result, row.message) << row.name;
        EXPECT_EQ(folders.files(), before) << row.name;
        km_R03_rfd resumed;
        ASSERT_EQ(resumed.add_group(km_R03_raid0), nullptr);
        EXPECT_EQ(resumed.add_path(0, folders[0], true), nullptr) << row.name;
        resumed.keep_markers(true);
        for (const auto& [path, text] : written) EXPECT_EQ(read_file(path), text) << row.name << ": " << path;
    }
}

// A computation names the folder of its checkpoint on its markers' second
// line, behind the tag a resume reads.
TEST(SwapConfiguration, MarkersNameTheirComputationsFolder) {
    Folders folders(Medium::tmpfs, 2);
    km_R03_rfd descriptor;
    ASSERT_EQ(descriptor.add_group(km_R03_raid0), nullptr);
    ASSERT_EQ(descriptor.add_group(km_R03_raid0), nullptr);
    ASSERT_EQ(descriptor.add_path(0, folders[0]), nullptr);
    ASSERT_EQ(descriptor.add_path(1, folders[1]), nullptr);
    descriptor.mark_owner("/work/run one");
    EXPECT_EQ(read_file(fs::path(folders[0]) / "kxr_SwapPathID.txt"), "00\t0\n/work/run one");
    descriptor.mark_owner("/w");
    EXPECT_EQ(read_file(fs::path(folders[1]) / "kxr_SwapPathID.txt"), "01\t0\n/w");
}

// A resume takes a folder as its computation's only where the marker shows
// it: by the identity behind the tag, wherever the working folder it names
// went; a marker without one (the tag and the working folder alone, as the
// earlier version wrote them, or the tag given back by hand) by that folder
// as before. An identity not in the form a run writes proves nothing. A
// marker held by a kalvex that runs now, naming another working folder that
// holds no checkpoint yet, is that running computation's.
TEST(SwapConfiguration, AResumeKnowsItsFoldersByTheIdentityTheirMarkersCarry) {
    using Kind = km_R03_claim::Kind;
    enum class Owner { gone, without_checkpoint, with_checkpoint };
    const std::string ours(km_R03_identity_digits, 'a');
    const std::string other(km_R03_identity_digits, 'b');
    struct Row {
        const char* name;
        const char* marker;  // null: none; "@" the owner folder, "#" this identity, "%" another
        Owner owner;
        Kind kind;
        bool held = false;  // the marker locked, as a run that computes holds it
    };
    const Row rows[] = {
        {"no marker", nullptr, Owner::with_checkpoint, Kind::none},
        {"the tag alone", "00\t0", Owner::gone, Kind::ours},
        {"earlier version, owner without checkpoint", "00\t0\n@", Owner::without_checkpoint, Kind::ours},
        {"earlier version, owner gone", "00\t0\n@", Owner::gone, Kind::ours},
        {"earlier version, owner with checkpoint", "00\t0\n@", Owner::with_checkpoint, Kind::other_owner},
        {"this identity, owner gone", "00\t0 #\n@", Owner::gone, Kind::ours},
        {"this identity, owner without checkpoint", "00\t0 #\n@", Owner::without_checkpoint, Kind::ours},
        {"this identity, owner with checkpoint", "00\t0 #\n@", Owner::with_checkpoint, Kind::copy},
        {"another identity, owner gone", "00\t0 %\n@", Owner::gone, Kind::other_identity},
        {"another identity, owner without checkpoint", "00\t0 %\n@", Owner::without_checkpoint, Kind::other_identity},
        {"another identity, owner with checkpoint", "00\t0 %\n@", Owner::with_checkpoint, Kind::other_owner},
        {"line end added", "00\t0 #\n@\n", Owner::gone, Kind::unreadable},
        {"owner line emptied", "00\t0 #\n", Owner::gone, Kind::unreadable},
        {"no owner line", "00\t0 #", Owner::gone, Kind::unreadable},
        {"identity cut short", "00\t0 aaaa\n@", Owner::gone, Kind::unreadable},
        {"identity in capitals", "00\t0 AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n@", Owner::gone,
         Kind::unreadable},
        {"held, the tag alone", "00\t0", Owner::gone, Kind::ours, true},
        {"held, earlier version, owner gone", "00\t0\n@", Owner::gone, Kind::ours, true},
        {"held, earlier version, owner without checkpoint", "00\t0\n@", Owner::without_checkpoint,
         Kind::running_other, true},
        {"held, earlier version, owner with checkpoint", "00\t0\n@", Owner::with_checkpoint, Kind::other_owner, true},
        {"held, this identity, owner without checkpoint", "00\t0 #\n@", Owner::without_checkpoint, Kind::ours, true},
        {"held, another identity, owner gone", "00\t0 %\n@", Owner::gone, Kind::running_other, true},
        {"held, another identity, owner without checkpoint", "00\t0 %\n@", Owner::without_checkpoint,
         Kind::running_other, true},
        {"held, another identity, owner with checkpoint", "00\t0 %\n@", Owner::with_checkpoint, Kind::other_owner,
         true},
        {"held, line end added", "00\t0 %\n@\n", Owner::gone, Kind::unreadable, true},
    };
    for (const Row& row : rows) {
        Folders folders(Medium::tmpfs, 1);
        const fs::path owner = folders.root() / "owner";
        if (row.owner != Owner::gone) fs::create_directory(owner);
        if (row.owner == Owner::with_checkpoint) kalvex_test::write_file(owner / km_R03_owner_checkpoint_name, "x");
        if (row.marker != nullptr) {
            std::string text = row.marker;
            for (const auto& [mark, by] : {std::pair<char, std::string>{'@', owner.string()}, {'#', ours}, {'%', other}}) {
                if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, 1, by);
            }
            kalvex_test::write_file(fs::path(folders[0]) / "kxr_SwapPathID.txt", text);
        }
        const auto before = folders.files();
        const int lock = row.held ? ::open((fs::path(folders[0]) / "kxr_SwapPathID.txt").c_str(), O_RDONLY) : -1;
        if (row.held) {
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << row.name;
        }
        const km_R03_claim claim = km_R03_judge_claim(folders[0], ours);
        if (lock >= 0) ::close(lock);
        EXPECT_EQ(claim.kind, row.kind) << row.name;
        // The stop names the running computation's working folder.
        if (row.kind == Kind::running_other) {
            EXPECT_EQ(claim.owner, owner.string()) << row.name;
        }
        EXPECT_EQ(folders.files(), before) << row.name;
    }
}

// Where the descriptor knows its computation's identity, every marker
// carries it behind the tag, the working folder on the second line.
TEST(SwapConfiguration, MarkersCarryTheIdentityBehindTheTag) {
    Folders folders(Medium::tmpfs, 1);
    km_R03_rfd descriptor;
    ASSERT_EQ(descriptor.add_group(km_R03_raid3), nullptr);
    ASSERT_EQ(descriptor.add_path(0, folders[0]), nullptr);
    descriptor.identity = std::string(km_R03_identity_digits, 'c');
    descriptor.mark_owner("/work/run one");
    EXPECT_EQ(read_file(fs::path(folders[0]) / "kxr_SwapPathID.txt"),
              "00\t0 " + std::string(km_R03_identity_digits, 'c') + "\n/work/run one");
    EXPECT_EQ(km_R03_judge_claim(folders[0], descriptor.identity).kind, km_R03_claim::Kind::ours);
}

// Every working folder's name comes back from the markers exactly. A name
// without a line end is the line it always was, byte for byte (a TAB, a CR,
// a trailing space, bytes that are not UTF-8, backslashes); one that holds a
// line end, which would end the line, is written escaped. The resume finds
// the folder so named: here it holds a checkpoint, so the marker reads as
// from a copy of the working folder. (A line end in the name made every
// marker read as not as a run wrote it, and the resume refused its folders;
// so did a name longer than 4,095 bytes.)
TEST(SwapConfiguration, MarkersNameEveryWorkingFolderExactly) {
    struct Row {
        const char* name;
        const char* folder;
        const char* line;  // the marker's second line; "@" the folders' root
    };
    const Row rows[] = {
        {"plain", "run one", "@/run one"},
        {"tab, carriage return, trailing space", "a\tb\rc ", "@/a\tb\rc "},
        {"not UTF-8", "\xff\xfe", "@/\xff\xfe"},
        {"backslashes", "a\\nb\\", "@/a\\nb\\"},
        {"line end", "a\nb", "escaped:@/a\\nb"},
        {"backslashes and a line end at the end", "a\\n\\\nb\n", "escaped:@/a\\\\n\\\\\\nb\\n"},
    };
    const std::string identity(km_R03_identity_digits, 'c');
    for (const Row& row : rows) {
        Folders folders(Medium::tmpfs, 1);
        const fs::path owner = folders.root() / row.folder;
        fs::create_directory(owner);
        kalvex_test::write_file(owner / km_R03_owner_checkpoint_name, "x");
        km_R03_rfd descriptor;
        ASSERT_EQ(descriptor.add_group(km_R03_raid3), nullptr);
        ASSERT_EQ(descriptor.add_path(0, folders[0]), nullptr);
        descriptor.identity = identity;
        descriptor.mark_owner(owner.string());
        std::string line = row.line;
        line.replace(line.find('@'), 1, folders.root().string());
        EXPECT_EQ(read_file(fs::path(folders[0]) / "kxr_SwapPathID.txt"), "00\t0 " + identity + "\n" + line)
            << row.name;
        const km_R03_marker marker = km_R03_read_marker(folders[0], false);
        EXPECT_EQ(marker.owner, owner.string()) << row.name;
        EXPECT_TRUE(marker.as_written) << row.name;
        EXPECT_EQ(km_R03_judge_claim(folders[0], identity).kind, km_R03_claim::Kind::copy) << row.name;
    }
    // A name longer than the system takes in one call, which a working
    // folder reached by walking down may have (here it is gone).
    Folders folders(Medium::tmpfs, 1);
    std::string deep;
    for (int level = 0; level < 20; level++) deep += "/" + std::string(255, static_cast<char>('a' + level));
    km_R03_rfd descriptor;
    ASSERT_EQ(descriptor.add_group(km_R03_raid3), nullptr);
    ASSERT_EQ(descriptor.add_path(0, folders[0]), nullptr);
    descriptor.identity = identity;
    descriptor.mark_owner(deep);
    EXPECT_EQ(read_file(fs::path(folders[0]) / "kxr_SwapPathID.txt"), "00\t0 " + identity + "\n" + deep);
    EXPECT_EQ(km_R03_read_marker(folders[0], false).owner, deep);
    EXPECT_EQ(km_R03_judge_claim(folders[0], identity).kind, km_R03_claim::Kind::ours);
}

// Markers that the versions before wrote for a working folder whose name
// holds a line end carry the name as it is: they read as written at the
// resume in that folder (an editor's line end names no folder), so the
// computations they stopped resume. Elsewhere, or an escaped line given a
// line end by an editor, they prove nothing.
TEST(SwapConfiguration, EarlierMarkersOfAFolderWithALineEndStillRead) {
    using Kind = km_R03_claim::Kind;
    const std::string identity(km_R03_identity_digits, 'a');
    struct Row {
        const char* name;
        const char* marker;  // "@" the working folder (escaped: the folders' root), "#" the identity
        bool in_the_folder;  // read by a run in that working folder
        Kind kind;
    };
    const Row rows[] = {
        {"with the identity", "00\t0 #\n@", true, Kind::ours},
        {"without an identity", "00\t0\n@", true, Kind::ours},
        {"with the identity, read elsewhere", "00\t0 #\n@", false, Kind::unreadable},
        {"escaped, an editor's line end added", "00\t0 #\nescaped:@/work\\nfolder\n", true, Kind::unreadable},
    };
    for (const Row& row : rows) {
        Folders folders(Medium::tmpfs, 1);
        const fs::path working = folders.root() / "work\nfolder";
        fs::create_directory(working);
        kalvex_test::write_file(working / km_R03_owner_checkpoint_name, "x");
        std::string text = row.marker;
        const bool escaped = text.find("escaped:") != std::string::npos;
        text.replace(text.find('@'), 1, escaped ? folders.root().string() : working.string());
        if (const std::size_t at = text.find('#'); at != std::string::npos) text.replace(at, 1, identity);
        kalvex_test::write_file(fs::path(folders[0]) / "kxr_SwapPathID.txt", text);
        const auto judged = run_in_child("", [&] {
            if (row.in_the_folder && ::chdir(working.c_str()) != 0) return std::string("chdir");
            return std::to_string(static_cast<int>(km_R03_judge_claim(folders[0], identity).kind));
        });
        EXPECT_EQ(judged.result, std::to_string(static_cast<int>(row.kind))) << row.name;
    }
}

TEST(SwapConfiguration, AMarkerThatIsASymbolicLinkIsNotFollowed) {
    Folders folders(Medium::tmpfs, 1);
    const fs::path target = folders.root() / "precious.txt";
    kalvex_test::write_file(target, "keep me");
    fs::create_symlink(target, fs::path(folders[0]) / "kxr_SwapPathID.txt");
    km_R03_rfd descriptor;
    descriptor.add_group(km_R03_raid0);
    EXPECT_STREQ(descriptor.add_path(0, folders[0]), marker_refused);
    EXPECT_EQ(read_file(target), "keep me");
}

TEST(SwapConfiguration, ChangesAreRefusedWhileFilesAreOpen) {
    Folders folders(Medium::tmpfs, 2);
    auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}}, folders);
    std::unique_ptr<km_SFP_sf> file(descriptor->create_file(4096, nullptr));
    EXPECT_STREQ(descriptor->add_group(km_R03_raid0), km_R03_in_use_message);
    EXPECT_STREQ(descriptor->add_path(0, folders[1]), km_R03_in_use_message);
    EXPECT_STREQ(descriptor->configure_default(), km_R03_in_use_message);
    EXPECT_STREQ(descriptor->menu_configure(0), km_R03_in_use_message);
    EXPECT_STREQ(descriptor->check_paths(), km_R03_in_use_message);
    EXPECT_EQ(descriptor->groups.size(), 1u);
}

TEST(SwapDescriptor, DestroyedUnderALiveFileWarnsAndDetachesIt) {
    Folders folders(Medium::tmpfs, 2);
    const auto run = run_in_child("", [&] {
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 2}}, folders);
        km_SFP_sf* file = descriptor->create_file(100'000, L"kxr_live.sf");
        descriptor.reset();
        std::string result = "not detached";
        try {
            char byte = 0;
            file->read(0, 1, 1, 1, &byte);
        } catch (const km_exception&) {
            result = "detached";
        }
        km_SFP_sf_discard(file);
        return result;
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "detached");
    EXPECT_EQ(strip_colours(run.output),
              "\nAttempting to destroy a file descriptor with active allocations.\n\n"
              "List of Active Allocations:\nkxr_live.sf\n");
    EXPECT_TRUE(folders.files().empty());
}

TEST(SwapConfiguration, SweepDeletesLeftoverSwapFilesOnly) {
    Folders folders(Medium::tmpfs, 2);
    const char* swept[] = {"kxr_R.sf", "kxr_0123456789abcdef.sf", "kxr_.sf", "kxr_checkpoint.sf"};
    const char* kept[] = {"kxr_checkpoint7_0_A.sf", "kxr_checkpoint1_0_x.ksf", "pathcheck.ksf", "other.sf",
                          "kxr_a.sfx", "kxr.sf"};
    // Configured first: a folder that already holds saved numbers is refused
    // (they are another computation's); these stand for the run's own.
    auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}, {km_R03_raid0, 1}}, folders);
    for (int d = 0; d < 2; ++d) {
        for (const char* name : swept) {
            kalvex_test::write_file(fs::path(folders[d]) / name, "x");
        }
        for (const char* name : kept) {
            kalvex_test::write_file(fs::path(folders[d]) / name, "x");
        }
    }
    descriptor->clear_paths();
    for (int d = 0; d < 2; ++d) {
        for (const char* name : swept) {
            EXPECT_FALSE(fs::exists(fs::path(folders[d]) / name)) << name;
        }
        for (const char* name : kept) {
            EXPECT_TRUE(fs::exists(fs::path(folders[d]) / name)) << name;
        }
    }
}

TEST(SwapConfiguration, DefaultPathIsTheWorkingDirectoryAndIsNeverSwept) {
    Folders folders(Medium::tmpfs, 1);
    const auto run = run_in_child("", [&] {
        if (::chdir(fs::path(folders[0]).c_str()) != 0) {
            return std::string("chdir");
        }
        kalvex_test::write_file("kxr_R.sf", "x");
        km_R03_rfd descriptor;
        if (descriptor.configure_default() != nullptr) {
            return std::string("refused");
        }
        const std::string marker = read_file("kxr_SwapPathID.txt");
        descriptor.clear_paths();
        return marker + (fs::exists("kxr_R.sf") ? " kept" : " swept");
    });
    EXPECT_EQ(run.result, "00\t0 kept");
}

}  // namespace
