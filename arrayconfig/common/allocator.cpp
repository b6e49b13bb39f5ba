#include "common/allocator.h"

#include "common/log.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace Common {

std::uint64_t s_gTotalHeapMemory = 0;

void* DefaultAllocator::allocate(std::size_t size)
{
    return ::operator new(size);
}

void DefaultAllocator::deallocate(void* pointer)
{
    ::operator delete(pointer);
}

unsigned char* GlobalStaticAllocator::sm_pMemoryPool = nullptr;
GlobalStaticAllocator::SegmentInfo GlobalStaticAllocator::sm_segmentInfo[GlobalStaticAllocator::SEGMENT_COUNT] = {};

namespace {

using Pool = GlobalStaticAllocator;

// A std::mutex is constant-initialised, so the pool's lock exists before any
// static constructor of another unit can allocate from the pool.
std::mutex pgsaMutex;
bool poolCreated = false;

// Segments sit one stride apart so that each starts at the same distance from
// an alignment boundary; the byte between two segments is never used.
constexpr std::size_t SEGMENT_STRIDE =
    (Pool::SEGMENT_SIZE + Pool::BLOCK_ALIGNMENT - 1) / Pool::BLOCK_ALIGNMENT * Pool::BLOCK_ALIGNMENT;
// A segment starts one header before an alignment boundary, so that the
// caller's bytes of a block at any multiple of the alignment are aligned.
constexpr std::size_t SEGMENT_LEAD = Pool::BLOCK_ALIGNMENT - Pool::BLOCK_HEADER_SIZE;
constexpr std::size_t RAW_POOL_BYTES = Pool::BLOCK_ALIGNMENT + Pool::SEGMENT_COUNT * SEGMENT_STRIDE;

// A free block holds its size and the offset to the next free block; an
// allocated one only its size less the header. Both fit 16 bits because a
// block never leaves its 0xFFFF-byte segment.
constexpr std::size_t FREE_HEADER_SIZE = 4;
constexpr std::size_t MIN_BLOCK_SIZE = FREE_HEADER_SIZE;

// Headers may sit at any even address; copy them byte-wise.
std::uint16_t readField(const unsigned char* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void writeField(unsigned char* at, std::size_t value)
{
    const auto field = static_cast<std::uint16_t>(value);
    std::memcpy(at, &field, sizeof field);
}

std::size_t blockSize(const unsigned char* block) { return readField(block); }
std::size_t nextOffset(const unsigned char* block) { return readField(block + 2); }
void setBlockSize(unsigned char* block, std::size_t size) { writeField(block, size); }
void setNextOffset(unsigned char* block, std::size_t offset) { writeField(block + 2, offset); }

unsigned char* successor(unsigned char* block)
{
    const std::size_t offset = nextOffset(block);
    return offset == 0 ? nullptr : block + offset;
}

// The block a request occupies: the header, the caller's bytes rounded up so
// that the next block stays aligned, and never more than a whole segment
// (whose last block is the only one of an odd size).
std::size_t blockSizeFor(std::size_t request)
{
    std::size_t need = request + Pool::BLOCK_HEADER_SIZE;
    if (need < MIN_BLOCK_SIZE)
        need = MIN_BLOCK_SIZE;
    need = (need + Pool::BLOCK_ALIGNMENT - 1) / Pool::BLOCK_ALIGNMENT * Pool::BLOCK_ALIGNMENT;
    return need > Pool::SEGMENT_SIZE ? Pool::SEGMENT_SIZE : need;
}

struct FreeBlock {
    std::size_t segment;
    unsigned char* block;
    unsigned char* predecessor;  // null when block is the segment's first
};

enum class Release { Done, OutsidePool, Rejected };

}  // namespace

// Everything below runs with pgsaMutex held.
struct PoolImpl {
    static unsigned char* segmentStart(std::size_t segment)
    {
        return Pool::sm_pMemoryPool + segment * SEGMENT_STRIDE;
    }

    static void createIfNeeded()
    {
        if (poolCreated)
            return;
        auto* raw = static_cast<unsigned char*>(::operator new(RAW_POOL_BYTES));
        // operator new gives at least BLOCK_ALIGNMENT, so the lead keeps
        // every segment start one header short of a boundary.
        Pool::sm_pMemoryPool = raw + SEGMENT_LEAD;
        s_gTotalHeapMemory += Pool::POOL_SIZE;
        for (std::size_t segment = 0; segment < Pool::SEGMENT_COUNT; ++segment) {
            unsigned char* start = segmentStart(segment);
            std::memset(start, 0, Pool::SEGMENT_SIZE);
            setBlockSize(start, Pool::SEGMENT_SIZE);
            setNextOffset(start, 0);
            Pool::sm_segmentInfo[segment] = {start, 1};
        }
        poolCreated = true;
    }

    // Least fragmented segment first (fewest free blocks, then lowest index),
    // first fit inside it. A block 1 to 3 bytes too large is passed over: its
    // remainder could not hold a free-block header.
    static bool findFree(std::size_t need, FreeBlock& found)
    {
        bool visited[Pool::SEGMENT_COUNT] = {};
        for (std::size_t round = 0; round < Pool::SEGMENT_COUNT; ++round) {
            std::size_t chosen = Pool::SEGMENT_COUNT;
            for (std::size_t segment = 0; segment < Pool::SEGMENT_COUNT; ++segment) {
                if (visited[segment])
                    continue;
                if (chosen == Pool::SEGMENT_COUNT ||
                    Pool::sm_segmentInfo[segment].freeCount < Pool::sm_segmentInfo[chosen].freeCount)
                    chosen = segment;
            }
            visited[chosen] = true;
            unsigned char* predecessor = nullptr;
            for (unsigned char* block = Pool::sm_segmentInfo[chosen].firstFree; block != nullptr;
                 block = successor(block)) {
                const std::size_t size = blockSize(block);
                if (size == need || size >= need + FREE_HEADER_SIZE) {
                    found = {chosen, block, predecessor};
                    return true;
                }
                predecessor = block;
            }
        }
        return false;
    }

    static void* allocate(std::size_t request)
    {
        createIfNeeded();
        if (request > Pool::MAX_REQUEST)
            return nullptr;
        const std::size_t need = blockSizeFor(request);
        FreeBlock free;
        if (!findFree(need, free))
            return nullptr;
        Pool::SegmentInfo& info = Pool::sm_segmentInfo[free.segment];
        unsigned char* block = free.block;
        const std::size_t size = blockSize(block);
        const std::size_t next = nextOffset(block);
        if (size > need) {
            unsigned char* remainder = block + need;
            setBlockSize(remainder, size - need);
            setNextOffset(remainder, next == 0 ? 0 : next - need);
            if (free.predecessor != nullptr)
                setNextOffset(free.predecessor, nextOffset(free.predecessor) + need);
            else
                info.firstFree = remainder;
        } else {
            if (free.predecessor != nullptr)
                setNextOffset(free.predecessor, next == 0 ? 0 : nextOffset(free.predecessor) + next);
            else
                info.firstFree = next == 0 ? nullptr : block + next;
            --info.freeCount;
        }
        std::memset(block, 0, need);
        setBlockSize(block, need - Pool::BLOCK_HEADER_SIZE);
        return block + Pool::BLOCK_HEADER_SIZE;
    }

    // Joins b with the free block right after it, then looks again at b (it
    // may now touch the next one) or moves on: two passes join a freed block
    // with free neighbours on both sides.
    static void coalesce(Pool::SegmentInfo& info, unsigned char* block)
    {
        for (int pass = 0; pass < 2 && block != nullptr; ++pass) {
            const std::size_t offset = nextOffset(block);
            if (offset != 0 && blockSize(block) == offset) {
                unsigned char* merged = block + offset;
                const std::size_t mergedNext = nextOffset(merged);
                setBlockSize(block, blockSize(block) + blockSize(merged));
                setNextOffset(block, mergedNext == 0 ? 0 : offset + mergedNext);
                --info.freeCount;
            } else {
                block = successor(block);
            }
        }
    }

    static Release release(void* pointer)
    {
        createIfNeeded();
        // Decide from the pointer alone before touching any header: a
        // pointer from elsewhere must not be read through.
        const auto address = reinterpret_cast<std::uintptr_t>(pointer);
        const auto poolStart = reinterpret_cast<std::uintptr_t>(Pool::sm_pMemoryPool);
        if (address < poolStart + Pool::BLOCK_HEADER_SIZE ||
            address - poolStart >= Pool::SEGMENT_COUNT * SEGMENT_STRIDE)
            return Release::OutsidePool;
        const std::size_t fromPool = address - poolStart - Pool::BLOCK_HEADER_SIZE;
        const std::size_t segment = fromPool / SEGMENT_STRIDE;
        const std::size_t offset = fromPool % SEGMENT_STRIDE;
        if (offset % Pool::BLOCK_ALIGNMENT != 0 || offset + MIN_BLOCK_SIZE > Pool::SEGMENT_SIZE)
            return Release::Rejected;
        unsigned char* block = static_cast<unsigned char*>(pointer) - Pool::BLOCK_HEADER_SIZE;
        const std::size_t length = blockSize(block) + Pool::BLOCK_HEADER_SIZE;
        if (length < MIN_BLOCK_SIZE || offset + length > Pool::SEGMENT_SIZE)
            return Release::Rejected;

        Pool::SegmentInfo& info = Pool::sm_segmentInfo[segment];
        unsigned char* predecessor = nullptr;
        for (unsigned char* free = info.firstFree; free != nullptr && free < block; free = successor(free))
            predecessor = free;
        unsigned char* after = predecessor != nullptr ? successor(predecessor) : info.firstFree;
        // A block that overlaps a free one was freed already (or never handed
        // out); linking it again would corrupt the list.
        if ((predecessor != nullptr && predecessor + blockSize(predecessor) > block) ||
            (after != nullptr && after < block + length))
            return Release::Rejected;

        std::memset(block, 0, length);
        if (predecessor != nullptr) {
            setNextOffset(block, after == nullptr ? 0 : static_cast<std::size_t>(after - block));
            setNextOffset(predecessor, static_cast<std::size_t>(block - predecessor));
        } else {
            setNextOffset(block, info.firstFree == nullptr ? 0 : static_cast<std::size_t>(info.firstFree - block));
            info.firstFree = block;
        }
        setBlockSize(block, length);
        ++info.freeCount;
        coalesce(info, predecessor != nullptr ? predecessor : block);
        return Release::Done;
    }

    static std::string layout()
    {
        std::string text = "<MemoryPool>";
        auto element = [&text](const char* name, std::uint64_t value) {
            char digits[32];
            std::snprintf(digits, sizeof digits, "0x%" PRIx64, value);
            text += '<';
            text += name;
            text += '>';
            text += digits;
            text += "</";
            text += name;
            text += '>';
        };
        // Addresses are written as their low 32 bits.
        auto low32 = [](const void* address) {
            return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address) & 0xFFFFFFFFu);
        };
        element("Address", low32(Pool::sm_pMemoryPool));
        if (poolCreated) {
            for (std::size_t segment = 0; segment < Pool::SEGMENT_COUNT; ++segment) {
                const Pool::SegmentInfo& info = Pool::sm_segmentInfo[segment];
                text += "<Segment>";
                element("Index", segment);
                element("Address", low32(segmentStart(segment)));
                element("FreeListCount", info.freeCount);
                std::uint16_t freeSpace = 0;
                for (unsigned char* block = info.firstFree; block != nullptr; block = successor(block)) {
                    text += "<FreeListNode>";
                    element("Size", blockSize(block));
                    element("NextOffset", nextOffset(block));
                    text += "</FreeListNode>";
                    freeSpace = static_cast<std::uint16_t>(freeSpace + blockSize(block));
                }
                element("FreeSpace", freeSpace);
                text += "</Segment>";
            }
        }
        text += "</MemoryPool>";
        return text;
    }
};

void* GlobalStaticAllocator::allocate(std::size_t size)
{
    std::lock_guard<std::mutex> lock(pgsaMutex);
    return PoolImpl::allocate(size);
}

void GlobalStaticAllocator::deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    std::lock_guard<std::mutex> lock(pgsaMutex);
    PoolImpl::release(pointer);
}

void* GlobalStaticAllocator::operator new(std::size_t size)
{
    if (void* block = allocate(size))
        return block;
    return ::operator new(size);
}

void* GlobalStaticAllocator::operator new[](std::size_t size)
{
    return operator new(size);
}

void* GlobalStaticAllocator::operator new(std::size_t, void* place) noexcept
{
    return place;
}

void* GlobalStaticAllocator::operator new[](std::size_t, void* place) noexcept
{
    return place;
}

void GlobalStaticAllocator::operator delete(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    Release outcome;
    {
        std::lock_guard<std::mutex> lock(pgsaMutex);
        outcome = PoolImpl::release(pointer);
    }
    // Only a heap fallback block lies outside the pool.
    if (outcome == Release::OutsidePool)
        ::operator delete(pointer);
}

void GlobalStaticAllocator::operator delete[](void* pointer) noexcept
{
    operator delete(pointer);
}

void GlobalStaticAllocator::operator delete(void*, void*) noexcept {}

void GlobalStaticAllocator::operator delete[](void*, void*) noexcept {}

void GlobalStaticAllocator::logTotalHeapUsage()
{
    std::uint64_t total;
    {
        std::lock_guard<std::mutex> lock(pgsaMutex);
        total = s_gTotalHeapMemory;
    }
    Log::writeFormatted("Total Heap Usage: %d\n", static_cast<int>(total));
}

std::size_t GlobalStaticAllocator::dumpLayout(char* buffer, std::size_t capacity)
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(pgsaMutex);
        text = PoolImpl::layout();
    }
    if (buffer != nullptr && capacity > 0) {
        const std::size_t copied = text.size() < capacity ? text.size() : capacity - 1;
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return text.size();
}

void GlobalStaticAllocator::selfTest()
{
    Log::writeFormatted("GlobalStaticAllocator UnitTest Begin ... \n");
    // 65,635 bytes can never be served; 0xFFFD takes a whole segment.
    constexpr std::size_t sizes[] = {1, 8, 100, 65635, 1000, 0xFFFD, 24, 4000, 3};
    constexpr std::size_t count = sizeof sizes / sizeof sizes[0];
    void* blocks[count] = {};
    for (std::size_t i = 0; i < count; ++i)
        blocks[i] = allocate(sizes[i]);
    // Free every other block first, so that the rest are freed between free
    // neighbours and the merging on both sides is exercised.
    for (std::size_t i = 0; i < count; i += 2)
        deallocate(blocks[i]);
    for (std::size_t i = 1; i < count; i += 2)
        deallocate(blocks[i]);
    const std::size_t length = dumpLayout(nullptr, 0);
    std::string text(length, '\0');
    dumpLayout(text.data(), length + 1);
    Log::writeFormatted("XML Memory Layout: %s\n", text.c_str());
    Log::writeFormatted("GlobalStaticAllocator UnitTest End \n");
}

}  // namespace Common
