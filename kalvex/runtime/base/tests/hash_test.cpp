/*
 * Checks residues modulo 2^61 - 1 and SHA-256 digests against answers worked out separately.
 * Expected residues come from slow helpers built on the 128-bit remainder operator, fed with
 * seeded random words mixed with values around the modulus and 2^64, so a run can be repeated
 * exactly. The in-memory array hashes are compared with those helpers. The piecewise, file and
 * threaded forms are then compared with the in-memory hashes, so their tests rely on the first
 * ones holding. The SHA-256 tests compare digests with fixed strings and words.
 */
#include "kalvex/runtime/base/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The expected values 7, 8, 2^58 and 2^29 further down hold only for the modulus 2^61 - 1.
constexpr std::uint64_t M = kmb_HSH_modulus;

// The value of a little-endian word array modulo M by Horner's rule with the
// hardware's 128-bit remainder: no folding, no shortcut of 2^61 = 1.
template <class Word>
std::uint64_t residue_by_division(const Word* words, std::size_t n, unsigned __int128 base, std::uint64_t start) {
    // With n = 0 the start comes back unreduced, so callers pass a start below M.
    unsigned __int128 h = start;
    // Runs from the top word down, since word i carries the weight base^i. Reducing the base first
    // keeps the product below 2^122 once h is below M, so adding a 64-bit word cannot overflow 128
    // bits.
    for (std::size_t i = n; i-- > 0;) h = (h * (base % M) + words[i]) % M;
    return static_cast<std::uint64_t>(h);
}

// 2^64 does not fit in 64 bits, which is why the helper above takes its base as a 128-bit value.
constexpr unsigned __int128 base_64 = static_cast<unsigned __int128>(1) << 64;

// a^e modulo M by repeated multiplication with the 128-bit remainder.
std::uint64_t power_by_division(std::uint64_t a, std::uint64_t e) {
    // Takes e multiplications, so callers keep e small or reduce it first. An exponent of 0 gives
    // 1 for every a, including 0.
    unsigned __int128 result = 1;
    for (std::uint64_t i = 0; i < e; ++i) result = result * (a % M) % M;
    return static_cast<std::uint64_t>(result);
}

// The same memory read as 32-bit words, low half first.
std::vector<std::uint32_t> halves_of(const std::vector<std::uint64_t>& words) {
    // The split is by value, not by copying bytes: 2^32 + 1 becomes {1, 1}. The result has twice
    // as many elements as the input, hence the 2 * n passed along with it.
    std::vector<std::uint32_t> halves;
    for (std::uint64_t w : words) {
        halves.push_back(static_cast<std::uint32_t>(w));
        halves.push_back(static_cast<std::uint32_t>(w >> 32));
    }
    return halves;
}

std::vector<std::uint64_t> awkward_words(std::size_t n, std::mt19937_64& random) {
    // Words at and around M and 2^64 as well as random ones.
    const std::uint64_t special[] = {0, 1, M - 1, M, M + 1, 2 * M, ~std::uint64_t{0}, std::uint64_t{1} << 63};
    std::vector<std::uint64_t> words(n);
    // Indexes 0, 3, 6 and so on get a special value, so even a one-word array holds an edge case.
    // The 8 must match the number of entries in the table above.
    for (std::size_t i = 0; i < n; ++i) words[i] = i % 3 == 0 ? special[random() % 8] : random();
    return words;
}

TEST(HashResidues, WordArraysMatchDivision) {
    std::mt19937_64 random(1124);
    // The lengths include the empty array, where the result is just the start, and neighbours such
    // as 7, 8, 9 and 10, where a loop that handles several words per step would change its path.
    for (std::size_t n : {0, 1, 2, 3, 7, 8, 9, 10, 16, 100, 1000, 4096}) {
        for (std::uint64_t start : {std::uint64_t{0}, std::uint64_t{1}, M - 1, random() % M}) {
            SCOPED_TRACE("n=" + std::to_string(n) + " start=" + std::to_string(start));
            const std::vector<std::uint64_t> words = awkward_words(n, random);
            EXPECT_EQ(kmb_HSH_hash_c64(words.data(), n, start), residue_by_division(words.data(), n, base_64, start));

            const std::vector<std::uint32_t> halves = halves_of(words);
            EXPECT_EQ(kmb_HSH_hash_c32(halves.data(), 2 * n, start),
                      residue_by_division(halves.data(), 2 * n, std::uint64_t{1} << 32, start));
            // Both hashes see the same number cut into different digits, so they must agree: a low
            // and a high half together weigh low + 2^32 * high.
            EXPECT_EQ(kmb_HSH_hash_c32(halves.data(), 2 * n, start), kmb_HSH_hash_c64(words.data(), n, start));

            for (std::uint32_t base : {2u, 10u, 1000000000u, 0xFFFFFFFFu}) {
                EXPECT_EQ(kmb_HSH_hash_base(base, halves.data(), 2 * n, start),
                          residue_by_division(halves.data(), 2 * n, base, start));
            }
            // These bases reach past the modulus and so need reducing. M acts as 0, which leaves
            // only word 0 for a non-empty array; M + 5 acts as 5, and 2^64 - 1 acts as 7.
            for (std::uint64_t base : {std::uint64_t{10000000000000000000u}, M - 1, M, M + 5, ~std::uint64_t{0}}) {
                EXPECT_EQ(kmb_HSH_hash_base_r(base, words.data(), n, start),
                          residue_by_division(words.data(), n, base, start));
            }
        }
    }
}

TEST(HashResidues, ResidueArithmeticMatchesDivision) {
    std::mt19937_64 random(1128);
    const std::uint64_t residues[] = {0, 1, 2, M - 2, M - 1, random() % M, random() % M};
    for (std::uint64_t a : residues) {
        for (std::uint64_t b : residues) {
            SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
            EXPECT_EQ(kmb_HSH_addmod(a, b), (static_cast<unsigned __int128>(a) + b) % M);
            // Adding M before subtracting keeps the unsigned expectation from wrapping: a = 0 and
            // b = 1 give M - 1.
            EXPECT_EQ(kmb_HSH_submod(a, b), (static_cast<unsigned __int128>(a) + M - b) % M);
            EXPECT_EQ(kmb_HSH_mulmod(a, b), static_cast<unsigned __int128>(a) * b % M);
        }
    }
    // Unlike the operands above, these inputs may be any 64-bit word. M and 2 * M must come out as
    // 0, so a result that is merely congruent, such as M itself, fails.
    for (std::uint64_t w : {std::uint64_t{0}, M - 1, M, 2 * M, ~std::uint64_t{0}, random()}) {
        EXPECT_EQ(kmb_HSH_reduce(w), w % M) << w;
    }
}

TEST(HashResidues, KnownValues) {
    const std::uint64_t top = ~std::uint64_t{0};
    // 2^64 - 1 is 8 * 2^61 - 1, and with 2^61 = 1 that leaves 8 - 1 = 7.
    EXPECT_EQ(kmb_HSH_hash_c64(&top, 1), 7u);
    const std::uint32_t two_words[] = {1, 1};
    const std::uint64_t one_word = (std::uint64_t{1} << 32) + 1;
    // 1 + 1 * 2^32 = 4294967297 is already below M, so it comes back unchanged.
    EXPECT_EQ(kmb_HSH_hash_c32(two_words, 2), 4294967297u);
    EXPECT_EQ(kmb_HSH_hash_c64(&one_word, 1), 4294967297u);
}

TEST(HashResidues, PiecesFromTheTopEqualTheWhole) {
    std::mt19937_64 random(1125);
    const std::vector<std::uint64_t> words = awkward_words(50, random);
    const std::uint64_t whole = kmb_HSH_hash_c64(words.data(), 50);
    for (std::size_t cut : {1, 17, 49}) {
        // The residue of the upper words becomes the start for the lower ones, which is how
        // Horner's rule continues. Hashing the pieces in the other order would give them the wrong
        // weights.
        const std::uint64_t top = kmb_HSH_hash_c64(words.data() + cut, 50 - cut);
        EXPECT_EQ(kmb_HSH_hash_c64(words.data(), cut, top), whole) << cut;
    }
}

TEST(HashPowers, WordWeightsAndTheirInverses) {
    EXPECT_EQ(kmb_HSH_pow2_64(0), 1u);
    EXPECT_EQ(kmb_HSH_pow2_64(1), 8u);
    // 2^64 is 8, and 8 * 2^58 = 2^61 = 1, so 2^58 is the inverse. In the same way 2^32 * 2^29 = 1
    // gives the 32-bit value below.
    EXPECT_EQ(kmb_HSH_pow2_64(-1), std::uint64_t{1} << 58);
    EXPECT_EQ(kmb_HSH_pow2_32(1), std::uint64_t{1} << 32);
    EXPECT_EQ(kmb_HSH_pow2_32(-1), std::uint64_t{1} << 29);
    for (std::int64_t k : {std::int64_t{1}, std::int64_t{2}, std::int64_t{7}, std::int64_t{61}, std::int64_t{1000},
                           std::int64_t{123456789}}) {
        SCOPED_TRACE(k);
        // 2^61 = 1, so 8 has order 61 and 8^k needs only k mod 61 multiplications.
        EXPECT_EQ(kmb_HSH_pow2_64(k), power_by_division(8, static_cast<std::uint64_t>(k) % 61));
        // An inverse is checked by multiplying back to 1, which needs no second way of computing
        // it.
        EXPECT_EQ(static_cast<unsigned __int128>(kmb_HSH_pow2_64(k)) * kmb_HSH_pow2_64(-k) % M, 1u);
        EXPECT_EQ(static_cast<unsigned __int128>(kmb_HSH_pow2_32(k)) * kmb_HSH_pow2_32(-k) % M, 1u);
        EXPECT_EQ(kmb_HSH_pow2_64(k), kmb_HSH_pow(2, 64 * k));
        EXPECT_EQ(kmb_HSH_pow2_32(k), kmb_HSH_powmod(2, 32 * k));
    }
}

TEST(HashPowers, PowersMatchRepeatedMultiplication) {
    for (std::uint32_t a : {0u, 1u, 2u, 10u, 0xFFFFFFFFu}) {
        for (std::int64_t e : {0, 1, 2, 3, 19, 64, 100}) {
            SCOPED_TRACE(std::to_string(a) + "^" + std::to_string(e));
            // The pair a = 0, e = 0 is among the cases and is expected to give 1.
            EXPECT_EQ(kmb_HSH_powmod(a, e), power_by_division(a, static_cast<std::uint64_t>(e)));
        }
    }
    // These bases are not residues yet: M gives 0, M + 3 gives 3^5 = 243, and 2^64 - 1 gives 7^5 =
    // 16807.
    for (std::uint64_t a : {M, M + 3, ~std::uint64_t{0}}) {
        EXPECT_EQ(kmb_HSH_pow(a, 5), power_by_division(a, 5));
    }
}

TEST(HashPowers, NegativeExponentsGiveInverses) {
    // Zero is left out because it has no inverse. The other bases here are non-zero modulo the
    // prime M, so each has one.
    for (std::uint32_t a : {2u, 3u, 10u, 1000000007u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(static_cast<unsigned __int128>(kmb_HSH_powmod(a, -1)) * a % M, 1u);
        EXPECT_EQ(static_cast<unsigned __int128>(kmb_HSH_powmod(a, -19)) * kmb_HSH_powmod(a, 19) % M, 1u);
    }
    // The base 2^64 - 1 reduces to 7, so its inverse times 7 must be 1.
    EXPECT_EQ(static_cast<unsigned __int128>(kmb_HSH_pow(~std::uint64_t{0}, -1)) * 7 % M, 1u);
}

// A swap file stand-in: the words live in memory and every read is logged.
struct FileOfWords {
    struct Read {
        std::uint64_t position;
        std::uint64_t bytes;
    };
    // Positions are byte offsets into contents. The two expectations pin down the request shape
    // the file hashes must use: one contiguous piece per call, with the stride equal to its
    // length.
    void read(std::uint64_t position, std::uint64_t stride, std::uint64_t bytes, std::uint64_t count, void* to) {
        EXPECT_EQ(stride, bytes);
        EXPECT_EQ(count, 1u);
        std::memcpy(to, contents.data() + position, bytes);
        reads.push_back({position, bytes});
    }
    std::vector<unsigned char> contents;
    std::vector<Read> reads;
};

TEST(HashFiles, EveryBufferSizeGivesTheResidueInMemory) {
    std::mt19937_64 random(1126);
    const std::vector<std::uint64_t> words = awkward_words(37, random);
    FileOfWords file;
    constexpr std::uint64_t word_zero_at = 24;  // bytes before the array
    const auto* bytes = reinterpret_cast<const unsigned char*>(words.data());
    // The filler is non-zero, so reading from byte 0 instead of byte 24 would bring foreign words
    // into the residue. The array itself fills bytes 24 to 319.
    file.contents.assign(word_zero_at, 0xEE);
    file.contents.insert(file.contents.end(), bytes, bytes + 8 * words.size());
    const std::vector<std::uint32_t> halves = halves_of(words);

    // The sizes cover one word at a time, chunks that do not divide 37 evenly, one word short of
    // the array, an exact fit and a buffer with room to spare.
    for (std::uint64_t buffer_words : {1, 5, 36, 37, 64}) {
        SCOPED_TRACE(buffer_words);
        std::vector<std::uint64_t> buffer(buffer_words);
        std::vector<std::uint32_t> buffer32(buffer_words);
        // The log must be emptied here, because the three later file hashes of the previous round
        // have added their reads to it. The order checks below look only at the first hash of a
        // round.
        file.reads.clear();
        EXPECT_EQ(kmb_HSH_hash_file_c64(file, word_zero_at, 37, 9, buffer.data(), buffer_words),
                  kmb_HSH_hash_c64(words.data(), 37, 9));
        // One pass, top chunk first: each read starts below the one before.
        for (std::size_t i = 1; i < file.reads.size(); ++i) {
            EXPECT_LT(file.reads[i].position, file.reads[i - 1].position);
        }
        EXPECT_EQ(file.reads.back().position, word_zero_at);
        EXPECT_EQ(kmb_HSH_hash_file_base_r(1000, file, word_zero_at, 37, 0, buffer.data(), buffer_words),
                  kmb_HSH_hash_base_r(1000, words.data(), 37, 0));
        // The buffer size counts elements, so the 32-bit buffer holds half as many bytes, and the
        // 37 words are 74 halves.
        EXPECT_EQ(kmb_HSH_hash_file_c32(file, word_zero_at, 74, 0, buffer32.data(), buffer_words),
                  kmb_HSH_hash_c32(halves.data(), 74, 0));
        EXPECT_EQ(kmb_HSH_hash_file_base(10, file, word_zero_at, 74, 3, buffer32.data(), buffer_words),
                  kmb_HSH_hash_base(10, halves.data(), 74, 3));
    }
}

TEST(HashTasks, ForkedResiduesMatchTheDirectOnes) {
    std::mt19937_64 random(1127);
    const std::vector<std::uint64_t> words = awkward_words(20, random);
    const std::vector<std::uint32_t> halves = halves_of(words);
    // The last field starts at 0 and receives the result; the one before it is the start. The four
    // starts differ, so a task that picked up another's arguments would most likely give a wrong
    // residue.
    kmb_HSH_c32_args c32{halves.data(), 40, 5, 0};
    kmb_HSH_c64_args c64{words.data(), 20, 6, 0};
    kmb_HSH_base_args base{10, halves.data(), 40, 7, 0};
    kmb_HSH_base_r_args base_r{1000, words.data(), 20, 8, 0};
    kmb_Thread threads[4];
    kmb_THR_fork(threads[0], kmb_HSH_hash_c32_task, &c32);
    kmb_THR_fork(threads[1], kmb_HSH_hash_c64_task, &c64);
    kmb_THR_fork(threads[2], kmb_HSH_hash_base_task, &base);
    kmb_THR_fork(threads[3], kmb_HSH_hash_base_r_task, &base_r);
    // The argument blocks live on this stack frame and the tasks write into them, so every thread
    // must be waited for before any result is read.
    for (kmb_Thread& thread : threads) kmb_THR_wait(thread);
    for (const kmb_Thread& thread : threads) EXPECT_EQ(thread.done, 1u);
    EXPECT_EQ(c32.result, kmb_HSH_hash_c32(halves.data(), 40, 5));
    EXPECT_EQ(c64.result, kmb_HSH_hash_c64(words.data(), 20, 6));
    EXPECT_EQ(base.result, kmb_HSH_hash_base(10, halves.data(), 40, 7));
    EXPECT_EQ(base_r.result, kmb_HSH_hash_base_r(1000, words.data(), 20, 8));
}

std::string sha256_hex(const std::string& message) {
    char text[65];
    // Filling the buffer first makes the terminator check below meaningful: a zero at text[64]
    // must have been written by the call, after the 64 hex digits.
    std::memset(text, 'x', sizeof(text));
    // The length is given in bits, hence the factor 8.
    kmb_SHA256_hex(message.data(), 8 * message.size(), text);
    EXPECT_EQ(text[64], '\0');
    return std::string(text);
}

TEST(Sha256, FipsTestVectors) {
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // These 56 bytes leave no room for the 9 bytes of padding marker and length in a 64-byte
    // block, so a second block is needed.
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(
        sha256_hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopq"
                   "rsmnopqrstnopqrstu"),
        "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    // A million bytes are exactly 15625 blocks of 64, so the padding fills a block of its own.
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, LengthsAroundTheLastBlock) {
    // Runs of 'a' whose padding fits in one block (55), just does not (56, 57,
    // 63), or starts a fresh block (64 and up); digests from an independent tool.
    struct Case {
        std::size_t length;
        const char* digest;
    };
    // The marker byte and the 8-byte length need 9 bytes: 55 + 9 = 64 just fits. The pair 119 and
    // 120 repeats that boundary one block later, as 119 + 9 = 128.
    const Case cases[] = {
        {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {57, "f13b2d724659eb3bf47f2dd6af1accc87b81f09f59f2b75e5c0bed6589dfe8c6"},
        {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {119, "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {120, "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const Case& c : cases) EXPECT_EQ(sha256_hex(std::string(c.length, 'a')), c.digest) << c.length;
}

TEST(Sha256, StateWordsAreTheDigestInOrder) {
    std::uint32_t state[8];
    // 24 bits are the three bytes of "abc". The state words are plain integers whose hex digits
    // read in digest order, with no byte swapping for the host.
    kmb_SHA256("abc", 24, state);
    EXPECT_EQ(state[0], 0xba7816bfu);
    EXPECT_EQ(state[7], 0xf20015adu);
}

}  // namespace
