// Converters for the transform tests: the operand is a sequence of small
// integers a[x], point x of every lane of every slot (x = k block_stride + j
// is position j of operand element k); the output keeps every element it is
// given and checks that each arrives once.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "kalvex/mul/vst/v1/tests/test_context.h"

namespace vst_v1_test {

class SequenceIn final : public km_VST::RawOperandIn {
public:
    SequenceIn(const km_VST::Context& context, const std::vector<i64>& values) : context(context), values(values) {}

    void read_points(f64x2* element, u64 k, f64x2*) override {
        const u64 bs = context.block_stride;
        for (u64 s = 0; s < context.slot_count; ++s)
            for (u64 j = 0; j < bs; ++j) {
                const u64 x = k * bs + j;
                const i64 v = x < values.size() ? values[x] : 0;
                element[s * bs + j] = pair(v, v);
            }
    }

private:
    const km_VST::Context& context;
    const std::vector<i64>& values;
};

class ElementsOut final : public km_VST::RawOperandOut {
public:
    ElementsOut(const km_VST::Context& context, u64 elements)
        : context(context), result(elements * context.element_size), writes(new std::atomic<int>[elements]) {
        for (u64 k = 0; k < elements; ++k) writes[k] = 0;
        count = elements;
    }

    // A check word that depends on the element, so that the OR of a pass can
    // be compared with the OR of all of them.
    static u64 check_word(u64 k) { return u64{1} << (k % 13); }

    u64 write_blocks(u64 k0, f64x2* e0, u64 k1, f64x2* e1, u64 k2, f64x2* e2, u64 k3, f64x2* e3, f64x2*) override {
        keep(k0, e0);
        keep(k1, e1);
        keep(k2, e2);
        keep(k3, e3);
        return check_word(k0) | check_word(k1) | check_word(k2) | check_word(k3);
    }
    u64 carry_out() override {
        ++carry_calls;
        return 0;
    }

    // Point x of slot s, lane l.
    i64 point_at(u64 x, u64 s, int l) const {
        const u64 bs = context.block_stride;
        return point_residue(lane(result.cells[(x / bs) * context.element_size + s * bs + x % bs].x, l));
    }
    bool each_written_once() const {
        for (u64 k = 0; k < count; ++k)
            if (writes[k] != 1) return false;
        return true;
    }

    std::atomic<int> carry_calls{0};

private:
    void keep(u64 k, const f64x2* element) {
        ++writes[k];
        for (u64 v = 0; v < context.element_size; ++v) result.cells[k * context.element_size + v].x = element[v];
    }

    const km_VST::Context& context;
    AlignedVectors result;
    std::unique_ptr<std::atomic<int>[]> writes;
    u64 count;
};

}  // namespace vst_v1_test
