// Sums and differences of swap numbers: both operands stream through the two
// halves of the context's buffer chunk by chunk, the carry or borrow passing
// from one chunk to the next, and the result is written into a new file.
#include <algorithm>
#include <atomic>
#include <string>

#include "kalvex/bignum/carry.h"
#include "kalvex/bignum/swap_float.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/status_line.h"

namespace {

// Buffers whose halves hold fewer words than this still work, with a warning.
constexpr km_u64 small_half_words = 262'144;

// The small-buffer warning is given once per computation: at a small working
// memory every sum of a computation finds the same buffer, and hundreds of
// copies of one advice bury the progress.
std::atomic<bool> small_buffer_reported{false};

// Words per half; stops on a buffer without one word per half, warns on a
// small one. shown is the second number of the report.
km_u64 buffer_halves(const kxr_SwapContext& context, km_u64 shown, const char* operation) {
    const km_u64 H = context.bytes / 16;
    if (H == 0 || (H < small_half_words && !small_buffer_reported.exchange(true))) {
        kmb_CON_print_u64(context.bytes);
        kmb_CON_print("  ");
        kmb_CON_print_u64(shown);
        if (H == 0) {
            kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
        }
        kmb_CON_red();
        kmb_CON_print((std::string("kof_cdi_GFP::") + operation +
                       "(): Buffer size is very small.\nExpect possible performance degradation.\n")
                          .c_str());
        kmb_CON_white();
    }
    return H;
}

// Positions [low, low + count) of x and y combined into out's file from
// word 0; returns the last carry (add) or borrow (subtract). For a
// difference, out.L ends just above its highest nonzero word.
std::int32_t combine(const kof_cdi_GFP& x, const kof_cdi_GFP& y, std::int64_t low, km_u64 count, kof_cdi_GFP& out,
                     bool subtract, const kxr_SwapContext& context, km_u64 H) {
    km_u64* A = context.buffer;
    km_u64* Bh = context.buffer + H;
    const km_u64 chunks = count == 0 ? 0 : (count - 1) / H + 1;
    std::int32_t carry = 0;
    km_u64 written = 0;
    for (km_u64 i = 0; i < chunks; ++i) {
        StatusLabels label(context.status);
        label.push_progress(i, chunks, 'G', kmb_StatusLine::draw_throttled);
        const km_u64 m = std::min(H, count - written);
        const std::int64_t pos = low + static_cast<std::int64_t>(written);
        x.read_words(A, pos, m);
        y.read_words(Bh, pos, m);
        auto* a = reinterpret_cast<km_u32*>(A);
        const auto* b = reinterpret_cast<const km_u32*>(Bh);
        if (subtract) {
            carry = kmi_ADD_c32_sub_ci(a, b, 2 * m, carry);
            for (km_u64 j = m; j-- > 0;) {
                if (A[j] != 0) {
                    out.L = written + j + 1;
                    break;
                }
            }
        } else {
            carry = static_cast<std::int32_t>(kmi_ADD_c32_add_ci(a, b, 2 * m, static_cast<km_u32>(carry)));
        }
        out.write_words(A, written, m);
        written += m;
    }
    return carry;
}

struct WordRange {
    std::int64_t low;
    km_u64 count;
};

// The positions a sum or difference of x and y covers at precision p: from
// the lower bottom to the higher top, at most p + 1 of them.
WordRange word_range(const kof_cdi_GFP& x, const kof_cdi_GFP& y, km_pL p) {
    const std::int64_t top = std::max(x.mag(), y.mag());
    std::int64_t low = std::min(x.exp, y.exp);
    if (p != 0 && low < top - static_cast<std::int64_t>(p) - 1) {
        low = top - static_cast<std::int64_t>(p) - 1;
    }
    return {low, static_cast<km_u64>(top - low)};
}

void mispredicted(const char* operation) {
    kmb_CON_red();
    kmb_CON_print((std::string("kof_cdi_GFP::") + operation + "(): Mispredicted subtraction. Redoing operation...\n")
                      .c_str());
    kmb_CON_white();
}

// |x| - |y| with the larger magnitude guessed to be x's; the sign follows.
kof_cdi_GFP signed_difference(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                              const kof_cdi_GFP& y, km_pL p, const char* operation) {
    kof_cdi_GFP z;
    if (kof_cdi_GFP::usub(x, context, z, name, y, p)) {
        mispredicted(operation);
        kof_cdi_GFP::usub(y, context, z, name, x, p);
        if (!z.is_zero()) {
            z.sign = x.sign == 0 ? 1 : 0;
        }
        return z;
    }
    if (!z.is_zero()) {
        z.sign = x.sign;
    }
    return z;
}

}  // namespace

kof_cdi_GFP kof_cdi_GFP::uadd(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                              const kof_cdi_GFP& y, km_pL p) {
    const km_u64 H = buffer_halves(context, p == 0 ? 0 : p + 1, "uadd");
    const WordRange range = word_range(x, y, p);
    kof_cdi_GFP z = with_file(*context.files, name, range.count + malloc_extra);
    z.exp = range.low;
    z.L = range.count;
    if (combine(x, y, range.low, range.count, z, false, context, H) != 0) {
        const km_u64 one = 1;
        z.write_words(&one, range.count, 1);
        z.L = range.count + 1;
    }
    if (z.L == 0) {
        z.exp = 0;
    }
    return z;
}

bool kof_cdi_GFP::usub(const kof_cdi_GFP& x, const kxr_SwapContext& context, kof_cdi_GFP& out, const wchar_t* name,
                       const kof_cdi_GFP& y, km_pL p) {
    out.clear();
    const km_u64 H = buffer_halves(context, p == 0 ? 0 : p + 1, "usub");
    const WordRange range = word_range(x, y, p);
    out = with_file(*context.files, name, range.count + malloc_extra);
    out.exp = range.low;
    out.L = 0;
    const std::int32_t borrow = combine(x, y, range.low, range.count, out, true, context, H);
    if (out.L == 0) {
        out.exp = 0;
        out.sign = 1;
        return false;
    }
    if (borrow != 0) {
        out.clear();
        return true;
    }
    return false;
}

kof_cdi_GFP kof_cdi_GFP::rsub(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                              const kof_cdi_GFP& y, std::int64_t top, km_pL n) {
    const km_u64 H = buffer_halves(context, n + 1, "rsub");
    kof_cdi_GFP z = with_file(*context.files, name, n + 1 + malloc_extra);
    const std::int64_t low = top - static_cast<std::int64_t>(n) - 1;
    z.exp = low;
    combine(x, y, low, n + 1, z, true, context, H);
    // The borrow out of the window is the modular wrap: dropped.
    z.L = n + 1;
    z.normalize(context.buffer, context.bytes);
    return z;
}

kof_cdi_GFP kof_cdi_GFP::add(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                             const kof_cdi_GFP& y, km_pL p) {
    if (x.is_zero() && y.is_zero()) {
        return make_zero(*context.files, name);
    }
    // One zero operand: the sum is the other one (truncated to p), not a
    // failure; a zero reads as zero words.
    if (x.is_zero() || y.is_zero() || x.sign == y.sign) {
        kof_cdi_GFP z = uadd(x, context, name, y, p);
        z.sign = x.is_zero() ? y.sign : x.sign;
        return z;
    }
    return signed_difference(x, context, name, y, p, "add");
}

kof_cdi_GFP kof_cdi_GFP::sub(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                             const kof_cdi_GFP& y, km_pL p) {
    if (x.sign == y.sign) {
        return signed_difference(x, context, name, y, p, "sub");
    }
    kof_cdi_GFP z = uadd(x, context, name, y, p);
    if (!z.is_zero()) {
        z.sign = x.sign;
    }
    return z;
}

void kof_cdi_GFP::start_computation_warnings() {
    small_buffer_reported.store(false);
}
