// A digit file gets its name only once it is complete: a disk that fills up
// during the output, or an output given up for another failure, leaves no
// file named like a result, and the error says that the unfinished file was
// deleted. The full disk is the file layer's open seam handing the writers a
// stream over the real file that takes only so many bytes, then fails with
// ENOSPC as a full file system does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kalvex/digits/compressed_writer.h"
#include "kalvex/digits/tests/digit_file_fixture.h"
#include "kalvex/digits/text_writer.h"
#include "kalvex/runtime/base/files.h"

namespace unfinished_file_test {

namespace {

// Bytes the simulated disk still takes, over every file opened through it.
std::uint64_t disk_room = 0;

struct LimitedStream {
    std::FILE* real;
};

ssize_t limited_write(void* cookie, const char* bytes, size_t count) {
    auto* stream = static_cast<LimitedStream*>(cookie);
    const std::uint64_t taken = std::min<std::uint64_t>(count, disk_room);
    const size_t written = std::fwrite(bytes, 1, taken, stream->real);
    std::fflush(stream->real);
    disk_room -= written;
    // What fits stays in the file, as on a file system that fills up; the
    // write as a whole fails (the C library takes a short count from a custom
    // stream as success).
    if (written < count) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<ssize_t>(written);
}

ssize_t limited_read(void* cookie, char* bytes, size_t count) {
    return static_cast<ssize_t>(std::fread(bytes, 1, count, static_cast<LimitedStream*>(cookie)->real));
}

int limited_seek(void* cookie, off64_t* offset, int whence) {
    std::FILE* real = static_cast<LimitedStream*>(cookie)->real;
    if (fseeko(real, *offset, whence) != 0) return -1;
    *offset = ftello(real);
    return 0;
}

int limited_close(void* cookie) {
    auto* stream = static_cast<LimitedStream*>(cookie);
    const int result = std::fclose(stream->real);
    delete stream;
    return result;
}

std::FILE* open_on_small_disk(const char* path, const char* mode) {
    std::FILE* real = std::fopen(path, mode);
    if (real == nullptr) return nullptr;
    return fopencookie(new LimitedStream{real}, mode,
                       cookie_io_functions_t{limited_read, limited_write, limited_seek, limited_close});
}

class FullDisk : public DigitFileTest {
protected:
    void SetUp() override {
        DigitFileTest::SetUp();
        kmb_FIL_fopen = open_on_small_disk;
    }
    void TearDown() override {
        kmb_FIL_fopen = [](const char* path, const char* mode) { return std::fopen(path, mode); };
        DigitFileTest::TearDown();
    }
    // An empty folder for the next writer, on a disk with room bytes left.
    void start_over(std::uint64_t room) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        disk_room = room;
    }
    // Every regular file below the test's folder, by its path from there.
    std::vector<std::string> files_left() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
            if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), folder_).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

struct WriterCase {
    const char* name;
    // The file that holds the digits once the writer has finished.
    std::string result;
    std::function<std::unique_ptr<DigitIO::DigitWriter>(const std::wstring& folder)> open;
};

const std::string text_result = "Pi - Hex - Chudnovsky.txt";

const WriterCase writer_cases[] = {
    {"text", text_result,
     [](const std::wstring& folder) {
         return std::make_unique<DigitIO::TextWriter>(folder + L"/Pi - Hex - Chudnovsky.txt", "3.", true, 16);
     }},
    {"one_compressed_file", "Pi - Dec - Chudnovsky - 0.kxd",
     [](const std::wstring& folder) {
         return std::make_unique<DigitIO::KXDWriter>(folder, L"Pi - Dec - Chudnovsky", "3.", DigitIO::kxd_single_file,
                                                     0, 10, 4096, nullptr, nullptr);
     }},
    {"split_compressed_files", "Pi - Dec - Chudnovsky/Pi - Dec - Chudnovsky - 0.kxd",
     [](const std::wstring& folder) {
         return std::make_unique<DigitIO::KXDWriter>(folder, L"Pi - Dec - Chudnovsky", "3.", 1'000'000, 0, 10, 4096,
                                                     nullptr, nullptr);
     }},
};

constexpr std::size_t digit_count = 100'000;

std::vector<char> some_digits(int radix) {
    std::vector<char> digits(digit_count);
    for (std::size_t i = 0; i < digits.size(); i++) digits[i] = static_cast<char>((i * 7 + i / 13) % radix);
    return digits;
}

TEST_F(FullDisk, FailedWriteLeavesNoFileNamedLikeAResult) {
    for (const WriterCase& c : writer_cases) {
        SCOPED_TRACE(c.name);
        // Room for the header and a few thousand digits, not for all of them.
        start_over(4000);
        std::vector<char> digits = some_digits(10);
        const km_exception failure = thrown_by([&] {
            std::unique_ptr<DigitIO::DigitWriter> writer = c.open(folder());
            writer->write(digits.data(), digits.size());
            writer->finish();
        });
        EXPECT_EQ(failure.code, ENOSPC);
        EXPECT_STREQ(failure.message, "Error writing to file.");
        EXPECT_EQ(failure.text, "Disk is Full\nThe unfinished digit file was deleted: no digits were kept under this name.");
        EXPECT_EQ(failure.wtext, (folder_ / c.result).wstring());
        EXPECT_EQ(files_left(), std::vector<std::string>{});
    }
}

// The disk fills only when the writer flushes its last bytes, at the end.
TEST_F(FullDisk, FailureWhenTheLastBytesGoOutDeletesTheFileToo) {
    for (const WriterCase& c : writer_cases) {
        SCOPED_TRACE(c.name);
        start_over(50);
        std::vector<char> digits = some_digits(10);
        const km_exception failure = thrown_by([&] {
            std::unique_ptr<DigitIO::DigitWriter> writer = c.open(folder());
            writer->write(digits.data(), 60);
            writer->finish();
        });
        EXPECT_EQ(failure.code, ENOSPC);
        EXPECT_EQ(failure.text, "Disk is Full\nThe unfinished digit file was deleted: no digits were kept under this name.");
        EXPECT_EQ(files_left(), std::vector<std::string>{});
    }
}

TEST_F(FullDisk, OutputGivenUpForAnotherFailureLeavesNoFile) {
    for (const WriterCase& c : writer_cases) {
        SCOPED_TRACE(c.name);
        start_over(~std::uint64_t{0});
        std::vector<char> digits = some_digits(10);
        try {
            std::unique_ptr<DigitIO::DigitWriter> writer = c.open(folder());
            writer->write(digits.data(), digits.size() / 2);
            throw std::runtime_error("a swap read failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(files_left(), std::vector<std::string>{});
    }
}

TEST_F(FullDisk, CompleteFileIsNamedOnlyWhenTheWriterFinishes) {
    for (const WriterCase& c : writer_cases) {
        SCOPED_TRACE(c.name);
        start_over(~std::uint64_t{0});
        std::vector<char> digits = some_digits(10);
        {
            std::unique_ptr<DigitIO::DigitWriter> writer = c.open(folder());
            writer->write(digits.data(), digits.size());
            EXPECT_EQ(files_left(), std::vector<std::string>{c.result + ".unfinished"});
            writer->finish();
            EXPECT_EQ(files_left(), std::vector<std::string>{c.result});
        }
        EXPECT_EQ(files_left(), std::vector<std::string>{c.result});
        if (c.result == text_result) {
            std::string expected = "3.";
            for (char digit : some_digits(10)) expected += static_cast<char>('0' + digit);
            EXPECT_EQ(read_all(folder_ / c.result), expected);
        }
    }
}

}  // namespace

}  // namespace unfinished_file_test
