#pragma once

#include <cstdint>

// The working heap of a computation and the guarded aligned allocator.
//
// A computation reserves its whole working memory once as a kmb_Heap and carves
// every large array from it. The allocation table lives at the top of the region
// and grows downward; entries {block address, block size} are kept in ascending
// address order, entry i at top - 16 * (i + 1). Every block a heap hands out
// begins with one word naming the heap that owns it.
//
// No locking: a heap must never be used by two threads at once.
struct kmb_Heap {
    kmb_Heap* parent;       // heap the region was carved from; null for a root heap
    std::uint64_t base;     // first usable address
    std::uint64_t top;      // one past the region; the table grows down from here
    std::uint64_t usage_end;     // end of the highest allocated block (base when empty)
    std::uint64_t table_bottom;  // lowest address of the table (top when empty)
    std::uint64_t live_count;
    std::uint64_t peak_count;
    std::uint64_t high_water;    // largest usage end reached

    // A root heap (parent null) takes its region from the C heap and touches every
    // word of it, so the operating system commits the working memory up front. A
    // child heap takes its region as one block of the parent. A root heap's
    // region is touched by up to threads threads.
    void init(kmb_Heap* parent_heap, std::uint64_t size, std::uint64_t threads = 1);

    // A root heap reports a leak when blocks are still live; a child heap hands its
    // live blocks over to the parent, where they stay valid.
    void destroy();

    // First fit in address order; bytes must be a multiple of 8. Returns null when
    // nothing fits. Callers outside the allocator use kmb_ALC_alloc.
    void* alloc_block(std::uint64_t bytes);

    // Releases a block handed out by alloc_block; the owner is the block's first word.
    static void free_block(void* block);

    // Diagnostic listing of the table.
    void dump() const;
};

// Never returns on failure: the fatal stop "Memory Allocation Failure.".
[[noreturn]] void kmb_ERR_alloc_failed();

// An aligned block with a guard word before and after the data, from the heap or,
// when heap is null, from the C heap. alignment is a power of two; 0 and 1 mean 8.
// Never returns null.
void* kmb_ALC_alloc(kmb_Heap* heap, std::uint64_t bytes, std::uint64_t alignment);

// bytes rounded up to a multiple of 16: the areas carved one after another
// from a block each start where vector loads and stores may reach them.
inline std::uint64_t kmb_round16(std::uint64_t bytes) { return (bytes + 15) & ~std::uint64_t{15}; }

// Checks both guards (a damaged one is a fatal stop) and returns the block.
void kmb_ALC_free(void* data);

// The address with all 64 bits set: the array of code that needed zero bytes.
inline void* const kmb_ALC_empty = reinterpret_cast<void*>(~std::uintptr_t{0});

// kmb_ALC_free, except for null and the all-ones address, which it ignores.
void kmb_ALC_free_if(void* data);

// Guard word before and after the data of every aligned block.
inline constexpr std::uint64_t kmb_ALC_guard = 0x5451234810025523ull;
