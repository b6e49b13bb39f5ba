#include "kalvex/digits/radix_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "kalvex/bignum/basecase.h"
#include "kalvex/bignum/word_multiply.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/threads.h"

kxr_CBR_leaf_hook kxr_CBR_leaf_fault = nullptr;

namespace {

// 1 / ln(2) and 1 / 64: log2 of the radix in words, computed as the tables
// of every build do so that all of them plan the same levels.
constexpr double inverse_ln2 = 1.4426950408889634;
constexpr double inverse_word_bits = 0.015625;
// Guard words of each level's window beyond the digits it must hold.
constexpr km_u64 window_guard_words = 4;

km_u64 count_digits(double words) {
    return static_cast<km_u64>(words * kmb_digits_per_word) + 1;
}

// Digit by digit: each multiplication by R carries the next digit out of the
// top word. Precision words are dropped from the bottom as soon as the digits
// still to come no longer reach them.
void convert_leaf(km_u64 R, km_u64* digits_end, km_u64 RL, km_u64* overlap, km_u64* fraction_end, km_u64 words) {
    km_u64 d = std::min<km_u64>(RL + 2, words);
    for (km_u64 i = 0; i < RL; i++) {
        digits_end[-1 - static_cast<std::int64_t>(i)] = kmi_MUL_c64_mul_word_add(fraction_end - d, d, R, 0);
        const km_u64 left = RL - 1 - i;
        if (left + 2 < d) d--;
    }
    *overlap = d == 0 ? 0 : kmi_MUL_c64_mul_word_add(fraction_end - d, d, R, 0);
    if (kxr_CBR_leaf_fault != nullptr) kxr_CBR_leaf_fault(digits_end, RL);
}

// The largest level below `level` whose top part is shorter than the node.
int split_level(const kmp_CBRv2_ci_btrf_ap& plan, int level, km_u64 RL) {
    int c = level - 1;
    while (c > 0 && (plan.base_size << c) >= RL) c--;
    return c;
}

bool is_leaf(const kmp_CBRv2_ci_btrf_ap& plan, int level, km_u64 RL) {
    return level == 0 || RL <= kmp_CBR_leaf_digits || RL < plan.base_size;
}

// Top W_c words of frac(f * R^t) from the fraction ending at r, written to the
// W_c words ending at out_end. The top G_c words of the fraction are left out:
// R^t carries the factor 2^(64 G_c), so they only feed the integer part.
void split_product(const kmp_CBRv2_ci_btrf_ap& plan, unsigned char* table_area, int c, const km_u64* r,
                   km_u64* out_end, unsigned char* transform, unsigned char* scratch) {
    const km_u64 W = plan.window[c];
    const km_u64 G = plan.power_zeros[c];
    const km_MULv3::abstract_btp& params = *plan.params[c].params;
    params.forward_c64(transform, r - 2 * W, 2 * W - G, scratch);
    // The inverse overwrites its first transform only: the stored power stays.
    params.inverse_mul_c64(transform, table_area + plan.table_offset[c], out_end - W, W - G, 2 * W - G, scratch);
}

// The products of levels `first` + 1 and up take the table threads on their
// own; from `first` down each level halves the threads of the one above and
// one fork more runs its products side by side, until a product has one
// thread.
void fill_level_schedule(kmp_CBRv2_ci_btrf_ap& plan, int first) {
    // With one or two levels `first` lies below level 0: only the plan's own
    // levels are written.
    for (int i = plan.levels - 1; i > first && i >= 0; i--) {
        plan.level_threads[i] = plan.table_threads;
        plan.fork_depth[i] = 0;
    }
    km_u64 t = plan.top_threads;
    int s = 0;
    for (int i = first; i >= 0; i--) {
        plan.level_threads[i] = std::min(t, plan.table_threads);
        plan.fork_depth[i] = s;
        if (t >= 2) s++;
        t = (t + 1) >> 1;
    }
}

// Bytes left to the last branch at each fork depth: a fork at depth d gives
// its first branch kmb_round16(total >> d) bytes from the start of its own area
// and the second branch the rest.
void branch_room(km_u64 total, int depth, km_u64* room) {
    room[0] = total;
    for (int d = 1; d <= depth; d++) {
        const km_u64 first = kmb_round16(total >> d);
        room[d] = room[d - 1] > first ? room[d - 1] - first : 0;
    }
}

// Whether every level's product, at the threads of the plan's schedule, fits
// the transform and scratch room of a branch at its fork depth.
bool schedule_fits(const kmp_CBRv2_ci_btrf_ap& plan, const km_MULv3::TwiddleTables* tables) {
    km_u64 transform_room[kmp_CBR_max_levels];
    km_u64 scratch_room[kmp_CBR_max_levels];
    branch_room(plan.transform_bytes, plan.thread_depth, transform_room);
    branch_room(plan.scratch_bytes, plan.thread_depth, scratch_room);
    for (int i = 0; i < plan.levels; i++) {
        km_MULv3::ParameterHolder params;
        km_MULv3::ParameterHolder table_params;
        km_MULv3::make_tp_c64(params, plan.product_length[i], plan.level_threads[i], tables);
        km_MULv3::make_tp_c64(table_params, plan.product_length[i], plan.table_threads, tables);
        const int d = plan.fork_depth[i];
        // The stored powers are transforms of the table threads' parameters.
        if (params.params->transform_bytes != table_params.params->transform_bytes) return false;
        if (d > plan.thread_depth || kmb_round16(params.params->transform_bytes) > transform_room[d] ||
            kmb_round16(params.params->scratch_bytes) > scratch_room[d]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void kmp_CBR_convert_leaf(km_u64 R, km_u64* digits_end, km_u64 RL, km_u64* overlap, km_u64* fraction_end,
                          km_u64 words) {
    convert_leaf(R, digits_end, RL, overlap, fraction_end, words);
}

int kmp_CBR_split_level(const kmp_CBRv2_ci_btrf_ap& plan, int level, km_u64 RL) {
    return split_level(plan, level, RL);
}

int kmp_CBR_repair_overlap(km_u64 R, km_u64* top_lowest, km_u64 t, km_u64 C, km_u64 D, km_u64 RL,
                           const char* who) {
    if (C == D) return 0;
    if (C == R - 1 && D == 0) {
        for (km_u64 i = 0; i < t; i++) {
            if (top_lowest[i] != R - 1) {
                top_lowest[i]++;
                break;
            }
            top_lowest[i] = 0;
        }
        return 0;
    }
    if (C == 0 && D == R - 1) {
        for (km_u64 i = 0; i < t; i++) {
            if (top_lowest[i] != 0) {
                top_lowest[i]--;
                break;
            }
            top_lowest[i] = R - 1;
        }
        return 0;
    }
    if (C + 1 == D || D + 1 == C) return 0;
    std::string text = std::string(who) + "(): Overlap Mismatch\n";
    kmb_CON_warning(text.c_str());
    kmb_CON_red();
    kmb_CON_print(("RL       = " + kmb_STR_commas_u64(RL) + "\n").c_str());
    kmb_CON_print(("Expected = " + kmb_STR_commas_u64(D) + "\n").c_str());
    kmb_CON_print(("Actual   = " + kmb_STR_commas_u64(C) + "\n").c_str());
    kmb_CON_white();
    return kmp_CBR_overlap_mismatch;
}

int kmp_CBRv2_ci_btrf_ap_make(kmp_CBRv2_ci_btrf_ap& plan, const km_MULv3::TwiddleTables* tables, km_u64 R,
                              km_u64 N, km_u64 threads, km_u64 table_threads) {
    if (R < 2) return -3;
    plan = kmp_CBRv2_ci_btrf_ap{};
    plan.radix = R;
    plan.length = N;
    plan.radix_zeros = static_cast<km_u64>(__builtin_ctzll(R));
    const double log2_R = std::log(static_cast<double>(R)) * inverse_ln2;
    plan.words_per_digit = log2_R * inverse_word_bits;
    plan.odd_words_per_digit = (log2_R - static_cast<double>(plan.radix_zeros)) * inverse_word_bits;

    int L = 0;
    km_u64 b = N;
    while (b > kmp_CBR_leaf_digits) {
        b = (b + 1) >> 1;
        L++;
    }
    plan.levels = L;
    plan.base_size = b;
    if (L == 0) return 0;

    // R^b by left-to-right binary powering; b <= 15, so it fits 15 words and
    // every square has at most 16.
    km_u64 length = 1;
    plan.base_power[0] = R;
    for (int bit = 62 - __builtin_clzll(b); bit >= 0; bit--) {
        km_u64 current[16];
        std::copy(plan.base_power, plan.base_power + length, current);
        kmb_MULB_c64i_sqrB(plan.base_power, current, length);
        length *= 2;
        if (plan.base_power[length - 1] == 0) length--;
        if ((b >> bit) & 1) {
            const km_u64 carry = kmi_MUL_c64_mul_word_add(plan.base_power, length, R, 0);
            if (carry != 0) plan.base_power[length++] = carry;
        }
    }
    km_u64 zeros = 0;
    while (plan.base_power[zeros] == 0) zeros++;
    plan.base_power_zeros = zeros;
    plan.base_power_length = length - zeros;

    int c = 0;
    while ((km_u64{1} << c) < threads) c++;
    const int D = std::min(c, std::max(L - 8, 0));
    plan.thread_depth = D;
    plan.top_threads = std::min<km_u64>(threads, km_u64{1} << D);
    plan.table_threads = std::min<km_u64>(table_threads, km_u64{1} << D);

    // The memory of the block follows the schedule whose forks begin below
    // the top three levels.
    const int memory_first = L - 3;
    fill_level_schedule(plan, memory_first);

    km_u64 table_sum = 0;
    km_u64 fraction_sum = plan.base_power_zeros + plan.base_power_length;
    int e = 0;
    for (int i = 0; i < L; i++) {
        plan.window[i] = static_cast<km_u64>(static_cast<double>(b << i) * plan.words_per_digit) + window_guard_words;
        plan.power_zeros[i] = ((b * plan.radix_zeros) << i) >> 6;
        plan.product_length[i] = 2 * plan.window[i] - plan.power_zeros[i];
        plan.table_offset[i] = table_sum;
        km_MULv3::ParameterHolder level_params;
        km_MULv3::ParameterHolder table_params;
        km_MULv3::make_tp_c64(level_params, plan.product_length[i], plan.level_threads[i], tables);
        km_MULv3::make_tp_c64(table_params, plan.product_length[i], plan.table_threads, tables);
        if (level_params.params->transform_bytes != table_params.params->transform_bytes) {
            kmb_ERR_fatal("kmp_CBRv2_ci_btrf_ap_make(): Thread Inconsistancy");
        }
        const km_u64 T = kmb_round16(level_params.params->transform_bytes) << plan.fork_depth[i];
        const km_u64 X =
            kmb_round16(std::max(level_params.params->scratch_bytes, table_params.params->scratch_bytes))
            << plan.fork_depth[i];
        plan.transform_bytes = std::max(plan.transform_bytes, T);
        plan.scratch_bytes = std::max(plan.scratch_bytes, X);
        table_sum += plan.transform_bytes;
        if (plan.fork_depth[i] == D) {
            e = i + 1;
            fraction_sum += 2 * plan.window[i];
        }
    }
    plan.table_offset[L] = table_sum;
    plan.ram_levels = e;
    plan.fraction_window = (fraction_sum + 1) & ~km_u64{1};
    plan.work_bytes = 8 * (plan.fraction_window << (L - e));
    plan.params_bytes = kmp_CBR_slot_bytes * static_cast<km_u64>(L);

    // The conversion itself forks as near the top as that memory allows. A
    // product of the top levels on all threads keeps only some of them busy,
    // while forked branches (the top part and the low part of a node are
    // independent) keep theirs busy on products of fewer threads each; the
    // products above the ram levels have fixed places in the work area
    // whatever the branch that runs them. The block, and so the estimate,
    // stays that of the schedule above.
    for (int first = L - 1; first > memory_first; first--) {
        fill_level_schedule(plan, first);
        if (schedule_fits(plan, tables)) return 0;
    }
    fill_level_schedule(plan, memory_first);
    return 0;
}

std::int64_t kxr_CBR_memory_B(km_u64 R, km_u64 N, km_u64 threads) {
    kmp_CBRv2_ci_btrf_ap plan;
    if (kmp_CBRv2_ci_btrf_ap_make(plan, nullptr, R, N, threads, threads) != 0) return -1;
    return static_cast<std::int64_t>(kmp_CBR_plan_bytes + plan.params_bytes + plan.table_offset[plan.levels] +
                                     plan.transform_bytes + plan.scratch_bytes + plan.work_bytes);
}

int kmp_CBRv2_ci_btrf_build_tables(const km_MULv3::TwiddleTables* tables, kmp_CBRv2_ci_btrf_ap& plan,
                                   unsigned char* table_area, km_u64* power_length, km_u64* work, void* scratch,
                                   kmb_StatusLine* status) {
    const int L = plan.levels;
    if (L == 0) return 0;
    km_MULv3::ParameterHolder table_params;
    km_MULv3::make_tp_c64(plan.params[0], plan.product_length[0], plan.level_threads[0], tables);
    km_MULv3::make_tp_c64(table_params, plan.product_length[0], plan.table_threads, tables);
    table_params.params->forward_c64(table_area + plan.table_offset[0], plan.base_power + plan.base_power_zeros,
                                     plan.base_power_length, scratch);
    km_u64 n = plan.base_power_length;
    km_u64 zeros = plan.base_power_zeros;
    for (int i = 1; i < L; i++) {
        StatusLabels labels(status);
        labels.push_count(count_digits(static_cast<double>(2 * n)), 'Y',
                          kmb_StatusLine::draw_throttled);
        unsigned char* copy = table_area + plan.table_offset[i];
        std::memcpy(copy, table_area + plan.table_offset[i - 1], table_params.params->transform_bytes);
        table_params.params->inverse_sqr_c64(copy, work, 0, 2 * n, scratch);
        km_u64 length = 2 * n;
        km_u64* square = work;
        if (square[length - 1] == 0) length--;
        zeros *= 2;
        if (square[0] == 0) {
            square++;
            length--;
            zeros++;
        }
        if (zeros != plan.power_zeros[i]) return 1;
        km_MULv3::make_tp_c64(plan.params[i], plan.product_length[i], plan.level_threads[i], tables);
        km_MULv3::make_tp_c64(table_params, plan.product_length[i], plan.table_threads, tables);
        table_params.params->forward_c64(copy, square, length, scratch);
        n = length;
    }
    if (power_length != nullptr) *power_length = n;
    return 0;
}

int kmh_CBRv2_ci_btrf_L(const km_MULv3::TwiddleTables* tables, const kmp_CBRv2_ci_btrf_ap& plan,
                        unsigned char* table_area, km_u64* digits_end, km_u64 RL, km_u64* overlap,
                        km_u64* fraction_end, int level, unsigned char* transform, unsigned char* scratch) {
    if (is_leaf(plan, level, RL)) {
        convert_leaf(plan.radix, digits_end, RL, overlap, fraction_end, plan.window[level]);
        return 0;
    }
    const int c = split_level(plan, level, RL);
    const km_u64 t = plan.base_size << c;
    const km_u64 W = plan.window[c];
    // In place: the product replaces the fraction words below r - W_c, which
    // only the low part reads; the top part runs after it on the words above.
    split_product(plan, table_area, c, fraction_end, fraction_end - W, transform, scratch);
    int result = kmh_CBRv2_ci_btrf_L(tables, plan, table_area, digits_end - t, RL - t, overlap, fraction_end - W, c,
                                     transform, scratch);
    if (result != 0) return result;
    km_u64 C = 0;
    result = kmh_CBRv2_ci_btrf_L(tables, plan, table_area, digits_end, t, &C, fraction_end, c, transform, scratch);
    if (result != 0) return result;
    return kmp_CBR_repair_overlap(plan.radix, digits_end - t, t, C, digits_end[-1 - static_cast<std::int64_t>(t)],
                                  RL, "kmh_CBRv2_ci_btrf_L");
}

void kmq_CBRv2_ci_btrf_T_task(kmb_Thread& thread) {
    auto& a = *static_cast<kmq_CBRv2_ci_btrf_T_args*>(thread.data);
    a.result = kmq_CBRv2_ci_btrf_T(a.tables, *a.plan, a.table_area, a.digits_end, a.RL, a.overlap, a.fraction_end,
                                   a.level, a.depth, a.transform, a.scratch, nullptr);
    thread.done = 1;
}

int kmq_CBRv2_ci_btrf_T(const km_MULv3::TwiddleTables* tables, const kmp_CBRv2_ci_btrf_ap& plan,
                        unsigned char* table_area, km_u64* digits_end, km_u64 RL, km_u64* overlap,
                        km_u64* fraction_end, int level, int depth, unsigned char* transform,
                        unsigned char* scratch, kmb_StatusLine* status) {
    if (is_leaf(plan, level, RL)) {
        convert_leaf(plan.radix, digits_end, RL, overlap, fraction_end, plan.window[level]);
        return 0;
    }
    const int c = split_level(plan, level, RL);
    const km_u64 t = plan.base_size << c;
    const double k = plan.words_per_digit;
    if (c < plan.ram_levels) {
        StatusLabels labels(status);
        labels.push(" -> ", 'B', kmb_StatusLine::draw_never);
        labels.push("1 x ", 'R', kmb_StatusLine::draw_never);
        labels.push_count(count_digits(std::floor(static_cast<double>(RL) * k)), 'Y', kmb_StatusLine::draw_throttled);
        return kmh_CBRv2_ci_btrf_L(tables, plan, table_area, digits_end, RL, overlap, fraction_end, c + 1, transform,
                                   scratch);
    }
    // Above the ram levels each level's product has a fixed place in the work
    // area, so that parallel branches never share words.
    km_u64* A = fraction_end - (plan.fraction_window << (c - plan.ram_levels));
    {
        StatusLabels labels(status);
        labels.push("-  ", 'G', kmb_StatusLine::draw_never);
        labels.push_count(count_digits(static_cast<double>(plan.product_length[c] >> 1)), 'Y',
                          kmb_StatusLine::draw_throttled);
        split_product(plan, table_area, c, fraction_end, A, transform, scratch);
    }
    km_u64 C = 0;
    // The parts fork when their products run at a greater depth than this
    // node's; a fork halves the node's transform and scratch areas once.
    if (plan.fork_depth[c - 1] > depth) {
        const int B = depth + 1;
        StatusLabels labels(status);
        labels.push(" -> ", 'B', kmb_StatusLine::draw_never);
        labels.push("2 x ", 'R', kmb_StatusLine::draw_never);
        labels.push_count(count_digits(std::floor(static_cast<double>(t) * k)), 'Y', kmb_StatusLine::draw_throttled);
        kmq_CBRv2_ci_btrf_T_args low{tables,      &plan, table_area, digits_end - t, RL - t, overlap, A, c, B,
                                     transform,   scratch, 0};
        kmq_CBRv2_ci_btrf_T_args top{tables,
                                     &plan,
                                     table_area,
                                     digits_end,
                                     t,
                                     &C,
                                     fraction_end,
                                     c,
                                     B,
                                     transform + kmb_round16(plan.transform_bytes >> B),
                                     scratch + kmb_round16(plan.scratch_bytes >> B),
                                     0};
        kmb_Thread low_thread{};
        kmb_Thread top_thread{};
        kmb_THR_fork(low_thread, kmq_CBRv2_ci_btrf_T_task, &low);
        top_thread.data = &top;
        kmq_CBRv2_ci_btrf_T_task(top_thread);
        if (!low_thread.ran_inline) kmb_THR_join(low_thread);
        if (low.result != 0) return low.result;
        if (top.result != 0) return top.result;
    } else {
        int result = 0;
        {
            StatusLabels labels(status);
            labels.push("1", 'G', kmb_StatusLine::draw_throttled);
            result = kmq_CBRv2_ci_btrf_T(tables, plan, table_area, digits_end - t, RL - t, overlap, A, c, depth,
                                         transform, scratch, status);
        }
        if (result != 0) return result;
        {
            StatusLabels labels(status);
            labels.push("0", 'G', kmb_StatusLine::draw_throttled);
            result = kmq_CBRv2_ci_btrf_T(tables, plan, table_area, digits_end, t, &C, fraction_end, c, depth,
                                         transform, scratch, status);
        }
        if (result != 0) return result;
    }
    return kmp_CBR_repair_overlap(plan.radix, digits_end - t, t, C, digits_end[-1 - static_cast<std::int64_t>(t)],
                                  RL, "kmq_CBRv2_ci_btrf_T");
}

int kxr_CBR_convert_B(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64* digits_end, km_u64 N,
                      km_u64* overlap, const km_u64* fraction_end, km_u64 fraction_words, void* block,
                      km_u64 threads, kmb_StatusLine* status) {
    unsigned char* bytes = static_cast<unsigned char*>(block);
    auto& plan = *reinterpret_cast<kmp_CBRv2_ci_btrf_ap*>(bytes);
    const int made = kmp_CBRv2_ci_btrf_ap_make(plan, tables, R, N, threads, threads);
    if (made != 0) return made;
    km_u64 overlap_digit = 0;
    if (plan.levels == 0) {
        // Two words beyond the digits bound the truncation error of a leaf.
        km_u64 local[kmp_CBR_leaf_digits + 3] = {};
        const km_u64 words = std::min<km_u64>(N + 2, fraction_words);
        std::copy(fraction_end - words, fraction_end, local);
        convert_leaf(R, digits_end, N, &overlap_digit, local + words, words);
        if (overlap != nullptr) *overlap = overlap_digit;
        return 0;
    }

    plan.params = reinterpret_cast<km_MULv3::ParameterHolder*>(bytes + kmp_CBR_plan_bytes);
    unsigned char* table_area = bytes + kmp_CBR_plan_bytes + plan.params_bytes;
    unsigned char* transform = table_area + plan.table_offset[plan.levels];
    unsigned char* scratch = transform + plan.transform_bytes;
    km_u64* work = reinterpret_cast<km_u64*>(scratch + plan.scratch_bytes);

    kmb_StatusLine::restart(status);
    {
        StatusLabels labels(status);
        labels.push("Squaring...    ", 'W', kmb_StatusLine::draw_now);
        const int built = kmp_CBRv2_ci_btrf_build_tables(tables, plan, table_area, nullptr, work, scratch, status);
        if (built != 0) return built;
    }

    StatusLabels labels(status);
    labels.push("Converting...  ", 'W', kmb_StatusLine::draw_now);
    const km_u64 n = plan.fraction_window << (plan.levels - plan.ram_levels);
    if (fraction_words >= n) {
        std::copy(fraction_end - n, fraction_end, work);
    } else {
        std::fill(work, work + (n - fraction_words), km_u64{0});
        std::copy(fraction_end - fraction_words, fraction_end, work + (n - fraction_words));
    }
    const int result = kmq_CBRv2_ci_btrf_T(tables, plan, table_area, digits_end, N, &overlap_digit, work + n,
                                           plan.levels, 0, transform, scratch, status);
    labels.release();
    kmb_StatusLine::print_time(status, 'T');
    if (overlap != nullptr) *overlap = overlap_digit;
    return result;
}
