// The thread-parallel drivers and the entry operations. Work is split two
// ways: the first half goes to a new thread with part of the budget, the
// second runs on the calling thread, then the join. Every thread of a budget
// works in its own thread slot of the work area, the weight-table buffer and
// the converter scratch; the halves share nothing writable, so no lock is
// taken. The packed stores bypass the caches, so every body fences them
// before the join makes its work visible.
#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "kalvex/mul/vst/v1/frame.h"
#include "kalvex/mul/vst/v1/transform.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VST {

namespace {

// Besides n element strides this counts one gap for each full run of 2^gap_shift elements: with
// gap_shift 2, nine elements take nine strides and two gaps.
std::uint64_t padded_vectors(const Context& ctx, std::uint64_t n) {
    return n * ctx.element_stride + ctx.gap * (n >> ctx.gap_shift);
}

// Thread-slot sizes (vectors). A radix-8 leaf over packed storage works in
// eight work elements whatever the work depth, so a slot holds at least 8.
std::uint64_t work_slot(const Context& ctx, int L, bool one_more) {
    // L = 2 still gives 8 elements and L = 4 gives 16. The extra element is asked for by the
    // output columns and by the kinds that multiply; the second half's offset into W must use the
    // same choice as the work done in the slot.
    return padded_vectors(ctx, std::max(std::uint64_t{1} << L, std::uint64_t{8}) + (one_more ? 1 : 0));
}

// Runs body(first half) on a new thread and body(second half) here.
template <typename Task>
void fork_join(void (*body)(kmb_Thread&), Task& first, Task& second) {
    // The new thread may read packed elements this one stored with streaming
    // stores.
    _mm_sfence();
    // Both task records are locals of the calling driver, so this function must not return before
    // the forked half has ended.
    kmb_Thread thread;
    kmb_THR_fork(thread, body, &first);
    // The second half runs through the same body as a forked one, so it needs a thread record of
    // its own to carry the task pointer.
    kmb_Thread local{};
    local.data = &second;
    body(local);
    // When the fork ran the body on the calling thread, as it may when no thread can be created,
    // the first half is already done here and there is nothing to join.
    if (!thread.ran_inline) kmb_THR_join(thread);
}

// The cast is unchecked: the record behind thread.data must be of the type the body expects, such
// as BlocksTask for the block bodies.
template <typename Task>
Task& task_of(kmb_Thread& thread) {
    return *static_cast<Task*>(thread.data);
}

// The last step of each task body. The fence comes before done is set, so that the flag does not
// overtake packed elements still in flight.
void finish(kmb_Thread& thread) {
    _mm_sfence();
    thread.done = 1;
}

// Column halving: nA = n - n/2 columns with budget t/2 (t = min(n, budget))
// to the new thread, the rest (from column c0 + nA, thread slot bA on) here.
struct ColumnSplit {
    std::uint64_t first_count;
    std::uint64_t first_budget;
    std::uint64_t second_budget;
};
// The budget is first capped at one thread per column. With n = 8 and budget = 3 the first half
// gets 4 columns and 1 thread, the second 4 columns and 2 threads; with n = 5 and budget = 16, t
// is 5, giving 3 columns with 2 threads and 2 columns with 3. Callers split only with n > 3 and
// budget > 1, so neither half is left without a thread.
ColumnSplit split_columns(std::uint64_t n, std::uint64_t budget) {
    const std::uint64_t t = std::min(n, budget);
    return {n - n / 2, t / 2, t - t / 2};
}

// Runs n columns of 2^m elements in place. Column i starts at P + i step and its elements lie step
// e apart. A split goes through the task bodies, which come back here with a smaller n and budget
// until a range is small enough for one thread.
void weighted_columns(const Context& ctx, std::uint64_t step, std::uint64_t e, int m, packed128* P, f64x2* W, int L,
                      int D, std::uint64_t c0, std::uint64_t n, f64x2* T, std::uint64_t budget, bool inverse) {
    // Checked before the empty case, so too many column levels are reported even for n = 0. Both
    // the work slot and the weight-table slot are sized by L here.
    if (m > L) kmb_ERR_out_of_range(static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(L), L"VST: Failed: rk <= ck");
    if (n == 0) return;
    if (n <= 3 || budget <= 1) {
        // The table takes slot_count 2^m vectors and the states begin right behind it; the two
        // together must fit five times that size in one slot. For slot_count 16 and m = 2 this
        // means 64 vectors of table and 320 in all.
        if (m < 2 || (5 * ctx.slot_count << m) > ctx.weight_table_size(L)) parameter_guard_fail();
        f64x2* states = T + (ctx.slot_count << m);
        if (inverse) ctx.init_weights_inverse(states, T, D, m, c0);
        else ctx.init_weights_forward(states, T, D, m, c0);
        // The weights are set up once, for column c0, and the calls below are given no column
        // number. The columns therefore have to run in ascending order without skipping one.
        for (std::uint64_t i = 0; i < n; ++i) {
            if (inverse) ctx.inverse_weighted_packed(step * e, m, P + i * step, W, L, states, T, 0);
            else ctx.forward_weighted_packed(step * e, m, P + i * step, W, L, states, T, 0);
        }
        return;
    }
    const ColumnSplit split = split_columns(n, budget);
    WeightedColumnsTask first{&ctx, step, e, m, P, W, L, D, c0, split.first_count, T, split.first_budget};
    // The first half owns the leading first_budget slots of W and T, one for each thread it may
    // still fork, so the second half starts behind all of them and not just one slot further.
    WeightedColumnsTask second{&ctx, step, e, m, P + split.first_count * step,
                               W + split.first_budget * work_slot(ctx, L, false), L, D, c0 + split.first_count,
                               n - split.first_count, T + split.first_budget * ctx.weight_table_size(L),
                               split.second_budget};
    fork_join(inverse ? inverse_weighted_columns_task : forward_weighted_columns_task, first, second);
}

// The weight table of the column drivers with operand input or output spans
// max(m, L) levels.
std::uint64_t column_table_slot(const Context& ctx, int m, int L) { return ctx.weight_table_size(std::max(m, L)); }

// Checks and fills the weight table for columns starting at c0 and returns the states behind it.
// Unlike in weighted_columns, m may exceed L, because the slot is sized by the larger of the two;
// callers must step through T by column_table_slot to match.
f64x2* column_table(const Context& ctx, f64x2* T, int D, int m, int L, std::uint64_t c0, bool inverse) {
    if (m < 2 || (5 * ctx.slot_count << m) > column_table_slot(ctx, m, L)) parameter_guard_fail();
    f64x2* states = T + (ctx.slot_count << m);
    if (inverse) ctx.init_weights_inverse(states, T, D, m, c0);
    else ctx.init_weights_forward(states, T, D, m, c0);
    return states;
}

// The fused kinds run a block's forward transform and then its square
// (product) in one task, so that a chunk of blocks forks its threads once.
enum class BlockWork { forward, square, multiply, forward_square, forward_multiply };

// Declared ahead because threaded and blocks call each other: threaded splits one block into
// columns and rows and hands the rows to blocks, which gives each row block back to threaded at
// the smaller depth D - m.
void blocks(const Context& ctx, BlockWork kind, std::uint64_t step, int D, packed128* P1, const packed128* P2,
            f64x2* W, int L, std::uint64_t n, f64x2* T, std::uint64_t budget);

// Transforms one block of 2^D elements with up to budget threads. Square and multiply leave their
// result in P1.
void threaded(const Context& ctx, BlockWork kind, std::uint64_t step, int D, packed128* P1, const packed128* P2,
              f64x2* W, int L, f64x2* T, std::uint64_t budget) {
    if (D <= 1) parameter_guard_fail();
    // A fused kind is taken apart into its plain stages, each with the whole budget and joined
    // before the next begins. For a product the second operand is transformed in place as well, so
    // P2 must point to writable storage in spite of its const type.
    if (kind == BlockWork::forward_square || kind == BlockWork::forward_multiply) {
        threaded(ctx, BlockWork::forward, step, D, P1, nullptr, W, L, T, budget);
        if (kind == BlockWork::forward_square) return threaded(ctx, BlockWork::square, step, D, P1, nullptr, W, L, T, budget);
        threaded(ctx, BlockWork::forward, step, D, const_cast<packed128*>(P2), nullptr, W, L, T, budget);
        return threaded(ctx, BlockWork::multiply, step, D, P1, P2, W, L, T, budget);
    }
    // A block that fits the work depth runs on this thread even when more budget is left. The
    // fused kinds have returned above, so the three plain kinds are the only ones to reach the
    // switch.
    if (D <= L || budget <= 1) {
        switch (kind) {
            case BlockWork::forward: return ctx.forward_kernel_transform(step, D, P1, W, L, T);
            case BlockWork::square: return ctx.square_kernel_transform(step, D, P1, W, L, T);
            case BlockWork::multiply: return ctx.multiply_kernel_transform(step, D, P1, P2, W, L, T);
            default: break;
        }
    }
    // Half the levels go to the columns, but no more than the work depth. D = 9 with L = 3 gives m
    // = 3, hence 64 columns of 8 elements and then 8 row blocks of depth 6. Past this point D has
    // to be at least 4: D = 3 would give m = 1, which the column driver's guard stops.
    const int m = std::min(D >> 1, L);
    const std::uint64_t e = std::uint64_t{1} << (D - m);
    const std::uint64_t rows = std::uint64_t{1} << m;
    if (kind == BlockWork::forward) {
        weighted_columns(ctx, step, e, m, P1, W, L, D, 0, e, T, budget, false);
        blocks(ctx, kind, step, D - m, P1, P2, W, L, rows, T, budget);
    } else {
        // The mirror of the forward order: the rows are squared or multiplied first, and the
        // inverse columns may start only when all rows are finished. Both stages use the same W
        // and T, which the join between them makes possible.
        blocks(ctx, kind, step, D - m, P1, P2, W, L, rows, T, budget);
        weighted_columns(ctx, step, e, m, P1, W, L, D, 0, e, T, budget, true);
    }
}

void blocks_body(kmb_Thread& thread, BlockWork kind) {
    BlocksTask& task = task_of<BlocksTask>(thread);
    blocks(*task.context, kind, task.step, task.depth, task.first, task.second, task.work, task.work_depth,
           task.count, task.weights, task.budget);
    finish(thread);
}

// Handles n blocks lying one behind the other. The budget is shared out among blocks first;
// threads go inside a block only once a single block is left to a range.
void blocks(const Context& ctx, BlockWork kind, std::uint64_t step, int D, packed128* P1, const packed128* P2,
            f64x2* W, int L, std::uint64_t n, f64x2* T, std::uint64_t budget) {
    if (D <= 1) parameter_guard_fail();
    if (n == 0) return;
    const std::uint64_t stride = step << D;
    if (budget <= 1) {
        for (std::uint64_t i = 0; i < n; ++i)
            threaded(ctx, kind, step, D, P1 + i * stride, P2 ? P2 + i * stride : nullptr, W, L, T, 1);
        return;
    }
    // One block cannot be divided among ranges, so the whole budget moves into its column and row
    // split.
    if (n == 1) return threaded(ctx, kind, step, D, P1, P2, W, L, T, budget);
    std::uint64_t nA, bA;
    // An even budget halves both blocks and threads: 5 blocks with 4 threads become 3 and 2 blocks
    // with 2 threads each.
    if (budget % 2 == 0) {
        nA = n - n / 2;
        bA = budget / 2;
    } else if (budget < n) {
        // An odd budget below n gives the first half the larger thread share and a rounded-up
        // number of blocks per thread. For n = 8 and budget = 3, bA is 2 and nA is 3 times 2 = 6,
        // which leaves 2 blocks for the third thread. For n = 4 and budget = 3 nA is 4, and the
        // second half is empty and returns at the n == 0 test.
        bA = (budget + 1) / 2;
        nA = std::min(n, (n + budget - 1) / budget * bA);
    } else {
        // With at least as many threads as blocks, the first half gets a rounded-up number of
        // threads per block: n = 3 and budget = 5 give nA = 2 and bA = 4, so the last block runs
        // with 1 thread.
        nA = n - n / 2;
        bA = std::min(budget, (budget + n - 1) / n * nA);
    }
    // The fused product needs the larger slot too, since its last stage multiplies. Its forward
    // stages step through the same area by the smaller slot and so stay inside their share.
    const std::uint64_t w_slot =
        work_slot(ctx, L, kind == BlockWork::multiply || kind == BlockWork::forward_multiply);
    const std::uint64_t t_slot = ctx.weight_table_size(L);
    // The task record holds a plain pointer for all kinds. Only the fused product writes through
    // it; multiply just reads the second operand.
    packed128* second_operand = const_cast<packed128*>(P2);
    BlocksTask first{&ctx, step, D, P1, second_operand, W, L, nA, T, bA, 0.0};
    BlocksTask second{&ctx, step, D, P1 + nA * stride, P2 ? second_operand + nA * stride : nullptr,
                      W + bA * w_slot, L, n - nA, T + bA * t_slot, budget - bA, 0.0};
    // Each body calls blocks again with the same kind, so a range keeps splitting until its budget
    // is 1 or it holds one block.
    switch (kind) {
        case BlockWork::forward: return fork_join(forward_blocks_task, first, second);
        case BlockWork::square: return fork_join(square_blocks_task, first, second);
        case BlockWork::multiply: return fork_join(multiply_blocks_task, first, second);
        case BlockWork::forward_square: return fork_join(forward_square_blocks_task, first, second);
        case BlockWork::forward_multiply: return fork_join(forward_multiply_blocks_task, first, second);
    }
}

// The smallest split let through is D = 4 with c = 2. D = 5 with c = 4 is stopped because only one
// row level would remain.
void entry_guard(int D, int c) {
    if (D < 4 || c < 2 || D - c < 2) parameter_guard_fail();
}

}  // namespace

// ---- Drivers ---------------------------------------------------------------

void forward_weighted_columns(const Context& context, std::uint64_t step, std::uint64_t e, int m, packed128* P,
                              f64x2* W, int L, int D, std::uint64_t c0, std::uint64_t n, f64x2* T,
                              std::uint64_t budget) {
    weighted_columns(context, step, e, m, P, W, L, D, c0, n, T, budget, false);
}

void inverse_weighted_columns(const Context& context, std::uint64_t step, std::uint64_t e, int m, packed128* P,
                              f64x2* W, int L, int D, std::uint64_t c0, std::uint64_t n, f64x2* T,
                              std::uint64_t budget) {
    weighted_columns(context, step, e, m, P, W, L, D, c0, n, T, budget, true);
}

// Column i takes operand elements from k0 + i k_step on, k_step e apart, and stores them packed
// from Q + i step on, step e apart. With k0 = 0, k_step = 1, e = 64 and m = 3, column 5 covers
// elements 5, 69, 133 and so on up to 453.
void input_columns(const Context& context, RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch,
                   std::uint64_t step, std::uint64_t e, int m, packed128* Q, f64x2* W, int L, int D,
                   std::uint64_t c0, std::uint64_t n, f64x2* T, std::uint64_t budget) {
    if (n == 0) return;
    if (n <= 3 || budget <= 1) {
        f64x2* states = column_table(context, T, D, m, L, c0, false);
        for (std::uint64_t i = 0; i < n; ++i)
            context.input_forward_weighted_packed(in, k0 + i * k_step, k_step * e, scratch, step * e, m,
                                                  Q + i * step, W, L, states, T, 0);
        return;
    }
    const ColumnSplit split = split_columns(n, budget);
    const std::uint64_t nA = split.first_count, bA = split.first_budget;
    InputColumnsTask first{&in, k0, k_step, scratch, &context, step, e, m, Q, W, L, D, c0, nA, T, bA};
    // Five positions move together for the second half: the operand index, the packed column and
    // the column number by nA, and the scratch, work and weight slots by bA. Scratch is one
    // element per thread.
    InputColumnsTask second{&in, k0 + nA * k_step, k_step, scratch + bA * context.element_size, &context, step, e, m,
                            Q + nA * step, W + bA * work_slot(context, L, false), L, D, c0 + nA, n - nA,
                            T + bA * column_table_slot(context, m, L), split.second_budget};
    fork_join(input_columns_task, first, second);
}

// The inverse counterpart of input_columns, with the output's check words gathered by OR, so the
// result does not depend on how the columns were divided. There is no early return for n = 0: the
// weight table would still be written, which is why callers that may have no columns test for it
// first.
std::uint64_t output_columns(const Context& context, RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                             f64x2* scratch, std::uint64_t step, std::uint64_t e, int m, packed128* Q, f64x2* W, int L,
                             int D, std::uint64_t c0, std::uint64_t n, f64x2* T, std::uint64_t budget) {
    if (n <= 3 || budget <= 1) {
        f64x2* states = column_table(context, T, D, m, L, c0, true);
        std::uint64_t check = 0;
        for (std::uint64_t i = 0; i < n; ++i)
            check |= context.inverse_weighted_output_packed(out, k0 + i * k_step, k_step * e, scratch, step * e, m,
                                                            Q + i * step, W, L, states, T, 0);
        return check;
    }
    const ColumnSplit split = split_columns(n, budget);
    const std::uint64_t nA = split.first_count, bA = split.first_budget;
    OutputColumnsTask first{&out, k0, k_step, scratch, &context, step, e, m, Q, W, L, D, c0, nA, T, bA, 0};
    OutputColumnsTask second{&out, k0 + nA * k_step, k_step, scratch + bA * context.element_size, &context, step, e,
                             m, Q + nA * step, W + bA * work_slot(context, L, true), L, D, c0 + nA, n - nA,
                             T + bA * column_table_slot(context, m, L), split.second_budget, 0};
    fork_join(output_columns_task, first, second);
    // Both results may be read only here, after the join.
    return first.result | second.result;
}

std::uint64_t output_columns_if_any(const Context& context, RawOperandOut& out, std::uint64_t k0,
                                    std::uint64_t k_step, f64x2* scratch, std::uint64_t step, std::uint64_t e, int m,
                                    packed128* Q, f64x2* W, int L, int D, std::uint64_t c0, std::uint64_t n, f64x2* T,
                                    std::uint64_t budget) {
    if (n == 0) return 0;
    return output_columns(context, out, k0, k_step, scratch, step, e, m, Q, W, L, D, c0, n, T, budget);
}

void forward_blocks(const Context& context, std::uint64_t step, int D, packed128* P, f64x2* W, int L, std::uint64_t n,
                    f64x2* T, std::uint64_t budget) {
    // The closing fence is left to the caller here, unlike in the square and multiply drivers;
    // forward_input issues it after this call.
    blocks(context, BlockWork::forward, step, D, P, nullptr, W, L, n, T, budget);
}

void square_blocks(const Context& context, std::uint64_t step, int D, packed128* Q, f64x2* W, int L, std::uint64_t n,
                   f64x2* T, std::uint64_t budget) {
    blocks(context, BlockWork::square, step, D, Q, nullptr, W, L, n, T, budget);
    // With a budget of 1 no task body runs, so finish never fences the streaming stores; this
    // fence covers that case.
    _mm_sfence();
}

void multiply_blocks(const Context& context, std::uint64_t step, int D, packed128* Q1, const packed128* Q2, f64x2* W,
                     int L, std::uint64_t n, f64x2* T, std::uint64_t budget) {
    blocks(context, BlockWork::multiply, step, D, Q1, Q2, W, L, n, T, budget);
    _mm_sfence();
}

void forward_square_blocks(const Context& context, std::uint64_t step, int D, packed128* Q, f64x2* W, int L,
                           std::uint64_t n, f64x2* T, std::uint64_t budget) {
    blocks(context, BlockWork::forward_square, step, D, Q, nullptr, W, L, n, T, budget);
    _mm_sfence();
}

// Q1 and Q2 both come in untransformed. Q2 is overwritten by its forward transform and Q1 ends up
// with the product, so neither operand survives the call.
void forward_multiply_blocks(const Context& context, std::uint64_t step, int D, packed128* Q1, packed128* Q2,
                             f64x2* W, int L, std::uint64_t n, f64x2* T, std::uint64_t budget) {
    blocks(context, BlockWork::forward_multiply, step, D, Q1, Q2, W, L, n, T, budget);
    _mm_sfence();
}

void forward_threaded(const Context& context, std::uint64_t step, int D, packed128* P, f64x2* W, int L, f64x2* T,
                      std::uint64_t budget) {
    threaded(context, BlockWork::forward, step, D, P, nullptr, W, L, T, budget);
}

void square_threaded(const Context& context, std::uint64_t step, int D, packed128* P, f64x2* W, int L, f64x2* T,
                     std::uint64_t budget) {
    threaded(context, BlockWork::square, step, D, P, nullptr, W, L, T, budget);
}

void multiply_threaded(const Context& context, std::uint64_t step, int D, packed128* P1, const packed128* P2,
                       f64x2* W, int L, f64x2* T, std::uint64_t budget) {
    threaded(context, BlockWork::multiply, step, D, P1, P2, W, L, T, budget);
}

// ---- Thread bodies ----------------------------------------------------------

void forward_weighted_columns_task(kmb_Thread& thread) {
    WeightedColumnsTask& t = task_of<WeightedColumnsTask>(thread);
    forward_weighted_columns(*t.context, t.step, t.stride_factor, t.levels, t.packed, t.work, t.work_depth, t.depth,
                             t.first_column, t.column_count, t.weights, t.budget);
    finish(thread);
}

void inverse_weighted_columns_task(kmb_Thread& thread) {
    WeightedColumnsTask& t = task_of<WeightedColumnsTask>(thread);
    inverse_weighted_columns(*t.context, t.step, t.stride_factor, t.levels, t.packed, t.work, t.work_depth, t.depth,
                             t.first_column, t.column_count, t.weights, t.budget);
    finish(thread);
}

void input_columns_task(kmb_Thread& thread) {
    InputColumnsTask& t = task_of<InputColumnsTask>(thread);
    input_columns(*t.context, *t.in, t.k0, t.k_step, t.scratch, t.step, t.stride_factor, t.levels, t.packed, t.work,
                  t.work_depth, t.depth, t.first_column, t.column_count, t.weights, t.budget);
    finish(thread);
}

namespace {
void output_columns_body(kmb_Thread& thread, bool carry) {
    OutputColumnsTask& t = task_of<OutputColumnsTask>(thread);
    t.result = t.column_count == 0
                   ? 0
                   : output_columns(*t.context, *t.out, t.k0, t.k_step, t.scratch, t.step, t.stride_factor, t.levels,
                                    t.packed, t.work, t.work_depth, t.depth, t.first_column, t.column_count, t.weights,
                                    t.budget);
    // Comes after all columns of this task, those of nested threads included, have been written.
    // The nested splits use output_columns_task, so the carry goes out once per outer task and not
    // once per thread; it also goes out when the task has no columns. Its return value is not
    // used.
    if (carry) t.out->carry_out();
    finish(thread);
}

// Leaves the fence and the done flag to the calling body, so that the timed body can store its
// time before done is set.
void forward_then(kmb_Thread& thread, BlockWork then) {
    BlocksTask& t = task_of<BlocksTask>(thread);
    blocks(*t.context, then == BlockWork::square ? BlockWork::forward_square : BlockWork::forward_multiply, t.step,
           t.depth, t.first, t.second, t.work, t.work_depth, t.count, t.weights, t.budget);
}
}  // namespace

void output_columns_task(kmb_Thread& thread) { output_columns_body(thread, false); }
void output_columns_carry_task(kmb_Thread& thread) { output_columns_body(thread, true); }
void forward_blocks_task(kmb_Thread& thread) { blocks_body(thread, BlockWork::forward); }
void square_blocks_task(kmb_Thread& thread) { blocks_body(thread, BlockWork::square); }
void multiply_blocks_task(kmb_Thread& thread) { blocks_body(thread, BlockWork::multiply); }

void forward_square_blocks_task(kmb_Thread& thread) {
    forward_then(thread, BlockWork::square);
    finish(thread);
}

void forward_multiply_blocks_task(kmb_Thread& thread) {
    forward_then(thread, BlockWork::multiply);
    finish(thread);
}

// Timed with the monotonic clock: a wall clock that steps back would give a
// negative (taken unsigned: enormous) time.
void forward_multiply_blocks_timed_task(kmb_Thread& thread) {
    const auto start = std::chrono::steady_clock::now();
    forward_then(thread, BlockWork::multiply);
    // The time is taken before finish, so the final fence of this thread is not part of it.
    task_of<BlocksTask>(thread).elapsed_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    finish(thread);
}

// ---- Entry operations -------------------------------------------------------

void forward_pass(const Context& context, RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch,
                  std::uint64_t step, int D, int c, packed128* Q, f64x2* W, int L, f64x2* T) {
    entry_guard(D, c);
    if (L < 2) parameter_guard_fail();
    // A depth within the limit takes the direct kernel, which is given no weight table, so T stays
    // unused. Otherwise D = 7 with c = 3 runs 16 columns of 8 elements and then 8 row blocks of 16
    // elements, block g starting at Q + 16 g step.
    if (D <= context.depth_limit) {
        context.input_forward_kernel_direct(in, k0, k_step, scratch, step, D, c, Q, W, L);
    } else {
        const std::uint64_t n = std::uint64_t{1} << (D - c);
        f64x2* states = column_table(context, T, D, c, L, 0, false);
        for (std::uint64_t i = 0; i < n; ++i)
            context.input_forward_weighted_packed(in, k0 + i * k_step, k_step * n, scratch, step * n, c, Q + i * step,
                                                  W, L, states, T, 0);
        // The row transforms are handed the same T that holds the column weights, so they may
        // start only after the last column is done.
        for (std::uint64_t g = 0; g < (std::uint64_t{1} << c); ++g)
            context.forward_kernel_transform(step, D - c, Q + g * n * step, W, L, T);
    }
    _mm_sfence();
}

void forward_input(const Context& context, RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch,
                   std::uint64_t step, int D, int c, packed128* Q, f64x2* W, int L, f64x2* T, std::uint64_t budget) {
    entry_guard(D, c);
    // A transform shallow enough for the direct kernel runs on one thread whatever the budget. A
    // caller that puts the inverse together from blocks and columns has to make the same choice.
    if (budget < 2 || D <= context.depth_limit) return forward_pass(context, in, k0, k_step, scratch, step, D, c, Q, W, L, T);
    const std::uint64_t n = std::uint64_t{1} << (D - c);
    input_columns(context, in, k0, k_step, scratch, step, n, c, Q, W, L, D, 0, n, T, budget);
    forward_blocks(context, step, D - c, Q, W, L, std::uint64_t{1} << c, T, budget);
    _mm_sfence();
}

namespace {
// Shared by square and product: a null Q2 selects the square. The row stage works in place in Q1
// and the columns then write from there to out, so Q1 does not keep the operand's transform, while
// Q2 is only read.
std::uint64_t inverse_pass(const Context& context, RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                           f64x2* scratch, std::uint64_t step, int D, int c, packed128* Q1, const packed128* Q2,
                           f64x2* W, int L, f64x2* T) {
    entry_guard(D, c);
    if (L < 2) parameter_guard_fail();
    // The same depth test as in forward_pass, so equal D, c and context take the matching route
    // back.
    if (D <= context.depth_limit) {
        return Q2 ? context.multiply_kernel_output_direct(out, k0, k_step, scratch, step, D, c, Q1, Q2, W, L)
                  : context.square_kernel_output_direct(out, k0, k_step, scratch, step, D, c, Q1, W, L);
    }
    const std::uint64_t n = std::uint64_t{1} << (D - c);
    for (std::uint64_t g = 0; g < (std::uint64_t{1} << c); ++g) {
        if (Q2) context.multiply_kernel_transform(step, D - c, Q1 + g * n * step, Q2 + g * n * step, W, L, T);
        else context.square_kernel_transform(step, D - c, Q1 + g * n * step, W, L, T);
    }
    // Built after the row loop and not before it, because the row transforms are given T as their
    // own weight buffer.
    f64x2* states = column_table(context, T, D, c, L, 0, true);
    std::uint64_t check = 0;
    for (std::uint64_t i = 0; i < n; ++i)
        check |= context.inverse_weighted_output_packed(out, k0 + i * k_step, k_step * n, scratch, step * n, c,
                                                        Q1 + i * step, W, L, states, T, 0);
    return check;
}
}  // namespace

std::uint64_t square_pass(const Context& context, RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                          f64x2* scratch, std::uint64_t step, int D, int c, packed128* Q, f64x2* W, int L, f64x2* T) {
    return inverse_pass(context, out, k0, k_step, scratch, step, D, c, Q, nullptr, W, L, T);
}

std::uint64_t multiply_pass(const Context& context, RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                            f64x2* scratch, std::uint64_t step, int D, int c, packed128* Q1, const packed128* Q2,
                            f64x2* W, int L, f64x2* T) {
    // Q2 must not be null here, or the pass would square Q1 instead.
    return inverse_pass(context, out, k0, k_step, scratch, step, D, c, Q1, Q2, W, L, T);
}

}  // namespace km_VST
