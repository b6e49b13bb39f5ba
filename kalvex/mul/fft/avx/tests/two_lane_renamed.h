// The two-lane FFT set as the AVX test and benchmark programs link it: its
// sources compiled once more with the namespace km_FFTv2 renamed (levels.cmake),
// so that both sets' entry points live in one program. Only what those
// programs call is declared; the header layout is the one both sets share.
#pragma once

#include <cstdint>
#include <span>

#include "kalvex/bignum/words.h"
#include "kalvex/mul/fft/twiddle_table.h"

namespace km_FFTv2_two_lane {

struct twiddle_set {
    double* base;
    double* rows[64];
    std::int32_t reserved;
    std::int32_t depth;
    static void build(twiddle_set* set, double* memory, std::int32_t factor, std::int32_t depth);
    static void build_radix3(twiddle_set* set, double* memory, std::int32_t depth);
    static void build_radix5(twiddle_set* set, double* memory, std::int32_t depth);
};
struct TableRow {
    std::int64_t bits;
    std::int64_t code;
    std::int64_t point_bits;
};
extern const std::span<const TableRow> size_table;
int size_row_for(km_u64 bits);

void forward(const std::int32_t* points, double* spectrum, int code, const void* table);
void square_inverse(std::int32_t* points, double* spectrum, int code, int b, const void* table);
void multiply_inverse(std::int32_t* points, double* A, const double* B, int code, int b, const void* table);
std::uint32_t multiply_inverse_fused(std::int32_t* points, double* A, const double* B, int code, int b,
                                     const void* table);

// The two-lane families in table memory of plan.table_bytes bytes, at the
// depths of a plan of this build (both sets size their families alike).
inline void build_two_lane_table(void* memory, const km_FFTv2::table_d& plan) {
    auto* sets = static_cast<twiddle_set*>(memory);
    auto* data = reinterpret_cast<double*>(static_cast<unsigned char*>(memory) + km_FFTv2::table_header_bytes);
    twiddle_set::build(&sets[0], data, 1, plan.depth1);
    data += plan.bytes1 / 8;
    twiddle_set::build_radix3(&sets[1], data, plan.depth3);
    data += plan.bytes3 / 8;
    twiddle_set::build_radix5(&sets[2], data, plan.depth5);
}

}  // namespace km_FFTv2_two_lane
