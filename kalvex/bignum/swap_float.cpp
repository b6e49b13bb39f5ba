/*
 * Stores big numbers as 64-bit words in swap files and squares, multiplies, trims, converts and
 * prints them. Stored word i of a number stands at position exp + i and at byte T + 8 i of its
 * file, so cutting words off either end only changes the record. Products run either in one call,
 * set_sqr or set_mul, or in two steps: Transform::make turns the top words into a transform file,
 * and inverse_fsqr or inverse_fmul turns such files back into the wanted window of product words.
 * The two-step path needs Params::setup first, and its transforms keep a pointer to that Params.
 * Results start as an empty number from with_file and get their exponent and length once the file
 * is made.
 */
#include "kalvex/bignum/swap_float.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/series_numbers.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/swap/swap_file.h"

namespace {

// Top-word scans start with this many words and double.
constexpr km_u64 first_scan_words = 512;

// Callers rely on this not returning: they have no fallback after a buffer, RAM number or
// transform length proves too small.
[[noreturn]] void capacity_stop() { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L""); }

constexpr km_u64 all_ones = ~km_u64{0};

}  // namespace

void kof_read_bytes(km_SFP_sf* file, km_u64 position, km_u64 bytes, void* buffer) {
    // A cleared or default number has a null file and L = 0. The test lets callers pass its zero
    // byte count without touching that pointer.
    if (bytes > 0) {
        file->read(position, bytes, bytes, 1, buffer);
    }
}

void kof_write_bytes(km_SFP_sf* file, km_u64 position, km_u64 bytes, const void* buffer) {
    if (bytes > 0) {
        file->write(position, bytes, bytes, 1, buffer);
    }
}

kof_cdi_GFP::~kof_cdi_GFP() {
    if (owns) {
        clear();
    }
}

// The source is left as a default-constructed number, an owner with a null file. Its destructor
// therefore still runs clear, and km_SFP_sf_discard is handed null. Moving a view yields a view,
// because owns travels with the pointer.
kof_cdi_GFP::kof_cdi_GFP(kof_cdi_GFP&& other) noexcept
    : file(other.file),
      B(other.B),
      reader(other.reader),
      T(other.T),
      exp(other.exp),
      L(other.L),
      AL(other.AL),
      sign(other.sign),
      owns(other.owns),
      name(std::move(other.name)) {
    other.file = nullptr;
    other.reader = nullptr;
    other.T = 0;
    other.exp = 0;
    other.L = 0;
    other.AL = 0;
    other.sign = 1;
    other.owns = true;
}

// This number's own file goes before the fields are taken over, as its pointer would otherwise be
// lost. For the same reason other must not be a view of the file this number owns.
kof_cdi_GFP& kof_cdi_GFP::operator=(kof_cdi_GFP&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // A number that only views its file leaves the file to its owner: the
    // owner may still read it.
    if (owns) {
        clear();
    }
    file = std::exchange(other.file, nullptr);
    B = other.B;
    reader = std::exchange(other.reader, nullptr);
    T = std::exchange(other.T, 0);
    exp = std::exchange(other.exp, 0);
    L = std::exchange(other.L, 0);
    AL = std::exchange(other.AL, 0);
    sign = std::exchange(other.sign, 1);
    owns = std::exchange(other.owns, true);
    return *this;
}

// The record is a snapshot: later changes to the owner's T, exp, L or sign do not reach the view,
// while words written through either one land in the same file. The view must not be read after
// the owner discards the file.
kof_cdi_GFP kof_cdi_GFP::share() const {
    kof_cdi_GFP view;
    view.file = file;
    view.B = B;
    view.reader = reader;
    view.T = T;
    view.exp = exp;
    view.L = L;
    view.AL = AL;
    view.sign = sign;
    view.owns = false;
    return view;
}

// A view merely forgets its file. Either way the record ends as a default number with owns true,
// ready to be assigned to; unlike make_zero, it has no file at all.
void kof_cdi_GFP::clear() {
    if (owns) {
        km_SFP_sf_discard(file);
    }
    file = nullptr;
    reader = nullptr;
    T = 0;
    exp = 0;
    L = 0;
    AL = 0;
    sign = 1;
    owns = true;
}

// L stays 0, so the result counts as zero until the caller sets a length. The sign stays 1, which
// the squares and the series copies rely on.
kof_cdi_GFP kof_cdi_GFP::with_file(km_SFP_sfd& files, const wchar_t* name, km_u64 words) {
    kof_cdi_GFP x;
    x.file = files.create_file(8 * words, name);
    x.reader = x.file;
    x.AL = words;
    return x;
}

kof_cdi_GFP kof_cdi_GFP::make_zero(km_SFP_sfd& files, const wchar_t* name) { return with_file(files, name, 0); }

kof_cdi_GFP kof_cdi_GFP::make_word(km_SFP_sfd& files, const wchar_t* name, km_u64 w) {
    kof_cdi_GFP x = with_file(files, name, 1);
    // Zero has no stored words in canonical form, so a zero word is not written and L remains 0.
    if (w != 0) {
        x.write_words(&w, 0, 1);
        x.L = 1;
    }
    return x;
}

kof_cdi_GFP kof_cdi_GFP::make_from_ram(km_SFP_sfd& files, const wchar_t* name, const kob_cdi_GFP& r) {
    kof_cdi_GFP x = with_file(files, name, r.AL);
    x.write_words(r.T, 0, r.L);
    x.exp = r.exp;
    x.L = r.L;
    x.sign = r.sign;
    return x;
}

kof_cdi_GFP kof_cdi_GFP::make_from_efph(km_SFP_sfd& files, const wchar_t* name, const kob_cdi_EFPh& e) {
    kof_cdi_GFP x = with_file(files, name, e.AL);
    x.write_words(e.T, 0, e.L);
    x.exp = e.exp;
    x.L = e.L;
    return x;
}

void kof_cdi_GFP::rename(const wchar_t* new_name, bool keep) {
    if (file != nullptr) {
        file->rename_w(new_name, keep);
    }
}

// With exp = -3 and L = 5 the stored positions are -3 to 1; q = -1 is stored word 2, at byte T +
// 16. Each hit costs one 8-byte file read, so runs of words are better fetched with read_words.
km_u64 kof_cdi_GFP::word_at(std::int64_t q) const {
    if (q < exp || q >= mag()) {
        return 0;
    }
    km_u64 w = 0;
    kof_read_bytes(reader, T + 8 * static_cast<km_u64>(q - exp), 8, &w);
    return w;
}

void kof_cdi_GFP::read_words(km_u64* destination, std::int64_t q, km_pL c) const {
    const std::int64_t end = q + static_cast<std::int64_t>(c);
    // The request is clipped to the stored range [a, b) and the rest is filled with zeros. For exp
    // = 0, L = 4, q = -2, c = 8 this gives a = 0, b = 4: two zeros, four words from the file, two
    // zeros.
    const std::int64_t a = std::max(q, exp);
    const std::int64_t b = std::min(end, mag());
    // Covers an empty number and a request wholly outside the stored words. Without it, a - q
    // could exceed c and the fill below would run past the destination.
    if (a >= b) {
        std::fill(destination, destination + c, 0);
        return;
    }
    std::fill(destination, destination + (a - q), 0);
    kof_read_bytes(reader, T + 8 * static_cast<km_u64>(a - exp), 8 * static_cast<km_u64>(b - a), destination + (a - q));
    std::fill(destination + (b - q), destination + c, 0);
}

// Neither L nor AL is checked or updated: the caller keeps i + c within the file's room and sets L
// itself. On a view this changes the owner's words.
void kof_cdi_GFP::write_words(const km_u64* source, km_u64 i, km_pL c) {
    kof_write_bytes(reader, T + 8 * i, 8 * c, source);
}

namespace {

constexpr unsigned hex_digits_per_word = 16;
constexpr unsigned decimal_digits_per_word = 19;

// The digits of one word, most significant first.
void split_hex(km_u64 w, unsigned char* digits) {
    // The lowest digit comes off first, so the array is filled from its end. Leading zeros are
    // kept, giving 16 digits for every word.
    for (unsigned i = hex_digits_per_word; i-- > 0;) {
        digits[i] = static_cast<unsigned char>(w & 15);
        w >>= 4;
    }
}

// w must be below 10^19; the top digit of a 20-digit value would be dropped.
void split_decimal(km_u64 w, unsigned char* digits) {
    for (unsigned i = decimal_digits_per_word; i-- > 0;) {
        digits[i] = static_cast<unsigned char>(w % 10);
        w /= 10;
    }
}

// Digit k of the fraction lies in the word at position -1 - k / per_word.
template <unsigned per_word>
void read_fraction_digits(const kof_cdi_GFP& x, km_u64 a, km_u64 b, unsigned char* output, km_u64* words,
                          void (*split)(km_u64, unsigned char*)) {
    // With a = 0 and b = 0 the unsigned a + b - 1 below would wrap round to a huge digit index.
    if (b == 0) {
        return;
    }
    // For 19 digits a word, a = 17 and b = 25, digits 17 to 41 lie in words 0 to 2, so three words
    // are read from position -3 upwards. The loop then copies 2, 19 and 4 digits.
    const km_u64 first_word = a / per_word;
    const km_u64 last_word = (a + b - 1) / per_word;
    const km_u64 count = last_word - first_word + 1;
    // words[0] holds the lowest position, that of the last word.
    x.read_words(words, -1 - static_cast<std::int64_t>(last_word), count);
    unsigned char digits[per_word];
    km_u64 k = a;
    for (km_u64 w = first_word; w <= last_word; ++w) {
        // Words were read lowest position first but digits run from the highest, hence the
        // reversed index.
        split(words[last_word - w], digits);
        const km_u64 from = k - w * per_word;
        const km_u64 to = std::min<km_u64>(per_word, a + b - w * per_word);
        std::copy(digits + from, digits + to, output + (k - a));
        k += to - from;
    }
}

}  // namespace

void kof_cdi_GFP::read_hex_digits(km_u64 a, km_u64 b, unsigned char* output, km_u64* words) const {
    read_fraction_digits<hex_digits_per_word>(*this, a, b, output, words, split_hex);
}

void kof_cdi_GFP::read_digits(km_u64 a, km_u64 b, unsigned char* output, km_u64* words) const {
    read_fraction_digits<decimal_digits_per_word>(*this, a, b, output, words, split_decimal);
}

// Zero keeps sign 1, so it has a single form; 1 stands for positive and 0 for negative.
void kof_cdi_GFP::negate() {
    if (L != 0) {
        sign = sign == 0 ? 1 : 0;
    }
}

namespace {

// Lowers L past the top words equal to skip, reading growing blocks from the
// top; returns false when every word was skipped.
bool strip_top(kof_cdi_GFP& x, km_u64 skip, km_u64* buffer, km_u64 bytes) {
    const km_u64 capacity = bytes / 8;
    // A buffer of less than one word would make take 0, and the loop below would not advance.
    if (capacity == 0) {
        capacity_stop();
    }
    km_u64 block = first_scan_words;
    while (x.L > 0) {
        // A nonzero top word is usually found in the first small read; long runs get larger ones.
        // With L = 2000, capacity 1000 and every word equal to skip, the reads are 512, 1000 and
        // 488 words.
        const km_u64 take = std::min({block, x.L, capacity});
        const km_u64 first = x.L - take;
        kof_read_bytes(x.reader, x.T + 8 * first, 8 * take, buffer);
        for (km_u64 i = take; i-- > 0;) {
            if (buffer[i] != skip) {
                x.L = first + i + 1;
                return true;
            }
        }
        x.L = first;
        // Doubling ends once block reaches the capacity, which already limits take, so block
        // cannot overflow on a very long number.
        if (block < capacity) {
            block *= 2;
        }
    }
    return false;
}

}  // namespace

// The words in the file stay as they are; only L falls. T and exp remain right because the lowest
// word does not move. When nothing is left, exp and sign are reset too, so that zeros compare
// alike.
void kof_cdi_GFP::normalize(km_u64* buffer, km_u64 bytes) {
    if (!strip_top(*this, 0, buffer, bytes)) {
        exp = 0;
        sign = 1;
    }
}

// If every word is all ones, the lowest one is kept. Call it with L above 0, since an empty number
// would also come out with L = 1.
void kof_cdi_GFP::strip_top_ones(km_u64* buffer, km_u64 bytes) {
    if (!strip_top(*this, all_ones, buffer, bytes)) {
        L = 1;
    }
}

void kof_cdi_GFP::print() const {
    // Longer numbers show only their top words.
    constexpr km_u64 longest_shown_whole = 99;
    constexpr km_u64 top_shown = 5;
    kmb_CON_print("sign =    ");
    kmb_CON_print_s64(sign);
    kmb_CON_print("\nmag =     ");
    kmb_CON_print_s64(mag());
    kmb_CON_print("\nexp =     ");
    kmb_CON_print_s64(exp);
    kmb_CON_print("\nL =       ");
    kmb_CON_print_u64(L);
    kmb_CON_print("\nAL =      ");
    kmb_CON_print_u64(AL);
    kmb_CON_print("\n");
    // This limit also bounds the vector in the other branch to 99 words, so a dump does not pull a
    // huge number into RAM.
    if (L > longest_shown_whole) {
        km_u64 top[top_shown];
        read_words(top, mag() - static_cast<std::int64_t>(top_shown), top_shown);
        kmb_CON_print_u64_list(top, top_shown);
    } else {
        std::vector<km_u64> words(L);
        read_words(words.data(), exp, L);
        kmb_CON_print_u64_list(words.data(), L);
    }
    kmb_CON_print("\n");
}

// No word is moved: the start steps over the low words and mag() is unchanged. L = 10 and p = 3
// give d = 5, so T grows by 40 bytes, exp by 5, and L and AL shrink by 5. Here p = 0 keeps two
// words, whereas in the products it keeps all.
void kof_cdi_GFP::truncate(km_pL p) {
    if (L > p + 2) {
        const km_u64 d = L - (p + 2);
        T += 8 * d;
        exp += static_cast<std::int64_t>(d);
        L -= d;
        AL -= d;
    }
}

void kof_cdi_GFP::truncate_above(std::int64_t q, km_u64* buffer, km_u64 bytes) {
    if (exp >= q) {
        L = 0;
        exp = 0;
        sign = 1;
        return;
    }
    // With exp = -4, L = 6 and q = 0, the top two of positions -4 to 1 go and L becomes 4. The new
    // top word may be zero, which is why normalize follows; the sign survives unless nothing is
    // left.
    if (mag() > q) {
        L = static_cast<km_u64>(q - exp);
    }
    normalize(buffer, bytes);
}

void kob_set_from_file(kob_cdi_GFP& x, const kof_cdi_GFP& s, km_pL p) {
    const km_u64 keep = std::min(s.L, p + 2);
    if (keep > x.AL) {
        kmb_CON_print_u64(x.AL);
        kmb_CON_print("  ");
        kmb_CON_print_u64(keep);
        capacity_stop();
    }
    x.T = x.B;
    kof_read_bytes(s.reader, s.T + 8 * (s.L - keep), 8 * keep, x.T);
    x.L = keep;
    // Dropping low words raises the exponent by their count: s.L = 10, s.exp = -10 and p = 4 keep
    // 6 words and give exp = -6. An empty source gives canonical zero whatever s.exp was.
    x.exp = keep == 0 ? 0 : s.exp + static_cast<std::int64_t>(s.L - keep);
    x.sign = keep == 0 ? 1 : s.sign;
}

// The caller must provide room for s.L words. The sign of s is not passed on, and the hash is set
// last, after the words and lengths are in place.
void kob_set_from_file(kob_cdi_EFPh& e, const kof_cdi_GFP& s) {
    e.T = e.B;
    kof_read_bytes(s.reader, s.T, 8 * s.L, e.T);
    e.exp = s.exp;
    e.L = s.L;
    e.AL = s.L;
    e.set_hash();
}

// ---------------------------------------------------------------------------
// Products

namespace {

// The chosen forward-transform object of the build for a product of words
// words, sized for the context's buffer.
void make_ftp(km_MULv3::TransformHolder& holder, const kxr_SwapContext& context, km_pL words) {
    km_MULv3::make_ftp_c64(holder, words, context.bytes, context.files->io_size, context.threads, context.tables);
}

// Length of a result of keep words: one less when the top one is zero.
void set_kept_length(kof_cdi_GFP& z, km_pL keep) {
    // A product of two numbers with nonzero top words has the full length or one word less, so one
    // 8-byte read replaces a scan. The factors must be normalized and z.exp set beforehand; L is
    // set first because word_at goes by it.
    z.L = keep;
    if (keep > 0 && z.word_at(z.exp + static_cast<std::int64_t>(keep) - 1) == 0) {
        z.L = keep - 1;
    }
}

}  // namespace

kof_cdi_GFP kof_cdi_GFP::set_sqr(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                                 km_pL p) {
    if (x.L == 0) {
        return make_zero(*context.files, name);
    }
    // With x.L = 100 and p = 48, full is 200, keep 50 and skip 150. Only product words 150 to 199
    // are stored, and z.exp rises by 150 to match.
    const km_pL full = 2 * x.L;
    const km_pL keep = p == 0 ? full : std::min(p + 2, full);
    const km_pL skip = full - keep;
    km_MULv3::TransformHolder holder;
    make_ftp(holder, context, full);
    kof_cdi_GFP z = with_file(*context.files, name, keep + malloc_extra);
    z.exp = static_cast<std::int64_t>(skip) + 2 * x.exp;
    holder.params->sqr_file_c64(*context.files, {z.file, 0}, skip, full, {x.reader, x.T}, x.L, context.buffer,
                                context.bytes, context.status);
    set_kept_length(z, keep);
    return z;
}

kof_cdi_GFP kof_cdi_GFP::set_mul(const kof_cdi_GFP& x, const kof_cdi_GFP& y, const kxr_SwapContext& context,
                                 const wchar_t* name, km_pL p) {
    if (x.L == 0 || y.L == 0) {
        return make_zero(*context.files, name);
    }
    const km_pL full = x.L + y.L;
    const km_pL keep = p == 0 ? full : std::min(p + 2, full);
    const km_pL skip = full - keep;
    km_MULv3::TransformHolder holder;
    make_ftp(holder, context, full);
    kof_cdi_GFP z = with_file(*context.files, name, keep + malloc_extra);
    // Product word 0 stands at x.exp + y.exp, and the file begins skip words above it.
    z.exp = static_cast<std::int64_t>(skip) + x.exp + y.exp;
    z.sign = x.sign == y.sign ? 1 : 0;
    holder.params->mul_file_c64(*context.files, {z.file, 0}, skip, full, {x.reader, x.T}, x.L, {y.reader, y.T}, y.L,
                                context.buffer, context.bytes, context.status);
    set_kept_length(z, keep);
    return z;
}

void kof_cdi_GFP::Transform::Params::setup(const kxr_SwapContext& swap_context, km_pL n) {
    // The context must be stored before make_ftp, which takes its buffer size, threads and tables
    // from this copy.
    context = swap_context;
    clen = n + 6;
    make_ftp(holder, context, clen);
}

kof_cdi_GFP::Transform kof_cdi_GFP::Transform::make(const kof_cdi_GFP& x, const Params& params,
                                                    const wchar_t* name, km_pL p) {
    // Low words beyond the top p + 2 are left out of the transform. With x.L = 10 and p = 3, five
    // are dropped, reading starts at T + 40 and exp rises by 5, while t.exp + t.L still equals
    // x.mag().
    const km_pL keep = p == 0 ? x.L : std::min(x.L, p + 2);
    if (params.clen < keep) {
        capacity_stop();
    }
    const km_u64 dropped = x.L - keep;
    const kxr_SwapContext& context = params.context;
    Transform t;
    t.file = kmf_StepFile(*context.files, params.ftp().transform_bytes, name);
    // Only a pointer is kept, so params must stay alive and in place until the last inverse of
    // this transform.
    t.params = &params;
    t.exp = x.exp + static_cast<std::int64_t>(dropped);
    t.L = keep;
    t.sign = x.sign;
    t.mag = x.mag();
    params.ftp().forward_c64(t.file.region(), {x.reader, x.T + 8 * dropped}, keep, context.buffer, context.bytes,
                             context.status);
    return t;
}

namespace {

// Positions here are absolute, as in exp; from() and to() turn the wanted range into word indices
// counted from the product's word 0, the form the inverse transforms take.
struct Window {
    std::int64_t product_start;  // position of the product's word 0
    std::int64_t clean_start;
    std::int64_t clean_end;
    std::int64_t start;  // of the words wanted: below te, p + 2 at most
    std::int64_t end;

    bool empty(std::int64_t te) const { return te <= clean_start || start >= end; }
    km_u64 length() const { return static_cast<km_u64>(end - start); }
    km_u64 from() const { return static_cast<km_u64>(start - product_start); }
    km_u64 to() const { return static_cast<km_u64>(end - product_start); }
};

// A product of m words from start wraps its top m - clen words onto its
// lowest ones when m exceeds the cyclic length; only the words between are
// clean, and the window keeps to them.
Window product_window(std::int64_t start, km_pL m, km_pL clen, std::int64_t te, km_pL p) {
    // With start = 0, m = 120 and clen = 100, words 100 to 119 fall onto 0 to 19, leaving 20 to 99
    // clean. Then te = 100 and p = 48 select words 50 to 99.
    const auto wrapped = static_cast<std::int64_t>(m > clen ? m - clen : 0);
    Window w{start, start + wrapped, start + static_cast<std::int64_t>(m) - wrapped, 0, 0};
    w.start = std::max(w.clean_start, te - static_cast<std::int64_t>(p) - 2);
    w.end = std::min(te, w.clean_end);
    return w;
}

void print_line(const char* label, std::int64_t value) {
    kmb_CON_print(label);
    kmb_CON_print_s64(value);
    kmb_CON_print("\n");
}

}  // namespace

kof_cdi_GFP kof_cdi_GFP::inverse_fsqr(Transform& t, const wchar_t* name, bool keep, std::int64_t te, km_pL p) {
    const Transform::Params& params = *t.params;
    const kxr_SwapContext& context = params.context;
    const Window window = product_window(2 * t.exp, 2 * t.L, params.clen, te, p);
    // Words at or above clean_end are mixed with others or lie past the product, so a request
    // reaching that far is reported as fatal instead of returning wrong words.
    if (te > window.clean_end) {
        print_line("L    = ", static_cast<std::int64_t>(t.L));
        print_line("clen = ", static_cast<std::int64_t>(params.clen));
        print_line("ie   = ", window.clean_end);
        print_line("te   = ", te);
        kmb_ERR_fatal("kof_cdi_GFP::Transform::inverse_fsqr(): Truncated Range\n\n");
    }
    if (window.empty(te)) {
        // The transform is released here as on the normal path, so the caller can treat t alike
        // whatever the window.
        if (!keep) {
            t.discard();
        }
        return make_zero(*context.files, name);
    }
    kof_cdi_GFP z = with_file(*context.files, name, window.length() + 2);
    const km_u64 from = window.from();
    const km_u64 to = window.to();
    const km_MULv3::abstract_ftp& ftp = params.ftp();
    // The pointwise square goes to a second file so that t's transform stays usable for later
    // products. Otherwise it is done in place, which saves that file but destroys t's contents.
    if (keep) {
        Transform work;
        work.file = kmf_StepFile(*context.files, ftp.transform_bytes, nullptr);
        ftp.pointwise_sqr(work.file.region(), t.file.region(), context.buffer, context.bytes, context.status);
        ftp.inverse_c64(work.file.region(), {z.file, 0}, from, to, context.buffer, context.bytes, context.status);
    } else {
        ftp.sqr_inverse_c64(t.file.region(), t.file.region(), {z.file, 0}, from, to, context.buffer, context.bytes,
                            context.status);
        t.discard();
    }
    // normalize works on exp and L, so both come first. A full scan is needed because te may cut
    // the product anywhere, leaving a run of zero words on top.
    z.exp = window.start;
    z.L = window.length();
    z.normalize(context.buffer, context.bytes);
    return z;
}

// te = 2 * t.mag is the very end of the product, so 2 * t.L must not exceed clen: any wrapping
// moves clean_end below te and ends in the fatal branch. The same holds for inverse_fsqr_p.
kof_cdi_GFP kof_cdi_GFP::inverse_fsqr_full(Transform& t, const wchar_t* name, bool keep) {
    return inverse_fsqr(t, name, keep, 2 * t.mag, 2 * t.L);
}

kof_cdi_GFP kof_cdi_GFP::inverse_fsqr_p(Transform& t, const wchar_t* name, bool keep, km_pL p) {
    return inverse_fsqr(t, name, keep, 2 * t.mag, p);
}

// Both transforms must have been made with the same Params, since only t1's is consulted. Keeping
// t2 lets one transform serve several products; a number times itself belongs to inverse_fsqr.
kof_cdi_GFP kof_cdi_GFP::inverse_fmul(Transform& t1, Transform& t2, const wchar_t* name, std::int64_t te,
                                      km_pL p) {
    const Transform::Params& params = *t1.params;
    const kxr_SwapContext& context = params.context;
    const Window window = product_window(t1.exp + t2.exp, t1.L + t2.L, params.clen, te, p);
    if (te > window.clean_end) {
        print_line("A.L  = ", static_cast<std::int64_t>(t1.L));
        print_line("B.L  = ", static_cast<std::int64_t>(t2.L));
        print_line("clen = ", static_cast<std::int64_t>(params.clen));
        print_line("ie   = ", window.clean_end);
        print_line("te   = ", te);
        kmb_ERR_fatal("kof_cdi_GFP::Transform::inverse_fmul(): Truncated Range\n\n");
    }
    if (window.empty(te)) {
        t1.discard();
        return make_zero(*context.files, name);
    }
    kof_cdi_GFP z = with_file(*context.files, name, window.length() + 2);
    params.ftp().mul_inverse_c64(t1.file.region(), t2.file.region(), false, {z.file, 0}, window.from(), window.to(),
                                 context.buffer, context.bytes, context.status);
    t1.discard();
    z.exp = window.start;
    z.L = window.length();
    // discard drops only the file, so t1.sign is still valid. The sign must precede normalize,
    // which sets it back to 1 if the window holds nothing but zeros.
    z.sign = t1.sign == t2.sign ? 1 : 0;
    z.normalize(context.buffer, context.bytes);
    return z;
}

// The sum of both mags is the product's end, so t1.L + t2.L must fit in clen, here and in
// inverse_fmul_p. Passing that sum as p puts the window's start at product word 0.
kof_cdi_GFP kof_cdi_GFP::inverse_fmul_full(Transform& t1, Transform& t2, const wchar_t* name) {
    return inverse_fmul(t1, t2, name, t1.mag + t2.mag, t1.L + t2.L);
}

kof_cdi_GFP kof_cdi_GFP::inverse_fmul_p(Transform& t1, Transform& t2, const wchar_t* name, km_pL p) {
    return inverse_fmul(t1, t2, name, t1.mag + t2.mag, p);
}
