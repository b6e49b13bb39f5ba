// The chunk walk and recursion top of the four-number family (Brent-McMillan
// A and B).
#include "kalvex/constants/series/series_chunk_walk.h"

#include <cstring>

#include "kalvex/constants/series/modular_checks.h"

using namespace kx_BSW_parts;

// Split at an even index. D's and Q's buffers hold half the capacity: each half
// gets a quarter, the right half's D and Q crossed (D in Q's buffer, Q in D's),
// as the merge expects; B and A are halved; the work numbers serve both
// halves in turn.
int Series_EulerGamma_BM_AB::B_BSR(const TwiddleTables* tables, void* scratch, km_u64 scratch_bytes,
                                   kob_cdi_EFPh& D, kob_cdi_EFPh& Q, kob_cdi_EFPh& B, kob_cdi_EFPh& A,
                                   kob_cdi_EFPh& work1, kob_cdi_EFPh& work2, kob_cdi_EFPh& work3, km_u64 a, km_u64 b,
                                   km_u64 capacity, km_u64 serial_levels, km_u64 threads,
                                   kmb_StatusLine* status) const {
    StatusLabels labels(status);
    if (b - a > serial_split_above_terms && serial_levels > 0) {
        km_u64 m = even_down(find_split(a, b));
        if (m <= a || m >= b) m = even_down(a + (b - a) / 2);
        const km_u64 h = even_down(capacity / 2);
        const km_u64 quarter = even_down(capacity / 4);
        kob_cdi_EFPh D_L = efp_slot(D.B, 0, quarter), Q_L = efp_slot(Q.B, 0, quarter);
        kob_cdi_EFPh D_R = efp_slot(Q.B, quarter, quarter), Q_R = efp_slot(D.B, quarter, quarter);
        kob_cdi_EFPh B_L = efp_slot(B.B, 0, h), A_L = efp_slot(A.B, 0, h);
        kob_cdi_EFPh B_R = efp_slot(B.B, h, h), A_R = efp_slot(A.B, h, h);
        kob_cdi_EFPh w1 = efp_slot(work1.B, 0, work1.AL), w2 = efp_slot(work2.B, 0, work2.AL),
                     w3 = efp_slot(work3.B, 0, work3.AL);
        const int halves = run_halves(
            status,
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, D_L, Q_L, B_L, A_L, w1, w2, w3, a, m, h, serial_levels - 1,
                             threads, status);
            },
            [&] {
                return B_BSR(tables, scratch, scratch_bytes, D_R, Q_R, B_R, A_R, w1, w2, w3, m, b, h, serial_levels - 1,
                             threads, status);
            });
        if (halves != 0) return halves;
        label_merge(labels, B_L.L);
        kob_cdi_EFPh D_full = efp_slot(D.B, 0, D.AL), Q_full = efp_slot(Q.B, 0, Q.AL);
        kob_cdi_EFPh B_full = efp_slot(B.B, 0, B.AL), A_full = efp_slot(A.B, 0, A.AL);
        const int code = BSR_merge(tables, scratch, scratch_bytes, D_full, Q_full, B_full, A_full, w1, w2, w3, D_L,
                                   Q_L, B_L, A_L, D_R, Q_R, B_R, A_R, threads);
        D = D_full;
        Q = Q_full;
        B = B_full;
        A = A_full;
        return code;
    }
    label_leaf(labels, digits_between(a, b));
    return BSR(tables, scratch, scratch_bytes, D, Q, B, A, work1, work2, work3, a, b, capacity,
               kx_BSR_initial_tasks(threads), threads);
}

namespace {

// Regions of the three chunk buffers left free after an A and B row, handed
// out first fit; take answers nullptr when no single region holds the words.
class FreeRegions {
public:
    void add(km_u64* start, km_u64 words) { m_regions[m_count++] = {start, words}; }
    km_u64* take(km_u64 words) {
        for (km_u64 i = 0; i < m_count; ++i) {
            Region& r = m_regions[i];
            if (r.words >= words) {
                km_u64* start = r.start;
                r.start += words;
                r.words -= words;
                return start;
            }
        }
        return nullptr;
    }

private:
    struct Region {
        km_u64* start;
        km_u64 words;
    };
    Region m_regions[3] = {};
    km_u64 m_count = 0;
};

// Where the fold of an A and B row puts the chunk's Q and its three
// temporaries (each of `temp_words`).
struct FoldPlaces {
    km_u64* Q = nullptr;
    km_u64* temps[3] = {};
};

// The temporaries are as large as a folded number, so each buffer holds one
// or two of them and only a few words beside; Q, small, goes into whatever is
// left. Placing Q first is tried too, for when it fits only ahead of them.
bool place_fold(FreeRegions regions, km_u64 q_words, km_u64 temp_words, bool q_first, FoldPlaces& places) {
    if (q_first) places.Q = regions.take(q_words);
    for (km_u64*& t : places.temps) t = regions.take(temp_words);
    if (!q_first) places.Q = regions.take(q_words);
    return places.Q != nullptr && places.temps[0] != nullptr && places.temps[1] != nullptr &&
           places.temps[2] != nullptr;
}

constexpr const wchar_t* four_number_walk = L"Series_EulerGamma_BM_AB::B_PSR";

// Chunk buffers of an A and B row (K words per number; D and Q take K / 2):
//   chunk 1 = [D | Q | work 1], chunk 2 = [B | work 2], chunk 3 = [A | work 3].
// For the fold, D and A (written over by it) get precision + 3 words in place.
// When the precision dominates the chunk bound, each buffer's rest holds
// about one temporary and a few words, however much a row leaves in total:
// Q therefore moves out of D's way and is placed with the three fold
// temporaries, wherever each fits whole.
struct FourNumberStep : WalkContext {
    const Series_EulerGamma_BM_AB& series;
    kob_cdi_GFP& Q_acc;
    kob_cdi_GFP& B_acc;
    kob_cdi_GFP& A_acc;
    kob_cdi_GFP& chunk1;
    kob_cdi_GFP& chunk2;
    kob_cdi_GFP& chunk3;
    // The row the last compute left in the chunk buffers, placed for its fold,
    // and the fold's temporaries.
    kob_cdi_GFP D_c{static_cast<km_u64*>(nullptr), km_pL{0}};
    kob_cdi_GFP Q_c{static_cast<km_u64*>(nullptr), km_pL{0}};
    kob_cdi_GFP B_c{static_cast<km_u64*>(nullptr), km_pL{0}};
    kob_cdi_GFP A_c{static_cast<km_u64*>(nullptr), km_pL{0}};
    kob_cdi_GFP t1{static_cast<km_u64*>(nullptr), km_pL{0}};
    kob_cdi_GFP t2{static_cast<km_u64*>(nullptr), km_pL{0}};
    kob_cdi_GFP t3{static_cast<km_u64*>(nullptr), km_pL{0}};

    km_u64 words(const kx_BSS_Chunk& row, km_u64 levels) const {
        return row_words(series, Series_EulerGamma_BM_AB::node_words(row.size), levels, threads);
    }

    int last(const kx_BSS_Chunk& row, km_u64 levels, km_u64 K) {
        const km_u64 half = even_down(K / 2);
        require(chunk1.AL >= 2 * K && chunk2.AL >= K && chunk3.AL >= K, four_number_walk);
        require(Q_acc.AL >= half && B_acc.AL >= K && A_acc.AL >= K, four_number_walk);
        kob_cdi_EFPh D = efp_slot(chunk1.B, 0, half), Q = efp_slot(Q_acc.B, 0, half);
        kob_cdi_EFPh B = efp_slot(B_acc.B, 0, K), A = efp_slot(A_acc.B, 0, K);
        kob_cdi_EFPh w1 = efp_slot(chunk1.B, K, K), w2 = efp_slot(chunk2.B, 0, K), w3 = efp_slot(chunk3.B, 0, K);
        const int code = series.B_BSR(tables, scratch, scratch_bytes, D, Q, B, A, w1, w2, w3, row.first, row.end, K,
                                      levels, threads, status);
        if (code != 0) return code;
        kx_BSR_check3(log, row.first, row.end, Q, B, A, threads);
        take_over(Q_acc, Q);
        take_over(B_acc, B);
        take_over(A_acc, A);
        return 0;
    }

    int compute(const kx_BSS_Chunk& row, km_u64 levels, km_u64 K) {
        const km_u64 half = even_down(K / 2);
        const km_u64 d = row.precision;
        const km_u64 fold_words = even_up(d + fold_extra_words);
        require(chunk1.AL >= 2 * K && chunk1.AL >= even_down(d + fold_extra_words) + K, four_number_walk);
        require(chunk2.AL >= 2 * K && chunk3.AL >= 2 * K, four_number_walk);

        kob_cdi_EFPh D = efp_slot(chunk1.B, 0, half), Q = efp_slot(chunk1.B, half, half);
        kob_cdi_EFPh B = efp_slot(chunk2.B, 0, K), A = efp_slot(chunk3.B, 0, K);
        kob_cdi_EFPh w1 = efp_slot(chunk1.B, K, K), w2 = efp_slot(chunk2.B, K, K), w3 = efp_slot(chunk3.B, K, K);
        const int code = series.B_BSR(tables, scratch, scratch_bytes, D, Q, B, A, w1, w2, w3, row.first, row.end, K,
                                      levels, threads, status);
        if (code != 0) return code;
        kx_BSR_check4(log, row.first, row.end, D, Q, B, A, threads);

        // The work numbers are free now. D and A are written over by the fold:
        // their views grow in place to hold a folded number, D over Q's words,
        // so Q is moved first.
        const km_u64 d_offset = static_cast<km_u64>(D.T - chunk1.B);
        const km_u64 d_words = std::max(even_up(d_offset + D.L), d_offset + fold_words) - d_offset;
        const km_u64 a_offset = static_cast<km_u64>(A.T - chunk3.B);
        const km_u64 a_words = std::max(even_up(a_offset + A.L), a_offset + fold_words) - a_offset;
        const km_u64 b_end = even_up(static_cast<km_u64>(B.T - chunk2.B) + B.L);
        require(d_offset + d_words <= chunk1.AL && a_offset + a_words <= chunk3.AL && b_end <= chunk2.AL,
                four_number_walk);
        FreeRegions regions;
        regions.add(chunk1.B + d_offset + d_words, chunk1.AL - d_offset - d_words);
        regions.add(chunk2.B + b_end, chunk2.AL - b_end);
        regions.add(chunk3.B + a_offset + a_words, chunk3.AL - a_offset - a_words);
        const km_u64 q_words = even_up(Q.L);
        FoldPlaces places;
        require(place_fold(regions, q_words, fold_words, false, places) ||
                    place_fold(regions, q_words, fold_words, true, places),
                four_number_walk);
        // Q's new place lies clear of D's words but may overlap its old one.
        std::memmove(places.Q, Q.T, Q.L * sizeof(km_u64));
        D_c = as_gfp(D);
        Q_c = as_gfp(Q);
        B_c = as_gfp(B);
        A_c = as_gfp(A);
        Q_c.B = places.Q;
        Q_c.T = places.Q;
        Q_c.AL = q_words;
        D_c.AL = d_words + static_cast<km_u64>(D_c.T - D_c.B);
        A_c.AL = a_words + static_cast<km_u64>(A_c.T - A_c.B);
        t1 = kob_cdi_GFP(places.temps[0], fold_words);
        t2 = kob_cdi_GFP(places.temps[1], fold_words);
        t3 = kob_cdi_GFP(places.temps[2], fold_words);
        return 0;
    }

    km_u64 shown_words() const { return A_acc.L; }

    int fold(const kx_BSS_Chunk& row) {
        return Series_EulerGamma_BM_AB::PSR_merge(tables, scratch, scratch_bytes, D_c, Q_c, B_c, A_c, Q_acc, B_acc,
                                                  A_acc, t1, t2, t3, row.precision, threads);
    }
};

}  // namespace

int Series_EulerGamma_BM_AB::B_PSR(kxr_EventLog* log, const TwiddleTables* tables, void* scratch,
                                   km_u64 scratch_bytes, const kx_BSS_Table& table, km_u64 first_row,
                                   kob_cdi_GFP& Q_acc, kob_cdi_GFP& B_acc, kob_cdi_GFP& A_acc, kob_cdi_GFP& chunk1,
                                   kob_cdi_GFP& chunk2, kob_cdi_GFP& chunk3, km_u64 threads,
                                   kmb_StatusLine* status) const {
    FourNumberStep step{{log, tables, scratch, scratch_bytes, threads, status},
                        *this,
                        Q_acc,
                        B_acc,
                        A_acc,
                        chunk1,
                        chunk2,
                        chunk3};
    return walk_rows(step, table, first_row, "Series A and B: ", four_number_walk);
}
