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
constexpr int u32_dec_digits = 9;
constexpr std::uint64_t u32_hex_digits = 8;
constexpr std::uint64_t two_word_bytes = 2 * dec_digits;  // 38
constexpr std::uint32_t ten_to_9 = 1000000000u;
constexpr std::uint32_t ten_to_8 = 100000000u;
constexpr std::uint64_t two_to_52_bits = 0x4330000000000000ull;
constexpr double two_to_52 = 4503599627370496.0;
constexpr std::uint64_t low_52_bits = (std::uint64_t{1} << 52) - 1;
// (x >> 12) * 2^12 / 10^9: the quotient estimate of x / 10^9 from 52 bits.
constexpr double quotient_scale = 4.096e-6;
// 10^-k, k = 0 .. 9, each the double nearest to it.
constexpr double inverse_powers[10] = {1.0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
// Powers of 256 that move a digit to its byte inside a 32-bit lane.
constexpr double byte_factor[4] = {1.0, 256.0, 65536.0, 16777216.0};

inline bool aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

// The Digits decimal digits of v (an integer below 10^Digits in each lane),
// most significant first, as exact small doubles. Every prefix
// t_k = floor((v + 1/2) * 10^-k) is found on its own, so the digits need no
// chain of dependent steps: the half keeps (v + 1/2) * 10^-k at least
// 10^-k / 2 from an integer, far above its rounding error of at most
// 10^(Digits - k) * 2^-52 for Digits <= 10.
template <int Digits>
inline void digits_of(__m128d* digits, __m128d v) {
    const __m128d v_half = _mm_add_pd(v, _mm_set1_pd(0.5));
    __m128d prefix[Digits + 1];
    prefix[0] = v;
    for (int k = 1; k < Digits; ++k) prefix[k] = _mm_floor_pd(_mm_mul_pd(v_half, _mm_set1_pd(inverse_powers[k])));
    prefix[Digits] = _mm_setzero_pd();
    for (int k = 0; k < Digits; ++k)
        digits[Digits - 1 - k] = _mm_sub_pd(prefix[k], _mm_mul_pd(prefix[k + 1], _mm_set1_pd(10.0)));
}

inline __m128d small_to_double(__m128i x) {  // x < 2^52 per 64-bit lane
    const __m128d biased = _mm_castsi128_pd(_mm_or_si128(x, _mm_set1_epi64x(static_cast<long long>(two_to_52_bits))));
    return _mm_sub_pd(biased, _mm_set1_pd(two_to_52));
}

// The 19 digits of each 64-bit lane of x (each below 10^19).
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
    digits_of<10>(digits, small_to_double(q));
    digits_of<9>(digits + 10, small_to_double(r));
}

// Digits first .. first + 3 of both lanes as one 32-bit value per lane
// (digit first in the low byte), converted to integers in the low half.
inline __m128i byte_lane(const __m128d* digits, int first, int count) {
    __m128d sum = digits[first];
    for (int i = 1; i < count; ++i) sum = _mm_add_pd(sum, _mm_mul_pd(digits[first + i], _mm_set1_pd(byte_factor[i])));
    return _mm_cvttpd_epi32(sum);
}

// The digits of the two lanes as bytes: lane 0's word in first0 (bytes 0-15)
// and tail0 (bytes 16 .. Digits - 1), lane 1's in first1 and tail1.
template <int Digits>
inline void digit_bytes(const __m128d* digits, __m128i& first0, __m128i& first1, std::uint32_t& tail0,
                        std::uint32_t& tail1) {
    // (A0, B0, A1, B1) and (A2, B2, A3, B3): 32-bit lanes of words A and B.
    const __m128i lanes01 = _mm_unpacklo_epi64(byte_lane(digits, 0, 4), byte_lane(digits, 4, 4));
    const __m128i lanes23 = _mm_unpacklo_epi64(byte_lane(digits, 8, 4), byte_lane(digits, 12, 4));
    const __m128i a01_b01 = _mm_shuffle_epi32(lanes01, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i a23_b23 = _mm_shuffle_epi32(lanes23, _MM_SHUFFLE(3, 1, 2, 0));
    first0 = _mm_unpacklo_epi64(a01_b01, a23_b23);
    first1 = _mm_unpackhi_epi64(a01_b01, a23_b23);
    const __m128i tails = byte_lane(digits, 16, Digits - 16);
    tail0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(tails));
    tail1 = static_cast<std::uint32_t>(_mm_extract_epi32(tails, 1));
}

// The 19 digit bytes of each word of x: lane 0's word at out, lane 1's at
// out + 19; exactly 38 bytes are written.
template <bool Characters>
inline void store_two_words(char* out, __m128i x) {
    __m128d digits[dec_digits];
    nineteen_digits(digits, x);
    __m128i first0, first1;
    std::uint32_t tail0, tail1;
    digit_bytes<dec_digits>(digits, first0, first1, tail0, tail1);
    if constexpr (Characters) {
        constexpr std::uint32_t zero_chars = 0x30303030u;
        first0 = _mm_add_epi8(first0, _mm_set1_epi8('0'));
        first1 = _mm_add_epi8(first1, _mm_set1_epi8('0'));
        tail0 += zero_chars;  // no byte carries: every byte is at most 9
        tail1 += zero_chars;
    }
    constexpr std::size_t tail_bytes = dec_digits - 16;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first0);
    std::memcpy(out + 16, &tail0, tail_bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + dec_digits), first1);
    std::memcpy(out + dec_digits + 16, &tail1, tail_bytes);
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

// The nine digits of each lane of v (words below 10^9): lane 0's at out,
// lane 1's at out + 9.
inline void store_two_u32(char* out, __m128d v) {
    __m128d digits[u32_dec_digits];
    digits_of<u32_dec_digits>(digits, v);
    // (A0-3, A4-7, B0-3, B4-7) as 32-bit lanes: eight digits of each word.
    const __m128i eights = _mm_unpacklo_epi32(byte_lane(digits, 0, 4), byte_lane(digits, 4, 4));
    const __m128i ninth = byte_lane(digits, 8, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), eights);
    out[8] = static_cast<char>(_mm_cvtsi128_si32(ninth));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + u32_dec_digits), _mm_unpackhi_epi64(eights, eights));
    out[u32_dec_digits + 8] = static_cast<char>(_mm_extract_epi32(ninth, 1));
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
        store_two_u32(position, _mm_cvtepi32_pd(_mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 2, 3))));
        store_two_u32(position + 2 * u32_dec_digits,
                      _mm_cvtepi32_pd(_mm_shuffle_epi32(four, _MM_SHUFFLE(3, 2, 0, 1))));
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
