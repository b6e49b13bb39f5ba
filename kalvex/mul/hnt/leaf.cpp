#include "kalvex/mul/hnt/leaf.h"

#include <cstring>
#include <utility>

#include "kalvex/mul/hnt/ring.h"

namespace km_HNT {
namespace {

constexpr unsigned largest_radix = 16;

unsigned reverse_bits(unsigned q, unsigned k) {
    unsigned r = 0;
    for (unsigned i = 0; i < k; ++i) {
        r |= ((q >> i) & 1u) << (k - 1 - i);
    }
    return r;
}

// The values of one radix pass and where they live. Value i of the in-place
// network ends in element i (its home); a butterfly whose second result
// cannot be written over its input (every twiddled one: a shifted result
// would overwrite words not yet read) puts it into a free slot and frees the
// input's. Two slots are free at any time, the scratch pair at first; the
// free slot taken is the value's home whenever that is free, and the values
// not home when the pass ends are copied there: the pass's elements are in
// the nearest caches by then, where a copy costs a fraction of a butterfly.
// The ring kernels of a forward (decimation in frequency) and an inverse
// (decimation in time) butterfly, so that one pass body serves both.
struct Dif {
    static constexpr bool forward = true;
    static constexpr auto shift_words = dif_shift_words;
    static constexpr auto shift_bits = dif_shift_bits;
    static constexpr auto pair_words = dif_pair_words;
    static constexpr auto pair_words_wrap = dif_pair_words_wrap;
    static constexpr auto pair_bits = dif_pair_bits;
    static constexpr auto pair_bits_wrap = dif_pair_bits_wrap;
};

struct Dit {
    static constexpr bool forward = false;
    static constexpr auto shift_words = dit_shift_words;
    static constexpr auto shift_bits = dit_shift_bits;
    static constexpr auto pair_words = dit_pair_words;
    static constexpr auto pair_words_wrap = dit_pair_words_wrap;
    static constexpr auto pair_bits = dit_pair_bits;
    static constexpr auto pair_bits_wrap = dit_pair_bits_wrap;
};

class Pass {
public:
    Pass(km_u32* v, km_u64 n, km_u64 stride, unsigned levels, km_u32* scratch)
        : n(n), levels(levels), radix(1u << levels) {
        for (unsigned i = 0; i < radix; ++i) {
            home[i] = v + i * stride;
            slot[i] = home[i];
        }
        free_slots[0] = scratch;
        free_slots[1] = scratch + n + 1;
    }

    // Forward network (decimation in frequency); b = 0 is the pass without
    // offset, whose last layer has no twiddles. With a loader, each pair of
    // the first layer is loaded just before its butterfly.
    void forward(km_u64 b, const void* context = nullptr, LoadElement load = nullptr) {
        for (unsigned h = radix / 2; h >= 2; h /= 2) {
            for (unsigned base = 0; base < radix; base += 2 * h) {
                for (unsigned j = 0; j < h; ++j) {
                    if (load != nullptr && h == radix / 2) {
                        load(context, base + j, slot[base + j]);
                        load(context, base + j + h, slot[base + j + h]);
                    }
                    dif_inner(base + j, base + j + h, inner_root_bits(j, h));
                }
            }
        }
        for (unsigned p = 0; p < radix; p += 2) {
            if (load != nullptr && radix == 2) {
                // One level: the last layer is the first.
                load(context, p, slot[p]);
                load(context, p + 1, slot[p + 1]);
            }
            dif_last(p, b * reverse_bits(p, levels), b * reverse_bits(p + 1, levels));
        }
        settle_homes();
    }

    // The mirrored network (decimation in time): twiddles out and the last
    // layer first, then the inner layers with the inverse roots.
    void inverse(km_u64 b) {
        for (unsigned p = 0; p < radix; p += 2) {
            dit_last(p, b * reverse_bits(p, levels), b * reverse_bits(p + 1, levels));
        }
        for (unsigned h = 2; h < radix; h *= 2) {
            for (unsigned base = 0; base < radix; base += 2 * h) {
                for (unsigned j = 0; j < h; ++j) {
                    dit_inner(base + j, base + j + h, inner_root_bits(j, h));
                }
            }
        }
        settle_homes();
    }

private:
    // The inner root of a layer of half-width h to the power j, in bits: a
    // whole number of words except in radix 16 with n not a multiple of 8.
    km_u64 inner_root_bits(unsigned j, unsigned h) const { return j * 32 * n / h; }

    bool is_free(const km_u32* s) const { return free_slots[0] == s || free_slots[1] == s; }

    // A free slot, value i's home when that is free; the caller then frees
    // another slot with release().
    km_u32* take(unsigned i) {
        if (free_slots[1] == home[i]) {
            std::swap(free_slots[0], free_slots[1]);
        }
        return free_slots[0];
    }
    void release(km_u32* s) { free_slots[0] = s; }

    // Both free slots, each going to its value's home where it can.
    std::pair<km_u32*, km_u32*> take_both(unsigned a, unsigned b) {
        if (free_slots[0] == home[b] || free_slots[1] == home[a]) {
            std::swap(free_slots[0], free_slots[1]);
        }
        return {free_slots[0], free_slots[1]};
    }

    // x in place, y's result into a free slot: the kernel writes o.
    template <typename Kernel>
    void second_out(unsigned a, unsigned b, Kernel kernel) {
        km_u32* o = take(b);
        kernel(slot[a], slot[b], o);
        release(slot[b]);
        slot[b] = o;
    }

    // Both results into the free slots.
    template <typename Kernel>
    void both_out(unsigned a, unsigned b, Kernel kernel) {
        const auto [o1, o2] = take_both(a, b);
        kernel(slot[a], slot[b], o1, o2);
        free_slots[0] = slot[a];
        free_slots[1] = slot[b];
        slot[a] = o1;
        slot[b] = o2;
    }

    // Value i := value i sqrt2^e (0 < e < 4N), into a free slot.
    void odd_twiddle(unsigned i, km_u64 e) {
        km_u32* o = take(i);
        twiddle(slot[i], n, e, o);
        release(slot[i]);
        slot[i] = o;
    }

    // An untwiddled butterfly: in place when the second value is home or no
    // home is free for it, else the difference goes home.
    void plain(unsigned a, unsigned b) {
        if (slot[b] != home[b] && is_free(home[b])) {
            second_out(a, b, [&](km_u32* x, km_u32* y, km_u32* o) { add_sub_out(x, y, n, o); });
        } else {
            add_sub(slot[a], slot[b], n);
        }
    }

    // A butterfly whose second value is multiplied (forward) or divided
    // (inverse) by 2^s: in place for s = 0, else the second result into a
    // free slot.
    template <class K>
    void inner(unsigned a, unsigned b, km_u64 s) {
        if (s == 0) {
            plain(a, b);
        } else if (s % 32 == 0) {
            second_out(a, b, [&](km_u32* x, km_u32* y, km_u32* o) { K::shift_words(x, y, n, s / 32, o); });
        } else {
            second_out(a, b, [&](km_u32* x, km_u32* y, km_u32* o) { K::shift_bits(x, y, n, s, o); });
        }
    }

    void dif_inner(unsigned a, unsigned b, km_u64 s) { inner<Dif>(a, b, s); }
    void dit_inner(unsigned a, unsigned b, km_u64 s) { inner<Dit>(a, b, s); }

    // The last layer's pair with outputs twiddled by sqrt2^e1 and sqrt2^e2
    // (e1 < e2 < 4N, both even or both odd).
    template <class K>
    void last(unsigned p, km_u64 e1, km_u64 e2) {
        const unsigned q = p + 1;
        if (e2 == 0) {
            plain(p, q);
        } else if (e1 % 2 == 1 || e2 % 2 == 1) {
            // Odd powers of sqrt2 (a pass of one level with odd b has one
            // even and one odd exponent): the forward butterfly twiddles its
            // outputs, the inverse untwiddles its inputs.
            if constexpr (K::forward) {
                add_sub(slot[p], slot[q], n);
                if (e1 != 0) odd_twiddle(p, e1);
                odd_twiddle(q, e2);
            } else {
                if (e1 != 0) odd_twiddle(p, 128 * n - e1);
                odd_twiddle(q, 128 * n - e2);
                add_sub(slot[p], slot[q], n);
            }
        } else if (e1 == 0) {
            inner<K>(p, q, e2 / 2);
        } else {
            const km_u64 s1 = e1 / 2;
            const km_u64 s2 = e2 / 2;
            const bool words = s1 % 32 == 0 && s2 % 32 == 0;
            const bool wrap = s2 >= 32 * n;
            both_out(p, q, [&](km_u32* x, km_u32* y, km_u32* o1, km_u32* o2) {
                if (words) {
                    (wrap ? K::pair_words_wrap : K::pair_words)(x, y, n, s1 / 32, s2 / 32, o1, o2);
                } else {
                    (wrap ? K::pair_bits_wrap : K::pair_bits)(x, y, n, s1, s2, o1, o2);
                }
            });
        }
    }

    void dif_last(unsigned p, km_u64 e1, km_u64 e2) { last<Dif>(p, e1, e2); }
    void dit_last(unsigned p, km_u64 e1, km_u64 e2) { last<Dit>(p, e1, e2); }

    // Values not home yet are copied there: first those whose home is free,
    // then each remaining cycle is opened through a free scratch slot.
    void settle_homes() {
        const std::size_t bytes = 4 * (n + 1);
        for (;;) {
            bool moved = false;
            int misplaced = -1;
            for (unsigned i = 0; i < radix; ++i) {
                if (slot[i] == home[i]) {
                    continue;
                }
                if (is_free(home[i])) {
                    take(i);
                    std::memcpy(home[i], slot[i], bytes);
                    release(slot[i]);
                    slot[i] = home[i];
                    moved = true;
                } else {
                    misplaced = static_cast<int>(i);
                }
            }
            if (misplaced < 0) {
                return;
            }
            if (!moved) {
                // Every free slot is scratch: move the occupant of a home out.
                const unsigned i = static_cast<unsigned>(misplaced);
                unsigned occupant = 0;
                while (slot[occupant] != home[i]) {
                    ++occupant;
                }
                km_u32* o = free_slots[0];
                std::memcpy(o, slot[occupant], bytes);
                release(slot[occupant]);
                slot[occupant] = o;
            }
        }
    }

    km_u64 n;
    unsigned levels;
    unsigned radix;
    km_u32* home[largest_radix];
    km_u32* slot[largest_radix];
    km_u32* free_slots[2];
};

void forward_pass(km_u32* v, km_u64 n, km_u64 stride, unsigned levels, km_u64 b, km_u32* scratch) {
    Pass(v, n, stride, levels, scratch).forward(b);
}

void inverse_pass(km_u32* v, km_u64 n, km_u64 stride, unsigned levels, km_u64 b, km_u32* scratch) {
    Pass(v, n, stride, levels, scratch).inverse(b);
}

// Levels of the column passes of a leaf: radix 16 when its word roots exist
// (n a multiple of 8), else 8.
unsigned column_levels(km_u64 n) { return n % 8 == 0 ? 4 : 3; }

km_u64 root_exponent(km_u64 n, unsigned k) { return (128 * n) >> k; }

// A leaf of 2^k elements as columns of 2^levels elements (element j, j + m,
// ...; m = 2^(k - levels)) with offsets b + j root, then 2^levels rows of m
// contiguous elements with offset 2^levels b.
void forward_split(km_u32* v, km_u64 n, km_u64 stride, unsigned k, unsigned levels, km_u64 b, bool offset,
                   km_u32* scratch) {
    const km_u64 m = km_u64{1} << (k - levels);
    const km_u64 root = root_exponent(n, k);
    for (km_u64 j = 0; j < m; ++j) {
        forward_pass(v + j * stride, n, stride * m, levels, b + j * root, scratch);
    }
    for (km_u64 g = 0; g < (km_u64{1} << levels); ++g) {
        km_u32* row = v + g * m * stride;
        if (offset) {
            forward_leaf_offset(row, n, stride, k - levels, b << levels, scratch);
        } else {
            forward_leaf(row, n, stride, k - levels, scratch);
        }
    }
}

void inverse_split(km_u32* v, km_u64 n, km_u64 stride, unsigned k, unsigned levels, km_u64 b, bool offset,
                   km_u32* scratch) {
    const km_u64 m = km_u64{1} << (k - levels);
    const km_u64 root = root_exponent(n, k);
    for (km_u64 g = 0; g < (km_u64{1} << levels); ++g) {
        km_u32* row = v + g * m * stride;
        if (offset) {
            inverse_leaf_offset(row, n, stride, k - levels, b << levels, scratch);
        } else {
            inverse_leaf(row, n, stride, k - levels, scratch);
        }
    }
    for (km_u64 j = 0; j < m; ++j) {
        inverse_pass(v + j * stride, n, stride * m, levels, b + j * root, scratch);
    }
}

}  // namespace

void forward_pass_loaded(km_u32* v, km_u64 n, km_u64 stride, unsigned levels, km_u64 b, km_u32* scratch,
                         const void* context, LoadElement load) {
    Pass(v, n, stride, levels, scratch).forward(b, context, load);
}

void forward_radix_pass(km_u32* v, km_u64 n, km_u64 stride, unsigned levels, km_u64 b, km_u32* scratch) {
    forward_pass(v, n, stride, levels, b, scratch);
}

void inverse_radix_pass(km_u32* v, km_u64 n, km_u64 stride, unsigned levels, km_u64 b, km_u32* scratch) {
    inverse_pass(v, n, stride, levels, b, scratch);
}

void forward4_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    forward_pass(v, n, stride, 2, b, scratch);
}
void inverse4_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    inverse_pass(v, n, stride, 2, b, scratch);
}
void forward8(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch) { forward_pass(v, n, stride, 3, 0, scratch); }
void inverse8(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch) { inverse_pass(v, n, stride, 3, 0, scratch); }
void forward8_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    forward_pass(v, n, stride, 3, b, scratch);
}
void inverse8_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    inverse_pass(v, n, stride, 3, b, scratch);
}
void forward16(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch) { forward_pass(v, n, stride, 4, 0, scratch); }
void inverse16(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch) { inverse_pass(v, n, stride, 4, 0, scratch); }
void forward16_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    forward_pass(v, n, stride, 4, b, scratch);
}
void inverse16_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    inverse_pass(v, n, stride, 4, b, scratch);
}

void forward_leaf(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u32* scratch) {
    if (k == 1) {
        add_sub(v, v + stride, n);
    } else if (k == 2 || k == 3 || (k == 4 && n % 8 == 0)) {
        forward_pass(v, n, stride, k, 0, scratch);
    } else {
        forward_split(v, n, stride, k, column_levels(n), 0, false, scratch);
    }
}

void inverse_leaf(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u32* scratch) {
    if (k == 1) {
        add_sub(v, v + stride, n);
    } else if (k == 2 || k == 3 || (k == 4 && n % 8 == 0)) {
        inverse_pass(v, n, stride, k, 0, scratch);
    } else {
        inverse_split(v, n, stride, k, column_levels(n), 0, false, scratch);
    }
}

void forward_leaf_offset(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch) {
    if (k <= 3 || (k == 4 && n % 8 == 0)) {
        forward_pass(v, n, stride, k, b, scratch);
    } else if (k == 4) {
        // Radix 16 without word roots: radix-4 columns and rows.
        forward_split(v, n, stride, k, 2, b, true, scratch);
    } else if (k == 5) {
        forward_split(v, n, stride, k, 3, b, true, scratch);
    } else {
        forward_split(v, n, stride, k, column_levels(n), b, true, scratch);
    }
}

void inverse_leaf_offset(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch) {
    if (k <= 3 || (k == 4 && n % 8 == 0)) {
        inverse_pass(v, n, stride, k, b, scratch);
    } else if (k == 4) {
        inverse_split(v, n, stride, k, 2, b, true, scratch);
    } else if (k == 5) {
        inverse_split(v, n, stride, k, 3, b, true, scratch);
    } else {
        inverse_split(v, n, stride, k, column_levels(n), b, true, scratch);
    }
}

}  // namespace km_HNT
