// The record that owns a data block of a table (a stand-alone pass, a block
// of level twiddle rows): ten words the owner may use, then the data
// pointer, which is null (nothing reserved), the all-ones address (a
// reservation of zero bytes) or a block from kmb_ALC_alloc.
#pragma once

#include <cstdint>

#include "kalvex/runtime/base/heap.h"

struct kmb_TableBlock {
    std::uint64_t words[10];
    void* data;

    // Clears the ten words and reserves `bytes` at `alignment` from the heap
    // (the C heap when null) into data; returns the record. An allocation
    // failure is handled by kmb_ALC_alloc.
    static kmb_TableBlock& allocate(kmb_TableBlock& record, kmb_Heap* heap, std::uint64_t bytes,
                                    std::uint64_t alignment);
    // Frees the data block, if there is one, and clears the pointer.
    static void release(kmb_TableBlock& record);
};
static_assert(sizeof(kmb_TableBlock) == 88);
