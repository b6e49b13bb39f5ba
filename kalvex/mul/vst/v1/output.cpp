// Raw operand output of the version-1 Vector Transform: finished elements into
// product words with the carries of their segments, and the carries between
// segments, in memory.
//
// A block's points are added at 24-bit columns (limb i of point k at column
// (D/24) k + 2i), the columns normalised from the bottom into the block's
// bytes; what lies above the block (the carry state) is kept as 48-bit fields
// with a signed top value, which the next block adds back at its columns.
#include <algorithm>
#include <cstring>

#include "kalvex/mul/vst/v1/converters.h"

namespace km_VST {

namespace {

constexpr int column_bits = 24;
constexpr std::uint64_t column_mask = (std::uint64_t{1} << column_bits) - 1;

// Limb stored as v 2^-24 back to the signed integer (|limb| < 2^53: exact).
std::int64_t limb_value(double stored) {
    return static_cast<std::int64_t>(stored * 0x1p24);
}

std::uint64_t magnitude(std::int64_t top) {
    return static_cast<std::uint64_t>(top ^ (top >> 63));
}

}  // namespace

template <typename W, int Primes>
struct BlockConverter {
    static constexpr int limbs = Primes;
    static constexpr int columns_per_digit = Primes == 4 ? 3 : 7;
    static constexpr int values = RawOperandOutClass<W, Primes>::carry_values;
    // Columns above a block that its last point reaches.
    static constexpr int overhang = 2 * values - 2;

    // T = carry + sum of X_k 2^(D k): its low D L bits as bytes into dest,
    // the rest back into the carry state (values at stride 2). Returns the
    // OR of the points' check values.
    static std::uint64_t convert(const Context& context, unsigned char* dest, const vec2* block,
                                 std::int64_t* state) {
        const std::uint64_t L = context.block_stride;
        const std::uint64_t block_columns = columns_per_digit * L;
        std::int64_t column[7 * 112 + 2 * 5] = {};
        for (int m = 0; m < values; ++m) column[2 * m] += state[2 * m];
        std::uint64_t check = 0;
        for (std::uint64_t k = 0; k < L; k += 2) {
            for (int part = 0; part < limbs / 2; ++part) {
                const vec2 even = block[part * L + k];
                const vec2 odd = block[part * L + k + 1];
                // limb 2 part of points k and k + 1, then limb 2 part + 1.
                column[columns_per_digit * k + 4 * part] += limb_value(even[0]);
                column[columns_per_digit * (k + 1) + 4 * part] += limb_value(even[1]);
                column[columns_per_digit * k + 4 * part + 2] += limb_value(odd[0]);
                column[columns_per_digit * (k + 1) + 4 * part + 2] += limb_value(odd[1]);
                if (part == limbs / 2 - 1) check |= magnitude(limb_value(odd[0])) | magnitude(limb_value(odd[1]));
            }
        }
        std::int64_t carry = 0;
        for (std::uint64_t c = 0; c < block_columns; ++c) {
            const std::int64_t value = column[c] + carry;
            const std::uint64_t bits = static_cast<std::uint64_t>(value) & column_mask;
            dest[3 * c] = static_cast<unsigned char>(bits);
            dest[3 * c + 1] = static_cast<unsigned char>(bits >> 8);
            dest[3 * c + 2] = static_cast<unsigned char>(bits >> 16);
            carry = value >> column_bits;
        }
        std::uint64_t fields[values] = {};
        for (int c = 0; c < overhang; ++c) {
            const std::int64_t value = column[block_columns + c] + carry;
            fields[c / 2] |= (static_cast<std::uint64_t>(value) & column_mask) << (column_bits * (c % 2));
            carry = value >> column_bits;
        }
        for (int m = 0; m < values - 1; ++m) state[2 * m] = static_cast<std::int64_t>(fields[m]);
        state[2 * (values - 1)] = carry;
        return check;
    }
};

namespace {

// A carry state (values v_m at weight 2^(48 m), any signs) as the bytes of a
// two's-complement number, normalised through 24-bit columns.
template <int Values>
void carry_as_bytes(const std::int64_t* state, unsigned char* bytes, std::uint64_t count) {
    __int128 carry = 0;
    for (std::uint64_t c = 0; 3 * c < count; ++c) {
        __int128 value = carry;
        if (c % 2 == 0 && c / 2 < Values) value += state[2 * (c / 2)];
        const std::uint64_t bits = static_cast<std::uint64_t>(value) & column_mask;
        for (std::uint64_t i = 0; i < 3 && 3 * c + i < count; ++i) bytes[3 * c + i] = static_cast<unsigned char>(bits >> (8 * i));
        carry = value >> column_bits;
    }
}

}  // namespace

template <typename W, int Primes>
std::uint64_t RawOperandOutClass<W, Primes>::write_blocks(std::uint64_t i0, vec2* b0, std::uint64_t i1, vec2* b1,
                                                          std::uint64_t i2, vec2* b2, std::uint64_t i3, vec2* b3,
                                                          vec2* scratch) {
    const Context& ctx = *this->context;
    const std::uint64_t indexes[4] = {i0, i1, i2, i3};
    vec2* blocks[4] = {b0, b1, b2, b3};
    for (vec2* b : blocks) ctx.scale_block(b, this->k);
    for (vec2* b : blocks) {
        if (Primes == 4) {
            ctx.reconstruct_p4(b, false);
        } else {
            ctx.reconstruct_p8(b, false);
        }
    }
    const std::uint64_t u = ctx.block_stride * digit_bits / (8 * sizeof(W));
    const int segment_shift = this->k2 - static_cast<int>(this->segment_exponent);
    std::uint64_t check = 0;
    for (int n = 0; n < 4; ++n) {
        const std::uint64_t i = indexes[n];
        // Blocks 0 and 1 on slot 0 of their records, 2 and 3 on slot 1.
        std::int64_t* state = this->carries + 2 * carry_values * ((n < 2 ? i : indexes[n - 2]) >> segment_shift) + (n >> 1);
        const std::uint64_t first = i * u;
        const std::uint64_t lo = std::max(first, this->start);
        const std::uint64_t hi = std::min(first + u, this->end);
        if (lo == first && hi == first + u) {
            check |= BlockConverter<W, Primes>::convert(
                ctx, reinterpret_cast<unsigned char*>(this->output + (first - this->start)), blocks[n], state);
        } else {
            auto* words = reinterpret_cast<W*>(scratch);
            check |= BlockConverter<W, Primes>::convert(ctx, reinterpret_cast<unsigned char*>(words), blocks[n], state);
            if (lo < hi) std::copy(words + (lo - first), words + (hi - first), this->output + (lo - this->start));
        }
    }
    return check;
}

namespace {

}  // namespace

// The carry state added into a window of Window words as a two's-complement
// number; true when the window's top word overflows.
template <typename W, int Values, std::uint64_t Window>
bool add_state_into_window(W* window, const std::int64_t* state) {
    unsigned char value[Window * sizeof(W)];
    carry_as_bytes<Values>(state, value, sizeof value);
    W addend[Window];
    std::memcpy(addend, value, sizeof addend);
    unsigned __int128 carry = 0;
    for (std::uint64_t i = 0; i < Window; ++i) {
        const unsigned __int128 sum = static_cast<unsigned __int128>(window[i]) + addend[i] + carry;
        window[i] = static_cast<W>(sum);
        carry = sum >> (8 * sizeof(W));
    }
    return carry != 0;
}

namespace {

template <typename W>
std::uint32_t add_carry_words(W* words, std::uint64_t n, std::uint64_t x) {
    unsigned __int128 carry = x;
    for (std::uint64_t i = 0; i < n && carry != 0; ++i) {
        const unsigned __int128 sum = static_cast<unsigned __int128>(words[i]) + static_cast<W>(carry);
        words[i] = static_cast<W>(sum);
        carry = (carry >> (8 * sizeof(W))) + (sum >> (8 * sizeof(W)));
    }
    return carry != 0 ? 1 : 0;
}

}  // namespace

std::uint32_t add_carry_words_c32(std::uint32_t* words, std::uint64_t n, std::uint64_t x) {
    return add_carry_words(words, n, x);
}

std::uint32_t add_carry_words_c64(std::uint64_t* words, std::uint64_t n, std::uint64_t x) {
    return add_carry_words(words, n, x);
}

template <typename W, int Primes>
void RawOperandOutClass<W, Primes>::flush_carry() const {
    const std::uint32_t s = this->segment_exponent;
    if (s == 0) return;
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    const std::uint64_t u = this->context->block_stride * digit_bits / (8 * sizeof(W));
    const std::uint64_t c = u << (this->k2 - static_cast<int>(s));
    const auto add_at = [&](std::uint64_t f, const std::int64_t* state) {
        W window[window_words] = {};
        for (std::uint64_t i = 0; i < window_words; ++i)
            if (f + i >= this->start && f + i < this->end) window[i] = this->output[f + i - this->start];
        const bool overflow = add_state_into_window<W, carry_values, window_words>(window, state);
        for (std::uint64_t i = 0; i < window_words; ++i)
            if (f + i >= this->start && f + i < this->end) this->output[f + i - this->start] = window[i];
        if (!overflow) return;
        // One added to the following words, as far as they are stored.
        // (A word below start counts as zero: the one stops there.)
        for (std::uint64_t x = f + window_words; x < this->end && x >= this->start; ++x)
            if (++this->output[x - this->start] != 0) break;
    };
    for (std::uint64_t r = 0; r < half; ++r) {
        const std::uint64_t f = c * (r + 1);
        if (f >= this->end) return;
        add_at(f, this->carries + 2 * carry_values * r);
    }
    for (std::uint64_t r = 0; r + 1 < half; ++r) {
        const std::uint64_t f = c * (half + r + 1);
        if (f >= this->end) return;
        add_at(f, this->carries + 2 * carry_values * r + 1);
    }
}

template <typename W, int Primes>
std::uint64_t RawOperandOutClass<W, Primes>::merge_group_carries() const {
    const std::uint32_t g = this->group_exponent;
    if (g == 0) return 0;
    const std::uint32_t s = this->segment_exponent;
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    const std::uint64_t n = std::uint64_t{1} << g;
    const std::uint64_t u = this->context->block_stride * digit_bits / (8 * sizeof(W));
    const std::uint64_t c = u << (this->k2 - static_cast<int>(s));
    constexpr int record_values = 2 * carry_values;
    for (int slot = 0; slot < 2; ++slot) {
        W* base = this->output + (slot == 0 ? 0 : this->end / 2);
        for (std::uint64_t group = 0; group < half; group += n) {
            W* words = base + group * c;
            std::int64_t* first = this->carries + record_values * group + slot;
            std::uint32_t a = 0;
            for (std::uint64_t j = 0; j + 1 < n; ++j) {
                std::int64_t* q = first + record_values * j;
                q[0] += a;
                const bool overflow = add_state_into_window<W, carry_values, window_words>(words + c * (j + 1), q);
                a = overflow ? add_carry_words(words + c * (j + 1) + window_words, c - window_words, 1) : 0;
                for (int m = 0; m < carry_values; ++m) q[2 * m] = 0;
            }
            std::int64_t* last = first + record_values * (n - 1);
            for (int m = 0; m < carry_values; ++m) first[2 * m] = last[2 * m];
            first[0] += a;
            if (n > 1)
                for (int m = 0; m < carry_values; ++m) last[2 * m] = 0;
        }
    }
    return 0;
}

template bool add_state_into_window<std::uint32_t, 3, 6>(std::uint32_t*, const std::int64_t*);
template bool add_state_into_window<std::uint32_t, 5, 8>(std::uint32_t*, const std::int64_t*);
template bool add_state_into_window<std::uint64_t, 3, 3>(std::uint64_t*, const std::int64_t*);
template bool add_state_into_window<std::uint64_t, 5, 4>(std::uint64_t*, const std::int64_t*);

template class RawOperandOutClass<std::uint32_t, 4>;
template class RawOperandOutClass<std::uint32_t, 8>;
template class RawOperandOutClass<std::uint64_t, 4>;
template class RawOperandOutClass<std::uint64_t, 8>;

}  // namespace km_VST
