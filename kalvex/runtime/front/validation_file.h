// The validation file of a finished computation and the Benchmark Validator
// that reads it back.
//
// The file is UTF-16 text (byte-order mark, CR LF lines) naming the machine,
// the settings, the times, the last digits, digit statistics, the residue of
// the result and the event log, ending with a "----" line and a "Checksum:"
// line. The checksum carries the two times of the run, masked by the SHA-256
// of the text before it and a fresh salt, so that the validator can tell an
// edited file from one the program wrote and show the times it measured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kalvex/constants/computation.h"

// The shared constants of the seal: a 61-bit prime above 2^60 (every 60-bit
// value is a residue) and a base it does not divide.
inline constexpr std::uint64_t kxr_seal_modulus = (std::uint64_t{1} << 61) - 1;
inline constexpr std::uint64_t kxr_seal_base = 3;
inline constexpr const char* kxr_validation_version = "1.2";

class kxr_ValidationFile {
public:
    // uninterrupted: the run was not resumed from a checkpoint.
    void build(const kxr_Computation& computation, bool uninterrupted);
    void write();

    // Seals a text that ends with the "----" line.
    static void append_checksum(std::wstring& text, const kxr_Computation& computation);
    // 1 failed, 0 passed, -1 unable to validate.
    static int timer_check(const std::vector<kxr_ClockSample>& samples, const kxr_Computation& computation);
    // The user-name line from the "Username.txt" units.
    static std::wstring user_name(const std::u16string& units);

    // Main-menu entry 4.
    static void menu_validate();
    static void verify(const std::wstring& file_name);

    std::u16string text;
    std::string name_short;
    std::uint64_t dec = 0;
};

// Seals from salt and times: the checksum's 64 lower-case hexadecimal
// characters for a digest of the sealed text, the salts (their low 60 bits are
// used) and the two single-precision patterns.
std::string kxr_seal(const std::uint64_t digest[4], std::uint64_t salt1, std::uint64_t salt2,
                     std::uint32_t computation_seconds, std::uint32_t total_seconds);
// The digest of 16-bit units as four 64-bit words.
void kxr_seal_digest(const std::u16string& units, std::uint64_t digest[4]);
// Opens a seal against the digest: false when the text does not match or the
// checksum is not one the seal writes (64 lower-case hexadecimal digits, each
// half giving back a 32-bit time); otherwise the two times.
bool kxr_unseal(const std::string& checksum, const std::uint64_t digest[4], float& computation_seconds,
                float& total_seconds);
