/*
 * Recursively transforms groups of 2^a columns, forward for an operand and inverse for a square or
 * product. A group too deep for the column passes becomes one level of depth b over interleaved
 * columns plus 2^b smaller groups; forward runs the level first, inverse runs the groups first.
 * The outermost level is fused with a converter, so operand words enter, and product words leave,
 * through the point scratch. Threaded forms fork over sets or groups, give each part its own
 * scratch slices and join before the next stage begins.
 */
#include "kalvex/mul/vst/v2/drivers.h"

#include "kalvex/mul/vst/v2/level_rows.h"
#include "kalvex/mul/vst/v2/passes/kernel.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/threads.h"

namespace km_VSTv2 {

// Sixteen bytes are two doubles, the unit of the pitches below as well; advance divides by 8 to
// step a double pointer.
std::uint64_t point_slice_bytes(const Transform& t) { return 16 * static_cast<std::uint64_t>(t.work_vectors); }
std::uint64_t row_slice_bytes(const Transform& t) {
    return sizeof(TwiddleSlot) * static_cast<std::uint64_t>(t.slot_count);
}
std::uint64_t staging_slice_bytes(const Transform& t) { return static_cast<std::uint64_t>(t.scratch_bytes); }

namespace {

[[noreturn]] void invalid_parameters() { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L""); }

// A part with threads1 threads owns that many consecutive slices from r, so its sibling starts
// threads1 slices further on. For two slices, points moves 2 * 16 * work_vectors / 8 = 4 *
// work_vectors doubles, rows moves 2 * slot_count elements and staging moves plain bytes. The
// regions must hold one slice for each thread of the call.
DriverRegions advance(const Transform& t, const DriverRegions& r, std::uint64_t slices) {
    return {r.points + slices * point_slice_bytes(t) / 8, r.rows + slices * static_cast<std::uint64_t>(t.slot_count),
            r.staging + slices * staging_slice_bytes(t)};
}

// Doubles of one column (packed row) and of one position of the point
// scratch; the block of prime s inside them.
std::uint64_t column(const Transform& t, std::uint64_t n) { return 2 * n * t.packed_pitch; }
std::uint64_t position(const Transform& t, std::uint64_t n) { return 2 * n * t.position_pitch; }
std::uint64_t prime_block(const Transform& t, int s) { return 2 * static_cast<std::uint64_t>(s) * t.point_pitch; }
std::uint64_t prime_packed(const Transform& t, int s) { return 2 * static_cast<std::uint64_t>(s) * t.packed_block; }

// A level of depth b for a group of depth a above the column passes:
// b = level unless that leaves fewer than 4 levels below, so that 4 <= b and
// a - b >= 4 (depth >= 6, level >= 9).
int level_depth(const Transform& t, int a) { return t.max_depth >= a - 3 ? a - 4 : t.max_depth; }

// part1 on a new thread (inline when none can be made), part2 here.
template <typename F>
void run_part(kmb_Thread& thread) {
    (*static_cast<F*>(thread.data))();
}

// part1 is an lvalue reference because its address goes to the thread, which calls it through
// run_part. The closure and what it captures by reference live in the callers' frames, so the wait
// has to come before the return. It also orders the stages: once fork_join returns, both halves
// are complete.
template <typename F1, typename F2>
void fork_join(F1& part1, F2&& part2) {
    kmb_Thread thread{};
    kmb_THR_fork(thread, run_part<F1>, &part1);
    part2();
    kmb_THR_wait(thread);
}

// --- strided sets of one level ----------------------------------------------

// Sets first .. first + count - 1 of one level; a single-thread part builds
// its rows advanced to its first set, so parts share no rows.
void strided(const Transform& t, bool inverse, int b, double* p, std::uint64_t stride, const DriverRegions& r, int a,
             std::uint64_t first, std::uint64_t threads, std::uint64_t count) {
    if (count == 0) return;
    if (threads <= 1) {
        // The rows start at set first and are carried on from set to set, so the loop has to visit
        // the sets in ascending order without gaps.
        LevelRows rows;
        if (inverse) {
            inverse_rows_at(rows, r.rows, t, a, b, first);
            for (std::uint64_t i = 0; i < count; ++i) t.inverse(b, r.points, p + column(t, i), stride, rows);
        } else {
            forward_rows_at(rows, r.rows, t, a, b, first);
            for (std::uint64_t i = 0; i < count; ++i) t.forward(b, r.points, p + column(t, i), stride, rows);
        }
        return;
    }
    std::uint64_t count1, threads1, count2, threads2;
    split_work(count, threads, count1, threads1, count2, threads2);
    auto part1 = [&] { strided(t, inverse, b, p, stride, r, a, first, threads1, count1); };
    fork_join(part1, [&] {
        // first + count1 keeps the twiddles in step with the column pointer. If the first part
        // gets 8 of 16 sets, the second starts at column 8 with rows for set 8, and its scratch
        // begins threads1 slices later, so the two parts never write the same rows or points.
        strided(t, inverse, b, p + column(t, count1), stride, advance(t, r, threads1), a, first + count1, threads2,
                count2);
    });
}

void forward_tree_threaded(const Transform& t, int a, double* p, const DriverRegions& r, std::uint64_t threads) {
    if (threads <= 1 || t.max_depth >= a) return forward_tree(t, a, p, r);
    // With max_depth 9 and a = 12, level_depth gives b = 8 and d = 16: 16 sets of 256 columns
    // lying 16 apart, then 256 groups of 16 neighbouring columns. With a = 20, b is 9 and d is
    // 2048.
    const int b = level_depth(t, a);
    const std::uint64_t d = std::uint64_t{1} << (a - b);
    strided(t, false, b, p, d, r, a, 0, threads, d);
    // Each group holds one column from every set, so the groups may start only now that strided
    // has joined its threads.
    forward_groups(t, a - b, p, r, threads, std::uint64_t{1} << b);
}

// The square and product share one inverse recursion; q is null for a square.
void inverse_tree(const Transform& t, int a, double* p, const double* q, const DriverRegions& r) {
    // Here the recursion ends, and only here are the values behind q used; the levels above merely
    // move q along with p.
    if (t.max_depth >= a) {
        if (q == nullptr) {
            t.square_columns(a, r.points, p);
        } else {
            t.multiply_columns(a, r.points, p, q);
        }
        return;
    }
    const int b = level_depth(t, a);
    const std::uint64_t d = std::uint64_t{1} << (a - b);
    for (std::uint64_t g = 0; g < (std::uint64_t{1} << b); ++g) {
        // A null q has to stay null on the way down, because it selects the square at the bottom;
        // the offset is applied to a real operand only.
        inverse_tree(t, a - b, p + column(t, g * d), q == nullptr ? nullptr : q + column(t, g * d), r);
    }
    // The rows are built after the groups on purpose: a nested call gets the same r and may build
    // its own rows in the same slice, which would overwrite rows made earlier.
    LevelRows rows;
    inverse_rows(rows, r.rows, t, a, b);
    for (std::uint64_t i = 0; i < d; ++i) t.inverse(b, r.points, p + column(t, i), d, rows);
}

// Declared ahead because this function and inverse_tree_threaded call each other.
void inverse_groups(const Transform& t, int a, double* p, const double* q, const DriverRegions& r,
                    std::uint64_t threads, std::uint64_t count);

void inverse_tree_threaded(const Transform& t, int a, double* p, const double* q, const DriverRegions& r,
                           std::uint64_t threads) {
    if (threads <= 1 || t.max_depth >= a) return inverse_tree(t, a, p, q, r);
    const int b = level_depth(t, a);
    const std::uint64_t d = std::uint64_t{1} << (a - b);
    // The reverse of forward_tree_threaded: all 2^b groups are finished and joined before strided
    // combines one column from each of them.
    inverse_groups(t, a - b, p, q, r, threads, std::uint64_t{1} << b);
    strided(t, true, b, p, d, r, a, 0, threads, d);
}

void inverse_groups(const Transform& t, int a, double* p, const double* q, const DriverRegions& r,
                    std::uint64_t threads, std::uint64_t count) {
    const std::uint64_t group = std::uint64_t{1} << a;
    if (threads <= 1) {
        for (std::uint64_t k = 0; k < count; ++k) {
            inverse_tree(t, a, p + column(t, k * group), q == nullptr ? nullptr : q + column(t, k * group), r);
        }
        return;
    }
    // With one group left, the threads go inside it: inverse_tree_threaded cuts it into 2^b
    // smaller groups and calls back here. This ends because a falls by b each time, and a depth
    // within max_depth runs serially.
    if (count <= 1) return inverse_tree_threaded(t, a, p, q, r, threads);
    std::uint64_t count1, threads1, count2, threads2;
    split_work(count, threads, count1, threads1, count2, threads2);
    auto part1 = [&] { inverse_groups(t, a, p, q, r, threads1, count1); };
    fork_join(part1, [&] {
        inverse_groups(t, a, p + column(t, count1 * group), q == nullptr ? nullptr : q + column(t, count1 * group),
                       advance(t, r, threads1), threads2, count2);
    });
}

// --- the outermost level, fused with the converters ---------------------------

// One prime's blocks of 2^h positions starting at position B, c positions apart.
void input_recursive(const Transform& t, bool negacyclic, const roi_t& converter, std::uint64_t k,
                     std::uint64_t stride, int h, std::uint64_t B, std::uint64_t c, int L, std::uint64_t pos,
                     const DriverRegions& r) {
    double* base = r.points + position(t, B);
    // Depths 2 and 3 are the base, where one kernel works directly with the converter. Halving an
    // h of 4 or more gives at least 2, so depths 0 and 1 do not arise as long as the outer level
    // has b >= 2.
    if (h == 2 || h == 3) {
        // pos is the index of this set among the 2^(L - h) sets of its depth; set 0 has a kernel
        // that takes no index.
        if (pos == 0) {
            input_kernels[negacyclic][h - 2](t, converter, k, stride, base, c, L, r.staging);
        } else {
            input_kernels_indexed[negacyclic][h - 2](t, converter, k, stride, base, c, L, pos, r.staging);
        }
        return;
    }
    // The first u levels join positions g * c apart, the other h - u levels join runs of g
    // positions c apart. For h = 5, u is 2 and g is 8: eight subsets of 4 blocks, then four runs
    // of 8 positions.
    const int u = h / 2;
    const std::uint64_t g = std::uint64_t{1} << (h - u);
    for (std::uint64_t i = 0; i < g; ++i) {
        // Subset i puts its number above the bits pos already uses. With L = 8 and h = 4, g is 4
        // and the subsets get pos, pos + 16, pos + 32 and pos + 48, so an index below 16 becomes
        // one below 64 = 2^(L - u).
        input_recursive(t, negacyclic, converter, k + i * stride, stride * g, u, B + i * c, c * g, L,
                        pos + (i << (L - h)), r);
    }
    // Every run takes one position from each subset, so all subsets must be done first. The step
    // is multiplied by t.count because a position holds one block for each prime.
    for (std::uint64_t m = 0; m < (std::uint64_t{1} << h); m += g) {
        for (int s = 0; s < t.count; ++s) {
            t.passes[s]->forward_recursive(h - u, c * static_cast<std::uint64_t>(t.count),
                                           r.points + position(t, B + m * c) + prime_block(t, s), L - u, pos);
        }
    }
}

void input_level(const Transform& t, bool negacyclic, const roi_t& converter, std::uint64_t k, std::uint64_t stride,
                 int b, double* p, std::uint64_t stride_T, const LevelRows& rows, const DriverRegions& r) {
    if (b == 2 || b == 3) {
        input_twiddle_kernels[negacyclic][b - 2](t, converter, k, stride, r.points, p, stride_T, rows, r.staging);
        return;
    }
    // For b = 8, h and e are 4 and f is 16. Call j reads the blocks k + (j + 16 n) * stride into
    // positions j + 16 n, for n = 0 .. 15, and does the first four levels on them; the loop below
    // does the other four on runs of 16 adjacent positions.
    const int h = b / 2;
    const int e = b - h;
    const std::uint64_t f = std::uint64_t{1} << e;
    for (std::uint64_t j = 0; j < f; ++j) {
        input_recursive(t, negacyclic, converter, k + j * stride, stride * f, h, j, f, b, j, r);
    }
    // These e levels also move the data from the point scratch to the packed columns, stride_T
    // columns apart. The slots are grouped by prime, 2^b for each, so with b = 5 prime 2 at run 8
    // starts at slot 2 * 32 + 8 = 72.
    for (std::uint64_t run = 0; run < (std::uint64_t{1} << b); run += f) {
        for (int s = 0; s < t.count; ++s) {
            t.forward_level(*t.passes[s], e, r.points + position(t, run) + prime_block(t, s),
                            static_cast<std::uint64_t>(t.count), p + column(t, run * stride_T) + prime_packed(t, s),
                            stride_T, rows.slots + (static_cast<std::uint64_t>(s) << b) + run);
        }
    }
}

void input_level_threaded(const Transform& t, bool negacyclic, const roi_t& converter, std::uint64_t k,
                          std::uint64_t stride, int b, double* p, std::uint64_t stride_T, const DriverRegions& r, int a,
                          std::uint64_t first, std::uint64_t threads, std::uint64_t count) {
    if (count == 0) return;
    if (threads <= 1) {
        LevelRows rows;
        // The negacyclic choice must be the same for the rows and for the kernels, so one flag
        // picks both.
        if (negacyclic) {
            forward_rows_neg_at(rows, r.rows, t, a, b, first);
        } else {
            forward_rows_at(rows, r.rows, t, a, b, first);
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            input_level(t, negacyclic, converter, k + i, stride, b, p + column(t, i), stride_T, rows, r);
        }
        return;
    }
    std::uint64_t count1, threads1, count2, threads2;
    split_work(count, threads, count1, threads1, count2, threads2);
    auto part1 = [&] {
        input_level_threaded(t, negacyclic, converter, k, stride, b, p, stride_T, r, a, first, threads1, count1);
    };
    fork_join(part1, [&] {
        // k, p and first all advance by count1, since source block, destination column and row
        // start must name the same set.
        input_level_threaded(t, negacyclic, converter, k + count1, stride, b, p + column(t, count1), stride_T,
                             advance(t, r, threads1), a, first + count1, threads2, count2);
    });
}

// Mirrors input_recursive with the steps reversed: the runs of g positions are done first, then
// the subsets, whose base kernels pass the blocks to the output converter.
std::uint64_t output_recursive(const Transform& t, bool negacyclic, roo_t& converter, std::uint64_t k,
                               std::uint64_t stride, int h, std::uint64_t B, std::uint64_t c, int L, std::uint64_t pos,
                               const DriverRegions& r) {
    double* base = r.points + position(t, B);
    if (h == 2 || h == 3) {
        if (pos == 0) return output_kernels[negacyclic][h - 2](t, converter, k, stride, base, c, L, r.staging);
        return output_kernels_indexed[negacyclic][h - 2](t, converter, k, stride, base, c, L, pos, r.staging);
    }
    const int u = h / 2;
    const std::uint64_t g = std::uint64_t{1} << (h - u);
    for (std::uint64_t m = 0; m < (std::uint64_t{1} << h); m += g) {
        for (int s = 0; s < t.count; ++s) {
            t.passes[s]->inverse_recursive(h - u, c * static_cast<std::uint64_t>(t.count),
                                           r.points + position(t, B + m * c) + prime_block(t, s), L - u, pos);
        }
    }
    // OR keeps a bit reported by a single block, whichever set or thread it came from.
    std::uint64_t check = 0;
    for (std::uint64_t i = 0; i < g; ++i) {
        check |= output_recursive(t, negacyclic, converter, k + i * stride, stride * g, u, B + i * c, c * g, L,
                                  pos + (i << (L - h)), r);
    }
    return check;
}

std::uint64_t output_level(const Transform& t, bool negacyclic, roo_t& converter, std::uint64_t k, std::uint64_t stride,
                           int b, double* p, std::uint64_t stride_T, const LevelRows& rows, const DriverRegions& r) {
    if (b == 2 || b == 3) {
        return output_twiddle_kernels[negacyclic][b - 2](t, converter, k, stride, r.points, p, stride_T, rows,
                                                         r.staging);
    }
    const int h = b / 2;
    const int e = b - h;
    const std::uint64_t f = std::uint64_t{1} << e;
    // The level starts by pulling the packed columns into the point scratch, run by run, with the
    // same slot layout as input_level.
    for (std::uint64_t run = 0; run < (std::uint64_t{1} << b); run += f) {
        for (int s = 0; s < t.count; ++s) {
            t.inverse_level(*t.passes[s], e, r.points + position(t, run) + prime_block(t, s),
                            static_cast<std::uint64_t>(t.count), p + column(t, run * stride_T) + prime_packed(t, s),
                            stride_T, rows.slots + (static_cast<std::uint64_t>(s) << b) + run);
        }
    }
    std::uint64_t check = 0;
    // Call j needs position j of every run, so it cannot start until the loop above has filled the
    // scratch for all primes.
    for (std::uint64_t j = 0; j < f; ++j) {
        check |= output_recursive(t, negacyclic, converter, k + j * stride, stride * f, h, j, f, b, j, r);
    }
    return check;
}

// Halves, not split_work: the converter's carry groups are power-of-two
// ranges of sets, and each must stay with one thread.
std::uint64_t output_level_threaded(const Transform& t, bool negacyclic, roo_t& converter, std::uint64_t k,
                                    std::uint64_t stride, int b, double* p, std::uint64_t stride_T,
                                    const DriverRegions& r, int a, std::uint64_t first, std::uint64_t threads,
                                    std::uint64_t count) {
    // Reached when threads outnumber sets: a count of 1 splits into 1 and 0, and the empty half
    // adds no check bits.
    if (count == 0) return 0;
    if (threads <= 1) {
        LevelRows rows;
        if (negacyclic) {
            inverse_rows_neg_at(rows, r.rows, t, a, b, first);
        } else {
            inverse_rows_at(rows, r.rows, t, a, b, first);
        }
        std::uint64_t check = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            check |= output_level(t, negacyclic, converter, k + i, stride, b, p + column(t, i), stride_T, rows, r);
        }
        return check;
    }
    // With 16 sets and 3 threads, one thread takes sets 0 .. 7 and the other two take 8 .. 11 and
    // 12 .. 15. A carry group may then span at most 4 sets; the choice of group size outside has
    // to match this halving.
    const std::uint64_t count1 = (count + 1) / 2;
    const std::uint64_t threads1 = threads / 2;
    // Each part has its own result; check1 is written on the forked thread and read only after the
    // join.
    std::uint64_t check1 = 0;
    std::uint64_t check2 = 0;
    auto part1 = [&] {
        check1 =
            output_level_threaded(t, negacyclic, converter, k, stride, b, p, stride_T, r, a, first, threads1, count1);
    };
    fork_join(part1, [&] {
        check2 = output_level_threaded(t, negacyclic, converter, k + count1, stride, b, p + column(t, count1),
                                       stride_T, advance(t, r, threads1), a, first + count1, threads - threads1,
                                       count / 2);
    });
    return check1 | check2;
}

// A b of 0 or 1 would give the halving recursion a depth that never reaches 2 or 3. The upper
// bound leaves a - b >= 4, so there are at least 16 sets and each inner group has at least 16
// columns.
void check_split(int a, int b) {
    if (b <= 1 || b >= a - 3) invalid_parameters();
}

// T1 is overwritten: the inner groups leave their inverse results there and the outermost level
// reads them back. T2 is only read, and null means a square of T1.
std::uint64_t inverse_output(const Transform& t, bool negacyclic, roo_t& converter, int a, int b, double* T1,
                             const double* T2, const DriverRegions& r, std::uint64_t threads) {
    check_split(a, b);
    const std::uint64_t d = std::uint64_t{1} << (a - b);
    if (threads <= 1) {
        for (std::uint64_t g = 0; g < (std::uint64_t{1} << a); g += d) {
            inverse_tree(t, a - b, T1 + column(t, g), T2 == nullptr ? nullptr : T2 + column(t, g), r);
        }
        // Built only now because the inner trees share this slice of r.rows and may have used it
        // for their own levels.
        LevelRows rows;
        if (negacyclic) {
            inverse_rows_neg(rows, r.rows, t, a, b);
        } else {
            inverse_rows(rows, r.rows, t, a, b);
        }
        std::uint64_t check = 0;
        for (std::uint64_t i = 0; i < d; ++i) {
            check |= output_level(t, negacyclic, converter, i, d, b, T1 + column(t, i), d, rows, r);
        }
        return check;
    }
    // All groups must be joined before any set starts, since a set reads one column from each
    // group.
    inverse_groups(t, a - b, T1, T2, r, threads, std::uint64_t{1} << b);
    return output_level_threaded(t, negacyclic, converter, 0, d, b, T1, d, r, a, 0, threads, d);
}

// The outermost forward level fused with the operand input, then the groups
// below it; the families differ only in the kernels and in the outer rows.
void forward_input_family(const Transform& t, bool negacyclic, const roi_t& converter, int a, int b, double* T,
                          const DriverRegions& r, std::uint64_t threads) {
    // Checked before anything is written to T or the scratch.
    check_split(a, b);
    const std::uint64_t d = std::uint64_t{1} << (a - b);
    if (threads <= 1) {
        LevelRows rows;
        if (negacyclic) {
            forward_rows_neg(rows, r.rows, t, a, b);
        } else {
            forward_rows(rows, r.rows, t, a, b);
        }
        for (std::uint64_t i = 0; i < d; ++i) {
            input_level(t, negacyclic, converter, i, d, b, T + column(t, i), d, rows, r);
        }
        // The outer rows are no longer needed here, so the inner trees may reuse the same slice
        // for their own.
        for (std::uint64_t g = 0; g < (std::uint64_t{1} << a); g += d) forward_tree(t, a - b, T + column(t, g), r);
        return;
    }
    input_level_threaded(t, negacyclic, converter, 0, d, b, T, d, r, a, 0, threads, d);
    forward_groups(t, a - b, T, r, threads, std::uint64_t{1} << b);
}

}  // namespace

void forward_tree(const Transform& t, int a, double* p, const DriverRegions& r) {
    if (t.max_depth >= a) return t.forward_columns(a, r.points, p);
    const int b = level_depth(t, a);
    // d is both the number of sets and the number of columns in each smaller group: set i is the
    // columns i, i + d, i + 2d and so on, while group g is the d columns from g * d.
    const std::uint64_t d = std::uint64_t{1} << (a - b);
    LevelRows rows;
    forward_rows(rows, r.rows, t, a, b);
    // Each set advances the rows to the next: the sets run in order.
    for (std::uint64_t i = 0; i < d; ++i) t.forward(b, r.points, p + column(t, i), d, rows);
    for (std::uint64_t g = 0; g < (std::uint64_t{1} << b); ++g) forward_tree(t, a - b, p + column(t, g * d), r);
}

// The null second operand makes inverse_tree square p instead of multiplying it.
void square_inverse_tree(const Transform& t, int a, double* p, const DriverRegions& r) { inverse_tree(t, a, p, nullptr, r); }

void multiply_inverse_tree(const Transform& t, int a, double* p, const double* q, const DriverRegions& r) {
    inverse_tree(t, a, p, q, r);
}

void forward_groups(const Transform& t, int a, double* p, const DriverRegions& r, std::uint64_t threads,
                    std::uint64_t count) {
    const std::uint64_t group = std::uint64_t{1} << a;
    if (threads <= 1) {
        for (std::uint64_t k = 0; k < count; ++k) forward_tree(t, a, p + column(t, k * group), r);
        return;
    }
    // A lone group takes all the threads and is split inside; with more groups, whole groups are
    // shared out first, so forks within a group come only when a part is down to one.
    if (count <= 1) return forward_tree_threaded(t, a, p, r, threads);
    std::uint64_t count1, threads1, count2, threads2;
    split_work(count, threads, count1, threads1, count2, threads2);
    auto part1 = [&] { forward_groups(t, a, p, r, threads1, count1); };
    fork_join(part1, [&] {
        // The second part starts count1 whole groups further on; for a = 4 and count1 = 3 that is
        // 48 columns.
        forward_groups(t, a, p + column(t, count1 * group), advance(t, r, threads1), threads2, count2);
    });
}

void square_inverse_groups(const Transform& t, int a, double* p, const DriverRegions& r, std::uint64_t threads,
                           std::uint64_t count) {
    inverse_groups(t, a, p, nullptr, r, threads, count);
}

void multiply_inverse_groups(const Transform& t, int a, double* p, const double* q, const DriverRegions& r,
                             std::uint64_t threads, std::uint64_t count) {
    inverse_groups(t, a, p, q, r, threads, count);
}

void forward_input(const Transform& t, const roi_t& converter, int a, int b, double* T, const DriverRegions& r,
                   std::uint64_t threads) {
    forward_input_family(t, false, converter, a, b, T, r, threads);
}

// Only the outermost level differs from forward_input; the groups below it run the same
// forward_tree code for both families.
void forward_input_neg(const Transform& t, const roi_t& converter, int a, int b, double* T, const DriverRegions& r,
                       std::uint64_t threads) {
    forward_input_family(t, true, converter, a, b, T, r, threads);
}

// A non-zero result means that at least one output kernel call returned a non-zero check value;
// the caller has to judge it. Carries between groups are still left in the converter, whose finish
// step comes after this call.
std::uint64_t square_output(const Transform& t, roo_t& converter, int a, int b, double* T, const DriverRegions& r,
                            std::uint64_t threads) {
    return inverse_output(t, false, converter, a, b, T, nullptr, r, threads);
}

std::uint64_t multiply_output(const Transform& t, roo_t& converter, int a, int b, double* T1, const double* T2,
                              const DriverRegions& r, std::uint64_t threads) {
    return inverse_output(t, false, converter, a, b, T1, T2, r, threads);
}

std::uint64_t square_output_neg(const Transform& t, roo_t& converter, int a, int b, double* T, const DriverRegions& r,
                                std::uint64_t threads) {
    return inverse_output(t, true, converter, a, b, T, nullptr, r, threads);
}

// T1 and T2 must both come from forward_input_neg with the same a and b, because the weights and
// outer rows of the two families differ.
std::uint64_t multiply_output_neg(const Transform& t, roo_t& converter, int a, int b, double* T1, const double* T2,
                                  const DriverRegions& r, std::uint64_t threads) {
    return inverse_output(t, true, converter, a, b, T1, T2, r, threads);
}

}  // namespace km_VSTv2
