// One RAM computation of a constant as the compute driver makes it, digit
// output included, with the working heap's high-water mark measured against
// the working memory the driver reserves from the constant's estimate.
//
// The heap the run gets is larger than the reservation, so that a run which
// would not fit still ends and says by how much. First fit places every block
// at the same offset from the heap's base whatever lies above the highest
// block, so the high-water mark (plus the allocation table at its largest) is
// exactly what a heap of the reserved size must hold.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/quiet_stdout.h"

namespace kalvex_sweep {

using kalvex_test::Quiet;

// What the compute driver adds to the working memory it reserves.
inline constexpr km_u64 heap_margin = 1'048'592;
// Bytes of one entry of the heap's allocation table, which grows down from
// the top of the reservation.
inline constexpr km_u64 table_entry_bytes = 16;

// The hexadecimal digits and the size in words the settings derive from a
// decimal digit count.
inline km_u64 hex_digits_for(km_u64 digits) {
    return static_cast<km_u64>(static_cast<double>(digits) * kxr_hex_digits_per_decimal) + 1;
}

inline km_u64 words_for_digits(km_u64 digits) {
    return hex_digits_for(digits) / 16 + 2;
}

struct SweepRun {
    km_u64 words = 0;
    km_u64 estimate = 0;     // the constant's RAM estimate: the settings' working memory
    km_u64 reserved = 0;     // the heap the compute driver reserves from it
    km_u64 peak_bytes = 0;   // the heap's high-water mark above its base
    km_u64 peak_blocks = 0;  // the most blocks live at once
    km_u64 live_blocks = 0;  // blocks left when the run returned
    int highest_row = -1;    // highest row of the multiplication table the run used
    double seconds = 0;
    std::filesystem::path decimal_file;

    // What a heap of the reserved size must hold at the high-water mark: the
    // blocks up to it, the table at its largest and the base's 16-byte
    // rounding.
    km_u64 needed() const { return peak_bytes + table_entry_bytes * peak_blocks + 16; }
    bool fits() const { return needed() <= reserved; }
    double ratio() const { return estimate == 0 ? 0 : static_cast<double>(peak_bytes) / static_cast<double>(estimate); }
};

// Every constant of the catalogue, with the parameter its menu asks for and
// MPFR's value of it.
struct SweepConstant {
    const char* name;
    std::int32_t id;
    km_u64 parameter;
    kalvex_test::Oracle oracle;
    // MPFR's value comes within a second at a few hundred thousand digits.
    bool quick_oracle;
};

inline const SweepConstant sweep_constants[] = {
    {"Sqrt2", kxr_constant_id_sqrt, 2, kalvex_test::Oracle::sqrt, true},
    {"GoldenRatio", kxr_constant_id_golden_ratio, 0, kalvex_test::Oracle::golden_ratio, true},
    {"E", kxr_constant_id_e, 0, kalvex_test::Oracle::e, true},
    {"Pi", kxr_constant_id_pi, 0, kalvex_test::Oracle::pi, true},
    {"ArcCoth10", kxr_constant_id_arccoth, 10, kalvex_test::Oracle::arccoth, true},
    {"Log10", kxr_constant_id_log, 10, kalvex_test::Oracle::log, true},
    {"Zeta3", kxr_constant_id_zeta3, 0, kalvex_test::Oracle::zeta3, false},
    {"Lemniscate", kxr_constant_id_lemniscate, 0, kalvex_test::Oracle::lemniscate, true},
    {"Catalan", kxr_constant_id_catalan, 0, kalvex_test::Oracle::catalan, false},
    {"Euler", kxr_constant_id_euler_gamma, 0, kalvex_test::Oracle::euler, false},
};

inline std::unique_ptr<kxr_Constant> make_constant(const SweepConstant& c, km_u64 digits) {
    const Quiet quiet;
    return std::unique_ptr<kxr_Constant>(kxr_make_constant(c.id, c.parameter, words_for_digits(digits)));
}

// The largest product length (in 64-bit words) of a row of the build's
// multiplication table: the Karatsuba row, the FFT row, the hybrid NTT's.
inline km_u64 row_limit(std::size_t row) {
    return km_MULv3::convolution_tables().multiply_c64.rows.at(row).max_length;
}

// Stands in a row of the build's 64-bit multiplication table for the row's
// own algorithm, which does all the work, and notes the longest product the
// row is handed (every product and parameter object of that length goes
// through the table's choice of row).
class RowWatch final : public km_MULv3::algorithm_p<unsigned long> {
public:
    explicit RowWatch(const km_MULv3::algorithm_p<unsigned long>& inner)
        : algorithm_p(inner.limit, inner.name, inner.long_name, inner.display_name, inner.display_long_name),
          inner_(inner) {}

    km_u64 get_table_size(km_u64 max_bits) const override { return inner_.get_table_size(max_bits); }
    void* build_table(km_MULv3::TwiddleTables* tables, km_u64 max_bits, void* memory) const override {
        return inner_.build_table(tables, max_bits, memory);
    }
    km_u64 get_memory(km_pL L, km_u64 threads) const override { return inner_.get_memory(L, threads); }
    km_MULv3::abstract_btp* make_parameters(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L,
                                            km_u64 threads) const override {
        if (storage != nullptr) note(L);
        return inner_.make_parameters(tables, storage, L, threads);
    }
    void sqr(const km_MULv3::TwiddleTables* tables, unsigned long* C, const unsigned long* A, km_pL AL, void* work,
             km_u64 threads) const override {
        note(2 * AL);
        inner_.sqr(tables, C, A, AL, work, threads);
    }
    void mul(const km_MULv3::TwiddleTables* tables, unsigned long* C, const unsigned long* A, km_pL AL,
             const unsigned long* B, km_pL BL, void* work, km_u64 threads) const override {
        note(AL + BL);
        inner_.mul(tables, C, A, AL, B, BL, work, threads);
    }
    void sqr_range(const km_MULv3::TwiddleTables* tables, unsigned long* C, km_pL start, km_pL end,
                   const unsigned long* A, km_pL AL, void* work, km_u64 threads) const override {
        note(end);
        inner_.sqr_range(tables, C, start, end, A, AL, work, threads);
    }
    void mul_range(const km_MULv3::TwiddleTables* tables, unsigned long* C, km_pL start, km_pL end,
                   const unsigned long* A, km_pL AL, const unsigned long* B, km_pL BL, void* work,
                   km_u64 threads) const override {
        note(AL + BL);
        inner_.mul_range(tables, C, start, end, A, AL, B, BL, work, threads);
    }

    km_u64 longest() const { return longest_.load(); }
    void reset() const { longest_.store(0); }

private:
    void note(km_u64 length) const {
        km_u64 seen = longest_.load();
        while (length > seen && !longest_.compare_exchange_weak(seen, length)) {
        }
    }

    const km_MULv3::algorithm_p<unsigned long>& inner_;
    mutable std::atomic<km_u64> longest_{0};
};

// The watches of every row of the build's 64-bit multiplication table, set
// into the table on first use. The table is built once and only read
// afterwards; its rows are replaced here before any run reads them, and the
// row limits (which decide the choice) stay as they were.
inline const std::vector<std::unique_ptr<RowWatch>>& row_watches() {
    static const std::vector<std::unique_ptr<RowWatch>> watches = [] {
        std::vector<std::unique_ptr<RowWatch>> made;
        auto& rows = const_cast<km_MULv3::AlgorithmTable&>(km_MULv3::convolution_tables().multiply_c64).rows;
        for (km_MULv3::AlgorithmRow& row : rows) {
            made.push_back(
                std::make_unique<RowWatch>(*static_cast<const km_MULv3::algorithm_p<unsigned long>*>(row.algorithm)));
            row.algorithm = made.back().get();
        }
        return made;
    }();
    return watches;
}

// The highest row of the table that served a product since the last call
// (-1 when none did: the smallest products go to the basecase kernels
// without asking the table).
inline int highest_row_used() {
    int highest = -1;
    const auto& watches = row_watches();
    for (std::size_t i = 0; i < watches.size(); ++i) {
        if (watches[i]->longest() != 0) highest = static_cast<int>(i);
        watches[i]->reset();
    }
    return highest;
}

// Runs the constant's algorithm at digits decimal digits on threads threads,
// writing its digit files as text into folder.
inline SweepRun run_with_output(kxr_Constant& constant, std::int32_t algorithm, km_u64 digits, km_u64 threads,
                                km_u64 parameter, const std::filesystem::path& folder) {
    kxr_register_digit_output();
    highest_row_used();
    SweepRun run;
    run.words = words_for_digits(digits);
    {
        const Quiet quiet;
        constant.check_parameter(run.words);
    }
    constant.get_memory_B(algorithm, run.words, digits, threads, run.estimate);
    run.reserved = run.estimate + heap_margin;

    // Twice the reservation: room to finish and measure a run that overshoots.
    kmb_Heap heap;
    heap.init(nullptr, 2 * run.reserved);
    const km_u64 table_bits = kxr_table_bits(run.words);
    std::vector<unsigned char> table_storage(kxr_table_memory(table_bits) + 16);
    void* table_block = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(table_storage.data()) + 15) &
                                                ~std::uintptr_t{15});
    km_MULv3::TwiddleTables tables{};
    kxr_build_tables(tables, table_block, table_bits);

    kxr_Computation computation;
    computation.p = run.words;
    computation.dec = digits;
    computation.hex = hex_digits_for(digits);
    computation.param = parameter;
    computation.threads = threads;
    computation.heap = &heap;
    computation.memory_bytes = run.estimate;
    computation.tables = &tables;
    computation.name_short = constant.get_name_short();
    computation.algorithm_short = constant.get_algorithm_names_short(algorithm, run.words);
    computation.files.path = kmb_STR_a_to_w_direct(folder.string());
    computation.event_log.open(nullptr);
    {
        const Quiet quiet;
        const auto start = std::chrono::steady_clock::now();
        computation.stopwatch.start();
        constant.run_B(algorithm, computation);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    computation.event_log.close();
    run.highest_row = highest_row_used();
    run.peak_bytes = heap.high_water - heap.base;
    run.peak_blocks = heap.peak_count;
    run.live_blocks = heap.live_count;
    heap.destroy();
    run.decimal_file = folder / (computation.name_short + " - Dec - " + computation.algorithm_short + ".txt");
    return run;
}

}  // namespace kalvex_sweep
