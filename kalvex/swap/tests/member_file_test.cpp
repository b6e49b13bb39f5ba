/*
 * Tests the member files that a swap file keeps on disk: their names, size, permissions, renaming
 * and removal, and what happens when the system refuses a call. Most tests build a descriptor over
 * temporary folders, create files through it and then look at the folders directly. Failures are
 * injected through a FaultIO. Where an error should be caught as an exception, the test drives a
 * kmf_R03_file itself; where the exit status or printed warnings matter, the work runs in a child
 * process and comes back as a string.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "kalvex/runtime/base/exceptions.h"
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
using kalvex_test::Medium;
using kalvex_test::read_file;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;
namespace fs = std::filesystem;

// Gives bare file names without their folder, so a file with one member in each of two folders
// shows up as the same name twice.
std::vector<std::string> names_in(const Folders& folders) {
    std::vector<std::string> names;
    for (const fs::path& file : folders.files()) {
        if (file.filename() != "kxr_SwapPathID.txt") {
            names.push_back(file.filename().string());
        }
    }
    return names;
}

TEST(SwapMembers, UnnamedFilesGetDistinctGeneratedNames) {
    Folders folders(Medium::tmpfs, 2);
    auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}, {km_R03_raid0, 1}}, folders);
    std::unique_ptr<km_R03_rf> a(static_cast<km_R03_rf*>(descriptor->create_file(1, nullptr)));
    std::unique_ptr<km_R03_rf> b(static_cast<km_R03_rf*>(descriptor->create_file(1, nullptr)));
    const std::wregex form(L"kxr_[0-9a-f]{16}\\.sf");
    EXPECT_TRUE(std::regex_match(a->file_name(), form));
    EXPECT_TRUE(std::regex_match(b->file_name(), form));
    EXPECT_NE(a->file_name(), b->file_name());
    std::unique_ptr<km_SFP_sf> empty(descriptor->create_file(0, L"kxr_empty.sf"));
    // Three files with one member in each of the two folders make 6, so the file of size 0 has
    // members on disk too.
    EXPECT_EQ(names_in(folders).size(), 6u);
    a.reset();
    b.reset();
    empty.reset();
    // Destroying a file that was not kept removes its members.
    EXPECT_TRUE(names_in(folders).empty());
}

TEST(SwapMembers, MembersArePrivateSizedAndNamedInUtf8) {
    Folders folders(Medium::disk, 3);
    auto descriptor = kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders);
    // Two rows of 524,288 bytes: every member holds two blocks of 262,144.
    std::unique_ptr<km_SFP_sf> file(descriptor->create_file(600'000, L"kxr_\u03c0\u2211.sf"));
    for (int p = 0; p < 3; ++p) {
        // The expected name is spelled in bytes: U+03C0 is cf 80 and U+2211 is e2 88 91 in UTF-8.
        const fs::path member = fs::path(folders[p]) / "kxr_\xcf\x80\xe2\x88\x91.sf";
        struct stat info;
        ASSERT_EQ(::stat(member.c_str(), &info), 0) << p;
        // Only the owner may read and write; the mask drops the file type bits from the mode.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 2 * 262'144);
    }
}

TEST(SwapMembers, ANameWithoutAUtf8FormIsRefusedNotCut) {
    Folders folders(Medium::tmpfs, 1);
    // The refusal is expected to end the process with status 1, so it has to happen in a child.
    const auto run = run_in_child("", [&] {
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}}, folders);
        // A lone surrogate: cutting it to 8 bits would name another file.
        const wchar_t name[] = {L'k', L'x', L'r', L'_', static_cast<wchar_t>(0xD800), L'.', L's', L'f', 0};
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(10, name));
        return std::string("made");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.result, "made");
    EXPECT_EQ(names_in(folders).size(), 0u);
}

TEST(SwapMembers, AMemberNameThatIsASymbolicLinkIsNotFollowed) {
    Folders folders(Medium::tmpfs, 1);
    // The target lies outside the member folder and has known content, so a write or truncation
    // through the link would show at the end.
    const fs::path target = folders.root() / "precious.txt";
    kalvex_test::write_file(target, "keep me");
    fs::create_symlink(target, fs::path(folders[0]) / "kxr_l.sf");
    km_R03_path where;
    where.dir = folders[0];
    kmf_R03_file member;
    try {
        member.make(where, (fs::path(folders[0]) / "kxr_l.sf").wstring(), 4096, 4, true);
        FAIL() << "the link was followed";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, ELOOP);
    }
    EXPECT_EQ(read_file(target), "keep me");
}

TEST(SwapMembers, UnsupportedReservationWarnsOnceAndSizesTheFile) {
    Folders folders(Medium::tmpfs, 1);
    const auto run = run_in_child("", [&] {
        FaultIO io;
        FaultRule rule{Call::allocate, ""};
        rule.error = EOPNOTSUPP;
        rule.always = true;
        io.add(rule);
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}}, folders);
        // One block of 262,144 bytes is too small for 300,000, so the member takes two, which
        // gives the 524,288 expected below.
        std::unique_ptr<km_SFP_sf> a(descriptor->create_file(300'000, L"kxr_a.sf"));
        std::unique_ptr<km_SFP_sf> b(descriptor->create_file(300'000, L"kxr_b.sf"));
        // Never written, yet readable to the end: zeros, not a fault.
        std::vector<unsigned char> back(300'000, 0xEE);
        b->read(0, 300'000, 300'000, 1, back.data());
        const auto size = fs::file_size(fs::path(folders[0]) / "kxr_b.sf");
        return std::to_string(size) + (back == std::vector<unsigned char>(300'000, 0) ? " zeros" : " stale");
    });
    EXPECT_EQ(run.result, "524288 zeros");
    // Both files meet the refused reservation, yet the warning may appear only once in the child's
    // output.
    EXPECT_EQ(count_of(strip_colours(run.output), "fallocate() is not supported on this volume."), 1u);
}

TEST(SwapMembers, FailedReservationStopsTheMember) {
    Folders folders(Medium::tmpfs, 1);
    FaultIO io;
    FaultRule rule{Call::allocate, ""};
    rule.error = ENOSPC;
    io.add(rule);
    km_R03_path where;
    where.dir = folders[0];
    // Declared outside the try block so that its state can still be checked after make() has
    // thrown.
    kmf_R03_file member;
    try {
        member.make(where, (fs::path(folders[0]) / "kxr_n.sf").wstring(), 4096, 4, true);
        FAIL() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, ENOSPC);
        EXPECT_STREQ(e.message, "Disk is Full");
    }
    EXPECT_FALSE(member.open);
}

TEST(SwapMembers, DirectIoRefusedFallsBackAndSaysSoOncePerPath) {
    Folders folders(Medium::tmpfs, 2);
    const auto run = run_in_child("", [&] {
        FaultIO io;
        io.refuse_direct = true;
        auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 2}}, folders);
        std::unique_ptr<km_SFP_sf> a(descriptor->create_file(300'000, nullptr));
        std::unique_ptr<km_SFP_sf> b(descriptor->create_file(300'000, nullptr));
        // Two files with two members each give 4 buffered opens, while the warning is expected
        // only twice, once for each folder.
        return std::to_string(io.buffered_opens);
    });
    EXPECT_EQ(run.result, "4");
    EXPECT_EQ(count_of(strip_colours(run.output), "Direct I/O is not supported on this path."), 2u);
}

TEST(SwapMembers, RenameKeepsOrReplacesAndReopens) {
    Folders folders(Medium::disk, 2);
    auto descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 1}, {km_R03_raid0, 1}}, folders);
    std::vector<unsigned char> data(700'000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The bytes run 1, 8, 15 and so on, wrapping at 256, so neighbouring bytes differ and a
        // small shift in the data would show.
        data[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    // Only the second folder already holds the name, so one rename has to replace a file while the
    // other meets none.
    kalvex_test::write_file(fs::path(folders[1]) / "kxr_keep.sf", "stale");
    {
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(data.size(), nullptr));
        file->write(0, data.size(), data.size(), 1, data.data());
        file->rename_w(nullptr, true);  // nothing
        // Passing true keeps the members when the object is destroyed, which the reopening below
        // depends on.
        file->rename_w(L"kxr_keep.sf", true);
        std::vector<unsigned char> back(data.size());
        file->read(0, data.size(), data.size(), 1, back.data());
        EXPECT_EQ(back, data);
    }
    EXPECT_EQ(names_in(folders), (std::vector<std::string>{"kxr_keep.sf", "kxr_keep.sf"}));
    {
        std::unique_ptr<km_SFP_sf> file(descriptor->open_file(data.size(), L"kxr_keep.sf"));
        std::vector<unsigned char> back(data.size());
        file->read(0, data.size(), data.size(), 1, back.data());
        EXPECT_EQ(back, data);
        // Passing false drops the keep again, so this file's members go when the scope ends, under
        // their new name.
        file->rename(L"kxr_temp.sf", false);
        // Read-write again after a rename without keep.
        file->write(0, 1, 1, 1, data.data() + 5);
    }
    EXPECT_TRUE(names_in(folders).empty());
}

TEST(SwapMembers, ShortTransfersAreFaults) {
    Folders folders(Medium::tmpfs, 1);
    FaultIO io;
    km_R03_path where;
    where.dir = folders[0];
    kmf_R03_file member;
    member.make(where, (fs::path(folders[0]) / "kxr_q.sf").wstring(), 4096, 4, true);
    // The spare 4,096 bytes leave room to round the address up to a page boundary, which moves it
    // by at most 4,095, and still hold four whole blocks.
    std::vector<unsigned char> buffer(4 * 4096 + 4096);
    const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
    auto* aligned = reinterpret_cast<unsigned char*>((address + 4095) & ~std::uintptr_t{4095});
    for (Call call : {Call::pwrite, Call::pread}) {
        FaultRule rule{call, "kxr_q.sf"};
        rule.short_count = true;
        io.add(rule);
        try {
            if (call == Call::pwrite) {
                member.write_at(0, 4, aligned);
            } else {
                member.read_at(0, 4, aligned);
            }
            // Records the failure without leaving the test, so the read is still tried when the
            // write went wrong.
            ADD_FAILURE() << "short transfer accepted";
        } catch (const km_exception& e) {
            // A short count sets no errno of its own, so the member has to report EIO itself.
            EXPECT_EQ(e.code, EIO);
        }
    }
}

}  // namespace
