#include "kalvex/runtime/base/hash.h"

#include <cstring>

namespace {

constexpr std::uint64_t M = kmb_HSH_modulus;
constexpr std::uint64_t low_32 = 0xFFFFFFFFu;
// Independent Horner chains of the 64-bit word hash.
constexpr std::uint64_t hash_lanes = 8;

// Folds a 128-bit value x = H * 2^64 + L: since 2^61 = 1, x = (L mod 2^61) +
// (x >> 61) (mod M), and x >> 61 = (H << 3) | (L >> 61). For x below 2^122 the
// sum is below 2M and one subtraction reduces it; the values that reach here
// from h * base + w may just exceed 2^122, so a second subtraction covers them.
std::uint64_t reduce(unsigned __int128 x) {
    const auto low = static_cast<std::uint64_t>(x);
    const auto high = static_cast<std::uint64_t>(x >> 64);
    std::uint64_t r = (low & M) + ((high << 3) | (low >> 61));
    if (r >= M) r -= M;
    if (r >= M) r -= M;
    return r;
}

std::uint64_t mulmod(std::uint64_t a, std::uint64_t b) { return reduce(static_cast<unsigned __int128>(a) * b); }

std::uint64_t reduce_word(std::uint64_t w) {
    std::uint64_t r = (w & M) + (w >> 61);
    return r >= M ? r - M : r;
}

// h * 2^32 + w for h < M and a 32-bit w: h * 2^32 = ((h << 32) AND M) + (h >> 29),
// and the sum stays below M + 2^33.
std::uint64_t step_32(std::uint64_t h, std::uint64_t w) {
    std::uint64_t r = ((h << 32) & M) + (h >> 29) + w;
    return r >= M ? r - M : r;
}

// a^e for a reduced a and e >= 0, square-and-multiply from the top bit.
std::uint64_t power(std::uint64_t a, std::uint64_t e) {
    std::uint64_t result = 1;
    for (int bit = 63; bit >= 0; --bit) {
        result = mulmod(result, result);
        if ((e >> bit) & 1) result = mulmod(result, a);
    }
    return result;
}

// The exponent e of 2^e (mod M) that equals 2^(width * k): exponents of 2 count
// modulo 61.
std::uint64_t pow2_words(std::int64_t k, std::int64_t width) {
    std::int64_t exponent = ((k % 61) * (width % 61)) % 61;
    if (exponent < 0) exponent += 61;
    return std::uint64_t{1} << exponent;
}

std::uint64_t fermat_exponent(std::int64_t e) {
    // a^(M - 1) = 1, so exponents count modulo M - 1.
    constexpr std::int64_t order = static_cast<std::int64_t>(M - 1);
    while (e < 0) e += order;
    return static_cast<std::uint64_t>(e);
}

}  // namespace

std::uint64_t kmb_HSH_reduce(std::uint64_t word) { return reduce_word(word); }

std::uint64_t kmb_HSH_mulmod(std::uint64_t a, std::uint64_t b) { return mulmod(a, b); }

std::uint64_t kmb_HSH_hash_c32(const std::uint32_t* words, std::uint64_t n, std::uint64_t start) {
    std::uint64_t h = start;
    for (std::uint64_t i = n; i-- > 0;) h = step_32(h, words[i]);
    return h;
}

std::uint64_t kmb_HSH_hash_c64(const std::uint64_t* words, std::uint64_t n, std::uint64_t start) {
    // The words above the last whole group of lanes, one at a time.
    const std::uint64_t grouped = n / hash_lanes * hash_lanes;
    std::uint64_t h = start;
    for (std::uint64_t i = n; i-- > grouped;) {
        h = step_32(h, words[i] >> 32);
        h = step_32(h, words[i] & low_32);
    }
    if (grouped == 0) return h;
    // Below them, word i goes to lane i mod 8, each lane a Horner chain of
    // its own in the base 2^(64 * 8) = 2^24 (mod M), so the chains run side
    // by side where one chain waits on every step (swap files are checked
    // block by block as they are read, so this runs at disk speed). A lane
    // stays below 2^63 unreduced: ((x << 24) AND M) + (x >> 37) is x * 2^24
    // (mod M) below 2^61 + 2^27, and a word folds to below 2^61 + 8.
    std::uint64_t lane[hash_lanes] = {};
    for (std::uint64_t group = grouped; group > 0;) {
        group -= hash_lanes;
        const std::uint64_t* w = words + group;
        for (std::uint64_t j = 0; j < hash_lanes; ++j) {
            lane[j] = ((lane[j] << 24) & M) + (lane[j] >> 37) + (w[j] & M) + (w[j] >> 61);
        }
    }
    // The value below is the sum of lane j times 2^(64 j) = 8^j; the words
    // above it count 2^(64 * grouped) = 2^(3 * grouped mod 61) times over.
    std::uint64_t low = 0;
    for (std::uint64_t j = hash_lanes; j-- > 0;) low = reduce(static_cast<unsigned __int128>(low) * 8 + lane[j]);
    return reduce(static_cast<unsigned __int128>(h) * (std::uint64_t{1} << (3 * grouped % 61)) + low);
}

std::uint64_t kmb_HSH_hash_base(std::uint32_t base, const std::uint32_t* words, std::uint64_t n, std::uint64_t start) {
    std::uint64_t h = start;
    for (std::uint64_t i = n; i-- > 0;) h = reduce(static_cast<unsigned __int128>(h) * base + words[i]);
    return h;
}

std::uint64_t kmb_HSH_hash_base_r(std::uint64_t base, const std::uint64_t* words, std::uint64_t n,
                                  std::uint64_t start) {
    const std::uint64_t reduced_base = reduce_word(base);
    std::uint64_t h = start;
    for (std::uint64_t i = n; i-- > 0;) h = reduce(static_cast<unsigned __int128>(h) * reduced_base + words[i]);
    return h;
}

std::uint64_t kmb_HSH_pow2_64(std::int64_t k) { return pow2_words(k, 64); }

std::uint64_t kmb_HSH_pow2_32(std::int64_t k) { return pow2_words(k, 32); }

std::uint64_t kmb_HSH_powmod(std::uint32_t a, std::int64_t e) { return power(a, fermat_exponent(e)); }

std::uint64_t kmb_HSH_pow(std::uint64_t a, std::int64_t e) { return power(reduce_word(a), fermat_exponent(e)); }

void kmb_HSH_hash_c32_task(kmb_Thread& thread) {
    auto& args = *static_cast<kmb_HSH_c32_args*>(thread.data);
    args.result = kmb_HSH_hash_c32(args.words, args.n, args.start);
    thread.done = 1;
}

void kmb_HSH_hash_c64_task(kmb_Thread& thread) {
    auto& args = *static_cast<kmb_HSH_c64_args*>(thread.data);
    args.result = kmb_HSH_hash_c64(args.words, args.n, args.start);
    thread.done = 1;
}

void kmb_HSH_hash_base_task(kmb_Thread& thread) {
    auto& args = *static_cast<kmb_HSH_base_args*>(thread.data);
    args.result = kmb_HSH_hash_base(args.base, args.words, args.n, args.start);
    thread.done = 1;
}

void kmb_HSH_hash_base_r_task(kmb_Thread& thread) {
    auto& args = *static_cast<kmb_HSH_base_r_args*>(thread.data);
    args.result = kmb_HSH_hash_base_r(args.base, args.words, args.n, args.start);
    thread.done = 1;
}

namespace {

constexpr std::uint32_t sha256_round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::uint32_t sha256_initial_state[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr std::uint64_t sha256_block_bytes = 64;

std::uint32_t rotate_right(std::uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

void sha256_compress(std::uint32_t state[8], const unsigned char block[sha256_block_bytes]) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
               std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + sha256_round_constants[i] + w[i];
        const std::uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

void kmb_SHA256(const void* bytes, std::uint64_t bits, std::uint32_t state[8]) {
    const auto* message = static_cast<const unsigned char*>(bytes);
    std::memcpy(state, sha256_initial_state, sizeof(sha256_initial_state));
    const std::uint64_t whole_bytes = bits / 8;
    const unsigned spare_bits = static_cast<unsigned>(bits % 8);
    std::uint64_t offset = 0;
    for (; offset + sha256_block_bytes <= whole_bytes; offset += sha256_block_bytes) {
        sha256_compress(state, message + offset);
    }
    // The tail: the remaining whole bytes, the message's last bits followed by
    // the 1 bit, zeros, and the 64-bit big-endian bit length, in one block or,
    // when fewer than 65 bits are left for the 1 bit and the length, in two.
    unsigned char tail[2 * sha256_block_bytes] = {};
    const std::uint64_t tail_bytes = whole_bytes - offset;
    std::memcpy(tail, message + offset, tail_bytes);
    const unsigned char kept_bits =
        spare_bits == 0 ? 0 : static_cast<unsigned char>(message[whole_bytes] & (0xFF << (8 - spare_bits)));
    tail[tail_bytes] = static_cast<unsigned char>(kept_bits | (0x80 >> spare_bits));
    const std::uint64_t blocks = tail_bytes + 1 + 8 <= sha256_block_bytes ? 1 : 2;
    unsigned char* length_field = tail + blocks * sha256_block_bytes - 8;
    for (int i = 0; i < 8; ++i) length_field[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    for (std::uint64_t block = 0; block < blocks; ++block) sha256_compress(state, tail + block * sha256_block_bytes);
}

void kmb_SHA256_hex(const void* bytes, std::uint64_t bits, char text[65]) {
    static constexpr char digits[] = "0123456789abcdef";
    std::uint32_t state[8];
    kmb_SHA256(bytes, bits, state);
    for (int word = 0; word < 8; ++word) {
        for (int nibble = 0; nibble < 8; ++nibble) {
            text[8 * word + nibble] = digits[(state[word] >> (28 - 4 * nibble)) & 0xF];
        }
    }
    text[64] = '\0';
}
