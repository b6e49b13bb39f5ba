// Main-menu entry 1, "Component Stress Tester": loads the processor, caches
// and memory with the program's own multiplication algorithms and checks
// every product by its residue modulo 2^61 - 1. Each enabled algorithm in
// turn squares one large pseudo-random operand on every thread, over and over
// for a set time; a wrong product marks the test "Failed" and the next test
// follows. The tester runs until the process is stopped.
#pragma once

#include <cstdint>
#include <limits>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/runtime/base/threads.h"

using kxr_StressAlgorithm = km_MULv3::algorithm_p<unsigned long>;

struct kxr_StressTester {
    std::uint64_t memory;  // bytes of the one block every test works in
    std::uint64_t threads;
    std::uint64_t seconds_per_test;
    std::uint32_t BKT_enabled;
    std::uint32_t FFT_enabled;
    std::uint32_t HNT_enabled;
    std::uint32_t VST_enabled;

    // Memory 31/32 of the available memory, a thread per online processor,
    // 120 seconds per test, every test enabled.
    void init();

    // Refuses (returns false, nothing allocated) when the memory is more than
    // the machine has available, or too little for any enabled test. Otherwise runs the tests round after round;
    // it returns (true) only after iteration_limit iterations, which nothing
    // but the tests asks for.
    bool run(std::uint64_t iteration_limit = std::numeric_limits<std::uint64_t>::max());
};

// The menu; never returns once a test has started.
void kxr_menu_stress_tester();

// True when the request fits in the available memory (or that is unknown);
// otherwise prints why it does not and returns false.
bool kxr_stress_memory_fits(std::uint64_t requested_bytes);

struct kxr_StressMemory {
    std::uint64_t per_thread;  // output area, then the product's scratch
    std::uint64_t total;       // table, every thread's area and the operand
};

kxr_StressMemory kxr_stress_memory_for(const kxr_StressAlgorithm& algorithm, std::uint64_t n, std::uint64_t threads);

// The largest product length n in words whose test fits in memory bytes;
// 0 after printing the insufficient-memory line when none does.
std::uint64_t kxr_stress_length_for(const kxr_StressAlgorithm& algorithm, std::uint64_t memory,
                                    std::uint64_t threads);

enum class kxr_StressOutcome { skipped, passed, failed };

// One timed test of one algorithm in block (memory bytes, 4,096-byte aligned).
kxr_StressOutcome kxr_stress_test(const kxr_StressAlgorithm& algorithm, void* block, std::uint64_t memory,
                                  std::uint64_t threads, std::uint64_t seconds);

// The task of one thread in one round.
struct kxr_StressTask {
    const kxr_StressAlgorithm* algorithm;
    const km_MULv3::TwiddleTables* tables;
    const std::uint64_t* X;  // operand, h words
    std::uint64_t* Y;        // 2h product words, then the scratch
    std::uint64_t h;
    double seconds;          // round time
    std::uint32_t error;     // set by a wrong product or an exception
    std::uint64_t iterations;
};

// The per-thread body: thread.data is a kxr_StressTask.
void kxr_stress_thread(kmb_Thread& thread);

// Test seam: when set, every product passes through it before its check, so
// that tests can prove a wrong product is caught. Nothing in the program sets it.
using kxr_StressFault = void (*)(std::uint64_t* product, std::uint64_t words);
extern kxr_StressFault kxr_stress_fault;
