// Adding a short word array, with a carry-in, into a number that lives in a
// swap file, without reading the whole number: the carry usually dies within
// a few words, but may run through a long stretch of all-ones words, so it
// ripples upwards in chunks that grow from 64 words up to the scratch.
//
// The file is reached through its two byte-run operations only: a swap file
// through km_SFP_file_runs, or the in-memory stand-in of the unit tests.
#pragma once

#include <vector>

#include "kalvex/bignum/words.h"

class km_SFP_sf;

// The byte-run operations of a swap file: one contiguous run of bytes at a
// byte position, into or from a buffer. File errors are the file's own
// business; callers here catch nothing.
class km_SFP_runs {
public:
    virtual void read(km_u64 position, km_u64 bytes, void* buffer) = 0;
    virtual void write(km_u64 position, km_u64 bytes, const void* buffer) = 0;

protected:
    ~km_SFP_runs() = default;
};

// A swap file's byte runs: single-piece transfers of the striped file.
class km_SFP_file_runs final : public km_SFP_runs {
public:
    explicit km_SFP_file_runs(km_SFP_sf* file) : file(file) {}

    void read(km_u64 position, km_u64 bytes, void* buffer) override;
    void write(km_u64 position, km_u64 bytes, const void* buffer) override;

private:
    km_SFP_sf* file;
};

// The stand-in: a file held in memory, which also logs the size of every
// read so that a caller's access pattern can be checked.
class km_SFP_memory_runs final : public km_SFP_runs {
public:
    explicit km_SFP_memory_runs(km_u64 bytes) : data(bytes, 0) {}

    void read(km_u64 position, km_u64 bytes, void* buffer) override;
    void write(km_u64 position, km_u64 bytes, const void* buffer) override;

    std::vector<unsigned char> data;
    std::vector<km_u64> read_sizes;
};

// The file holds n words from the byte position on; adds the k words of x and
// the carry-in (0 or 1) into its first k words and ripples the carry through
// the rest, in chunks of at most cap words of scratch. Returns the carry out
// of the n words.
km_u32 km_SFP_add_carry_c32(km_SFP_runs& file, km_u64 position, km_u64 n, const km_u32* x, km_u64 k,
                            km_u32* scratch, km_u64 cap, km_u32 carry_in);
// The same in 64-bit words (the position stays in bytes).
km_u32 km_SFP_add_carry_c64(km_SFP_runs& file, km_u64 position, km_u64 n, const km_u64* x, km_u64 k,
                            km_u64* scratch, km_u64 cap, km_u32 carry_in);
