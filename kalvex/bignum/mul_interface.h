// The km_MULv3 interface through which every product of big numbers runs.
//
// An algorithm object (one static object per algorithm and word size) builds
// parameter objects for a product length; a parameter object squares and
// multiplies word arrays in RAM, whole or as a window, and exposes the forward
// and inverse halves so that the transform of an operand can be made once and
// reused. The forward-transform objects do the same for operands held in swap
// files, through a RAM buffer in chunks.
//
// Words and lengths: "c32" slots see memory as 32-bit words, "c64" slots as
// km_u64 words; a c64 array of n words is the same memory as a c32 array of 2n
// words, so every c64 default is the c32 slot with its counts doubled. A
// product of lengths AL and BL has AL + BL words. A window (start, end) of a
// product is its words [start, end): the output receives end - start words.
// The high words of a window are exact; its lowest words may fall short by the
// carry out of the product words below start.
//
// Working memory T of one product, in bytes from T:
//   square:  transform at T, scratch at T + transform_bytes;
//   product: first transform at T, second at T + transform_bytes, scratch at
//            T + 2 * transform_bytes.
// get_memory of an algorithm is therefore 2 * transform_bytes + scratch_bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kalvex/bignum/words.h"

class kmb_StatusLine;
class km_SFP_sf;
class km_SFP_sfd;

namespace km_MULv3 {

// The twiddle tables of one computation, built once into one block of the C
// heap and handed to every parameter object and product. An algorithm's
// build_table writes its own pointer here; the basecase uses none.
struct TwiddleTables {
    km_u64 max_bits;      // largest product size the tables serve
    km_u64 granule;       // allocation granule of the tables
    void* fft_table;      // shared by the FFT and the hybrid NTT's inner FFT
    void* vst_table;      // Vector Transform, version 1
    void* vstv2_table;    // Vector Transform, version 2
};

// Allocation granule of the twiddle tables.
inline constexpr km_u64 twiddle_granule = km_u64{1} << 20;

// Every parameter class fits in this many bytes: the algorithm slots build
// their parameter object on the stack in storage of this size.
inline constexpr std::size_t btp_storage_bytes = 144;

// Parameters of products of one length in RAM. Plain values: they own
// nothing, need no destruction, may be built in any caller storage and
// dropped without a call. One object is used by one thread at a time.
class abstract_btp {
public:
    abstract_btp(const TwiddleTables* tables, km_u64 bits, km_u64 transform_bytes, km_u64 scratch_bytes)
        : tables(tables), bits(bits), transform_bytes(transform_bytes), scratch_bytes(scratch_bytes) {}

    // Slot 0: empty in every class.
    virtual void print() const {}

    // Slots 1 to 8: whole products and windows, composed of the transform slots.
    virtual void sqr_c32(km_u32* C, const km_u32* A, km_pL AL, void* T) const;
    virtual void mul_c32(km_u32* C, const km_u32* A, km_pL AL, const km_u32* B, km_pL BL, void* T) const;
    virtual void sqr_c64(km_u64* C, const km_u64* A, km_pL AL, void* T) const;
    virtual void mul_c64(km_u64* C, const km_u64* A, km_pL AL, const km_u64* B, km_pL BL, void* T) const;
    virtual void sqr_c32_range(km_u32* C, km_pL start, km_pL end, const km_u32* A, km_pL AL, void* T) const;
    virtual void mul_c32_range(km_u32* C, km_pL start, km_pL end, const km_u32* A, km_pL AL, const km_u32* B,
                               km_pL BL, void* T) const;
    virtual void sqr_c64_range(km_u64* C, km_pL start, km_pL end, const km_u64* A, km_pL AL, void* T) const;
    virtual void mul_c64_range(km_u64* C, km_pL start, km_pL end, const km_u64* A, km_pL AL, const km_u64* B,
                               km_pL BL, void* T) const;

    // Slots 9 to 11: the transform of A (AL words) into T (transform_bytes),
    // using scratch S; the inverse of a pointwise square or product, writing
    // the window into C. An inverse may overwrite the transforms it reads.
    virtual void forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const = 0;
    virtual void inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const = 0;
    virtual void inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const = 0;

    // Slots 12 to 14: the c64 forms, by default the c32 slots on the same memory.
    virtual void forward_c64(void* T, const km_u64* A, km_pL AL, void* S) const;
    virtual void inverse_sqr_c64(void* T, km_u64* C, km_pL start, km_pL end, void* S) const;
    virtual void inverse_mul_c64(void* T1, void* T2, km_u64* C, km_pL start, km_pL end, void* S) const;

    // Slot 15: true when a transform made by this object may be combined with
    // one made by other. Callers check first that both are of the same class.
    virtual bool same_parameters(const abstract_btp& other) const = 0;

    const TwiddleTables* tables;  // null for the basecase
    km_u64 bits;                  // product size
    km_u64 transform_bytes;       // one operand transform
    km_u64 scratch_bytes;         // working memory behind the transforms

protected:
    ~abstract_btp() = default;
    abstract_btp(const abstract_btp&) = default;
    abstract_btp& operator=(const abstract_btp&) = default;

    void* scratch_after_one(void* T) const { return static_cast<unsigned char*>(T) + transform_bytes; }
    void* scratch_after_two(void* T) const { return static_cast<unsigned char*>(T) + 2 * transform_bytes; }
};

// Parameters with one-call fused squares and products in place (the FFT).
class abstract_ntp : public abstract_btp {
public:
    using abstract_btp::abstract_btp;

    // Slots 16 and 17: X[0, N) (operand padded with zero words) receives words
    // [0, N) of its square, or of its product with Y[0, N); T is the working
    // memory. The result is a rounding-error indicator.
    virtual km_u32 sqr_c32_fused(km_u32* X, km_pL N, void* T) const = 0;
    virtual km_u32 mul_c32_fused(km_u32* X, const km_u32* Y, km_pL N, void* T) const = 0;
    // Slots 18 and 19.
    virtual km_u32 sqr_c64_fused(km_u64* X, km_pL N, void* T) const;
    virtual km_u32 mul_c64_fused(km_u64* X, const km_u64* Y, km_pL N, void* T) const;

protected:
    ~abstract_ntp() = default;
    abstract_ntp(const abstract_ntp&) = default;
    abstract_ntp& operator=(const abstract_ntp&) = default;
};

// A region of a swap file: the file and a byte offset in it.
struct FileRegion {
    km_SFP_sf* file;
    km_fL offset;
};

// Forward-transform parameters of swap mode: operands, transforms and results
// are regions of swap files, and every operation works through the RAM buffer
// (buffer, bytes) in chunks; status is the line its labels go on (null: none).
class abstract_ftp {
public:
    abstract_ftp(const TwiddleTables* tables, km_u64 buffer_bytes, km_u64 transform_bytes)
        : tables(tables), buffer_bytes(buffer_bytes), transform_bytes(transform_bytes) {}

    // Slot 0: empty.
    virtual void print() const {}

    // Slots 1 to 4: window (start, end) of A^2 or A * B into (FC, OC), through
    // temporary transform files. They need the swap-file layer to create and
    // discard those files, so each implementation fills them.
    virtual void sqr_file_c32(km_SFP_sfd& files, FileRegion C, km_pL start, km_pL end, FileRegion A, km_pL AL,
                              void* buffer, km_u64 bytes, kmb_StatusLine* status) const = 0;
    virtual void mul_file_c32(km_SFP_sfd& files, FileRegion C, km_pL start, km_pL end, FileRegion A, km_pL AL,
                              FileRegion B, km_pL BL, void* buffer, km_u64 bytes,
                              kmb_StatusLine* status) const = 0;
    virtual void sqr_file_c64(km_SFP_sfd& files, FileRegion C, km_pL start, km_pL end, FileRegion A, km_pL AL,
                              void* buffer, km_u64 bytes, kmb_StatusLine* status) const = 0;
    virtual void mul_file_c64(km_SFP_sfd& files, FileRegion C, km_pL start, km_pL end, FileRegion A, km_pL AL,
                              FileRegion B, km_pL BL, void* buffer, km_u64 bytes,
                              kmb_StatusLine* status) const = 0;

    // Slot 5: the transform of the AL 32-bit words at A into the region T.
    virtual void forward_c32(FileRegion T, FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                             kmb_StatusLine* status) const = 0;
    // Slot 6: pointwise square of S into T, then the inverse into C.
    virtual void sqr_inverse_c32(FileRegion T, FileRegion S, FileRegion C, km_pL start, km_pL end, void* buffer,
                                 km_u64 bytes, kmb_StatusLine* status) const;
    // Slot 7: pointwise product of T by U, U's file discarded when asked, then
    // the inverse into C. Discarding needs the swap-file layer: each
    // implementation fills this slot.
    virtual void mul_inverse_c32(FileRegion T, FileRegion U, bool discard, FileRegion C, km_pL start, km_pL end,
                                 void* buffer, km_u64 bytes, kmb_StatusLine* status) const = 0;
    // Slots 8 to 10: the c64 forms.
    virtual void forward_c64(FileRegion T, FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                             kmb_StatusLine* status) const;
    virtual void sqr_inverse_c64(FileRegion T, FileRegion S, FileRegion C, km_pL start, km_pL end, void* buffer,
                                 km_u64 bytes, kmb_StatusLine* status) const;
    virtual void mul_inverse_c64(FileRegion T, FileRegion U, bool discard, FileRegion C, km_pL start, km_pL end,
                                 void* buffer, km_u64 bytes, kmb_StatusLine* status) const = 0;
    // Slots 11 and 12: D becomes the pointwise square of S (possibly the same
    // region), or its own pointwise product with S.
    virtual void pointwise_sqr(FileRegion D, FileRegion S, void* buffer, km_u64 bytes,
                               kmb_StatusLine* status) const = 0;
    virtual void pointwise_mul(FileRegion D, FileRegion S, void* buffer, km_u64 bytes,
                               kmb_StatusLine* status) const = 0;
    // Slots 13 and 14: inverts the transform at T and writes the window of the
    // product, as 32-bit (or 64-bit) words, at C.
    virtual void inverse_c32(FileRegion T, FileRegion C, km_pL start, km_pL end, void* buffer, km_u64 bytes,
                             kmb_StatusLine* status) const = 0;
    virtual void inverse_c64(FileRegion T, FileRegion C, km_pL start, km_pL end, void* buffer, km_u64 bytes,
                             kmb_StatusLine* status) const;
    // Slot 15.
    virtual bool same_parameters(const abstract_ftp& other) const = 0;

    const TwiddleTables* tables;
    km_u64 buffer_bytes;     // the smallest RAM buffer the operations run with
    km_u64 transform_bytes;  // one transform region in a swap file

protected:
    ~abstract_ftp() = default;
    abstract_ftp(const abstract_ftp&) = default;
    abstract_ftp& operator=(const abstract_ftp&) = default;
};

// Fields shared by the algorithm objects of both word sizes: what the tables
// print and the largest product (in bits) the algorithm accepts.
class algorithm_base {
public:
    // A missing long name becomes the name, a missing display name the name, a
    // missing display long name the long name.
    algorithm_base(km_u64 limit, const char* name, const char* long_name = nullptr,
                   const char* display_name = nullptr, const char* display_long_name = nullptr)
        : limit(limit),
          name(name),
          long_name(long_name ? long_name : name),
          display_name(display_name ? display_name : name),
          display_long_name(display_long_name ? display_long_name : this->long_name) {}

    km_u64 limit;  // informative: the table look-ups do not read it
    const char* name;
    const char* long_name;
    const char* display_name;
    const char* display_long_name;

protected:
    ~algorithm_base() = default;
    algorithm_base(const algorithm_base&) = default;
    algorithm_base& operator=(const algorithm_base&) = default;
};

// Bits in one word of T.
template <typename T>
inline constexpr km_u64 word_bits = 8 * sizeof(T);

// One algorithm for words of type T (unsigned int: c32, unsigned long: c64).
// Created once before the program runs; read-only afterwards, so several
// threads may use one object at once. L is a product length in words of T.
template <typename T>
class algorithm_p : public algorithm_base {
public:
    using algorithm_base::algorithm_base;

    // Slot 0: bytes of twiddle table needed up to max_bits.
    virtual km_u64 get_table_size(km_u64 max_bits) const = 0;
    // Slot 1: builds the table at memory, stores its address in the set and
    // returns the first address past it.
    virtual void* build_table(TwiddleTables* tables, km_u64 max_bits, void* memory) const = 0;
    // Slot 2: working-memory bytes of one product of length L.
    virtual km_u64 get_memory(km_pL L, km_u64 threads) const = 0;
    // Slot 3: the parameter object for length L in storage (at least
    // btp_storage_bytes, 16-byte aligned); null storage returns null.
    virtual abstract_btp* make_parameters(const TwiddleTables* tables, void* storage, km_pL L,
                                          km_u64 threads) const = 0;

    // Slots 4 to 7: products through a parameter object built on the stack.
    virtual void sqr(const TwiddleTables* tables, T* C, const T* A, km_pL AL, void* work, km_u64 threads) const;
    virtual void mul(const TwiddleTables* tables, T* C, const T* A, km_pL AL, const T* B, km_pL BL, void* work,
                     km_u64 threads) const;
    virtual void sqr_range(const TwiddleTables* tables, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                           void* work, km_u64 threads) const;
    virtual void mul_range(const TwiddleTables* tables, T* C, km_pL start, km_pL end, const T* A, km_pL AL,
                           const T* B, km_pL BL, void* work, km_u64 threads) const;

protected:
    ~algorithm_p() = default;
    algorithm_p(const algorithm_p&) = default;
    algorithm_p& operator=(const algorithm_p&) = default;
};

// An algorithm that can also transform operands held in swap files.
template <typename T>
class algorithm_f : public algorithm_p<T> {
public:
    using algorithm_p<T>::algorithm_p;

    // Slot 8: swap-file bytes of two transforms and RAM buffer bytes of a
    // forward-transform object for product length L.
    virtual void get_memory_f(km_u64& disk_bytes, km_u64& ram_bytes, km_pL L, km_u64 io_bytes,
                              km_u64 threads) const = 0;
    // Slot 9: the forward-transform object in storage; null storage returns null.
    virtual abstract_ftp* make_ftp(const TwiddleTables* tables, void* storage, km_pL L, km_u64 ram_limit,
                                   km_u64 io_bytes, km_u64 threads) const = 0;

protected:
    ~algorithm_f() = default;
    algorithm_f(const algorithm_f&) = default;
    algorithm_f& operator=(const algorithm_f&) = default;
};

// Sizing and building of one algorithm's twiddle table of type X: plan first
// (the object keeps the byte count), then build into given memory.
template <typename X>
class abstract_table_d {
public:
    using table_type = X;

    virtual void plan(km_u64 max_bits) = 0;
    virtual void* build(void* memory) = 0;

protected:
    ~abstract_table_d() = default;
};

extern template class algorithm_p<unsigned int>;
extern template class algorithm_p<unsigned long>;

}  // namespace km_MULv3
