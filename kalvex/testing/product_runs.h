// Timed products of the benchmarks, each in a process of its own.
//
// A row of a product table runs several algorithms on the same operands. Run
// in one process they hold GMP's product, one transform's buffers and the
// next one's at once: at 2 10^8-word squares that sum is past this machine's
// memory, while each algorithm alone fits. So every run forks: the child
// builds its table and work memory, times the product, digests it and exits,
// and everything it held is gone before the next run starts. Its resident
// high-water mark (wait4's ru_maxrss) is that run's own peak, operands and
// product included.
//
// The products are compared through that digest, never kept: a 64-bit FNV-1a
// chain over every word and the residues of the whole product modulo three
// primes 2^61 - c. Two different products pass only if their difference is a
// multiple of all three primes (a 183-bit number) and the chains collide.
#pragma once

#include <gmp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_product_runs {

using Words = std::vector<std::uint64_t>;

inline constexpr double bytes_per_gib = 1024.0 * 1024.0 * 1024.0;

// The memory a row may take, and what a run needing more prints instead.
inline constexpr double default_limit_gib = 20.0;

// Said under every table, so that a reader knows what "same" rests on.
inline constexpr const char* equality_note =
    "equal to GMP: each product's 64-bit FNV-1a chain over all words and its residues modulo 2^61-1, 2^61-31 "
    "and 2^61-45, computed from GMP's product and from ours in separate processes";

struct Digest {
    std::uint64_t chain = 0;
    std::uint64_t residues[3] = {};
    bool operator==(const Digest&) const = default;
};

// 2^61 - c is prime for each c.
inline constexpr std::uint64_t digest_prime_offsets[3] = {1, 31, 45};

inline Digest digest_of(const std::uint64_t* words, std::size_t count) {
    constexpr std::uint64_t low_61 = (std::uint64_t{1} << 61) - 1;
    Digest digest;
    digest.chain = 14'695'981'039'346'656'037ull;  // the FNV-1a 64-bit offset basis
    std::uint64_t r[3] = {};
    // Horner from the most significant word: r = r 2^64 + w. Modulo 2^61 - c,
    // 2^64 = 8 2^61 is 8c, so r 8c + w stays below 2^71 and two folds of the
    // bits above 61 bring it under 2^61 + c, one subtraction from reduced.
    for (std::size_t i = count; i-- > 0;) {
        const std::uint64_t w = words[i];
        digest.chain = (digest.chain ^ w) * 1'099'511'628'211ull;  // the FNV 64-bit prime
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t c = digest_prime_offsets[k];
            const unsigned __int128 x = static_cast<unsigned __int128>(r[k]) * (8 * c) + w;
            std::uint64_t y = static_cast<std::uint64_t>(x >> 61) * c + (static_cast<std::uint64_t>(x) & low_61);
            y = (y >> 61) * c + (y & low_61);
            const std::uint64_t prime = low_61 + 1 - c;
            r[k] = y >= prime ? y - prime : y;
        }
    }
    for (int k = 0; k < 3; ++k) digest.residues[k] = r[k];
    return digest;
}

enum class Status { ran, does_not_fit, beyond_range, failed };

struct Outcome {
    Status status = Status::failed;
    double seconds = 0;
    double peak_gib = 0;  // resident high-water mark of the run's process
    double need_gib = 0;  // does_not_fit: what it would need (0: not known beforehand)
    double room_gib = 0;  // does_not_fit: the memory it was allowed
    Digest digest;
};

// A child that runs out of memory under its limit exits with this status.
inline constexpr int out_of_memory_status = 3;

[[noreturn]] inline void exit_out_of_memory() {
    _exit(out_of_memory_status);
}

// GMP stops the process on a failed allocation; in a child that is the
// answer "does not fit", told apart from a real failure.
inline void* gmp_allocate_or_exit(std::size_t bytes) {
    void* memory = std::malloc(bytes);
    if (memory == nullptr) exit_out_of_memory();
    return memory;
}
inline void* gmp_reallocate_or_exit(void* old, std::size_t, std::size_t bytes) {
    void* memory = std::realloc(old, bytes);
    if (memory == nullptr) exit_out_of_memory();
    return memory;
}
inline void gmp_release(void* memory, std::size_t) {
    std::free(memory);
}

// What a child sends back through its pipe (one write of a few dozen bytes:
// atomic on a pipe).
struct ChildReport {
    double seconds;
    Digest digest;
};

// Waits for a forked child through any interruption: its exit status and
// its resource use (CPU times, peak residence). False, said on the error
// stream, when the child is lost.
inline bool reap(pid_t child, int& status, rusage& usage, const char* label) {
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "%s: lost its process\n", label);
            return false;
        }
    }
    return true;
}

// Runs `body` (double body(Digest&): the seconds of the product, the digest
// filled) in a forked child whose address space is capped near
// `limit_bytes`. The caller's stdout is flushed first and the child never
// writes to it, so no buffered line is printed twice.
template <typename Body>
Outcome run_apart(Body&& body, std::uint64_t limit_bytes, const char* label) {
    std::fflush(stdout);
    std::fflush(stderr);
    Outcome outcome;
    int channel[2];
    if (pipe(channel) != 0) {
        std::fprintf(stderr, "%s: no pipe\n", label);
        return outcome;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // A fatal stop waits for ENTER; nobody would answer.
        if (std::freopen("/dev/null", "r", stdin) == nullptr) _exit(2);
        // Address space, not residence, is what the kernel caps: thread
        // stacks, malloc arenas and libraries reserve about a gigabyte they
        // never touch.
        const rlim_t cap = limit_bytes + (rlim_t{1} << 30);
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        mp_set_memory_functions(gmp_allocate_or_exit, gmp_reallocate_or_exit, gmp_release);
        ChildReport report{};
        try {
            report.seconds = body(report.digest);
        } catch (const std::bad_alloc&) {
            exit_out_of_memory();
        } catch (const km_exception& failure) {
            std::fprintf(stderr, "%s: exception, code %d\n", label, static_cast<int>(failure.code));
            _exit(2);
        } catch (...) {
            _exit(2);
        }
        _exit(write(channel[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report) ? 0 : 2);
    }
    close(channel[1]);
    ChildReport report{};
    const bool reported = child > 0 && read(channel[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(channel[0]);
    if (child < 0) {
        std::fprintf(stderr, "%s: fork failed\n", label);
        return outcome;
    }
    int status = 0;
    rusage usage{};
    if (!reap(child, status, usage, label)) return outcome;
    outcome.peak_gib = static_cast<double>(usage.ru_maxrss) * 1024.0 / bytes_per_gib;
    if (reported && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.status = Status::ran;
        outcome.seconds = report.seconds;
        outcome.digest = report.digest;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == out_of_memory_status) {
        outcome.status = Status::does_not_fit;
    } else if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "%s: stopped by signal %d\n", label, WTERMSIG(status));
    } else {
        std::fprintf(stderr, "%s: exit status %d\n", label, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return outcome;
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 64-byte aligned bytes, touched once (zeroed) so that no timing pays for
// the first page faults, as a computation's heap is touched before use.
struct TouchedBlock {
    explicit TouchedBlock(std::uint64_t bytes)
        : rounded((bytes + 63) / 64 * 64), memory(static_cast<unsigned char*>(std::aligned_alloc(64, rounded + 64))) {
        if (memory == nullptr) throw std::bad_alloc();
        std::memset(memory, 0, rounded);
    }
    ~TouchedBlock() { std::free(memory); }
    TouchedBlock(const TouchedBlock&) = delete;
    TouchedBlock& operator=(const TouchedBlock&) = delete;
    void* get() const { return memory; }
    std::uint64_t rounded;
    unsigned char* memory;
};

// What a run may take now: the limit, or less when the machine has less to
// spare (other work shares it, and a run past the free memory would wake the
// kernel's out-of-memory killer, whose victim may be someone else's
// process). The operands the caller already holds count as the run's own.
inline std::uint64_t room_for_run(std::uint64_t limit_bytes, std::uint64_t held_bytes) {
    std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
    if (meminfo == nullptr) return limit_bytes;
    char line[256];
    unsigned long long available_kib = 0;
    while (std::fgets(line, sizeof line, meminfo) != nullptr) {
        if (std::sscanf(line, "MemAvailable: %llu kB", &available_kib) == 1) break;
    }
    std::fclose(meminfo);
    const std::uint64_t room = available_kib * 1024 + held_bytes;
    return available_kib == 0 || room >= limit_bytes ? limit_bytes : room;
}

// Said on the error stream when a run did not fit because the machine was
// short, not because it passed the limit.
inline void say_short_of_memory(const char* label, const Outcome& outcome, std::uint64_t limit_bytes) {
    if (outcome.status != Status::does_not_fit || outcome.room_gib * bytes_per_gib >= limit_bytes) return;
    std::fprintf(stderr, "%s: only %.2f GiB free then (operands included)\n", label, outcome.room_gib);
}

// GMP's product (b empty: the square of a), timed once, in a child of its
// own. What GMP needs is not known beforehand: its allocations are capped.
inline Outcome run_gmp(const Words& a, const Words& b, std::uint64_t limit_bytes) {
    const std::uint64_t room = room_for_run(limit_bytes, 8 * (a.size() + b.size()));
    Outcome outcome = run_apart(
        [&](Digest& digest) {
            Words product(a.size() + (b.empty() ? a.size() : b.size()));
            auto* out = reinterpret_cast<mp_limb_t*>(product.data());
            const auto start = std::chrono::steady_clock::now();
            if (b.empty()) {
                mpn_sqr(out, reinterpret_cast<const mp_limb_t*>(a.data()), static_cast<mp_size_t>(a.size()));
            } else {
                mpn_mul(out, reinterpret_cast<const mp_limb_t*>(a.data()), static_cast<mp_size_t>(a.size()),
                        reinterpret_cast<const mp_limb_t*>(b.data()), static_cast<mp_size_t>(b.size()));
            }
            const double seconds = seconds_since(start);
            digest = digest_of(product.data(), product.size());
            return seconds;
        },
        room, "GMP");
    outcome.room_gib = static_cast<double>(room) / bytes_per_gib;
    say_short_of_memory("GMP", outcome, limit_bytes);
    return outcome;
}

// One of our algorithms on the same operands, with a table of its own
// planned for the length and built before the clock starts (a computation
// builds it once); the shortest of `repeat` runs is kept. A length past the
// algorithm's parameter rows is "beyond range"; a need above the limit
// (operands, product, table and work memory) is "does not fit", not run.
template <typename Algorithm>
Outcome run_ours(const Algorithm& algorithm, const Words& a, const Words& b, std::uint64_t threads, int repeat,
                 std::uint64_t limit_bytes) {
    const std::uint64_t words = a.size() + (b.empty() ? a.size() : b.size());
    const std::uint64_t bits = 64 * words;
    Outcome outcome;
    std::uint64_t table_bytes = 0, work_bytes = 0;
    try {
        table_bytes = algorithm.get_table_size(bits);
        work_bytes = algorithm.get_memory(words, threads);
    } catch (const km_exception&) {
        outcome.status = Status::beyond_range;
        return outcome;
    }
    const std::uint64_t need = 8 * (a.size() + b.size() + words) + table_bytes + work_bytes;
    const std::uint64_t room = room_for_run(limit_bytes, 8 * (a.size() + b.size()));
    outcome.room_gib = static_cast<double>(room) / bytes_per_gib;
    if (need > room) {
        outcome.status = Status::does_not_fit;
        outcome.need_gib = static_cast<double>(need) / bytes_per_gib;
        say_short_of_memory(algorithm.name, outcome, limit_bytes);
        return outcome;
    }
    const double room_gib = outcome.room_gib;
    outcome = run_apart(
        [&](Digest& digest) {
            km_MULv3::TwiddleTables tables{};
            TouchedBlock table(table_bytes + 64);
            algorithm.build_table(&tables, bits, table.get());
            TouchedBlock work(work_bytes);
            Words product(words);
            double seconds = 0;
            for (int r = 0; r < repeat; ++r) {
                const auto start = std::chrono::steady_clock::now();
                if (b.empty()) {
                    algorithm.sqr(&tables, product.data(), a.data(), a.size(), work.get(), threads);
                } else {
                    algorithm.mul(&tables, product.data(), a.data(), a.size(), b.data(), b.size(), work.get(),
                                  threads);
                }
                const double run = seconds_since(start);
                seconds = r == 0 ? run : std::min(seconds, run);
            }
            digest = digest_of(product.data(), product.size());
            return seconds;
        },
        room, algorithm.name);
    outcome.room_gib = room_gib;
    say_short_of_memory(algorithm.name, outcome, limit_bytes);
    return outcome;
}

// Table cells. A run that did not happen says why in the time column; its
// memory column then holds what it would need (">" the limit when only the
// cap told).
inline std::string seconds_cell(const Outcome& outcome) {
    switch (outcome.status) {
        case Status::ran: {
            char text[32];
            std::snprintf(text, sizeof text, "%.2fs", outcome.seconds);
            return text;
        }
        case Status::does_not_fit:
            return "does not fit";
        case Status::beyond_range:
            return "beyond range";
        case Status::failed:
            break;
    }
    return "failed";
}

inline std::string gib_cell(const Outcome& outcome) {
    char text[32];
    if (outcome.status == Status::ran) {
        std::snprintf(text, sizeof text, "%.2f", outcome.peak_gib);
    } else if (outcome.status == Status::does_not_fit && outcome.need_gib > 0) {
        std::snprintf(text, sizeof text, "%.2f", outcome.need_gib);
    } else if (outcome.status == Status::does_not_fit) {
        std::snprintf(text, sizeof text, ">%.1f", outcome.room_gib);
    } else {
        return "-";
    }
    return text;
}

// numerator / denominator of two times, "-" unless both ran.
inline std::string ratio_cell(const Outcome& numerator, const Outcome& denominator) {
    if (numerator.status != Status::ran || denominator.status != Status::ran) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", numerator.seconds / denominator.seconds);
    return text;
}

inline const char* same_cell(const Outcome& ours, const Outcome& reference) {
    if (ours.status != Status::ran || reference.status != Status::ran) return "-";
    return ours.digest == reference.digest ? "yes" : "NO";
}

// The lines under a table: how equality was checked and what the cells of a
// run that did not happen mean.
inline std::string table_notes(std::uint64_t limit_bytes) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s\n\"does not fit\": the run would need more than %.1f GiB, or more than the machine had free "
                  "then (said on the error stream); its GiB cell holds the need, or \">\" what it was allowed when "
                  "only its failed allocations told; \"beyond range\": past the algorithm's last parameter row\n",
                  equality_note, static_cast<double>(limit_bytes) / bytes_per_gib);
    return text;
}

// "--memory-limit G" (GiB) of both benchmarks, in bytes.
inline std::uint64_t limit_bytes_of(double gib) {
    return static_cast<std::uint64_t>(gib * bytes_per_gib);
}

}  // namespace km_product_runs
