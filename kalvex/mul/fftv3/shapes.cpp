#include <algorithm>
#include <array>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_FFTv3 {

namespace {

constexpr int32_t no_row_code = -4;
constexpr int32_t not_exact_code = -3;

// Up to these lengths one fixed shape serves: (1, 7, 16) for any product, and
// (1, 7, 9) only for exactly its own length.
constexpr km_u64 fixed_general_bits = 2048;
constexpr km_u64 fixed_exact_bits = 1152;

constexpr length_row row(uint32_t length, int8_t family, int8_t shift, int8_t bits) {
    return {length, family, shift, bits, 0};
}

// Largest shift per field width (9 to 20) and family (1, 3, 5) of the exact
// lengths; -1 where the width has no shape in that family. Wider fields carry
// more bits per point, so they stop at shorter transforms, where the rounding
// error of the convolution still stays below one half.
constexpr int exact_max_shift[12][3] = {
    {7, 20, 19},   // 9
    {22, -1, 19},  // 10
    {22, 20, 19},  // 11
    {22, 20, 19},  // 12
    {20, 19, 18},  // 13
    {19, 17, 16},  // 14
    {17, 15, 14},  // 15
    {15, 13, 12},  // 16
    {13, 12, 11},  // 17
    {11, 9, 8},    // 18
    {10, 8, 7},    // 19
    {7, -1, -1},   // 20
};
constexpr int exact_families[3] = {1, 3, 5};
constexpr int smallest_shift = 7;

// Every length of an allowed shape once, in increasing order; of the shapes
// with one length the row keeps the widest field.
constexpr std::array<length_row, exact_rows> make_exact_table() {
    std::array<length_row, exact_rows> rows{};
    int count = 0;
    km_u64 previous = 0;
    for (;;) {
        // The next length above previous, and its widest shape.
        km_u64 best = ~km_u64{0};
        length_row best_row{};
        for (int b = 9; b <= 20; ++b) {
            for (int family_index = 0; family_index < 3; ++family_index) {
                const int max_shift = exact_max_shift[b - 9][family_index];
                for (int k = smallest_shift; k <= max_shift; ++k) {
                    const km_u64 length = (static_cast<km_u64>(exact_families[family_index]) << k) * b;
                    if (length <= previous) continue;
                    if (length < best || (length == best && b > best_row.bits)) {
                        best = length;
                        best_row = row(static_cast<uint32_t>(length), static_cast<int8_t>(exact_families[family_index]),
                                       static_cast<int8_t>(k), static_cast<int8_t>(b));
                    }
                }
            }
        }
        if (best == ~km_u64{0}) break;
        if (count == exact_rows) throw "more exact lengths than rows";
        rows[count++] = best_row;
        previous = best;
    }
    if (count != exact_rows) throw "fewer exact lengths than rows";
    return rows;
}

// First row of `rows` whose length is at least bits, by halving between a row
// known to be shorter (the first, since callers start above it) and the end.
int first_row_at_least(const length_row* rows, int count, km_u64 bits) {
    int lo = 0;
    int hi = count;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (bits > rows[mid].length) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hi;
}

void fill(ctp_t& record, const length_row& r) {
    ctp_t::from_shape(record, r.family, r.shift, r.bits);
}

}  // namespace

const length_row general_table[general_rows] = {
    row(2048, 1, 7, 16),      row(2560, 1, 7, 20),      row(4096, 1, 8, 16),      row(5120, 1, 8, 20),
    row(6144, 3, 7, 16),      row(7680, 3, 7, 20),      row(8192, 1, 9, 16),      row(9216, 1, 9, 18),
    row(9728, 1, 9, 19),      row(10240, 5, 7, 16),     row(11520, 5, 7, 18),     row(12160, 5, 7, 19),
    row(12288, 3, 8, 16),     row(13824, 3, 8, 18),     row(14592, 3, 8, 19),     row(18432, 1, 10, 18),
    row(19456, 1, 10, 19),    row(20480, 5, 8, 16),     row(23040, 5, 8, 18),     row(24320, 5, 8, 19),
    row(24576, 3, 9, 16),     row(27648, 3, 9, 18),     row(29184, 3, 9, 19),     row(32768, 1, 11, 16),
    row(36864, 1, 11, 18),    row(38912, 1, 11, 19),    row(40960, 5, 9, 16),     row(46080, 5, 9, 18),
    row(49152, 3, 10, 16),    row(55296, 3, 10, 18),    row(65536, 1, 12, 16),    row(73728, 1, 12, 18),
    row(81920, 5, 10, 16),    row(87040, 5, 10, 17),    row(98304, 3, 11, 16),    row(104448, 3, 11, 17),
    row(131072, 1, 13, 16),   row(139264, 1, 13, 17),   row(163840, 5, 11, 16),   row(174080, 5, 11, 17),
    row(196608, 3, 12, 16),   row(208896, 3, 12, 17),   row(262144, 1, 14, 16),   row(278528, 1, 14, 17),
    row(327680, 5, 12, 16),   row(348160, 5, 12, 17),   row(393216, 3, 13, 16),   row(417792, 3, 13, 17),
    row(524288, 1, 15, 16),   row(655360, 5, 13, 16),   row(786432, 3, 14, 16),   row(786432, 1, 16, 12),
    row(983040, 1, 16, 15),   row(1048576, 1, 16, 16),  row(1146880, 5, 14, 14),  row(1228800, 5, 14, 15),
    row(1376256, 3, 15, 14),  row(1474560, 3, 15, 15),  row(1572864, 1, 17, 12),  row(1835008, 1, 17, 14),
    row(1966080, 1, 17, 15),  row(1966080, 5, 15, 12),  row(2129920, 5, 15, 13),  row(2457600, 5, 15, 15),
    row(2555904, 3, 16, 13),  row(2752512, 3, 16, 14),  row(2949120, 3, 16, 15),  row(3145728, 1, 18, 12),
    row(3670016, 1, 18, 14),  row(3932160, 1, 18, 15),  row(3932160, 5, 16, 12),  row(4259840, 5, 16, 13),
    row(4587520, 5, 16, 14),  row(5505024, 3, 17, 14),  row(5767168, 1, 19, 11),  row(6815744, 1, 19, 13),
    row(7340032, 1, 19, 14),  row(8519680, 5, 17, 13),  row(9175040, 5, 17, 14),  row(10223616, 3, 18, 13),
    row(11010048, 3, 18, 14), row(11534336, 1, 20, 11), row(13631488, 1, 20, 13), row(14680064, 1, 20, 14),
    row(17039360, 5, 18, 13), row(20447232, 3, 19, 13), row(27262976, 1, 21, 13), row(28835840, 5, 19, 11),
    row(34078720, 5, 19, 13), row(40894464, 3, 20, 13), row(50331648, 1, 22, 12), row(52428800, 5, 20, 10),
    row(57671680, 5, 20, 11), row(62914560, 5, 20, 12), row(69206016, 3, 21, 11), row(75497472, 3, 21, 12),
    row(92274688, 1, 23, 11), row(100663296, 1, 23, 12),
};

// Generated at compile time (constinit): a rule that gave other than 261
// lengths fails the build instead of a product.
constinit const std::array<length_row, exact_rows> exact_table = make_exact_table();

void invalid_parameters() {
    kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
}

void ctp_t::from_shape(ctp_t& record, int32_t family, int32_t shift, int32_t bits) {
    record.family = family;
    record.shift = shift;
    record.bits = bits;
    record.points = static_cast<int64_t>(family) << shift;
    record.length = record.points * bits;
}

void ctp_t::select(ctp_t& record, km_u64 bits) {
    if (bits <= fixed_general_bits) {
        fill(record, general_table[0]);
        return;
    }
    const int r = first_row_at_least(general_table, general_rows, bits);
    if (r == general_rows) throw km_exception(no_row_code, nullptr);
    fill(record, general_table[r]);
}

void ctp_t::select_exact(ctp_t& record, km_u64 bits) {
    if (bits <= fixed_exact_bits) {
        fill(record, exact_table[0]);
        if (bits != fixed_exact_bits) throw km_exception(not_exact_code, nullptr);
        return;
    }
    const int r = first_row_at_least(exact_table.data(), exact_rows, bits);
    if (r == exact_rows) throw km_exception(no_row_code, nullptr);
    fill(record, exact_table[r]);
    if (exact_table[r].length != bits) throw km_exception(not_exact_code, nullptr);
}

void ctp_t::from_row(ctp_t& record, int row_index) {
    fill(record, general_table[row_index]);
}

km_u64 memory_for_bits(km_u64 bits) {
    km_u64 most = 0;
    for (const length_row& r : general_table) {
        const km_u64 c = static_cast<km_u64>(r.family) << r.shift;
        // Two operand transforms (8c bytes each) and one staging form (4c).
        most = std::max(most, 20 * c);
        if (c * static_cast<km_u64>(r.bits) >= bits) return most;
    }
    throw km_exception(no_row_code, nullptr);
}

int32_t size_code(int32_t family, int32_t shift) {
    switch (family) {
        case 1: return 4 * shift;
        case 3: return 4 * shift + 6;
        case 5: return 4 * shift + 9;
        case 7: return 4 * shift + 11;
        default: return 0;
    }
}

}  // namespace km_FFTv3
