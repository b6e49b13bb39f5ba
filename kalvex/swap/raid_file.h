// A swap file on a km_R03_rfd: one member file per path of every group, and
// the strided transfers over them (one thread per group and, inside a group,
// one per path but the last).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kalvex/swap/member_file.h"
#include "kalvex/swap/raid_descriptor.h"

// One group's part of a swap file.
struct km_R03_group_part {
    km_R03_group* group;  // null once the descriptor has gone
    std::wstring name;
    std::vector<std::unique_ptr<kmf_R03_file>> members;  // one per path, in path order
    // Parity mismatches of a held file (km_SFP_sf::hold_parity_mismatches):
    // the member rows read at odds with parity and the path taken for
    // changed there (no_path: none); once blamed, the path rebuilt in the
    // mended rows by every read.
    std::set<std::uint64_t> noted_rows;
    std::size_t suspect = no_path;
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
    void hold_parity_mismatches(bool hold) override;
    std::size_t parity_suspects() const override;
    void suspect(std::size_t k) override;
    void blame(std::size_t k) override;
    std::vector<std::size_t> tell_apart(const std::vector<std::size_t>& suspects, std::uint64_t zero_from) override;
    void blame_one_of(const std::vector<std::size_t>& suspects) override;

    // The descriptor is being destroyed: the file keeps its open members but
    // can no longer transfer (km_exception) and no longer unregisters.
    void detach();

    km_R03_rfd* descriptor;
    std::wstring name;
    std::vector<std::unique_ptr<km_R03_group_part>> parts;
    std::uint64_t size;
    std::uint64_t rows = 0;  // blocks of every member file
    bool held = false;       // hold_parity_mismatches

private:
    // The one part with mismatches noted; null when none or several have.
    km_R03_group_part* noted_part() const;
};
