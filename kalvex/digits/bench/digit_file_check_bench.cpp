// The read-back of a digit file beside its writing: random digits written by
// the program's own writers (a text file and one compressed file, decimal and
// hexadecimal), then read back and checked as an output does before it names
// its files. Prints a table; not a test.
//
//   kalvex_digit_file_check_bench [decimal digits]
//
// The decimal digits default to 100,000,000 (the hexadecimal ones are the
// same number's: 0.83 of them). The files go to a folder of the run's own in
// the system's temporary directory and are removed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kalvex/digits/compressed_writer.h"
#include "kalvex/digits/digit_file_check.h"
#include "kalvex/digits/text_writer.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Case {
    const char* label;
    int radix;
    std::int64_t digits_per_file;  // 0 text, -1 one compressed file
};

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t dec = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000'000;
    const auto hex = static_cast<std::uint64_t>(static_cast<double>(dec) * 0.8304820237218407) + 1;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kalvex_digit_file_check_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const Case cases[] = {{"decimal text", 10, 0},
                          {"decimal .kxd", 10, -1},
                          {"hexadecimal text", 16, 0},
                          {"hexadecimal .kxd", 16, -1}};
    std::printf("%-18s %14s %10s %12s %10s %10s\n", "file", "digits", "write s", "read-back s", "MB/s", "read/write");
    std::mt19937_64 random(1);
    for (const Case& c : cases) {
        const std::uint64_t count = c.radix == 10 ? dec : hex;
        std::vector<char> raw(count);
        for (char& digit : raw) digit = static_cast<char>(random() % static_cast<std::uint64_t>(c.radix));
        kxr_DigitFileContent content{c.radix, "3.", count, 0};
        {
            kxr_DigitHash hash(c.radix);
            hash.add_digits(raw.data(), count);
            content.digit_hash = hash.value();
        }
        kxr_HeldDigitFiles held;
        const auto write_start = std::chrono::steady_clock::now();
        if (c.digits_per_file == 0) {
            DigitIO::TextWriter writer((folder / "n.txt").wstring(), content.first_digits, true, c.radix, &held);
            writer.write(raw.data(), count);
            writer.finish();
        } else {
            DigitIO::KXDWriter writer(folder.wstring(), L"n", content.first_digits, DigitIO::kxd_single_file, 0,
                                      c.radix, std::uint64_t{64} << 20, nullptr, nullptr, &held);
            writer.write(raw.data(), count);
            writer.finish();
        }
        const double write_seconds = seconds_since(write_start);
        const auto read_start = std::chrono::steady_clock::now();
        const std::vector<std::wstring> differing =
            kxr_differing_digit_files(held, {}, c.digits_per_file, folder.wstring(), content);
        const double read_seconds = seconds_since(read_start);
        const double bytes = static_cast<double>(std::filesystem::file_size(held.files[0].unfinished));
        std::printf("%-18s %14llu %10.3f %12.3f %10.0f %10.2f%s\n", c.label, static_cast<unsigned long long>(count),
                    write_seconds, read_seconds, bytes / read_seconds / 1e6, read_seconds / write_seconds,
                    differing.empty() ? "" : "  DIFFERS");
        held.discard_all();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
