// Operand output: the b-bit fields of a result in the integer staging form
// (already rounded and carried by the last inverse pass) concatenated back
// into 32-bit words, bit for bit; nothing is rounded or tested for size here.
//
// The walks run the widest kernel while whole output blocks remain, then the
// narrower ones; a partial last group goes through a tail copy, so no kernel
// ever writes past the wanted words. There are no one-stream kernels: an
// unwanted high stream falls into a scratch area and is dropped.
#include <cstring>

#include "kalvex/mul/fftv3/converters.h"
#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/kernels/kernels.h"
#include "kalvex/mul/fftv3/packing.h"

namespace km_FFTv3 {
namespace {

using byte = unsigned char;

// A dropped high stream is as wide as the kernel that wrote it, so scratch areas are sized for the
// widest one: eight groups with the AVX2 kernels, two without.
constexpr int widest_groups = has_eight_group_kernels ? 8 : 2;

// Writes len words from the low stream alone. Each staging group yields g output bytes, so out and
// in advance in step. For b = 12 a group is 24 bytes: with count 128 and len 20, one pack_x2
// writes 48 of the 80 bytes, one pack_x1 writes 24 more, and the last 8 come through tail.
template <int B>
void store_single(const void* staging, km_u64 count, km_u32* output, km_u64 len) {
    using P = packing<B>;
    using K = kernels_of<B>;
    constexpr km_u64 g = P::group_bytes;
    // A count that is not a multiple of 2F would end a stream inside a group, and a len beyond the
    // low stream would need fields of the high one.
    if (count == 0 || count % P::count_multiple != 0 || len > low_stream_words(count * B)) {
        invalid_parameters();
    }
    alignas(32) byte scratch[widest_groups * g];
    alignas(32) byte tail[g];
    const auto* in = static_cast<const byte*>(staging);
    auto* out = reinterpret_cast<byte*>(output);
    byte* const end = out + 4 * len;
    if constexpr (has_eight_group_kernels) {
        for (; end - out >= static_cast<std::ptrdiff_t>(8 * g); out += 8 * g, in += 8 * P::staging_bytes) {
            K::pack_x8(in, out, scratch);
        }
    }
    // Once the eight-group loop has run, fewer than eight groups remain, so this loop makes at
    // most three turns and the next one at most one.
    for (; end - out >= static_cast<std::ptrdiff_t>(2 * g); out += 2 * g, in += 2 * P::staging_bytes) {
        K::pack_x2(in, out, scratch);
    }
    for (; end - out >= static_cast<std::ptrdiff_t>(g); out += g, in += P::staging_bytes) {
        K::pack_x1(in, out, scratch);
    }
    if (out < end) {
        K::pack_x1(in, tail, scratch);
        std::memcpy(out, tail, static_cast<std::size_t>(end - out));
    }
}

// Writes both streams side by side, since every staging group carries a part of each, until the
// wanted high words end; the rest of the low stream is then finished alone. For b = 12, count 128
// and len 30, 24 high bytes are wanted: one pack_x1 serves both streams, then one pack_x2 and one
// pack_x1 write the remaining 72 low bytes.
template <int B>
void store_halves(const void* staging, km_u64 count, km_u32* output, km_u64 len) {
    using P = packing<B>;
    using K = kernels_of<B>;
    constexpr km_u64 g = P::group_bytes;
    // The lower bound on len makes the output cover the whole low stream, so end cannot lie before
    // split and the low part can be written in full groups.
    if (count == 0 || count % P::count_multiple != 0 || len < (((count * B) >> 1) + 31) / 32 ||
        len > capacity_words(count * B)) {
        invalid_parameters();
    }
    alignas(32) byte scratch[widest_groups * g];
    alignas(32) byte tail[g];
    const auto* in = static_cast<const byte*>(staging);
    auto* lo = reinterpret_cast<byte*>(output);
    // The division is exact after the count test. For b = 12 and count 128 it gives 4 groups of 24
    // bytes, so the high stream starts at byte 96.
    byte* const split = lo + count / P::count_multiple * g;
    byte* hi = split;
    byte* const end = lo + 4 * len;
    if constexpr (has_eight_group_kernels) {
        for (; end - hi >= static_cast<std::ptrdiff_t>(8 * g); lo += 8 * g, hi += 8 * g, in += 8 * P::staging_bytes) {
            K::pack_x8(in, lo, hi);
        }
    }
    // hi has moved by as many groups as lo, so when lo reaches split the high stream is complete
    // as well.
    if (lo == split) {
        return;
    }
    for (; end - hi >= static_cast<std::ptrdiff_t>(2 * g); lo += 2 * g, hi += 2 * g, in += 2 * P::staging_bytes) {
        K::pack_x2(in, lo, hi);
    }
    for (; end - hi >= static_cast<std::ptrdiff_t>(g); lo += g, hi += g, in += P::staging_bytes) {
        K::pack_x1(in, lo, hi);
    }
    if (hi < end) {
        // The high stream never needs more groups than the low one
        // (32 * len <= count * b), so lo stays within the low stream.
        K::pack_x1(in, lo, tail);
        std::memcpy(hi, tail, static_cast<std::size_t>(end - hi));
        lo += g;
        in += P::staging_bytes;
    }
    if constexpr (has_eight_group_kernels) {
        for (; split - lo >= static_cast<std::ptrdiff_t>(8 * g); lo += 8 * g, in += 8 * P::staging_bytes) {
            K::pack_x8(in, lo, scratch);
        }
    }
    for (; split - lo >= static_cast<std::ptrdiff_t>(2 * g); lo += 2 * g, in += 2 * P::staging_bytes) {
        K::pack_x2(in, lo, scratch);
    }
    // The remainder of the low stream is a whole number of groups, so it needs no tail copy.
    for (; lo < split; lo += g, in += P::staging_bytes) {
        K::pack_x1(in, lo, scratch);
    }
}

// With 16-bit fields, 32 bytes of staging give 8 bytes of each stream, and the kernels write 32,
// 16 or 8 bytes per stream. With the eight-group kernels a len of 15 words, 60 bytes, is written
// as 32, 16, 8 and a last 4.
void store_halfword_single(const void* staging, km_u64 count, km_u32* output, km_u64 len) {
    // The low stream has count / 2 fields of 2 bytes, which makes count / 4 words.
    if (count == 0 || count % 8 != 0 || len > count / 4) {
        invalid_parameters();
    }
    byte scratch[32];
    const auto* in = static_cast<const byte*>(staging);
    auto* out = reinterpret_cast<byte*>(output);
    byte* const end = out + 4 * len;
    if constexpr (has_eight_group_kernels) {
        for (; end - out >= 32; out += 32, in += 128) {
            kernels::halfword_pack8(in, out, scratch);
        }
    }
    for (; end - out >= 16; out += 16, in += 64) {
        kernels::halfword_pack4(in, out, scratch);
    }
    if (end - out >= 8) {
        kernels::halfword_pack2(in, out, scratch);
        out += 8;
        in += 32;
    }
    // Fewer than 8 bytes remain and output comes in 4-byte words, so exactly one word is missing.
    // The kernel writes 8 bytes, which would run past end without tail.
    if (out < end) {
        byte tail[8];
        kernels::halfword_pack2(in, tail, scratch);
        std::memcpy(out, tail, 4);
    }
}

// The joint walk of store_halves for 16-bit fields. With count 64 and len 21, 20 high bytes are
// wanted: one halfword_pack4 writes 16 and a halfword_pack2 through tail the last 4. That leaves
// lo at byte 24, with 40 low bytes to finish alone.
void store_halfword_halves(const void* staging, km_u64 count, km_u32* output, km_u64 len) {
    if (count == 0 || count % 8 != 0 || len < count / 4 || len > count / 2) {
        invalid_parameters();
    }
    byte scratch[32];
    const auto* in = static_cast<const byte*>(staging);
    auto* lo = reinterpret_cast<byte*>(output);
    // count / 2 fields of 2 bytes are count bytes, so the field count doubles as the byte length
    // of the low stream.
    byte* const split = lo + count;
    byte* hi = split;
    byte* const end = lo + 4 * len;
    if constexpr (has_eight_group_kernels) {
        for (; end - hi >= 32; lo += 32, hi += 32, in += 128) {
            kernels::halfword_pack8(in, lo, hi);
        }
    }
    if (lo == split) {
        return;
    }
    for (; end - hi >= 16; lo += 16, hi += 16, in += 64) {
        kernels::halfword_pack4(in, lo, hi);
    }
    if (end - hi >= 8) {
        kernels::halfword_pack2(in, lo, hi);
        lo += 8;
        hi += 8;
        in += 32;
    }
    if (hi < end) {
        byte tail[8];
        kernels::halfword_pack2(in, lo, tail);
        std::memcpy(hi, tail, 4);
        lo += 8;
        in += 32;
    }
    if constexpr (has_eight_group_kernels) {
        for (; split - lo >= 32; lo += 32, in += 128) {
            kernels::halfword_pack8(in, lo, scratch);
        }
    }
    for (; split - lo >= 16; lo += 16, in += 64) {
        kernels::halfword_pack4(in, lo, scratch);
    }
    for (; lo < split; lo += 8, in += 32) {
        kernels::halfword_pack2(in, lo, scratch);
    }
}

}  // namespace

// Gives the kernel packings plain functions with one common signature, so that points_to_words can
// keep their addresses in a table. The 16-bit pair is written out by hand because it uses the
// halfword walks.
#define KM_FFTV3_DEFINE(N)                                                                    \
    void store_b##N##_single(const void* staging, km_u64 count, km_u32* output, km_u64 len) { \
        store_single<N>(staging, count, output, len);                                         \
    }                                                                                         \
    void store_b##N##_halves(const void* staging, km_u64 count, km_u32* output, km_u64 len) { \
        store_halves<N>(staging, count, output, len);                                         \
    }
KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_DEFINE)
#undef KM_FFTV3_DEFINE

void store_b16_single(const void* staging, km_u64 count, km_u32* output, km_u64 len) {
    store_halfword_single(staging, count, output, len);
}
void store_b16_halves(const void* staging, km_u64 count, km_u32* output, km_u64 len) {
    store_halfword_halves(staging, count, output, len);
}

void points_to_words(int32_t b, const void* staging, km_u64 count, km_u32* output, km_u64 len) {
    struct pair {
        storer single;
        storer halves;
    };
    // Entry i serves packing i + 9, so the order must follow b without a gap.
    static constexpr pair storers[13] = {
        {store_b9_single, store_b9_halves},   {store_b10_single, store_b10_halves},
        {store_b11_single, store_b11_halves}, {store_b12_single, store_b12_halves},
        {store_b13_single, store_b13_halves}, {store_b14_single, store_b14_halves},
        {store_b15_single, store_b15_halves}, {store_b16_single, store_b16_halves},
        {store_b17_single, store_b17_halves}, {store_b18_single, store_b18_halves},
        {store_b19_single, store_b19_halves}, {store_b20_single, store_b20_halves},
        {store_b21_single, store_b21_halves},
    };
    // The unsigned cast lets one comparison reject both sides: b = 8 becomes 4294967295 and b = 22
    // becomes 13, both above 12.
    const auto index = static_cast<km_u32>(b - smallest_packing);
    if (index > static_cast<km_u32>(largest_packing - smallest_packing)) {
        invalid_parameters();
    }
    // The storers stop on a len outside their own range, so the choice between them has to agree
    // with their tests.
    const pair& chosen = storers[index];
    const km_u64 capacity_bits = count * static_cast<km_u64>(b);
    (fits_low_stream(capacity_bits, len) ? chosen.single : chosen.halves)(staging, count, output, len);
}

}  // namespace km_FFTv3
