/*
 * Folds a string of digits into one residue modulo 2^61 - 1, taken as single digits, groups or
 * whole words in any mixture. Each fold multiplies the hash by the radix raised to the number of
 * incoming digits and adds their value. Single digits wait in m_pending until they fill a word, so
 * the other entries and value() settle first to keep the reading order.
 */
#include "kalvex/digits/digit_hash.h"

#include "kalvex/digits/digit_kernels.h"
#include "kalvex/runtime/base/hash.h"

kxr_DigitHash::kxr_DigitHash(int radix)
    : m_radix(static_cast<std::uint64_t>(radix)), m_digits_per_word(radix == 10 ? kmh_CVN_digits_per_word_dec : kmh_CVN_digits_per_word_hex) {
    m_word_power = kmb_HSH_pow(m_radix, static_cast<std::int64_t>(m_digits_per_word));
}

void kxr_DigitHash::settle() {
    if (m_pending_count == 0) return;
    // The power follows the number of digits waiting: with 5 and 7 pending in radix 10, the hash
    // is multiplied by 100 and 57 is added.
    m_hash = kmb_HSH_addmod(kmb_HSH_mulmod(m_hash, kmb_HSH_pow(m_radix, static_cast<std::int64_t>(m_pending_count))),
                            kmb_HSH_reduce(m_pending));
    m_pending = 0;
    m_pending_count = 0;
}

void kxr_DigitHash::add_group(std::uint64_t value, std::uint64_t count) {
    settle();
    const std::uint64_t shift =
        count == m_digits_per_word ? m_word_power : kmb_HSH_pow(m_radix, static_cast<std::int64_t>(count));
    m_hash = kmb_HSH_addmod(kmb_HSH_mulmod(m_hash, shift), kmb_HSH_reduce(value));
}

void kxr_DigitHash::add_words(const std::uint64_t* words, std::uint64_t count) {
    settle();
    // Below this, one chain costs less than the powers that join the lanes.
    constexpr std::uint64_t least_for_lanes = 64;
    constexpr std::uint64_t lanes = 4;
    // With 70 words each lane takes 17, words 0 to 67 together, and the single chain at the end
    // adds words 68 and 69.
    const std::uint64_t stretch = count >= least_for_lanes ? count / lanes : 0;
    if (stretch != 0) {
        // Each lane a Horner chain over its own quarter, the four side by
        // side where one chain waits on every product: the writer hashes
        // every word it writes.
        std::uint64_t lane_hash[lanes] = {};
        for (std::uint64_t i = 0; i < stretch; i++) {
            for (std::uint64_t lane = 0; lane < lanes; lane++) {
                lane_hash[lane] = kmb_HSH_addmod(kmb_HSH_mulmod(lane_hash[lane], m_word_power),
                                                 kmb_HSH_reduce(words[lane * stretch + i]));
            }
        }
        const std::uint64_t shift = kmb_HSH_pow(m_word_power, static_cast<std::int64_t>(stretch));
        for (const std::uint64_t hash : lane_hash) m_hash = kmb_HSH_addmod(kmb_HSH_mulmod(m_hash, shift), hash);
    }
    for (std::uint64_t i = lanes * stretch; i < count; i++) {
        m_hash = kmb_HSH_addmod(kmb_HSH_mulmod(m_hash, m_word_power), kmb_HSH_reduce(words[i]));
    }
}

void kxr_DigitHash::add_digits(const char* digits, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; i++) {
        // A word's worth cannot overflow: 19 decimal digits stay below 10^19, and 16 hexadecimal
        // digits fill the 64 bits exactly.
        m_pending = m_pending * m_radix + static_cast<unsigned char>(digits[i]);
        if (++m_pending_count == m_digits_per_word) {
            m_hash = kmb_HSH_addmod(kmb_HSH_mulmod(m_hash, m_word_power), kmb_HSH_reduce(m_pending));
            m_pending = 0;
            m_pending_count = 0;
        }
    }
}

std::uint64_t kxr_DigitHash::value() {
    settle();
    return m_hash;
}
