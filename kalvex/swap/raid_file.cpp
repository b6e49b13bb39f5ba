#include "kalvex/swap/raid_file.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/swap/fault_handling.h"
#include "kalvex/swap/layout.h"

namespace {

constexpr const char* not_ready = "This raid file descriptor is not ready to use.";
constexpr const char* detached_file = "This swap file has lost its raid file descriptor.";
// The code of both misuse exceptions: a file object used against its state.
constexpr std::int32_t misuse_code = static_cast<std::int32_t>(0x80004000u);
constexpr const char* rename_note =
    "File renaming exceptions are unrecoverable because the swap file\ncannot be reliably returned to a "
    "consistent state.";

// Words read back that differ from those written, where parity cannot stand
// in for them: the digits would be wrong, so the computation stops.
constexpr const char* changed_file = "A swap file holds other words than were written to it.";
constexpr const char* changed_file_text =
    "The residues kept of its blocks no longer match what was read back:\n"
    "the file was changed on its way to the disk or on the disk (a failing drive,\n"
    "a controller, a stray write). Its member file:";

constexpr const char* missing_member_found =
    "A swap file was deleted while the computation used it. Its drive is taken\n"
    "as failed: this raid group goes on without it, recovering from parity.\n\n";

std::size_t lowest_path(std::uint64_t mask) {
    return static_cast<std::size_t>(__builtin_ctzll(mask));
}

[[noreturn]] void child_failed() {
    kmb_ERR_fatal("FATAL ERROR: Unhandled exception in child thread.");
}

std::wstring unnamed_file_name(const void* file) {
    wchar_t text[40];
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(file));
    std::swprintf(text, 40, L"kxr_%016" PRIx64 L".sf", address);
    return text;
}

}  // namespace

km_R03_rf::km_R03_rf(km_R03_rfd* descriptor, std::uint64_t size) : descriptor(descriptor), size(size) {}

km_R03_rf::~km_R03_rf() {
    if (descriptor != nullptr) {
        descriptor->unregister_file(this);
    }
    for (auto& part : parts) {
        if (part->group != nullptr) {
            part->group->files.erase(part.get());
        }
    }
}

std::vector<const km_R03_group_part*> km_R03_rf::group_parts() const {
    std::vector<const km_R03_group_part*> view;
    view.reserve(parts.size());
    for (const auto& part : parts) {
        view.push_back(part.get());
    }
    return view;
}

void km_R03_rf::detach() {
    descriptor = nullptr;
    for (auto& part : parts) {
        part->group = nullptr;
    }
}

void km_R03_rf::set_delete_on_close(bool remove) {
    for (auto& part : parts) {
        for (auto& member : part->members) {
            member->delete_on_close = remove;
        }
    }
}

km_SFP_sf* km_R03_rfd::create_file(std::uint64_t bytes, const wchar_t* name) {
    return make_file(bytes, name, true);
}

km_SFP_sf* km_R03_rfd::open_file(std::uint64_t bytes, const wchar_t* name) {
    return make_file(bytes, name, false);
}

km_R03_rf* km_R03_rfd::make_file(std::uint64_t bytes, const wchar_t* name, bool create) {
    if (!ready) {
        kmb_CON_warning(not_ready);
        throw km_exception(misuse_code, not_ready);
    }
    auto file = std::make_unique<km_R03_rf>(this, bytes);
    file->name = name != nullptr ? std::wstring(name) : unnamed_file_name(file.get());
    const std::uint64_t row_bytes = groups.size() * groups[0]->stripe_width();
    file->rows = (bytes + row_bytes - 1) / row_bytes;
    try {
        for (auto& group : groups) {
            if (group->type == km_R03_raid3 && group->failed > km_R03_raid3_tolerance) {
                throw km_exception(group->tolerance(), "This raid group has already failed.", "", file->name);
            }
            auto part = std::make_unique<km_R03_group_part>();
            part->group = group.get();
            part->name = file->name;
            std::int32_t tolerance = group->tolerance();
            for (auto& path : group->paths) {
                std::wstring folder = path->dir;
                const std::wstring full_name = kmb_STR_path_join(folder, file->name);
                auto member = std::make_unique<kmf_R03_file>();
                if (path->status == km_R03_path_failed) {
                    // A flagged path is left alone: its blocks come from parity.
                    // A saved number taken back after a flag of this start
                    // has its member there, made while the path was healthy.
                    if (!create && path->left == km_R03_path::Left::listed) path->note_left(full_name);
                    member->name_unopened(full_name, group->block);
                    part->members.push_back(std::move(member));
                    continue;
                }
                for (;;) {
                    try {
                        member->make(*path, full_name, group->block, file->rows, create);
                        break;
                    } catch (const km_exception& failure) {
                        failure.print();
                        if (kmd_rf2_failure_menu(full_name, tolerance) == kmd_rf2_answer::reattempt) {
                            continue;
                        }
                        group->flag_failed(*path);
                        // The member that failed stays where the system has
                        // it: a saved number that would not open, or a file
                        // made before its space could be reserved.
                        if (create ? member->made : failure.code != ENOENT) path->note_left(full_name);
                        --tolerance;
                        break;
                    }
                }
                part->members.push_back(std::move(member));
            }
            file->parts.push_back(std::move(part));
        }
    } catch (...) {
        // Files that were found on disk stay there; files made here go.
        file->set_delete_on_close(create);
        file->descriptor = nullptr;
        throw;
    }
    register_file(file.get());
    for (auto& part : file->parts) {
        part->group->files.insert(part.get());
    }
    return file.release();
}

namespace {

// The group runs on without path k from here on, as when the user flags a
// failed drive: its member files are neither read nor written again, and
// reads rebuild its blocks from parity.
void lose_member(km_R03_group& group, km_R03_group_part& part, std::size_t k, const std::wstring& full_name,
                 const kmf_R03_missing_member& missing) {
    {
        const std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
        kmb_CON_warning(missing_member_found);
        kmb_CON_print("File: ");
        kmb_CON_yellow(true);
        kmb_CON_wprint(missing.wtext.c_str());
        kmb_CON_white();
        kmb_CON_print("\n\n");
    }
    group.flag_failed(*group.paths[k]);
    part.members[k]->name_unopened(full_name, group.block);
}

}  // namespace

std::unique_ptr<km_SFP_parity_hold> km_R03_rf::hold_parity_mismatches(bool dry) {
    return std::make_unique<km_R03_parity_hold>(*this, dry);
}

km_R03_parity_hold::km_R03_parity_hold(km_R03_rf& file, bool dry) : noted(file.parts.size()), file(file), dry(dry) {
    file.parity_hold = this;
}

km_R03_parity_hold::~km_R03_parity_hold() {
    if (file.parity_hold == this) {
        file.parity_hold = nullptr;
    }
}

std::size_t km_R03_parity_hold::units() const {
    listed.clear();
    for (std::size_t g = 0; g < noted.size(); ++g) {
        if (file.parts[g]->group == nullptr) {
            continue;
        }
        for (const std::uint64_t row : noted[g].rows) {
            listed.push_back({g, row});
        }
    }
    return listed.size();
}

const km_R03_parity_hold::Unit* km_R03_parity_hold::unit(std::size_t u) const {
    if (listed.empty()) {
        units();
    }
    if (u >= listed.size() || file.parts[listed[u].part]->group == nullptr) {
        return nullptr;
    }
    return &listed[u];
}

std::size_t km_R03_parity_hold::members(std::size_t u) const {
    const Unit* at = unit(u);
    return at == nullptr ? 0 : file.parts[at->part]->members.size();
}

bool km_R03_parity_hold::read_row(const Unit& at) {
    km_R03_group_part& part = *file.parts[at.part];
    try {
        for (std::size_t p = 0; p < part.members.size(); ++p) {
            part.members[p]->read_at(at.row, 1, part.group->paths[p]->buffer);
        }
    } catch (const km_exception&) {
        return false;
    }
    return true;
}

bool km_R03_parity_hold::changes(std::size_t u, std::vector<std::vector<Change>>& out) {
    const Unit* at = unit(u);
    if (at == nullptr || !read_row(*at)) {
        return false;
    }
    const km_R03_group_part& part = *file.parts[at->part];
    const km_R03_group& group = *part.group;
    const std::size_t paths = part.members.size();
    const std::uint64_t words = group.block / sizeof(std::uint64_t);
    const std::uint64_t stripe = group.data_paths() * group.block;
    const std::uint64_t row_start = at->row * stripe * file.parts.size() + at->part * stripe;
    out.assign(paths, {});
    for (std::uint64_t x = 0; x < words; ++x) {
        // Where the XOR of every path is not all ones, a data member's
        // rebuild differs from it by just those bits.
        std::uint64_t odd = ~std::uint64_t{0};
        for (std::size_t p = 0; p < paths; ++p) {
            odd ^= static_cast<const std::uint64_t*>(group.paths[p]->buffer)[x];
        }
        if (odd == 0) {
            continue;
        }
        for (std::size_t k = 0; k + 1 < paths; ++k) {
            const std::uint64_t word = static_cast<const std::uint64_t*>(group.paths[k]->buffer)[x];
            out[k].push_back({row_start + k * group.block + x * sizeof(std::uint64_t), word, word ^ odd});
        }
    }
    return true;
}

void km_R03_parity_hold::read_rebuilt(std::size_t u, std::size_t k) {
    const Unit* at = unit(u);
    if (at != nullptr && k < members(u)) {
        noted[at->part].rebuilt[at->row] = k;
    }
}

void km_R03_parity_hold::write_back(const Unit& at, std::size_t p) {
    km_R03_group_part& part = *file.parts[at.part];
    km_R03_group& group = *part.group;
    const std::unique_ptr<void, decltype(&std::free)> check(std::aligned_alloc(km_R03_alignment, group.block),
                                                            &std::free);
    // Every read rebuilds p there until the mend lands, and while it does
    // the row's parity stands for p: the user hears of it as of any write
    // that fails, and chooses.
    part.mended_rows[at.row] = p;
    for (;;) {
        int error = ENOMEM;
        if (check != nullptr && part.members[p]->write_back(at.row, group.paths[p]->buffer, check.get(), error)) {
            ++file.mends_written;
            part.mended_rows.erase(at.row);
            return;
        }
        if (kmd_rf2_write_back_failed(group, part, p, error) == kmd_rf2_answer::reattempt) {
            continue;
        }
        // Flagged: the group goes on without the path, as after any failed
        // write, and reads rebuild its blocks.
        group.flag_failed(*group.paths[p]);
        return;
    }
}

void km_R03_parity_hold::blame(std::size_t u, std::size_t k) {
    const Unit* at = unit(u);
    if (at == nullptr || k >= members(u)) {
        return;
    }
    km_R03_group_part& part = *file.parts[at->part];
    km_R03_group& group = *part.group;
    const std::size_t parity = part.members.size() - 1;
    noted[at->part].rebuilt[at->row] = k;
    if (dry) {
        return;
    }
    // The disk first, so that the warning, once seen, is true of it.
    if (read_row(*at)) {
        if (k == parity) {
            kmd_rf2_make_parity(group, 0, 1);
        } else {
            kmd_rf2_rebuild_path(group, k, 0, 1);
        }
        write_back(*at, k);
    } else {
        part.mended_rows[at->row] = k;
    }
    if (named.insert({at->part, k}).second) {
        kmd_rf2_announce_changed(group, part, k);
    }
}

namespace {

// What the zeros of one data member say of it, over the rows noted.
enum class ZeroVerdict { none, cleared, changed, contradicted };

}  // namespace

km_SFP_parity_hold::Told km_R03_parity_hold::tell_apart(std::size_t u, const std::vector<std::size_t>& candidates,
                                                        std::uint64_t zero_from) {
    const Unit* at = unit(u);
    if (at == nullptr || candidates.size() < 2) {
        return {candidates};
    }
    const std::size_t g = at->part;
    km_R03_group_part* part = file.parts[g].get();
    const km_R03_group& group = *part->group;
    const std::size_t paths = part->members.size();
    const std::size_t parity = paths - 1;
    const std::uint64_t block = group.block;
    const std::uint64_t stripe = group.data_paths() * block;
    const std::uint64_t row_width = stripe * file.parts.size();
    // Every data member's zeros, candidate or not: one whose rebuild would
    // change words may still read other bytes than zeros past them.
    std::vector<ZeroVerdict> verdicts(paths, ZeroVerdict::none);
    std::vector<unsigned char> odd(block);
    if (!read_row(*at)) {
        return {candidates};
    }
    // Where parity is at odds with the words: the bits the member that
    // changed differs by.
    std::fill(odd.begin(), odd.end(), static_cast<unsigned char>(0xff));
    for (std::size_t p = 0; p < paths; ++p) {
        const auto* bytes = static_cast<const unsigned char*>(group.paths[p]->buffer);
        for (std::uint64_t x = 0; x < block; ++x) {
            odd[x] ^= bytes[x];
        }
    }
    for (std::size_t k = 0; k < parity; ++k) {
        const std::uint64_t block_start = at->row * row_width + g * stripe + k * block;
        const auto* bytes = static_cast<const unsigned char*>(group.paths[k]->buffer);
        bool zeros = true;
        bool as_odd = true;
        bool seen = false;
        for (std::uint64_t x = 0; x < block; ++x) {
            if (odd[x] == 0 || block_start + x < zero_from) {
                continue;
            }
            seen = true;
            zeros = zeros && bytes[x] == 0;
            as_odd = as_odd && bytes[x] == odd[x];
        }
        verdicts[k] = !seen    ? ZeroVerdict::none
                      : zeros  ? ZeroVerdict::cleared
                      : as_odd ? ZeroVerdict::changed
                               : ZeroVerdict::contradicted;
    }
    const auto is_candidate = [&](std::size_t k) {
        return std::find(candidates.begin(), candidates.end(), k) != candidates.end();
    };
    // One changed member reads just what parity finds at odds, and every
    // other data member zeros: any other reading is two or more.
    std::vector<std::size_t> other_bytes;
    bool several = false;
    for (std::size_t k = 0; k < parity; ++k) {
        if (verdicts[k] == ZeroVerdict::changed || verdicts[k] == ZeroVerdict::contradicted) {
            other_bytes.push_back(k);
            several = several || verdicts[k] == ZeroVerdict::contradicted || !is_candidate(k);
        }
    }
    if (several || other_bytes.size() > 1) {
        if (other_bytes.size() >= 2) {
            return {other_bytes, true};
        }
        Told every{{}, true};
        for (std::size_t k = 0; k < paths; ++k) {
            every.members.push_back(k);
        }
        return every;
    }
    if (!other_bytes.empty()) {
        return {other_bytes};
    }
    std::vector<std::size_t> left;
    for (const std::size_t k : candidates) {
        if (verdicts[k] != ZeroVerdict::cleared) {
            left.push_back(k);
        }
    }
    return {left};
}

void km_R03_parity_hold::blame_one_of(std::size_t u, const std::vector<std::size_t>& candidates, bool several) {
    const Unit* at = unit(u);
    if (at == nullptr || candidates.empty()) {
        return;
    }
    km_R03_group_part& part = *file.parts[at->part];
    const std::size_t parity = part.members.size() - 1;
    const kmd_rf2_unblamed which = !several                                   ? kmd_rf2_unblamed::one_of
                                   : candidates.size() == part.members.size() ? kmd_rf2_unblamed::two_or_more_of
                                                                              : kmd_rf2_unblamed::each_of;
    // Each candidate's rebuild gives the same words; the parity member's
    // leaves them as read. Parity made again from them agrees with the row.
    noted[at->part].rebuilt[at->row] = parity;
    if (dry) {
        return;
    }
    if (read_row(*at)) {
        kmd_rf2_make_parity(*part.group, 0, 1);
        write_back(*at, parity);
    } else {
        part.mended_rows[at->row] = parity;
    }
    std::vector<std::size_t> key{at->part, static_cast<std::size_t>(which)};
    key.insert(key.end(), candidates.begin(), candidates.end());
    if (warned.insert(key).second) {
        kmd_rf2_announce_unblamed(part, candidates, which);
    }
}

void km_R03_rf::rename(const wchar_t* new_name, bool keep) {
    if (descriptor == nullptr) {
        throw km_exception(misuse_code, detached_file, "", name);
    }
    name = new_name;
    for (auto& part : parts) {
        part->name = name;
        try {
            for (std::size_t k = 0; k < part->members.size(); ++k) {
                km_R03_path& where = *part->group->paths[k];
                std::wstring folder = where.dir;
                const std::wstring full_name = kmb_STR_path_join(folder, name);
                try {
                    part->members[k]->rename_to(where, full_name, keep);
                } catch (const kmf_R03_missing_member& missing) {
                    km_R03_group& group = *part->group;
                    // Nothing stands in for a member of RAID 0, or of a
                    // RAID-3 group that already runs without a drive: the
                    // computation stops, naming the file.
                    if (group.type != km_R03_raid3 || group.tolerance() <= 0) {
                        throw;
                    }
                    // Parity stands in for it as for a failed drive.
                    lose_member(group, *part, k, full_name, missing);
                }
            }
        } catch (const kmf_R03_missing_member&) {
            throw;
        } catch (km_exception& failure) {
            throw km_error(std::move(failure), rename_note);
        }
    }
}

namespace {

enum class Pass { read, pre_read, write };

struct GroupTransfer {
    km_R03_rf* file;
    km_R03_group_part* part;  // the file's part for the group
    std::size_t group_count;
    std::size_t group_index;
    std::uint64_t offset;
    std::uint64_t stride;
    std::uint64_t length;
    std::uint64_t count;
    unsigned char* memory;  // read: destination; write: source (not written)
    bool writing;
    // The member whose words read back differ from those written, where the
    // group could not repair them: the transfer stops there.
    const kmf_R03_file* changed = nullptr;
    // A read of a file with a mismatch check (km_R03_rf::mismatch_check),
    // no hold living: a mismatch no mend covers stops the group (unsettled)
    // for that check instead of asking.
    bool settle = false;
    bool unsettled = false;
};

// Per pre-read of a write batch, in the order the path task makes them: the
// spans of the block that the write replaces.
using ReplacedSpans = std::vector<std::vector<kmf_R03_span>>;
// Per chunk of a read batch: the bytes the transfer wants of its first and
// of its last row (the same row when it has one).
struct ChunkSpans {
    kmf_R03_span first;
    kmf_R03_span last;
};
using WantedSpans = std::vector<ChunkSpans>;

struct PathTransfer {
    km_R03_group* group;
    kmf_R03_file* member;
    km_R03_path* path;
    const std::vector<kmd_rf2_chunk>* chunks;
    Pass pass;
    bool failed;
    bool changed;  // a block read holds other words than were written
    // The failure this path caught, printed by the group task together with
    // the menu that answers it: printed here, it would tear another group's
    // screen.
    std::optional<km_exception> report;
    const char* warning;  // the transfer fault's warning, or null
    // Null: every word a read or a pre-read brings is checked.
    const ReplacedSpans* replaced = nullptr;
    const WantedSpans* wanted = nullptr;
};

// Reads rows of the member into at; false when they hold other words than
// were written.
bool read_checked(kmf_R03_file& member, std::uint64_t first_row, std::uint64_t rows, unsigned char* at) {
    member.read_at(first_row, rows, at);
    return member.first_changed_block(first_row, rows, at) == kmf_R03_file::no_block;
}

// Reads the rows of a chunk into at; false when the words the transfer
// wants of them hold other words than were written.
bool wanted_read_checked(kmf_R03_file& member, const kmd_rf2_chunk& chunk, unsigned char* at,
                         const ChunkSpans& wanted) {
    member.read_at(chunk.first_row, chunk.rows, at);
    const std::uint64_t block = member.block;
    for (std::uint64_t r = 0; r < chunk.rows; ++r) {
        const kmf_R03_span span = r == 0 ? wanted.first : r + 1 == chunk.rows ? wanted.last : kmf_R03_span{0, block};
        if (member.wanted_words_changed(chunk.first_row + r, at + r * block, span)) {
            return false;
        }
    }
    return true;
}

// The pre-read of one block: false when it holds other words than were
// written. Given what the write replaces of it, the words it keeps are only
// noted (kmf_R03_file::note_kept_words): they are written back as they are,
// and a read that wants them later finds them.
bool pre_read_checked(kmf_R03_file& member, std::uint64_t row, unsigned char* at,
                      const std::vector<kmf_R03_span>* replaced) {
    if (replaced == nullptr) {
        return read_checked(member, row, 1, at);
    }
    member.read_at(row, 1, at);
    member.note_kept_words(row, at, *replaced);
    return true;
}

void run_path(PathTransfer& task) {
    auto* buffer = static_cast<unsigned char*>(task.path->buffer);
    const std::uint64_t block = task.group->block;
    std::uint64_t row = 0;
    std::size_t index = 0;
    std::size_t pre_reads = 0;
    const auto replaced = [&]() { return task.replaced == nullptr ? nullptr : &(*task.replaced)[pre_reads++]; };
    try {
        for (const kmd_rf2_chunk& chunk : *task.chunks) {
            unsigned char* at = buffer + row * block;
            switch (task.pass) {
                case Pass::read:
                    task.changed = task.wanted == nullptr
                                       ? !read_checked(*task.member, chunk.first_row, chunk.rows, at)
                                       : !wanted_read_checked(*task.member, chunk, at, (*task.wanted)[index]);
                    break;
                case Pass::write: task.member->write_at(chunk.first_row, chunk.rows, at); break;
                case Pass::pre_read:
                    if (chunk.partial_first) {
                        task.changed = !pre_read_checked(*task.member, chunk.first_row, at, replaced());
                    }
                    if (!task.changed && chunk.partial_last && (chunk.rows > 1 || !chunk.partial_first)) {
                        task.changed = !pre_read_checked(*task.member, chunk.first_row + chunk.rows - 1,
                                                         at + (chunk.rows - 1) * block, replaced());
                    }
                    break;
            }
            if (task.changed) {
                return;
            }
            row += chunk.rows;
            ++index;
        }
        if (task.pass == Pass::write) {
            task.member->batch_written();
        }
    } catch (const kmf_R03_transfer_fault& failure) {
        task.warning = failure.warning;
        task.report = failure;
        task.failed = failure.code != 0;
    } catch (const km_exception& failure) {
        task.report = failure;
        task.failed = failure.code != 0;
    } catch (const std::exception& other) {
        const std::lock_guard<std::recursive_mutex> hold(kmd_rf2_menu_lock());
        kmb_CON_warning(other.what());
        child_failed();
    } catch (...) {
        child_failed();
    }
}

void path_task(kmb_Thread& thread) {
    run_path(*static_cast<PathTransfer*>(thread.data));
}

// One pass of a batch over every path of the group: bit p of failed is set
// when path p's transfer failed, of changed when it read other words than
// were written.
struct PathReport {
    std::size_t path;
    const char* warning;  // may be null
    km_exception failure;
};

struct PathFaults {
    std::uint64_t failed = 0;
    std::uint64_t changed = 0;
    std::vector<PathReport> reports;
};

// Takes the menu lock when the batch has failures to report and prints them
// under it; the caller keeps the lock through the handler that answers them,
// so each group's failure and its menu reach the screen whole, one group
// after the other. The failure of path told_elsewhere is not printed.
std::unique_lock<std::recursive_mutex> report_failures(const PathFaults& faults,
                                                       std::size_t told_elsewhere = km_R03_group_part::no_path) {
    std::unique_lock<std::recursive_mutex> hold(kmd_rf2_menu_lock(), std::defer_lock);
    if (!faults.reports.empty()) {
        hold.lock();
        for (const PathReport& report : faults.reports) {
            if (report.path == told_elsewhere) {
                continue;
            }
            if (report.warning != nullptr) {
                kmb_CON_warning(report.warning);
            }
            report.failure.print();
        }
    }
    return hold;
}

PathFaults run_paths(km_R03_group& group, km_R03_group_part& part, const std::vector<kmd_rf2_chunk>& chunks,
                     Pass pass, const std::vector<ReplacedSpans>* replaced = nullptr,
                     const std::vector<WantedSpans>* wanted = nullptr) {
    const std::size_t n = group.paths.size();
    std::vector<PathTransfer> tasks(n);
    std::vector<kmb_Thread> threads(n);
    std::vector<bool> forked(n, false);
    for (std::size_t p = 0; p < n; ++p) {
        tasks[p] = PathTransfer{&group, part.members[p].get(), group.paths[p].get(), &chunks, pass, false, false, {},
                                nullptr, replaced == nullptr ? nullptr : &(*replaced)[p],
                                wanted == nullptr ? nullptr : &(*wanted)[p]};
    }
    // The last path runs on the group's own thread.
    for (std::size_t p = 0; p + 1 < n; ++p) {
        if (group.paths[p]->status != km_R03_path_failed) {
            kmb_THR_fork_nl(threads[p], path_task, &tasks[p]);
            forked[p] = true;
        }
    }
    if (n > 0 && group.paths[n - 1]->status != km_R03_path_failed) {
        run_path(tasks[n - 1]);
    }
    PathFaults faults;
    for (std::size_t p = 0; p < n; ++p) {
        if (forked[p]) {
            kmb_THR_wait(threads[p]);
        }
        if (tasks[p].failed) {
            faults.failed |= std::uint64_t{1} << p;
        }
        if (tasks[p].changed) {
            faults.changed |= std::uint64_t{1} << p;
        }
        if (tasks[p].report) {
            faults.reports.push_back(PathReport{p, tasks[p].warning, std::move(*tasks[p].report)});
        }
    }
    return faults;
}

// Copies between the pieces in memory and the data paths' buffers, chunk by
// chunk in buffer-row order.
void move_pieces(const GroupTransfer& transfer, const km_R03_group& group, const std::vector<kmd_rf2_chunk>& chunks,
                 std::uint64_t group_count) {
    const std::uint64_t block = group.block;
    const std::uint64_t data = group.data_paths();
    const std::uint64_t stripe = data * block;
    const std::uint64_t row_width = stripe * group_count;
    std::uint64_t buffer_row = 0;
    const kmd_rf2_chunk* previous = nullptr;
    for (const kmd_rf2_chunk& chunk : chunks) {
        // A stripe shared with the previous chunk keeps the previous piece's
        // new bytes: it is written twice, the second time with both pieces.
        if (transfer.writing && previous != nullptr && chunk.partial_first && previous->partial_last &&
            previous->first_row + previous->rows - 1 == chunk.first_row) {
            for (std::uint64_t j = 0; j < data; ++j) {
                auto* buffer = static_cast<unsigned char*>(group.paths[j]->buffer);
                std::memcpy(buffer + buffer_row * block, buffer + (buffer_row - 1) * block, block);
            }
        }
        const std::uint64_t piece_start = transfer.offset + chunk.piece * transfer.stride;
        const std::uint64_t piece_end = piece_start + transfer.length;
        unsigned char* piece_memory = transfer.memory + chunk.piece * transfer.length;
        for (std::uint64_t r = 0; r < chunk.rows; ++r) {
            const std::uint64_t stripe_start = (chunk.first_row + r) * row_width + transfer.group_index * stripe;
            for (std::uint64_t j = 0; j < data; ++j) {
                const std::uint64_t block_start = stripe_start + j * block;
                const std::uint64_t lo = std::max(block_start, piece_start);
                const std::uint64_t hi = std::min(block_start + block, piece_end);
                if (lo >= hi) {
                    continue;
                }
                unsigned char* buffer =
                    static_cast<unsigned char*>(group.paths[j]->buffer) + (buffer_row + r) * block + (lo - block_start);
                unsigned char* memory = piece_memory + (lo - piece_start);
                if (transfer.writing) {
                    std::memcpy(buffer, memory, hi - lo);
                } else {
                    std::memcpy(memory, buffer, hi - lo);
                }
            }
        }
        buffer_row += chunk.rows;
        previous = &chunk;
    }
}

// The bytes of data path j's block in row that piece holds (empty when none).
kmf_R03_span piece_in_block(const GroupTransfer& transfer, const km_R03_group& group, std::uint64_t group_count,
                            std::uint64_t piece, std::uint64_t row, std::uint64_t j) {
    const std::uint64_t block = group.block;
    const std::uint64_t stripe = group.data_paths() * block;
    const std::uint64_t block_start = row * stripe * group_count + transfer.group_index * stripe + j * block;
    const std::uint64_t piece_start = transfer.offset + piece * transfer.stride;
    const std::uint64_t lo = std::max(block_start, piece_start);
    const std::uint64_t hi = std::min(block_start + block, piece_start + transfer.length);
    return lo < hi ? kmf_R03_span{lo - block_start, hi - block_start} : kmf_R03_span{};
}

// What a read batch wants of the first and last row of each chunk, per path.
// The words a read does not want are checked where their next read wants
// them. Only where no other path's words stand in for a block (RAID 0): in
// a RAID-3 group a block may be rebuilt from the others, every word of them
// included.
std::vector<WantedSpans> wanted_spans(const GroupTransfer& transfer, const km_R03_group& group,
                                      const std::vector<kmd_rf2_chunk>& chunks, std::uint64_t group_count) {
    std::vector<WantedSpans> wanted(group.paths.size());
    for (std::uint64_t j = 0; j < group.data_paths(); ++j) {
        for (const kmd_rf2_chunk& chunk : chunks) {
            const std::uint64_t last = chunk.first_row + chunk.rows - 1;
            wanted[j].push_back({piece_in_block(transfer, group, group_count, chunk.piece, chunk.first_row, j),
                                 piece_in_block(transfer, group, group_count, chunk.piece, last, j)});
        }
    }
    return wanted;
}

// What a write batch replaces of each block its paths pre-read, per path in
// the order of their pre-reads; RAID 0 only, as for the reads.
std::vector<ReplacedSpans> replaced_spans(const GroupTransfer& transfer, const km_R03_group& group,
                                          const std::vector<kmd_rf2_chunk>& chunks, std::uint64_t group_count) {
    const std::uint64_t block = group.block;
    const std::uint64_t data = group.data_paths();
    std::vector<ReplacedSpans> replaced(group.paths.size());
    const auto add = [&](std::size_t c, std::uint64_t row) {
        // A row shared with the previous chunk of the batch is written from
        // that chunk's buffer row: nothing of this read is kept.
        const bool shared = c > 0 && chunks[c].first_row == row && chunks[c].partial_first &&
                            chunks[c - 1].partial_last && chunks[c - 1].first_row + chunks[c - 1].rows - 1 == row;
        for (std::uint64_t j = 0; j < data; ++j) {
            std::vector<kmf_R03_span> spans;
            if (shared) {
                spans.push_back({0, block});
            }
            // This chunk's piece, and those of the next chunks that begin in
            // the same row (their bytes go into this buffer row).
            for (std::size_t k = c; !shared && k < chunks.size() && (k == c || chunks[k].first_row == row); ++k) {
                const kmf_R03_span span = piece_in_block(transfer, group, group_count, chunks[k].piece, row, j);
                if (span.begin >= span.end) {
                    continue;
                }
                if (!spans.empty() && spans.back().end >= span.begin) {
                    spans.back().end = std::max(spans.back().end, span.end);
                } else {
                    spans.push_back(span);
                }
            }
            replaced[j].push_back(std::move(spans));
        }
    };
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const kmd_rf2_chunk& chunk = chunks[c];
        if (chunk.partial_first) {
            add(c, chunk.first_row);
        }
        if (chunk.partial_last && (chunk.rows > 1 || !chunk.partial_first)) {
            add(c, chunk.first_row + chunk.rows - 1);
        }
    }
    return replaced;
}

// A read batch of a healthy RAID-3 group of a file held or mended (hold:
// the km_R03_parity_hold that lives, or null; g: the group's index) whose
// parity is at odds with its rows: true when every row at odds is settled:
// rebuilt in the member of its mend where the file keeps one, else noted in
// the hold (the member chosen for it rebuilt). False leaves the rows to the
// parity-mismatch menu.
bool mismatch_settled(km_R03_parity_hold* hold, std::size_t g, km_R03_group_part& part,
                      const std::vector<kmd_rf2_chunk>& batch) {
    const km_R03_group& group = *part.group;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> odd;  // buffer row, member row
    std::uint64_t at = 0;
    for (const kmd_rf2_chunk& chunk : batch) {
        for (std::uint64_t r = 0; r < chunk.rows; ++r, ++at) {
            if (!kmd_rf2_verify_parity(group, at, 1)) {
                odd.emplace_back(at, chunk.first_row + r);
            }
        }
    }
    if (hold == nullptr && !std::all_of(odd.begin(), odd.end(), [&](const auto& row) {
            return part.mended_rows.count(row.second) != 0;
        })) {
        return false;
    }
    for (const auto& [buffer_row, member_row] : odd) {
        std::size_t rebuilt = km_R03_group_part::no_path;
        const auto mend = part.mended_rows.find(member_row);
        if (mend != part.mended_rows.end()) {
            rebuilt = mend->second;
        } else {
            hold->noted[g].rows.insert(member_row);
            const auto chosen = hold->noted[g].rebuilt.find(member_row);
            if (chosen != hold->noted[g].rebuilt.end()) {
                rebuilt = chosen->second;
            }
        }
        if (rebuilt != km_R03_group_part::no_path) {
            kmd_rf2_rebuild_path(group, rebuilt, buffer_row, 1);
        }
    }
    return true;
}

// Reads a batch (or pre-reads its partial blocks) until the group's fault
// handling lets it go on. False when a path read other words than were
// written and the group could not repair them: the transfer stops, naming
// that member.
bool read_batch(GroupTransfer& transfer, km_R03_group_part& part, const std::vector<kmd_rf2_chunk>& batch,
                std::uint64_t rows, Pass pass) {
    km_R03_group& group = *part.group;
    std::vector<ReplacedSpans> replaced;
    std::vector<WantedSpans> wanted;
    if (group.type == km_R03_raid0) {
        if (pass == Pass::pre_read) {
            replaced = replaced_spans(transfer, group, batch, transfer.group_count);
        } else {
            wanted = wanted_spans(transfer, group, batch, transfer.group_count);
        }
    }
    for (;;) {
        const PathFaults faults = run_paths(group, part, batch, pass, replaced.empty() ? nullptr : &replaced,
                                            wanted.empty() ? nullptr : &wanted);
        // One path failing in a healthy RAID-3 group is rebuilt from parity
        // without a question; the handler says so, once per member file (a
        // file cut short fails in every batch that reads it), and the
        // failure's own report would only repeat it.
        const bool from_parity = faults.changed == 0 && group.type == km_R03_raid3 && group.failed == 0 &&
                                 faults.failed != 0 && (faults.failed & (faults.failed - 1)) == 0;
        const auto hold =
            report_failures(faults, from_parity ? lowest_path(faults.failed) : km_R03_group_part::no_path);
        if (faults.changed != 0) {
            const bool repaired = pass == Pass::read
                                      ? kmd_rf2_repair_changed_la(group, part, rows, faults.failed, faults.changed)
                                      : kmd_rf2_repair_changed_lp(group, part, batch, faults.failed, faults.changed);
            if (!repaired) {
                transfer.changed = part.members[lowest_path(faults.changed)].get();
            }
            return repaired;
        }
        if (pass == Pass::read && faults.failed == 0 && group.type == km_R03_raid3 && group.failed == 0) {
            if (kmd_rf2_verify_parity(group, 0, rows)) {
                return true;
            }
            km_R03_parity_hold* const held = transfer.file->held_mismatches();
            if ((held != nullptr || !part.mended_rows.empty()) &&
                mismatch_settled(held, transfer.group_index, part, batch)) {
                return true;
            }
            if (held == nullptr && transfer.settle) {
                transfer.unsettled = true;
                return false;
            }
        }
        const bool go_on = pass == Pass::read ? kmd_rf2_process_raid_la(group, part, rows, faults.failed)
                                              : kmd_rf2_process_raid_lp(group, part, batch, faults.failed);
        if (go_on) {
            return true;
        }
    }
}

void run_group(GroupTransfer& transfer) {
    km_R03_group_part& part = *transfer.part;
    km_R03_group& group = *part.group;
    const std::uint64_t group_count = transfer.group_count;
    kmd_rf2_layout cursor(group.block, group.data_paths(), group_count, transfer.group_index, group.buffer_blocks,
                          transfer.offset, transfer.stride, transfer.length, transfer.count);
    std::vector<kmd_rf2_chunk> batch;
    kmd_rf2_chunk pending;
    bool have_pending = cursor.next(pending);
    while (have_pending) {
        batch.clear();
        std::uint64_t rows = 0;
        bool partial = false;
        while (have_pending && rows + pending.rows <= group.buffer_blocks) {
            batch.push_back(pending);
            rows += pending.rows;
            partial = partial || pending.partial_first || pending.partial_last;
            have_pending = cursor.next(pending);
        }
        if (!transfer.writing) {
            if (!read_batch(transfer, part, batch, rows, Pass::read)) {
                return;
            }
            move_pieces(transfer, group, batch, group_count);
            continue;
        }
        if (partial && !read_batch(transfer, part, batch, rows, Pass::pre_read)) {
            return;
        }
        move_pieces(transfer, group, batch, group_count);
        for (;;) {
            if (group.type == km_R03_raid3) {
                kmd_rf2_make_parity(group, 0, rows);
            }
            const PathFaults faults = run_paths(group, part, batch, Pass::write);
            const auto hold = report_failures(faults);
            if (kmd_rf2_process_raid_write(group, part, faults.failed)) {
                break;
            }
        }
    }
}

void group_task(kmb_Thread& thread) {
    try {
        run_group(*static_cast<GroupTransfer*>(thread.data));
    } catch (const std::exception& other) {
        kmb_CON_warning(other.what());
        child_failed();
    } catch (...) {
        child_failed();
    }
}

}  // namespace

void km_R03_rf::transfer_all(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
                             unsigned char* memory, bool writing, bool settle) {
    if (descriptor == nullptr) {
        throw km_exception(misuse_code, detached_file, "", name);
    }
    if (stride < length) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, writing ? L"km_R03_rf::write()" : L"km_R03_rf::read()",
                            L"The stride is smaller than the length.");
    }
    const std::size_t n = parts.size();
    if (n == 0 || count == 0 || length == 0) {
        return;
    }
    std::vector<GroupTransfer> transfers(n);
    std::vector<kmb_Thread> threads(n);
    for (std::size_t g = 0; g < n; ++g) {
        transfers[g] = GroupTransfer{this, parts[g].get(), n, g, offset, stride, length, count, memory, writing};
        transfers[g].settle = settle && !writing && parity_hold == nullptr && mismatch_check != nullptr;
    }
    for (std::size_t g = 0; g + 1 < n; ++g) {
        kmb_THR_fork_nl(threads[g], group_task, &transfers[g]);
    }
    kmb_Thread last{};
    last.data = &transfers[n - 1];
    group_task(last);
    for (std::size_t g = 0; g + 1 < n; ++g) {
        kmb_THR_wait(threads[g]);
    }
    for (const GroupTransfer& transfer : transfers) {
        if (transfer.changed != nullptr) {
            throw km_exception(EIO, changed_file, changed_file_text, transfer.changed->path);
        }
    }
    if (std::any_of(transfers.begin(), transfers.end(), [](const GroupTransfer& t) { return t.unsettled; })) {
        // Every group has stopped, so the check's own reads of the file have
        // the path buffers to themselves. It mends the file or ends the run;
        // a mismatch the read meets again asks, unless the check wrote a mend
        // to disk: a member changed since then is a change of its own.
        const std::function<void()> check = mismatch_check;
        const std::uint64_t written = mends_written;
        check();
        transfer_all(offset, stride, length, count, memory, writing, mends_written != written);
    }
}

void km_R03_rf::read(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
                     void* memory) {
    transfer_all(offset, stride, length, count, static_cast<unsigned char*>(memory), false);
}

void km_R03_rf::write(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
                      const void* memory) {
    // The group tasks only read from memory when writing.
    transfer_all(offset, stride, length, count, const_cast<unsigned char*>(static_cast<const unsigned char*>(memory)),
                 true);
}
