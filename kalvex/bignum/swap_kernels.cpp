/*
 * Multiplies long word spans of a swap file by a single word, and hashes such spans, one buffer
 * load at a time. Multiplication climbs from the lowest word because a chunk needs the carry of
 * the one below it; hashing descends from the top because the running hash continues into the next
 * lower chunk. The exported functions fix the word width, the in-place or copying mode and the
 * serial or threaded route, then hand over to shared templates. The multiplying number methods at
 * the end build on the 64-bit kernels and store a nonzero carry as a new top word.
 */
#include "kalvex/bignum/swap_kernels.h"

#include <algorithm>
#include <functional>

#include "kalvex/bignum/chunk_pipeline.h"
#include "kalvex/bignum/swap_float.h"
#include "kalvex/bignum/word_multiply.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/swap/swap_file.h"

namespace {

// Spans shorter than this are multiplied without starting a thread.
constexpr km_u64 smallest_parallel_span = 16;

// Two overloads let the templates below pick the kernel by their Word type. Both overwrite x with
// the low words of x * w + carry and return the word that spills out at the top.
km_u32 mul_word_add(km_u32* x, km_u64 n, km_u32 w, km_u32 carry) { return kmi_MUL_c32_mul_word_add(x, n, w, carry); }
km_u64 mul_word_add(km_u64* x, km_u64 n, km_u64 w, km_u64 carry) { return kmi_MUL_c64_mul_word_add(x, n, w, carry); }

// Chunks of at most size words from the lowest, read from one span, multiplied
// with the running carry and written to another (or the same) span.
template <typename Word>
Word serial_multiply(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source, km_u64 source_position,
                     km_u64 count, Word w, Word carry, Word* buffer, km_u64 size, kmb_StatusLine* status) {
    // An empty span hands the incoming carry straight back; the test also keeps count - 1 below
    // from wrapping round.
    if (count == 0) {
        return carry;
    }
    if (size == 0) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    }
    // Rounds up without forming count + size, which could overflow: count 10 and size 4 give 9 / 4
    // + 1 = 3 chunks of 4, 4 and 2 words.
    const km_u64 chunks = (count - 1) / size + 1;
    for (km_u64 i = 0; i < chunks; ++i) {
        StatusLabels label(status);
        label.push_progress(i, chunks, 'G', kmb_StatusLine::draw_throttled);
        const km_u64 first = i * size;
        const km_u64 m = std::min(size, count - first);
        // The whole chunk is in the buffer before its result is written, so source and destination
        // may be the same span. A destination starting slightly above the source would overwrite
        // words of later chunks before they are read.
        kof_read_bytes(source, source_position + sizeof(Word) * first, sizeof(Word) * m, buffer);
        // The carry goes on into the next chunk. For one 32-bit word 0xFFFFFFFF with w = 3 and no
        // carry in, the product 0x2FFFFFFFD leaves 0xFFFFFFFD and carries 2.
        carry = mul_word_add(buffer, m, w, carry);
        kof_write_bytes(destination, destination_position + sizeof(Word) * first, sizeof(Word) * m, buffer);
    }
    return carry;
}

// The same with the multiplication of one chunk on a worker while the
// neighbouring chunks move; the carry passes through the steps object, so the
// chunks are multiplied strictly in order.
template <typename Word>
class MultiplySteps final : public kmb_ChunkSteps {
public:
    MultiplySteps(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source, km_u64 source_position,
                  km_u64 count, Word w, Word carry, km_u64 H)
        : destination(destination),
          destination_position(destination_position),
          source(source),
          source_position(source_position),
          count(count),
          w(w),
          carry(carry),
          H(H) {}

    // Chunk k has H words, except that the last may be shorter. k * H must stay below count or the
    // unsigned subtraction wraps; the chunk total computed in parallel_multiply ensures this.
    km_u64 words(km_u64 k) const { return std::min(H, count - k * H); }
    // Read, work and write for one k must be given the same buffer half, since the half is the
    // only place where the chunk lives between them.
    void read(km_u64 k, unsigned char* half) override {
        kof_read_bytes(source, source_position + sizeof(Word) * k * H, sizeof(Word) * words(k), half);
    }
    void work(km_u64 k, unsigned char* half) override {
        carry = mul_word_add(reinterpret_cast<Word*>(half), words(k), w, carry);
    }
    void write(km_u64 k, unsigned char* half) override {
        kof_write_bytes(destination, destination_position + sizeof(Word) * k * H, sizeof(Word) * words(k), half);
    }

    km_SFP_sf* destination;
    km_u64 destination_position;
    km_SFP_sf* source;
    km_u64 source_position;
    km_u64 count;
    Word w;
    // Starts as the carry in and ends as the carry out. Only work() changes it, and
    // parallel_multiply reads it after the pipeline has returned.
    Word carry;
    // Words per buffer half and so the chunk size; chunk k starts at word k * H of both spans.
    km_u64 H;
};

// Splits the buffer into two halves so that one can be in transfer while the other is multiplied.
// The result equals that of serial_multiply, as the chunk size decides only where the carry is
// handed over.
template <typename Word>
Word parallel_multiply(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source,
                       km_u64 source_position, km_u64 count, Word w, Word carry, Word* buffer, km_u64 buffer_words,
                       kmb_StatusLine* status) {
    if (count < smallest_parallel_span) {
        return serial_multiply(destination, destination_position, source, source_position, count, w, carry, buffer,
                               buffer_words, status);
    }
    // Limiting H to half the span leaves at least two chunks to overlap: count 17 with a 100-word
    // buffer gives H = 8 and chunks of 8, 8 and 1 words.
    const km_u64 H = std::min(buffer_words, count) / 2;
    // count is at least 16 here, so H is zero only if the buffer holds fewer than two words. The
    // serial form accepts a buffer of one word.
    if (H == 0) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    }
    MultiplySteps<Word> steps(destination, destination_position, source, source_position, count, w, carry, H);
    auto* base = reinterpret_cast<unsigned char*>(buffer);
    kmb_run_chunk_pipeline(steps, (count - 1) / H + 1, base, base + sizeof(Word) * H, status);
    return steps.carry;
}

// One chunk's hash on the worker, continuing the running hash.
struct HashRecord {
    // Takes the words untyped so that one record and one thread function serve both word widths;
    // the wrapped lambda restores the type and may carry a base.
    std::function<std::uint64_t(const void*, km_u64, std::uint64_t)> hash;
    const void* words;
    km_u64 count;
    // Goes in as the hash of everything above this chunk and comes out with the chunk included.
    std::uint64_t value;
};

// The record lives in hash_span's stack frame, so that function may read its result or refill it
// only after waiting for the thread.
void hash_task(kmb_Thread& thread) {
    auto& record = *static_cast<HashRecord*>(thread.data);
    record.value = record.hash(record.words, record.count, record.value);
}

// Chunks from the top down, the order the Horner scheme takes the words in:
// the next lower chunk is read while the one above it is hashed.
template <typename Word>
std::uint64_t hash_span(km_SFP_sf* file, km_u64 position, km_u64 count, std::uint64_t hash, Word* buffer,
                        km_u64 buffer_words, kmb_StatusLine* status,
                        std::function<std::uint64_t(const void*, km_u64, std::uint64_t)> kernel) {
    if (count == 0) {
        return hash;
    }
    // The chunk size is not limited by count here: a span that fits into one half is a single
    // chunk and is hashed without a thread.
    const km_u64 H = buffer_words / 2;
    if (H == 0) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    }
    const km_u64 chunks = (count - 1) / H + 1;
    Word* half[2] = {buffer, buffer + H};
    km_u64 top = count;  // one past the chunk in half 0
    km_u64 m = std::min(count, H);
    // The topmost chunk is loaded up front, and a short chunk ends up at the bottom: count 10 with
    // H = 4 reads words 6 to 9, then 2 to 5, then 0 and 1.
    kof_read_bytes(file, position + sizeof(Word) * (top - m), sizeof(Word) * m, half[0]);
    HashRecord record{kernel, nullptr, 0, hash};
    // Stops before the last chunk, which has no successor to read alongside it and is hashed on
    // the calling thread after the loop.
    for (km_u64 i = 0; i + 1 < chunks; ++i) {
        StatusLabels label(status);
        label.push_progress(i, chunks, 'G', kmb_StatusLine::draw_throttled);
        // The halves alternate with the parity of i: chunk i is hashed in half i & 1 while chunk i
        // + 1 is loaded into the other.
        record.words = half[i & 1];
        record.count = m;
        kmb_Thread thread{};
        kmb_THR_fork(thread, hash_task, &record);
        // Subtracts the size of the chunk now being hashed, so that top becomes the end of the
        // next lower one; m must keep its old value until here.
        top -= m;
        const km_u64 next = std::min(top, H);
        try {
            kof_read_bytes(file, position + sizeof(Word) * (top - next), sizeof(Word) * next, half[(i + 1) & 1]);
        } catch (...) {
            // The worker still uses record and its buffer half, so it has to finish before the
            // exception unwinds this frame.
            kmb_THR_wait(thread);
            throw;
        }
        kmb_THR_wait(thread);
        m = next;
    }
    StatusLabels label(status);
    label.push_progress(chunks - 1, chunks, 'G', kmb_StatusLine::draw_throttled);
    // record.value is complete because the loop waited for each worker; with a single chunk it is
    // still the hash passed in.
    return kernel(half[(chunks - 1) & 1], m, record.value);
}

}  // namespace

// Giving the same file and position as source and destination makes this the in-place form.
km_u32 kof_mul_word_c32_serial(km_SFP_sf* file, km_u64 position, km_u64 count, km_u32 w, km_u32 carry_in,
                               km_u32* buffer, km_u64 buffer_words, kmb_StatusLine* status) {
    return serial_multiply(file, position, file, position, count, w, carry_in, buffer, buffer_words, status);
}

km_u64 kof_mul_word_c64_serial(km_SFP_sf* file, km_u64 position, km_u64 count, km_u64 w, km_u64 carry_in,
                               km_u64* buffer, km_u64 buffer_words, kmb_StatusLine* status) {
    return serial_multiply(file, position, file, position, count, w, carry_in, buffer, buffer_words, status);
}

km_u32 kof_mul_word_c32(km_SFP_sf* file, km_u64 position, km_u64 count, km_u32 w, km_u32 carry_in, km_u32* buffer,
                        km_u64 buffer_words, kmb_StatusLine* status) {
    return parallel_multiply(file, position, file, position, count, w, carry_in, buffer, buffer_words, status);
}

km_u64 kof_mul_word_c64(km_SFP_sf* file, km_u64 position, km_u64 count, km_u64 w, km_u64 carry_in, km_u64* buffer,
                        km_u64 buffer_words, kmb_StatusLine* status) {
    return parallel_multiply(file, position, file, position, count, w, carry_in, buffer, buffer_words, status);
}

km_u32 kof_mul_word_to_c32_serial(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source,
                                  km_u64 source_position, km_u64 count, km_u32 w, km_u32 carry_in, km_u32* buffer,
                                  km_u64 buffer_words, kmb_StatusLine* status) {
    return serial_multiply(destination, destination_position, source, source_position, count, w, carry_in, buffer,
                           buffer_words, status);
}

km_u64 kof_mul_word_to_c64_serial(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source,
                                  km_u64 source_position, km_u64 count, km_u64 w, km_u64 carry_in, km_u64* buffer,
                                  km_u64 buffer_words, kmb_StatusLine* status) {
    return serial_multiply(destination, destination_position, source, source_position, count, w, carry_in, buffer,
                           buffer_words, status);
}

km_u32 kof_mul_word_to_c32(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source,
                           km_u64 source_position, km_u64 count, km_u32 w, km_u32 carry_in, km_u32* buffer,
                           km_u64 buffer_words, kmb_StatusLine* status) {
    return parallel_multiply(destination, destination_position, source, source_position, count, w, carry_in, buffer,
                             buffer_words, status);
}

km_u64 kof_mul_word_to_c64(km_SFP_sf* destination, km_u64 destination_position, km_SFP_sf* source,
                           km_u64 source_position, km_u64 count, km_u64 w, km_u64 carry_in, km_u64* buffer,
                           km_u64 buffer_words, kmb_StatusLine* status) {
    return parallel_multiply(destination, destination_position, source, source_position, count, w, carry_in, buffer,
                             buffer_words, status);
}

std::uint64_t kof_hash_c32(km_SFP_sf* file, km_u64 position, km_u64 count, std::uint64_t hash, km_u32* buffer,
                           km_u64 buffer_words, kmb_StatusLine* status) {
    return hash_span(file, position, count, hash, buffer, buffer_words, status,
                     [](const void* words, km_u64 n, std::uint64_t h) {
                         return kmb_HSH_hash_c32(static_cast<const std::uint32_t*>(words), n, h);
                     });
}

std::uint64_t kof_hash_c64(km_SFP_sf* file, km_u64 position, km_u64 count, std::uint64_t hash, km_u64* buffer,
                           km_u64 buffer_words, kmb_StatusLine* status) {
    return hash_span(file, position, count, hash, buffer, buffer_words, status,
                     [](const void* words, km_u64 n, std::uint64_t h) {
                         return kmb_HSH_hash_c64(static_cast<const std::uint64_t*>(words), n, h);
                     });
}

std::uint64_t kof_hash_base_c32(std::uint32_t base, km_SFP_sf* file, km_u64 position, km_u64 count,
                                std::uint64_t hash, km_u32* buffer, km_u64 buffer_words, kmb_StatusLine* status) {
    // base is captured by value, so the kernel carries it to the worker without a field in
    // HashRecord.
    return hash_span(file, position, count, hash, buffer, buffer_words, status,
                     [base](const void* words, km_u64 n, std::uint64_t h) {
                         return kmb_HSH_hash_base(base, static_cast<const std::uint32_t*>(words), n, h);
                     });
}

std::uint64_t kof_hash_digits(std::uint64_t base, km_SFP_sf* file, km_u64 position, km_u64 count,
                              std::uint64_t hash, km_u64* buffer, km_u64 buffer_words, kmb_StatusLine* status) {
    return hash_span(file, position, count, hash, buffer, buffer_words, status,
                     [base](const void* words, km_u64 n, std::uint64_t h) {
                         return kmb_HSH_hash_base_r(base, static_cast<const std::uint64_t*>(words), n, h);
                     });
}

// ---------------------------------------------------------------------------
// Number operations

void kof_cdi_GFP::mul_word(const kxr_SwapContext& context, km_u64 w) {
    // A number without words is zero and stays so, and a factor of 1 changes nothing, so neither
    // case touches the file.
    if (L == 0 || w == 1) {
        return;
    }
    // A free word above the L used ones must exist before the pass starts, because the carry is
    // known only once the number has been overwritten. The test applies even if no carry would
    // come out.
    if (L >= AL) {
        kmb_CON_print_u64(AL);
        kmb_CON_print("  ");
        kmb_CON_print_u64(L);
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    }
    const km_u64 carry = kof_mul_word_c64(reader, T, L, w, 0, context.buffer, context.bytes / 8, context.status);
    // The carry becomes the word at index L, just above the old top. A zero carry is not stored,
    // which avoids a leading zero word.
    if (carry != 0) {
        write_words(&carry, L, 1);
        ++L;
    }
}

void kof_cdi_GFP::mul_sword(std::int64_t w, const kxr_SwapContext& context) {
    km_u64 magnitude = static_cast<km_u64>(w);
    if (w < 0) {
        // Negating in unsigned arithmetic also covers the most negative value, whose magnitude
        // 2^63 has no signed form. For w = -3 this gives 3, with the sign left to negate(); for w
        // = -1 the sign change is all the work there is.
        magnitude = 0 - magnitude;
        negate();
    }
    if (magnitude != 1) {
        kmb_StatusLine::restart(context.status);
        StatusLabels label(context.status);
        label.push("Multiplying: ", 'W', kmb_StatusLine::draw_throttled);
        mul_word(context, magnitude);
        // Released by hand, since the destructor would run only after the status line has been
        // cleared.
        label.release();
        kmb_StatusLine::clear(context.status);
    }
}

void kof_cdi_GFP::mul_pow2(const kxr_SwapContext& context, std::int64_t bits) {
    // exp counts 64-bit words, so whole multiples of 64 bits just move it. The shift rounds down
    // and the mask gives the matching remainder from 0 to 63, which suits negative bits too: 70
    // gives exp + 1 and a factor of 2^6, while -1 gives exp - 1 and a factor of 2^63, together
    // 2^-1.
    exp += bits >> 6;
    const unsigned rest = static_cast<unsigned>(bits & 63);
    if (rest != 0) {
        mul_word(context, km_u64{1} << rest);
    }
}

// mul_pow2 moves exp even when the number has no words; this form leaves such a zero untouched.
void kof_cdi_GFP::mul_pow2_nonzero(const kxr_SwapContext& context, std::int64_t bits) {
    if (L != 0 && bits != 0) {
        mul_pow2(context, bits);
    }
}

kof_cdi_GFP kof_cdi_GFP::set_mul_word(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                                      km_u64 w) {
    if (x.L == 0) {
        return make_zero(*context.files, name);
    }
    // malloc_extra has to cover at least the one carry word that may be written at index x.L.
    kof_cdi_GFP z = with_file(*context.files, name, x.L + malloc_extra);
    // There is no shortcut for w = 1, as this pass is also what copies the words into the new
    // file.
    const km_u64 carry = kof_mul_word_to_c64(z.file, 0, x.reader, x.T, x.L, w, 0, context.buffer, context.bytes / 8,
                                             context.status);
    z.L = x.L;
    if (carry != 0) {
        z.write_words(&carry, x.L, 1);
        z.L = x.L + 1;
    }
    // The carry extends the number at the top while its lowest word keeps its place, so the
    // exponent carries over unchanged, as does the sign for an unsigned factor.
    z.exp = x.exp;
    z.sign = x.sign;
    return z;
}

// Replaces the L stored words by their two's complement in place, leaving L and the sign alone.
// From the lowest up, words 0, 5, 7 become 0, 2^64 - 5, ~7, which is 2^192 minus the old value. If
// all words are zero, nothing changes.
void kof_cdi_GFP::negate_words(km_u64* buffer, km_u64 bytes, kmb_StatusLine* status) {
    if (L == 0) {
        return;
    }
    const km_u64 size = bytes / 8;
    if (size == 0) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    }
    const km_u64 chunks = (L - 1) / size + 1;
    // Below the lowest nonzero word the two's complement is zero; that word
    // becomes 2^64 - v and every word above it its complement.
    bool met = false;
    // Chunks must run from the lowest word up with met kept between them, because a nonzero word
    // in one chunk decides how all later chunks are treated.
    for (km_u64 i = 0; i < chunks; ++i) {
        StatusLabels label(status);
        label.push_progress(i, chunks, 'G', kmb_StatusLine::draw_throttled);
        const km_u64 first = i * size;
        const km_u64 m = std::min(size, L - first);
        kof_read_bytes(reader, T + 8 * first, 8 * m, buffer);
        for (km_u64 j = 0; j < m; ++j) {
            if (met) {
                buffer[j] = ~buffer[j];
            } else if (buffer[j] != 0) {
                buffer[j] = 0 - buffer[j];
                met = true;
            }
        }
        kof_write_bytes(reader, T + 8 * first, 8 * m, buffer);
    }
}
