#ifndef ARRAYCONFIG_COMMON_ALLOCATOR_H
#define ARRAYCONFIG_COMMON_ALLOCATOR_H

#include <cstddef>
#include <cstdint>

namespace Common {

// Bytes taken from the heap for pools; the global pool adds its capacity once,
// when it is created. Changed only under the pool's lock.
extern std::uint64_t s_gTotalHeapMemory;

// The stateless allocator of the containers and strings: the ordinary heap.
class DefaultAllocator {
public:
    static void* allocate(std::size_t size);
    static void deallocate(void* pointer);
};

// Process-wide pool for the small, short-lived polymorphic objects (filters,
// association predicates, streams). Classes derive from it to have their
// class-level new and delete served by the pool; it adds no data to them.
//
// The pool is 10 segments of 0xFFFF bytes each. A block carries a 16-bit
// header in front of the caller's bytes, so the largest request a segment can
// serve is 0xFFFD bytes; larger requests, or requests no segment has room for,
// yield null from allocate. Blocks are rounded up to BLOCK_ALIGNMENT bytes (a
// request that would round past a whole segment takes the whole segment), so
// that the objects built in them are aligned.
class GlobalStaticAllocator {
public:
    static constexpr std::size_t SEGMENT_COUNT = 10;
    static constexpr std::size_t SEGMENT_SIZE = 0xFFFF;
    static constexpr std::size_t POOL_SIZE = SEGMENT_COUNT * SEGMENT_SIZE;  // 655,350
    static constexpr std::size_t BLOCK_HEADER_SIZE = 2;
    static constexpr std::size_t MAX_REQUEST = SEGMENT_SIZE - BLOCK_HEADER_SIZE;  // 0xFFFD
    // Every block handed out is aligned for any object a plain new could
    // hold: the class operators must give what the global ones give.
    static constexpr std::size_t BLOCK_ALIGNMENT = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    // When the pool cannot serve a request the object comes from the ordinary
    // heap instead (the constructors that follow expect memory); delete sends
    // such a block back to the heap, never into the pool.
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void* operator new(std::size_t size, void* place) noexcept;
    static void* operator new[](std::size_t size, void* place) noexcept;
    static void operator delete(void* pointer) noexcept;
    static void operator delete[](void* pointer) noexcept;
    static void operator delete(void* pointer, void* place) noexcept;
    static void operator delete[](void* pointer, void* place) noexcept;

    // Null when no segment can hold size bytes. Blocks are zero-filled.
    static void* allocate(std::size_t size);
    // Null and pointers the pool never handed out are ignored.
    static void deallocate(void* pointer);

    // Writes "Total Heap Usage: %d\n" to the log.
    static void logTotalHeapUsage();
    // Writes the pool's layout as XML text into buffer (at most capacity
    // bytes, always NUL-terminated when capacity > 0) and returns the length
    // of the whole text, so that a caller can retry with a larger buffer.
    static std::size_t dumpLayout(char* buffer, std::size_t capacity);
    // A diagnostic sequence of allocations and frees that ends by logging
    // the layout. Leaves the pool as it found it.
    static void selfTest();

private:
    struct SegmentInfo {
        unsigned char* firstFree;   // null when the segment has no free block
        std::uint16_t freeCount;    // blocks on the free list
    };

    static unsigned char* sm_pMemoryPool;
    static SegmentInfo sm_segmentInfo[SEGMENT_COUNT];

    friend struct PoolImpl;
};

// Overflow policy of a per-class pool; only the heap policy exists here.
enum EnLocalMemFullAllocPolicy : int {
    LOCAL_MEM_FULL_ALLOC_FROM_HEAP = 8,
};

class LocalAllocatorImpl {};

// Marker base of the device classes, capabilities and associations: N records
// the capacity their pool would have. It adds no state and no allocation
// behaviour; objects of those classes come from the ordinary heap.
template <class T, std::size_t N, EnLocalMemFullAllocPolicy Policy = LOCAL_MEM_FULL_ALLOC_FROM_HEAP>
class LocalStaticAllocator : public LocalAllocatorImpl {};

}  // namespace Common

#endif
