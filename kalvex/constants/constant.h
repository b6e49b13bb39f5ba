// The constants kalvex computes. Every constant is an object of a class derived
// from kxr_Constant; the settings record owns one at a time and talks to it only
// through its virtual operations: names and colour for menus and files, the
// algorithms it offers, its memory needs in RAM and in swap mode, the
// computation itself, and a hook that adapts the object to a new size.
//
// The slot order of the operations is part of the interface:
//   0, 1  destructors
//   2     get_max_digits              8   get_algorithm_descriptions
//   3     get_color                   9   get_memory_B
//   4     get_name_short             10   get_memory_S
//   5     get_name                   11   run_B
//   6     get_algorithm_names_short  12   run_S
//   7     get_algorithm_names        13   check_parameter
//
// Texts are narrow. A words argument is the computation size in 64-bit words.
// The memory estimates live in memory_model.cpp, the RAM runs in
// ram_drivers.cpp and ram_series_*.cpp, the swap runs in swap_drivers.cpp and
// swap_series_*.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "kalvex/bignum/words.h"
#include "kalvex/constants/logn_generator.h"

class kxr_Computation;

class kxr_Constant {
public:
    explicit kxr_Constant(std::int32_t algorithm_count) : algorithm_count(algorithm_count) {}
    kxr_Constant(const kxr_Constant&) = delete;
    kxr_Constant& operator=(const kxr_Constant&) = delete;

    // Slots 0 and 1: nothing to clean up beyond the object.
    virtual ~kxr_Constant() = default;

    // Slot 2: the largest decimal digit count accepted.
    virtual km_u64 get_max_digits() const;
    // Slot 3: the colour letter (kmb_CON_set_colour) of the constant's name.
    virtual char get_color() const;
    // Slot 4.
    virtual std::string get_name_short() const = 0;
    // Slot 5: by default the short name.
    virtual std::string get_name() const;
    // Slot 6.
    virtual std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const = 0;
    // Slot 7: by default the short algorithm name.
    virtual std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const;
    // Slot 8: by default the algorithm name; may span several lines.
    virtual std::string get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const;

    // Slot 9: working memory of a RAM computation. With words = 0 it only
    // answers whether the algorithm is offered in RAM mode; with words > 0 it
    // writes the estimate and returns true.
    virtual bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                              km_u64& memory) const;
    // Slot 10: memory and disk of a swap-mode computation under a memory budget
    // and an I/O size; words = 0 as above.
    virtual bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                              km_u64 threads, km_u64& memory, km_u64& disk) const;
    // Slot 11: computes the constant in RAM.
    virtual void run_B(std::int32_t algorithm, kxr_Computation& computation);
    // Slot 12: computes the constant in swap mode.
    virtual void run_S(std::int32_t algorithm, kxr_Computation& computation);
    // Slot 13: called with the new word count after every change of the size.
    virtual void check_parameter(km_u64 words);

    // Valid algorithm indices are 0 to algorithm_count - 1.
    std::int32_t algorithm_count;

protected:
    // The query form (words = 0) of slots 9 and 10.
    bool offers(std::int32_t algorithm) const { return algorithm >= 0 && algorithm < algorithm_count; }
};

class kxr_Constant_Sqrt : public kxr_Constant {
public:
    explicit kxr_Constant_Sqrt(km_u64 n) : kxr_Constant(1), n(n) {}

    char get_color() const override;
    std::string get_name_short() const override;
    // The one algorithm answers to every index.
    std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const override;
    bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                      km_u64& memory) const override;
    bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                      km_u64 threads, km_u64& memory, km_u64& disk) const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;

    km_u64 n;  // 0 for the golden ratio
};

class kxr_Constant_GoldenRatio final : public kxr_Constant_Sqrt {
public:
    kxr_Constant_GoldenRatio() : kxr_Constant_Sqrt(0) {}

    std::string get_name_short() const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;
};

class kxr_Constant_E final : public kxr_Constant {
public:
    kxr_Constant_E() : kxr_Constant(2) {}

    std::string get_name_short() const override;
    std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const override;
    bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                      km_u64& memory) const override;
    bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                      km_u64 threads, km_u64& memory, km_u64& disk) const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;
};

class kxr_Constant_Pi final : public kxr_Constant {
public:
    kxr_Constant_Pi() : kxr_Constant(2) {}

    std::string get_name_short() const override;
    std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const override;
    bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                      km_u64& memory) const override;
    bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                      km_u64 threads, km_u64& memory, km_u64& disk) const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;
};

class kxr_Constant_ArcCoth final : public kxr_Constant {
public:
    explicit kxr_Constant_ArcCoth(km_u64 n) : kxr_Constant(1), n(n) {}

    std::string get_name_short() const override;
    // The one algorithm answers to every index.
    std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const override;
    bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                      km_u64& memory) const override;
    bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                      km_u64 threads, km_u64& memory, km_u64& disk) const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;

    km_u64 n;
};

class kxr_Constant_Log final : public kxr_Constant {
public:
    // Stops with "Parameter out of range" unless 2 <= n <= 2^31 - 1, then
    // generates both formulas for the size.
    kxr_Constant_Log(km_u64 n, km_u64 words);

    std::string get_name_short() const override;
    std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const override;
    // "Primary Machin-like Formula (" count " terms)" and the secondary.
    std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const override;
    // The chosen formula with its cost.
    std::string get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const override;
    bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                      km_u64& memory) const override;
    bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                      km_u64 threads, km_u64& memory, km_u64& disk) const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;
    // Checks n again and regenerates both formulas for the new size.
    void check_parameter(km_u64 words) override;

    // The formula of an algorithm: 0 primary, 1 secondary.
    const kxr_LogTermList& formula(std::int32_t algorithm) const { return formulas[algorithm == 1 ? 1 : 0]; }

    km_u64 n;
    kxr_LogTermList formulas[2];  // primary, secondary
};

class kxr_Constant_Zeta3 final : public kxr_Constant {
public:
    kxr_Constant_Zeta3() : kxr_Constant(2) {}

    std::string get_name_short() const override;
    std::string get_name() const override;
    std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const override;
    bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                      km_u64& memory) const override;
    bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                      km_u64 threads, km_u64& memory, km_u64& disk) const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;
};

class kxr_Constant_Lemniscate final : public kxr_Constant {
public:
    kxr_Constant_Lemniscate() : kxr_Constant(2) {}

    std::string get_name_short() const override;
    std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const override;
    bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                      km_u64& memory) const override;
    bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                      km_u64 threads, km_u64& memory, km_u64& disk) const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;
};

class kxr_Constant_Catalan final : public kxr_Constant {
public:
    kxr_Constant_Catalan() : kxr_Constant(2) {}

    char get_color() const override;
    std::string get_name_short() const override;
    std::string get_name() const override;
    std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const override;
    bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                      km_u64& memory) const override;
    bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                      km_u64 threads, km_u64& memory, km_u64& disk) const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;
};

// The Euler-Mascheroni constant with the Brent-McMillan parameter n = 2^k given
// (catalogue id 10); algorithm 0 sums with n = 2^(k-1) and the refinement,
// algorithm 1 with n = 2^k.
class kxr_Constant_BrentMcMillan : public kxr_Constant {
public:
    explicit kxr_Constant_BrentMcMillan(std::int32_t k) : kxr_Constant(2), k(k) {}

    char get_color() const override;
    std::string get_name_short() const override;
    std::string get_name() const override;
    std::string get_algorithm_names_short(std::int32_t algorithm, km_u64 words) const override;
    std::string get_algorithm_names(std::int32_t algorithm, km_u64 words) const override;
    bool get_memory_B(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 threads,
                      km_u64& memory) const override;
    bool get_memory_S(std::int32_t algorithm, km_u64 words, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                      km_u64 threads, km_u64& memory, km_u64& disk) const override;
    void run_B(std::int32_t algorithm, kxr_Computation& computation) override;
    void run_S(std::int32_t algorithm, kxr_Computation& computation) override;

    // The parameter exponent of a size: a = 16 ln 2 words + 10 (a quarter of the
    // precision in nats, plus 10); 2 when a <= 4, else the smallest k >= 3 with
    // 2^k >= a.
    static std::int32_t exponent_for(km_u64 words);

    std::int32_t k;
};

// The Euler-Mascheroni constant with k derived from the size (catalogue id 9).
class kxr_Constant_EulerGamma final : public kxr_Constant_BrentMcMillan {
public:
    explicit kxr_Constant_EulerGamma(km_u64 words) : kxr_Constant_BrentMcMillan(exponent_for(words)) {}

    std::string get_name() const override;
    void check_parameter(km_u64 words) override;
};
