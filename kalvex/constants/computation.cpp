#include "kalvex/constants/computation.h"

#include <cpuid.h>
#include <x86intrin.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/constant.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/files.h"
#include "kalvex/runtime/base/shared_parts.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/runtime/base/threads.h"

void kxr_HeldDigitFiles::name_all() {
    for (const File& file : files) {
        kmb_FIL_rename(file.unfinished.c_str(), file.final_name.c_str());
        named.push_back(file.final_name);
    }
    files.clear();
    for (const std::wstring& path : stale) kxr_remove_stale_digit_file(path);
    stale.clear();
}

void kxr_HeldDigitFiles::discard_from(Mark from) {
    for (std::size_t i = from.files; i < files.size(); i++) kmb_FIL_remove(files[i].unfinished.c_str());
    if (from.files < files.size()) files.resize(from.files);
    if (from.stale < stale.size()) stale.resize(from.stale);
}

std::wstring kxr_HeldDigitFiles::kept_note() const {
    if (named.empty()) return L"No digit file is kept under its final name.";
    std::wstring note = named.size() == 1 ? L"This digit file, whose digits were checked before, stays:"
                                          : L"These digit files, whose digits were checked before, stay:";
    for (const std::wstring& name : named) note += L"\n    " + name;
    return note;
}

void kxr_remove_stale_digit_file(const std::wstring& path) {
    if (!kmb_FIL_exists(path.c_str())) return;
    kmb_FIL_remove(path.c_str());
    kmb_CON_print("Removed a digit file of an earlier, longer run from this folder:\n");
    kmb_CON_wprint(path.c_str());
    kmb_CON_print("\n");
}

kxr_DigitOutput kxr_Computation::digit_output = {nullptr, nullptr};
kxr_SwapDigitOutput kxr_Computation::digit_output_S = {nullptr, nullptr};

namespace {

// Table offsets stay 16-byte aligned, as the transforms load whole vectors.
constexpr km_u64 table_alignment = 16;
// The time the counter frequency is measured over.
constexpr double frequency_window_seconds = 0.0625;
// Swap mode keeps a thirty-second of the available memory back for the system.
constexpr km_u64 swap_memory_parts = 32;
constexpr km_u64 unsizable = ~km_u64{0};

km_u64 round_up(km_u64 x, km_u64 granule) {
    return (x + granule - 1) / granule * granule;
}

// Every distinct algorithm of the build's four tables, in table order, with
// its word size (the 32-bit tables hold only 32-bit algorithms).
struct TableAlgorithm {
    const km_MULv3::algorithm_base* algorithm;
    bool c64;
    // The largest product any of its rows hands it: its table need cover no
    // more, however long the computation's products grow (a transform table
    // planned for a product that a later row serves would be wasted memory).
    km_u64 largest_bits;
    // For an algorithm that stands only in the last rows (the Vector
    // Transform): the length its rows begin above. A computation whose
    // products stay at or below it never runs the algorithm, and its table
    // (planned whole by the algorithm, whatever the length) is left out.
    // Each build's own switch sets it. Zero for the other algorithms, whose
    // tables the earlier rows share.
    km_u64 first_bits;
};

std::vector<TableAlgorithm> table_algorithms() {
    const km_MULv3::AlgorithmTables& all = km_MULv3::convolution_tables();
    std::vector<TableAlgorithm> found;
    const std::pair<const km_MULv3::AlgorithmTable*, bool> tables[] = {
        {&all.multiply_c32, false}, {&all.forward_c32, false}, {&all.multiply_c64, true}, {&all.forward_c64, true}};
    for (const auto& [table, c64] : tables) {
        const km_u64 word_bits = c64 ? 64 : 32;
        km_u64 below_bits = 0;
        for (std::size_t i = 0; i < table->rows.size(); ++i) {
            const km_MULv3::AlgorithmRow& row = table->rows[i];
            const km_u64 row_bits =
                row.max_length > ~km_u64{0} / word_bits ? ~km_u64{0} : row.max_length * word_bits;
            const km_u64 first_bits = i + 1 == table->rows.size() ? below_bits : 0;
            below_bits = row_bits;
            const auto seen = std::find_if(found.begin(), found.end(),
                                           [&](const TableAlgorithm& a) { return a.algorithm == row.algorithm; });
            if (seen == found.end()) {
                found.push_back({row.algorithm, c64, row_bits, first_bits});
            } else {
                seen->largest_bits = std::max(seen->largest_bits, row_bits);
                seen->first_bits = std::min(seen->first_bits, first_bits);
            }
        }
    }
    return found;
}

km_u64 table_size_of(const TableAlgorithm& entry, km_u64 bits) {
    if (entry.c64) return static_cast<const km_MULv3::algorithm_p<unsigned long>*>(entry.algorithm)->get_table_size(bits);
    return static_cast<const km_MULv3::algorithm_p<unsigned int>*>(entry.algorithm)->get_table_size(bits);
}

void build_table_of(const TableAlgorithm& entry, km_MULv3::TwiddleTables& tables, km_u64 bits, void* memory) {
    if (entry.c64) {
        static_cast<const km_MULv3::algorithm_p<unsigned long>*>(entry.algorithm)->build_table(&tables, bits, memory);
    } else {
        static_cast<const km_MULv3::algorithm_p<unsigned int>*>(entry.algorithm)->build_table(&tables, bits, memory);
    }
}

}  // namespace

km_u64 kxr_table_memory(km_u64 bits) {
    km_u64 total = 0;
    for (const TableAlgorithm& algorithm : table_algorithms()) {
        if (bits <= algorithm.first_bits) continue;
        total += round_up(table_size_of(algorithm, std::min(bits, algorithm.largest_bits)), table_alignment);
    }
    return total;
}

namespace {

// One algorithm's table and where it goes; built into a record of its own
// when the tables are built side by side.
struct TableBuild {
    const TableAlgorithm* algorithm;
    km_u64 reach;
    unsigned char* memory;
    km_MULv3::TwiddleTables tables;
};

// A table pointer a build set overrides the earlier builds' (a build only
// ever sets its own pointers).
void take_pointer(void*& kept, void* built) {
    if (built != nullptr) kept = built;
}

}  // namespace

void kxr_build_tables(km_MULv3::TwiddleTables& tables, void* block, km_u64 bits, km_u64 threads) {
    tables = km_MULv3::TwiddleTables{};
    tables.max_bits = bits;
    tables.granule = km_MULv3::twiddle_granule;
    const std::vector<TableAlgorithm> algorithms = table_algorithms();
    std::vector<TableBuild> builds;
    auto* next = static_cast<unsigned char*>(block);
    for (const TableAlgorithm& algorithm : algorithms) {
        if (bits <= algorithm.first_bits) continue;
        const km_u64 reach = std::min(bits, algorithm.largest_bits);
        const km_u64 bytes = round_up(table_size_of(algorithm, reach), table_alignment);
        if (bytes == 0) continue;
        builds.push_back({&algorithm, reach, next, tables});
        // Without memory only the plans are made: every table gets the null
        // block, not an address counted up from null.
        if (next != nullptr) next += bytes;
    }
    if (threads < 2 || builds.size() < 2) {
        for (const TableBuild& build : builds) build_table_of(*build.algorithm, tables, build.reach, build.memory);
        return;
    }
    // The tables lie in disjoint parts of the block and each is serial to
    // build (long-double sines and cosines), so with threads to spare they
    // are built side by side, each build in a record of its own. Several
    // algorithms may build the one table the FFT products share; the last
    // one's is kept, as when built one by one.
    kmb_THR_share(builds.size(), static_cast<unsigned>(std::min<km_u64>(threads, builds.size())),
                  [&builds](unsigned, km_u64 first, km_u64 end) {
                      for (km_u64 i = first; i < end; ++i) {
                          build_table_of(*builds[i].algorithm, builds[i].tables, builds[i].reach, builds[i].memory);
                      }
                  });
    for (const TableBuild& build : builds) {
        take_pointer(tables.fft_table, build.tables.fft_table);
        take_pointer(tables.vst_table, build.tables.vst_table);
        take_pointer(tables.vstv2_table, build.tables.vstv2_table);
    }
}

// ---------------------------------------------------------------------------
// Settings record

kxr_ComputeParameters::kxr_ComputeParameters() = default;

kxr_ComputeParameters::~kxr_ComputeParameters() {
    destroy();
}

void kxr_ComputeParameters::init() {
    constant.reset();
    path.clear();
    swap_descriptor.release_groups();
    constant_id = kxr_constant_id_pi;
    constant.reset(kxr_make_constant(kxr_constant_id_pi, 0, 0));
    param = 2;
    algorithm = 0;
    mode = 0;
    dec = kxr_default_decimal_digits;
    digits_per_file = 0;
    tds = kmb_SYS_processor_count();
    if (tds == 0) tds = 1;
    if (tds > kxr_largest_thread_count) tds = kxr_largest_thread_count;
    minIO = 1'048'576;
    swap_descriptor.io_size = 1'048'576;
    ML = 0;
    set_decimal_digits(dec);
    update_requirements();
}

void kxr_ComputeParameters::destroy() {
    constant.reset();
    path.clear();
    path.shrink_to_fit();
}

void kxr_ComputeParameters::update_requirements() {
    try {
        derive_requirements();
    } catch (const km_exception&) {
        // No algorithm of this build multiplies numbers of this size: the
        // estimate cannot be made and the computation cannot start. The
        // all-ones working memory is what the settings screen refuses.
        ML = Msize = unsizable;
        Fsize = 0;
        Osize = memIO + memTW;
    }
}

void kxr_ComputeParameters::derive_requirements() {
    memIO = mode == 0 ? 0 : swap_descriptor.buffer_total;
    memTW = 0;
    memTW = kxr_table_memory(kxr_table_bits(p));
    km_u64 ram_memory = 0;
    constant->get_memory_B(static_cast<std::int32_t>(algorithm), p, dec, tds, ram_memory);
    if (mode == 0) {
        Fsize = 0;
        Msize = ram_memory;
        ML = ram_memory;
    } else {
        km_u64 memory = 0, disk = 0;
        constant->get_memory_S(static_cast<std::int32_t>(algorithm), p, dec, ML, swap_descriptor.io_size, tds,
                               memory, disk);
        Fsize = disk;
        km_u64 least = 0;
        constant->get_memory_S(static_cast<std::int32_t>(algorithm), p, dec, 0, swap_descriptor.io_size, tds,
                               least, disk);
        Msize = least;
        if (ML < Msize) ML = Msize;
    }
    Osize = memIO + memTW;
}

void kxr_ComputeParameters::set_decimal_digits(km_u64 digits) {
    dec = digits;
    hex = static_cast<km_u64>(static_cast<double>(digits) * kxr_hex_digits_per_decimal) + 1;
    p = hex / 16 + 2;
    constant->check_parameter(p);
}

namespace {

// The checks and consequences shared by both digit setters.
const char* after_digit_change(kxr_ComputeParameters& settings) {
    if (settings.dec < kxr_smallest_digits || settings.p < kxr_smallest_words ||
        settings.dec > settings.constant->get_max_digits()) {
        return kxr_digits_out_of_range;
    }
    if (settings.dec <= kxr_largest_ram_only_digits) settings.mode = 0;
    if (settings.dec <= kxr_largest_uncompressed_digits ||
        (settings.hex >= 1 && settings.hex <= kxr_largest_uncompressed_digits)) {
        settings.digits_per_file = 0;
    }
    settings.update_requirements();
    if (settings.mode != 0) settings.fit_swap_memory();
    settings.update_requirements();
    return nullptr;
}

}  // namespace

const char* kxr_ComputeParameters::set_decimal_digits_checked(km_u64 digits) {
    set_decimal_digits(digits);
    return after_digit_change(*this);
}

const char* kxr_ComputeParameters::set_hex_digits_checked(km_u64 digits) {
    if (digits == 0) {
        hex = 0;
        return nullptr;
    }
    hex = digits;
    dec = static_cast<km_u64>(static_cast<double>(digits) / kxr_hex_digits_per_decimal);
    p = digits / 16 + 2;
    constant->check_parameter(p);
    return after_digit_change(*this);
}

const char* kxr_ComputeParameters::set_algorithm(std::uint32_t algorithm_index) {
    if (static_cast<std::int32_t>(algorithm_index) >= constant->algorithm_count) return "Invalid Algorithm";
    algorithm = algorithm_index;
    km_u64 memory = 0, disk = 0;
    if (!constant->get_memory_S(static_cast<std::int32_t>(algorithm), 0, 0, 0, 0, 0, memory, disk)) mode = 0;
    update_requirements();
    return nullptr;
}

const char* kxr_ComputeParameters::set_mode(std::uint32_t new_mode) {
    if (new_mode > 1) return "Invalid Mode";
    if (new_mode == 1) {
        if (dec < kxr_smallest_swap_digits) return "Too few digits for swap mode.";
        km_u64 memory = 0, disk = 0;
        if (!constant->get_memory_S(static_cast<std::int32_t>(algorithm), 0, 0, 0, 0, 0, memory, disk)) {
            return "Invalid Mode";
        }
    }
    mode = static_cast<std::int32_t>(new_mode);
    update_requirements();
    if (mode != 0) fit_swap_memory();
    update_requirements();
    return nullptr;
}

namespace {

bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Bytes that are no text in the user's character set would reach the file
// system as something else than was typed: no permission would help. The
// hint names the setting that chooses the set here: LC_ALL wins over
// LC_CTYPE, which wins over LANG, so advice about a losing one changes nothing.
const char* unreadable_name_refusal() {
    if (variable_set("LC_ALL")) {
        return "Unable to write to path.\n"
               "The name cannot be read in the current character set, which the language\n"
               "settings choose (here LC_ALL, which wins over LC_CTYPE and LANG). Start kalvex\n"
               "with LC_ALL naming the character set the name is written in (for instance\n"
               "LC_ALL=C.UTF-8), or give the path of a folder named in this one.";
    }
    if (variable_set("LC_CTYPE")) {
        return "Unable to write to path.\n"
               "The name cannot be read in the current character set, which the language\n"
               "settings choose (here LC_CTYPE, which wins over LANG). Start kalvex with\n"
               "LC_CTYPE naming the character set the name is written in (for instance\n"
               "LC_CTYPE=C.UTF-8), or give the path of a folder named in this one.";
    }
    return "Unable to write to path.\n"
           "The name cannot be read in the current character set, which the language\n"
           "settings choose (LANG, or LC_ALL where it is set). Start kalvex with the\n"
           "settings of the character set the name is written in (for instance\n"
           "LANG=C.UTF-8), or give the path of a folder named in this one.";
}

}  // namespace

const char* kxr_ComputeParameters::set_path(const std::wstring& directory) {
    if (directory.find(kmb_STR_not_text) != std::wstring::npos) return unreadable_name_refusal();
    // The checkpoint and the validation file keep paths on lines whose fields
    // a TAB separates.
    if (directory.find(L'\t') != std::wstring::npos) {
        return "Unable to write to path.\n"
               "The name holds a TAB, which separates the fields of the lines of kalvex's own\n"
               "files. Give the path of a folder whose name holds none.";
    }
    if (!directory.empty() && kmb_FIL_path_writable(nullptr, directory.c_str()) != 0) {
        if (errno == ENOENT) {
            return "Unable to write to path.\n"
                   "The folder does not exist. Create it first, or give the path of a folder\n"
                   "that exists.";
        }
        return "Unable to write to path.";
    }
    path = directory;
    return nullptr;
}

void kxr_ComputeParameters::set_min_io_size(km_u64 bytes) {
    minIO = bytes;
    // Without a swap configuration every path is one member: the global
    // block is the block itself. With one, every group and data path takes
    // its share.
    swap_descriptor.io_size = swap_descriptor.groups.empty() ? bytes : swap_descriptor.io_size_for(bytes);
    update_requirements();
}

const char* kxr_ComputeParameters::set_threads_checked(km_u64 threads) {
    if (threads < 1 || threads > kxr_largest_thread_count) return kxr_threads_out_of_range;
    tds = threads;
    update_requirements();
    return nullptr;
}

void kxr_ComputeParameters::set_memory_cap(km_u64 cap) {
    ML = cap < Osize ? 0 : cap - Osize;
    update_requirements();
}

void kxr_ComputeParameters::fit_swap_memory() {
    const km_u64 available = kmb_SYS_available_memory();
    const km_u64 budget = available / swap_memory_parts * (swap_memory_parts - 1);
    ML = budget > memIO + memTW ? budget - (memIO + memTW) : 0;
    if (ML < Msize) ML = Msize;
}

void kxr_ComputeParameters::refit() {
    if (mode != 0) fit_swap_memory();
    update_requirements();
}

void kxr_ComputeParameters::make_constant(std::int32_t id, std::uint64_t parameter) {
    constant.reset();
    constant.reset(kxr_make_constant(id, parameter, p));
    constant_id = id;
    param = parameter;
    if (static_cast<std::int32_t>(algorithm) >= constant->algorithm_count) algorithm = 0;
    if (constant->get_max_digits() < dec) set_decimal_digits(constant->get_max_digits());
    km_u64 memory = 0, disk = 0;
    if (!constant->get_memory_S(static_cast<std::int32_t>(algorithm), 0, 0, 0, 0, 0, memory, disk)) mode = 0;
}

const char* kxr_ComputeParameters::set_constant(std::int32_t id, std::uint64_t parameter) {
    if (const char* error = kxr_check_constant(id, parameter)) return error;
    param = parameter;
    make_constant(id, parameter);
    update_requirements();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Running computation

void kxr_normalise_cpu_name(const char raw[48], char name[49]) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < 48 && raw[i] != '\0'; i++) {
        const bool space = raw[i] == ' ';
        if (space && (out == 0 || name[out - 1] == ' ')) continue;
        name[out++] = raw[i];
    }
    std::memset(name + out, 0, 49 - out);
}

namespace {

void read_cpu_name(char name[49]) {
    char raw[48] = {};
    unsigned int registers[4];
    for (unsigned int leaf = 0; leaf < 3; leaf++) {
        if (__get_cpuid(0x80000002u + leaf, &registers[0], &registers[1], &registers[2], &registers[3]) == 0) {
            break;
        }
        std::memcpy(raw + 16 * leaf, registers, 16);
    }
    kxr_normalise_cpu_name(raw, name);
}

}  // namespace

void kxr_Computation::init(const kxr_ComputeParameters& settings) {
    event_log.open(nullptr);
    const kxr_Constant& constant = *settings.constant;
    const auto index = static_cast<std::int32_t>(settings.algorithm);
    name = constant.get_name();
    name_short = constant.get_name_short();
    algorithm_short = constant.get_algorithm_names_short(index, settings.p);
    algorithm_name = constant.get_algorithm_names(index, settings.p);
    param = settings.param;
    p = settings.p;
    dec = settings.dec;
    hex = settings.hex;
    mode = settings.mode;
    files = kxr_DigitFiles{};
    files.path = settings.path;
    files.digits_per_file = settings.digits_per_file;
    memory_bytes = settings.ML;
    threads = settings.tds;

    kmb_TIM_date_text(time_start);
    stopwatch = kmb_Stopwatch{};
    sample_clock();
    read_cpu_name(cpu_name);
    logical_cores = kmb_SYS_processor_count();
    physical_memory = kmb_SYS_physical_memory();
}

void kxr_Computation::measure_frequency() {
    const kmb_TIM_Stamp first = kmb_TIM_now();
    const km_u64 first_ticks = __rdtsc();
    while (kmb_TIM_elapsed(first) < frequency_window_seconds) {
    }
    const kmb_TIM_Stamp second = kmb_TIM_now();
    const km_u64 second_ticks = __rdtsc();
    const double seconds = kmb_TIM_seconds_between(first, second);
    cpu_frequency = seconds <= 0 ? 0 : static_cast<km_u64>(static_cast<double>(second_ticks - first_ticks) / seconds);
}

void kxr_Computation::sample_clock() {
    const kmb_TIM_Stamp now = kmb_TIM_now();
    samples.push_back({now.seconds, now.microseconds, __rdtsc()});
}

void kxr_Computation::output_hex_B(const kob_cdi_GFP& result) {
    if (digit_output.hex_B != nullptr) {
        digit_output.hex_B(*this, result);
    }
}

void kxr_Computation::output_decimal_B(const kob_cdi_GFP& result) {
    if (digit_output.decimal_B != nullptr) {
        digit_output.decimal_B(*this, result);
    }
}
