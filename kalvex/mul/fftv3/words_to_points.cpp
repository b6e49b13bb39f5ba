// Operand input: 32-bit words cut into b-bit fields of the integer staging
// form. Nothing is weighted, offset or balanced here; the fields are the
// operand's bits as they stand.
//
// The walks run the widest kernel while whole blocks remain, then the narrower
// ones, and finish a partial last group through a cleared copy, so no kernel
// ever reads past the operand. There are no one-source kernels: a cleared zero
// block stands in for an absent high stream.
#include <cstring>

#include "kalvex/mul/fftv3/converters.h"
#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/kernels/kernels.h"
#include "kalvex/mul/fftv3/packing.h"

namespace km_FFTv3 {
namespace {

using byte = unsigned char;

// Groups per call of the widest kernel of this build.
constexpr int widest_groups = has_eight_group_kernels ? 8 : 2;

// Handles an operand that fits the low half of the transform's bits. Each group takes g bytes from
// the low stream and g from the high one, here all zeros, and fills staging_bytes of output. With
// 11.5 groups of input and the eight-group kernels, the loops take 8, 2 and 1 groups, and the last
// half group goes through tail.
template <int B>
void load_single(void* staging, km_u64 count, const km_u32* words, km_u64 len) {
    using P = packing<B>;
    using K = kernels_of<B>;
    constexpr km_u64 g = P::group_bytes;
    if (count == 0 || count % P::count_multiple != 0 || len > low_stream_words(count * B)) {
        invalid_parameters();
    }
    // Eight groups long where the widest kernel exists, since a kernel reads as many groups from
    // the high stream as from the low one. It stays zero throughout, while tail holds real bytes
    // and needs only one group.
    alignas(32) byte zero_block[widest_groups * g];
    alignas(32) byte tail[g];
    std::memset(zero_block, 0, sizeof zero_block);
    const auto* in = reinterpret_cast<const byte*>(words);
    const byte* const end = in + 4 * len;
    auto* out = static_cast<byte*>(staging);
    // Each of the count fields takes four bytes of staging, for the low and high halves together.
    byte* const out_end = out + 4 * count;
    if constexpr (has_eight_group_kernels) {
        for (; end - in >= static_cast<std::ptrdiff_t>(8 * g); in += 8 * g, out += 8 * P::staging_bytes) {
            K::unpack_x8(out, in, zero_block);
        }
    }
    // After the eight-group loop this runs at most three times; in a build without those kernels
    // it carries the bulk of the operand.
    for (; end - in >= static_cast<std::ptrdiff_t>(2 * g); in += 2 * g, out += 2 * P::staging_bytes) {
        K::unpack_x2(out, in, zero_block);
    }
    for (; end - in >= static_cast<std::ptrdiff_t>(g); in += g, out += P::staging_bytes) {
        K::unpack_x1(out, in, zero_block);
    }
    if (in < end) {
        const auto rest = static_cast<std::size_t>(end - in);
        std::memcpy(tail, in, rest);
        // Clearing after the copy makes the field bits past the operand's end read as zero instead
        // of stale stack bytes.
        std::memset(tail + rest, 0, g - rest);
        K::unpack_x1(out, tail, zero_block);
        out += P::staging_bytes;
    }
    // A short operand leaves whole groups untouched. They must be cleared because staging may hold
    // old data and the later steps take all count fields.
    if (out < out_end) {
        std::memset(out, 0, static_cast<std::size_t>(out_end - out));
    }
}

// Handles an operand that reaches into the high half. lo and hi advance in step, because one group
// of output holds fields of both. Take 11 low groups and 4.5 high ones: two pair calls and the
// padded group bring lo to 5, then three pair calls against zeros finish the other 6.
template <int B>
void load_halves(void* staging, km_u64 count, const km_u32* words, km_u64 len) {
    using P = packing<B>;
    using K = kernels_of<B>;
    constexpr km_u64 g = P::group_bytes;
    // The lower bound is rounded up to whole words. The loops over the rest of the low part stop
    // at split and never look at end, so a shorter operand would be read past its end.
    if (count == 0 || count % P::count_multiple != 0 || len < (((count * B) >> 1) + 31) / 32 ||
        len > capacity_words(count * B)) {
        invalid_parameters();
    }
    // First the tail group of the high part, then, cleared, the zero block of
    // the low part's rest.
    alignas(32) byte spare[widest_groups * g];
    const auto* lo = reinterpret_cast<const byte*>(words);
    // The low part is a whole number of groups, g bytes for each count_multiple fields, so lo can
    // meet split exactly.
    const byte* const split = lo + count / P::count_multiple * g;
    const byte* hi = split;
    const byte* const end = lo + 4 * len;
    auto* out = static_cast<byte*>(staging);
    if constexpr (has_eight_group_kernels) {
        for (; end - hi >= static_cast<std::ptrdiff_t>(8 * g); lo += 8 * g, hi += 8 * g, out += 8 * P::staging_bytes) {
            K::unpack_x8(out, lo, hi);
        }
    }
    // lo reaches split here only when the high part is as long as the low one; all output is then
    // written.
    if (lo == split) {
        return;
    }
    for (; end - hi >= static_cast<std::ptrdiff_t>(2 * g); lo += 2 * g, hi += 2 * g, out += 2 * P::staging_bytes) {
        K::unpack_x2(out, lo, hi);
    }
    for (; end - hi >= static_cast<std::ptrdiff_t>(g); lo += g, hi += g, out += P::staging_bytes) {
        K::unpack_x1(out, lo, hi);
    }
    if (hi < end) {
        // The high part is never longer than the low part (32 * len <= count * b),
        // so lo stays within it.
        const auto rest = static_cast<std::size_t>(end - hi);
        std::memcpy(spare, hi, rest);
        std::memset(spare + rest, 0, g - rest);
        K::unpack_x1(out, lo, spare);
        lo += g;
        out += P::staging_bytes;
    }
    if (lo == split) {
        return;
    }
    // This has to follow the padded high group, which left operand bytes in spare; until here the
    // bytes after the first group were not set at all.
    std::memset(spare, 0, sizeof spare);
    if constexpr (has_eight_group_kernels) {
        for (; split - lo >= static_cast<std::ptrdiff_t>(8 * g); lo += 8 * g, out += 8 * P::staging_bytes) {
            K::unpack_x8(out, lo, spare);
        }
    }
    for (; split - lo >= static_cast<std::ptrdiff_t>(2 * g); lo += 2 * g, out += 2 * P::staging_bytes) {
        K::unpack_x2(out, lo, spare);
    }
    // No partial group can occur here, as lo moves by whole groups towards split. The output
    // therefore ends full and needs no final clearing.
    for (; lo < split; lo += g, out += P::staging_bytes) {
        K::unpack_x1(out, lo, spare);
    }
}

// The 16-bit case needs no bit shifting between groups: 8 low and 8 high bytes give eight 4-byte
// fields. For count = 64 and len = 13, the 52 input bytes go as 32 + 16 + 4 and fill 128 + 64 + 32
// output bytes; the last 32 of 256 are cleared.
void load_halfword_single(void* staging, km_u64 count, const km_u32* words, km_u64 len) {
    if (count == 0 || count % 8 != 0 || len > count / 4) {
        invalid_parameters();
    }
    alignas(32) const byte zero_block[32] = {};
    const auto* in = reinterpret_cast<const byte*>(words);
    const byte* const end = in + 4 * len;
    auto* out = static_cast<byte*>(staging);
    byte* const out_end = out + 4 * count;
    if constexpr (has_eight_group_kernels) {
        for (; end - in >= 32; in += 32, out += 128) {
            kernels::halfword_unpack8(out, in, zero_block);
        }
    }
    for (; end - in >= 16; in += 16, out += 64) {
        kernels::halfword_unpack4(out, in, zero_block);
    }
    // One test is enough, since fewer than 16 bytes are left.
    if (end - in >= 8) {
        kernels::halfword_unpack2(out, in, zero_block);
        in += 8;
        out += 32;
    }
    // The input is whole words, so what remains is exactly one word, and copying 4 bytes cannot
    // overrun it.
    if (in < end) {
        byte tail[8] = {};
        std::memcpy(tail, in, 4);
        kernels::halfword_unpack2(out, tail, zero_block);
        out += 32;
    }
    if (out < out_end) {
        std::memset(out, 0, static_cast<std::size_t>(out_end - out));
    }
}

// With count = 64 and len = 25, split lies at byte 64 and the high part has 36 bytes. The high
// loops take 32 and the padded word brings lo to 40; the low part's other 24 bytes are paired with
// zeros, which completes the 256 output bytes.
void load_halfword_halves(void* staging, km_u64 count, const km_u32* words, km_u64 len) {
    if (count == 0 || count % 8 != 0 || len < count / 4 || len > count / 2) {
        invalid_parameters();
    }
    alignas(32) const byte zero_block[32] = {};
    const auto* lo = reinterpret_cast<const byte*>(words);
    const byte* const split = lo + count;
    const byte* hi = split;
    const byte* const end = lo + 4 * len;
    auto* out = static_cast<byte*>(staging);
    if constexpr (has_eight_group_kernels) {
        for (; end - hi >= 32; lo += 32, hi += 32, out += 128) {
            kernels::halfword_unpack8(out, lo, hi);
        }
    }
    if (lo == split) {
        return;
    }
    for (; end - hi >= 16; lo += 16, hi += 16, out += 64) {
        kernels::halfword_unpack4(out, lo, hi);
    }
    if (end - hi >= 8) {
        kernels::halfword_unpack2(out, lo, hi);
        lo += 8;
        hi += 8;
        out += 32;
    }
    // Only the high word is padded. lo still has 8 real bytes, because count is a multiple of 8
    // and the high part is no longer than the low.
    if (hi < end) {
        byte tail[8] = {};
        std::memcpy(tail, hi, 4);
        kernels::halfword_unpack2(out, lo, tail);
        lo += 8;
        out += 32;
    }
    if (lo == split) {
        return;
    }
    if constexpr (has_eight_group_kernels) {
        for (; split - lo >= 32; lo += 32, out += 128) {
            kernels::halfword_unpack8(out, lo, zero_block);
        }
    }
    for (; split - lo >= 16; lo += 16, out += 64) {
        kernels::halfword_unpack4(out, lo, zero_block);
    }
    for (; lo < split; lo += 8, out += 32) {
        kernels::halfword_unpack2(out, lo, zero_block);
    }
}

}  // namespace

// Gives each packing width a pair of plain functions with one signature, so that the templates can
// be put in a table of pointers. Width 16 has its pair written by hand below, over the halfword
// loaders.
#define KM_FFTV3_DEFINE(N)                                                                \
    void load_b##N##_single(void* staging, km_u64 count, const km_u32* words, km_u64 len) { \
        load_single<N>(staging, count, words, len);                                       \
    }                                                                                     \
    void load_b##N##_halves(void* staging, km_u64 count, const km_u32* words, km_u64 len) { \
        load_halves<N>(staging, count, words, len);                                       \
    }
KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_DEFINE)
#undef KM_FFTV3_DEFINE

void load_b16_single(void* staging, km_u64 count, const km_u32* words, km_u64 len) {
    load_halfword_single(staging, count, words, len);
}
void load_b16_halves(void* staging, km_u64 count, const km_u32* words, km_u64 len) {
    load_halfword_halves(staging, count, words, len);
}

void words_to_points(int32_t b, void* staging, km_u64 count, const km_u32* words, km_u64 len) {
    struct pair {
        loader single;
        loader halves;
    };
    // Rows are found by position, so they must stay in order of b without gaps: b = 9 is row 0 and
    // b = 16 is row 7.
    static constexpr pair loaders[13] = {
        {load_b9_single, load_b9_halves},   {load_b10_single, load_b10_halves}, {load_b11_single, load_b11_halves},
        {load_b12_single, load_b12_halves}, {load_b13_single, load_b13_halves}, {load_b14_single, load_b14_halves},
        {load_b15_single, load_b15_halves}, {load_b16_single, load_b16_halves}, {load_b17_single, load_b17_halves},
        {load_b18_single, load_b18_halves}, {load_b19_single, load_b19_halves}, {load_b20_single, load_b20_halves},
        {load_b21_single, load_b21_halves},
    };
    // The unsigned cast turns a b below the smallest packing into a huge index, so one comparison
    // rejects both ends before the table is read.
    const auto index = static_cast<km_u32>(b - smallest_packing);
    if (index > static_cast<km_u32>(largest_packing - smallest_packing)) {
        invalid_parameters();
    }
    const pair& chosen = loaders[index];
    // Length is not checked here: one too long for the low half goes to the halves loader, which
    // rejects anything over the full capacity.
    const km_u64 capacity_bits = count * static_cast<km_u64>(b);
    (fits_low_stream(capacity_bits, len) ? chosen.single : chosen.halves)(staging, count, words, len);
}

}  // namespace km_FFTv3
