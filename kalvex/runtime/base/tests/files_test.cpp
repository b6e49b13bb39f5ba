// The file layer as a user meets it: re-attempt menus answered through
// standard input in a child process, the checked close and seek stops, the
// probe of a directory, sizes by probing and 16-bit text.
#include "kalvex/runtime/base/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "kalvex/testing/child_process.h"

namespace files_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::count_of;
using kalvex_test::read_file;
using kalvex_test::run_in_child;
using kalvex_test::ScratchDirectory;
using kalvex_test::strip_colours;
using kalvex_test::write_file;

std::wstring wide(const fs::path& path) { return path.wstring(); }

// Opens that fail a given number of times before the C library's fopen is
// used; the first failure may run an action (a disk mounted during the pause).
int failures_left = 0;
// A plain function pointer, run on each simulated failure before the open returns; null means that
// nothing is run.
void (*on_failure)() = nullptr;
// Stands in for fopen behind the kmb_FIL_fopen seam. With failures_left at 1, the first call fails
// and the second goes to the real function.
std::FILE* failing_fopen(const char* path, const char* mode) {
    if (failures_left > 0) {
        --failures_left;
        if (on_failure != nullptr) on_failure();
        // Set after the action, because creating directories and files there may change errno.
        errno = ENOENT;
        return nullptr;
    }
    return std::fopen(path, mode);
}

const std::string press_enter = "Press ENTER to continue . . .";

TEST(FileOpen, FailureShowsTheMessageAndSucceedsOnTheReattemptAfterEnter) {
    ScratchDirectory scratch;
    // Static so that the captureless lambda below, which must convert to a function pointer, can
    // still reach it.
    static fs::path late_directory;
    late_directory = scratch.path() / "mounted";
    const fs::path file = late_directory / "digits.txt";
    const auto run = run_in_child("\n", [&] {
        // The seam is changed inside the child's function, so tests that run in the parent process
        // keep the usual fopen.
        failures_left = 1;
        // The directory and its file appear while the program waits.
        on_failure = [] {
            fs::create_directory(late_directory);
            write_file(late_directory / "digits.txt", "31415");
        };
        kmb_FIL_fopen = failing_fopen;
        kmb_File f;
        kmb_FIL_open(nullptr, f, wide(file).c_str());
        char buffer[8] = {};
        // Asks for 8 bytes and gets the 5 that exist, so the count and the content show that the
        // file opened is the one created during the wait.
        const auto got = kmb_FIL_read(f, buffer, 8);
        const std::string result = std::to_string(got) + ":" + std::string(buffer, got) + ":" +
                                   (f.path != nullptr && std::wstring(f.path) == wide(file) ? "path" : "nopath");
        kmb_FIL_close(&f);
        return result;
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "5:31415:path");
    EXPECT_EQ(strip_colours(run.output),
              "\nUnable to open or create file.\n\n" + file.string() + "\nRe-attempting...\n" + press_enter);
    // The report is red up to the path and the re-attempt line, then white.
    EXPECT_EQ(run.output.find("\n\x1b[01;31mUnable to open or create file."), 0u);
}

TEST(FileCreate, KeepsReattemptingUntilItSucceeds) {
    ScratchDirectory scratch;
    const fs::path file = scratch.path() / "missing" / "out.ksf";
    // Two ENTERs, then the input ends: three messages, then the stop for the
    // end of input.
    const auto run = run_in_child("\n\n", [&] {
        kmb_File f;
        kmb_FIL_create(nullptr, f, wide(file).c_str());
        return std::string("created");
    });
    EXPECT_EQ(run.exit_status, 1);
    // The folder is not created at any time, so each attempt fails: the first one, then one after
    // each of the two ENTERs.
    EXPECT_EQ(count_of(run.output, "Unable to create file."), 3u);
    // Each says why: the folder is not there. (It once named the file alone.)
    EXPECT_EQ(count_of(strip_colours(run.output),
                       "\n\n" + file.string() +
                           "\nThe folder it goes in does not exist (deleted, renamed, or on a drive that is\n"
                           "not mounted). Create the folder or mount the drive, then press ENTER.\n"
                           "Re-attempting...\n" +
                           press_enter),
              3u);
}

TEST(FileCreate, TruncatesAndWritesThroughTheRecord) {
    ScratchDirectory scratch;
    const fs::path file = scratch.path() / "out.ksf";
    write_file(file, "old contents");
    kmb_File f;
    ASSERT_EQ(kmb_FIL_try_create(nullptr, f, wide(file).c_str()), 0);
    // The return value counts characters, not bytes: 2 characters become 4 bytes in the file.
    EXPECT_EQ(kmb_FIL_write_text16(nullptr, f, L"AB"), 2u);
    kmb_FIL_close(&f);
    EXPECT_EQ(f.path, nullptr);
    // The length is given explicitly because the expected bytes contain zeros, at which a plain
    // literal would be cut off.
    EXPECT_EQ(read_file(file), std::string("A\0B\0", 4));
    // A failed try leaves the record empty.
    kmb_File g;
    // The try functions return 1 on failure and 0 on success, without a message or a pause.
    EXPECT_EQ(kmb_FIL_try_open(nullptr, g, wide(scratch.path() / "none").c_str()), 1);
    EXPECT_EQ(g.path, nullptr);
}

TEST(FileRename, ReattemptsWithTheNewPathShown) {
    ScratchDirectory scratch;
    const fs::path from = scratch.path() / "a.txt";
    const fs::path to = scratch.path() / "b.txt";
    write_file(from, "x");
    const auto run = run_in_child("\n", [&] {
        // Static for the same reason as above, since the lambda becomes a function pointer. The
        // first call sees 1, refuses and leaves 0; the second sees 0 and renames.
        static int refusals = 1;
        kmb_FIL_rename_call = [](const char* old_path, const char* new_path) {
            return refusals-- > 0 ? -1 : std::rename(old_path, new_path);
        };
        kmb_FIL_rename(wide(from).c_str(), wide(to).c_str());
        return std::string(fs::exists(to) && !fs::exists(from) ? "renamed" : "not renamed");
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "renamed");
    // The report names the destination, not the source.
    EXPECT_EQ(strip_colours(run.output),
              "\nUnable to rename file.\n\n" + to.string() + "\n\nRe-attempting..." + press_enter);
}

TEST(FileClose, NothingForAnEmptyRecordAndFatalWhenTheCloseFails) {
    // Closing, and both closing forms that also delete, must accept a record that was not opened;
    // the plain close must accept null as well.
    kmb_File empty;
    kmb_FIL_close(&empty);
    kmb_FIL_close(nullptr);
    kmb_FIL_close_remove(&empty);
    kmb_FIL_close_delete(&empty);
    // Buffered bytes to a full device fail when the close flushes them.
    const auto run = run_in_child("\n", [] {
        kmb_File f;
        // Without such a device the child returns normally, and the exit status check below then
        // fails with this text as the result.
        if (kmb_FIL_try_create(nullptr, f, L"/dev/full") != 0) return std::string("no /dev/full");
        // The six characters are 12 bytes, which fit in the stdio buffer. The device therefore
        // refuses them only when the close flushes, and that is the failure under test.
        kmb_FIL_write_text16(nullptr, f, L"digits");
        kmb_FIL_close(&f);
        return std::string("closed");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.result, "");
    EXPECT_NE(run.output.find("\x1b[01;31mUnable to close file."), std::string::npos);
}

TEST(FileSeek, FailureShowsTheErrorNumberAndStops) {
    ScratchDirectory scratch;
    const fs::path file = scratch.path() / "f";
    write_file(file, "abc");
    const auto run = run_in_child("\n", [&] {
        kmb_File f;
        kmb_FIL_open(nullptr, f, wide(file).c_str());
        // Reading 'c' out of "abc" shows that the offset counts from the start of the file.
        kmb_FIL_seek(f, 2);
        char c = 0;
        kmb_FIL_read(f, &c, 1);
        if (c != 'c') return std::string("bad seek");
        // Beyond the largest file offset.
        kmb_FIL_seek(f, ~std::uint64_t{0});
        return std::string("seeked");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(strip_colours(run.output).find("errno: " + std::to_string(EINVAL) + "\n\n\nUnable to move file pointer."),
              std::string::npos);
}

TEST(FileQueries, ExistsRemoveAndMakeDirectory) {
    ScratchDirectory scratch;
    const fs::path file = scratch.path() / "here";
    write_file(file, "1");
    EXPECT_TRUE(kmb_FIL_exists(wide(file).c_str()));
    EXPECT_FALSE(kmb_FIL_exists(wide(scratch.path() / "absent").c_str()));
    kmb_FIL_remove(wide(file).c_str());
    EXPECT_FALSE(fs::exists(file));
    kmb_FIL_remove(wide(file).c_str());  // a second time: ignored
    kmb_FIL_make_directory(wide(scratch.path() / "made").c_str());
    EXPECT_TRUE(fs::is_directory(scratch.path() / "made"));
    // Only the owner's bits are compared, because the rest depend on the umask of whoever runs the
    // test.
    EXPECT_EQ(fs::status(scratch.path() / "made").permissions() & fs::perms::owner_all, fs::perms::owner_all);
    kmb_FIL_make_directory(wide(scratch.path() / "made").c_str());  // exists: ignored
}

TEST(FileSize, FoundByProbing) {
    ScratchDirectory scratch;
    // Covers an empty file, a single byte, an exact power of two and a size between two powers of
    // two.
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{5000}}) {
        const fs::path file = scratch.path() / ("size" + std::to_string(bytes));
        write_file(file, std::string(bytes, 'x'));
        EXPECT_EQ(kmb_FIL_size(wide(file).c_str()), bytes);
    }
}

// The probe's path, recorded through the open seam.
std::string probed_path;
// Keeps only the latest path, so a test must read probed_path right after the call it is
// interested in.
std::FILE* recording_fopen(const char* path, const char* mode) {
    probed_path = path;
    return std::fopen(path, mode);
}

// Puts the C library's fopen back when a test ends.
struct RecordOpens {
    // The seam is shared by the whole process, so a scoped object puts it back even when a failed
    // assertion leaves the test early.
    RecordOpens() { kmb_FIL_fopen = recording_fopen; }
    ~RecordOpens() {
        kmb_FIL_fopen = [](const char* path, const char* mode) { return std::fopen(path, mode); };
    }
};

TEST(PathWritable, ProbeFileNextToTheDirectoryNameAndRemovedAgain) {
    ScratchDirectory scratch;
    const std::string base = scratch.path().string();
    RecordOpens record;
    // Appending an empty name gives the path a trailing slash. With it or without it, the probe's
    // path must have exactly one separator.
    EXPECT_EQ(kmb_FIL_path_writable(nullptr, wide(scratch.path() / "").c_str()), 0);
    EXPECT_EQ(probed_path, base + "/pathcheck.ksf");
    EXPECT_EQ(kmb_FIL_path_writable(nullptr, wide(scratch.path()).c_str()), 0);
    EXPECT_EQ(probed_path, base + "/pathcheck.ksf");
    // A trailing backslash counts as a separator too, so no slash is added after it.
    EXPECT_EQ(kmb_FIL_path_writable(nullptr, (wide(scratch.path()) + L"\\").c_str()), 0);
    EXPECT_EQ(probed_path, base + "\\pathcheck.ksf");
    EXPECT_FALSE(fs::exists(scratch.path() / "pathcheck.ksf"));
    EXPECT_EQ(kmb_FIL_path_writable(nullptr, wide(scratch.path() / "no such directory").c_str()), 1);
}

TEST(PathWritable, EmptyDirectoryMeansTheWorkingDirectory) {
    ScratchDirectory scratch;
    // Runs in a child because changing the working directory would affect the tests that follow.
    const auto run = run_in_child("", [&] {
        fs::current_path(scratch.path());
        kmb_FIL_fopen = recording_fopen;
        const int writable = kmb_FIL_path_writable(nullptr, L"");
        return std::to_string(writable) + ":" + probed_path;
    });
    // The name must stay relative; a separator added to the empty directory would make the probe
    // go to the root.
    EXPECT_EQ(run.result, "0:pathcheck.ksf");
}

TEST(PathWritable, AUsersFileOfTheProbeNameIsLeftAlone) {
    ScratchDirectory scratch;
    const fs::path users_file = scratch.path() / "pathcheck.ksf";
    write_file(users_file, "the user's own data");
    EXPECT_EQ(kmb_FIL_path_writable(nullptr, wide(scratch.path()).c_str()), 0);
    EXPECT_EQ(read_file(users_file), "the user's own data");
    // The test also makes sure that no numbered sibling of the probe file is left behind.
    EXPECT_FALSE(fs::exists(scratch.path() / "pathcheck1.ksf"));
    // A read-only directory is still reported as not writable.
    fs::create_directory(scratch.path() / "locked");
    write_file(scratch.path() / "locked" / "pathcheck.ksf", "kept");
    fs::permissions(scratch.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (access((scratch.path() / "locked").c_str(), W_OK) != 0) {  // root may write anyway
        EXPECT_EQ(kmb_FIL_path_writable(nullptr, wide(scratch.path() / "locked").c_str()), 1);
    }
    // Write permission is given back so that the folder's contents can be removed again.
    fs::permissions(scratch.path() / "locked", fs::perms::owner_all);
    EXPECT_EQ(read_file(scratch.path() / "locked" / "pathcheck.ksf"), "kept");
}

TEST(Text16, LowSixteenBitsLittleEndianAndReadBackWithZeros) {
    ScratchDirectory scratch;
    const fs::path file = scratch.path() / "t16";
    kmb_File f;
    ASSERT_EQ(kmb_FIL_try_create(nullptr, f, wide(file).c_str()), 0);
    EXPECT_EQ(kmb_FIL_write_text16(nullptr, f, L""), 0u);
    // Characters above 16 bits lose their upper part: 0x1F600 is stored as 0xF600, in the bytes 00
    // F6, and 0x20AC as AC 20. The closing zero is not written, so the count is 4.
    const wchar_t text[] = {L'A', L'B', static_cast<wchar_t>(0x1F600), static_cast<wchar_t>(0x20AC), 0};
    EXPECT_EQ(kmb_FIL_write_text16(nullptr, f, text), 4u);
    kmb_FIL_close(&f);
    EXPECT_EQ(read_file(file), std::string("A\0B\0\x00\xF6\xAC\x20", 8));

    kmb_File g;
    kmb_FIL_open(nullptr, g, wide(file).c_str());
    wchar_t back[6];
    // Filled with question marks so that the zeros checked at the end must have been written by
    // the read.
    for (wchar_t& c : back) c = L'?';
    // Six characters are asked for but the file holds four; the return value counts those read and
    // the rest of the buffer is set to zero.
    EXPECT_EQ(kmb_FIL_read_text16(nullptr, g, back, 6), 4u);
    EXPECT_EQ(back[0], L'A');
    EXPECT_EQ(back[1], L'B');
    // The truncated character comes back as stored, so a round trip does not restore code points
    // above 0xFFFF.
    EXPECT_EQ(back[2], static_cast<wchar_t>(0xF600));
    EXPECT_EQ(back[3], static_cast<wchar_t>(0x20AC));
    EXPECT_EQ(back[4], 0);
    EXPECT_EQ(back[5], 0);
    EXPECT_EQ(kmb_FIL_read_text16(nullptr, g, back, 0), 0u);
    kmb_FIL_close_remove(&g);
    EXPECT_FALSE(fs::exists(file));
}

TEST(Errno, PrintedWithItsLabel) {
    const auto run = run_in_child("", [] {
        // Set directly before the call, as any library call in between could replace it.
        errno = ENOSPC;
        kmb_FIL_print_errno();
        return std::string();
    });
    // The expected number is built from the constant, so the test does not depend on a platform's
    // numbering.
    EXPECT_EQ(run.output, "errno: " + std::to_string(ENOSPC) + "\n");
}

}  // namespace

}  // namespace files_test
