// Whole transforms through the entry operations: operand sequences in, the
// square or product out, compared with transform length times the slow
// cyclic convolution of the sequences, modulo every lane's prime. The rows
// cover the direct passes (depth within the twiddle rows), the weighted
// split (depth limits lowered by the test contexts), work areas smaller than
// the transform, every kernel set, and the thread-parallel compositions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>
#include <string>
#include <random>

#include "kalvex/mul/vst/v1/tests/test_converters.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/child_process.h"

namespace transforms_test {

namespace {

using namespace vst_v1_test;

struct PackedCell {
    km_VST::packed128 x;
};

struct Buffers {
    std::vector<PackedCell> packed;
    AlignedVectors work, weights, scratch;
    u64 step;

    Buffers(const km_VST::Context& c, int D, int L, int m, u64 budget)
        : packed(((u64{1} << D) * (c.element_size * 3 / 4 + 3)) + 1),
          work(budget * ((std::max(u64{1} << L, u64{8}) + 1) * c.element_stride + ((std::max(u64{1} << L, u64{8}) + 1) >> 2))),
          weights(budget * c.weight_table_size(std::max(m, L))),
          scratch(budget * c.element_size),
          // A step one word longer than a packed element: every address goes
          // through the step, none through the element size.
          step(c.element_size * 3 / 4 + 3) {}
    km_VST::packed128* P() { return &packed[0].x; }
};

struct Row {
    const char* name;
    int prime_set;
    int depth_limit;
    int D;
    int c;
    int L;
    u64 budget;
    bool multiply;
    u64 used = 0;  // points spread over the operands (0: the first half)
    bool bodies = false;  // through the thread bodies the swap-file front end starts
};

// The first `used` points, or (sparse) that many points spread over the
// whole length, every element of every column reached.
std::vector<i64> sequence(u64 length, u64 used, bool sparse, std::mt19937_64& random) {
    std::vector<i64> v(length, 0);
    for (u64 x = 0; x < used; ++x) v[sparse ? random() % length : x] = static_cast<i64>(random() % 65536) - 32768;
    return v;
}

// The framework's composition of the entry operations for one product.
u64 run_product(const km_VST::Context& ctx, const Row& row, SequenceIn& in_a, SequenceIn& in_b, ElementsOut& out,
                Buffers& a, Buffers& b) {
    const int D = row.D, c = row.c, L = row.L;
    km_VST::forward_input(ctx, in_a, 0, 1, a.scratch.data(), a.step, D, c, a.P(), a.work.data(), L, a.weights.data(),
                          row.budget);
    if (row.multiply)
        km_VST::forward_input(ctx, in_b, 0, 1, a.scratch.data(), b.step, D, c, b.P(), a.work.data(), L,
                              a.weights.data(), row.budget);
    if (row.budget < 2 || D <= ctx.depth_limit) {
        return row.multiply ? km_VST::multiply_pass(ctx, out, 0, 1, a.scratch.data(), a.step, D, c, a.P(), b.P(),
                                                    a.work.data(), L, a.weights.data())
                            : km_VST::square_pass(ctx, out, 0, 1, a.scratch.data(), a.step, D, c, a.P(),
                                                  a.work.data(), L, a.weights.data());
    }
    const u64 columns = u64{1} << (D - c);
    if (row.multiply)
        km_VST::multiply_blocks(ctx, a.step, D - c, a.P(), b.P(), a.work.data(), L, u64{1} << c, a.weights.data(),
                                row.budget);
    else
        km_VST::square_blocks(ctx, a.step, D - c, a.P(), a.work.data(), L, u64{1} << c, a.weights.data(), row.budget);
    return km_VST::output_columns(ctx, out, 0, 1, a.scratch.data(), a.step, columns, c, a.P(), a.work.data(), L, D, 0,
                                  columns, a.weights.data(), std::min(columns, row.budget));
}

// The product as the swap-file front end runs it: records it fills itself,
// the column bodies and the combined forward-and-multiply body.
u64 run_through_bodies(const km_VST::Context& ctx, const Row& row, SequenceIn& in_a, SequenceIn& in_b,
                       ElementsOut& out, Buffers& a, Buffers& b) {
    const int D = row.D, c = row.c, L = row.L;
    const u64 columns = u64{1} << (D - c);
    kmb_Thread thread{};
    for (auto [in, buffers] : {std::pair{&in_a, &a}, std::pair{&in_b, &b}}) {
        km_VST::InputColumnsTask input{in, 0, 1, a.scratch.data(), &ctx, buffers->step, columns, c, buffers->P(),
                                       a.work.data(), L, D, 0, columns, a.weights.data(), row.budget};
        thread.data = &input;
        km_VST::input_columns_task(thread);
        EXPECT_EQ(thread.done, 1u);
    }
    km_VST::BlocksTask blocks{&ctx, a.step, D - c, a.P(), b.P(), a.work.data(), L, u64{1} << c, a.weights.data(),
                              row.budget, -1.0};
    thread.data = &blocks;
    thread.done = 0;
    km_VST::forward_multiply_blocks_timed_task(thread);
    EXPECT_GE(blocks.elapsed_seconds, 0.0);
    EXPECT_LT(blocks.elapsed_seconds, 3600.0);
    km_VST::OutputColumnsTask output{&out, 0, 1, a.scratch.data(), &ctx, a.step, columns, c, a.P(), a.work.data(),
                                     L, D, 0, columns, a.weights.data(), row.budget, 0};
    thread.data = &output;
    thread.done = 0;
    km_VST::output_columns_carry_task(thread);
    EXPECT_EQ(thread.done, 1u);
    EXPECT_EQ(out.carry_calls, 1);
    return output.result;
}

void check_row(const Row& row) {
    const auto t = make_installed_context(prime_sets[row.prime_set], row.depth_limit);
    const km_VST::Context& ctx = t->context;
    const u64 N = (u64{1} << row.D) * ctx.block_stride;
    std::mt19937_64 random(N + static_cast<u64>(row.c));
    // Half the points used: the product fits, and the tail reads as zero.
    const u64 used = row.used ? row.used : N / 2;
    const std::vector<i64> a = sequence(N, used, row.used != 0, random);
    const std::vector<i64> b = row.multiply ? sequence(N, used - 5, row.used != 0, random) : a;
    SequenceIn in_a(ctx, a), in_b(ctx, b);
    ElementsOut out(ctx, u64{1} << row.D);
    Buffers A(ctx, row.D, row.L, row.c, row.budget), B(ctx, row.D, row.L, row.c, row.budget);
    const u64 check = row.bodies ? run_through_bodies(ctx, row, in_a, in_b, out, A, B)
                                 : run_product(ctx, row, in_a, in_b, out, A, B);
    u64 all_checks = 0;
    for (u64 k = 0; k < (u64{1} << row.D); ++k) all_checks |= ElementsOut::check_word(k);
    EXPECT_EQ(check, all_checks) << row.name;
    ASSERT_TRUE(out.each_written_once()) << row.name;
    const std::vector<i64> expected = cyclic_convolution(a, b);
    for (u64 s = 0; s < ctx.slot_count; ++s)
        for (int l = 0; l < 2; ++l) {
            const u64 p = t->prime(s, l);
            const u64 scale = N % p;
            for (u64 x = 0; x < N; ++x)
                ASSERT_EQ(residue(out.point_at(x, s, l), p), mul_mod(residue(expected[x], p), scale, p))
                    << row.name << " point " << x << " slot " << s << " lane " << l;
        }
}

const Row rows[] = {
    {"direct, in the work area", 0, 11, 4, 2, 6, 1, false},
    {"direct, product", 0, 11, 5, 2, 6, 1, true},
    {"direct, work area of 4 elements", 0, 11, 6, 3, 2, 1, false},
    {"direct, work area of 8 elements, product", 0, 11, 7, 3, 3, 1, true},
    {"weighted split", 0, 2, 6, 2, 2, 1, false},
    {"weighted split, product, columns beyond the work area", 0, 3, 7, 4, 2, 1, true},
    {"weighted split, deeper rows", 0, 3, 8, 2, 3, 1, false},
    {"96-vector blocks, direct", 1, 11, 5, 2, 3, 1, true},
    {"96-vector blocks, weighted", 1, 2, 6, 2, 2, 1, false},
    {"80-vector blocks, weighted", 2, 3, 6, 2, 3, 1, true},
    {"112-vector blocks, weighted", 3, 2, 6, 2, 2, 1, false},
    {"two threads", 0, 2, 7, 3, 2, 2, false},
    {"two threads, product", 0, 3, 7, 3, 3, 2, true},
    {"three threads", 0, 2, 7, 3, 2, 3, true},
    {"three threads, 80-vector blocks", 2, 2, 6, 2, 2, 3, false},
    // Columns of six levels over a work area of eight elements: element
    // sub-transforms of depth 3 (radix-8 element steps) between packed trips.
    {"weighted columns of six levels", 0, 3, 9, 6, 3, 1, true, 1500},
    {"weighted columns of six levels, three threads", 0, 3, 9, 6, 3, 3, false, 1500},
    {"thread bodies of the swap-file front end", 0, 2, 7, 3, 2, 3, true, 0, true},
    {"thread bodies, one thread", 1, 3, 6, 3, 3, 1, true, 0, true},
};

TEST(VstTransforms, ProductsEqualTheCyclicConvolution) {
    for (const Row& row : rows) check_row(row);
}

int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST(VstTransforms, RefusedThreadsGiveTheSameProducts) {
    const kmb_THR_create_function saved = kmb_THR_create_thread;
    kmb_THR_create_thread = refuse_thread;
    check_row({"three threads, none created", 0, 2, 7, 3, 2, 3, true});
    kmb_THR_create_thread = saved;
}

// Every guard stops with the fatal report before touching anything: the
// entries' depths and split, work depths below 2 (the packed drivers would
// split without end) and splits of one column level (the weight table's
// row 0 would be overwritten).
TEST(VstTransforms, BadDepthsStopWithTheFatalReport) {
    struct Guard {
        const char* name;
        int depth_limit;
        std::function<void(const km_VST::Context&, Buffers&, SequenceIn&)> call;
        const char* report;
    };
    const char* invalid = "Invalid Function Parameters:   ";
    const Guard guards[] = {
        {"entry of depth 3", 11, [](auto& c, Buffers& b, SequenceIn& in) {
             km_VST::forward_pass(c, in, 0, 1, b.scratch.data(), b.step, 3, 1, b.P(), b.work.data(), 4, b.weights.data());
         }, invalid},
        {"entry with one column level", 11, [](auto& c, Buffers& b, SequenceIn& in) {
             km_VST::forward_pass(c, in, 0, 1, b.scratch.data(), b.step, 5, 1, b.P(), b.work.data(), 4, b.weights.data());
         }, invalid},
        {"entry with one row level", 11, [](auto& c, Buffers& b, SequenceIn& in) {
             km_VST::forward_input(c, in, 0, 1, b.scratch.data(), b.step, 5, 4, b.P(), b.work.data(), 4, b.weights.data(), 2);
         }, invalid},
        {"entry with work depth 1", 11, [](auto& c, Buffers& b, SequenceIn& in) {
             km_VST::forward_pass(c, in, 0, 1, b.scratch.data(), b.step, 6, 3, b.P(), b.work.data(), 1, b.weights.data());
         }, invalid},
        {"transform of depth 1", 11, [](auto& c, Buffers& b, SequenceIn&) {
             c.forward_kernel_transform(b.step, 1, b.P(), b.work.data(), 4, b.weights.data());
         }, invalid},
        {"work depth above the depth limit", 3, [](auto& c, Buffers& b, SequenceIn&) {
             c.square_kernel_transform(b.step, 5, b.P(), b.work.data(), 4, b.weights.data());
         }, invalid},
        {"split of one column level", 2, [](auto& c, Buffers& b, SequenceIn&) {
             c.forward_kernel_transform(b.step, 3, b.P(), b.work.data(), 2, b.weights.data());
         }, invalid},
        {"blocks of depth 1", 2, [](auto& c, Buffers& b, SequenceIn&) {
             km_VST::square_blocks(c, b.step, 1, b.P(), b.work.data(), 2, 4, b.weights.data(), 2);
         }, invalid},
        {"column levels above the work depth", 2, [](auto& c, Buffers& b, SequenceIn&) {
             km_VST::forward_weighted_columns(c, b.step, 4, 3, b.P(), b.work.data(), 2, 5, 0, 4, b.weights.data(), 1);
         }, "VST: Failed: rk <= ck"},
    };
    for (const Guard& g : guards) {
        const auto t = make_installed_context(prime_sets[0], g.depth_limit);
        const std::vector<i64> a(64, 1);
        SequenceIn in(t->context, a);
        Buffers buffers(t->context, 6, 4, 3, 2);
        const auto run = kalvex_test::run_in_child("\n\n", [&] {
            g.call(t->context, buffers, in);
            return std::string("returned");
        });
        EXPECT_EQ(run.result, "") << g.name;
        EXPECT_EQ(run.exit_status, 1) << g.name;
        EXPECT_NE(kalvex_test::strip_colours(run.output).find(g.report), std::string::npos) << g.name;
    }
}

}  // namespace

}  // namespace transforms_test
