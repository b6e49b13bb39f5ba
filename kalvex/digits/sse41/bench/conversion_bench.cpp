// Throughput of the vector word/digit kernels beside the scalar kernels of the
// SSE3 build, and of the byte-shuffle 48-bit packers beside the generic
// splitters: the second table of kalvex_vector_bench
// (kalvex/mul/fft/avx/bench/vector_bench.cpp). One row per kernel: millions
// of words per second of each and the ratio (vector / scalar).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/scalar_digit_kernels.h"
#include "kalvex/digits/sse41/vector_digit_kernels.h"
#include "kalvex/mul/fft/avx/bench/vector_bench.h"
#include "kalvex/mul/vst/v1/packers.h"

namespace {

// The count is even, so two-word vector steps cover it exactly. At 19 digits a word the decimal
// output is 65536 * 19 = 1245184 bytes.
constexpr std::uint64_t words = 1 << 16;  // 512 KiB of words: the digits stay in L2/L3
constexpr int rounds = 200;

// Taking the callable as a template parameter lets each kernel call inline into the loop, so the
// timing carries no indirect call per round.
template <typename F>
double words_per_second(F&& run) {
    // The untimed run touches the buffers first, so page faults and cold caches don't count
    // against whichever kernel is measured first.
    run();  // warm up
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 65536 words * 200 rounds is 13107200 words, so a run of 0.01 seconds reports about 1311
    // million words per second.
    return static_cast<double>(words) * rounds / seconds;
}

// The column widths repeat those of the heading line; change both together. A ratio above 1 means
// the vector kernel is faster.
void row(const char* name, double vector, double scalar) {
    std::printf("%-26s %12.1f %12.1f %8.2f\n", name, vector / 1e6, scalar / 1e6, vector / scalar);
}

}  // namespace

// All rows share the same input and output buffers, and each row's two measurements are function
// arguments, evaluated in unspecified order. That is harmless because both kernels of a row read
// the same input and overwrite the same output.
void vector_bench_conversion_table() {
    // The fixed seed gives the same words on every run, so results can be compared between runs.
    std::mt19937_64 random(1);
    std::vector<std::uint64_t> source(words + 2);
    std::vector<std::uint64_t> decimal(words + 2);
    for (std::uint64_t i = 0; i < source.size(); ++i) {
        source[i] = random();
        // Decimal kernels write 19 digits per word, so a word has to stay below 10^19; a larger
        // one would give a first digit above 9.
        decimal[i] = source[i] % 10000000000000000000ull;
    }
    // Sized for the decimal rows; the hexadecimal rows need only 16 bytes per word.
    std::vector<char> digits(words * 19 + 64);
    // Static because half a megabyte is too much for the stack, and aligned because the vector
    // packer stores to 16-byte boundaries.
    alignas(16) static std::uint64_t packed[words + 64];
    // Rounds the address up to a multiple of 16: one ending in 8 moves on by one word, one ending
    // in 0 stays. The two spare words of the vector cover that shift.
    std::uint64_t* aligned_words = reinterpret_cast<std::uint64_t*>(
        (reinterpret_cast<std::uintptr_t>(decimal.data()) + 15) & ~std::uintptr_t{15});
    std::printf("%-26s %12s %12s %8s\n", "kernel (Mwords/s)", "vector", "scalar", "ratio");
    row("decimal forward (raw)",
        words_per_second([&] { kmh_CVN_u64_to_raw_dec_forward(digits.data(), aligned_words, words); }),
        words_per_second([&] { kmh_CVN_scalar::u64_to_raw_dec_forward(digits.data(), aligned_words, words); }));
    row("decimal forward (chars)",
        words_per_second([&] { kmh_CVN_u64_to_str_dec(digits.data(), aligned_words, words); }),
        words_per_second([&] { kmh_CVN_scalar::u64_to_str_dec(digits.data(), aligned_words, words); }));
    row("decimal reverse",
        words_per_second([&] { kmh_CVN_u64_to_raw_dec(digits.data(), aligned_words, words); }),
        words_per_second([&] { kmh_CVN_scalar::u64_to_raw_dec(digits.data(), aligned_words, words); }));
    // The reverse row left the last word's digits first. Refilling in forward order makes the
    // packers rebuild aligned_words in its own order.
    kmh_CVN_scalar::u64_to_raw_dec_forward(digits.data(), aligned_words, words);
    row("decimal digits to words",
        words_per_second([&] { kmh_CVN_raw_to_u64_dec(packed, digits.data(), words); }),
        words_per_second([&] { kmh_CVN_scalar::raw_to_u64_dec(packed, digits.data(), words); }));
    row("hexadecimal forward (raw)",
        words_per_second([&] { kmh_CVN_u64_to_raw_hex_forward(digits.data(), aligned_words, words); }),
        words_per_second([&] { kmh_CVN_scalar::u64_to_raw_hex_forward(digits.data(), aligned_words, words); }));
    row("hexadecimal forward (chars)",
        words_per_second([&] { kmh_CVN_u64_to_str_hex(digits.data(), aligned_words, words); }),
        words_per_second([&] { kmh_CVN_scalar::u64_to_str_hex(digits.data(), aligned_words, words); }));
    row("hexadecimal reverse",
        words_per_second([&] { kmh_CVN_u64_to_raw_hex(digits.data(), aligned_words, words); }),
        words_per_second([&] { kmh_CVN_scalar::u64_to_raw_hex(digits.data(), aligned_words, words); }));
    // Packers: input words per second; slots sized for the whole operand.
    alignas(16) static std::uint64_t slots[2 * words + 128];
    // One block more than the full ones, so a partial last block has slots too.
    const std::uint64_t p4_slots = (words / km_VST::p4_block_words + 1) * km_VST::p4_block_slots;
    const std::uint64_t p8_slots = (words / km_VST::p8_block_words + 1) * km_VST::p8_block_slots;
    row("48-bit packer p4",
        words_per_second([&] { km_VST::pack_p4_aligned(slots, p4_slots, aligned_words, words); }),
        words_per_second([&] { km_VST::split_c64_p4(slots, p4_slots, aligned_words, words); }));
    row("48-bit packer p8",
        words_per_second([&] { km_VST::pack_p8_aligned(slots, p8_slots, aligned_words, words); }),
        words_per_second([&] { km_VST::split_c64_p8(slots, p8_slots, aligned_words, words); }));
}
