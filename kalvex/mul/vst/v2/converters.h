// The VSTv2 operand converters. The input converter cuts an operand of 32-bit
// words into blocks of c0 points of B = 24 (N - 1) bits and gives every point
// its N residues; the output converter takes the N residues of every point
// of a finished block back to the point's value (Chinese remainder theorem),
// carries from point to point inside a carry group, and stores the product
// words that fall into a window. Carries between groups, and the wrap of the
// top carry for products modulo 2^L -+ 1, are finished after all blocks.
//
// Both are small objects placed in the caller's frame for one operand or one
// product; they own nothing.
#pragma once

#include <cstdint>
#include <new>

#include "kalvex/bignum/words.h"
#include "kalvex/mul/vst/v2/passes/converters.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2 {

// 24 (N - 1) bits per point: c0 B / 32 words per block.
inline std::uint64_t block_words_of(const Transform& transform) {
    return static_cast<std::uint64_t>(transform.b) * 3 * static_cast<std::uint64_t>(transform.count - 1) / 4;
}

class roi_c32_t : public roi_t {
public:
    roi_c32_t(const Transform& transform, const km_u32* words, std::uint64_t length)
        : transform(&transform), words(words), length(length), block_words(block_words_of(transform)) {}

    const Transform* transform;
    const km_u32* words;
    std::uint64_t length;  // in 32-bit words
    std::uint64_t block_words;
};

// The repacking and carry steps of the converters for N = 4 .. 9, over a
// block of c0 points (the slots take c0 from their transform; the 48-bit
// word kernels take it as an argument).
// Field f of point i of the block's c0 24 (N - 1) / 32 source words into
// fields[f c0 + i].
template <int N>
void repack_input_fields(std::uint64_t c0, std::uint64_t* fields, const km_u32* source);
// Carries from point to point through the record of N/2 + 1 words; leaves
// the finished fields of every point in arrays 0 .. N/2 - 1.
template <int N>
void carry_output_fields(std::uint64_t c0, std::int64_t* fields, std::int64_t* record);
// The finished fields as the block's bit string of c0 24 (N - 1) / 32 words.
template <int N>
void repack_output_fields(std::uint64_t c0, const std::int64_t* fields, km_u32* destination);

// N = 4 .. 9.
template <int N>
class roi_c32 final : public roi_c32_t {
public:
    using roi_c32_t::roi_c32_t;

    void read_words(double* position, std::uint64_t block, void* scratch) const override;

    // Field f of point i of the block's words into scratch word f c0 + i.
    void repack(std::uint64_t* fields, const km_u32* source) const;
    // The field words (converted in place) to the N residues of every point.
    void words_to_points(double* position, std::uint64_t* fields) const;
};

// Storage for any member of the family.
struct alignas(16) InputConverterStorage {
    unsigned char bytes[sizeof(roi_c32<4>)];
};

// The converter of the transform's N over the operand, or null when N is
// outside 4 .. 9.
roi_c32_t* make_input_converter(const Transform& transform, InputConverterStorage& storage, const km_u32* words,
                                std::uint64_t length);

class roo_c32_t : public roo_t {
public:
    roo_c32_t(const Transform& transform, km_u32* output, std::uint64_t start, std::uint64_t end, std::int32_t scale,
              std::int32_t depth, std::int64_t* carries, std::int32_t group_bits);

    // After every block, on one thread. An ordinary product: each group's
    // carry rippled into the next, the top carry dropped.
    void finish_linear();
    // A product modulo 2^L - 1 (the window is the whole product): the top
    // carry added at word 0; returns what then leaves the top.
    std::int64_t finish_cyclic();
    // A product modulo 2^L + 1: the top carry subtracted at word 0; the one
    // value that L bits cannot hold (2^L) leaves the words zero and sets
    // top_flag.
    void finish_negacyclic();
    void print_carry() const;

    // The record words at word position a (one record word every 48 bits),
    // then the carry rippled up to end word e; returns the carry left.
    std::int64_t add_carry_record(std::uint64_t a, std::uint64_t e, const std::int64_t* record, std::int32_t carry_in);
    void negacyclic_worstcase(std::int32_t carry);

    const Transform* transform;
    std::int32_t carry_words;  // S = N/2 + 1
    std::int32_t group_bits;
    bool top_flag = false;
    km_u32* output;
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t block_words;
    std::int32_t scale_index;
    std::int32_t depth;
    std::int64_t* carries;  // 2^group_bits records of S words

protected:
    // The carry of groups 0 .. G - 2 into the next group; the carry out of
    // the last call when it reached the top of the product, else 0.
    std::int32_t ripple_groups();
    void check_whole_window() const;
    // Word w of the product as the accumulator update of the ripple.
    void visit(std::uint64_t w, std::int64_t& acc);
};

template <int N>
class roo_c32 final : public roo_c32_t {
public:
    using roo_c32_t::roo_c32_t;

    std::uint64_t write_words(double* position, std::uint64_t block, void* scratch) override;

    // The N residues of every point to N signed 48-bit-base fields; returns
    // the OR of the top fields (magnitudes), the block's redundancy value.
    std::uint64_t points_to_words(const double* position, std::int64_t* fields) const;
    // Carries from point to point through the group's record; leaves the
    // finished fields of every point in arrays 0 .. K - 1.
    void carry_fields(std::int64_t* fields, std::int64_t* record) const;
    // The finished fields as the block's bit string of block words.
    void repack(const std::int64_t* fields, km_u32* destination) const;
};

struct alignas(16) OutputConverterStorage {
    unsigned char bytes[sizeof(roo_c32<4>)];
};

// Clears the top flag and 8 S 2^group_bits bytes of carry records.
roo_c32_t* make_output_converter(const Transform& transform, OutputConverterStorage& storage, km_u32* output,
                                 std::uint64_t start, std::uint64_t end, std::int32_t scale, std::int32_t depth,
                                 std::int64_t* carries, std::int32_t group_bits);

}  // namespace km_VSTv2
