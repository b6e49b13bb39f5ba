/*
 * Computes only the words [first, end) of a square or product. The part of the window above the
 * full product is zeroed, operand words that cannot reach the rest are trimmed off, the Karatsuba
 * kernels multiply what is left into scratch, and the shifted window is copied to out. Carries
 * that the dropped low products would send upward are not added. The scratch functions repeat the
 * same clipping and trimming, so both sides must change together.
 */
#include "kalvex/bignum/karatsuba_range.h"

#include <algorithm>

#include "kalvex/bignum/karatsuba.h"

namespace {

// Overloads on the word type let the templates below reach the kernel of the right width.
void full_sqr(km_u32* out, const km_u32* x, km_pL n, km_u32* scr) { kmi_MULB_c32_sqr_karatsuba(out, x, n, scr); }
void full_sqr(km_u64* out, const km_u64* x, km_pL n, km_u64* scr) { kmb_MULB_c64i_sqr(out, x, n, scr); }
void full_mul(km_u32* out, const km_u32* x, km_pL xn, const km_u32* y, km_pL yn, km_u32* scr) {
    kmi_MULB_c32_mul_general(out, x, xn, y, yn, scr);
}
void full_mul(km_u64* out, const km_u64* x, km_pL xn, const km_u64* y, km_pL yn, km_u64* scr) {
    kmb_MULB_c64i_mul(out, x, xn, y, yn, scr);
}

// Window words at or above the full product length are zero; the rest of the
// window is left for the caller to compute. Returns the new end.
template <class W>
km_pL zero_above_product(W* out, km_pL first, km_pL end, km_pL full_length) {
    if (end <= full_length) {
        return end;
    }
    // out[0] holds product word first, hence the offsets. With first = 6, end = 12 and full_length
    // = 8, out[2..6) is zeroed and 8 is returned. If first is already past the product, the whole
    // window is zeroed and first is returned, which the callers see as an empty window.
    const km_pL zero_from = std::max(first, full_length);
    std::fill(out + (zero_from - first), out + (end - first), W{0});
    return std::max(first, full_length);
}

// The trimmed square: x's words below first - c pair only with words that keep
// their products below first (positions <= first - 2), so they are dropped and
// the window moves down by twice their count.
struct SquareTrim {
    km_pL dropped = 0;  // low words of x dropped
    km_pL length = 0;   // words of x kept
    // The window in word positions of the trimmed square, no longer of the full one.
    km_pL first = 0;
    km_pL end = 0;
};

// Needs first < end <= 2c, which the callers ensure by clipping first; otherwise the unsigned
// subtractions could wrap. For c = 4 and window [6, 8), 2 words are dropped, 2 are kept, and the
// window becomes [2, 4) of a 4-word square.
SquareTrim trim_square(km_pL first, km_pL end, km_pL c) {
    SquareTrim trim;
    if (c < first) {
        trim.dropped = first - c;
        c -= trim.dropped;
        first -= 2 * trim.dropped;
        end -= 2 * trim.dropped;
    }
    // Words of x at or above end only affect the square from word end upward, so they are cut as
    // well.
    trim.length = std::min(c, end);
    trim.first = first;
    trim.end = end;
    return trim;
}

// The trimmed product: with shorter length e and longer f, the longer operand's
// words below first - e only meet products below first, and then the shorter
// one's words below first - f likewise.
struct ProductTrim {
    bool x_is_shorter = true;
    km_pL shorter_dropped = 0;
    km_pL longer_dropped = 0;
    km_pL shorter_length = 0;
    km_pL longer_length = 0;
    km_pL first = 0;
    km_pL end = 0;
};

// Needs first < end <= xn + yn, so that at least one word of each operand remains. For lengths 3
// and 6 and window [7, 9), the longer operand loses 4 words and the shorter 1; both keep 2, and
// the window becomes [2, 4).
ProductTrim trim_product(km_pL first, km_pL end, km_pL xn, km_pL yn) {
    ProductTrim trim;
    trim.x_is_shorter = xn <= yn;
    const km_pL e = std::min(xn, yn);
    const km_pL f = std::max(xn, yn);
    if (e < first) {
        trim.longer_dropped = first - e;
        // Nested without loss: e <= f, so f < first implies e < first.
        if (f < first) {
            trim.shorter_dropped = first - f;
        }
    }
    // Dropping a low word of either operand lowers every remaining product position by one, so the
    // window moves by the sum of both counts.
    const km_pL dropped = trim.longer_dropped + trim.shorter_dropped;
    trim.first = first - dropped;
    trim.end = end - dropped;
    trim.shorter_length = std::min(e - trim.shorter_dropped, trim.end);
    trim.longer_length = std::min(f - trim.longer_dropped, trim.end);
    return trim;
}

template <class W>
void sqr_range(W* out, km_pL first, km_pL end, const W* x, km_pL xn, W* scr) {
    end = zero_above_product(out, first, end, 2 * xn);
    if (first >= end) {
        return;
    }
    const SquareTrim trim = trim_square(first, end, xn);
    // The trimmed square takes the first 2 * length words of scr and the kernel's own scratch
    // follows it, because kernel outputs must not overlap their scratch.
    W* const product = scr;
    full_sqr(product, x + trim.dropped, trim.length, scr + 2 * trim.length);
    std::copy(product + trim.first, product + trim.end, out);
}

template <class W>
void mul_range(W* out, km_pL first, km_pL end, const W* x, km_pL xn, const W* y, km_pL yn, W* scr) {
    // Clipping must come before trim_product, which relies on end not exceeding xn + yn.
    end = zero_above_product(out, first, end, xn + yn);
    if (first >= end) {
        return;
    }
    const ProductTrim trim = trim_product(first, end, xn, yn);
    const W* shorter = trim.x_is_shorter ? x : y;
    const W* longer = trim.x_is_shorter ? y : x;
    W* const product = scr;
    const km_pL length = trim.shorter_length + trim.longer_length;
    full_mul(product, shorter + trim.shorter_dropped, trim.shorter_length, longer + trim.longer_dropped,
             trim.longer_length, scr + length);
    std::copy(product + trim.first, product + trim.end, out);
}

template <class SqrScratch>
km_pL sqr_range_scratch(km_pL first, km_pL end, km_pL xn, SqrScratch kernel_scratch) {
    // Gives the same end as zero_above_product whenever the window is not empty, so the trim and
    // the size match what sqr_range uses.
    end = std::min(end, 2 * xn);
    if (first >= end) {
        return 0;
    }
    const SquareTrim trim = trim_square(first, end, xn);
    return 2 * trim.length + kernel_scratch(trim.length);
}

template <class MulScratch>
km_pL mul_range_scratch(km_pL first, km_pL end, km_pL xn, km_pL yn, MulScratch kernel_scratch) {
    end = std::min(end, xn + yn);
    if (first >= end) {
        return 0;
    }
    const ProductTrim trim = trim_product(first, end, xn, yn);
    // Room for the trimmed product plus the kernel's scratch for the trimmed lengths, in the order
    // mul_range lays them out.
    return trim.shorter_length + trim.longer_length + kernel_scratch(trim.shorter_length, trim.longer_length);
}

}  // namespace

void kmi_MULB_c32_sqr_range(km_u32* out, km_pL first, km_pL end, const km_u32* x, km_pL xn, km_u32* scr) {
    sqr_range(out, first, end, x, xn, scr);
}
void kmi_MULB_c32_elm_range(km_u32* out, km_pL first, km_pL end, const km_u32* x, const km_u32* y, km_pL n,
                            km_u32* scr) {
    // With equal lengths both operands lose the same number of words, so the kernel still gets an
    // equal-length product.
    mul_range(out, first, end, x, n, y, n, scr);
}
void kmi_MULB_c32_mul_range(km_u32* out, km_pL first, km_pL end, const km_u32* x, km_pL xn, const km_u32* y, km_pL yn,
                            km_u32* scr) {
    mul_range(out, first, end, x, xn, y, yn, scr);
}

void kmb_MULB_c64i_sqr_range(km_u64* out, km_pL first, km_pL end, const km_u64* x, km_pL xn, km_u64* scr) {
    sqr_range(out, first, end, x, xn, scr);
}
void kmb_MULB_c64i_elm_range(km_u64* out, km_pL first, km_pL end, const km_u64* x, const km_u64* y, km_pL n,
                             km_u64* scr) {
    mul_range(out, first, end, x, n, y, n, scr);
}
void kmb_MULB_c64i_mul_range(km_u64* out, km_pL first, km_pL end, const km_u64* x, km_pL xn, const km_u64* y, km_pL yn,
                             km_u64* scr) {
    mul_range(out, first, end, x, xn, y, yn, scr);
}

km_pL kmi_MULB_c32_sqr_range_scratch(km_pL first, km_pL end, km_pL xn) {
    // The kernel size function must be of the same width as the range function, since each width
    // has its own switch points and the result counts words of that width.
    return sqr_range_scratch(first, end, xn, kmi_MULB_c32_sqr_scratch);
}
km_pL kmi_MULB_c32_mul_range_scratch(km_pL first, km_pL end, km_pL xn, km_pL yn) {
    return mul_range_scratch(first, end, xn, yn, kmi_MULB_c32_mul_scratch);
}
km_pL kmb_MULB_c64i_sqr_range_scratch(km_pL first, km_pL end, km_pL xn) {
    return sqr_range_scratch(first, end, xn, kmb_MULB_c64i_sqr_scratch);
}
km_pL kmb_MULB_c64i_mul_range_scratch(km_pL first, km_pL end, km_pL xn, km_pL yn) {
    return mul_range_scratch(first, end, xn, yn, kmb_MULB_c64i_mul_scratch);
}
