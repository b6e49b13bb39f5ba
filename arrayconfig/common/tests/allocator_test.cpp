#include "common/allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "common/pointers.h"
#include "common/streams.h"

namespace allocator_test {

namespace {

using Common::GlobalStaticAllocator;

constexpr std::size_t SEGMENTS = 10;
constexpr std::size_t SEGMENT_BYTES = 0xFFFF;
constexpr std::size_t ALIGNMENT = 16;

struct FreeNode {
    std::size_t size;
    std::size_t nextOffset;
    bool operator==(const FreeNode&) const = default;
};

struct SegmentLayout {
    std::uint32_t address = 0;
    std::size_t freeCount = 0;
    std::vector<FreeNode> nodes;
    std::size_t freeSpace = 0;
};

std::string dump()
{
    const std::size_t length = GlobalStaticAllocator::dumpLayout(nullptr, 0);
    std::vector<char> buffer(length + 1);
    GlobalStaticAllocator::dumpLayout(buffer.data(), buffer.size());
    return std::string(buffer.data());
}

std::size_t hexValue(const std::string& text, const std::string& tag)
{
    const std::regex element("<" + tag + ">0x([0-9a-f]+)</" + tag + ">");
    std::smatch match;
    if (!std::regex_search(text, match, element))
        return SIZE_MAX;
    return std::stoull(match[1].str(), nullptr, 16);
}

std::vector<SegmentLayout> layout()
{
    const std::string text = dump();
    std::vector<SegmentLayout> segments;
    const std::regex segmentPattern("<Segment>(.*?)</Segment>");
    const std::regex nodePattern("<FreeListNode><Size>0x([0-9a-f]+)</Size><NextOffset>0x([0-9a-f]+)</NextOffset></FreeListNode>");
    for (std::sregex_iterator it(text.begin(), text.end(), segmentPattern), end; it != end; ++it) {
        const std::string body = (*it)[1].str();
        SegmentLayout segment;
        segment.address = static_cast<std::uint32_t>(hexValue(body, "Address"));
        segment.freeCount = hexValue(body, "FreeListCount");
        segment.freeSpace = hexValue(body, "FreeSpace");
        for (std::sregex_iterator node(body.begin(), body.end(), nodePattern); node != end; ++node)
            segment.nodes.push_back({std::stoull((*node)[1].str(), nullptr, 16), std::stoull((*node)[2].str(), nullptr, 16)});
        segments.push_back(segment);
    }
    return segments;
}

bool pristine(const std::vector<SegmentLayout>& segments)
{
    if (segments.size() != SEGMENTS)
        return false;
    for (const SegmentLayout& segment : segments) {
        if (segment.freeCount != 1 || segment.nodes.size() != 1 || !(segment.nodes[0] == FreeNode{SEGMENT_BYTES, 0}))
            return false;
    }
    return true;
}

// Where a pointer handed out by the pool lies: segment and offset of its
// block (the header in front of the caller's bytes).
struct Place {
    std::size_t segment;
    std::size_t offset;
    bool operator==(const Place&) const = default;
};

Place placeOf(const std::vector<SegmentLayout>& segments, const void* pointer)
{
    const auto low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)) - 2u;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const std::uint32_t offset = low - segments[index].address;
        if (offset < SEGMENT_BYTES)
            return {index, offset};
    }
    return {SIZE_MAX, SIZE_MAX};
}

// Reference model of the pool's policy over plain intervals: per segment an
// ordered map of free blocks (offset -> size), neighbours merged on free.
class PoolModel {
public:
    PoolModel()
    {
        for (auto& segment : m_free)
            segment[0] = SEGMENT_BYTES;
    }

    static std::size_t footprint(std::size_t request)
    {
        const std::size_t rounded = (request + 2 + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
        return std::min(rounded, SEGMENT_BYTES);
    }

    bool allocate(std::size_t request, Place& place)
    {
        if (request > 0xFFFD)
            return false;
        const std::size_t need = footprint(request);
        std::vector<std::size_t> order(SEGMENTS);
        for (std::size_t i = 0; i < SEGMENTS; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [this](std::size_t a, std::size_t b) { return m_free[a].size() < m_free[b].size(); });
        for (std::size_t segment : order) {
            for (auto [offset, size] : m_free[segment]) {
                if (size == need || size >= need + 4) {
                    m_free[segment].erase(offset);
                    if (size > need)
                        m_free[segment][offset + need] = size - need;
                    m_used[{segment, offset}] = need;
                    place = {segment, offset};
                    return true;
                }
            }
        }
        return false;
    }

    void release(const Place& place)
    {
        auto used = m_used.find({place.segment, place.offset});
        ASSERT_NE(used, m_used.end());
        std::size_t offset = place.offset;
        std::size_t size = used->second;
        m_used.erase(used);
        auto& blocks = m_free[place.segment];
        auto after = blocks.lower_bound(offset);
        if (after != blocks.end() && after->first == offset + size) {
            size += after->second;
            after = blocks.erase(after);
        }
        if (after != blocks.begin()) {
            auto before = std::prev(after);
            if (before->first + before->second == offset) {
                offset = before->first;
                size += before->second;
                blocks.erase(before);
            }
        }
        blocks[offset] = size;
    }

    std::vector<FreeNode> freeList(std::size_t segment) const
    {
        std::vector<FreeNode> nodes;
        const auto& blocks = m_free[segment];
        for (auto it = blocks.begin(); it != blocks.end(); ++it) {
            auto next = std::next(it);
            nodes.push_back({it->second, next == blocks.end() ? 0 : next->first - it->first});
        }
        return nodes;
    }

private:
    std::map<std::size_t, std::size_t> m_free[SEGMENTS];
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> m_used;
};

class GlobalPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes the pool exist; every test starts from (and must leave) a pool
        // in which each segment is one free block.
        GlobalStaticAllocator::deallocate(GlobalStaticAllocator::allocate(0));
        ASSERT_TRUE(pristine(layout())) << "a block of the pool is still in use: " << dump();
    }

    void TearDown() override { EXPECT_TRUE(pristine(layout())) << dump(); }
};

TEST_F(GlobalPool, RequestsTakeAlignedBlocksOfTheExpectedFootprint)
{
    struct Case {
        const char* name;
        std::size_t request;
        std::size_t footprint;  // bytes taken from segment 0
    };
    const Case cases[] = {
        {"empty request", 0, 16},
        {"one byte", 1, 16},
        {"eight bytes", 8, 16},
        {"fills one granule", 14, 16},
        {"one past a granule", 15, 32},
        {"hundred bytes", 100, 112},
        {"thousand bytes", 1000, 1008},
        {"leaves a 15-byte tail", 65518, 65520},
        {"rounds to the whole segment", 65519, SEGMENT_BYTES},
        {"largest request", 0xFFFD, SEGMENT_BYTES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* block = GlobalStaticAllocator::allocate(c.request);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % ALIGNMENT, 0u);
        const auto segments = layout();
        EXPECT_EQ(placeOf(segments, block), (Place{0, 0}));
        const std::size_t left = SEGMENT_BYTES - c.footprint;
        if (left == 0) {
            EXPECT_EQ(segments[0].freeCount, 0u);
            EXPECT_TRUE(segments[0].nodes.empty());
        } else {
            EXPECT_EQ(segments[0].freeCount, 1u);
            EXPECT_EQ(segments[0].nodes, (std::vector<FreeNode>{{left, 0}}));
        }
        EXPECT_EQ(segments[0].freeSpace, left);
        GlobalStaticAllocator::deallocate(block);
    }
}

TEST_F(GlobalPool, RequestsBeyondASegmentYieldNull)
{
    const std::size_t requests[] = {0xFFFE, 0xFFFF, 65635, 1u << 20, SIZE_MAX};
    for (std::size_t request : requests) {
        SCOPED_TRACE(request);
        EXPECT_EQ(GlobalStaticAllocator::allocate(request), nullptr);
    }
}

TEST_F(GlobalPool, BlocksAreZeroFilledWhenHandedOut)
{
    auto* first = static_cast<unsigned char*>(GlobalStaticAllocator::allocate(200));
    std::memset(first, 0xAB, 200);
    GlobalStaticAllocator::deallocate(first);
    auto* second = static_cast<unsigned char*>(GlobalStaticAllocator::allocate(200));
    ASSERT_EQ(second, first);
    EXPECT_TRUE(std::all_of(second, second + 200, [](unsigned char byte) { return byte == 0; }));
    GlobalStaticAllocator::deallocate(second);
}

TEST_F(GlobalPool, ExhaustionYieldsNullAndAFreedBlockIsReused)
{
    // 1,000 bytes take 1,008-byte blocks: 65 fit in a segment (65,520 bytes),
    // leaving a 15-byte tail no request can use.
    constexpr std::size_t request = 1000;
    constexpr std::size_t perSegment = 65;
    std::vector<void*> blocks;
    while (void* block = GlobalStaticAllocator::allocate(request))
        blocks.push_back(block);
    EXPECT_EQ(blocks.size(), perSegment * SEGMENTS);
    EXPECT_EQ(GlobalStaticAllocator::allocate(1), nullptr);
    for (const SegmentLayout& segment : layout())
        EXPECT_EQ(segment.nodes, (std::vector<FreeNode>{{15, 0}}));

    void* freed = blocks[3 * perSegment + 7];
    GlobalStaticAllocator::deallocate(freed);
    void* again = GlobalStaticAllocator::allocate(request);
    EXPECT_EQ(again, freed);
    EXPECT_EQ(GlobalStaticAllocator::allocate(request), nullptr);

    for (void* block : blocks)
        GlobalStaticAllocator::deallocate(block);
}

TEST_F(GlobalPool, WholeSegmentsRunOutAfterTen)
{
    std::vector<void*> segments;
    for (std::size_t i = 0; i < SEGMENTS - 1; ++i)
        segments.push_back(GlobalStaticAllocator::allocate(0xFFFD));
    // Segments 0 to 8 are full; the last one still serves.
    void* last = GlobalStaticAllocator::allocate(64);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(placeOf(layout(), last).segment, SEGMENTS - 1);
    GlobalStaticAllocator::deallocate(last);

    segments.push_back(GlobalStaticAllocator::allocate(0xFFFD));
    for (void* segment : segments)
        EXPECT_NE(segment, nullptr);
    EXPECT_EQ(GlobalStaticAllocator::allocate(0xFFFD), nullptr);
    EXPECT_EQ(GlobalStaticAllocator::allocate(0), nullptr);
    for (void* segment : segments)
        GlobalStaticAllocator::deallocate(segment);
}

TEST_F(GlobalPool, SearchStartsWithTheSegmentHoldingFewestFreeBlocks)
{
    void* a = GlobalStaticAllocator::allocate(40);
    void* b = GlobalStaticAllocator::allocate(40);
    EXPECT_EQ(placeOf(layout(), b), (Place{0, 48}));
    GlobalStaticAllocator::deallocate(a);  // segment 0 now holds two free blocks
    void* c = GlobalStaticAllocator::allocate(40);
    void* d = GlobalStaticAllocator::allocate(40);
    const auto segments = layout();
    EXPECT_EQ(segments[0].freeCount, 2u);
    EXPECT_EQ(placeOf(segments, c), (Place{1, 0}));
    EXPECT_EQ(placeOf(segments, d), (Place{1, 48}));
    for (void* block : {b, c, d})
        GlobalStaticAllocator::deallocate(block);
}

TEST_F(GlobalPool, FreedNeighboursMergeInEveryOrder)
{
    std::vector<int> order = {0, 1, 2};
    do {
        SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2]);
        void* blocks[3];
        for (void*& block : blocks)
            block = GlobalStaticAllocator::allocate(100);
        // A fourth block keeps the three apart from the segment's tail.
        void* guard = GlobalStaticAllocator::allocate(100);
        for (int index : order)
            GlobalStaticAllocator::deallocate(blocks[index]);
        const auto segments = layout();
        EXPECT_EQ(segments[0].nodes, (std::vector<FreeNode>{{3 * 112, 4 * 112}, {SEGMENT_BYTES - 4 * 112, 0}}));
        EXPECT_EQ(segments[0].freeCount, 2u);
        GlobalStaticAllocator::deallocate(guard);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(GlobalPool, PointersThePoolNeverHandedOutAreIgnored)
{
    void* held = GlobalStaticAllocator::allocate(64);
    void* freed = GlobalStaticAllocator::allocate(64);
    GlobalStaticAllocator::deallocate(freed);
    const std::string before = dump();
    auto* heap = new char[64];
    int onStack = 0;
    struct Case {
        const char* name;
        void* pointer;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"heap block", heap},
        {"stack variable", &onStack},
        {"inside a pool block", static_cast<char*>(held) + 1},
        {"inside a free block", static_cast<char*>(held) + 4096},
        {"freed already", freed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalStaticAllocator::deallocate(c.pointer);
        EXPECT_EQ(dump(), before);
    }
    delete[] heap;
    GlobalStaticAllocator::deallocate(held);
}

TEST_F(GlobalPool, FollowsTheReferenceModelOverARandomSequence)
{
    PoolModel model;
    const auto segmentsAtStart = layout();  // segment addresses never change
    std::mt19937 random(20240611);
    std::vector<std::pair<void*, Place>> live;
    for (int step = 0; step < 3000; ++step) {
        const bool allocating = live.empty() || random() % 100 < 55;
        if (allocating) {
            std::size_t request;
            switch (random() % 10) {
            case 0: request = 0xF000 + random() % 0x1000; break;   // near a whole segment
            case 1: request = 2000 + random() % 20000; break;
            default: request = random() % 300; break;
            }
            Place expected{};
            const bool modelServes = model.allocate(request, expected);
            void* block = GlobalStaticAllocator::allocate(request);
            ASSERT_EQ(block != nullptr, modelServes) << "step " << step << " request " << request;
            if (block != nullptr) {
                ASSERT_EQ(placeOf(segmentsAtStart, block), expected) << "step " << step << " request " << request;
                live.push_back({block, expected});
            }
        } else {
            const std::size_t index = random() % live.size();
            GlobalStaticAllocator::deallocate(live[index].first);
            model.release(live[index].second);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
        }
        if (step % 100 == 0) {
            const auto segments = layout();
            for (std::size_t segment = 0; segment < SEGMENTS; ++segment) {
                ASSERT_EQ(segments[segment].nodes, model.freeList(segment)) << "step " << step;
                ASSERT_EQ(segments[segment].freeCount, segments[segment].nodes.size());
            }
        }
    }
    for (auto& [block, place] : live)
        GlobalStaticAllocator::deallocate(block);
}

TEST_F(GlobalPool, ConcurrentUsersNeverShareABlock)
{
    constexpr int threadCount = 4;
    constexpr int rounds = 2000;
    std::vector<std::thread> threads;
    std::vector<int> overlaps(threadCount, 0);
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &overlaps] {
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<std::pair<unsigned char*, std::size_t>> mine;
            const auto mark = static_cast<unsigned char>(t + 1);
            for (int round = 0; round < rounds; ++round) {
                if (mine.size() < 8 && random() % 2 == 0) {
                    const std::size_t size = 1 + random() % 500;
                    auto* block = static_cast<unsigned char*>(GlobalStaticAllocator::allocate(size));
                    if (block != nullptr) {
                        std::memset(block, mark, size);
                        mine.push_back({block, size});
                    }
                } else if (!mine.empty()) {
                    auto [block, size] = mine.back();
                    mine.pop_back();
                    if (!std::all_of(block, block + size, [mark](unsigned char byte) { return byte == mark; }))
                        ++overlaps[t];
                    GlobalStaticAllocator::deallocate(block);
                }
            }
            for (auto [block, size] : mine)
                GlobalStaticAllocator::deallocate(block);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(overlaps[t], 0) << "thread " << t;
}

struct Pooled : Common::GlobalStaticAllocator {
    virtual ~Pooled() = default;
    long values[6] = {1, 2, 3, 4, 5, 6};
};

TEST_F(GlobalPool, ClassAllocationComesFromThePool)
{
    auto* object = new Pooled;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % ALIGNMENT, 0u);
    EXPECT_EQ(placeOf(layout(), object), (Place{0, 0}));
    EXPECT_EQ(object->values[5], 6);
    delete object;

    auto* array = new Pooled[3];
    EXPECT_EQ(placeOf(layout(), array).segment, 0u);
    delete[] array;
}

TEST_F(GlobalPool, ClassAllocationFallsBackToTheHeapWhenThePoolIsFull)
{
    std::vector<void*> segments;
    for (std::size_t i = 0; i < SEGMENTS; ++i)
        segments.push_back(GlobalStaticAllocator::allocate(0xFFFD));
    const std::string full = dump();
    auto* object = new Pooled;
    EXPECT_EQ(placeOf(layout(), object).segment, SIZE_MAX);
    EXPECT_EQ(object->values[0], 1);
    delete object;  // back to the heap; the pool must not change
    EXPECT_EQ(dump(), full);
    for (void* segment : segments)
        GlobalStaticAllocator::deallocate(segment);
}

TEST_F(GlobalPool, LayoutDumpFormat)
{
    void* block = GlobalStaticAllocator::allocate(8);
    const auto segments = layout();
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "<Segment><Index>0x0</Index><Address>0x%x</Address><FreeListCount>0x1</FreeListCount>"
                  "<FreeListNode><Size>0xffef</Size><NextOffset>0x0</NextOffset></FreeListNode>"
                  "<FreeSpace>0xffef</FreeSpace></Segment><Segment><Index>0x1</Index>",
                  segments[0].address);
    const std::string text = dump();
    EXPECT_EQ(text.rfind("<MemoryPool><Address>0x", 0), 0u);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 23), "</Segment></MemoryPool>");

    char small[10];
    EXPECT_EQ(GlobalStaticAllocator::dumpLayout(small, sizeof small), text.size());
    EXPECT_EQ(std::string(small), text.substr(0, 9));
    GlobalStaticAllocator::deallocate(block);
}

TEST_F(GlobalPool, CountsItsCapacityAsHeapUsageOnce)
{
    EXPECT_EQ(Common::s_gTotalHeapMemory, 655350u);
}

class RecordingStream : public Common::OutputStream {
public:
    void write(const char* data, const size_t& length) override { text.append(data, length); }
    std::string text;
};

TEST_F(GlobalPool, DiagnosticsReachTheLog)
{
    auto* sink = new RecordingStream;
    Common::Log::addStream(Common::shared_ptr<Common::OutputStream>(sink));
    GlobalStaticAllocator::logTotalHeapUsage();
    GlobalStaticAllocator::selfTest();
    const std::string text = sink->text;
    Common::Log::clearStreams();

    EXPECT_NE(text.find("] Total Heap Usage: 655350\n\r\n"), std::string::npos) << text;
    const std::size_t begin = text.find("] GlobalStaticAllocator UnitTest Begin ... \n\r\n");
    const std::size_t layoutLine = text.find("] XML Memory Layout: <MemoryPool>");
    const std::size_t end = text.find("] GlobalStaticAllocator UnitTest End \n\r\n");
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(layoutLine, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    EXPECT_LT(begin, layoutLine);
    EXPECT_LT(layoutLine, end);
}

TEST(LocalStaticAllocator, AddsNoState)
{
    struct Device : Common::LocalStaticAllocator<Device, 33> {
        int value;
    };
    EXPECT_EQ(sizeof(Device), sizeof(int));
    static_assert(std::is_empty_v<Common::LocalStaticAllocator<int, 10000, Common::LOCAL_MEM_FULL_ALLOC_FROM_HEAP>>);
}

TEST(DefaultAllocator, ServesFromTheHeap)
{
    void* block = Common::DefaultAllocator::allocate(48);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 48);
    Common::DefaultAllocator::deallocate(block);
}

}  // namespace

}  // namespace allocator_test
