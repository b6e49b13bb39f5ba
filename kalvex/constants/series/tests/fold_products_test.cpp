// The products of a fold side by side: each in its own equal part of the
// scratch with its share of the threads when all fit, else one after another
// with everything; an exception of any reaches the caller once all have run.
#include "kalvex/constants/series/fold_products.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kalvex/runtime/base/threads.h"

namespace fold_products_test {

// What one product was handed, and on which thread it ran.
struct Call {
    void* memory = nullptr;
    km_u64 bytes = 0;
    km_u64 threads = 0;
    std::thread::id thread;
    bool ran = false;
};

struct Recorded {
    std::mutex lock;
    std::vector<Call> calls;
    std::vector<km_u64> order;

    explicit Recorded(km_u64 count) : calls(count) {}

    std::vector<kx_FoldProduct> products(const std::vector<km_u64>& lengths, km_u64 throwing = ~km_u64{0}) {
        std::vector<kx_FoldProduct> list;
        for (km_u64 i = 0; i < lengths.size(); ++i) {
            // The need of a product in these tests: its length in bytes, whatever the threads.
            const km_u64 length = lengths[i];
            list.push_back({[length](km_u64) { return length; },
                            [this, i, throwing](void* memory, km_u64 bytes, km_u64 threads) {
                                {
                                    const std::lock_guard<std::mutex> hold(lock);
                                    calls[i] = {memory, bytes, threads, std::this_thread::get_id(), true};
                                    order.push_back(i);
                                }
                                if (i == throwing) throw std::runtime_error("product " + std::to_string(i));
                            }});
        }
        return list;
    }
};

TEST(FoldProducts, SideBySideInEqualPartsWithSharesOfTheThreads) {
    alignas(16) static unsigned char scratch[3000];
    Recorded recorded(3);
    kx_fold_products(scratch, sizeof scratch, 8, recorded.products({992, 500, 1}));
    // 3000 / 3 = 1000, down to 992 for the alignment; 8 threads as 3 + 3 + 2.
    const km_u64 shares[3] = {3, 3, 2};
    for (km_u64 i = 0; i < 3; ++i) {
        SCOPED_TRACE("product " + std::to_string(i));
        const Call& call = recorded.calls[i];
        ASSERT_TRUE(call.ran);
        EXPECT_EQ(call.memory, scratch + 992 * i);
        EXPECT_EQ(call.bytes, 992u);
        EXPECT_EQ(call.threads, shares[i]);
        if (i == 2) {
            EXPECT_EQ(call.thread, std::this_thread::get_id());
        } else {
            EXPECT_NE(call.thread, std::this_thread::get_id());
        }
    }
}

struct InTurnCase {
    const char* name;
    km_u64 threads;
    std::vector<km_u64> lengths;
};

TEST(FoldProducts, InTurnWithEverythingWhenThePartsDoNotServe) {
    const InTurnCase cases[] = {
        {"fewer_threads_than_products", 2, {10, 10, 10}},
        {"one_product_beyond_its_part", 8, {10, 993, 10}},
        {"a_single_product", 8, {10}},
        {"one_thread", 1, {10, 10}},
    };
    alignas(16) static unsigned char scratch[3000];
    for (const InTurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded recorded(c.lengths.size());
        kx_fold_products(scratch, sizeof scratch, c.threads, recorded.products(c.lengths));
        for (km_u64 i = 0; i < c.lengths.size(); ++i) {
            const Call& call = recorded.calls[i];
            ASSERT_TRUE(call.ran);
            EXPECT_EQ(call.memory, static_cast<void*>(scratch));
            EXPECT_EQ(call.bytes, sizeof scratch);
            EXPECT_EQ(call.threads, c.threads);
            EXPECT_EQ(call.thread, std::this_thread::get_id());
            EXPECT_EQ(recorded.order[i], i);
        }
    }
}

TEST(FoldProducts, AnExceptionReachesTheCallerOnceAllHaveRun) {
    alignas(16) static unsigned char scratch[3000];
    for (const km_u64 throwing : {km_u64{0}, km_u64{2}}) {
        SCOPED_TRACE("product " + std::to_string(throwing) + " throws");
        Recorded recorded(3);
        EXPECT_THROW(kx_fold_products(scratch, sizeof scratch, 8, recorded.products({10, 10, 10}, throwing)),
                     std::runtime_error);
        for (const Call& call : recorded.calls) EXPECT_TRUE(call.ran);
    }
}

// A later product waits for a signal the earlier one raises, as a merge's
// block that writes waits for the one that reads: no way of running them may
// start the later one first on the same thread (that would wait forever).
struct SignalCase {
    const char* name;
    km_u64 threads;
    km_u64 need;
    bool refuse_threads;
    km_u64 share;  // threads each product is handed: half side by side, all in turn
};

TEST(FoldProducts, ALaterProductMayWaitForAnEarlierOne) {
    const SignalCase cases[] = {
        {"side_by_side", 4, 100, false, 2},
        {"in_turn", 4, 2000, false, 4},
        {"thread_refused", 4, 100, true, 2},
    };
    alignas(16) static unsigned char scratch[3000];
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refuse_threads) {
            kmb_THR_create_thread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return 11; };
        }
        std::atomic<bool> raised{false};
        std::atomic<bool> saw_raised{false};
        km_u64 shares[2] = {0, 0};
        const km_u64 need = c.need;
        testing::internal::CaptureStdout();
        kx_fold_products(scratch, sizeof scratch, c.threads,
                         {{[need](km_u64) { return need; },
                           [&](void*, km_u64, km_u64 threads) {
                               shares[0] = threads;
                               raised = true;
                               raised.notify_all();
                           }},
                          {[need](km_u64) { return need; }, [&](void*, km_u64, km_u64 threads) {
                               shares[1] = threads;
                               raised.wait(false);
                               saw_raised = raised.load();
                           }}});
        testing::internal::GetCapturedStdout();
        kmb_THR_create_thread = pthread_create;
        EXPECT_EQ(shares[0], c.share);
        EXPECT_EQ(shares[1], c.share);
        EXPECT_TRUE(saw_raised);
    }
}

}  // namespace fold_products_test
