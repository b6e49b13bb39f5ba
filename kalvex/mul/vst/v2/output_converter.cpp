/*
 * Turns the residues of a block of points back into 32-bit words of the product. write_words
 * scales and balances the residues, points_to_words joins them by the Chinese remainder theorem
 * into N signed 48-bit-spaced fields per point, carry_fields adds the overlapping points, and
 * repack writes the words. What a block cannot settle stays in the carry record of its group, so
 * the blocks of a group must come in ascending order. The returned value collects the sizes of the
 * top fields for the caller's redundancy check.
 */
#include <algorithm>
#include <cstring>

#include "kalvex/mul/vst/v2/converters.h"
#include "kalvex/mul/vst/v2/pass.h"
#include "kalvex/mul/vst/v2/residue.h"

namespace km_VSTv2 {

namespace {

constexpr double two_to_24 = 16'777'216.0;
// An exact power of two, so scaling by it moves the exponent and rounds nothing.
constexpr double two_to_minus_24 = 1.0 / 16'777'216.0;
constexpr double two_to_minus_48 = two_to_minus_24 * two_to_minus_24;
// y + int_bias has a unit in the last place of 2^-24 for |y| < 2^27: its
// bits less those of int_bias are y 2^24 as a signed integer.
constexpr double int_bias = 402'653'184.0;  // 1.5 2^28

// For y = 3 2^-24 the two bit patterns differ by 3. For y = -2^-24 the unsigned difference wraps
// and the cast gives -1. The factor 1.5 keeps both signs inside [2^28, 2^29), where the exponent
// stays put.
std::int64_t int_of(double y) {
    return static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(y + int_bias) - std::bit_cast<std::uint64_t>(int_bias));
}

// Pairs with an arithmetic right shift for signed values: x = -1 with w = 48 gives 2^48 - 1 here
// and -1 from x >> 48, which together make -1 again.
constexpr std::int64_t low_bits(std::int64_t x, int w) { return x & ((std::int64_t{1} << w) - 1); }

// The largest block: N = 9 fields of 112 points.
constexpr int max_block_points = 112;

}  // namespace

// Every pass runs over all points of the block with the points innermost,
// so that the compiler keeps two points to a vector.
template <int N>
std::uint64_t roo_c32<N>::points_to_words(const double* position, std::int64_t* fields) const {
    // A point's value is the sum of its residues times their matrix rows, less a multiple of M.
    // The residues must already be scaled and balanced, as the bounds on the sums below rest on
    // their size.
    const Transform& t = *transform;
    const std::uint64_t c0 = static_cast<std::uint64_t>(t.b);
    const std::uint64_t pitch = 2 * t.point_pitch;
    const double C = t.output_constant[0];
    // r_k = (h_k + l_k) 2^24 with |l_k| <= 1/2: 24-bit halves keep every
    // product below within 48 bits.
    alignas(16) double l[N][max_block_points];
    alignas(16) double h[N][max_block_points];
    for (int k = 0; k < N; ++k) {
        const double* row = position + k * pitch;
        for (std::uint64_t i = 0; i < c0; ++i) {
            // For r_k = 5 2^24 + 3 this is 5 + 3 2^-24, so h_k = 5 and l_k = 3 2^-24. h is stored
            // smaller by 2^-24 to give its products the same unit as those of l.
            const double v = 2.0 * row[i];
            const double hk = round_to_integer(v);
            l[k][i] = v - hk;
            h[k][i] = hk * two_to_minus_24;
        }
    }
    // A_m at weight 2^(48 m + 24), O_m at 2^(48 m + 48); every sum is a
    // multiple of 2^-24 below 2^27, so exact in any order.
    alignas(16) double A[N + 1][max_block_points];
    alignas(16) double O[N][max_block_points];
    for (int m = 0; m <= N; ++m) {
        for (std::uint64_t i = 0; i < c0; ++i) A[m][i] = 0.0;
        if (m < N) {
            for (std::uint64_t i = 0; i < c0; ++i) O[m][i] = 0.0;
        }
        for (int k = 0; k < N; ++k) {
            if (m < N) {
                const double el = t.crt_matrix_lo[k * N + m];
                const double eh = t.crt_matrix_hi[k * N + m];
                for (std::uint64_t i = 0; i < c0; ++i) {
                    A[m][i] += l[k][i] * el;
                    // The two mixed products share one weight, 24 bits above l el, and so go into
                    // one sum.
                    O[m][i] += l[k][i] * eh + h[k][i] * el;
                }
            }
            // h eh of column m - 1 lies 48 bits above l el of that column, which is the weight of
            // A_m. This is why A has one row more than O.
            if (m >= 1) {
                const double eh = t.crt_matrix_hi[k * N + m - 1];
                for (std::uint64_t i = 0; i < c0; ++i) A[m][i] += h[k][i] * eh;
            }
        }
    }
    std::uint64_t redundancy = 0;
    for (std::uint64_t i = 0; i < c0; ++i) {
        // q ~ -X/M: the sum X + q M is the point's value.
        const double Z = round_to_integer((A[N][i] + O[N - 1][i] * two_to_minus_24 + A[N - 1][i] * two_to_minus_48) * C) *
                         two_to_minus_24;
        // q is split like a residue, q = (qh + ql) 2^24, so that q M can be added with the same
        // weights. A small q such as -5 gives qh = 0 and ql = -5 2^-24.
        const double qh = round_to_integer(Z);
        const double ql = Z - qh;
        const double qh_scaled = qh * two_to_minus_24;
        double F[N], G[N];
        for (int m = 0; m < N; ++m) {
            F[m] = O[m][i] + ql * t.crt_vector_hi[m] + qh_scaled * t.crt_vector_lo[m];
            G[m] = A[m][i] + ql * t.crt_vector_lo[m];
            if (m >= 1) G[m] += qh_scaled * t.crt_vector_hi[m - 1];
        }
        // F_0 sits 24 bits above G_0. Its fraction goes here and its integer part to the next
        // field: for F_0 = 3 + 5 2^-24, field 0 gains 5 2^24 and field 1 gains 3. Unsplit, F_0
        // 2^24 could leave the range of int_of.
        fields[i] = int_of(G[0] + (F[0] - round_to_integer(F[0])) * two_to_24);
        for (int m = 1; m <= N - 2; ++m) {
            fields[m * c0 + i] = int_of(round_to_integer(F[m - 1]) * two_to_minus_24 + G[m] +
                                        (F[m] - round_to_integer(F[m])) * two_to_24);
        }
        // No field follows, so F_(N-1) is taken whole, with the leftover terms of weight 2^(48 N +
        // 24). These large parts have to cancel before int_of sees them, as its argument must stay
        // below 2^27.
        const std::int64_t top =
            int_of(round_to_integer(F[N - 2]) * two_to_minus_24 + G[N - 1] +
                   (F[N - 1] + (qh_scaled * t.crt_vector_hi[N - 1] + A[N][i]) * two_to_24) * two_to_24);
        fields[(N - 1) * c0 + i] = top;
        // The complement makes negative tops comparable, -1 giving 0 and -3 giving 2. The OR is at
        // least as large as any single value and has the bit length of the largest.
        redundancy |= static_cast<std::uint64_t>(top >= 0 ? top : ~top);
    }
    return redundancy;
}

template <int N>
void carry_output_fields(std::uint64_t c0, std::int64_t* fields, std::int64_t* record) {
    // Points lie 24 (N - 1) bits apart but have N fields of 48 bits, so neighbours overlap. For N
    // = 5 the spacing is 96 bits: two fields are kept and three go on in the record.
    constexpr int K = N / 2;  // fields kept per point: (N - 1)/2 for odd N, N/2 for even N
    constexpr int S = N / 2 + 1;
    std::int64_t s[S];
    // The record is what the preceding points of the group left above their kept bits; a group
    // starts with zeros.
    for (int m = 0; m < S; ++m) s[m] = record[m];
    for (std::uint64_t i = 0; i < c0; ++i) {
        std::int64_t F[N];
        for (int m = 0; m < N; ++m) F[m] = fields[m * c0 + i];
        // Fields from int_of are below 2^51 in size, so adding a record word and a carry stays far
        // from the 64-bit limit.
        std::int64_t x = F[0] + s[0];
        std::int64_t previous = x;
        for (int m = 1; m < K; ++m) {
            fields[(m - 1) * c0 + i] = low_bits(previous, 48);
            x = F[m] + s[m] + (previous >> 48);
            previous = x;
        }
        if constexpr (N % 2 == 1) {
            // K fields of 48 bits; the record is the rest, shifted down by 48 K.
            fields[(K - 1) * c0 + i] = low_bits(previous, 48);
            // With N = 5: s_0 = F_2 + s_2 + carry, s_1 = F_3, s_2 = F_4. The next point adds these
            // to its own low fields.
            s[0] = F[K] + s[K] + (previous >> 48);
            for (int m = 1; m <= K; ++m) s[m] = F[K + m];
        } else {
            // The last kept field has 24 bits: the rest is realigned by 24.
            fields[(K - 1) * c0 + i] = low_bits(previous, 24);
            const std::int64_t y = F[K] + s[K];
            // For N = 4 a point spans 72 bits. `previous` has weight 2^48, so its part above 24
            // bits lands at 2^72, the record's base; y has weight 2^96, so its low 24 bits enter
            // shifted up by 24 and the rest goes to s_1.
            s[0] = (previous >> 24) + (low_bits(y, 24) << 24);
            s[1] = (y >> 24) + (low_bits(F[K + 1], 24) << 24);
            for (int m = 2; m <= S - 2; ++m) s[m] = (F[K + m - 1] >> 24) + (low_bits(F[K + m], 24) << 24);
            // The arithmetic shift keeps the sign, so a negative value goes on borrowing from the
            // points above.
            s[S - 1] = F[N - 1] >> 24;
        }
    }
    for (int m = 0; m < S; ++m) record[m] = s[m];
}

template <int N>
void roo_c32<N>::carry_fields(std::int64_t* fields, std::int64_t* record) const {
    carry_output_fields<N>(static_cast<std::uint64_t>(transform->b), fields, record);
}

template <int N>
void repack_output_fields(std::uint64_t c0, const std::int64_t* fields, km_u32* destination) {
    constexpr int K = N / 2;
    // Up to 31 bits wait while 48 more arrive, 79 in all, which is more than 64 bits hold.
    unsigned __int128 pending = 0;
    int pending_bits = 0;
    std::uint64_t w = 0;
    for (std::uint64_t i = 0; i < c0; ++i) {
        for (int f = 0; f < K; ++f) {
            const int width = (f == K - 1 && N % 2 == 0) ? 24 : 48;
            // The fields must be nonnegative and within their width, as carry_output_fields leaves
            // them; a stray high bit would spill into the next field.
            pending |= static_cast<unsigned __int128>(static_cast<std::uint64_t>(fields[f * c0 + i])) << pending_bits;
            pending_bits += width;
            while (pending_bits >= 32) {
                // Low word first. For N = 4 four points of 72 bits fill nine words; bits short of
                // a full word at the end of a block would not be written.
                destination[w++] = static_cast<km_u32>(pending);
                pending >>= 32;
                pending_bits -= 32;
            }
        }
    }
}

template <int N>
void roo_c32<N>::repack(const std::int64_t* fields, km_u32* destination) const {
    repack_output_fields<N>(static_cast<std::uint64_t>(transform->b), fields, destination);
}

template <int N>
std::uint64_t roo_c32<N>::write_words(double* position, std::uint64_t block, void* scratch) {
    const std::uint64_t first = block * block_words;
    const std::uint64_t last = first + block_words;
    // A block past the window affects no word below it, so it adds neither carries nor redundancy.
    if (first >= end) return 0;
    const bool inside = first >= start && last <= end;
    auto* staging = static_cast<km_u32*>(scratch);
    // A block wholly inside the window goes straight to its place; otherwise staging must have
    // room for a full block.
    km_u32* destination = inside ? output + (first - start) : staging;

    // The scale completes the inverse transform; then the balanced residue.
    const Transform& t = *transform;
    const std::uint64_t c0 = static_cast<std::uint64_t>(t.b);
    for (int k = 0; k < N; ++k) {
        const Pass& pass = *t.passes[k];
        const ModulusConstants m = constants_of(pass);
        // The scaling overwrites the points, so a block can go through here only once.
        const double scale = pass.scale[scale_index];
        double* row = position + 2 * static_cast<std::uint64_t>(k) * t.point_pitch;
        for (std::uint64_t i = 0; i < c0; ++i) {
            const double y = mulmod(m, row[i], scale);
            row[i] = y + round_to_integer(y * m.quotient_factor) * m.modulus;
        }
    }
    // Indexed as m c0 + i, field by field; at most 9 * 112 values, about 8 KB of stack.
    std::int64_t fields[N * max_block_points];
    const std::uint64_t redundancy = points_to_words(position, fields);
    const int group_shift = depth - group_bits;
    // With depth 10 and 3 group bits the shift is 7, so block 300 uses record 2. Blocks of
    // different groups never touch the same record.
    carry_fields(fields, carries + (block >> group_shift) * static_cast<std::uint64_t>(carry_words));
    // A block below the window writes nothing, but its carries reach into the window, so it
    // returns only after they are recorded.
    if (last <= start) return redundancy;
    repack(fields, destination);
    if (!inside) {
        // With start = 10, end = 50 and 36 words to a block, block 0 copies words 10 to 35 to
        // output[0] on, and block 1 copies words 36 to 49 to output[26] on.
        const std::uint64_t from = std::max(first, start);
        const std::uint64_t to = std::min(last, end);
        std::memcpy(output + (from - start), staging + (from - first), 4 * (to - from));
    }
    return redundancy;
}

// The templates are defined in this source, so other sources can link only to the sizes
// instantiated here; a new N needs a line below and a case in make_output_converter.
#define KALVEX_VSTV2_OUTPUT_STEPS(N)                                                           \
    template void carry_output_fields<N>(std::uint64_t, std::int64_t*, std::int64_t*);         \
    template void repack_output_fields<N>(std::uint64_t, const std::int64_t*, km_u32*);        \
    template class roo_c32<N>;
KALVEX_VSTV2_OUTPUT_STEPS(4)
KALVEX_VSTV2_OUTPUT_STEPS(5)
KALVEX_VSTV2_OUTPUT_STEPS(6)
KALVEX_VSTV2_OUTPUT_STEPS(7)
KALVEX_VSTV2_OUTPUT_STEPS(8)
KALVEX_VSTV2_OUTPUT_STEPS(9)
#undef KALVEX_VSTV2_OUTPUT_STEPS

roo_c32_t* make_output_converter(const Transform& transform, OutputConverterStorage& storage, km_u32* output,
                                 std::uint64_t start, std::uint64_t end, std::int32_t scale, std::int32_t depth,
                                 std::int64_t* carries, std::int32_t group_bits) {
    // The converter is built inside the caller's storage, which must outlive it; there is nothing
    // to delete.
    void* memory = storage.bytes;
    switch (transform.count) {
        case 4: return new (memory) roo_c32<4>(transform, output, start, end, scale, depth, carries, group_bits);
        case 5: return new (memory) roo_c32<5>(transform, output, start, end, scale, depth, carries, group_bits);
        case 6: return new (memory) roo_c32<6>(transform, output, start, end, scale, depth, carries, group_bits);
        case 7: return new (memory) roo_c32<7>(transform, output, start, end, scale, depth, carries, group_bits);
        case 8: return new (memory) roo_c32<8>(transform, output, start, end, scale, depth, carries, group_bits);
        case 9: return new (memory) roo_c32<9>(transform, output, start, end, scale, depth, carries, group_bits);
        // Counts outside 4 to 9 have no converter, and the caller gets null.
        default: return nullptr;
    }
}

}  // namespace km_VSTv2
