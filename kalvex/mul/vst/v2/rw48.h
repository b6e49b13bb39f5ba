// The 48-bit word kernels of the VSTv2 converters as free-standing
// operations: the input repacking, the output repacking and the output carry
// of every N = 4 .. 9, with the block's point count c0 as an argument where
// the converters' slots read it from their transform. And the code-path
// lines of this area.
#pragma once

#include <cstdint>

#include "kalvex/bignum/words.h"
#include "kalvex/mul/vst/v2/converters.h"

// Where a kernel stopped reading and writing.
template <class Destination, class Source>
struct kmi_VSTv2_rw48_ends {
    Destination* destination;
    const Source* source;
};

// Carries from point to point over `count` points of N fields (arrays of
// `count`, field-major) through the record of N/2 + 1 words, which it
// updates; returns the position after the finished field arrays.
template <int N>
std::int64_t* kmi_VSTv2_rw48_carry(std::uint64_t count, std::int64_t* fields, std::int64_t* record) {
    km_VSTv2::carry_output_fields<N>(count, fields, record);
    return fields + static_cast<std::uint64_t>(N / 2) * count;
}

// The read kernel (24 (N - 1)-bit points of 32-bit words into 48-bit
// fields) and the write kernel (finished fields back to words) of one N,
// told apart by their argument types.
template <int N>
struct kmi_VSTv2_rw48_kernel {
    static constexpr std::uint64_t words_of(std::uint64_t count) { return count * 24 * (N - 1) / 32; }

    kmi_VSTv2_rw48_ends<std::uint64_t, km_u32> operator()(std::uint64_t count, std::uint64_t* fields,
                                                          const km_u32* words) const {
        km_VSTv2::repack_input_fields<N>(count, fields, words);
        return {fields + static_cast<std::uint64_t>((24 * (N - 1) + 47) / 48) * count, words + words_of(count)};
    }
    kmi_VSTv2_rw48_ends<km_u32, std::int64_t> operator()(std::uint64_t count, km_u32* words,
                                                         const std::int64_t* fields) const {
        km_VSTv2::repack_output_fields<N>(count, fields, words);
        return {words + words_of(count), fields + static_cast<std::uint64_t>(N / 2) * count};
    }
};
inline constexpr kmi_VSTv2_rw48_kernel<4> kmi_VSTv2_rw48_f4{};
inline constexpr kmi_VSTv2_rw48_kernel<5> kmi_VSTv2_rw48_f5{};
inline constexpr kmi_VSTv2_rw48_kernel<6> kmi_VSTv2_rw48_f6{};
inline constexpr kmi_VSTv2_rw48_kernel<7> kmi_VSTv2_rw48_f7{};
inline constexpr kmi_VSTv2_rw48_kernel<8> kmi_VSTv2_rw48_f8{};
inline constexpr kmi_VSTv2_rw48_kernel<9> kmi_VSTv2_rw48_f9{};

// The packing of transformed blocks (km_VSTv2::Pass::round_to_words48 and
// load_words48).
struct spb_t {
    static void print_code_path();
};

namespace km_VSTv2 {

void print_rw48_code_path();

}  // namespace km_VSTv2
