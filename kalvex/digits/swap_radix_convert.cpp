#include "kalvex/digits/swap_radix_convert.h"

#include <algorithm>
#include <cmath>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/swap_kernels.h"
#include "kalvex/digits/decimal_output.h"
#include "kalvex/digits/radix_convert.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/swap/swap_file.h"

namespace {

// Binary words beyond a node's share of the fraction: they keep the error of
// the truncated fraction and of the product far below the node's last radix
// word, so only the overlap word can disagree.
constexpr km_u64 guard_words = 3;
constexpr km_u64 word_bytes = 8;
constexpr km_u64 alignment = 16;
// The carry walk of an overlap repair starts with this many words and
// doubles: a carry is nearly always absorbed by the first word.
constexpr km_u64 first_repair_chunk = 2;

double words_per_radix_word(km_u64 R) { return std::log2(static_cast<double>(R)) / 64.0; }

km_u64 fraction_words_for(km_u64 radix_words, double k) {
    return static_cast<km_u64>(std::ceil(static_cast<double>(radix_words) * k)) + guard_words;
}

km_u64 round16(km_u64 bytes) { return (bytes + alignment - 1) & ~(alignment - 1); }

// The top w stored words of x (all of them when it has fewer), as a view.
kof_cdi_GFP top_words(const kof_cdi_GFP& x, km_u64 w) {
    kof_cdi_GFP view = x.share();
    if (view.L > w) {
        const km_u64 drop = view.L - w;
        view.T += word_bytes * drop;
        view.exp += static_cast<std::int64_t>(drop);
        view.L = w;
    }
    return view;
}

// R^e as a swap integer, by squarings from the top bit.
kof_cdi_GFP power(const kxr_SwapContext& context, km_u64 R, km_u64 e) {
    kof_cdi_GFP p = kof_cdi_GFP::make_word(*context.files, nullptr, R);
    for (int bit = 62 - __builtin_clzll(e); bit >= 0; bit--) {
        p = kof_cdi_GFP::set_sqr(p, context, nullptr, 0);
        if ((e >> bit) & 1) p.mul_word(context, R);
    }
    return p;
}

struct Converter {
    const kxr_SwapContext& context;
    km_u64 R;
    double k;
    km_SFP_sf* digits;

    // A node fits the budget when its fraction, its radix words and the RAM
    // conversion's block all do.
    bool fits(km_u64 RL) const {
        const std::int64_t block = kxr_CBR_memory_B(R, RL, context.threads);
        if (block < 0) return false;
        const km_u64 need = round16(word_bytes * (fraction_words_for(RL, k) + RL)) + static_cast<km_u64>(block);
        return need <= context.bytes;
    }

    int ram_node(const kof_cdi_GFP& f, km_u64 RL, km_u64 v, km_u64* overlap) const {
        const km_u64 fw = fraction_words_for(RL, k);
        km_u64* fraction = context.buffer;
        km_u64* radix_words = fraction + fw;
        auto* block = reinterpret_cast<unsigned char*>(context.buffer) + round16(word_bytes * (fw + RL));
        f.read_words(fraction, -static_cast<std::int64_t>(fw), fw);
        const int result = kxr_CBR_convert_B(context.tables, R, radix_words + RL, RL, overlap, fraction + fw, fw,
                                             block, context.threads, nullptr);
        if (result == 0) kof_write_bytes(digits, v - word_bytes * RL, word_bytes * RL, radix_words);
        return result;
    }

    // The top part's t words end at byte v; the low part's first word is D,
    // the top part's guess of it C. A carry or borrow walks the top part's
    // words on disk until it is absorbed.
    int repair(km_u64 v, km_u64 t, km_u64 C, km_u64 D, km_u64 RL) const {
        const bool carry = C == R - 1 && D == 0;
        const bool borrow = C == 0 && D == R - 1;
        if (C == D || (!carry && !borrow)) {
            return kmp_CBR_repair_overlap(R, nullptr, 0, C, D, RL, "kmd_CBRv2_ci_btrf_S");
        }
        const km_u64 lowest = v - word_bytes * t;
        const km_u64 room = std::max<km_u64>(context.bytes / word_bytes, 1);
        km_u64 done = 0;
        for (km_u64 chunk = first_repair_chunk; done < t; chunk *= 2) {
            const km_u64 n = std::min({chunk, t - done, room});
            km_u64* words = context.buffer;
            kof_read_bytes(digits, lowest + word_bytes * done, word_bytes * n, words);
            bool absorbed = false;
            for (km_u64 i = 0; i < n && !absorbed; i++) {
                if (carry) {
                    absorbed = words[i] != R - 1;
                    words[i] = absorbed ? words[i] + 1 : 0;
                } else {
                    absorbed = words[i] != 0;
                    words[i] = absorbed ? words[i] - 1 : R - 1;
                }
            }
            kof_write_bytes(digits, lowest + word_bytes * done, word_bytes * n, words);
            if (absorbed) break;
            done += n;
        }
        return 0;
    }

    int node(const kof_cdi_GFP& f, km_u64 RL, km_u64 v, km_u64* overlap) const {
        if (fits(RL)) return ram_node(f, RL, v, overlap);
        // Splitting a leaf further cannot make it fit.
        if (RL <= kmp_CBR_leaf_digits) return kxr_CBR_does_not_fit;
        const km_u64 t = RL / 2;
        const km_u64 low = RL - t;
        int result = 0;
        {
            // frac(f R^t) from enough of f that its error stays below the low
            // part's last word.
            kof_cdi_GFP P = power(context, R, t);
            kof_cdi_GFP product =
                kof_cdi_GFP::set_mul(top_words(f, fraction_words_for(RL, k)), P, context, nullptr, 0);
            P.clear();
            const kof_cdi_GFP g = top_words(kxr_CBR_fraction_view(product), fraction_words_for(low, k));
            result = node(g, low, v - word_bytes * t, overlap);
        }
        if (result != 0) return result;
        km_u64 C = 0;
        result = node(top_words(f, fraction_words_for(t, k)), t, v, &C);
        if (result != 0) return result;
        km_u64 D = 0;
        kof_read_bytes(digits, v - word_bytes * t - word_bytes, word_bytes, &D);
        return repair(v, t, C, D, RL);
    }
};

}  // namespace

kof_cdi_GFP kxr_CBR_fraction_view(const kof_cdi_GFP& x) {
    kof_cdi_GFP view = x.share();
    if (view.exp >= 0) {
        view.L = 0;
        view.exp = 0;
    } else if (view.mag() > 0) {
        view.L = static_cast<km_u64>(-view.exp);
    }
    return view;
}

int kxr_CBR_convert_S(const kxr_SwapContext& context, km_u64 R, km_SFP_sf* digits, km_u64 digits_end, km_u64 N,
                      km_u64* overlap, const kof_cdi_GFP& f) {
    if (R < 2) return -3;
    if (N == 0) return 0;
    const Converter converter{context, R, words_per_radix_word(R), digits};
    return converter.node(f, N, digits_end, overlap);
}

int kxr_CBR_verify_S(const kxr_SwapContext& context, km_u64 R, km_u64 N, const kof_cdi_GFP& f, km_u64* hash) {
    if (R < 2) return -3;
    if (N == 0 || f.L == 0) {
        *hash = 0;
        return 0;
    }
    const km_u64 buffer_words = context.bytes / word_bytes;
    kof_cdi_GFP P = power(context, R, N);
    const km_u64 expected = kmb_HSH_pow(R, static_cast<std::int64_t>(N));
    const km_u64 actual = kmb_HSH_mulmod(
        kof_hash_c64(P.reader, P.T, P.L, 0, context.buffer, buffer_words, context.status), kmb_HSH_pow2_64(P.exp));
    if (actual != expected) {
        kmb_CON_warning("Radix Conversion: Power Hash Mismatch");
        kmb_CON_print("\nExpected: ");
        kmb_CON_print_u64(expected);
        kmb_CON_print("\nActual  : ");
        kmb_CON_print_u64(actual);
        kmb_CON_print("\n");
        return kxr_CBR_power_hash_mismatch;
    }
    // floor(f_top R^N): the product's words at positions 0 and up. N binary
    // words of f keep its error times R^N below one.
    kof_cdi_GFP product = kof_cdi_GFP::set_mul(top_words(f, N + guard_words), P, context, nullptr, 0);
    P.clear();
    if (product.exp >= 0) {
        *hash = kmb_HSH_mulmod(
            kof_hash_c64(product.reader, product.T, product.L, 0, context.buffer, buffer_words, context.status),
            kmb_HSH_pow2_64(product.exp));
        return 0;
    }
    const auto below = static_cast<km_u64>(-product.exp);
    *hash = below >= product.L ? 0
                               : kof_hash_c64(product.reader, product.T + word_bytes * below, product.L - below, 0,
                                              context.buffer, buffer_words, context.status);
    return 0;
}

int kxr_CBR_sizes_S(km_u64 R, km_u64 N, km_u64 budget, km_u64 io_bytes, km_u64 threads, km_u64& memory,
                    km_u64& disk) {
    if (R < 2) return -3;
    const double k = words_per_radix_word(R);
    const km_u64 fw = fraction_words_for(N, k);
    // The largest product: the fraction times R^(N/2); the conversion's
    // files beside it: the power and every level's low fraction, which
    // halve from the top, so twice the top one.
    km_u64 ram = 0, files = 0;
    km_MULv3::sizes_f_c64_mul(0, static_cast<km_pL>(fw + fw / 2), io_bytes, threads, ram, files);
    // The smallest node the splits reach still converts in RAM.
    const std::int64_t leaf = kxr_CBR_memory_B(R, kmp_CBR_leaf_digits + 1, threads);
    memory = std::max({budget, ram, static_cast<km_u64>(std::max<std::int64_t>(leaf, 0)) + 4096});
    disk = files + 4 * word_bytes * (fw + fw / 2);
    return 0;
}
