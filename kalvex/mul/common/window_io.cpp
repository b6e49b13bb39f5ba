/*
 * Splits strided blocks into those wholly inside the byte range, which go to the swap file as one
 * strided call, and those cut by its edges, which go as single contiguous pieces. The reader finds
 * its run by division, the writer by testing each block. Neither keeps state between calls.
 */
#include "kalvex/mul/common/window_io.h"

#include <algorithm>
#include <cstring>

#include "kalvex/swap/swap_file.h"

namespace km_MULv3 {

void read_window(km_SFP_sf* file, km_u64 base, km_u64 pos, km_u64 end, km_u64 stride, km_u64 block, km_u64 count,
                 void* buffer) {
    auto* out = static_cast<unsigned char*>(buffer);
    // Blocks wholly below end: one strided read.
    km_u64 whole = 0;
    // The test keeps the unsigned subtraction from wrapping. With pos 0, block 4, stride 10 and
    // end 25, 21 / 10 + 1 gives 3 blocks.
    if (pos + block <= end) {
        whole = std::min(count, (end - pos - block) / stride + 1);
    }
    if (whole > 0) {
        file->read(base + pos, stride, block, whole, out);
    }
    km_u64 done = whole * block;
    if (whole < count) {
        const km_u64 at = pos + whole * stride;
        if (at < end) {
            file->read(base + at, end - at, end - at, 1, out + done);
            done += end - at;
        }
    }
    std::memset(out + done, 0, count * block - done);
}

void write_window(km_SFP_sf* file, km_u64 base, km_u64 pos, km_u64 lo, km_u64 hi, km_u64 stride, km_u64 block,
                  km_u64 count, const void* buffer) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    // Blocks lie in rising order; the whole ones inside [lo, hi) are a run.
    km_u64 first_whole = count;
    km_u64 last_whole = 0;  // one past
    for (km_u64 i = 0; i < count; ++i) {
        const km_u64 a = pos + i * stride;
        if (a >= lo && a + block <= hi) {
            first_whole = std::min(first_whole, i);
            last_whole = i + 1;
        }
    }
    // Clips block i to the window and skips the cut bytes in the buffer: a block at 10 with lo 13
    // starts 3 bytes in.
    auto part = [&](km_u64 i) {
        const km_u64 a = std::max(pos + i * stride, lo);
        const km_u64 b = std::min(pos + i * stride + block, hi);
        if (a < b) {
            file->write(base + (a - lo), b - a, b - a, 1, in + i * block + (a - pos - i * stride));
        }
    };
    // Without a whole block, last_whole - first_whole below would wrap, so each block is clipped
    // alone.
    if (first_whole == count) {
        for (km_u64 i = 0; i < count; ++i) {
            part(i);
        }
        return;
    }
    for (km_u64 i = 0; i < first_whole; ++i) {
        part(i);
    }
    file->write(base + (pos + first_whole * stride - lo), stride, block, last_whole - first_whole,
                in + first_whole * block);
    for (km_u64 i = last_whole; i < count; ++i) {
        part(i);
    }
}

}  // namespace km_MULv3
