// Finishing the carries of a VSTv2 product after all its blocks: each carry
// group's record rippled into the next group, and the top carry wrapped for
// products modulo 2^L - 1 and 2^L + 1.
#include <cstring>
#include <string>

#include "kalvex/mul/vst/v2/converters.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VSTv2 {

roo_c32_t::roo_c32_t(const Transform& transform, km_u32* output, std::uint64_t start, std::uint64_t end,
                     std::int32_t scale, std::int32_t depth, std::int64_t* carries, std::int32_t group_bits)
    : transform(&transform),
      carry_words(transform.count / 2 + 1),
      group_bits(group_bits),
      output(output),
      start(start),
      end(end),
      block_words(block_words_of(transform)),
      scale_index(scale),
      depth(depth),
      carries(carries) {
    std::memset(carries, 0, 8 * static_cast<std::uint64_t>(carry_words) << group_bits);
}

void roo_c32_t::visit(std::uint64_t w, std::int64_t& acc) {
    if (w >= start && w < end) {
        acc += output[w - start];
        output[w - start] = static_cast<km_u32>(acc);
    }
    acc >>= 32;  // arithmetic: a borrow stays -1
}

std::int64_t roo_c32_t::add_carry_record(std::uint64_t a, std::uint64_t e, const std::int64_t* record,
                                         std::int32_t carry_in) {
    // Record word m weighs 2^(48 m): whole words at a, a + 3, a + 6 and at
    // bit 16 of a + 1 and a + 4.
    std::int64_t acc = record[0] + carry_in;
    visit(a, acc);
    acc += static_cast<std::int64_t>(static_cast<std::uint64_t>(record[1]) << 16 & 0xffff'ffffULL);
    visit(a + 1, acc);
    acc += record[1] >> 16;
    visit(a + 2, acc);
    acc += record[2];
    visit(a + 3, acc);
    std::uint64_t w = a + 4;
    if (carry_words >= 4) {
        acc += static_cast<std::int64_t>(static_cast<std::uint64_t>(record[3]) << 16 & 0xffff'ffffULL);
        visit(a + 4, acc);
        acc += record[3] >> 16;
        visit(a + 5, acc);
        w = a + 6;
    }
    if (carry_words == 5) {
        acc += record[4];
        visit(a + 6, acc);
        w = a + 7;
    }
    for (; w < e; ++w) {
        if (acc == 0) return 0;
        visit(w, acc);
    }
    return acc;
}

std::int32_t roo_c32_t::ripple_groups() {
    const std::uint64_t groups = std::uint64_t{1} << group_bits;
    const std::uint64_t group_words = block_words << (depth - group_bits);
    if (groups <= 1 || group_words >= end) return 0;
    std::int32_t carry = 0;
    for (std::uint64_t g = 0; g + 1 < groups; ++g) {
        carry = static_cast<std::int32_t>(add_carry_record((g + 1) * group_words, (g + 2) * group_words,
                                                           carries + g * static_cast<std::uint64_t>(carry_words), carry));
        // A window that ends early: what would leave it is not needed.
        if ((g + 2) * group_words >= end && g + 2 < groups) return 0;
    }
    return carry;
}

void roo_c32_t::finish_linear() { ripple_groups(); }

void roo_c32_t::check_whole_window() const {
    if (start != 0 || end != block_words << depth) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    }
}

std::int64_t roo_c32_t::finish_cyclic() {
    const std::int32_t carry = ripple_groups();
    check_whole_window();
    // 2^L X is X modulo 2^L - 1: the top carry goes in again at word 0.
    const std::uint64_t last = (std::uint64_t{1} << group_bits) - 1;
    return add_carry_record(0, end, carries + last * static_cast<std::uint64_t>(carry_words), carry);
}

void roo_c32_t::finish_negacyclic() {
    const std::int32_t carry = -ripple_groups();
    check_whole_window();
    // 2^L X is -X modulo 2^L + 1: the top carry is taken off at word 0.
    std::int64_t* record = carries + ((std::uint64_t{1} << group_bits) - 1) * static_cast<std::uint64_t>(carry_words);
    for (int m = 0; m < carry_words; ++m) record[m] = -record[m];
    const std::int64_t left = add_carry_record(0, end, record, carry);
    if (static_cast<std::int32_t>(left) != 0) negacyclic_worstcase(static_cast<std::int32_t>(left));
}

void roo_c32_t::negacyclic_worstcase(std::int32_t carry) {
    kmb_CON_warning(("roo_c32_t::negacyclic_worstcase() = " + std::to_string(carry)).c_str());
    // Once more into the bottom; the output is the whole product here.
    if (carry < 0) {
        std::uint64_t add = static_cast<std::uint64_t>(-static_cast<std::int64_t>(carry));
        for (std::uint64_t w = 0; w < end && add != 0; ++w) {
            const std::uint64_t sum = output[w] + add;
            output[w] = static_cast<km_u32>(sum);
            add = sum >> 32;
        }
        if (add != 0) top_flag = true;  // every word wrapped to zero: the value 2^L
    } else if (carry > 0) {
        std::uint64_t take = static_cast<std::uint64_t>(carry);
        for (std::uint64_t w = 0; w < end && take != 0; ++w) {
            const std::uint64_t word = output[w];
            output[w] = static_cast<km_u32>(word - take);
            take = word < take ? 1 : 0;
        }
        if (take != 0) {
            // The value was -1, which is 2^L modulo 2^L + 1.
            std::memset(output, 0, 4 * end);
            top_flag = true;
        }
    }
}

void roo_c32_t::print_carry() const {
    kmb_CON_print("roo_c32_t::print_carry():\n");
    for (std::uint64_t g = 0; g < (std::uint64_t{1} << group_bits); ++g) {
        kmb_CON_print_s64_array(carries + g * static_cast<std::uint64_t>(carry_words),
                                static_cast<size_t>(carry_words));
    }
    kmb_CON_print("\n");
}

}  // namespace km_VSTv2
