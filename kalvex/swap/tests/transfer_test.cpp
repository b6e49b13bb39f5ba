/*
 * Writes seeded random bytes through strided requests to a swap file laid over RAID groups,
 * repeats each write on a plain byte array, and demands that both read back alike. For each layout
 * the test builds a descriptor and a file, derives the requests from the row width and block size,
 * and runs them in order on the same file. Contents build up from one request to the next, so a
 * last read of the whole file also finds damage outside the pieces.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "kalvex/swap/raid_file.h"
#include "kalvex/testing/fault_io.h"
#include "kalvex/testing/swap_fixture.h"

namespace transfer_test {

namespace {

using kalvex_test::FaultIO;
using kalvex_test::Folders;
using kalvex_test::GroupShape;
using kalvex_test::Medium;

// Piece k starts at offset + k * stride in the file and at k * length in memory, where the pieces
// lie packed. With offset 100, stride 30, length 20, count 3 the file pieces start at 100, 130 and
// 160, the memory pieces at 0, 20 and 40.
struct Request {
    std::uint64_t offset;
    std::uint64_t stride;
    std::uint64_t length;
    std::uint64_t count;
};

// The swap file as the callers see it: one byte array.
struct Model {
    explicit Model(std::uint64_t bytes) : data(bytes, 0) {}
    void write(const Request& r, const unsigned char* memory) {
        for (std::uint64_t k = 0; k < r.count; ++k) {
            std::memcpy(&data[r.offset + k * r.stride], memory + k * r.length, r.length);
        }
    }
    std::vector<unsigned char> read(const Request& r) const {
        std::vector<unsigned char> out(r.count * r.length);
        for (std::uint64_t k = 0; k < r.count; ++k) {
            std::memcpy(&out[k * r.length], &data[r.offset + k * r.stride], r.length);
        }
        return out;
    }
    std::vector<unsigned char> data;
};

struct LayoutCase {
    const char* name;
    std::vector<GroupShape> shape;
};

const LayoutCase layouts[] = {
    {"raid0_one_path", {{km_R03_raid0, 1}}},
    {"raid0_three_groups", {{km_R03_raid0, 1}, {km_R03_raid0, 1}, {km_R03_raid0, 1}}},
    {"raid3_three_paths", {{km_R03_raid3, 3}}},
    {"hybrid_raid3_raid0", {{km_R03_raid3, 3}, {km_R03_raid0, 2}}},
};

std::vector<unsigned char> pattern(std::uint64_t bytes, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> out(bytes);
    for (auto& byte : out) {
        byte = static_cast<unsigned char>(random());
    }
    return out;
}

// Requests built against the row width of the layout: pieces that begin and
// end inside stripes, pieces that share a stripe, pieces longer than a batch.
std::vector<Request> requests_for(std::uint64_t row, std::uint64_t block, std::uint64_t bytes) {
    std::vector<Request> requests = {
        {0, bytes, bytes, 1},                              // the whole file, several batches
        {100, 200, 200, 1},                                // one piece inside one block
        {block - 10, 30, 20, 3},                           // pieces around a block boundary
        {row / 3, row / 3 + 7, row / 3, 2},               // partial first and last stripes
        {5, 4096, 4000, 40},                                // pieces that share stripes
        {row - 1, row + 3, 2, 2},                         // two bytes across a row boundary
        {0, 0, 0, 0},                                       // count 0
        {row + 17, row * 2 / 3, row / 2 + 1, 2},           // wide pieces, gaps between
    };
    std::mt19937_64 random(7);
    for (int i = 0; i < 12; ++i) {
        const std::uint64_t length = 1 + random() % (row / 2);
        // A stride of at least the length keeps pieces from overlapping, so the result can't
        // depend on the order in which they are written.
        const std::uint64_t stride = length + random() % row;
        const std::uint64_t count = 1 + random() % 5;
        // Bytes from the first piece's start to the last one's end: length 10, stride 15, count 3
        // give 2 * 15 + 10 = 40.
        const std::uint64_t span = (count - 1) * stride + length;
        // Five pieces can span more than the file's three rows. Such a draw is dropped, as bytes -
        // span below would be zero or wrap around.
        if (span >= bytes) {
            continue;
        }
        requests.push_back({random() % (bytes - span), stride, length, count});
    }
    return requests;
}

class StridedTransfers : public ::testing::TestWithParam<std::tuple<Medium, bool>> {};

TEST_P(StridedTransfers, MatchTheInMemoryModelOnEveryLayout) {
    const auto [medium, refuse_direct] = GetParam();
    // Installs itself as the I/O back end until destroyed, so it must outlive the files opened in
    // the loop.
    FaultIO io;
    io.refuse_direct = refuse_direct;
    for (const LayoutCase& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Folders folders(medium, kalvex_test::path_count(layout.shape));
        auto descriptor = kalvex_test::make_descriptor(layout.shape, folders);
        ASSERT_TRUE(descriptor->ready);
        // Takes the first group's stripe width for all, so the groups of a layout need equal
        // widths.
        const std::uint64_t row = descriptor->groups.size() * descriptor->groups[0]->stripe_width();
        const std::uint64_t bytes = row * 3 - 1000;
        std::unique_ptr<km_SFP_sf> file(descriptor->create_file(bytes, nullptr));
        Model model(bytes);
        std::uint32_t seed = 1;
        for (const Request& r : requests_for(row, descriptor->groups[0]->block, bytes)) {
            SCOPED_TRACE(testing::Message() << "offset " << r.offset << " stride " << r.stride << " length "
                                            << r.length << " count " << r.count);
            const auto data = pattern(r.count * r.length, seed++);
            file->write(r.offset, r.stride, r.length, r.count, data.data());
            model.write(r, data.data());
            // The extra byte is a sentinel behind the last piece; with count 0 it is the whole
            // buffer.
            std::vector<unsigned char> back(r.count * r.length + 1, 0xEE);
            file->read(r.offset, r.stride, r.length, r.count, back.data());
            EXPECT_EQ(back.back(), 0xEE) << "read past the pieces";
            back.pop_back();
            // Stops at the first mismatch, since later requests build on these contents.
            ASSERT_EQ(back, model.read(r));
        }
        std::vector<unsigned char> whole(bytes);
        file->read(0, bytes, bytes, 1, whole.data());
        EXPECT_EQ(whole, model.data);
    }
    if (refuse_direct) {
        EXPECT_EQ(io.direct_opens, 0);
        EXPECT_GT(io.buffered_opens, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Media, StridedTransfers,
                         ::testing::Combine(::testing::Values(Medium::disk, Medium::tmpfs), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(kalvex_test::medium_name(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_buffered" : "_direct");
                         });

}  // namespace

}  // namespace transfer_test
