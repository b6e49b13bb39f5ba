/*
 * Reserves and frees the data block behind a table record; zero bytes yield the kmb_ALC_empty
 * marker, so null still means that nothing is reserved.
 */
#include "kalvex/mul/vst/v2/table_block.h"

#include <cstring>

kmb_TableBlock& kmb_TableBlock::allocate(kmb_TableBlock& record, kmb_Heap* heap, std::uint64_t bytes,
                                         std::uint64_t alignment) {
    std::memset(record.words, 0, sizeof record.words);
    record.data = bytes == 0 ? kmb_ALC_empty : kmb_ALC_alloc(heap, bytes, alignment);
    return record;
}

void kmb_TableBlock::release(kmb_TableBlock& record) {
    kmb_ALC_free_if(record.data);
    record.data = nullptr;
}
