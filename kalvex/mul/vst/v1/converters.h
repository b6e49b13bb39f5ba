// The version-1 Vector Transform's raw-operand converters: operand words into
// the points of one leaf block of all pairs (an element), and finished
// elements back into product words with segment carries and a check value.
//
// Input: digit k of an operand is bits D k to D k + D - 1 (D = 72 for 4
// primes, 168 for 8); element i holds digits i L to i L + L - 1, pair j's
// residues in the j-th run of L lane pairs.
//
// Output: the product's words are cut into G = 2^s segments whose carry chains
// are independent (the passes write segments on several threads); segments 0
// to G/2 - 1 form the first half. Carry record r holds two interleaved carry
// states, slot 0 for segment r and slot 1 for segment G/2 + r; a state is
// three (4 primes) or five (8 primes) signed 64-bit values worth the sum of
// v_m 2^(48 m).
//
// The check value of a point is its top limb t when t >= 0, else -t - 1; a
// correct product keeps every point's value below the transform length N, so
// the OR of the values stays below the power of two in (N, 2N].
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v1/context.h"

class km_SFP_runs;

namespace km_VST {

// RawOperandIn and RawOperandOut are the transform's view of the converters
// (v1/transform.h); these classes add what the framework sets and calls.
template <typename W>
class RawOperandInWord : public RawOperandIn {
public:
    RawOperandInWord(const Context* context, const W* words, std::uint64_t count)
        : context(context), words(words), count(count) {}

    // The operand: its words and its length in bytes.
    virtual void bind(const void* address, std::uint64_t bytes) {
        words = static_cast<const W*>(address);
        count = bytes / sizeof(W);
    }

    const Context* context;
    const W* words;
    std::uint64_t count;

};

// The four inputs: word size and prime count. Words per element: 9L/4 (c32,
// 4 primes), 21L/4 (c32, 8), 9L/8, 21L/8 (c64).
template <typename W, int Primes>
class RawOperandInClass final : public RawOperandInWord<W> {
public:
    using RawOperandInWord<W>::RawOperandInWord;
    void read_points(vec2* points, std::uint64_t k, vec2* scratch) override;
};

using RIc32_p4 = RawOperandInClass<std::uint32_t, 4>;
using RIc32_p8 = RawOperandInClass<std::uint32_t, 8>;
using RIc64_p4 = RawOperandInClass<std::uint64_t, 4>;
using RIc64_p8 = RawOperandInClass<std::uint64_t, 8>;

// Digit splitters: count words into limbs (48- and 24-bit, zero-extended),
// then zero limbs up to the capacity. The 64-bit ones stop through "Invalid
// Function Parameters:   " when the capacity cannot hold the words' digits
// (packers.h).
void split_c32_p4(std::uint64_t* limbs, std::uint64_t capacity, const std::uint32_t* words, std::uint64_t count);
void split_c32_p8(std::uint64_t* limbs, std::uint64_t capacity, const std::uint32_t* words, std::uint64_t count);

// The writer: four finished elements per write_blocks call (i2 and i3 in the
// second half at the segment positions of i0 and i1, every block the next one
// of its segment), their check values ORed.
template <typename W>
class RawOperandOutWord : public RawOperandOut {
public:
    // Output words (byte length: the end word), k2, and the segment exponents
    // h and g (s = g + h); the rest stays as the creator set it.
    virtual void bind(void* address, std::uint64_t bytes, std::int32_t outer_log2, std::uint32_t h,
                      std::uint32_t g) {
        output = static_cast<W*>(address);
        end = bytes / sizeof(W);
        k2 = outer_log2;
        group_exponent = g;
        rest_exponent = h;
        segment_exponent = g + h;
    }
    virtual void rebind(void* address, std::uint64_t bytes) {
        output = static_cast<W*>(address);
        end = bytes / sizeof(W);
    }

    const Context* context = nullptr;
    W* output = nullptr;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::int32_t k2 = 0;
    std::int32_t k = 0;               // k1 + k2: N = e 2^k
    std::int64_t e = 1;
    std::uint32_t group_exponent = 0;   // g: segments per group 2^g
    std::uint32_t rest_exponent = 0;    // h: 2^(h-1) groups per half
    std::uint32_t segment_exponent = 0; // s = g + h
    std::int64_t* carries = nullptr;    // G/2 records

    // Every segment's carry into the next segment's words (in memory).
    virtual void flush_carry() const = 0;
    // The carries inside each group of 2^g segments of both halves; every
    // group's carry is left in its first record.
    virtual std::uint64_t merge_group_carries() const = 0;
    std::uint64_t carry_out() override { return merge_group_carries(); }
    // Swap mode: the group carries (2^m groups of c words; group i's carry in
    // record (i mod 2^(m-1)) 2^t, slot by half) added into the file holding
    // product words a to b - 1 from byte position base on; a carry out of a
    // window ripples on in chunks of at most cap words of scratch.
    virtual void add_into_file(km_SFP_runs& file, std::uint64_t base, std::uint64_t a, std::uint64_t b,
                               std::uint64_t c, const std::int64_t* records, std::uint32_t m, std::uint32_t t,
                               void* scratch, std::uint64_t cap) const = 0;
};

// The four writers: word size and prime count.
template <typename W, int Primes>
class RawOperandOutClass final : public RawOperandOutWord<W> {
public:
    std::uint64_t write_blocks(std::uint64_t i0, vec2* b0, std::uint64_t i1, vec2* b1, std::uint64_t i2, vec2* b2,
                               std::uint64_t i3, vec2* b3, vec2* scratch) override;
    void flush_carry() const override;
    std::uint64_t merge_group_carries() const override;
    void add_into_file(km_SFP_runs& file, std::uint64_t base, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                       const std::int64_t* records, std::uint32_t m, std::uint32_t t, void* scratch,
                       std::uint64_t cap) const override;

    // Values per carry state, and its window of words at a segment start.
    static constexpr int carry_values = Primes == 4 ? 3 : 5;
    static constexpr std::uint64_t window_words = (Primes == 4 ? 3 : 4) * (sizeof(W) == 4 ? 2 : 1);
    static constexpr std::uint64_t digit_bits = Primes == 4 ? 72 : 168;
};

using ROc32_p4 = RawOperandOutClass<std::uint32_t, 4>;
using ROc32_p8 = RawOperandOutClass<std::uint32_t, 8>;
using ROc64_p4 = RawOperandOutClass<std::uint64_t, 4>;
using ROc64_p8 = RawOperandOutClass<std::uint64_t, 8>;

// Bytes of the carry area of 2^s segments: (d/2 + 1) 8 2^s.
inline std::uint64_t carry_area_bytes(std::int32_t prime_count, std::uint32_t s) {
    return static_cast<std::uint64_t>(prime_count / 2 + 1) * 8 << s;
}

// x added into the first 64 bits of n words, the carry rippled up; returns the
// carry out of the words (0 or 1).
std::uint32_t add_carry_words_c32(std::uint32_t* words, std::uint64_t n, std::uint64_t x);
std::uint32_t add_carry_words_c64(std::uint64_t* words, std::uint64_t n, std::uint64_t x);

}  // namespace km_VST
