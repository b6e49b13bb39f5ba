// A swap file on a km_R03_rfd: one member file per path of every group, and
// the strided transfers over them (one thread per group and, inside a group,
// one per path but the last).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kalvex/swap/member_file.h"
#include "kalvex/swap/raid_descriptor.h"

class km_R03_parity_hold;

// One group's part of a swap file.
struct km_R03_group_part {
    km_R03_group* group;  // null once the descriptor has gone
    std::wstring name;
    std::vector<std::unique_ptr<kmf_R03_file>> members;  // one per path, in path order
    // The file's own mends that could not be written back into their
    // member, once a hold of its parity mismatches settled a row
    // (km_R03_parity_hold): per member row, the path every read rebuilds
    // there (the parity path: the words as read). They stay for the rest of
    // the file's life.
    std::map<std::uint64_t, std::size_t> mended_rows;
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
    std::unique_ptr<km_SFP_parity_hold> hold_parity_mismatches(bool dry = false) override;
    void check_mismatches_by(std::function<void()> check) override { mismatch_check = std::move(check); }

    // The descriptor is being destroyed: the file keeps its open members but
    // can no longer transfer (km_exception) and no longer unregisters.
    void detach();

    // The swap file's name (without folder) and its size in bytes, as the
    // descriptor counts it in its usage.
    const std::wstring& file_name() const { return name; }
    std::uint64_t bytes() const { return size; }
    // One part per group, in group order, to be read: only the file's own
    // transfers and holds change them.
    std::vector<const km_R03_group_part*> group_parts() const;
    // The hold that lives now, null when none does: the transfers note
    // mismatches in it.
    km_R03_parity_hold* held_mismatches() const { return parity_hold; }

private:
    // Both are one unit with the file, their code beside its own in
    // raid_file.cpp: the descriptor's make_file builds it (name, rows,
    // parts) and cuts it loose when a part cannot be made, the rest of the
    // descriptor reads it through the functions above; the hold, which
    // lives for one check of the file, is the file's hold while it lives
    // and counts the mends it writes back.
    friend class km_R03_rfd;
    friend class km_R03_parity_hold;

    // settle: a read may stop for the file's mismatch check (once per read).
    void transfer_all(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
                      unsigned char* memory, bool writing, bool settle = true);

    km_R03_rfd* descriptor;
    std::wstring name;
    std::vector<std::unique_ptr<km_R03_group_part>> parts;
    std::uint64_t size;
    std::uint64_t rows = 0;  // blocks of every member file
    km_R03_parity_hold* parity_hold = nullptr;  // held_mismatches
    // What settles a mismatch no mend covers (check_mismatches_by); null:
    // the menu asks.
    std::function<void()> mismatch_check;
    // Blocks a hold's mends wrote back into member files so far.
    std::uint64_t mends_written = 0;
};

// The hold of one km_R03_rf's parity mismatches (km_SFP_parity_hold).
class km_R03_parity_hold final : public km_SFP_parity_hold {
public:
    km_R03_parity_hold(km_R03_rf& file, bool dry);
    ~km_R03_parity_hold() override;

    std::size_t units() const override;
    std::size_t members(std::size_t u) const override;
    bool changes(std::size_t u, std::vector<std::vector<Change>>& out) override;
    void read_rebuilt(std::size_t u, std::size_t k) override;
    void blame(std::size_t u, std::size_t k) override;
    Told tell_apart(std::size_t u, const std::vector<std::size_t>& candidates, std::uint64_t zero_from) override;
    void blame_one_of(std::size_t u, const std::vector<std::size_t>& candidates, bool several) override;

    // Per group part, in part order: the member rows read at odds with
    // parity, and the path taken for changed in each (none: as read). A
    // group's task touches only its own part's.
    struct Noted {
        std::set<std::uint64_t> rows;
        std::map<std::uint64_t, std::size_t> rebuilt;
    };
    std::vector<Noted> noted;

private:
    struct Unit {
        std::size_t part;
        std::uint64_t row;
    };
    // Unit u, or null when it is none (or its group has gone).
    const Unit* unit(std::size_t u) const;
    // Reads the unit's row of every member into row 0 of the group's path
    // buffers; false when one cannot be read.
    bool read_row(const Unit& at);
    // Writes path p's row 0 back into its member at the unit's row; where
    // that fails, every later read rebuilds p there.
    void write_back(const Unit& at, std::size_t p);

    km_R03_rf& file;
    // Blames nothing on disk or on screen (hold_parity_mismatches).
    bool dry;
    // The units as noted when units() was last asked.
    mutable std::vector<Unit> listed;
    // The member files already named by this hold's warnings, and the
    // warnings of members not told apart already given.
    std::set<std::pair<std::size_t, std::size_t>> named;
    std::set<std::vector<std::size_t>> warned;
};
