#include <cstring>

#include "kalvex/mul/vst/v2/converters.h"
#include "kalvex/mul/vst/v2/residue.h"

namespace km_VSTv2 {

namespace {

constexpr std::uint64_t mask_48 = (std::uint64_t{1} << 48) - 1;
constexpr std::uint64_t mask_24 = (std::uint64_t{1} << 24) - 1;
// OR-ed into a field below 2^52 and read as a double: 2^27 + field 2^-25.
constexpr std::uint64_t bias_bits = 0x41A0'0000'0000'0000ULL;
constexpr double bias = 134'217'728.0;  // 2^27
constexpr double two_to_minus_25 = 1.0 / 33'554'432.0;
constexpr double two_to_23 = 8'388'608.0;

// width bits (at most 48) of the words from bit `bit` on; words at or past
// `count` read as zero, so nothing beyond the source is touched.
std::uint64_t bits_at(const km_u32* words, std::uint64_t count, std::uint64_t bit, int width) {
    const std::uint64_t first = bit / 32;
    const int offset = static_cast<int>(bit % 32);
    unsigned __int128 gathered = 0;
    for (int i = 0; i < 3; ++i) {
        if (first + i < count) gathered |= static_cast<unsigned __int128>(words[first + i]) << (32 * i);
    }
    return static_cast<std::uint64_t>(gathered >> offset) & ((std::uint64_t{1} << width) - 1);
}

// One Horner step: a scaled representative of A + V 2^48 modulo p for
// v = V 2^-25 (|V| < 2^50) and x = A 2^-25 (0 <= A < 2^48); the final step
// also brings it into the balanced range. Exact: p - 1 is a multiple of
// 2^25, so p 2^-25 = H + 2^-25.
double horner_step(const Pass& pass, double v, double x, bool final) {
    const double H = pass.scalar_constants[1];
    const double T73 = pass.scalar_constants[6];
    double g = round_to_integer(v * T73) * two_to_minus_25;
    const double u = (g - round_to_integer(g)) * H + (v * two_to_23 - round_to_integer(v * two_to_23));
    g = g * two_to_minus_25 + (u - round_to_integer(u));
    double y = (g - round_to_integer(g)) * fraction_scale + x;
    if (final) y = y + round_to_integer(y * pass.scalar_constants[2]) * pass.scalar_constants[0];
    return y;
}

}  // namespace

template <int N>
void repack_input_fields(std::uint64_t c0, std::uint64_t* fields, const km_u32* source) {
    constexpr int bits_per_point = 24 * (N - 1);
    constexpr int field_count = (bits_per_point + 47) / 48;
    const std::uint64_t block_words = c0 * bits_per_point / 32;
    for (std::uint64_t i = 0; i < c0; ++i) {
        for (int f = 0; f < field_count; ++f) {
            const int width = (f == field_count - 1 && N % 2 == 0) ? 24 : 48;
            fields[f * c0 + i] = bits_at(source, block_words, i * bits_per_point + 48 * f, width);
        }
    }
}

template <int N>
void roi_c32<N>::repack(std::uint64_t* fields, const km_u32* source) const {
    repack_input_fields<N>(static_cast<std::uint64_t>(transform->b), fields, source);
}

template <int N>
void roi_c32<N>::words_to_points(double* position, std::uint64_t* fields) const {
    constexpr int field_count = (24 * (N - 1) + 47) / 48;
    constexpr int max_block_points = 112;
    const std::uint64_t c0 = static_cast<std::uint64_t>(transform->b);
    // The masked field as a double, field 2^-25 exactly.
    alignas(16) double x[field_count][max_block_points];
    for (int f = 0; f < field_count; ++f) {
        const std::uint64_t mask = (f == field_count - 1 && N % 2 == 0) ? mask_24 : mask_48;
        for (std::uint64_t i = 0; i < c0; ++i) {
            x[f][i] = std::bit_cast<double>((fields[f * c0 + i] & mask) | bias_bits) - bias;
        }
    }
    // Horner from the top field down, every point of the block in each step.
    for (int k = 0; k < N; ++k) {
        const Pass& pass = *transform->passes[k];
        double* row = position + 2 * static_cast<std::uint64_t>(k) * transform->point_pitch;
        for (std::uint64_t i = 0; i < c0; ++i) row[i] = x[field_count - 1][i];
        for (int f = field_count - 2; f >= 0; --f) {
            for (std::uint64_t i = 0; i < c0; ++i) row[i] = horner_step(pass, row[i], x[f][i], f == 0);
        }
    }
}

template <int N>
void roi_c32<N>::read_words(double* position, std::uint64_t block, void* scratch) const {
    const std::uint64_t first = block * block_words;
    const std::uint64_t last = first + block_words;
    if (first >= length) {
        std::memset(position, 0, 16 * transform->position_pitch);
        return;
    }
    const km_u32* source = words + first;
    if (last > length) {
        // Staged in the points area: repack reads all of it before
        // words_to_points writes there.
        auto* staged = reinterpret_cast<km_u32*>(position);
        std::memcpy(staged, source, 4 * (length - first));
        std::memset(staged + (length - first), 0, 4 * (last - length));
        source = staged;
    }
    auto* fields = static_cast<std::uint64_t*>(scratch);
    repack(fields, source);
    words_to_points(position, fields);
}

template void repack_input_fields<4>(std::uint64_t, std::uint64_t*, const km_u32*);
template void repack_input_fields<5>(std::uint64_t, std::uint64_t*, const km_u32*);
template void repack_input_fields<6>(std::uint64_t, std::uint64_t*, const km_u32*);
template void repack_input_fields<7>(std::uint64_t, std::uint64_t*, const km_u32*);
template void repack_input_fields<8>(std::uint64_t, std::uint64_t*, const km_u32*);
template void repack_input_fields<9>(std::uint64_t, std::uint64_t*, const km_u32*);
template class roi_c32<4>;
template class roi_c32<5>;
template class roi_c32<6>;
template class roi_c32<7>;
template class roi_c32<8>;
template class roi_c32<9>;

roi_c32_t* make_input_converter(const Transform& transform, InputConverterStorage& storage, const km_u32* words,
                                std::uint64_t length) {
    void* memory = storage.bytes;
    switch (transform.count) {
        case 4: return new (memory) roi_c32<4>(transform, words, length);
        case 5: return new (memory) roi_c32<5>(transform, words, length);
        case 6: return new (memory) roi_c32<6>(transform, words, length);
        case 7: return new (memory) roi_c32<7>(transform, words, length);
        case 8: return new (memory) roi_c32<8>(transform, words, length);
        case 9: return new (memory) roi_c32<9>(transform, words, length);
        default: return nullptr;
    }
}

}  // namespace km_VSTv2
