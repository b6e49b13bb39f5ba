// Work shared by workers taking pieces from one count: every piece runs once,
// with a worker index below the workers asked for, and no two threads work
// under one index at a time (each index owns a scratch area).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/runtime/base/shared_parts.h"

namespace shared_parts_test {

namespace {

struct Case {
    std::uint64_t count;
    unsigned workers;
};

constexpr Case cases[] = {{0, 4}, {1, 8}, {3, 8}, {7, 2}, {64, 1}, {33, 8}, {1000, 8}, {4097, 16}};

struct Record {
    explicit Record(std::uint64_t count) : runs(new std::atomic<int>[count + 1]()) {}
    std::unique_ptr<std::atomic<int>[]> runs;
    std::atomic<int> in_use[16] = {};
    std::atomic<int> overlaps{0};
    std::atomic<unsigned> highest_worker{0};
};

void share(Record& record, const Case& c) {
    kmb_THR_share(c.count, c.workers, [&record](unsigned worker, std::uint64_t first, std::uint64_t end) {
        if (record.in_use[worker].exchange(1) != 0) ++record.overlaps;
        unsigned seen = record.highest_worker.load();
        while (worker > seen && !record.highest_worker.compare_exchange_weak(seen, worker)) {
        }
        for (std::uint64_t i = first; i < end; ++i) {
            ++record.runs[i];
            // Long enough for the workers to meet at the count.
            for (volatile int spin = 0; spin < 2000;) {
                spin = spin + 1;
            }
        }
        record.in_use[worker].store(0);
    });
}

void expect_each_piece_once(const Record& record, const Case& c, const std::string& label) {
    for (std::uint64_t i = 0; i < c.count; ++i) ASSERT_EQ(record.runs[i].load(), 1) << label << ", piece " << i;
    EXPECT_EQ(record.overlaps.load(), 0) << label;
    if (c.count != 0) {
        EXPECT_LT(record.highest_worker.load(), c.workers) << label;
    }
}

}  // namespace

TEST(SharedParts, EveryPieceRunsOnceUnderAWorkerIndexNoOtherThreadHolds) {
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.count) + " pieces, " + std::to_string(c.workers) + " workers";
        for (int round = 0; round < 20; ++round) {
            Record record(c.count);
            share(record, c);
            expect_each_piece_once(record, c, label);
        }
    }
}

// Without threads every worker's share runs on the calling thread.
TEST(SharedParts, RefusedThreadsLeaveNoPieceUndone) {
    const auto create = kmb_THR_create_thread;
    kmb_THR_create_thread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
    testing::internal::CaptureStdout();
    const Case c{100, 8};
    Record record(c.count);
    share(record, c);
    const std::string printed = testing::internal::GetCapturedStdout();
    kmb_THR_create_thread = create;
    EXPECT_NE(printed.find("Unable to create thread."), std::string::npos);
    expect_each_piece_once(record, c, "refused threads");
}

// Sizes around the copy's 256 KiB pieces, with a guard byte behind the
// destination that no piece may reach.
TEST(SharedParts, CopyOnThreadsGivesTheSourceBytesAndStopsAtTheEnd) {
    constexpr std::uint64_t piece = std::uint64_t{1} << 18;
    const std::uint64_t sizes[] = {0, 1, piece - 1, piece, piece + 1, 5 * piece + 12345};
    for (const std::uint64_t bytes : sizes) {
        std::vector<unsigned char> source(bytes);
        for (std::uint64_t i = 0; i < bytes; ++i) source[i] = static_cast<unsigned char>(i * 131 + i / 251);
        for (const unsigned workers : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(workers) + " workers");
            std::vector<unsigned char> target(bytes + 1, 0xa5);
            kmb_THR_copy(target.data(), source.data(), bytes, workers);
            EXPECT_TRUE(std::equal(source.begin(), source.end(), target.begin()));
            EXPECT_EQ(target[bytes], 0xa5);
        }
    }
}

}  // namespace shared_parts_test
