/*
 * Writes Log(n) as an integer combination of ArcCoth terms that is cheap at a given precision,
 * then checks it by exact factor counting. A table entry, if there is one, competes with a
 * recursive search over several base sizes: moves add a term and step to a nearby number, nodes
 * strip primes from that number, and finish turns the collected primes into terms. The primary
 * formula must be complete before the secondary, whose search reads other tables and compares its
 * terms with the primary's. Term lists stay sorted by key, and failure travels through the search
 * as the cost kxr_Log_no_formula. The interactive tool at the end uses the same path.
 */
#include "kalvex/constants/logn_generator.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>

#include "kalvex/constants/logn_tables.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/stopwatch.h"

// ---------------------------------------------------------------------------
// Term lists

bool kxr_LogTermList::add(kxr_LogTermList& list, kxr_LogTerm term, std::int64_t limit) {
    // Keys stay ascending and distinct, which find() and the "last pair is the largest" reasoning
    // in finish() rely on. Adding {5, -2} to {3: 2, 7: 4} gives {3: 2, 5: -2, 7: 4}.
    std::int64_t position = 0;
    while (position < list.count && list.pairs[position].key < term.key) {
        ++position;
    }
    // An existing key takes no new room, so merging succeeds even in a full list. The sum may
    // become 0; such a pair stays until compact() removes it.
    if (position < list.count && list.pairs[position].key == term.key) {
        list.pairs[position].value += term.value;
        return true;
    }
    // Checked before anything moves, so a refused term leaves the list as it was.
    if (list.count >= limit || list.count >= capacity) {
        return false;
    }
    // Shifts from the back, so that no pair is overwritten before it has been copied.
    for (std::int64_t i = list.count; i > position; --i) {
        list.pairs[i] = list.pairs[i - 1];
    }
    list.pairs[position] = term;
    ++list.count;
    return true;
}

// Works in place and keeps the order: kept never runs ahead of i, so a pair is read before its
// slot can be reused.
void kxr_LogTermList::compact() {
    std::int64_t kept = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (pairs[i].value != 0) {
            pairs[kept++] = pairs[i];
        }
    }
    count = kept;
}

// Binary search for the first key not below the wanted one; the result is its index, or -1 when
// the key is absent. A pair whose value is 0 still counts as present.
std::int64_t kxr_LogTermList::find(std::uint64_t key) const {
    std::int64_t low = 0;
    std::int64_t high = count;
    while (low < high) {
        const std::int64_t mid = (low + high) / 2;
        if (pairs[mid].key < key) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low < count && pairs[low].key == key ? low : -1;
}

// ---------------------------------------------------------------------------
// Costs

double kxr_Log_term_cost(std::uint64_t x, double P) {
    // Stirling's log-factorial of the term count; ln(2 pi) / 2 + 1/2.
    constexpr double stirling_constant = 1.4189385332046727;
    constexpr double ln2 = 0.6931471805599453;
    // Relative cost of the final division and the merges per nat of precision.
    constexpr double finishing_weight = 0.7813;
    // x must be at least 2, since ln(1) = 0 would be a divisor here. A larger x lowers t and with
    // it the cost: at P = 100, x = 7 gives t of about 51.4 and a cost of about 847, while x = 49
    // gives about 25.7 and 512.
    const double t = P / std::log(static_cast<double>(x));
    // For t up to 1 the logarithm is not positive and the approximation has no use, so the
    // factorial part is set to 0. With P = 0 the whole cost is therefore 0.
    const double L = t <= 1 ? 0.0 : (t + 0.5) * (std::log(t) - 1) + stirling_constant;
    const double m = t * ln2 + L;
    return 2 * (P + m) + m + finishing_weight * P;
}

double kxr_Log_formula_cost(const kxr_LogTermList& formula, double P) {
    double cost = 0;
    for (std::int64_t i = 0; i < formula.count; ++i) {
        // Lists are priced before they are compacted, so cancelled terms must not be charged.
        if (formula.pairs[i].value != 0) {
            cost += kxr_Log_term_cost(formula.pairs[i].key, P);
        }
    }
    return cost;
}

namespace {

// Move arguments must fit the 32-bit argument of the ArcCoth drivers.
constexpr std::uint64_t largest_argument = 4294967295;
// The same bound in exclusive form, for tests written with < and >= instead of >.
constexpr std::uint64_t argument_limit = std::uint64_t{1} << 32;
// A factor balance covers at most this many distinct factors.
constexpr std::int64_t balance_limit = 32;

// ---------------------------------------------------------------------------
// Table look-ups

const kxr_LogDirect* find_direct(std::uint64_t n, bool secondary) {
    // The binary search needs each table sorted by ascending key. An entry without terms is
    // treated like a missing one.
    const kxr_LogDirect* first = secondary ? kxr_Log_direct_secondary : kxr_Log_direct_primary;
    const kxr_LogDirect* last = first + (secondary ? kxr_Log_direct_secondary_count : kxr_Log_direct_primary_count);
    const kxr_LogDirect* entry =
        std::lower_bound(first, last, n, [](const kxr_LogDirect& e, std::uint64_t key) { return e.key < key; });
    return entry != last && entry->key == n && entry->count > 0 ? entry : nullptr;
}

// Takes the last listed prime as the largest, so the primes of an entry must be ascending. An
// entry that lists none gives 0 and fits every bound.
std::uint64_t largest_listed_prime(const kxr_LogIdentity& entry) {
    return entry.count > 0 ? entry.primes[entry.count - 1] : 0;
}

// The identity used for prime p when the smaller primes may not exceed bound:
// the first entry of p must fit, then the last entry of the run that fits.
const kxr_LogIdentity* find_identity(std::uint64_t p, std::uint64_t bound, bool secondary) {
    const kxr_LogIdentity* first = secondary ? kxr_Log_identities_secondary : kxr_Log_identities_primary;
    const kxr_LogIdentity* last =
        first + (secondary ? kxr_Log_identities_secondary_count : kxr_Log_identities_primary_count);
    const kxr_LogIdentity* entry =
        std::lower_bound(first, last, p, [](const kxr_LogIdentity& e, std::uint64_t key) { return e.key < key; });
    if (entry == last || entry->key != p || largest_listed_prime(*entry) > bound || entry->x >= argument_limit) {
        return nullptr;
    }
    const kxr_LogIdentity* used = nullptr;
    // The scan ends at the first entry whose primes exceed the bound, but merely skips one whose
    // argument is too large. If the largest primes in a run are 7, 11 and 13 and the bound is 11,
    // the second entry is used.
    for (; entry != last && entry->key == p && largest_listed_prime(*entry) <= bound; ++entry) {
        if (entry->x < argument_limit) {
            used = entry;
        }
    }
    return used;
}

const kxr_LogBaseSet& base_set_for(std::uint64_t largest_prime, bool secondary) {
    // The size is the number of primes up to the largest one needed, with at least four: 7 gives 4
    // (2, 3, 5, 7), 11 gives 5, 13 gives 6, 17 gives 7 and 19 gives 8.
    std::int64_t size = 8;
    if (largest_prime <= 10) {
        size = 4;
    } else if (largest_prime <= 12) {
        size = 5;
    } else if (largest_prime <= 16) {
        size = 6;
    } else if (largest_prime < 19) {
        size = 7;
    }
    const kxr_LogBaseSet* sets = secondary ? kxr_Log_base_secondary : kxr_Log_base_primary;
    return sets[size - kxr_Log_smallest_base];
}

// ---------------------------------------------------------------------------
// The search

enum class Move { A, B, C, D };

// One search: n, the precision, the base size and the other formula (its
// presence selects the secondary tables).
struct Search {
    // Precision in nats. It enters only the prices, so it can change which formula wins but not
    // whether an identity holds.
    double P;
    std::int64_t base_size;
    std::uint64_t base_bound;  // the base_size-th prime
    // Null while the primary formula is sought; otherwise the finished primary formula.
    const kxr_LogTermList* other;

    bool secondary() const { return other != nullptr; }
};

// Declared early because the nodes and moves call each other. Throughout the recursion Log(n)
// equals the terms in F, plus half of each value in Q times the logarithm of its prime, plus
// Log(a). Counting in halves keeps the values whole, since ArcCoth(x) is half of Log((x + 1) / (x
// - 1)). The running cost serves only to prune against bound, and out holds a formula only if the
// returned cost is below kxr_Log_no_formula.
double factor_node(const Search& search, std::uint64_t a, const kxr_LogTermList& F, const kxr_LogTermList& Q,
                   double running, double bound, kxr_LogTermList& out);
double identity_node(const Search& search, std::uint64_t a, const kxr_LogTermList& F, const kxr_LogTermList& Q,
                     double running, double bound, kxr_LogTermList& out);

// Expresses the queued logarithms of base primes by the base formulas (or a
// direct formula) and returns the cost of the whole formula.
double finish(const Search& search, const kxr_LogTermList& queue, const kxr_LogTermList& F, kxr_LogTermList& out) {
    // Pairs whose halves cancelled out ask for nothing.
    kxr_LogTermList Q = queue;
    Q.compact();
    if (Q.count == 0) {
        out = F;
        return kxr_Log_formula_cost(out, search.P);
    }
    const std::uint64_t v = Q.pairs[Q.count - 1].key;
    // Q is sorted, so testing the last key covers them all. The nodes queue only the first
    // base_size primes and primes that find_identity has held to the same bound.
    if (v > search.base_bound) {
        kmb_ERR_fatal("Non-base prime found in queue.");
    }
    kxr_LogTermList formula = F;
    // An even value asks for whole logarithms, which is what a direct formula supplies: {5: 6}
    // means 3 Log(5), so an entry for 5 is taken three times. An odd value leaves half a logarithm
    // and must use the base rows, which are scaled to halves.
    if (Q.count == 1 && Q.pairs[0].value % 2 == 0) {
        if (const kxr_LogDirect* direct = find_direct(Q.pairs[0].key, search.secondary())) {
            const std::int64_t multiple = Q.pairs[0].value / 2;
            for (std::int64_t i = 0; i < direct->count; ++i) {
                if (!kxr_LogTermList::add(formula, {direct->arguments[i], direct->coefficients[i] * multiple},
                                          kxr_Log_search_limit)) {
                    return kxr_Log_no_formula;
                }
            }
            out = formula;
            return kxr_Log_formula_cost(out, search.P);
        }
    }
    // Chosen by the largest prime actually queued, not by the base size of the search, so a queue
    // that ends at 7 uses the four-prime set even in a search with a larger base.
    const kxr_LogBaseSet& base = base_set_for(v, search.secondary());
    for (std::int64_t q = 0; q < Q.count; ++q) {
        const std::int64_t row =
            std::find(kxr_Log_primes, kxr_Log_primes + base.size, Q.pairs[q].key) - kxr_Log_primes;
        for (std::int64_t i = 0; i < base.size; ++i) {
            // Contributions of different primes to one base argument merge into a single term, so
            // the base adds at most base.size new terms however many primes are queued.
            const kxr_LogTerm term{static_cast<std::uint64_t>(base.arguments[i]), Q.pairs[q].value * base.rows[row][i]};
            if (!kxr_LogTermList::add(formula, term, kxr_Log_search_limit)) {
                return kxr_Log_no_formula;
            }
        }
    }
    // A secondary formula is refused when one of its terms matches a primary term in both argument
    // and coefficient. A shared base argument with another coefficient passes here, whereas move()
    // refuses any shared argument.
    if (search.other != nullptr) {
        for (std::int64_t i = 0; i < formula.count; ++i) {
            const std::int64_t j = search.other->find(formula.pairs[i].key);
            if (j >= 0 && search.other->pairs[j].value == formula.pairs[i].value) {
                return kxr_Log_no_formula;
            }
        }
    }
    out = formula;
    return kxr_Log_formula_cost(out, search.P);
}

// One move on the cofactor a: Log(a) = +-2 ArcCoth(x) + Log(a').
double move(const Search& search, Move which, std::uint64_t a, const kxr_LogTermList& F, const kxr_LogTermList& Q,
            double running, double bound, kxr_LogTermList& out) {
    if (a < 2) {
        return kxr_Log_no_formula;
    }
    std::uint64_t x = 0;
    std::uint64_t next = 0;
    std::int64_t coefficient = 0;
    // Each move uses 2 ArcCoth(x) = Log((x + 1) / (x - 1)). For a = 23, A takes x = 45 (46/44 =
    // 23/22) and goes to 22, B takes 47 (48/46 = 24/23) and goes to 24, C takes 24 (25/23) and
    // goes to 25, and D takes 22 (23/21) and goes to 21.
    switch (which) {
        case Move::A:
            x = 2 * a - 1, next = a - 1, coefficient = 2;
            break;
        case Move::B:
            x = 2 * a + 1, next = a + 1, coefficient = -2;
            break;
        case Move::C:
            x = a + 1, next = a + 2, coefficient = -2;
            break;
        case Move::D:
            x = a - 1, next = a - 2, coefficient = 2;
            break;
    }
    // ArcCoth(1) diverges: move D on 2 would add an infinite term.
    if (x < 2 || x > largest_argument) {
        return kxr_Log_no_formula;
    }
    if (search.other != nullptr && search.other->find(x) >= 0) {
        return kxr_Log_no_formula;
    }
    kxr_LogTermList formula = F;
    if (!kxr_LogTermList::add(formula, {x, coefficient}, kxr_Log_search_limit)) {
        return kxr_Log_no_formula;
    }
    // Charged in full even if x merged with a term already in F; finish() prices the final list
    // afresh.
    const double cost = running + kxr_Log_term_cost(x, search.P);
    if (cost > bound) {
        return kxr_Log_no_formula;
    }
    kxr_LogTermList by_factors;
    kxr_LogTermList by_identities;
    const double factored = factor_node(search, next, formula, Q, cost, bound, by_factors);
    const double substituted = identity_node(search, next, formula, Q, cost, bound, by_identities);
    // Ties go to the factor node. The comparison with kxr_Log_no_formula is needed because bound
    // can have that value itself, and a failed node would then pass the bound test.
    if (factored <= substituted && factored <= bound && factored < kxr_Log_no_formula) {
        out = by_factors;
        return factored;
    }
    if (substituted < factored && substituted <= bound && substituted < kxr_Log_no_formula) {
        out = by_identities;
        return substituted;
    }
    return kxr_Log_no_formula;
}

// Tries the four moves (and, from a factor node, the identity node) on a
// cofactor, each bounded by the best cost found so far.
double best_continuation(const Search& search, std::uint64_t a, const kxr_LogTermList& F, const kxr_LogTermList& Q,
                         double running, double bound, bool with_identities, kxr_LogTermList& out) {
    // best starts as the caller's limit, not as a result, so found must record whether anything
    // beat it. Returning best alone would report the limit as the cost of a formula that does not
    // exist.
    double best = bound;
    bool found = false;
    kxr_LogTermList candidate;
    // Each success lowers the limit for the moves after it. As only a strictly lower cost replaces
    // the candidate, this order also decides ties.
    for (Move which : {Move::B, Move::A, Move::C, Move::D}) {
        const double cost = move(search, which, a, F, Q, running, best, candidate);
        if (cost < best) {
            best = cost;
            out = candidate;
            found = true;
        }
    }
    if (with_identities) {
        const double cost = identity_node(search, a, F, Q, running, best, candidate);
        if (cost < best) {
            best = cost;
            out = candidate;
            found = true;
        }
    }
    return found ? best : kxr_Log_no_formula;
}

// Strips the base primes from a and queues them with doubled multiplicity. With the four-prime
// base, 60 queues {2: 4, 3: 2, 5: 2} and leaves 1, so it is finished; 22 queues {2: 2} and leaves
// 11 for further moves.
double factor_node(const Search& search, std::uint64_t a, const kxr_LogTermList& F, const kxr_LogTermList& Q,
                   double running, double bound, kxr_LogTermList& out) {
    kxr_LogTermList queue = Q;
    std::uint64_t cofactor = a;
    bool divided = false;
    for (std::int64_t i = 0; i < search.base_size && cofactor >= kxr_Log_primes[i]; ++i) {
        const std::uint64_t q = kxr_Log_primes[i];
        if (cofactor % q != 0) {
            continue;
        }
        std::int64_t multiplicity = 0;
        while (cofactor % q == 0) {
            cofactor /= q;
            ++multiplicity;
        }
        divided = true;
        if (!kxr_LogTermList::add(queue, {q, 2 * multiplicity}, kxr_Log_search_limit)) {
            return kxr_Log_no_formula;
        }
    }
    // Demanding a division makes the number shrink: a move raises it by at most 2, and a prime of
    // at least 2 is then divided out. This, with the limit on terms, keeps the recursion finite.
    if (!divided) {
        return kxr_Log_no_formula;
    }
    if (cofactor == 1) {
        return finish(search, queue, F, out);
    }
    // The running cost is passed on unchanged, because queued primes are priced only once finish()
    // has turned them into terms.
    return best_continuation(search, cofactor, F, queue, running, bound, true, out);
}

// Replaces primes above the base by tabulated identities, each adding one ArcCoth term and some
// queued base primes. A prime without a usable identity stays in the cofactor and is left to the
// moves.
double identity_node(const Search& search, std::uint64_t a, const kxr_LogTermList& F, const kxr_LogTermList& Q,
                     double running, double bound, kxr_LogTermList& out) {
    kxr_LogTermList formula = F;
    kxr_LogTermList queue = Q;
    std::uint64_t cofactor = a;
    bool substituted = false;
    double cost = running;
    // Starts just past the base primes, which are the task of factor_node.
    for (std::size_t i = search.base_size; i < kxr_Log_search_prime_count && kxr_Log_primes[i] <= cofactor; ++i) {
        const std::uint64_t p = kxr_Log_primes[i];
        if (cofactor % p != 0) {
            continue;
        }
        const kxr_LogIdentity* identity = find_identity(p, search.base_bound, search.secondary());
        if (identity == nullptr) {
            continue;
        }
        std::uint64_t power = 1;
        std::int64_t multiplicity = 0;
        // Works on a copy, because the cofactor may lose this prime only if the whole substitution
        // fits.
        for (std::uint64_t rest = cofactor; rest % p == 0; rest /= p) {
            power *= p;
            ++multiplicity;
        }
        // A substitution that does not fit is left out whole, so that no
        // half-added identity can spoil the formula.
        kxr_LogTermList tried_formula = formula;
        kxr_LogTermList tried_queue = queue;
        // The identity stands for a single factor p, so all its coefficients are multiplied by the
        // multiplicity: a cofactor with p squared takes them twice.
        bool fits = kxr_LogTermList::add(tried_formula, {identity->x, multiplicity * identity->c0}, kxr_Log_search_limit);
        for (std::int64_t j = 0; fits && j < identity->count; ++j) {
            fits = kxr_LogTermList::add(tried_queue, {identity->primes[j], multiplicity * identity->coefficients[j]},
                                        kxr_Log_search_limit);
        }
        if (!fits) {
            continue;
        }
        formula = tried_formula;
        queue = tried_queue;
        cofactor /= power;
        cost += kxr_Log_term_cost(identity->x, search.P);
        substituted = true;
    }
    if (!substituted || cost > bound) {
        return kxr_Log_no_formula;
    }
    if (cofactor == 1) {
        return finish(search, queue, formula, out);
    }
    // Identities are switched off for the next step, since the loop above has just tried them on
    // every prime of this cofactor within its range.
    return best_continuation(search, cofactor, formula, queue, cost, bound, false, out);
}

// The search for one base size from n itself.
double search_base_size(std::uint64_t n, std::int64_t base_size, const kxr_LogTermList* other, double P,
                        kxr_LogTermList& out) {
    const Search search{P, base_size, kxr_Log_primes[base_size - 1], other};
    const kxr_LogTermList empty;
    // The first attempt has no limit and writes straight to out; the later ones work on a
    // candidate and must be strictly cheaper.
    double best = factor_node(search, n, empty, empty, 0, kxr_Log_no_formula, out);
    kxr_LogTermList candidate;
    double cost = identity_node(search, n, empty, empty, 0, best, candidate);
    if (cost < best) {
        best = cost;
        out = candidate;
    }
    // n itself is also moved before any division, which covers numbers that neither node can
    // split.
    for (Move which : {Move::B, Move::A, Move::C, Move::D}) {
        cost = move(search, which, n, empty, empty, 0, best, candidate);
        if (cost < best) {
            best = cost;
            out = candidate;
        }
    }
    return best;
}

// Adds the factors of m over the search primes, each with weight sign * e,
// into the balance; a cofactor left above 1 counts as one factor.
bool add_factors(kxr_LogTermList& balance, std::uint64_t m, std::int64_t weight) {
    // Trial division in ascending order. For m = 1, which occurs for x = 2, the loop does not
    // start and nothing is added.
    for (std::size_t i = 0; i < kxr_Log_search_prime_count && kxr_Log_primes[i] <= m; ++i) {
        const std::uint64_t p = kxr_Log_primes[i];
        std::int64_t multiplicity = 0;
        while (m % p == 0) {
            m /= p;
            ++multiplicity;
        }
        if (multiplicity != 0 && !kxr_LogTermList::add(balance, {p, multiplicity * weight}, balance_limit)) {
            return false;
        }
    }
    // The leftover is not tested for primality. A composite one is kept as a single key, so it may
    // fail to cancel against its own factors and lead to a refusal.
    return m == 1 || kxr_LogTermList::add(balance, {m, weight}, balance_limit);
}

}  // namespace

// ---------------------------------------------------------------------------
// Formulas

double kxr_Log_generate_formula(kxr_LogTermList& formula, std::uint64_t n, const kxr_LogTermList* other, double P) {
    // Cleared first, so a reused list does not carry terms over. Log(1) = 0 is the empty formula
    // at no cost.
    formula.count = 0;
    if (n == 1) {
        return 0;
    }
    if (n == 0) {
        kmb_ERR_fatal("Error: Log(0)");
    }
    double best = kxr_Log_no_formula;
    const kxr_LogDirect* direct = find_direct(n, other != nullptr);
    if (direct != nullptr) {
        for (std::int64_t i = 0; i < direct->count; ++i) {
            kxr_LogTermList::add(formula, {direct->arguments[i], direct->coefficients[i]}, kxr_LogTermList::capacity);
        }
        best = kxr_Log_formula_cost(formula, P);
    }
    for (std::int64_t base_size = kxr_Log_smallest_base; base_size <= kxr_Log_largest_base; ++base_size) {
        kxr_LogTermList candidate;
        const double cost = search_base_size(n, base_size, other, P, candidate);
        // The table entry sets the cost to beat, and each base size competes with the best result
        // so far, so on a tie the earlier formula stays.
        if (cost < best) {
            best = cost;
            formula = candidate;
            if (direct != nullptr) {
                kmb_CON_warning("\nThe heuristic has found a better formula than the table entry.\n");
            }
        }
    }
    // Drops cancelled terms, so that the term count, the printed text and the comparison by a
    // later secondary search see real terms only. The cost already ignored them.
    formula.compact();
    return best;
}

// Doubling and exponentiating turns the formula into a product of ((x + 1) / (x - 1))^c that must
// equal n squared, which is checked with integers instead of rounded logarithms. For 2 ArcCoth(3),
// x - 1 = 2 gives weight -2 and x + 1 = 4 gives +4, so 2 keeps weight 2 and half of that yields n
// = 2.
bool kxr_Log_verify(const kxr_LogTermList& formula, std::uint64_t n) {
    kxr_LogTermList balance;
    for (std::int64_t i = 0; i < formula.count; ++i) {
        const std::uint64_t x = formula.pairs[i].key;
        const std::int64_t c = formula.pairs[i].value;
        if (c == 0) {
            continue;
        }
        // ArcCoth(x) is finite only for x >= 2; x + 1 must not wrap.
        if (x < 2 || x == std::numeric_limits<std::uint64_t>::max()) {
            return false;
        }
        if (!add_factors(balance, x - 1, -c) || !add_factors(balance, x + 1, c)) {
            return false;
        }
    }
    balance.compact();
    // When all factors cancel the product is 1, which is correct only for Log(1).
    if (balance.count == 0) {
        return n == 1;
    }
    std::uint64_t product = 1;
    for (std::int64_t i = 0; i < balance.count; ++i) {
        const std::int64_t weight = balance.pairs[i].value;
        // A negative weight leaves a factor in the denominator, and an odd one has no whole half,
        // so neither fits the square of n.
        if (weight < 0 || weight % 2 != 0) {
            return false;
        }
        // Dividing n before multiplying keeps the product from wrapping: product * key stays
        // within n exactly when product is at most the integer quotient n / key.
        for (std::int64_t e = 0; e < weight / 2; ++e) {
            // Beyond n the product can only stay beyond it.
            if (product > n / balance.pairs[i].key) {
                return false;
            }
            product *= balance.pairs[i].key;
        }
    }
    return product == n;
}

const char* kxr_Log_generate_formulas(kxr_LogTermList formulas[2], std::uint64_t n, double P) {
    static constexpr const char* headings[2] = {"Generating Primary Formula...       ",
                                                "Generating Secondary Formula...     "};
    // The order matters, since the second pass reads formulas[0] as the formula to differ from. A
    // failure returns at once, so after an error in the first pass the second list has not been
    // generated.
    for (int which = 0; which < 2; ++which) {
        kmb_CON_print(headings[which]);
        const kmb_TIM_Stamp start = kmb_TIM_now();
        const double cost = kxr_Log_generate_formula(formulas[which], n, which == 0 ? nullptr : &formulas[0], P);
        // Printed before the checks, so the time covers the search alone and appears even when the
        // formula is then refused.
        kmb_CON_print_f3(kmb_TIM_elapsed(start));
        kmb_CON_print(" seconds\n");
        if (cost >= kxr_Log_no_formula) {
            return "Unable to derive formula.";
        }
        if (!kxr_Log_verify(formulas[which], n)) {
            return "Unable to verify correctness of formula.";
        }
    }
    return nullptr;
}

std::string kxr_Log_format_formula(std::uint64_t n, const kxr_LogTermList& formula, std::uint64_t words) {
    std::string text = "Log[" + std::to_string(n) + "] = \n";
    for (std::int64_t i = 0; i < formula.count; ++i) {
        const std::int64_t c = formula.pairs[i].value;
        text += std::string(20, ' ');
        if (c < 0) {
            // Subtracting in unsigned arithmetic gives the magnitude even for the lowest 64-bit
            // value, whose signed negation would overflow. For -2 it gives 2.
            text += "- " + std::to_string(0 - static_cast<std::uint64_t>(c));
        } else {
            text += "+ " + std::to_string(c);
        }
        text += " * ArcCoth[" + std::to_string(formula.pairs[i].key) + "]\n";
    }
    const double P = static_cast<double>(words) * kxr_Log_nats_per_word;
    text += "\n        Cost = " + kmb_STR_fixed3(kxr_Log_formula_cost(formula, P)) + "\n\n";
    return text;
}

// Prompts for n and a digit count, generates both formulas and prints them. The prompt limits keep
// n within the range that the Log(n) constant accepts.
void kxr_Log_formula_generator_tool() {
    // 1 / (19.265919722494797 digits per word): the words of dec digits.
    constexpr double words_per_digit = 0.051905126482615034;
    kmb_CON_purple();
    kmb_CON_print("Log(n) Formula Generator\n\n");
    kmb_CON_white();
    kmb_CON_print("\nLog(n)\n");
    const std::uint64_t n = kmb_CON_prompt_number(L"n = ", 2, kxr_Log_max_n);
    kmb_CON_print("\nDecimal Digits\n");
    const std::uint64_t dec = kmb_CON_prompt_number(L"dec = ", 1, std::numeric_limits<std::uint64_t>::max());
    kmb_CON_print("\n\n");
    kxr_LogTermList formulas[2];
    // The search uses the exact digit count converted to nats, not the rounded word count computed
    // below.
    const char* error = kxr_Log_generate_formulas(formulas, n, static_cast<double>(dec) * kxr_Log_nats_per_digit);
    if (error != nullptr) {
        kmb_CON_yellow();
        kmb_CON_print("Error: ");
        kmb_CON_print(error);
        kmb_CON_print("\n\n");
        kmb_CON_white();
        kmb_ERR_fatal("Please report this as a bug.");
    }
    // Truncated to whole words and used only for the printed cost: 1000 digits become 51 words,
    // and 10 digits become 0 words and a printed cost of 0.
    const auto words = static_cast<std::uint64_t>(static_cast<double>(dec) * words_per_digit);
    kmb_CON_print("\n\n");
    static constexpr const char* headings[2] = {"Primary Formula:\n\n", "Secondary Formula:\n\n"};
    for (int which = 0; which < 2; ++which) {
        kmb_CON_print(headings[which]);
        kmb_CON_teal();
        kmb_CON_print("        ");
        kmb_CON_print(kxr_Log_format_formula(n, formulas[which], words).c_str());
        kmb_CON_white();
    }
}
