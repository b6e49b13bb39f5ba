// Pi in RAM and in swap mode under memory caps that are fractions of what the
// same size needs in RAM (a quarter and a tenth unless told otherwise), in one
// run, with the same threads and folders: one table with, for every run and
// each of its stages (set-up, series, division and Newton steps, hexadecimal
// output, radix conversion, decimal output, verification of the conversion),
// the wall time, the processor time, the bytes the swap layer read and wrote
// and the bytes the storage moved for the process (/proc/self/io), so that a
// slow swap stage can be told disk-bound (its transfers near the disks' rate,
// processors idle) from processor-bound. The swap runs' digit files are
// compared byte for byte with the RAM run's. Prints a table; not a test.
// Built once per level whose swap tables differ (kalvex_swap_pi_bench_sse3,
// _avx2).
//
//   kalvex_swap_pi_bench_<level> [digits] [--threads N] [--swap-folder DIR]
//                                [--caps F1,F2,...] [--console FILE]
//
// digits defaults to 25,000,000, threads to the processor count. The swap
// folder should sit on a real disk (the default is a folder in the system's
// temporary directory); the digit files go to a folder of the run's own in
// the temporary directory and are removed. The runs' own console output goes to standard error, or to FILE;
// the table goes to standard output.
//
// The stages are told apart by the texts the runs print as each one starts,
// read back through a pipe that stands in for standard output; the counters
// are sampled when a stage's text arrives.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/swap/member_io.h"
#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/testing/child_process.h"

namespace {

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

// read_bytes and write_bytes (bytes the storage moved for this process, all
// its threads); rchar and wchar also count the console pipe and reads served
// from the page cache.
std::map<std::string, std::uint64_t> process_io() {
    std::map<std::string, std::uint64_t> counters;
    std::ifstream in("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value) counters[key.substr(0, key.size() - 1)] = value;
    return counters;
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Sample {
    std::chrono::steady_clock::time_point when;
    double cpu = 0;
    std::uint64_t swap_read = 0;
    std::uint64_t swap_written = 0;
    std::uint64_t disk_read = 0;
    std::uint64_t disk_written = 0;
};

Sample sample_now(const CountingIO& io) {
    Sample s;
    s.when = std::chrono::steady_clock::now();
    s.cpu = process_cpu_seconds();
    s.swap_read = io.read();
    s.swap_written = io.written();
    const auto kernel = process_io();
    s.disk_read = kernel.count("read_bytes") ? kernel.at("read_bytes") : 0;
    s.disk_written = kernel.count("write_bytes") ? kernel.at("write_bytes") : 0;
    return s;
}

// The texts that open each stage, in the order the runs print them.
struct StageMark {
    const char* text;
    const char* stage;
};
constexpr std::array<StageMark, 7> stage_marks{{
    {"Summing Series...", "series"},
    {"Division...", "division+Newton"},
    {"Writing Hexadecimal Digits:", "hex output"},
    {"Base Converting:", "conversion"},
    {"Writing Decimal Digits:", "decimal output"},
    {"Verifying Base Conversion...", "verification"},
    {"End Time:", "summary"},
}};

struct Stage {
    std::string name;
    Sample start;
    Sample end;
};

// Standard output through a pipe: a reader thread passes the text on to the
// console sink and, when a stage's text appears, closes the stage before it
// and opens that one with a fresh sample.
class StageWatch {
public:
    StageWatch(const CountingIO& io, int sink) : io_(io), sink_(sink) {
        int ends[2];
        if (pipe(ends) != 0) std::exit(2);
        std::fflush(stdout);
        table_fd_ = dup(STDOUT_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        read_end_ = ends[0];
        reader_ = std::thread([this] { read_loop(); });
    }
    ~StageWatch() {
        std::fflush(stdout);
        dup2(table_fd_, STDOUT_FILENO);  // the pipe's last writer goes: the reader sees its end
        reader_.join();
        close(read_end_);
    }
    StageWatch(const StageWatch&) = delete;
    StageWatch& operator=(const StageWatch&) = delete;

    // The descriptor of the real standard output, for the table.
    int table_fd() const { return table_fd_; }

    void begin_run() {
        std::fflush(stdout);
        std::lock_guard lock(mutex_);
        stages_.clear();
        next_mark_ = 0;
        stages_.push_back({"set-up", sample_now(io_), {}});
        scanned_ = text_.size();
    }
    std::vector<Stage> end_run() {
        std::fflush(stdout);
        // The reader may still hold the run's last text: let it through.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard lock(mutex_);
        stages_.back().end = sample_now(io_);
        return stages_;
    }

private:
    void read_loop() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(read_end_, buffer, sizeof buffer);
            if (n <= 0) return;
            if (write(sink_, buffer, static_cast<std::size_t>(n)) < 0) {
                // The console is only a copy; the stages still count.
            }
            std::lock_guard lock(mutex_);
            text_.append(buffer, static_cast<std::size_t>(n));
            scan();
        }
    }
    void scan() {
        while (next_mark_ < stage_marks.size() && !stages_.empty()) {
            const std::size_t at = text_.find(stage_marks[next_mark_].text, scanned_);
            if (at == std::string::npos) break;
            const Sample now = sample_now(io_);
            stages_.back().end = now;
            stages_.push_back({stage_marks[next_mark_].stage, now, {}});
            scanned_ = at + std::strlen(stage_marks[next_mark_].text);
            ++next_mark_;
        }
        // Keep the scan start close to the end; a mark may straddle reads.
        constexpr std::size_t longest_mark = 32;
        if (text_.size() > scanned_ + longest_mark) scanned_ = text_.size() - longest_mark;
        if (text_.size() > (std::size_t{1} << 20) && scanned_ > (std::size_t{1} << 19)) {
            text_.erase(0, scanned_);
            scanned_ = 0;
        }
    }

    const CountingIO& io_;
    int sink_;
    int table_fd_ = -1;
    int read_end_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string text_;
    std::size_t scanned_ = 0;
    std::size_t next_mark_ = 0;
    std::vector<Stage> stages_;
};

struct Run {
    std::string mode;
    std::uint64_t memory = 0;  // what the settings needed (RAM) or were capped at (swap)
    std::uint64_t disk = 0;
    double compute_seconds = 0;
    std::vector<Stage> stages;
    std::string last_digits;
    bool same_files = true;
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

Run run(kxr_ComputeParameters& settings, const std::string& mode, StageWatch& watch) {
    Run row;
    row.mode = mode;
    row.memory = settings.Osize + settings.ML;
    row.disk = settings.Fsize;
    char last_digits[101] = {};
    watch.begin_run();
    row.compute_seconds = kxr_compute(settings, last_digits);
    row.stages = watch.end_run();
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

// Moves the digit files of the last run into their own folder.
std::map<std::string, std::filesystem::path> set_aside(const std::filesystem::path& folder,
                                                       const std::filesystem::path& into) {
    std::filesystem::remove_all(into);
    std::filesystem::create_directories(into);
    for (const auto& [name, path] : files_in(folder)) std::filesystem::rename(path, into / name);
    return files_in(into);
}

bool same_files(const std::map<std::string, std::filesystem::path>& a,
                const std::map<std::string, std::filesystem::path>& b, const std::string& mode) {
    bool same = !a.empty() && a.size() == b.size();
    for (const auto& [name, path] : a) {
        const auto other = b.find(name);
        const bool same_file =
            other != b.end() && kalvex_test::read_file(path) == kalvex_test::read_file(other->second);
        if (!same_file) std::fprintf(stderr, "digit file %s: the %s run's differs or is missing\n", name.c_str(), mode.c_str());
        same = same && same_file;
    }
    return same;
}

std::vector<double> parse_fractions(const char* text) {
    std::vector<double> fractions;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        const double f = std::strtod(p, &end);
        if (end == p) break;
        fractions.push_back(f);
        p = *end == ',' ? end + 1 : end;
    }
    return fractions;
}

void print_table(FILE* out, const std::vector<Run>& runs, std::uint64_t digits, std::uint64_t threads,
                 const std::filesystem::path& swap_folder, std::uint64_t ram_need) {
    std::fprintf(out, "\nPi (Chudnovsky), %llu digits, %llu threads; swap folder %s; RAM need %.1f MiB\n",
                 static_cast<unsigned long long>(digits), static_cast<unsigned long long>(threads),
                 swap_folder.c_str(), mib(ram_need));
    std::fprintf(out, "%-10s %-16s %10s %10s %7s %11s %11s %11s %11s %9s\n", "run", "stage", "wall s", "cpu s",
                 "cpu/thr", "swap rd MiB", "swap wr MiB", "disk rd MiB", "disk wr MiB", "swap MiB/s");
    for (const Run& r : runs) {
        Sample first = r.stages.front().start;
        Sample last = r.stages.back().end;
        const auto line = [&](const std::string& stage, const Sample& a, const Sample& b) {
            const double wall = std::chrono::duration<double>(b.when - a.when).count();
            const double cpu = b.cpu - a.cpu;
            const std::uint64_t moved = (b.swap_read - a.swap_read) + (b.swap_written - a.swap_written);
            std::fprintf(out, "%-10s %-16s %10.2f %10.2f %6.0f%% %11.1f %11.1f %11.1f %11.1f %9.1f\n", r.mode.c_str(),
                         stage.c_str(), wall, cpu, wall > 0 ? 100.0 * cpu / wall / static_cast<double>(threads) : 0.0,
                         mib(b.swap_read - a.swap_read), mib(b.swap_written - a.swap_written),
                         mib(b.disk_read - a.disk_read), mib(b.disk_written - a.disk_written),
                         wall > 0 ? mib(moved) / wall : 0.0);
        };
        for (const Stage& s : r.stages) line(s.name, s.start, s.end);
        line("whole run", first, last);
        std::fprintf(out, "%-10s memory %.1f MiB (%.0f %% of the RAM need), disk %.1f MiB, compute %.2f s, digit files %s\n",
                     r.mode.c_str(), mib(r.memory), 100.0 * static_cast<double>(r.memory) / static_cast<double>(ram_need),
                     mib(r.disk), r.compute_seconds, r.same_files ? "as the RAM run's" : "DIFFER");
    }
    std::fprintf(out, "cpu/thr: processor time over wall time and threads; swap MiB/s: the swap layer's reads and "
                      "writes over wall time\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Unbuffered, so that every stage's text reaches the pipe as it is printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::uint64_t digits = 25'000'000;
    std::uint64_t threads = kmb_SYS_processor_count();
    std::vector<double> caps{0.25, 0.10};
    const char* console = nullptr;
    std::filesystem::path swap_folder = std::filesystem::temp_directory_path() / "kalvex_swap_pi_bench_swap";
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--swap-folder") == 0 && i + 1 < argc) {
            swap_folder = argv[++i];
        } else if (std::strcmp(argv[i], "--caps") == 0 && i + 1 < argc) {
            caps = parse_fractions(argv[++i]);
        } else if (std::strcmp(argv[i], "--console") == 0 && i + 1 < argc) {
            console = argv[++i];
        } else {
            digits = std::strtoull(argv[i], nullptr, 10);
        }
    }
    swap_folder = std::filesystem::absolute(swap_folder);
    const int sink = console == nullptr ? dup(STDERR_FILENO) : ::open(console, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (sink < 0) return 2;
    // Of this process alone: another run of the bench may share the folder's parent.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kalvex_swap_pi_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(swap_folder);
    if (chdir(folder.c_str()) != 0) return 2;
    std::fwide(stdout, 1);
    kxr_register_digit_output();
    CountingIO io;
    kmf_IO_set(&io);

    std::vector<Run> runs;
    std::uint64_t ram_need = 0;
    int table_fd = -1;
    {
        StageWatch watch(io, sink);
        table_fd = dup(watch.table_fd());
        {
            kxr_ComputeParameters settings;
            settings_for(settings, digits, threads);
            ram_need = settings.Osize + settings.ML;
            runs.push_back(run(settings, "RAM", watch));
        }
        // The RAM run's digit files step aside so that each swap run writes
        // its own.
        const auto ram_files = set_aside(folder, folder / "ram");
        for (const double fraction : caps) {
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
            // The cap holds the tables and the I/O buffers too; never below
            // the least working memory the estimate allows.
            const auto cap = static_cast<std::uint64_t>(static_cast<double>(ram_need) * fraction);
            settings.set_memory_cap(std::max(cap, settings.Osize + settings.Msize));
            char mode[32];
            std::snprintf(mode, sizeof mode, "swap %.0f%%", 100 * fraction);
            runs.push_back(run(settings, mode, watch));
            runs.back().same_files = same_files(ram_files, files_in(folder), mode);
            runs.back().same_files = runs.back().same_files && runs.back().last_digits == runs[0].last_digits;
            set_aside(folder, folder / "last_swap");
        }
    }
    kmf_IO_set(nullptr);
    close(sink);
    FILE* table = fdopen(table_fd, "w");
    print_table(table, runs, digits, threads, swap_folder, ram_need);
    std::fclose(table);
    std::filesystem::remove_all(folder);
    const bool all_same = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.same_files; });
    return all_same ? 0 : 1;
}
