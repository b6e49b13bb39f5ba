// The conversion kernels between operand words and the integer staging form,
// one set per packing b (9 to 21 but 16) and per width:
//   unpack_bN_x1 / pack_bN_x1  one group, 64-bit integer code (both builds);
//   unpack_bN_x2 / pack_bN_x2  two groups, 128-bit vectors (both builds);
//   unpack_bN_x8 / pack_bN_x8  eight groups, 256-bit vectors (AVX2 build only).
// A wider kernel writes exactly the bytes of that many consecutive one-group
// calls, so a loader or storer may cut a buffer into any mix of them.
//
// unpack (staging, first input, second input): one group of each input (g
// bytes, any alignment) to 8F staging bytes, the first input's fields in the
// low-stream places of the units, the second's in the high-stream places.
// pack (staging, first output, second output): 8F staging bytes to one group
// of the low stream at the first output and of the high stream at the second.
// The staging area is 32-byte aligned by contract, but no kernel relies on it:
// on processors with these vectors an unaligned access to aligned data costs
// the same, and a workspace that the caller could only align to 16 bytes must
// not fault.
#pragma once

#include <cstdint>

namespace km_FFTv3 {

using unpack_kernel = void (*)(void* staging, const void* first, const void* second);
using pack_kernel = void (*)(const void* staging, void* first, void* second);

// The eight-group kernels need 256-bit integer vectors; the XOP build's
// 128-bit module has none and its walks start with the two-group step.
#if defined(__AVX2__)
inline constexpr bool has_eight_group_kernels = true;
#else
inline constexpr bool has_eight_group_kernels = false;
#endif

// Per packing in order of b, 16 left out: 2^b - 1 in each 64-bit lane, then
// (2^b - 1) << 32 in each lane. The two-group kernels read the first 16 bytes
// of each, the eight-group kernels all 32.
struct alignas(32) field_mask_pair {
    std::uint64_t low[4];
    std::uint64_t high[4];
};
extern const field_mask_pair field_masks[12];

// The eight-group members exist only where the kernels do; callers reach
// them from templates under `if constexpr (has_eight_group_kernels)`.
#if defined(__AVX2__)
#define KM_FFTV3_EIGHT_GROUP_MEMBERS(N)                               \
    static constexpr unpack_kernel unpack_x8 = &unpack_b##N##_x8;     \
    static constexpr pack_kernel pack_x8 = &pack_b##N##_x8;
#else
#define KM_FFTV3_EIGHT_GROUP_MEMBERS(N)
#endif

#define KM_FFTV3_DECLARE_KERNELS(N)                                                \
    void unpack_b##N##_x1(void* staging, const void* first, const void* second);  \
    void unpack_b##N##_x2(void* staging, const void* first, const void* second);  \
    void unpack_b##N##_x8(void* staging, const void* first, const void* second);  \
    void pack_b##N##_x1(const void* staging, void* first, void* second);          \
    void pack_b##N##_x2(const void* staging, void* first, void* second);          \
    void pack_b##N##_x8(const void* staging, void* first, void* second);          \
    template <>                                                                    \
    struct kernels_of<N> {                                                         \
        static constexpr unpack_kernel unpack_x1 = &unpack_b##N##_x1;              \
        static constexpr unpack_kernel unpack_x2 = &unpack_b##N##_x2;              \
        static constexpr pack_kernel pack_x1 = &pack_b##N##_x1;                    \
        static constexpr pack_kernel pack_x2 = &pack_b##N##_x2;                    \
        KM_FFTV3_EIGHT_GROUP_MEMBERS(N)                                            \
    };

template <int B>
struct kernels_of;

KM_FFTV3_DECLARE_KERNELS(9)
KM_FFTV3_DECLARE_KERNELS(10)
KM_FFTV3_DECLARE_KERNELS(11)
KM_FFTV3_DECLARE_KERNELS(12)
KM_FFTV3_DECLARE_KERNELS(13)
KM_FFTV3_DECLARE_KERNELS(14)
KM_FFTV3_DECLARE_KERNELS(15)
KM_FFTV3_DECLARE_KERNELS(17)
KM_FFTV3_DECLARE_KERNELS(18)
KM_FFTV3_DECLARE_KERNELS(19)
KM_FFTV3_DECLARE_KERNELS(20)
KM_FFTV3_DECLARE_KERNELS(21)

#undef KM_FFTV3_DECLARE_KERNELS
#undef KM_FFTV3_EIGHT_GROUP_MEMBERS

// Applies a macro to every packing that has kernels (the definitions use it).
#define KM_FFTV3_FOR_EACH_KERNEL_PACKING(X) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(17) X(18) X(19) X(20) X(21)

}  // namespace km_FFTv3

// The 16-bit packing's steps: its fields are the halves of the words, so it
// needs no shifting kernels. unpackN reads N words of each source (low part,
// high part or a zero block) and writes N units, 16 * N staging bytes; packN
// reads N units and writes N words of each stream. Staging 16-byte aligned.
namespace km_FFTv3::kernels {
void halfword_unpack2(unsigned char* staging, const unsigned char* low, const unsigned char* high);
void halfword_unpack4(unsigned char* staging, const unsigned char* low, const unsigned char* high);
void halfword_unpack8(unsigned char* staging, const unsigned char* low, const unsigned char* high);
void halfword_pack2(const unsigned char* staging, unsigned char* low, unsigned char* high);
void halfword_pack4(const unsigned char* staging, unsigned char* low, unsigned char* high);
void halfword_pack8(const unsigned char* staging, unsigned char* low, unsigned char* high);
}  // namespace km_FFTv3::kernels
