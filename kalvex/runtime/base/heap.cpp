#include "kalvex/runtime/base/heap.h"

#include <cstdlib>
#include <cstring>
#include <string.h>
#include <sys/mman.h>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/threads.h"

namespace {

// One allocation-table entry; entry i sits at top - entry_bytes * (i + 1).
struct TableEntry {
    std::uint64_t address;
    std::uint64_t size;
};
constexpr std::uint64_t entry_bytes = sizeof(TableEntry);
static_assert(entry_bytes == 16);

// Layout of an aligned block: owner word at block + 0; below the data, from
// data - 24: block address, data size, leading guard; trailing guard at data + size.
constexpr std::uint64_t header_words = 3;
constexpr std::uint64_t block_overhead = 40;  // owner word + three header words + trailing guard
constexpr std::uint64_t min_alignment = 8;

std::uint64_t round_up_8(std::uint64_t bytes) { return (bytes + 7) & ~std::uint64_t{7}; }

TableEntry read_entry(const kmb_Heap& heap, std::uint64_t index) {
    TableEntry entry;
    std::memcpy(&entry, reinterpret_cast<const void*>(heap.top - entry_bytes * (index + 1)), entry_bytes);
    return entry;
}

void write_entry(kmb_Heap& heap, std::uint64_t index, TableEntry entry) {
    std::memcpy(reinterpret_cast<void*>(heap.top - entry_bytes * (index + 1)), &entry, entry_bytes);
}

std::uint64_t& owner_word(std::uint64_t block) { return *reinterpret_cast<std::uint64_t*>(block); }

// The usage end follows the highest entry, so it is recomputed after every change.
void update_usage(kmb_Heap& heap) {
    if (heap.live_count == 0) {
        heap.usage_end = heap.base;
        return;
    }
    TableEntry last = read_entry(heap, heap.live_count - 1);
    heap.usage_end = last.address + last.size;
    if (heap.usage_end > heap.high_water) heap.high_water = heap.usage_end;
}

// Entries index and above move one slot further from the top.
void insert_entry(kmb_Heap& heap, std::uint64_t index, TableEntry entry) {
    std::uint64_t moved = heap.live_count - index;
    std::memmove(reinterpret_cast<void*>(heap.table_bottom - entry_bytes),
                 reinterpret_cast<const void*>(heap.table_bottom), entry_bytes * moved);
    heap.table_bottom -= entry_bytes;
    write_entry(heap, index, entry);
    heap.live_count++;
    if (heap.live_count > heap.peak_count) heap.peak_count = heap.live_count;
    update_usage(heap);
}

void remove_entry(kmb_Heap& heap, std::uint64_t index) {
    std::uint64_t moved = heap.live_count - 1 - index;
    std::memmove(reinterpret_cast<void*>(heap.table_bottom + entry_bytes),
                 reinterpret_cast<const void*>(heap.table_bottom), entry_bytes * moved);
    heap.table_bottom += entry_bytes;
    heap.live_count--;
    update_usage(heap);
}

// Index of the live entry for block. An address that is not a live block would
// otherwise make the search settle on a neighbour and silently drop that
// neighbour's entry, so it is a fatal stop.
std::uint64_t find_entry(const kmb_Heap& heap, std::uint64_t block) {
    std::uint64_t lo = 0;
    std::uint64_t hi = heap.live_count;
    while (hi - lo > 1) {
        std::uint64_t mid = lo + (hi - lo) / 2;
        if (block < read_entry(heap, mid).address) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    if (heap.live_count == 0 || read_entry(heap, lo).address != block) {
        kmb_ERR_fatal("Attempted to free an address that is not an allocated block.");
    }
    return lo;
}

void print_commas(std::uint64_t value) { kmb_CON_print_u64_commas(value, 0); }

void print_address(std::uint64_t address) { kmb_CON_print_pointer(reinterpret_cast<const void*>(address)); }

// Below this many bytes a part of the first touch is not split further: a
// thread costs more than committing the pages itself.
constexpr std::uint64_t heap_touch_least_split = std::uint64_t{1} << 22;
// Parts meet at page boundaries, so no page is faulted in by two threads.
constexpr std::uint64_t heap_touch_page = 4096;

// A part of a root heap's region and the threads that touch it.
struct HeapTouchPart {
    unsigned char* begin;
    std::uint64_t bytes;
    std::uint64_t threads;
};

void heap_touch(const HeapTouchPart& part);

void heap_touch_task(kmb_Thread& thread) { heap_touch(*static_cast<const HeapTouchPart*>(thread.data)); }

// Commits a part's whole pages in one request where the kernel takes it: one
// page fault per page costs several times more. Where it does not, the zero
// fill below commits them all the same.
void heap_touch_populate(const HeapTouchPart& part) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(part.begin);
    const std::uintptr_t first_page = (begin + heap_touch_page - 1) & ~std::uintptr_t{heap_touch_page - 1};
    const std::uintptr_t end_page = (begin + part.bytes) & ~std::uintptr_t{heap_touch_page - 1};
    if (end_page > first_page) {
        (void)madvise(reinterpret_cast<void*>(first_page), end_page - first_page, MADV_POPULATE_WRITE);
    }
#else
    (void)part;
#endif
}

// explicit_bzero, unlike a plain zero fill, cannot be folded into a lazily
// committed calloc: every page is touched now, not during the computation.
// Committing pages is mostly the kernel's work, which runs side by side on
// several threads: the region is halved by thread count, the first part on a
// new thread.
void heap_touch(const HeapTouchPart& part) {
    if (part.threads < 2 || part.bytes < heap_touch_least_split) {
        heap_touch_populate(part);
        explicit_bzero(part.begin, part.bytes);
        return;
    }
    const std::uint64_t first_threads = part.threads - part.threads / 2;
    std::uint64_t first_bytes = part.bytes / part.threads * first_threads;
    first_bytes -= (reinterpret_cast<std::uintptr_t>(part.begin) + first_bytes) % heap_touch_page;
    HeapTouchPart first{part.begin, first_bytes, first_threads};
    const HeapTouchPart second{part.begin + first_bytes, part.bytes - first_bytes, part.threads / 2};
    kmb_Thread thread;
    kmb_THR_fork(thread, heap_touch_task, &first);
    heap_touch(second);
    kmb_THR_wait(thread);
}

[[noreturn]] void guard_damaged(std::uint64_t word, const wchar_t* what) {
    kmb_CON_print("\n\n");
    kmb_CON_print_u64(word);
    kmb_ERR_assert_fail(L"Array Bounds Checking: ", L"", what);
}

}  // namespace

void kmb_Heap::init(kmb_Heap* parent_heap, std::uint64_t size, std::uint64_t threads) {
    size = round_up_8(size);
    if (size < min_alignment) size = min_alignment;
    parent = parent_heap;
    if (parent_heap != nullptr) {
        void* block = parent_heap->alloc_block(size);
        if (block == nullptr) kmb_ERR_alloc_failed();
        base = reinterpret_cast<std::uint64_t>(block) + 8;
        top = reinterpret_cast<std::uint64_t>(block) + size;
    } else {
        void* region = std::malloc(size);
        if (region == nullptr) kmb_ERR_fatal("Insufficient Memory or address space.");
        heap_touch({static_cast<unsigned char*>(region), size, threads});
        base = reinterpret_cast<std::uint64_t>(region);
        top = base + size;
    }
    usage_end = base;
    table_bottom = top;
    live_count = 0;
    peak_count = 0;
    high_water = base;
}

void kmb_Heap::destroy() {
    if (parent == nullptr) {
        if (live_count != 0) kmb_CON_print("Memory leak detected\n");
        std::free(reinterpret_cast<void*>(base));
    } else {
        kmb_Heap& owner = *parent;
        std::uint64_t region_block = base - 8;
        std::uint64_t index = find_entry(owner, region_block);
        remove_entry(owner, index);
        // The survivors lie inside the region, so inserting them where the region's
        // entry was keeps the parent's table in address order.
        for (std::uint64_t i = 0; i < live_count; i++) {
            if (owner.table_bottom - owner.usage_end < entry_bytes) {
                kmb_ERR_fatal("Critical Internal Assertion Failure: APIs-448");
            }
            TableEntry entry = read_entry(*this, i);
            owner_word(entry.address) = reinterpret_cast<std::uint64_t>(&owner);
            insert_entry(owner, index + i, entry);
        }
    }
    *this = kmb_Heap{};
}

void* kmb_Heap::alloc_block(std::uint64_t bytes) {
    if (table_bottom - usage_end < entry_bytes) return nullptr;
    std::uint64_t cursor = base;
    std::uint64_t index = 0;
    for (; index < live_count; index++) {
        TableEntry entry = read_entry(*this, index);
        if (entry.address - cursor >= bytes) break;
        cursor = entry.address + entry.size;
    }
    if (index == live_count && table_bottom - cursor - entry_bytes < bytes) return nullptr;
    insert_entry(*this, index, TableEntry{cursor, bytes});
    owner_word(cursor) = reinterpret_cast<std::uint64_t>(this);
    return reinterpret_cast<void*>(cursor);
}

void kmb_Heap::free_block(void* block) {
    std::uint64_t address = reinterpret_cast<std::uint64_t>(block);
    kmb_Heap& owner = *reinterpret_cast<kmb_Heap*>(owner_word(address));
    remove_entry(owner, find_entry(owner, address));
}

void kmb_Heap::dump() const {
    kmb_CON_print("Heap Table Dump:\n");
    kmb_CON_print("Parent              : ");
    print_address(reinterpret_cast<std::uint64_t>(parent));
    kmb_CON_print("\nTotal Size          : ");
    print_commas(top - base);
    kmb_CON_print("\nActive Allocations  : ");
    print_commas(live_count);
    kmb_CON_print("\nPeak Allocations    : ");
    print_commas(peak_count);
    kmb_CON_print("\nCurrent Usage       : ");
    print_commas(usage_end - base);
    kmb_CON_print("\nPeak Heap Usage     : ");
    print_commas(high_water - base);
    kmb_CON_print("\nStart : ");
    print_address(base);
    kmb_CON_print("\nEnd   : ");
    print_address(top);
    kmb_CON_print("\n\n");
    if (live_count == 0) {
        kmb_CON_print("No Active Allocations\n\n");
        return;
    }
    std::uint64_t cursor = base;
    std::uint64_t fragmentation = 0;
    for (std::uint64_t i = 0; i < live_count; i++) {
        TableEntry entry = read_entry(*this, i);
        if (entry.address > cursor) {
            kmb_CON_print("Free Space:   ( ");
            print_commas(entry.address - cursor);
            kmb_CON_print(" )\n");
            fragmentation += entry.address - cursor;
        }
        kmb_CON_print("Base: ");
        print_address(entry.address);
        kmb_CON_print("   Size: ");
        print_address(entry.size);
        kmb_CON_print("   ( ");
        print_commas(entry.size);
        kmb_CON_print(" )\n");
        cursor = entry.address + entry.size;
    }
    kmb_CON_print("Table Limit         : ");
    print_address(table_bottom);
    kmb_CON_print("\nFragmentation       : ");
    print_commas(fragmentation);
    kmb_CON_print("\n\n");
}

void kmb_ERR_alloc_failed() { kmb_ERR_fatal("Memory Allocation Failure."); }

void* kmb_ALC_alloc(kmb_Heap* heap, std::uint64_t bytes, std::uint64_t alignment) {
    if (alignment < min_alignment) alignment = min_alignment;
    // Sizes near 2^64 would wrap in the rounding and the overhead below.
    if (bytes > ~std::uint64_t{0} - alignment - block_overhead - 8) kmb_ERR_alloc_failed();
    std::uint64_t size = round_up_8(bytes);
    std::uint64_t total = size + alignment + block_overhead;

    void* raw = heap != nullptr ? heap->alloc_block(total) : std::malloc(total);
    if (raw == nullptr) kmb_ERR_alloc_failed();
    std::uint64_t block = reinterpret_cast<std::uint64_t>(raw);
    if (heap == nullptr) owner_word(block) = 0;

    std::uint64_t data = (block + 8 * (header_words + 1)) / alignment * alignment + alignment;
    std::uint64_t* header = reinterpret_cast<std::uint64_t*>(data) - header_words;
    header[0] = block;
    header[1] = size;
    header[2] = kmb_ALC_guard;
    std::memcpy(reinterpret_cast<void*>(data + size), &kmb_ALC_guard, sizeof kmb_ALC_guard);
    return reinterpret_cast<void*>(data);
}

void kmb_ALC_free(void* data) {
    std::uint64_t* header = static_cast<std::uint64_t*>(data) - header_words;
    if (header[2] != kmb_ALC_guard) guard_damaged(header[2], L"An array under-run has been detected.");
    std::uint64_t size = header[1];
    std::uint64_t trailing;
    std::memcpy(&trailing, static_cast<const char*>(data) + size, sizeof trailing);
    if (trailing != kmb_ALC_guard) guard_damaged(trailing, L"An array over-run has been detected.");

    // Spoiling the leading guard makes a second free of the same data a fatal
    // under-run instead of a double release of the block.
    header[2] = 0;
    std::uint64_t block = header[0];
    if (owner_word(block) != 0) {
        kmb_Heap::free_block(reinterpret_cast<void*>(block));
    } else {
        std::free(reinterpret_cast<void*>(block));
    }
}

void kmb_ALC_free_if(void* data) {
    if (data == nullptr || data == kmb_ALC_empty) return;
    kmb_ALC_free(data);
}
