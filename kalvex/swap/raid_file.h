// A swap file on a km_R03_rfd: one member file per path of every group, and
// the strided transfers over them (one thread per group and, inside a group,
// one per path but the last).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kalvex/swap/member_file.h"
#include "kalvex/swap/raid_descriptor.h"

class km_R03_parity_hold;

// One group's part of a swap file.
struct km_R03_group_part {
    km_R03_group* group;  // null once the descriptor has gone
    std::wstring name;
    std::vector<std::unique_ptr<kmf_R03_file>> members;  // one per path, in path order
    // The file's own mend, once a hold of its parity mismatches blamed a
    // member (km_R03_parity_hold): the path every read rebuilds in the
    // mended rows (no_path: none). It stays for the rest of the file's life.
    std::set<std::uint64_t> mended_rows;
    std::size_t mended = no_path;
    static constexpr std::size_t no_path = ~std::size_t{0};
};

class km_R03_rf final : public km_SFP_sf {
public:
    // Use km_R03_rfd::create_file and open_file.
    km_R03_rf(km_R03_rfd* descriptor, std::uint64_t size);
    ~km_R03_rf() override;

    void rename(const wchar_t* name, bool keep) override;
    void read(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
              void* memory) override;
    void write(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
               const void* memory) override;
    void set_delete_on_close(bool remove) override;
    std::unique_ptr<km_SFP_parity_hold> hold_parity_mismatches() override;
    void check_mismatches_by(std::function<void()> check) override { mismatch_check = std::move(check); }

    // The descriptor is being destroyed: the file keeps its open members but
    // can no longer transfer (km_exception) and no longer unregisters.
    void detach();

    km_R03_rfd* descriptor;
    std::wstring name;
    std::vector<std::unique_ptr<km_R03_group_part>> parts;
    std::uint64_t size;
    std::uint64_t rows = 0;  // blocks of every member file
    // The hold that lives now, null when none does: the transfers note
    // mismatches in it.
    km_R03_parity_hold* parity_hold = nullptr;
    // What settles a mismatch no mend covers (check_mismatches_by); null:
    // the menu asks.
    std::function<void()> mismatch_check;
};

// The hold of one km_R03_rf's parity mismatches (km_SFP_parity_hold).
class km_R03_parity_hold final : public km_SFP_parity_hold {
public:
    explicit km_R03_parity_hold(km_R03_rf& file);
    ~km_R03_parity_hold() override;

    std::size_t candidates() const override;
    void read_rebuilt(std::size_t k) override;
    void blame(std::size_t k) override;
    Told tell_apart(const std::vector<std::size_t>& candidates, std::uint64_t zero_from) override;
    void blame_one_of(const std::vector<std::size_t>& candidates, bool several) override;

    // Per group part, in part order: the member rows read at odds with
    // parity, and the path taken for changed there (no_path: none). A
    // group's task touches only its own part's.
    struct Noted {
        std::set<std::uint64_t> rows;
        std::size_t rebuilt = km_R03_group_part::no_path;
    };
    std::vector<Noted> noted;

private:
    // The index of the one part with mismatches noted; no_part when none or
    // several have.
    std::size_t noted_part() const;
    static constexpr std::size_t no_part = ~std::size_t{0};

    km_R03_rf& file;
};
