/*
 * Pins down the memory layout and the failure behaviour of a heap that keeps blocks at the bottom
 * of its region and a table of 16-byte entries growing down from the top. The tests read the
 * heap's fields and raw words in memory to check placement, guard words and owner words. Failures
 * that end the process, and anything judged by its printed output, run in a child process whose
 * exit status, result and output are examined. Later tests cover nested heaps, whose region is a
 * block of the parent, and the commitment of root regions to memory.
 */
#include "kalvex/runtime/base/heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kalvex/testing/child_process.h"

namespace heap_test {

namespace {

using kalvex_test::count_of;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

std::uint64_t address_of(const void* p) { return reinterpret_cast<std::uint64_t>(p); }

// Copying the bytes out lets a test inspect any address without treating it as an object of
// another type.
std::uint64_t word_at(std::uint64_t address) {
    std::uint64_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(address), sizeof word);
    return word;
}

// A root heap that is destroyed with the test.
class HeapRoot : public ::testing::Test {
protected:
    void SetUp() override { heap.init(nullptr, heap_bytes); }
    void TearDown() override {
        // A base of 0 is taken to mean that no region is held, so nothing is released then.
        if (heap.base != 0) heap.destroy();
    }

    static constexpr std::uint64_t heap_bytes = 4096;
    kmb_Heap heap{};
};

TEST_F(HeapRoot, StartsEmptyWithTheTableAtTheTop) {
    EXPECT_EQ(heap.parent, nullptr);
    EXPECT_EQ(heap.top - heap.base, heap_bytes);
    EXPECT_EQ(heap.usage_end, heap.base);
    // An empty table has its bottom at the top of the region. It moves down 16 bytes for each
    // entry.
    EXPECT_EQ(heap.table_bottom, heap.top);
    EXPECT_EQ(heap.live_count, 0u);
    // The high-water mark is an address, not a byte count, so an unused heap has it at the base.
    EXPECT_EQ(heap.high_water, heap.base);
}

TEST_F(HeapRoot, SizeIsRoundedUpToWholeWords) {
    kmb_Heap odd{};
    odd.init(nullptr, 1001);
    EXPECT_EQ(odd.top - odd.base, 1008u);
    odd.destroy();
}

TEST_F(HeapRoot, FirstFitReusesAGapAndAppendsWhatDoesNotFit) {
    void* a = heap.alloc_block(64);
    void* b = heap.alloc_block(64);
    void* c = heap.alloc_block(64);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(address_of(a), heap.base);
    EXPECT_EQ(address_of(b), heap.base + 64);
    EXPECT_EQ(address_of(c), heap.base + 128);
    // Three live blocks take three 16-byte entries, so the table has grown down by 48 bytes.
    EXPECT_EQ(heap.table_bottom, heap.top - 3 * 16);
    EXPECT_EQ(word_at(address_of(b)), address_of(&heap));  // owner word

    // Freeing is a static call: the heap is found through the owner word at the start of the
    // block.
    kmb_Heap::free_block(b);
    EXPECT_EQ(heap.live_count, 2u);
    // The usage end stays put because c still lies above the gap.
    EXPECT_EQ(heap.usage_end, heap.base + 192);

    // The lowest gap that is large enough wins, so 32 bytes go into b's old 64. What remains, 32
    // bytes at offset 96, is too small for the next request of 128, which goes to the end at 192.
    void* small = heap.alloc_block(32);
    EXPECT_EQ(small, b);
    void* large = heap.alloc_block(128);
    EXPECT_EQ(address_of(large), heap.base + 192);
    EXPECT_EQ(heap.live_count, 4u);
    EXPECT_EQ(heap.peak_count, 4u);
    EXPECT_EQ(heap.usage_end, heap.base + 320);

    for (void* block : {a, small, c, large}) kmb_Heap::free_block(block);
    EXPECT_EQ(heap.live_count, 0u);
    EXPECT_EQ(heap.usage_end, heap.base);
    EXPECT_EQ(heap.table_bottom, heap.top);
    // The peaks survive the frees: the furthest end was 192 + 128 = 320, with four blocks live.
    EXPECT_EQ(heap.high_water, heap.base + 320);
    EXPECT_EQ(heap.peak_count, 4u);
}

TEST_F(HeapRoot, FreeingTheLastBlockLowersTheUsageEnd) {
    void* a = heap.alloc_block(40);
    void* b = heap.alloc_block(24);
    kmb_Heap::free_block(b);
    // The end drops to where the last remaining block stops, 40 bytes in.
    EXPECT_EQ(heap.usage_end, heap.base + 40);
    kmb_Heap::free_block(a);
    EXPECT_EQ(heap.usage_end, heap.base);
}

TEST(HeapSpace, ARequestNeedsRoomForItsTableEntryToo) {
    kmb_Heap heap{};
    heap.init(nullptr, 256);
    // 248 bytes are free, but not 248 + 16 for the block and its entry.
    EXPECT_EQ(heap.alloc_block(248), nullptr);
    // 240 + 16 = 256 fills the region exactly, so blocks and table meet and not even 8 more bytes
    // can be had.
    void* block = heap.alloc_block(240);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(heap.table_bottom, heap.usage_end);
    EXPECT_EQ(heap.alloc_block(8), nullptr);
    kmb_Heap::free_block(block);
    heap.destroy();
}

TEST(HeapSpace, AGapIsUnusableWithoutRoomForItsTableEntry) {
    kmb_Heap heap{};
    heap.init(nullptr, 256);
    void* a = heap.alloc_block(32);
    void* b = heap.alloc_block(32);
    void* c = heap.alloc_block(64);
    // Leaves a 32-byte gap at the base and two table entries, so the table bottom is at 256 - 32 =
    // 224.
    kmb_Heap::free_block(a);
    // Appended after the others, leaving 8 bytes between the usage end and the table.
    void* d = heap.alloc_block(72);
    // The block ends at 128 + 72 = 200 and the third entry brings the table down to 208, which
    // leaves the 8 bytes checked below.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(address_of(d), heap.base + 128);
    EXPECT_EQ(heap.table_bottom - heap.usage_end, 8u);
    EXPECT_EQ(heap.alloc_block(32), nullptr);  // the 32-byte gap at the base is there
    kmb_Heap::free_block(d);
    // Freeing d gives back its entry as well as its bytes, so the same request now succeeds and
    // lands in the gap at a's old address. The loop below therefore frees this new block through
    // a.
    EXPECT_EQ(heap.alloc_block(32), a);
    for (void* block : {a, b, c}) kmb_Heap::free_block(block);
    EXPECT_EQ(heap.live_count, 0u);
    heap.destroy();
}

// The last two fields are the expected outcome: an alignment of at least 8 and a size rounded up
// to whole words, so 100 bytes become 104.
struct AlignedCase {
    const char* name;
    std::uint64_t bytes;
    std::uint64_t alignment;
    std::uint64_t effective_alignment;
    std::uint64_t rounded_size;
};

class HeapAlignedBlocks : public ::testing::TestWithParam<AlignedCase> {};

// The layout of every aligned block, from the heap and from the C heap.
TEST_P(HeapAlignedBlocks, CarryTheirHeaderAndBothGuards) {
    const AlignedCase& c = GetParam();
    kmb_Heap heap{};
    heap.init(nullptr, 1 << 16);
    // A null source means the C heap. The layout must be the same there, with an owner word of 0
    // in place of a heap address.
    for (kmb_Heap* source : {&heap, static_cast<kmb_Heap*>(nullptr)}) {
        SCOPED_TRACE(source != nullptr ? "working heap" : "C heap");
        void* data = kmb_ALC_alloc(source, c.bytes, c.alignment);
        std::uint64_t d = address_of(data);
        EXPECT_EQ(d % c.effective_alignment, 0u);
        // Three words sit just below the data: the address of the block's start, the rounded size
        // and the leading guard. The trailing guard follows the rounded size, not the requested
        // one.
        std::uint64_t block = word_at(d - 24);
        EXPECT_EQ(word_at(d - 16), c.rounded_size);
        EXPECT_EQ(word_at(d - 8), 0x5451234810025523u);
        EXPECT_EQ(word_at(d + c.rounded_size), 0x5451234810025523u);
        EXPECT_EQ(word_at(block), address_of(source));
        // The owner word and the three header words need 32 bytes before the data. Alignment can
        // push the data further up, so the block start has to be read from the header rather than
        // computed.
        EXPECT_GE(d, block + 32);
        EXPECT_LE(d + c.rounded_size + 8, block + c.rounded_size + c.effective_alignment + 40);
        if (source != nullptr) {
            EXPECT_EQ(block, heap.base);
            // The 40 bytes are the owner word, the header and the trailing guard; the alignment is
            // added as slack. For 100 bytes at 16 that makes 104 + 16 + 40 = 160.
            EXPECT_EQ(heap.usage_end - heap.base, c.rounded_size + c.effective_alignment + 40);
        }
        // Writing the full rounded size must leave both guards intact, or the free below would end
        // the process.
        std::memset(data, 0xA5, c.rounded_size);
        kmb_ALC_free(data);
    }
    EXPECT_EQ(heap.live_count, 0u);
    heap.destroy();
}

INSTANTIATE_TEST_SUITE_P(
    Layout, HeapAlignedBlocks,
    ::testing::Values(AlignedCase{"zero_bytes_alignment_0", 0, 0, 8, 0},
                      AlignedCase{"one_byte_alignment_1", 1, 1, 8, 8},
                      AlignedCase{"seven_bytes_alignment_4", 7, 4, 8, 8},
                      AlignedCase{"eight_bytes_alignment_8", 8, 8, 8, 8},
                      AlignedCase{"hundred_bytes_alignment_16", 100, 16, 16, 104},
                      AlignedCase{"page_alignment", 5000, 4096, 4096, 5000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeapFreeIf, IgnoresNullAndTheAllOnesAddress) {
    kmb_ALC_free_if(nullptr);
    kmb_ALC_free_if(kmb_ALC_empty);
    // The marker is all ones, not null, so the conditional free has two values to pass over.
    EXPECT_EQ(address_of(kmb_ALC_empty), ~std::uint64_t{0});
}

TEST(HeapFreeIf, FreesARealBlock) {
    kmb_Heap heap{};
    heap.init(nullptr, 1024);
    kmb_ALC_free_if(kmb_ALC_alloc(&heap, 10, 16));
    EXPECT_EQ(heap.live_count, 0u);
    heap.destroy();
}

// Fatal stops: each runs in a child that answers the ENTER prompt.
struct StopCase {
    const char* name;
    // Runs in the child and is expected not to return. The report is the text that must appear
    // exactly once in the child's output.
    void (*damage)();
    const char* report;
};

void write_past_the_end() {
    auto* data = static_cast<std::uint64_t*>(kmb_ALC_alloc(nullptr, 32, 16));
    // 32 bytes are four words, so index 4 is the trailing guard. The damage is noticed by the
    // free, not by the write.
    data[4] = 0;
    kmb_ALC_free(data);
}

void write_before_the_start() {
    auto* data = static_cast<std::uint64_t*>(kmb_ALC_alloc(nullptr, 32, 16));
    // The word just below the data is the leading guard.
    data[-1] = 0;
    kmb_ALC_free(data);
}

void free_twice() {
    kmb_Heap heap{};
    heap.init(nullptr, 1024);
    void* data = kmb_ALC_alloc(&heap, 32, 16);
    kmb_ALC_free(data);
    // The second free is stopped at the leading guard, which is why the expected report speaks of
    // an under-run rather than an unknown block. The heap is still alive, so the memory being read
    // is still mapped.
    kmb_ALC_free(data);
}

void free_an_address_inside_a_block() {
    kmb_Heap heap{};
    heap.init(nullptr, 1024);
    heap.alloc_block(64);
    auto* b = static_cast<char*>(heap.alloc_block(64));
    heap.alloc_block(64);
    // The owner word is right, but no block starts here.
    std::memcpy(b + 8, b, 8);
    kmb_Heap::free_block(b + 8);
}

void free_into_an_empty_heap() {
    kmb_Heap heap{};
    heap.init(nullptr, 1024);
    void* block = heap.alloc_block(64);
    kmb_Heap::free_block(block);
    // Blocks taken directly from the heap have no guards, so this free reaches the table, which
    // has no entries left to search.
    kmb_Heap::free_block(block);
}

void allocate_more_than_the_heap() {
    kmb_Heap heap{};
    heap.init(nullptr, 1024);
    // The request grows to 1024 + 8 + 40 = 1072 bytes before its table entry. Where alloc_block
    // returns null, this call stops the process.
    kmb_ALC_alloc(&heap, 1024, 8);
}

// The size is 2^64 - 9, which rounds up to 2^64 - 8. Adding 16 + 40 would wrap to 48, a size that
// could be allocated with ease, so the overflow has to be caught beforehand.
void allocate_a_size_that_wraps() { kmb_ALC_alloc(nullptr, ~std::uint64_t{0} - 8, 16); }

void reserve_more_than_the_address_space() {
    kmb_Heap heap{};
    heap.init(nullptr, std::uint64_t{1} << 62);
}

void take_a_child_larger_than_its_parent() {
    kmb_Heap parent{};
    parent.init(nullptr, 1024);
    kmb_Heap child{};
    // A child's region is allocated from its parent, so the expected report is the ordinary
    // allocation failure and not the one for a refused root region.
    child.init(&parent, 2048);
}

class HeapFatalStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(HeapFatalStops, ReportAndExitWithStatusOne) {
    const StopCase& c = GetParam();
    // The two newlines answer the prompt that would otherwise keep the child waiting. If the
    // damage goes unnoticed, the callback returns text, and the empty result expected below fails.
    auto run = run_in_child("\n\n", [&] {
        c.damage();
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.result, "");
    EXPECT_EQ(count_of(strip_colours(run.output), c.report), 1u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Heap, HeapFatalStops,
    ::testing::Values(
        StopCase{"over_run", write_past_the_end, "An array over-run has been detected."},
        StopCase{"under_run", write_before_the_start, "An array under-run has been detected."},
        StopCase{"double_free", free_twice, "An array under-run has been detected."},
        StopCase{"free_inside_a_block", free_an_address_inside_a_block,
                 "Attempted to free an address that is not an allocated block."},
        StopCase{"free_into_an_empty_heap", free_into_an_empty_heap,
                 "Attempted to free an address that is not an allocated block."},
        StopCase{"heap_exhausted", allocate_more_than_the_heap, "Memory Allocation Failure."},
        StopCase{"size_wraps", allocate_a_size_that_wraps, "Memory Allocation Failure."},
        StopCase{"root_region_refused", reserve_more_than_the_address_space, "Insufficient Memory or address space."},
        StopCase{"child_region_refused", take_a_child_larger_than_its_parent, "Memory Allocation Failure."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeapGuardReports, NameTheDamagedWordAndTheAssertionKind) {
    auto run = run_in_child("\n\n", [] {
        auto* data = static_cast<std::uint64_t*>(kmb_ALC_alloc(nullptr, 16, 8));
        // Index 2 is the trailing guard of a 16-byte block. A recognisable value is stored because
        // the report is expected to print the word it found there.
        data[2] = 1234567;
        kmb_ALC_free(data);
        return std::string();
    });
    std::string text = strip_colours(run.output);
    EXPECT_NE(text.find("\n\n1234567"), std::string::npos) << text;
    EXPECT_NE(text.find("FATAL ERROR: Assertion Failure"), std::string::npos);
    EXPECT_NE(text.find("Array Bounds Checking: "), std::string::npos);
}

TEST(HeapLifecycle, ARootHeapWithALiveBlockReportsTheLeakOnceAndGoesOn) {
    auto run = run_in_child("", [] {
        kmb_Heap heap{};
        heap.init(nullptr, 1024);
        kmb_ALC_alloc(&heap, 16, 16);
        heap.destroy();
        return std::string("went on");
    });
    // A leak is only reported, in contrast to the fatal stops: the callback finishes and the child
    // exits normally.
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "went on");
    EXPECT_EQ(count_of(run.output, "Memory leak detected\n"), 1u);
}

TEST(HeapLifecycle, AnEmptyRootHeapIsReleasedSilently) {
    auto run = run_in_child("", [] {
        kmb_Heap heap{};
        heap.init(nullptr, 1024);
        kmb_ALC_free(kmb_ALC_alloc(&heap, 16, 16));
        heap.destroy();
        return std::string();
    });
    EXPECT_EQ(run.output, "");
}

TEST(HeapLifecycle, AChildHeapIsOneBlockOfItsParent) {
    kmb_Heap parent{};
    parent.init(nullptr, 8192);
    kmb_Heap child{};
    child.init(&parent, 1000);
    EXPECT_EQ(child.parent, &parent);
    EXPECT_EQ(parent.live_count, 1u);
    // The region is a parent block like any other, so its first 8 bytes hold the owner word. The
    // child gets the remaining 992 of the 1000 bytes.
    EXPECT_EQ(child.base, parent.base + 8);
    EXPECT_EQ(child.top, parent.base + 1000);
    EXPECT_EQ(word_at(parent.base), address_of(&parent));
    child.destroy();
    EXPECT_EQ(parent.live_count, 0u);
    parent.destroy();
}

TEST(HeapLifecycle, DestroyingAChildHandsItsLiveBlocksToTheParent) {
    kmb_Heap parent{};
    parent.init(nullptr, 1 << 15);
    void* before = kmb_ALC_alloc(&parent, 100, 16);
    kmb_Heap child{};
    child.init(&parent, 1 << 13);
    // Allocated after the child, so the parent has blocks on both sides of the child's region. The
    // handed-over entries must then go into the middle of the parent's table.
    void* after = kmb_ALC_alloc(&parent, 100, 16);
    auto* first = static_cast<std::uint64_t*>(kmb_ALC_alloc(&child, 64, 16));
    void* dropped = kmb_ALC_alloc(&child, 32, 16);
    auto* second = static_cast<std::uint64_t*>(kmb_ALC_alloc(&child, 48, 4096));
    // Freed before the child goes, so only two of its three blocks are still live and may be
    // handed over.
    kmb_ALC_free(dropped);
    for (int i = 0; i < 8; i++) first[i] = 100 + i;
    for (int i = 0; i < 6; i++) second[i] = 200 + i;
    ASSERT_EQ(parent.live_count, 3u);

    child.destroy();
    // The region's entry goes, two entries come.
    EXPECT_EQ(parent.live_count, 4u);
    // The blocks stay where they are, so the old pointers and their contents remain valid after
    // the child is gone.
    for (int i = 0; i < 8; i++) EXPECT_EQ(first[i], 100u + i);
    for (int i = 0; i < 6; i++) EXPECT_EQ(second[i], 200u + i);
    // The owner word must now name the parent, or the frees below would look for the block in the
    // destroyed child.
    EXPECT_EQ(word_at(word_at(address_of(first) - 24)), address_of(&parent));

    // Freed into the parent in an order that needs the table in address order.
    kmb_ALC_free(second);
    kmb_ALC_free(before);
    kmb_ALC_free(first);
    kmb_ALC_free(after);
    EXPECT_EQ(parent.live_count, 0u);
    EXPECT_EQ(parent.usage_end, parent.base);
    EXPECT_EQ(parent.table_bottom, parent.top);
    parent.destroy();
}

TEST(HeapLifecycle, AParentWithoutRoomForTheHandedOverEntriesIsAFatalStop) {
    auto run = run_in_child("\n\n", [] {
        kmb_Heap parent{};
        parent.init(nullptr, 4096);
        kmb_Heap child{};
        child.init(&parent, 1024);
        // Fills the parent up to its table: after the region's entry goes there is
        // room for one handed-over entry, not two.
        parent.alloc_block(4096 - 32 - 1024);
        child.alloc_block(64);
        child.alloc_block(64);
        child.destroy();
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(count_of(run.output, "Critical Internal Assertion Failure: APIs-448"), 1u) << run.output;
}

TEST(HeapDump, ListsBlocksGapsAndFragmentation) {
    auto run = run_in_child("", [] {
        kmb_Heap heap{};
        heap.init(nullptr, 4096);
        void* a = heap.alloc_block(64);
        heap.alloc_block(1000);
        heap.alloc_block(2000);
        // Opens a gap at the very start of the heap. Usage is measured to the end of the last
        // block, so it stays at 64 + 1000 + 2000 = 3064, and the gap counts as fragmentation.
        kmb_Heap::free_block(a);
        heap.dump();
        return std::string();
    });
    std::string text = strip_colours(run.output);
    // A search that may only match at position 0 checks that the dump starts with this text.
    EXPECT_EQ(text.rfind("Heap Table Dump:\nParent              : ", 0), 0u) << text;
    for (const char* line : {"\nTotal Size          : 4,096\n", "\nActive Allocations  : 2\n",
                             "\nPeak Allocations    : 3\n", "\nCurrent Usage       : 3,064\n",
                             "\nPeak Heap Usage     : 3,064\n", "Free Space:   ( 64 )\n", "   ( 1,000 )\n",
                             "   ( 2,000 )\n", "\nFragmentation       : 64\n\n"}) {
        EXPECT_EQ(count_of(text, line), 1u) << line;
    }
    EXPECT_EQ(count_of(text, "Base: "), 2u);
    EXPECT_EQ(count_of(text, "Free Space:"), 1u);
}

TEST(HeapDump, AnEmptyHeapSaysSo) {
    auto run = run_in_child("", [] {
        kmb_Heap heap{};
        heap.init(nullptr, 4096);
        heap.dump();
        return std::string();
    });
    EXPECT_EQ(count_of(run.output, "\n\nNo Active Allocations\n\n"), 1u) << run.output;
    EXPECT_EQ(count_of(run.output, "Base: "), 0u);
}

// A root heap's region is committed whole whatever the thread count: the
// kernel's own record of resident pages is the oracle, so a part of a split
// left untouched shows as a missing page. Sizes straddle the smallest part
// that is split and are not multiples of a page.
struct HeapCommitCase {
    const char* label;
    std::uint64_t bytes;
    std::uint64_t threads;
};

// The sizes are multiples of 8, so the region is exactly as long as requested and rounding does
// not blur the page count.
const HeapCommitCase heap_commit_cases[] = {
    {"OneThread", (std::uint64_t{9} << 20) + 1000, 1},
    {"BelowTheSplitSize", (std::uint64_t{4} << 20) - 8, 4},
    {"TwoThreads", (std::uint64_t{8} << 20) + 24, 2},
    {"ThreeUnevenParts", (std::uint64_t{13} << 20) + 4104, 3},
    {"MoreThreadsThanParts", (std::uint64_t{5} << 20) + 8, 7},
};

class HeapCommit : public ::testing::TestWithParam<HeapCommitCase> {};

TEST_P(HeapCommit, EveryPageOfTheRegionIsResidentAndZero) {
    const HeapCommitCase& c = GetParam();
    kmb_Heap heap{};
    heap.init(nullptr, c.bytes, c.threads);
    ASSERT_EQ(heap.top - heap.base, c.bytes);

    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // mincore needs a page-aligned start, so the range begins at the page containing the base. The
    // page count is rounded up to include a partly used last page.
    const std::uint64_t first = heap.base & ~(page - 1);
    const std::uint64_t pages = (heap.top - first + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(first), heap.top - first, resident.data()), 0);
    std::uint64_t missing = 0;
    // mincore fills one byte per page, and its lowest bit says whether the page is resident.
    for (unsigned char flags : resident) missing += (flags & 1) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 0u) << "of " << pages << " pages";

    std::uint64_t nonzero = 0;
    // This scan has to come after the residency check, because reading a page brings it in and
    // would hide one that init left untouched.
    for (std::uint64_t a = heap.base; a < heap.top; a += 8) nonzero += word_at(a) != 0 ? 1 : 0;
    EXPECT_EQ(nonzero, 0u);
    heap.destroy();
}

INSTANTIATE_TEST_SUITE_P(RootRegion, HeapCommit, ::testing::ValuesIn(heap_commit_cases),
                         [](const ::testing::TestParamInfo<HeapCommitCase>& info) { return info.param.label; });

}  // namespace

}  // namespace heap_test
