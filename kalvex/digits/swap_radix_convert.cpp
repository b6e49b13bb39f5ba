#include "kalvex/digits/swap_radix_convert.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>

#include "kalvex/bignum/step_file.h"
#include "kalvex/bignum/swap_kernels.h"
#include "kalvex/bignum/word_multiply.h"
#include "kalvex/digits/decimal_output.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/swap/swap_file.h"

namespace {

constexpr km_u64 word_bytes = 8;
// The carry walk of an overlap repair starts with this many words and
// doubles: a carry is nearly always absorbed by the first word.
constexpr km_u64 first_repair_chunk = 2;
// The leaf of a conversion without levels reads two words beyond its digits.
constexpr km_u64 leaf_buffer_words = kmp_CBR_leaf_digits + 3;

constexpr const wchar_t* ram_table_name = L"kxr_CBR_table_M.sf";
constexpr const wchar_t* power_name = L"kxr_CBR_power.sf";
constexpr const wchar_t* power_copy_name = L"kxr_CBR_power_fsqr.sf";
constexpr const wchar_t* scratch_name = L"kxr_CBR_scratch.sf";
constexpr const wchar_t* first_transform_name = L"kxr_Ta.sf";
constexpr const wchar_t* second_transform_name = L"kxr_Tb.sf";

km_u64 count_digits(double words) { return static_cast<km_u64>(words * kmb_digits_per_word) + 1; }

// The RAM the RAM levels take for a top node of N digits: the tables, the
// fraction's work area, the transform buffer, the multiplication scratch and
// the node's digit words.
km_u64 ram_levels_need(const kmp_CBRv2_ci_btrf_ap& ram, km_u64 N) {
    return ram.work_bytes + ram.transform_bytes + ram.scratch_bytes + ram.table_offset[ram.levels] + word_bytes * N;
}

void level_sizes(kmp_CBRv2_ci_btrf_ap& ram, int j) {
    ram.window[j] = static_cast<km_u64>(static_cast<double>(ram.base_size << j) * ram.words_per_digit) + 4;
    ram.power_zeros[j] = ((ram.base_size * ram.radix_zeros) << j) >> 6;
    ram.product_length[j] = 2 * ram.window[j] - ram.power_zeros[j];
}

// "kxr_CBR_table_07.sf" for level 7.
std::wstring level_table_name(int j) {
    wchar_t name[32];
    std::swprintf(name, sizeof name / sizeof name[0], L"kxr_CBR_table_%02d.sf", j);
    return name;
}

// The conversion's files of one attempt: whatever ends the attempt (a result
// or an exception out of the swap layer) discards those still open.
struct ConversionFiles {
    explicit ConversionFiles(kmp_CBRv2_ci_btrf_sp& plan) : plan(plan) {}
    ~ConversionFiles() {
        km_SFP_sf_discard(scratch);
        discard_tables();
    }
    ConversionFiles(const ConversionFiles&) = delete;
    ConversionFiles& operator=(const ConversionFiles&) = delete;

    void discard_tables() {
        km_SFP_sf_discard(plan.ram_tables.file);
        plan.ram_tables.file = nullptr;
        for (auto& level : plan.level_tables) {
            km_SFP_sf_discard(level.file);
            level.file = nullptr;
        }
    }

    kmp_CBRv2_ci_btrf_sp& plan;
    km_SFP_sf* scratch = nullptr;
};

// Reads the bytes that end at `end` of a file into the top of the area of
// `bytes` bytes; what lies below position 0 reads as zeros.
void read_ending_at(km_SFP_sf* file, km_u64 end, km_u64 bytes, unsigned char* area) {
    const km_u64 available = std::min(end, bytes);
    std::memset(area, 0, bytes - available);
    kof_read_bytes(file, end - available, available, area + (bytes - available));
}

// A node whose split level is a RAM level: loaded, converted with the RAM
// conversion's node code, stored.
int ram_node(const km_MULv3::TwiddleTables* tables, const kmp_CBRv2_ci_btrf_sp& plan, km_SFP_sf* digits, km_u64 v,
             km_u64 RL, km_u64* overlap, km_SFP_sf* fraction, km_u64 r, int c, bool& tables_loaded,
             unsigned char* ram_area, km_u64 budget, kmb_StatusLine* status) {
    const kmp_CBRv2_ci_btrf_ap& ram = plan.ram;
    StatusLabels labels(status);
    labels.push(":", 'T', kmb_StatusLine::draw_never);
    // The tables and the node's digits are part of what the node needs: a
    // budget that left them out would let the node write past the area.
    if (budget < ram_levels_need(ram, RL)) return kxr_CBR_does_not_fit;
    unsigned char* table_area = ram_area;
    unsigned char* work = table_area + ram.table_offset[ram.levels];
    unsigned char* transform = work + ram.work_bytes;
    unsigned char* scratch = transform + ram.transform_bytes;
    auto* node_digits = reinterpret_cast<km_u64*>(scratch + ram.scratch_bytes);
    {
        StatusLabels loading(status);
        loading.push(" Loading...", 'Y', kmb_StatusLine::draw_throttled);
        if (!tables_loaded) {
            tables_loaded = true;
            kof_read_bytes(plan.ram_tables.file, plan.ram_tables.position, ram.table_offset[ram.levels], table_area);
        }
        read_ending_at(fraction, r, ram.work_bytes, work);
    }
    km_u64 overlap_digit = 0;
    const int result =
        kmq_CBRv2_ci_btrf_T(tables, ram, table_area, node_digits + RL, RL, &overlap_digit,
                            reinterpret_cast<km_u64*>(work + ram.work_bytes), c + 1, 0, transform, scratch, status);
    if (result != 0) return result;
    {
        StatusLabels storing(status);
        storing.push(" Storing...", 'Y', kmb_StatusLine::draw_throttled);
        kof_write_bytes(digits, v - word_bytes * RL, word_bytes * RL, node_digits);
    }
    *overlap = overlap_digit;
    return 0;
}

}  // namespace

int kmd_CBR_repair_overlap_S(km_SFP_sf* digits, km_u64 R, km_u64 v, km_u64 t, km_u64 C, km_u64 D, km_u64 RL, km_u64* buffer,
                   km_u64 budget) {
    const bool carry = C == R - 1 && D == 0;
    const bool borrow = C == 0 && D == R - 1;
    if (!carry && !borrow) return kmp_CBR_repair_overlap(R, nullptr, 0, C, D, RL, "kmd_CBRv2_ci_btrf_S");
    const km_u64 lowest = v - word_bytes * t;
    const km_u64 room = std::max<km_u64>(budget / word_bytes, 1);
    km_u64 done = 0;
    for (km_u64 chunk = first_repair_chunk; done < t; chunk *= 2) {
        const km_u64 n = std::min({chunk, t - done, room});
        kof_read_bytes(digits, lowest + word_bytes * done, word_bytes * n, buffer);
        bool absorbed = false;
        for (km_u64 i = 0; i < n && !absorbed; i++) {
            if (carry) {
                absorbed = buffer[i] != R - 1;
                buffer[i] = absorbed ? buffer[i] + 1 : 0;
            } else {
                absorbed = buffer[i] != 0;
                buffer[i] = absorbed ? buffer[i] - 1 : R - 1;
            }
        }
        kof_write_bytes(digits, lowest + word_bytes * done, word_bytes * n, buffer);
        if (absorbed) break;
        done += n;
    }
    return 0;
}

int kmp_CBRv2_ci_btrf_sp_make(kmp_CBRv2_ci_btrf_sp& plan, const km_MULv3::TwiddleTables* tables, km_u64 R,
                              km_u64 N, km_u64 budget, km_u64 io_size, km_u64 threads) {
    kmp_CBRv2_ci_btrf_ap& ram = plan.ram;
    const int made = kmp_CBRv2_ci_btrf_ap_make(ram, tables, R, N, threads, threads);
    if (made != 0) return made;
    const int L = ram.levels;
    plan.levels = L;
    plan.io_size = io_size;
    plan.ram_tables = {nullptr, 0};
    for (auto& level : plan.level_tables) level = {nullptr, 0};
    plan.largest_swap_transform = 0;

    km_u64 need = ram_levels_need(ram, N);
    int ram_levels = L;
    if (need > budget && L > kmp_CBR_least_ram_levels) {
        // The RAM plan of a tree with i levels and the same base: its nodes
        // are those of the full tree's levels below i.
        const km_u64 b = ram.base_size;
        for (ram_levels = L - 1;; ram_levels--) {
            kmp_CBRv2_ci_btrf_ap_make(ram, tables, R, b << ram_levels, threads, threads);
            need = ram_levels_need(ram, b << ram_levels);
            if (need <= budget || ram_levels == kmp_CBR_least_ram_levels) break;
        }
    }
    plan.ram_levels = ram_levels;
    ram.params = reinterpret_cast<km_MULv3::ParameterHolder*>(plan.slots);
    plan.swap_params = reinterpret_cast<km_MULv3::TransformHolder*>(
        plan.slots + sizeof(km_MULv3::ParameterHolder) * static_cast<km_u64>(ram_levels));
    plan.table_disk_bytes = ram.table_offset[ram_levels];
    for (int j = ram_levels; j < L; j++) {
        level_sizes(ram, j);
        km_MULv3::TransformHolder& slot = plan.swap_params[j - ram_levels];
        km_MULv3::make_ftp_c64(slot, ram.product_length[j], budget, io_size, threads, tables);
        plan.table_disk_bytes += kmb_round16(slot.params->transform_bytes);
        plan.largest_swap_transform = std::max(plan.largest_swap_transform, slot.params->transform_bytes);
        need = std::max(need, kmb_round16(slot.params->buffer_bytes));
    }
    plan.ram_need = need;
    plan.params_bytes = sizeof(km_MULv3::ParameterHolder) * static_cast<km_u64>(ram_levels) +
                        sizeof(km_MULv3::TransformHolder) * static_cast<km_u64>(L - ram_levels);
    plan.fraction_bytes =
        L == 0 ? 0 : std::max(word_bytes * (ram.fraction_window << (L - ram.ram_levels)), ram.work_bytes);
    plan.disk_bytes = plan.table_disk_bytes + plan.largest_swap_transform + plan.fraction_bytes;
    return 0;
}

int kxr_CBR_sizes_S(km_u64 R, km_u64 N, km_u64 memory, km_u64 io_size, km_u64 threads, km_u64& ram,
                    km_u64& disk) {
    const km_u64 budget = memory > kmp_CBR_swap_plan_bytes ? memory - kmp_CBR_swap_plan_bytes : 0;
    auto plan = std::make_unique<kmp_CBRv2_ci_btrf_sp>();
    try {
        if (kmp_CBRv2_ci_btrf_sp_make(*plan, nullptr, R, N, budget, io_size, threads) != 0) return -1;
    } catch (const km_exception&) {
        return -1;
    }
    ram = plan->ram_need + kmp_CBR_swap_plan_bytes;
    disk = plan->disk_bytes;
    return 0;
}

int kxr_CBR_build_tables_S(km_SFP_sfd& files, const km_MULv3::TwiddleTables* tables, kmp_CBRv2_ci_btrf_sp& plan,
                           unsigned char* ram_area, km_u64 budget, kmb_StatusLine* status) {
    kmp_CBRv2_ci_btrf_ap& ram = plan.ram;
    const int Lp = plan.ram_levels;
    unsigned char* table_area = ram_area;
    unsigned char* scratch = table_area + ram.table_offset[Lp];
    auto* work = reinterpret_cast<km_u64*>(scratch + ram.scratch_bytes);
    km_u64 n = 0;
    const int built = kmp_CBRv2_ci_btrf_build_tables(tables, ram, table_area, &n, work, scratch, status);
    if (built != 0) return built;
    plan.ram_tables = {files.create_file(ram.table_offset[Lp], ram_table_name), 0};
    kof_write_bytes(plan.ram_tables.file, 0, ram.table_offset[Lp], table_area);

    km_u64 zeros = Lp == 0 ? 0 : ram.power_zeros[Lp - 1];
    for (int j = Lp; j < plan.levels; j++) {
        StatusLabels labels(status);
        labels.push_count(count_digits(static_cast<double>(2 * n)), 'Y', kmb_StatusLine::draw_throttled);
        labels.push("  ", 'Y', kmb_StatusLine::draw_throttled);
        kmf_StepFile power(files, word_bytes * 2 * n, power_name);
        km_u64 length = 2 * n;
        km_u64 lowest = 0;
        if (j == Lp) {
            // The last RAM level's transform is already saved: it is squared
            // in place.
            km_MULv3::ParameterHolder square;
            km_MULv3::make_tp_c64(square, ram.product_length[Lp - 1], ram.table_threads, tables);
            square.params->inverse_sqr_c64(table_area + ram.table_offset[Lp - 1], work, 0, length, scratch);
            if (work[length - 1] == 0) length--;
            lowest = work[0];
            kof_write_bytes(power.get(), 0, word_bytes * length, work);
        } else {
            const km_MULv3::abstract_ftp& previous = plan.swap_level(j - 1);
            {
                kmf_StepFile copy(files, previous.transform_bytes, power_copy_name);
                previous.sqr_inverse_c64(copy.region(), {plan.level_tables[j - 1].file, 0}, power.region(), 0,
                                         length, ram_area, budget, status);
            }
            km_u64 top = 0;
            kof_read_bytes(power.get(), word_bytes * (length - 1), word_bytes, &top);
            if (top == 0) length--;
            kof_read_bytes(power.get(), 0, word_bytes, &lowest);
        }
        // The square of a power with its zero words stripped has either none
        // or one more; the plan knows which.
        zeros *= 2;
        km_u64 first = 0;
        if (zeros < ram.power_zeros[j] && lowest == 0) {
            first = 1;
            zeros++;
        }
        if (zeros != ram.power_zeros[j]) return 1;
        // The plan's parameters of this level, made with the conversion's
        // threads, sized its files and its RAM; its table and the splits of
        // its nodes run with the table threads, as the RAM levels' tables do.
        km_MULv3::make_ftp_c64(plan.swap_params[j - Lp], ram.product_length[j], budget, plan.io_size,
                               ram.table_threads, tables);
        const km_MULv3::abstract_ftp& params = plan.swap_level(j);
        plan.level_tables[j] = {files.create_file(params.transform_bytes, level_table_name(j).c_str()), 0};
        params.forward_c64({plan.level_tables[j].file, 0}, {power.get(), word_bytes * first}, length - first,
                           ram_area, budget, status);
        n = length - first;
    }
    return 0;
}

int kmd_CBRv2_ci_btrf_S(km_SFP_sfd& files, const km_MULv3::TwiddleTables* tables, const kmp_CBRv2_ci_btrf_sp& plan,
                        km_SFP_sf* digits, km_u64 v, km_u64 RL, km_u64* overlap, km_SFP_sf* fraction, km_u64 r,
                        int level, bool& tables_loaded, unsigned char* ram_area, km_u64 budget,
                        kmb_StatusLine* status) {
    const kmp_CBRv2_ci_btrf_ap& ram = plan.ram;
    const int c = kmp_CBR_split_level(ram, level, RL);
    if (c < plan.ram_levels) {
        return ram_node(tables, plan, digits, v, RL, overlap, fraction, r, c, tables_loaded, ram_area, budget,
                        status);
    }
    const km_u64 t = ram.base_size << c;
    const km_u64 W = ram.window[c];
    const km_u64 G = ram.power_zeros[c];
    // The products of the swap levels have fixed places below the fraction,
    // those of the RAM levels' work area: the low part's fraction ends where
    // this node's product ends.
    const km_u64 A = r - word_bytes * (ram.fraction_window << (c - ram.ram_levels));
    {
        StatusLabels labels(status);
        labels.push("-  ", 'G', kmb_StatusLine::draw_never);
        labels.push_count(count_digits(static_cast<double>(ram.product_length[c] >> 1)), 'Y',
                          kmb_StatusLine::draw_never);
        labels.push("  ", 'G', kmb_StatusLine::draw_throttled);
        // The multiplication works in the RAM area: the tables there are gone.
        tables_loaded = false;
        const km_MULv3::abstract_ftp& params = plan.swap_level(c);
        kmf_StepFile transform(files, params.transform_bytes, first_transform_name);
        // The top G words of the fraction are left out: R^t carries the
        // factor 2^(64 G), so they only feed the integer part.
        params.forward_c64(transform.region(), {fraction, r - word_bytes * 2 * W}, 2 * W - G, ram_area, budget,
                           status);
        params.mul_inverse_c64(transform.region(), {plan.level_tables[c].file, 0}, false,
                               {fraction, A - word_bytes * W}, W - G, 2 * W - G, ram_area, budget, status);
    }
    int result = 0;
    {
        StatusLabels labels(status);
        labels.push("1", 'G', kmb_StatusLine::draw_throttled);
        result = kmd_CBRv2_ci_btrf_S(files, tables, plan, digits, v - word_bytes * t, RL - t, overlap, fraction, A,
                                     c, tables_loaded, ram_area, budget, status);
    }
    if (result != 0) return result;
    km_u64 C = 0;
    {
        StatusLabels labels(status);
        labels.push("0", 'G', kmb_StatusLine::draw_throttled);
        result = kmd_CBRv2_ci_btrf_S(files, tables, plan, digits, v, t, &C, fraction, r, c, tables_loaded, ram_area,
                                     budget, status);
    }
    if (result != 0) return result;
    km_u64 D = 0;
    kof_read_bytes(digits, v - word_bytes * t - word_bytes, word_bytes, &D);
    if (C == D) return 0;
    return kmd_CBR_repair_overlap_S(digits, ram.radix, v, t, C, D, RL, reinterpret_cast<km_u64*>(ram_area), budget);
}

kof_cdi_GFP kxr_CBR_fraction_view(const kof_cdi_GFP& x) {
    kof_cdi_GFP view = x.share();
    if (view.exp >= 0) {
        view.L = 0;
        view.exp = 0;
    } else if (view.mag() > 0) {
        view.L = static_cast<km_u64>(-view.exp);
    }
    return view;
}

int kxr_CBR_convert_S(const kxr_SwapContext& context, km_u64 R, km_SFP_sf* digits, km_u64 digits_end, km_u64 N,
                      km_u64* overlap, const kof_cdi_GFP& f) {
    if (R < 2) return -3;
    if (context.bytes < kmp_CBR_swap_plan_bytes) return kxr_CBR_does_not_fit;
    const km_u64 budget = context.bytes - kmp_CBR_swap_plan_bytes;
    unsigned char* ram_area = reinterpret_cast<unsigned char*>(context.buffer) + kmp_CBR_swap_plan_bytes;
    auto& plan = *new (context.buffer) kmp_CBRv2_ci_btrf_sp;
    const int made = kmp_CBRv2_ci_btrf_sp_make(plan, context.tables, R, N, budget, context.files->io_size,
                                               context.threads);
    if (made != 0) return made;
    km_u64 overlap_digit = 0;
    if (plan.levels == 0) {
        km_u64 fraction[leaf_buffer_words] = {};
        km_u64 words[kmp_CBR_leaf_digits] = {};
        const km_u64 w = N + 2;
        f.read_words(fraction, -static_cast<std::int64_t>(w), w);
        kmp_CBR_convert_leaf(R, words + N, N, &overlap_digit, fraction + w, w);
        kof_write_bytes(digits, digits_end - word_bytes * N, word_bytes * N, words);
        if (overlap != nullptr) *overlap = overlap_digit;
        return 0;
    }
    // Each swap split and every RAM node runs within the budget; a budget
    // below that (a block of 23,664 to 23,671 bytes leaves none at all) is no
    // fault a re-attempt could cure.
    if (budget < plan.ram_need) return kxr_CBR_does_not_fit;

    ConversionFiles files(plan);
    kmb_StatusLine::restart(context.status);
    {
        StatusLabels labels(context.status);
        labels.push("Squaring...    ", 'W', kmb_StatusLine::draw_now);
        const int built = kxr_CBR_build_tables_S(*context.files, context.tables, plan, ram_area, budget,
                                                 context.status);
        if (built != 0) return built;
    }

    StatusLabels labels(context.status);
    labels.push("Converting...  ", 'W', kmb_StatusLine::draw_now);
    const km_u64 F = plan.fraction_bytes;
    files.scratch = context.files->create_file(F, scratch_name);
    {
        // The top F / 8 words of the fraction, from the top down; word s of
        // the scratch file is the fraction's word at position s - F / 8.
        const km_u64 total = F / word_bytes;
        const km_u64 room = budget / word_bytes;
        const km_u64 chunks = total / room + 1;
        auto* buffer = reinterpret_cast<km_u64*>(ram_area);
        km_u64 top = total;
        for (km_u64 i = 1; top > 0; i++) {
            const km_u64 w = std::min(room, top);
            StatusLabels progress(context.status);
            progress.push_progress(i, chunks, 'G', kmb_StatusLine::draw_throttled);
            f.read_words(buffer, static_cast<std::int64_t>(top - w) - static_cast<std::int64_t>(total), w);
            kof_write_bytes(files.scratch, word_bytes * (top - w), word_bytes * w, buffer);
            top -= w;
        }
    }
    bool tables_loaded = false;
    const int result =
        kmd_CBRv2_ci_btrf_S(*context.files, context.tables, plan, digits, digits_end, N, &overlap_digit,
                            files.scratch, F & ~(word_bytes - 1), plan.levels, tables_loaded, ram_area, budget,
                            context.status);
    km_SFP_sf_discard(files.scratch);
    files.scratch = nullptr;
    labels.release();
    kmb_StatusLine::print_time(context.status, 'T');
    files.discard_tables();
    if (overlap != nullptr) *overlap = overlap_digit;
    return result;
}

int kxr_CBR_sizes_S_mul(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64 N, km_u64 budget, km_u64 io_size,
                        km_u64 threads, km_MULv3::TransformHolder& params, km_u64& words, km_u64& ram_need,
                        km_u64& transform_bytes) {
    kmp_CBRv2_ci_btrf_ap sizes;
    if (kmp_CBRv2_ci_btrf_ap_make(sizes, nullptr, R, 0, threads, threads) != 0) return -1;
    const auto whole_words = static_cast<km_u64>(static_cast<double>(N) * sizes.words_per_digit);
    const auto odd_words = static_cast<km_u64>(static_cast<double>(N) * sizes.odd_words_per_digit);
    words = ((word_bytes * whole_words + 63) & ~km_u64{15}) / word_bytes;
    try {
        km_MULv3::make_ftp_c64(params, odd_words + words + 4, budget, io_size, threads, tables);
    } catch (const km_exception&) {
        return -1;
    }
    ram_need = params.params->buffer_bytes;
    transform_bytes = params.params->transform_bytes;
    return 0;
}

namespace {

// R^N with its low zero words stripped: c words from word `offset` of the
// file, times 2^(64 g).
struct StrippedPower {
    kmf_StepFile file;
    km_u64 c = 1;
    km_u64 g = 0;
    km_u64 offset = 0;
};

// R^N by left-to-right squaring, in RAM while the budget holds the next
// square, then in "kxr_CBR_power.sf"; its low zero words are stripped as they
// appear and counted in g, so the power's length follows the odd part. Until
// the power goes to its file it is c words from word `offset` of the RAM
// area. 0 or kxr_CBR_verify_does_not_fit.
int power_by_squaring(const kxr_SwapContext& context, km_u64 R, km_u64 N, StrippedPower& power) {
    km_SFP_sfd& files = *context.files;
    const km_u64 budget = context.bytes;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(context.buffer);
    km_u64* words = context.buffer;
    const km_u64 buffer_words = budget / word_bytes;
    km_u64& c = power.c;
    km_u64& g = power.g;
    km_u64& offset = power.offset;
    if (budget < 2 * word_bytes) return kxr_CBR_verify_does_not_fit;
    words[0] = R;
    {
        StatusLabels labels(context.status);
        labels.push("Powering...   ", 'W', kmb_StatusLine::draw_now);
        for (int bit = 62 - __builtin_clzll(N); bit >= 0; bit--) {
            const bool multiply = ((N >> bit) & 1) != 0;
            if (power.file == nullptr) {
                km_MULv3::ParameterHolder square;
                km_MULv3::make_tp_c64(square, 2 * c, context.threads, context.tables);
                const km_u64 transform_at = kmb_round16(word_bytes * (offset + 2 * c + 1));
                const km_u64 scratch_at = transform_at + kmb_round16(square.params->transform_bytes);
                if (scratch_at + square.params->scratch_bytes <= budget) {
                    StatusLabels count(context.status);
                    count.push_count(count_digits(static_cast<double>(c)), 'Y', kmb_StatusLine::draw_throttled);
                    square.params->forward_c64(bytes + transform_at, words + offset, c, bytes + scratch_at);
                    square.params->inverse_sqr_c64(bytes + transform_at, words, 0, 2 * c, bytes + scratch_at);
                    km_u64 length = 2 * c;
                    if (words[length - 1] == 0) length--;
                    if (multiply) {
                        const km_u64 carry = kmi_MUL_c64_mul_word_add(words, length, R, 0);
                        if (carry != 0) words[length++] = carry;
                    }
                    km_u64 zeros = 0;
                    while (zeros < length && words[zeros] == 0) zeros++;
                    g = 2 * g + zeros;
                    offset = zeros;
                    c = length - zeros;
                    continue;
                }
                power.file = kmf_StepFile(files, word_bytes * c, power_name);
                kof_write_bytes(power.file.get(), 0, word_bytes * c, words + offset);
                offset = 0;
            }
            km_MULv3::TransformHolder square;
            km_MULv3::make_ftp_c64(square, 2 * c, budget, files.io_size, context.threads, context.tables);
            const km_MULv3::abstract_ftp& params = *square.params;
            if (params.buffer_bytes > budget) return kxr_CBR_verify_does_not_fit;
            StatusLabels count(context.status);
            count.push_count(count_digits(static_cast<double>(c)), 'Y', kmb_StatusLine::draw_throttled);
            count.push("  ", 'W', kmb_StatusLine::draw_throttled);
            {
                kmf_StepFile transform(files, params.transform_bytes, power_copy_name);
                params.forward_c64(transform.region(), {power.file.get(), word_bytes * offset}, c, context.buffer,
                                   budget, context.status);
                // The square takes the power's name: the old file goes first.
                power.file.discard();
                power.file = kmf_StepFile(files, word_bytes * (2 * c + 1), power_name);
                params.sqr_inverse_c64(transform.region(), transform.region(), power.file.region(), 0, 2 * c,
                                       context.buffer, budget, context.status);
            }
            km_u64 length = 2 * c;
            km_u64 top = 0;
            kof_read_bytes(power.file.get(), word_bytes * (length - 1), word_bytes, &top);
            if (top == 0) length--;
            if (multiply) {
                const km_u64 carry =
                    kof_mul_word_c64(power.file.get(), 0, length, R, 0, words, buffer_words, context.status);
                if (carry != 0) kof_write_bytes(power.file.get(), word_bytes * length++, word_bytes, &carry);
            }
            // A square adds at most one zero word and a product by R at most
            // one more, since R's own zero bits are below 64.
            km_u64 low[2] = {0, 0};
            kof_read_bytes(power.file.get(), 0, word_bytes * std::min<km_u64>(2, length), low);
            const km_u64 d = low[0] != 0 ? 0 : (length > 1 && low[1] == 0 ? 2 : 1);
            g = 2 * g + d;
            offset = d;
            c = length - d;
        }
    }
    if (power.file == nullptr) {
        power.file = kmf_StepFile(files, word_bytes * c, power_name);
        kof_write_bytes(power.file.get(), 0, word_bytes * c, words + offset);
        offset = 0;
    }
    return 0;
}

// The power's hash: its stored words' hash times 2^(64 g).
km_u64 power_hash(const kxr_SwapContext& context, const StrippedPower& power) {
    StatusLabels labels(context.status);
    labels.push("Hashing Power...  ", 'W', kmb_StatusLine::draw_now);
    return kmb_HSH_mulmod(kof_hash_c64(power.file.get(), word_bytes * power.offset, power.c, 0, context.buffer,
                                       context.bytes / word_bytes, context.status),
                          kmb_HSH_pow2_64(static_cast<std::int64_t>(power.g)));
}

// The hash of floor(f_top R^N) from the power's product with the fraction's
// top words; the power's file goes once its transform holds it. 0 or
// kxr_CBR_verify_does_not_fit.
int product_hash(const kxr_SwapContext& context, km_u64 R, km_u64 N, const kof_cdi_GFP& f, StrippedPower& power,
                 km_u64* hash) {
    km_SFP_sfd& files = *context.files;
    const km_u64 budget = context.bytes;
    const km_u64 c = power.c;
    const km_u64 g = power.g;
    km_MULv3::TransformHolder product;
    km_u64 plan_words = 0;
    km_u64 need = 0;
    km_u64 transform_bytes = 0;
    if (kxr_CBR_sizes_S_mul(context.tables, R, N, budget, files.io_size, context.threads, product, plan_words, need,
                            transform_bytes) != 0 ||
        budget < need) {
        return kxr_CBR_verify_does_not_fit;
    }
    const km_MULv3::abstract_ftp& params = *product.params;
    // The fraction's words are those below position 0; above its stored
    // words it has zeros, which take a place in the product but add nothing.
    const km_u64 zero_top = f.mag() < 0 ? static_cast<km_u64>(-f.mag()) : 0;
    const km_u64 index = std::min(plan_words, f.L + zero_top);
    const km_u64 stored = index > zero_top ? index - zero_top : 0;
    const km_u64 t = c + index;
    StatusLabels labels(context.status);
    labels.push("Multiplying...    ", 'W', kmb_StatusLine::draw_now);
    labels.push_count(count_digits(static_cast<double>(t >> 1)), 'Y', kmb_StatusLine::draw_throttled);
    kmf_StepFile first(files, transform_bytes, first_transform_name);
    {
        StatusLabels stage(context.status);
        stage.push("  MA-", 'T', kmb_StatusLine::draw_throttled);
        params.forward_c64(first.region(), {power.file.get(), word_bytes * power.offset}, c, context.buffer, budget,
                           context.status);
        power.file.discard();
    }
    // The product goes to the second transform's own file: the pointwise
    // product is taken into the first transform before the inverse writes.
    const km_u64 from = index < g ? 0 : index - g;
    kmf_StepFile second(files, std::max(transform_bytes, word_bytes * t), second_transform_name);
    {
        StatusLabels stage(context.status);
        stage.push("  MB-", 'T', kmb_StatusLine::draw_throttled);
        params.forward_c64(second.region(), {f.reader, f.T + word_bytes * (f.L - stored)}, stored, context.buffer,
                           budget, context.status);
    }
    {
        StatusLabels stage(context.status);
        stage.push("  MI-", 'T', kmb_StatusLine::draw_throttled);
        params.mul_inverse_c64(first.region(), second.region(), false, second.region(), from, t, context.buffer,
                               budget, context.status);
        first.discard();
    }
    // f_top R^N = F P 2^(64 (g - index)) for the fraction's top index words F
    // and the stripped power P; its floor drops the product words below
    // index - g, or gains g - index zero words.
    {
        StatusLabels stage(context.status);
        stage.push("Hashing Binary... ", 'W', kmb_StatusLine::draw_now);
        km_u64 h = kof_hash_c64(second.get(), 0, t - from, 0, context.buffer, budget / word_bytes, context.status);
        if (index < g) h = kmb_HSH_mulmod(h, kmb_HSH_pow2_64(static_cast<std::int64_t>(g - index)));
        *hash = h;
    }
    second.discard();
    return 0;
}

}  // namespace

int kxr_CBR_verify_S(const kxr_SwapContext& context, km_u64 R, km_u64 N, const kof_cdi_GFP& f, km_u64* hash) {
    if (R < 2) return -3;
    if (N == 0 || f.L == 0) {
        *hash = 0;
        return 0;
    }
    kmb_StatusLine::restart(context.status);
    const km_u64 expected = kmb_HSH_pow(R, static_cast<std::int64_t>(N));
    StrippedPower power;
    const int powered = power_by_squaring(context, R, N, power);
    if (powered != 0) return powered;
    const km_u64 actual = power_hash(context, power);
    if (actual != expected) {
        kmb_CON_warning("Radix Conversion: Power Hash Mismatch");
        kmb_CON_print("\nExpected: ");
        kmb_CON_print_u64(expected);
        kmb_CON_print("\nActual  : ");
        kmb_CON_print_u64(actual);
        kmb_CON_print("\n");
        return kxr_CBR_power_hash_mismatch;
    }
    const int multiplied = product_hash(context, R, N, f, power, hash);
    if (multiplied != 0) return multiplied;
    kmb_StatusLine::print_time(context.status, 'T');
    return 0;
}
