// Pi in swap mode under a memory cap of a quarter of what the same size needs
// in RAM, beside the same size in RAM, in one run: the time of each, and the
// bytes the swap layer read and wrote, checked against the kernel's count of
// the process's reads and writes (/proc/self/io), and the two runs' digit files
// compared byte for byte. Prints a table; not a test. Built once per level
// whose swap tables differ (kalvex_swap_pi_bench_sse3, _avx2).
//
//   kalvex_swap_pi_bench_<level> [digits] [--threads N] [--swap-folder DIR] [--cap-fraction F]
//
// The swap folder should sit on a real disk (the default is a folder in the
// system's temporary directory); the digit files go to a temporary folder and
// are removed.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/base/tests/child_process.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/swap/member_io.h"
#include "kalvex/swap/raid_descriptor.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The POSIX back end with a count of the bytes every transfer moved.
class CountingIO final : public kmf_IO {
public:
    int open(const char* path, int flags, mode_t mode) override { return posix_.open(path, flags, mode); }
    int allocate(int fd, std::uint64_t bytes) override { return posix_.allocate(fd, bytes); }
    int resize(int fd, std::uint64_t bytes) override { return posix_.resize(fd, bytes); }
    std::int64_t pread(int fd, void* buffer, std::uint64_t bytes, std::uint64_t offset) override {
        const std::int64_t moved = posix_.pread(fd, buffer, bytes, offset);
        if (moved > 0) read_ += static_cast<std::uint64_t>(moved);
        return moved;
    }
    std::int64_t pwrite(int fd, const void* buffer, std::uint64_t bytes, std::uint64_t offset) override {
        const std::int64_t moved = posix_.pwrite(fd, buffer, bytes, offset);
        if (moved > 0) written_ += static_cast<std::uint64_t>(moved);
        return moved;
    }
    int fsync(int fd) override { return posix_.fsync(fd); }
    int close(int fd) override { return posix_.close(fd); }
    int rename(const char* old_path, const char* new_path) override { return posix_.rename(old_path, new_path); }
    int unlink(const char* path) override { return posix_.unlink(path); }
    int list(const char* directory, std::vector<std::string>& names) override {
        return posix_.list(directory, names);
    }

    std::uint64_t read() const { return read_.load(); }
    std::uint64_t written() const { return written_.load(); }

private:
    kmf_IO_posix posix_;
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> written_{0};
};

// rchar, wchar (bytes through read and write calls) and read_bytes,
// write_bytes (bytes the storage moved) of this process.
std::map<std::string, std::uint64_t> process_io() {
    std::map<std::string, std::uint64_t> counters;
    std::ifstream in("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value) counters[key.substr(0, key.size() - 1)] = value;
    return counters;
}

struct Row {
    const char* mode;
    std::uint64_t memory;  // what the settings needed (RAM) or were capped at (swap)
    std::uint64_t disk;
    double compute_seconds;
    double total_seconds;
    std::uint64_t swap_read;
    std::uint64_t swap_written;
    std::map<std::string, std::uint64_t> kernel;  // the counters' growth over the run
    std::string last_digits;
};

void settings_for(kxr_ComputeParameters& settings, std::uint64_t digits, std::uint64_t threads) {
    settings.init();
    if (settings.set_constant(kxr_constant_id_pi, 0) != nullptr ||
        settings.set_decimal_digits_checked(digits) != nullptr || settings.set_threads_checked(threads) != nullptr) {
        std::fprintf(stderr, "settings refused\n");
        std::exit(2);
    }
    settings.update_requirements();
}

Row run(kxr_ComputeParameters& settings, const char* mode, CountingIO& io) {
    Row row{mode, settings.Osize + settings.ML, settings.Fsize, 0, 0, 0, 0, {}, {}};
    const std::uint64_t read_before = io.read();
    const std::uint64_t written_before = io.written();
    const auto kernel_before = process_io();
    char last_digits[101] = {};
    const auto start = std::chrono::steady_clock::now();
    row.compute_seconds = settings.compute(last_digits);
    row.total_seconds = seconds_since(start);
    for (const auto& [key, value] : process_io()) row.kernel[key] = value - kernel_before.at(key);
    row.swap_read = io.read() - read_before;
    row.swap_written = io.written() - written_before;
    row.last_digits = last_digits;
    return row;
}

double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// The digit files a run left in folder, by name. Its validation file, which
// tells how and how fast the run went, differs between modes by design.
std::map<std::string, std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::map<std::string, std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !name.starts_with("Validation")) files[name] = entry.path();
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t digits = 25'000'000;
    std::uint64_t threads = kmb_SYS_processor_count();
    double cap_fraction = 0.25;
    std::filesystem::path swap_folder = std::filesystem::temp_directory_path() / "kalvex_swap_pi_bench_swap";
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--swap-folder") == 0 && i + 1 < argc) {
            swap_folder = argv[++i];
        } else if (std::strcmp(argv[i], "--cap-fraction") == 0 && i + 1 < argc) {
            cap_fraction = std::strtod(argv[++i], nullptr);
        } else {
            digits = std::strtoull(argv[i], nullptr, 10);
        }
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kalvex_swap_pi_bench";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(swap_folder);
    if (chdir(folder.c_str()) != 0) return 2;
    std::fwide(stdout, 1);
    kxr_register_digit_output();
    CountingIO io;
    kmf_IO_set(&io);

    std::vector<Row> rows;
    std::uint64_t ram_need = 0;
    {
        kxr_ComputeParameters settings;
        settings_for(settings, digits, threads);
        ram_need = settings.Osize + settings.ML;
        rows.push_back(run(settings, "RAM", io));
    }
    // The RAM run's digit files step aside so the swap run writes its own.
    const std::filesystem::path ram_files = folder / "ram";
    std::filesystem::remove_all(ram_files);
    std::filesystem::create_directories(ram_files);
    for (const auto& [name, path] : files_in(folder)) std::filesystem::rename(path, ram_files / name);
    {
        kxr_ComputeParameters settings;
        settings_for(settings, digits, threads);
        if (const char* refused = settings.set_mode(1)) {
            std::fprintf(stderr, "swap mode refused: %s\n", refused);
            return 2;
        }
        settings.swap_descriptor.reset();
        if (settings.swap_descriptor.add_group(km_R03_raid0) != nullptr ||
            settings.swap_descriptor.add_path(0, swap_folder.wstring()) != nullptr) {
            std::fprintf(stderr, "swap folder refused\n");
            return 2;
        }
        settings.swap_descriptor.compute_blocks();
        settings.update_requirements();
        // The cap holds the tables and the I/O buffers too; never below the
        // least working memory the estimate allows.
        const auto cap = static_cast<std::uint64_t>(static_cast<double>(ram_need) * cap_fraction);
        settings.set_memory_cap(std::max(cap, settings.Osize + settings.Msize));
        rows.push_back(run(settings, "swap", io));
    }
    kmf_IO_set(nullptr);
    const auto ram_written = files_in(ram_files);
    const auto swap_written = files_in(folder);
    bool same_files = !ram_written.empty() && ram_written.size() == swap_written.size();
    for (const auto& [name, path] : ram_written) {
        const auto other = swap_written.find(name);
        const bool same_file = other != swap_written.end() && kalvex_test::read_file(path) == kalvex_test::read_file(other->second);
        if (!same_file) std::fprintf(stderr, "digit file %s: the swap run's differs or is missing\n", name.c_str());
        same_files = same_files && same_file;
    }

    std::wprintf(L"\n\nPi (Chudnovsky), %llu digits, %llu threads; swap folder %s\n",
                 static_cast<unsigned long long>(digits), static_cast<unsigned long long>(threads),
                 swap_folder.c_str());
    std::wprintf(L"%6ls %12ls %12ls %12ls %12ls %12ls %12ls %12ls %12ls %12ls %12ls\n", L"mode", L"memory MiB",
                 L"disk MiB", L"compute s", L"total s", L"swap rd MiB", L"swap wr MiB", L"rchar MiB", L"wchar MiB",
                 L"disk rd MiB", L"disk wr MiB");
    bool consistent = true;
    for (const Row& row : rows) {
        std::wprintf(L"%6s %12.1f %12.1f %12.3f %12.3f %12.1f %12.1f %12.1f %12.1f %12.1f %12.1f\n", row.mode,
                     mib(row.memory), mib(row.disk), row.compute_seconds, row.total_seconds, mib(row.swap_read),
                     mib(row.swap_written), mib(row.kernel.at("rchar")), mib(row.kernel.at("wchar")),
                     mib(row.kernel.at("read_bytes")), mib(row.kernel.at("write_bytes")));
        // Every byte the swap layer moved went through a read or write call
        // of this process, which the kernel counted.
        consistent = consistent && row.kernel.at("rchar") >= row.swap_read && row.kernel.at("wchar") >= row.swap_written;
    }
    const bool same = rows[0].last_digits == rows[1].last_digits && !rows[0].last_digits.empty();
    std::wprintf(L"RAM need %.1f MiB, swap cap %.1f MiB (%.0f %%); last digits %ls (...%s); %zu digit files %ls; "
                 L"swap counts %ls the kernel's\n",
                 mib(ram_need), mib(rows[1].memory), 100.0 * static_cast<double>(rows[1].memory) / static_cast<double>(ram_need),
                 same ? L"the same" : L"DIFFER", rows[0].last_digits.c_str(), ram_written.size(),
                 same_files ? L"byte for byte the same" : L"DIFFER", consistent ? L"within" : L"NOT WITHIN");
    std::filesystem::remove_all(folder);
    return same && same_files && consistent ? 0 : 1;
}
