// Residues modulo the Mersenne prime M = 2^61 - 1 and SHA-256.
//
// The residue is a ring map from the integers, so big products, series merges
// and radix conversions can be checked by doing the same operation on residues.
// Word arrays are little-endian (word 0 least significant). Hashing runs from
// the top word down (Horner's rule), starting from a given residue: the result
// is (start * B^n + value) mod M, so an array can be hashed in pieces from its
// most significant end, each piece's result being the next piece's start.
// Since 2^61 = 1 (mod M): 2^64 = 8, and 2^32 and 2^64 have the inverses 2^29
// and 2^58.
#pragma once

#include <cstdint>

#include "kalvex/runtime/base/threads.h"

inline constexpr std::uint64_t kmb_HSH_modulus = (std::uint64_t{1} << 61) - 1;

// Arithmetic on residues in [0, M - 1], for the checks built on them: a word
// reduced modulo M, and the sum, difference and product of two residues.
std::uint64_t kmb_HSH_reduce(std::uint64_t word);
inline std::uint64_t kmb_HSH_addmod(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    return sum >= kmb_HSH_modulus ? sum - kmb_HSH_modulus : sum;
}
inline std::uint64_t kmb_HSH_submod(std::uint64_t a, std::uint64_t b) {
    return a >= b ? a - b : a + kmb_HSH_modulus - b;
}
std::uint64_t kmb_HSH_mulmod(std::uint64_t a, std::uint64_t b);

// Words of 32 bits (B = 2^32) and of 64 bits (B = 2^64).
std::uint64_t kmb_HSH_hash_c32(const std::uint32_t* words, std::uint64_t n, std::uint64_t start = 0);
std::uint64_t kmb_HSH_hash_c64(const std::uint64_t* words, std::uint64_t n, std::uint64_t start = 0);
// Words that are digits in another base: 32-bit words in a 32-bit base, and
// 64-bit words in a 64-bit base (reduced modulo M first).
std::uint64_t kmb_HSH_hash_base(std::uint32_t base, const std::uint32_t* words, std::uint64_t n,
                                std::uint64_t start = 0);
std::uint64_t kmb_HSH_hash_base_r(std::uint64_t base, const std::uint64_t* words, std::uint64_t n,
                                  std::uint64_t start = 0);

// 2^(64k) and 2^(32k) modulo M for a signed word shift k (inverse powers for k < 0).
std::uint64_t kmb_HSH_pow2_64(std::int64_t k);
std::uint64_t kmb_HSH_pow2_32(std::int64_t k);
// a^e modulo M; a negative e is taken modulo M - 1 (Fermat), giving the inverse
// power; e = 0 gives 1.
std::uint64_t kmb_HSH_powmod(std::uint32_t a, std::int64_t e);
// The same for a 64-bit a, reduced modulo M first.
std::uint64_t kmb_HSH_pow(std::uint64_t a, std::int64_t e);

// Residues of arrays stored in a swap file, equal to the RAM forms on the same
// words. The array is read from its top, one buffer of buffer_words words at a
// time, so Horner's rule needs a single pass: while more than a buffer remains
// the topmost remaining buffer-length chunk is read and hashed, then the bottom
// chunk. position is the byte position of word 0. File is the swap-file type,
// whose read(position, stride, bytes, count, buffer) reads count blocks.
template <class Word, class File, class HashPiece>
std::uint64_t kmb_HSH_hash_file_pieces(File& file, std::uint64_t position, std::uint64_t n, std::uint64_t start,
                                       Word* buffer, std::uint64_t buffer_words, HashPiece hash_piece) {
    std::uint64_t hash = start;
    while (n > buffer_words) {
        n -= buffer_words;
        const std::uint64_t bytes = buffer_words * sizeof(Word);
        file.read(position + n * sizeof(Word), bytes, bytes, 1, buffer);
        hash = hash_piece(buffer, buffer_words, hash);
    }
    if (n > 0) {
        const std::uint64_t bytes = n * sizeof(Word);
        file.read(position, bytes, bytes, 1, buffer);
        hash = hash_piece(buffer, n, hash);
    }
    return hash;
}

template <class File>
std::uint64_t kmb_HSH_hash_file_c32(File& file, std::uint64_t position, std::uint64_t n, std::uint64_t start,
                                    std::uint32_t* buffer, std::uint64_t buffer_words) {
    return kmb_HSH_hash_file_pieces(file, position, n, start, buffer, buffer_words,
                                    [](const std::uint32_t* words, std::uint64_t count, std::uint64_t h) {
                                        return kmb_HSH_hash_c32(words, count, h);
                                    });
}

template <class File>
std::uint64_t kmb_HSH_hash_file_c64(File& file, std::uint64_t position, std::uint64_t n, std::uint64_t start,
                                    std::uint64_t* buffer, std::uint64_t buffer_words) {
    return kmb_HSH_hash_file_pieces(file, position, n, start, buffer, buffer_words,
                                    [](const std::uint64_t* words, std::uint64_t count, std::uint64_t h) {
                                        return kmb_HSH_hash_c64(words, count, h);
                                    });
}

template <class File>
std::uint64_t kmb_HSH_hash_file_base(std::uint32_t base, File& file, std::uint64_t position, std::uint64_t n,
                                     std::uint64_t start, std::uint32_t* buffer, std::uint64_t buffer_words) {
    return kmb_HSH_hash_file_pieces(file, position, n, start, buffer, buffer_words,
                                    [base](const std::uint32_t* words, std::uint64_t count, std::uint64_t h) {
                                        return kmb_HSH_hash_base(base, words, count, h);
                                    });
}

template <class File>
std::uint64_t kmb_HSH_hash_file_base_r(std::uint64_t base, File& file, std::uint64_t position, std::uint64_t n,
                                       std::uint64_t start, std::uint64_t* buffer, std::uint64_t buffer_words) {
    return kmb_HSH_hash_file_pieces(file, position, n, start, buffer, buffer_words,
                                    [base](const std::uint64_t* words, std::uint64_t count, std::uint64_t h) {
                                        return kmb_HSH_hash_base_r(base, words, count, h);
                                    });
}

// Task bodies for kmb_THR_fork: the thread record's data points to the argument
// record; the task stores the residue in result and sets the done flag.
struct kmb_HSH_c32_args {
    const std::uint32_t* words;
    std::uint64_t n;
    std::uint64_t start;
    std::uint64_t result;
};
struct kmb_HSH_c64_args {
    const std::uint64_t* words;
    std::uint64_t n;
    std::uint64_t start;
    std::uint64_t result;
};
struct kmb_HSH_base_args {
    std::uint32_t base;
    const std::uint32_t* words;
    std::uint64_t n;
    std::uint64_t start;
    std::uint64_t result;
};
struct kmb_HSH_base_r_args {
    std::uint64_t base;
    const std::uint64_t* words;
    std::uint64_t n;
    std::uint64_t start;
    std::uint64_t result;
};
void kmb_HSH_hash_c32_task(kmb_Thread& thread);
void kmb_HSH_hash_c64_task(kmb_Thread& thread);
void kmb_HSH_hash_base_task(kmb_Thread& thread);
void kmb_HSH_hash_base_r_task(kmb_Thread& thread);

// SHA-256 (FIPS 180-4) of the first bits bits of bytes: the eight state words
// h0 to h7, and the lower-case hexadecimal digest (64 characters and a zero
// byte into a 65-byte text).
void kmb_SHA256(const void* bytes, std::uint64_t bits, std::uint32_t state[8]);
void kmb_SHA256_hex(const void* bytes, std::uint64_t bits, char text[65]);
