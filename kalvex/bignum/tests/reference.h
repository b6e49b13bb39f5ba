// Slow, plainly correct references and operand patterns for the kernel tests.
// Every reference works one 32-bit word at a time with 64-bit sums, so that it
// shares no code path and no trick with the kernels it checks.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/words.h"

namespace reference {

using Words32 = std::vector<km_u32>;
using Words64 = std::vector<km_u64>;

// a + b + carry over n words, one word at a time; returns the carry out.
inline km_u32 add(km_u32* c, const km_u32* a, const km_u32* b, km_pL n, km_u32 carry) {
    for (km_pL i = 0; i < n; ++i) {
        const std::uint64_t sum = std::uint64_t{a[i]} + b[i] + carry;
        c[i] = static_cast<km_u32>(sum);
        carry = sum > 0xFFFFFFFFu ? 1 : 0;
    }
    return carry;
}

// a - b - borrow (borrow 0 or 1) over n words; returns the borrow out (0 or 1).
inline km_u32 subtract(km_u32* c, const km_u32* a, const km_u32* b, km_pL n, km_u32 borrow) {
    for (km_pL i = 0; i < n; ++i) {
        const std::uint64_t subtrahend = std::uint64_t{b[i]} + borrow;
        borrow = a[i] < subtrahend ? 1 : 0;
        c[i] = static_cast<km_u32>(std::uint64_t{a[i]} + (std::uint64_t{borrow} << 32) - subtrahend);
    }
    return borrow;
}

// Schoolbook product of 32-bit word arrays: every word product is added at its
// position and its carry carried through the whole result.
inline Words32 multiply(const km_u32* x, km_pL xn, const km_u32* y, km_pL yn) {
    Words32 out(xn + yn, 0);
    for (km_pL i = 0; i < xn; ++i) {
        for (km_pL j = 0; j < yn; ++j) {
            std::uint64_t add = std::uint64_t{x[i]} * y[j];
            for (km_pL k = i + j; add != 0; ++k) {
                const std::uint64_t sum = std::uint64_t{out[k]} + (add & 0xFFFFFFFFu);
                out[k] = static_cast<km_u32>(sum);
                add = (add >> 32) + (sum >> 32);
            }
        }
    }
    return out;
}

inline Words32 to_c32(const Words64& words) {
    Words32 out(2 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        out[2 * i] = static_cast<km_u32>(words[i]);
        out[2 * i + 1] = static_cast<km_u32>(words[i] >> 32);
    }
    return out;
}

inline Words64 to_c64(const Words32& words) {
    Words64 out((words.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < words.size(); ++i) out[i / 2] |= km_u64{words[i]} << (32 * (i % 2));
    return out;
}

inline Words64 multiply(const km_u64* x, km_pL xn, const km_u64* y, km_pL yn) {
    const Words32 x32 = to_c32(Words64(x, x + xn));
    const Words32 y32 = to_c32(Words64(y, y + yn));
    return to_c64(multiply(x32.data(), x32.size(), y32.data(), y32.size()));
}

// GMP's product, the independent oracle for the 64-bit kernels.
inline Words64 gmp_multiply(const km_u64* x, km_pL xn, const km_u64* y, km_pL yn) {
    static_assert(sizeof(mp_limb_t) == sizeof(km_u64));
    Words64 out(xn + yn);
    const auto* xl = reinterpret_cast<const mp_limb_t*>(x);
    const auto* yl = reinterpret_cast<const mp_limb_t*>(y);
    auto* ol = reinterpret_cast<mp_limb_t*>(out.data());
    if (xn >= yn) {
        mpn_mul(ol, xl, static_cast<mp_size_t>(xn), yl, static_cast<mp_size_t>(yn));
    } else {
        mpn_mul(ol, yl, static_cast<mp_size_t>(yn), xl, static_cast<mp_size_t>(xn));
    }
    return out;
}

// Operand patterns that break carry code.
enum class Pattern { random, all_ones, zero, high_bit, alternating, low_one, top_ones_low_zero };

inline const char* name_of(Pattern pattern) {
    switch (pattern) {
        case Pattern::random:
            return "random";
        case Pattern::all_ones:
            return "all_ones";
        case Pattern::zero:
            return "zero";
        case Pattern::high_bit:
            return "high_bit";
        case Pattern::alternating:
            return "alternating";
        case Pattern::low_one:
            return "low_one";
        case Pattern::top_ones_low_zero:
            return "top_ones_low_zero";
    }
    return "?";
}

inline constexpr Pattern all_patterns[] = {Pattern::random,           Pattern::all_ones,    Pattern::zero,
                                           Pattern::high_bit,         Pattern::alternating, Pattern::low_one,
                                           Pattern::top_ones_low_zero};

template <class W>
std::vector<W> make(Pattern pattern, km_pL n, std::mt19937_64& random) {
    std::vector<W> words(n, 0);
    const W ones = static_cast<W>(~W{0});
    for (km_pL i = 0; i < n; ++i) {
        switch (pattern) {
            case Pattern::random:
                words[i] = static_cast<W>(random());
                break;
            case Pattern::all_ones:
                words[i] = ones;
                break;
            case Pattern::zero:
                break;
            // Only the top bit of the whole number set.
            case Pattern::high_bit:
                words[i] = i + 1 == n ? static_cast<W>(W{1} << (8 * sizeof(W) - 1)) : 0;
                break;
            case Pattern::alternating:
                words[i] = static_cast<W>(i % 2 == 0 ? ones / 3 : ones / 3 * 2);
                break;
            case Pattern::low_one:
                words[i] = i == 0 ? 1 : 0;
                break;
            case Pattern::top_ones_low_zero:
                words[i] = i >= n / 2 ? ones : 0;
                break;
        }
    }
    return words;
}

// Console text as a user reads it: the colour escapes (ESC [ ... m) removed.
inline std::string without_colours(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b') {
            const std::size_t end = text.find('m', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

// Guard words around a buffer, to catch writes outside what a kernel owns.
template <class W>
struct Guarded {
    static constexpr km_pL guard_words = 8;
    static constexpr W canary = static_cast<W>(0x5A5AA5A5C3C33C3Cull);

    explicit Guarded(km_pL n) : storage(n + 2 * guard_words, canary), size(n) {}
    W* data() { return storage.data() + guard_words; }
    std::vector<W> contents() const {
        return std::vector<W>(storage.begin() + guard_words, storage.begin() + guard_words + size);
    }
    bool guards_intact() const {
        for (km_pL i = 0; i < guard_words; ++i) {
            if (storage[i] != canary || storage[guard_words + size + i] != canary) return false;
        }
        return true;
    }

    std::vector<W> storage;
    km_pL size;
};

}  // namespace reference
