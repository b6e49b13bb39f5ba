// Word/digit conversions of the SSE4.1 and later builds. They give the bytes of
// the scalar kernels (kalvex/digits/scalar_digit_kernels.h) for every valid
// word; digits are found in double precision without a division instruction.
//
// Alignment: the word-to-digit kernels convert single words with scalar code
// until the word pointer is 16-byte aligned, then load words with aligned
// loads; digits go out with unaligned stores (their offsets are multiples of
// 19, 16, 9 or 8). The digits-to-words kernel has no scalar head and stores its
// words aligned: every caller passes a 16-byte aligned word buffer whenever it
// converts two or more words.
#include "kalvex/digits/sse41/vector_digit_kernels.h"

#include <smmintrin.h>

#include <cstring>

#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/scalar_digit_kernels.h"

namespace {

constexpr std::uint64_t dec_digits = kmh_CVN_digits_per_word_dec;  // 19
constexpr std::uint64_t hex_digits = kmh_CVN_digits_per_word_hex;  // 16
constexpr std::uint64_t u32_dec_digits = 9;
constexpr std::uint64_t u32_hex_digits = 8;
constexpr std::uint64_t two_word_bytes = 2 * dec_digits;  // 38
constexpr std::uint32_t ten_to_9 = 1000000000u;
constexpr std::uint32_t ten_to_8 = 100000000u;
constexpr std::uint64_t two_to_52_bits = 0x4330000000000000ull;
constexpr double two_to_52 = 4503599627370496.0;
constexpr std::uint64_t low_52_bits = (std::uint64_t{1} << 52) - 1;
// (x >> 12) * 2^12 / 10^9: the quotient estimate of x / 10^9 from 52 bits.
constexpr double quotient_scale = 4.096e-6;
// Added before every floor so that a digit whose value rounds just below an
// integer is not taken one too small; far below the 10^-9 steps of the values.
constexpr double floor_bias = 1e-14;
// Powers of 256 that move a digit to its byte inside a 32-bit lane.
constexpr double byte_factor[4] = {1.0, 256.0, 65536.0, 16777216.0};

inline bool aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

// Output bytes of one step, as ten 32-bit lanes accumulated in doubles; lane
// 0 of each vector collects the bytes of the first word of the pair, lane 1
// those of the second, and the two are summed at the end (their bytes are
// disjoint).
template <int Lanes32>
struct ByteSlots {
    __m128d slot[Lanes32];
};

// Adds n digits (one word per double lane) starting at byte first0 (lane 0)
// and first1 (lane 1) of the step's output.
template <int Lanes32>
inline void place(ByteSlots<Lanes32>& out, const __m128d* digits, int n, int first0, int first1) {
    for (int p = 0; p < n; ++p) {
        const int byte0 = first0 + p;
        const int byte1 = first1 + p;
        const __m128d lane0 = _mm_mul_pd(digits[p], _mm_set_pd(0.0, byte_factor[byte0 & 3]));
        const __m128d lane1 = _mm_mul_pd(digits[p], _mm_set_pd(byte_factor[byte1 & 3], 0.0));
        out.slot[byte0 >> 2] = _mm_add_pd(out.slot[byte0 >> 2], lane0);
        out.slot[byte1 >> 2] = _mm_add_pd(out.slot[byte1 >> 2], lane1);
    }
}

// Lanes 2k and 2k+1 of the output as 32-bit integers in the low half.
template <int Lanes32>
inline __m128i lane_pair(const ByteSlots<Lanes32>& s, int k) {
    return _mm_cvttpd_epi32(_mm_hadd_pd(s.slot[2 * k], s.slot[2 * k + 1]));
}

// Nine digits of r < 10^9, most significant first.
inline void nine_digits(__m128d* digits, __m128d r) {
    __m128d w = _mm_add_pd(_mm_mul_pd(r, _mm_set1_pd(1e-8)), _mm_set1_pd(floor_bias));
    for (int i = 0; i < 9; ++i) {
        digits[i] = _mm_floor_pd(w);
        w = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(w, digits[i]), _mm_set1_pd(10.0)), _mm_set1_pd(floor_bias));
    }
}

inline __m128d small_to_double(__m128i x) {  // x < 2^52 per 64-bit lane
    const __m128d biased = _mm_castsi128_pd(_mm_or_si128(x, _mm_set1_epi64x(static_cast<long long>(two_to_52_bits))));
    return _mm_sub_pd(biased, _mm_set1_pd(two_to_52));
}

// The 19 digits of each 64-bit lane of x (each below 10^19), lane 0 first.
inline void nineteen_digits(__m128d* digits, __m128i x) {
    // x = q * 10^9 + r; the estimate is q or q - 1, so one correction suffices
    // and r' = x - estimate * 10^9 stays below 2 * 10^9 < 2^31.
    __m128d e = _mm_mul_pd(small_to_double(_mm_srli_epi64(x, 12)), _mm_set1_pd(quotient_scale));
    e = _mm_max_pd(_mm_sub_pd(e, _mm_set1_pd(1.0)), _mm_setzero_pd());
    __m128i q = _mm_and_si128(_mm_castpd_si128(_mm_add_pd(e, _mm_set1_pd(two_to_52))),
                              _mm_set1_epi64x(static_cast<long long>(low_52_bits)));
    const __m128i billion = _mm_set1_epi32(static_cast<int>(ten_to_9));
    const __m128i product = _mm_add_epi64(_mm_mul_epu32(q, billion),
                                          _mm_slli_epi64(_mm_mul_epu32(_mm_srli_epi64(q, 32), billion), 32));
    __m128i r = _mm_sub_epi64(x, product);
    const __m128i over = _mm_shuffle_epi32(_mm_cmpgt_epi32(r, _mm_set1_epi32(static_cast<int>(ten_to_9 - 1))),
                                           _MM_SHUFFLE(2, 2, 0, 0));
    r = _mm_sub_epi64(r, _mm_and_si128(over, _mm_set1_epi64x(ten_to_9)));
    q = _mm_sub_epi64(q, over);

    // Upper ten digits from q < 10^10; the last is rounded, not floored, since
    // the biases of the nine steps before it add up to about 10^-5.
    __m128d v = _mm_add_pd(_mm_mul_pd(small_to_double(q), _mm_set1_pd(1e-9)), _mm_set1_pd(floor_bias));
    for (int i = 0; i < 9; ++i) {
        digits[i] = _mm_floor_pd(v);
        v = _mm_sub_pd(v, digits[i]);
        if (i < 8) v = _mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(10.0)), _mm_set1_pd(floor_bias));
    }
    digits[9] = _mm_round_pd(_mm_mul_pd(v, _mm_set1_pd(10.0)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    nine_digits(digits + 10, small_to_double(r));
}

// The 38 digit bytes of the two words of x: lane 0's word first.
template <bool Characters>
inline void store_two_words(char* out, __m128i x) {
    __m128d digits[dec_digits];
    nineteen_digits(digits, x);
    ByteSlots<10> s;
    for (__m128d& slot : s.slot) slot = _mm_setzero_pd();
    place(s, digits, dec_digits, 0, dec_digits);
    __m128i first = _mm_unpacklo_epi64(lane_pair(s, 0), lane_pair(s, 1));
    __m128i second = _mm_unpacklo_epi64(lane_pair(s, 2), lane_pair(s, 3));
    __m128i last = lane_pair(s, 4);
    if constexpr (Characters) {
        const __m128i zero_char = _mm_set1_epi8('0');
        first = _mm_add_epi8(first, zero_char);
        second = _mm_add_epi8(second, zero_char);
        last = _mm_add_epi8(last, zero_char);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
    const std::uint64_t tail = static_cast<std::uint64_t>(_mm_cvtsi128_si64(last));
    std::memcpy(out + 32, &tail, two_word_bytes - 32);
}

template <bool Characters>
void words_to_dec_forward(char* out, const std::uint64_t* words, std::uint64_t count) {
    const char add = Characters ? '0' : 0;
    if (count != 0 && !aligned16(words)) {
        kmh_CVN_scalar::unpack_dec(out, *words++, add);
        out += dec_digits;
        --count;
    }
    for (; count >= 2; count -= 2, words += 2, out += two_word_bytes)
        store_two_words<Characters>(out, _mm_load_si128(reinterpret_cast<const __m128i*>(words)));
    if (count != 0) kmh_CVN_scalar::unpack_dec(out, *words, add);
}

// ---- digits to words ----

// Two words from 38 digit values.
inline __m128i two_words_from_digits(const char* digits) {
    // Digits 3 to 18 of each word: pairs, then fours, then eights.
    const __m128i tens = _mm_set1_epi16(0x010A);  // bytes (10, 1)
    const __m128i hundreds = _mm_set1_epi32(0x00010064);  // 16-bit lanes (100, 1)
    const __m128i ten_thousands = _mm_set1_epi32(0x00012710);  // 16-bit lanes (10000, 1)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + 3));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + dec_digits + 3));
    const __m128i fours_a = _mm_madd_epi16(_mm_maddubs_epi16(a, tens), hundreds);
    const __m128i fours_b = _mm_madd_epi16(_mm_maddubs_epi16(b, tens), hundreds);
    // 32-bit lanes (H0, L0, H1, L1): digits 3-10 and 11-18 of each word.
    const __m128i eights = _mm_madd_epi16(_mm_packus_epi32(fours_a, fours_b), ten_thousands);
    const __m128i high = _mm_mul_epu32(eights, _mm_set1_epi32(static_cast<int>(ten_to_8)));
    const __m128i low = _mm_srli_epi64(eights, 32);
    // The three leading digits times 10^16 = lead * 10 * 5^7 * 5^8 * 2^15:
    // lead * 10 * 5^7 < 2^32 and the 32 x 32-bit product is exact.
    auto lead = [](const char* d) {
        return static_cast<int>(static_cast<unsigned char>(d[0]) * 100u + static_cast<unsigned char>(d[1]) * 10u +
                                static_cast<unsigned char>(d[2]));
    };
    __m128i leads = _mm_set_epi32(0, lead(digits + dec_digits) * 10, 0, lead(digits) * 10);
    leads = _mm_mullo_epi32(leads, _mm_set1_epi32(78125));              // 5^7
    leads = _mm_slli_epi64(_mm_mul_epu32(leads, _mm_set1_epi32(390625)), 15);  // 5^8, 2^15
    return _mm_add_epi64(_mm_add_epi64(high, low), leads);
}

// ---- hexadecimal ----

// The 16 digit values of the low 8 bytes of v, most significant first.
inline __m128i hex_split(__m128i v) {
    const __m128i lanes = _mm_cvtepu8_epi16(v);
    const __m128i high_nibble_mask = _mm_set1_epi16(0x00F0);
    const __m128i high = _mm_and_si128(lanes, high_nibble_mask);
    const __m128i low = _mm_xor_si128(lanes, high);
    __m128i digits = _mm_or_si128(_mm_srli_epi16(high, 4), _mm_slli_epi16(low, 8));
    digits = _mm_shufflehi_epi16(_mm_shufflelo_epi16(digits, 0x1B), 0x1B);
    return _mm_shuffle_epi32(digits, 0x4E);
}

inline __m128i hex_chars(__m128i digits) {
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(digits, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(digits, _mm_set1_epi8('0')), letters);
}

template <bool Characters>
inline void store_hex(char* out, __m128i eight_bytes) {
    __m128i digits = hex_split(eight_bytes);
    if constexpr (Characters) digits = hex_chars(digits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), digits);
}

template <bool Characters>
void words_to_hex_forward(char* out, const std::uint64_t* words, std::uint64_t count) {
    if (count != 0 && !aligned16(words)) {
        store_hex<Characters>(out, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words++)));
        out += hex_digits;
        --count;
    }
    for (; count >= 2; count -= 2, words += 2, out += 2 * hex_digits) {
        const __m128i pair = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
        store_hex<Characters>(out, pair);
        store_hex<Characters>(out + hex_digits, _mm_unpackhi_epi64(pair, pair));
    }
    if (count != 0) store_hex<Characters>(out, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words)));
}

inline void u32_dec_scalar(char* out, std::uint32_t word) {
    for (int i = static_cast<int>(u32_dec_digits) - 1; i > 0; --i) {
        out[i] = static_cast<char>(word % 10);
        word /= 10;
    }
    out[0] = static_cast<char>(word);
}

inline void u32_hex_scalar(char* out, std::uint32_t word) {
    for (int i = 0; i < static_cast<int>(u32_hex_digits); ++i)
        out[i] = static_cast<char>((word >> (28 - 4 * i)) & 0xF);
}

}  // namespace

void kmh_CVN_raw_to_u64_dec(std::uint64_t* out, const char* digits, std::uint64_t words) {
    for (; words >= 4; words -= 4, out += 4, digits += 4 * dec_digits) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out), two_words_from_digits(digits));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 2), two_words_from_digits(digits + 2 * dec_digits));
    }
    if (words >= 2) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out), two_words_from_digits(digits));
        words -= 2;
        out += 2;
        digits += 2 * dec_digits;
    }
    if (words != 0) *out = kmh_CVN_scalar::pack_dec(digits);
}

void kmh_CVN_u64_to_raw_dec_forward(char* out, const std::uint64_t* words, std::uint64_t count) {
    words_to_dec_forward<false>(out, words, count);
}

void kmh_CVN_u64_to_str_dec(char* out, const std::uint64_t* words, std::uint64_t count) {
    words_to_dec_forward<true>(out, words, count);
}

void kmh_CVN_u64_to_raw_dec(char* out, const std::uint64_t* words, std::uint64_t count) {
    char* position = out + count * dec_digits;
    if (count != 0 && !aligned16(words)) {
        position -= dec_digits;
        kmh_CVN_scalar::unpack_dec(position, *words++, 0);
        --count;
    }
    for (; count >= 2; count -= 2, words += 2) {
        position -= two_word_bytes;
        // The higher-addressed word's digits come first.
        const __m128i pair = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
        store_two_words<false>(position, _mm_shuffle_epi32(pair, 0x4E));
    }
    if (count != 0) kmh_CVN_scalar::unpack_dec(position - dec_digits, *words, 0);
}

void kmh_CVN_u64_to_raw_hex_forward(char* out, const std::uint64_t* words, std::uint64_t count) {
    words_to_hex_forward<false>(out, words, count);
}

void kmh_CVN_u64_to_str_hex(char* out, const std::uint64_t* words, std::uint64_t count) {
    words_to_hex_forward<true>(out, words, count);
}

void kmh_CVN_u64_to_raw_hex(char* out, const std::uint64_t* words, std::uint64_t count) {
    char* position = out + count * hex_digits;
    if (count != 0 && !aligned16(words)) {
        position -= hex_digits;
        store_hex<false>(position, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words++)));
        --count;
    }
    for (; count >= 2; count -= 2, words += 2) {
        position -= 2 * hex_digits;
        const __m128i pair = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
        store_hex<false>(position, _mm_unpackhi_epi64(pair, pair));
        store_hex<false>(position + hex_digits, pair);
    }
    if (count != 0) store_hex<false>(position - hex_digits, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words)));
}

void kmh_CVN_u32_to_raw_dec(char* out, const std::uint32_t* words, std::uint64_t count) {
    char* position = out + count * u32_dec_digits;
    for (; count != 0 && !aligned16(words); --count) {
        position -= u32_dec_digits;
        u32_dec_scalar(position, *words++);
    }
    for (; count >= 4; count -= 4, words += 4) {
        position -= 4 * u32_dec_digits;
        const __m128i four = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
        // Words 3 and 2 in one pair of doubles, 1 and 0 in the other: word 3's
        // digits lead the step's 36 bytes.
        __m128d digits_32[u32_dec_digits];
        __m128d digits_10[u32_dec_digits];
        nine_digits(digits_32, _mm_cvtepi32_pd(_mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 2, 3))));
        nine_digits(digits_10, _mm_cvtepi32_pd(_mm_shuffle_epi32(four, _MM_SHUFFLE(3, 2, 0, 1))));
        ByteSlots<10> s;
        for (__m128d& slot : s.slot) slot = _mm_setzero_pd();
        place(s, digits_32, u32_dec_digits, 0, u32_dec_digits);
        place(s, digits_10, u32_dec_digits, 2 * u32_dec_digits, 3 * u32_dec_digits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(position),
                         _mm_unpacklo_epi64(lane_pair(s, 0), lane_pair(s, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(position + 16),
                         _mm_unpacklo_epi64(lane_pair(s, 2), lane_pair(s, 3)));
        const std::uint32_t tail = static_cast<std::uint32_t>(_mm_cvtsi128_si32(lane_pair(s, 4)));
        std::memcpy(position + 32, &tail, sizeof tail);
    }
    for (; count != 0; --count) {
        position -= u32_dec_digits;
        u32_dec_scalar(position, *words++);
    }
}

void kmh_CVN_u32_to_raw_hex(char* out, const std::uint32_t* words, std::uint64_t count) {
    char* position = out + count * u32_hex_digits;
    for (; count != 0 && !aligned16(words); --count) {
        position -= u32_hex_digits;
        u32_hex_scalar(position, *words++);
    }
    // Two consecutive 32-bit words read as one little-endian 64-bit value split
    // into the higher-addressed word's digits, then the lower one's: the
    // reverse order wanted.
    for (; count >= 4; count -= 4, words += 4) {
        position -= 4 * u32_hex_digits;
        const __m128i four = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
        store_hex<false>(position, _mm_unpackhi_epi64(four, four));
        store_hex<false>(position + 2 * u32_hex_digits, four);
    }
    if (count >= 2) {
        position -= 2 * u32_hex_digits;
        store_hex<false>(position, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words)));
        words += 2;
        count -= 2;
    }
    if (count != 0) u32_hex_scalar(position - u32_hex_digits, *words);
}
