#include "kalvex/bignum/basecase.h"

#include <utility>

#include "kalvex/bignum/word_multiply.h"

namespace {

constexpr std::uint64_t low_half_mask = 0xFFFFFFFFu;

// c32 row: out[0..n) += x * w with the row's carry stored at out[n]. Each step
// x[i] * w + carry + out[i] is at most 2^64 - 1, so a 64-bit sum holds it.
void c32_add_row(km_u32* out, const km_u32* x, km_pL n, km_u32 w) {
    std::uint64_t carry = 0;
    for (km_pL i = 0; i < n; ++i) {
        const std::uint64_t sum = kmi_MULB_c32i_umul(x[i], w) + carry + out[i];
        out[i] = static_cast<km_u32>(sum);
        carry = sum >> 32;
    }
    out[n] = static_cast<km_u32>(carry);
}

// The accumulator of one c64 output column: a three-word sum, its low word the
// column's own. Each 128-bit product is added with one carry into the top word,
// which is cheaper than splitting every product into four 32-bit halves.
struct Column {
    km_u64 low = 0;
    km_u64 middle = 0;
    km_u64 high = 0;

    void add_product(km_u64 x, km_u64 y) { add(kmi_MULB_c64i_umul(x, y)); }

    void add(unsigned __int128 value) {
        unsigned __int128 sum = (static_cast<unsigned __int128>(middle) << 64) | low;
        high += __builtin_add_overflow(sum, value, &sum) ? 1 : 0;
        low = static_cast<km_u64>(sum);
        middle = static_cast<km_u64>(sum >> 64);
    }

    // Adds twice another column's sum (the cross products of a square).
    void add_twice(const Column& other) {
        add(static_cast<unsigned __int128>(other.middle << 1 | other.low >> 63) << 64 | (other.low << 1));
        high += other.high << 1 | other.middle >> 63;
    }

    // Resolves the column into its output word and moves the rest up one column.
    km_u64 finish() {
        const km_u64 word = low;
        low = middle;
        middle = high;
        high = 0;
        return word;
    }

    // What is left above the last column: the top output word.
    km_u64 remainder() const { return low; }
};

// Product scanning of x (xn words) times y (yn words); column k sums x[i] y[k - i]
// over the i in range, which grows, stays level at the shorter length and shrinks.
void c64_product_columns(km_u64* out, const km_u64* x, km_pL xn, const km_u64* y, km_pL yn) {
    Column column;
    const km_pL columns = xn + yn - 1;
    for (km_pL k = 0; k < columns; ++k) {
        const km_pL i_first = k < yn ? 0 : k - yn + 1;
        const km_pL i_last = k < xn ? k : xn - 1;
        for (km_pL i = i_first; i <= i_last; ++i) {
            column.add_product(x[i], y[k - i]);
        }
        out[k] = column.finish();
    }
    out[columns] = column.remainder();
}

}  // namespace

void kmi_MULB_c32_mul_word(const km_u32* x, km_pL n, km_u32 w, km_u32* out) {
    out[n] = kmi_MUL_c32_set_mul_word_add(out, x, n, w, 0);
}

void kmi_MULB_c32_mul_basecase(km_u32* out, const km_u32* x, km_pL xn, const km_u32* y, km_pL yn) {
    // The longer operand is walked inside a row, so there are fewer, longer rows.
    if (xn < yn) {
        std::swap(x, y);
        std::swap(xn, yn);
    }
    kmi_MULB_c32_mul_word(x, xn, y[0], out);
    for (km_pL j = 1; j < yn; ++j) {
        c32_add_row(out + j, x, xn, y[j]);
    }
}

void kmi_MULB_c32_elm_basecase(km_u32* out, const km_u32* x, const km_u32* y, km_pL n) {
    kmi_MULB_c32_mul_basecase(out, x, n, y, n);
}

void kmi_MULB_c32_sqr_basecase(km_u32* out, const km_u32* x, km_pL n) {
    if (n == 1) {
        const std::uint64_t square = kmi_MULB_c32i_umul(x[0], x[0]);
        out[0] = static_cast<km_u32>(square);
        out[1] = static_cast<km_u32>(square >> 32);
        return;
    }
    // Cross products x[i] x[j], i < j, each once: row i covers out[2i + 1 .. i + n].
    out[0] = 0;
    kmi_MULB_c32_mul_word(x + 1, n - 1, x[0], out + 1);
    for (km_pL i = 1; i + 1 < n; ++i) {
        c32_add_row(out + 2 * i + 1, x + i + 1, n - i - 1, x[i]);
    }
    out[2 * n - 1] = 0;
    // Double the cross products and add the diagonal squares in one pass from the
    // bottom: 2 * word + square half + carry stays below 2^34 + 2^32.
    std::uint64_t carry = 0;
    for (km_pL i = 0; i < n; ++i) {
        const std::uint64_t square = kmi_MULB_c32i_umul(x[i], x[i]);
        const std::uint64_t low = 2 * std::uint64_t{out[2 * i]} + (square & low_half_mask) + carry;
        out[2 * i] = static_cast<km_u32>(low);
        const std::uint64_t high = 2 * std::uint64_t{out[2 * i + 1]} + (square >> 32) + (low >> 32);
        out[2 * i + 1] = static_cast<km_u32>(high);
        carry = high >> 32;
    }
}

void kmb_MULB_c64i_mulB(km_u64* out, const km_u64* x, km_pL xn, const km_u64* y, km_pL yn) {
    c64_product_columns(out, x, xn, y, yn);
}

void kmb_MULB_c64i_elmB(km_u64* out, const km_u64* x, const km_u64* y, km_pL n) {
    c64_product_columns(out, x, n, y, n);
}

void kmb_MULB_c64i_sqrB(km_u64* out, const km_u64* x, km_pL n) {
    if (n <= 2) {
        c64_product_columns(out, x, n, x, n);
        return;
    }
    Column column;
    const km_pL columns = 2 * n - 1;
    for (km_pL k = 0; k < columns; ++k) {
        // Cross products x[i] x[k - i] with i < k - i, summed once and then doubled.
        Column cross;
        const km_pL i_first = k < n ? 0 : k - n + 1;
        for (km_pL i = i_first; 2 * i < k; ++i) {
            cross.add_product(x[i], x[k - i]);
        }
        column.add_twice(cross);
        if (k % 2 == 0) {
            column.add_product(x[k / 2], x[k / 2]);
        }
        out[k] = column.finish();
    }
    out[columns] = column.remainder();
}
