#include "kalvex/checkpoint/checkpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "kalvex/bignum/swap_float.h"
#include "kalvex/bignum/swap_kernels.h"
#include "kalvex/checkpoint/checkpoint_notes.h"
#include "kalvex/checkpoint/checkpoint_text.h"
#include "kalvex/checkpoint/swap_settings.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/files.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/swap/fault_handling.h"
#include "kalvex/swap/member_io.h"
#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/swap/swap_file.h"

namespace {

constexpr const wchar_t* header_name = L"kalvex Checkpoint File - DO NOT EDIT!!!";
constexpr wchar_t byte_order_mark = 0xFEFF;
constexpr const char* naming_conflict = "Frame::process_GFP_loading(): Naming Conflict.";
constexpr std::int32_t frame_error_code = 0;
// Bounds of what a computation can save: no swap file holds 2^56 words, and an
// exponent stays far inside 64 bits (the digit counts stop at about 10^17).
constexpr std::int64_t largest_words = std::int64_t{1} << 56;
constexpr std::int64_t largest_exponent = std::int64_t{1} << 60;
constexpr std::int64_t word_bytes = 8;
// The residues go through this many words of the checkpoint's own when no
// computation lends its buffer.
constexpr std::size_t own_buffer_words = std::size_t{1} << 16;

std::string narrow_path(const std::wstring& path) {
    char* text = kmb_STR_w_to_a_heap(nullptr, path.c_str());
    std::string out(text);
    kmb_ALC_free_if(text);
    return out;
}

void pause_for_enter() {
    kmb_CON_prompt_number(kmb_CON_press_enter, 0, std::numeric_limits<std::uint64_t>::max());
}

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool is_word_character(wchar_t c) {
    return is_digit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Every byte reaches the file; a short write goes on where it stopped.
bool write_all(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Whether the file at path holds exactly bytes. A file that cannot be read
// back holds nothing known. The read goes through the file cache, so what it
// catches is a write that stored other bytes than it was given (a system
// call that reported success for bytes it changed, lost or cut short), not
// a fault of the disk below the cache, whose pages it does not read.
bool file_holds(const std::string& path, const std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<unsigned char> read_back(bytes.size() + 1);
    std::size_t got = 0;
    while (got < read_back.size()) {
        const ssize_t n = ::read(fd, read_back.data() + got, read_back.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), read_back.begin());
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The end of the line after the end mark, which the seal covers: the first
// '*' that opens a line, then the end of its line and of the next; npos where
// the text ends first.
std::size_t sealed_end_of(const std::wstring& text) {
    std::size_t star = kxr_CPT_npos;
    for (std::size_t i = 1; i < text.size(); i++) {
        if (text[i] == L'*' && text[i - 1] == L'\n') {
            star = i;
            break;
        }
    }
    std::size_t sealed_end = star;
    for (int lines = 0; lines < 2 && sealed_end != kxr_CPT_npos; lines++) {
        sealed_end = text.find(L'\n', sealed_end);
        if (sealed_end != std::wstring::npos) sealed_end++;
    }
    return sealed_end;
}

void write_number_entry(std::wstring& text, const kxr_SavedObject& number) {
    text += number.name;
    text += L"\r\n";
    kxr_CPT_write_entry(text, L"    file:", number.name);
    kxr_CPT_write_int(text, L"    B   :", static_cast<std::int64_t>(number.B));
    kxr_CPT_write_int(text, L"    T   :", static_cast<std::int64_t>(number.T));
    kxr_CPT_write_int(text, L"    exp :", number.exp);
    kxr_CPT_write_int(text, L"    L   :", static_cast<std::int64_t>(number.L));
    kxr_CPT_write_int(text, L"    AL  :", static_cast<std::int64_t>(number.AL));
    kxr_CPT_write_int(text, L"    sign:", number.sign);
    kxr_CPT_write_int(text, L"    hash:", static_cast<std::int64_t>(number.residue));
}

void frame_head(std::wstring& text, const wchar_t* name, std::int32_t depth, std::int64_t step) {
    text.clear();
    kxr_CPT_section_header(text, name);
    kxr_CPT_write_int(text, L"Depth:", depth);
    kxr_CPT_write_int(text, L"Step:", step);
}

// The number stays on disk: its file object closes without deleting.
void keep_on_disk(kof_cdi_GFP& number) {
    if (number.file != nullptr && number.owns) {
        number.file->set_delete_on_close(false);
        delete number.file;
    }
    number.file = nullptr;
    number.reader = nullptr;
    number.owns = false;
}

std::wstring versioned(const std::wstring& version) {
    return version + L" - Checkpoint Format " + std::to_wstring(kxr_checkpoint_format);
}

// The build label a checkpoint's version text names when it differs from
// ours only there: "<program version> (<build label>) - Checkpoint Format
// <n>". Empty for a file of another version or form, which no build of this
// program resumes.
std::wstring build_that_resumes(const std::wstring& version, const std::wstring& saved) {
    const std::size_t open = version.rfind(L" (");
    if (open == std::wstring::npos || version.empty() || version.back() != L')') return {};
    const std::wstring program = version.substr(0, open + 2);
    const std::wstring form = versioned(L")");
    if (saved.size() <= program.size() + form.size() || saved.compare(0, program.size(), program) != 0 ||
        saved.compare(saved.size() - form.size(), form.size(), form) != 0) {
        return {};
    }
    const std::wstring build = saved.substr(program.size(), saved.size() - program.size() - form.size());
    if (build.find_first_of(L"()\r\n") != std::wstring::npos) return {};
    return build;
}

// The executables are named after their build labels without the system
// ("x64 AVX2 - Linux ~ Quon" is the executable "x64 AVX2 ~ Quon").
std::wstring another_build_note(const std::wstring& build) {
    static constexpr std::wstring_view system = L" - Linux";
    std::wstring executable = build;
    const std::size_t at = executable.find(system);
    if (at != std::wstring::npos) executable.erase(at, system.size());
    std::wstring note = L"This computation was started by the build\n    ";
    note += build;
    note += L"\nof this version, which records it in the checkpoint and is the one that can\n"
            L"resume it. Start the executable \"";
    note += executable;
    note += L"\" in this folder and it goes on from its\n"
            L"last checkpoint. Nothing has been changed: the checkpoint and its files are\n"
            L"kept as they are.";
    return note;
}

struct SavedEntry {
    std::wstring name;
    std::int64_t B = 0, T = 0, exp = 0, L = 0, AL = 0, sign = 0, residue = 0;
};

}  // namespace

// One saved number's entry group at position, every value checked: the
// position after it.
static std::size_t read_saved_entry(const std::wstring& text, std::size_t position, SavedEntry& entry) {
    const std::size_t line_end = text.find(L'\n', position);
    if (line_end == std::wstring::npos) kmb_ERR_fatal("Unexpected end of string.");
    std::wstring object_line = text.substr(position, line_end - position);
    if (!object_line.empty() && object_line.back() == L'\r') object_line.pop_back();
    std::size_t at = line_end + 1;
    at = kxr_CPT_read_text(text, at, entry.name);
    at = kxr_CPT_read_int_in(text, at, 0, largest_words * word_bytes, entry.B);
    at = kxr_CPT_read_int_in(text, at, 0, largest_words * word_bytes, entry.T);
    at = kxr_CPT_read_int_in(text, at, -largest_exponent, largest_exponent, entry.exp);
    at = kxr_CPT_read_int_in(text, at, 0, largest_words, entry.L);
    at = kxr_CPT_read_int_in(text, at, 0, largest_words, entry.AL);
    at = kxr_CPT_read_int_in(text, at, 0, 1, entry.sign);
    at = kxr_CPT_read_int_in(text, at, 0, static_cast<std::int64_t>(kmb_HSH_modulus - 1), entry.residue);
    // Only names this program makes, and the same name twice: anything else
    // could reach files outside the swap folders or that are not ours.
    if (!kxr_CPT_valid_object_name(entry.name) || object_line != entry.name) kxr_CPT_corrupted();
    // The stored words lie inside the allocated area of the file.
    if (entry.T < entry.B || (entry.T - entry.B) % word_bytes != 0 ||
        (entry.T - entry.B) / word_bytes + entry.L > entry.AL) {
        kxr_CPT_corrupted();
    }
    return at;
}

bool kxr_CPT_valid_object_name(const std::wstring& name) {
    static constexpr std::wstring_view prefix = L"kxr_checkpoint";
    static constexpr std::wstring_view suffix = L".ksf";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::wstring_view body(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
    std::size_t i = 0;
    for (int number = 0; number < 2; number++) {
        const std::size_t start = i;
        while (i < body.size() && is_digit(body[i])) i++;
        if (i == start || i - start > 19 || i >= body.size() || body[i] != L'_') return false;
        i++;
    }
    if (i == body.size()) return false;
    for (; i < body.size(); i++) {
        if (!is_word_character(body[i])) return false;
    }
    return true;
}

std::wstring kxr_CPT_object_name(std::int64_t checkpoint_id, std::int64_t index, const wchar_t* number_name) {
    return L"kxr_checkpoint" + std::to_wstring(checkpoint_id) + L"_" + std::to_wstring(index) + L"_" +
           number_name + L".ksf";
}

kxr_CPT_Replaced kxr_CPT_replace_file(const std::string& path_new, const std::string& path,
                                      const std::vector<unsigned char>& bytes) {
    const int fd = ::open(path_new.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return kxr_CPT_Replaced::failed;
    bool ok = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int saved = errno;
    if (::close(fd) != 0) ok = false;
    if (ok) errno = saved;
    const auto give_up = [&](kxr_CPT_Replaced why) {
        const int error = errno;
        ::unlink(path_new.c_str());
        errno = error;
        return why;
    };
    if (!ok) return give_up(kxr_CPT_Replaced::failed);
    // The file is the only record of the computation: a write that reported
    // success yet stored other bytes than it was given must not replace the
    // last good one, or every later start refuses it and the computation is
    // lost. Read through the file cache, as the digit files are, the check
    // finds such a write; a fault below the cache is the seal's to find.
    if (!file_holds(path_new, bytes)) return give_up(kxr_CPT_Replaced::read_back_differs);
    // rename replaces the old file in one step: at every moment one complete,
    // sealed checkpoint exists under the name a resume looks for.
    if (std::rename(path_new.c_str(), path.c_str()) != 0) return give_up(kxr_CPT_Replaced::failed);
    const int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return kxr_CPT_Replaced::failed;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced ? kxr_CPT_Replaced::done : kxr_CPT_Replaced::failed;
}

kxr_Checkpoint::~kxr_Checkpoint() {
    flag_recorder.reset();
    next_start.reset();
    destroy();
    if (folder_lock >= 0) ::close(folder_lock);
}

bool kxr_Checkpoint::hold_folder() {
    if (folder_lock >= 0) return true;
    const std::string where = folder.empty() ? std::string(".") : narrow_path(folder);
    const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or locked (a file system without locks)
    // proves nothing about another run; the writes of the checkpoint say
    // what is wrong with the folder itself.
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    folder_lock = fd;
    return true;
}

void kxr_Checkpoint::refuse_held_folder(bool resuming) const {
    std::wstring note;
    if (resuming) {
        note = L"The computation whose checkpoint is in the folder\n    ";
        note += shown_folder();
        note += L"\nis being run now by another kalvex, which keeps that checkpoint and the\n"
                L"swap files up to date. Nothing has been changed here. Let that run finish;\n"
                L"or end it, and start kalvex again in this folder to resume the computation\n"
                L"from its last checkpoint.";
    } else {
        note = L"The working folder\n    ";
        note += shown_folder();
        note += L"\nis held by a kalvex that computes there and keeps its checkpoint,\n\"";
        note += kxr_checkpoint_file_name;
        note += L"\", in it. A second computation here would share\n"
                L"that file, and the end of either would take the other's checkpoint away.\n"
                L"Nothing has been changed. Start this computation from another folder, or once\n"
                L"the one running here has finished.";
    }
    const kmb_ERR_FatalNote shown(note, kmb_ERR_FatalNote::alone);
    kmb_ERR_fatal(resuming ? "Another kalvex is running this computation."
                           : "Another kalvex is computing in this working folder.");
}

bool kxr_Checkpoint::folder_writable() const {
    return kmb_FIL_path_writable(nullptr, folder.c_str()) == 0;
}

void kxr_Checkpoint::refuse_unwritable_folder(bool resuming, int error) const {
    std::wstring note = L"The working folder\n    ";
    note += shown_folder();
    note += L"\ncannot be written (";
    note += kmb_STR_a_to_w_direct(std::strerror(error));
    note += L").\nA swap-mode computation keeps its checkpoint, \"";
    note += kxr_checkpoint_file_name;
    if (resuming) {
        note += L"\", there;\nthis one is kept as it is. Nothing has been computed or changed. Start kalvex\n"
                L"again in this folder once it can be written, to resume the computation from\n"
                L"its last checkpoint.";
    } else {
        note += L"\", there.\nNothing has been computed, and no checkpoint was written. Start kalvex from a\n"
                L"folder that can be written, or make this one writable.";
    }
    const kmb_ERR_FatalNote shown(note, kmb_ERR_FatalNote::alone);
    kmb_ERR_fatal("Unable to write to the working folder.");
}

void kxr_Checkpoint::refuse_unreadable_file(int error) const {
    std::wstring next = L"Reading it failed: ";
    next += kmb_STR_a_to_w_direct(std::strerror(error));
    next += L".\nIt is kept as it is, and nothing has been computed or changed: a computation\n"
            L"begun in this folder would write its own checkpoint over it. Make the file\n"
            L"readable again (its permissions, or its drive), then start kalvex again in\n"
            L"this folder to resume the computation from its last checkpoint; or start\n"
            L"another computation from another working folder.";
    const kmb_ERR_FatalNote shown(
        kxr_CPT_note_on_file(L"The checkpoint of the unfinished computation cannot be read:\n    ",
                             file_in_folder(), next.c_str()),
        kmb_ERR_FatalNote::alone);
    kmb_ERR_fatal("Unable to read the checkpoint file.");
}

std::wstring kxr_Checkpoint::shown_folder() const {
    return kxr_CPT_shown_folder(folder);
}

std::wstring kxr_Checkpoint::stopped_run_note(bool member_deleted) const {
    std::wstring note =
        member_deleted
            ? L"The computation stopped because the swap file named above was deleted while\n"
              L"the computation used it, and no parity can stand in for its words.\n\n"
            : L"The computation stopped while its numbers were in swap files. A swap file\n"
              L"changed on disk (by a failing drive or a stray write), whose words no longer\n"
              L"hold what was written, is one cause of such a stop.\n\n";
    return note + kept_note();
}

std::wstring kxr_Checkpoint::file_in_folder() const {
    return kxr_CPT_file_in_folder(folder);
}

std::wstring kxr_Checkpoint::kept_note() const {
    std::error_code error;
    if (!std::filesystem::exists(narrow_path(path_of(kxr_checkpoint_file_name)), error)) {
        return L"No checkpoint had been written yet: the computation has to start over.";
    }
    std::wstring note = L"Its checkpoint is kept:\n    ";
    note += file_in_folder();
    note += L"\n\nThe next start of kalvex in that folder resumes the computation from its last\n"
            L"checkpoint; every saved number is checked against the residue recorded with\n"
            L"it when it is loaded.";
    return note;
}

std::wstring kxr_Checkpoint::saved_result_note() const {
    std::error_code error;
    if (!std::filesystem::exists(narrow_path(path_of(kxr_checkpoint_file_name)), error)) return {};
    std::wstring note = L"The computed result stays saved with the computation's checkpoint:\n    ";
    note += file_in_folder();
    note += L"\n\nThe next start of kalvex in that folder resumes the computation from it and\n"
            L"writes its digit files and its validation file again.";
    return note;
}

std::wstring kxr_Checkpoint::refusal_note() const {
    return kxr_CPT_note_on_file(L"The checkpoint of the unfinished computation cannot be used:\n    ", file_in_folder(),
                        L"It is kept as it is, and every start in this folder stops here while it is\n"
                        L"there. To give up the computation and start afresh, delete this file, then the\n"
                        L"files \"kxr_checkpoint*.ksf\" and \"kxr_SwapPathID.txt\" in every swap path it\n"
                        L"used.");
}

std::wstring kxr_Checkpoint::drives_back_note() const {
    return kxr_CPT_drives_back_note(folder);
}

void kxr_CPT_register_identity_reader() {
    km_R03_set_identity_reader(kxr_CPT_identity_in_folder);
}

std::string kxr_CPT_identity_in_folder(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += kmb_STR_w_to_a_direct(kxr_checkpoint_file_name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    ::close(fd);
    const std::wstring text = kxr_CPT_decode(bytes.data(), bytes.size());
    // Only a file as a run sealed it is read further: its frames are then
    // whole, and no reading of them can stop the resume that asks.
    const std::size_t sealed_end = sealed_end_of(text);
    if (sealed_end == kxr_CPT_npos || text.compare(sealed_end, 6, L"Hash:\t") != 0) return {};
    const std::size_t seal_end = text.find(L'\n', sealed_end);
    if (seal_end == std::wstring::npos) return {};
    std::wstring seal = text.substr(sealed_end + 6, seal_end - sealed_end - 6);
    if (!seal.empty() && seal.back() == L'\r') seal.pop_back();
    if (kxr_CPT_hash(text.substr(0, sealed_end)) != kmb_STR_w_to_a_direct(seal)) return {};
    kxr_Checkpoint other;
    other.split_frames(text);
    if (other.frames.size() <= kxr_settings_frame) return {};
    return other.computation_identity();
}

std::uint64_t kxr_Checkpoint::residue_of(const kof_cdi_GFP& number) const {
    return residue_through(number, Reading::between_steps);
}

std::uint64_t kxr_Checkpoint::residue_through(const kof_cdi_GFP& number, Reading reading) const {
    return residue_through(number.reader, number.T, number.L, reading);
}

std::uint64_t kxr_Checkpoint::residue_through(km_SFP_sf* file, km_u64 T, km_u64 L, Reading reading) const {
    if (L == 0) return 0;
    if (reading == Reading::between_steps && swap != nullptr && swap->buffer != nullptr) {
        return kof_hash_c64(file, T, L, 0, swap->buffer, swap->bytes / word_bytes, nullptr);
    }
    std::vector<km_u64> buffer(own_buffer_words);
    return kof_hash_c64(file, T, L, 0, buffer.data(), buffer.size(), nullptr);
}

namespace {

// Per unit of a parity hold (a row of a group at odds with its parity), the
// distinct moves of a number's residue that rebuilding one of its members
// makes, each with the members that make it.
using UnitMoves = std::vector<std::pair<std::uint64_t, std::vector<std::size_t>>>;

// The moves of unit u for the words from byte first on, count of them: the
// residue is the sum of the words times 2^(64 i), so a rebuild moves it by
// the sum over the words it changes alone. False when the row cannot be read.
bool unit_moves(km_SFP_parity_hold& hold, std::size_t u, std::uint64_t first, std::uint64_t count, UnitMoves& out) {
    std::vector<std::vector<km_SFP_parity_hold::Change>> changes;
    if (!hold.changes(u, changes)) return false;
    out.clear();
    for (std::size_t k = 0; k < hold.members(u); ++k) {
        std::uint64_t move = 0;
        if (k < changes.size()) {
            for (const km_SFP_parity_hold::Change& change : changes[k]) {
                if (change.byte < first || (change.byte - first) / word_bytes >= count) continue;
                const std::uint64_t by =
                    kmb_HSH_submod(kmb_HSH_reduce(change.rebuilt), kmb_HSH_reduce(change.as_read));
                const auto i = static_cast<std::int64_t>((change.byte - first) / word_bytes);
                move = kmb_HSH_addmod(move, kmb_HSH_mulmod(by, kmb_HSH_pow2_64(i)));
            }
        }
        const auto same = std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == move; });
        if (same != out.end()) {
            same->second.push_back(k);
        } else {
            out.push_back({move, {k}});
        }
    }
    return true;
}

// Nodes the search of choose_moves visits at most: rows of many units that
// no one member explains would take longer than the run is worth.
constexpr std::uint64_t search_budget = std::uint64_t{1} << 20;

// One move per unit (its index in moves[u]) whose sum is wanted; false when
// none is found. The member of the same index in every unit is tried first:
// one changed drive is the likeliest.
bool choose_moves(const std::vector<UnitMoves>& moves, std::uint64_t wanted, std::vector<std::size_t>& chosen) {
    const std::size_t units = moves.size();
    chosen.assign(units, 0);
    std::size_t widest = 0;
    for (const UnitMoves& unit : moves) {
        for (const auto& entry : unit) {
            for (const std::size_t k : entry.second) widest = std::max(widest, k + 1);
        }
    }
    for (std::size_t k = 0; k < widest; ++k) {
        std::uint64_t sum = 0;
        bool every = true;
        for (std::size_t u = 0; u < units && every; ++u) {
            every = false;
            for (std::size_t m = 0; m < moves[u].size(); ++m) {
                const std::vector<std::size_t>& members = moves[u][m].second;
                if (std::find(members.begin(), members.end(), k) == members.end()) continue;
                chosen[u] = m;
                sum = kmb_HSH_addmod(sum, moves[u][m].first);
                every = true;
            }
        }
        if (every && sum == wanted) return true;
    }
    // Any member per unit: a depth-first walk over the units.
    std::uint64_t budget = search_budget;
    std::vector<std::uint64_t> sums(units + 1, 0);
    std::fill(chosen.begin(), chosen.end(), 0);
    std::size_t u = 0;
    for (;;) {
        if (u == units) {
            if (sums[u] == wanted) return true;
            // Back to the last unit with a move left.
            for (;;) {
                if (u == 0) return false;
                --u;
                if (++chosen[u] < moves[u].size()) break;
                chosen[u] = 0;
            }
        }
        if (budget-- == 0) return false;
        sums[u + 1] = kmb_HSH_addmod(sums[u], moves[u][chosen[u]].first);
        ++u;
    }
}

}  // namespace

kxr_Checkpoint::Check kxr_Checkpoint::matches(const kxr_SavedObject& number, Reading reading) const {
    return check_words(number.reader, number, reading, false);
}

kxr_Checkpoint::Check kxr_Checkpoint::check_words(km_SFP_sf* file, const kxr_SavedObject& number, Reading reading,
                                                  bool dry) const {
    if (file == nullptr || number.L == 0) {
        return residue_through(file, number.T, number.L, reading) == number.residue ? Check::right : Check::changed;
    }
    // A RAID-3 group whose parity is at odds with the words read cannot
    // tell by itself which member changed; the residue saved with the
    // number can: the member whose rebuild from the others gives it back.
    // Parity is kept per row, so each row of each group at odds is a unit
    // of its own, with a changed member of its own.
    const std::unique_ptr<km_SFP_parity_hold> hold = file->hold_parity_mismatches(dry);
    const std::uint64_t as_read = residue_through(file, number.T, number.L, reading);
    const std::size_t units = hold == nullptr ? 0 : hold->units();
    if (units == 0) {
        // Parity agrees: the words are as they lie on disk.
        return as_read == number.residue ? Check::right : Check::changed;
    }
    std::vector<UnitMoves> moves(units);
    for (std::size_t u = 0; u < units; ++u) {
        if (!unit_moves(*hold, u, number.T, number.L, moves[u])) return Check::changed;
    }
    std::vector<std::size_t> chosen;
    // No one member per unit gives the words back: more than one changed.
    if (!choose_moves(moves, kmb_HSH_submod(number.residue, as_read), chosen)) return Check::several_members;
    // The residue decides: the words read with the chosen members rebuilt.
    for (std::size_t u = 0; u < units; ++u) hold->read_rebuilt(u, moves[u][chosen[u]].second.back());
    if (residue_through(file, number.T, number.L, reading) != number.residue) return Check::several_members;
    const std::uint64_t zero_from = number.T + number.L * word_bytes;
    for (std::size_t u = 0; u < units; ++u) {
        std::vector<std::size_t> matching = moves[u][chosen[u]].second;
        // Several give them back only where the words as read are right and
        // the change lies where none of them does (the parity member, or a
        // data member's bytes past the words): the zeros there may still
        // tell which, or that two or more changed there.
        bool several = false;
        if (matching.size() > 1) {
            if (matching.back() + 1 != hold->members(u)) return Check::changed;
            km_SFP_parity_hold::Told told = hold->tell_apart(u, matching, zero_from);
            matching = std::move(told.members);
            several = told.several;
        }
        if (matching.size() == 1 && !several) {
            hold->blame(u, matching.front());
        } else {
            hold->blame_one_of(u, matching, several);
        }
    }
    return Check::right;
}

void kxr_Checkpoint::guard(kxr_SavedObject& number) const {
    if (number.file == nullptr) return;
    // The number owns its file: the check goes with them.
    number.file->check_mismatches_by([this, &number] { verify(number, Reading::within_step); });
}

void kxr_Checkpoint::verify(const kxr_SavedObject& number, Reading reading) const {
    const Check check = matches(number, reading);
    if (check == Check::right) return;
    kmb_CON_print("\n\n");
    kmb_CON_red(true);
    kmb_CON_print("A saved number of the checkpoint is damaged: its words no longer match\n"
                  "the residue recorded when it was saved.\n\n");
    kmb_CON_wprint(number.name.c_str());
    if (check == Check::several_members) {
        kmb_CON_print("\n\nMore than one of its member files holds other words than were saved: the\n"
                      "parity of its RAID-3 group stands in for one member only.");
    }
    const km_R03_rfd* descriptor = settings ? settings->swap : nullptr;
    const bool degraded = descriptor != nullptr &&
                          std::any_of(descriptor->groups.begin(), descriptor->groups.end(),
                                      [](const auto& group) { return group->failed > 0; });
    if (!degraded) {
        kmb_CON_print("\n\nIts swap files (one in every swap path) were changed on disk. The digits\n"
                      "would be wrong, so the computation stops here.");
    } else {
        // A path flagged failed holds none of its files: the user looks
        // for the change where they are.
        kmb_CON_print("\n\nIts swap files were changed on disk. They are in the swap paths\n");
        for (const auto& group : descriptor->groups) {
            for (const auto& path : group->paths) {
                if (path->status == km_R03_path_failed) continue;
                kmb_CON_print("    ");
                km_R03_print_dir(path->dir);
                kmb_CON_print("\n");
            }
        }
        kmb_CON_print("(a swap path flagged as failed holds none). The digits would be wrong, so the\n"
                      "computation stops here.");
    }
    // Only where no start can use the checkpoint does the note advise
    // giving the computation up: the next start's own check tells.
    const kmb_ERR_FatalNote note(restart_takes(number) ? restart_note() : refusal_note());
    kmb_ERR_fatal("Checksum Mismatch. A saved number of the checkpoint is corrupted.");
}

bool kxr_Checkpoint::restart_takes(const kxr_SavedObject& number) const {
    if (swap == nullptr || swap->files == nullptr || number.name.empty()) return false;
    std::unique_ptr<km_SFP_sf> fresh;
    try {
        fresh.reset(swap->files->open_file(number.AL * word_bytes, number.name.c_str()));
    } catch (const km_exception&) {
        return false;
    }
    // The files are the checkpoint's: this look at them keeps them.
    fresh->set_delete_on_close(false);
    try {
        return check_words(fresh.get(), number, Reading::within_step, true) == Check::right;
    } catch (const km_exception&) {
        return false;
    }
}

std::wstring kxr_Checkpoint::restart_note() const {
    std::wstring note = L"The checkpoint of the computation is kept:\n    ";
    note += file_in_folder();
    note += L"\n\nThe number's files on disk still give its saved words, where parity stands in\n"
            L"for a changed member file: the next start of kalvex in that folder checks them\n"
            L"as it resumes the computation from its last checkpoint, and goes on from there.\n"
            L"Nothing needs to be deleted.";
    return note;
}

std::wstring kxr_Checkpoint::path_of(const wchar_t* file_name) const {
    std::wstring directory = folder;
    return kmb_STR_path_join(directory, file_name);
}

void kxr_Checkpoint::split_frames(const std::wstring& text) {
    std::size_t position = 0;
    for (;;) {
        auto frame = std::make_unique<kxg_CPR_frame>();
        position = kxr_CPT_split_frame(text, position, frame->text);
        if (position == kxr_CPT_npos) break;
        frame->owner = this;
        frames.push_back(std::move(frame));
    }
    if (frames.empty()) return;
    // The line break before the end mark is the mark's own: left on the last
    // frame, every rewrite after a resume would add a blank line.
    std::wstring& last = frames.back()->text;
    if (last.size() >= 2 && last.compare(last.size() - 2, 2, L"\r\n") == 0) last.resize(last.size() - 2);
}

std::string kxr_Checkpoint::computation_identity() const {
    std::wstring started;
    std::string log;
    if (frames.size() >= kxr_settings_frame + 1 + kxr_closing_frames) {
        const std::wstring& runtime = frames[frames.size() - kxr_closing_frames]->text;
        const std::size_t entry = kxr_CPT_skip_entry(runtime, 0);
        if (entry != kxr_CPT_npos) kxr_CPT_read_text(runtime, entry, started);
        const std::wstring& events = frames.back()->text;
        const std::size_t body = kxr_CPT_skip_entry(events, 0);
        // The event log is a byte text, one character per byte.
        if (body != kxr_CPT_npos) {
            for (std::size_t i = body; i < events.size(); i++) log += static_cast<char>(events[i] & 0xFF);
        }
    }
    return kxr_CPT_computation_identity(settings_text(), started, log);
}

void kxr_Checkpoint::load(bool from_file) {
    destroy();
    if (!next_start) next_start.emplace([this] { return kept_note(); });
    checkpoint_id = 0;
    cursor = 1;
    if (!from_file) {
        std::wstring header(1, byte_order_mark);
        kxr_CPT_section_header(header, header_name);
        header += L"Program Version: \t";
        header += versioned(version);
        header += L"\r\n\r\n";
        push_section(std::move(header));
        return;
    }

    kmb_File file;
    kmb_FIL_open(nullptr, file, path_of(kxr_checkpoint_file_name).c_str());
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    for (;;) {
        const std::uint64_t got = kmb_FIL_read(file, block, sizeof block);
        bytes.insert(bytes.end(), block, block + got);
        if (got < sizeof block) break;
    }
    kmb_FIL_close(&file);
    const std::wstring text = kxr_CPT_decode(bytes.data(), bytes.size());
    // The end mark and the seal close every file this program writes, and a
    // file takes its name only once it is whole: one that begins as a
    // checkpoint without them was cut short on the disk, and its reading
    // would stop wherever the text ends, saying no more than that.
    const std::size_t sealed_end = sealed_end_of(text);
    const bool begins_as_checkpoint = text.find(header_name) != std::wstring::npos;
    if (begins_as_checkpoint &&
        (sealed_end == std::wstring::npos || text.find(L'\n', sealed_end) == std::wstring::npos)) {
        kmb_ERR_fatal("The checkpoint file is cut short: it ends before its seal.");
    }

    split_frames(text);
    if (frames.empty()) kxr_CPT_corrupted();
    // What a flag recorded before the next checkpoint writes again.
    for (const auto& frame : frames) written.push_back(frame->text);

    std::wstring saved_version;
    const std::size_t entry = kxr_CPT_skip_entry(frames[kxr_header_frame]->text, 0);
    if (entry == kxr_CPT_npos) kxr_CPT_corrupted();
    kxr_CPT_read_text(frames[kxr_header_frame]->text, entry, saved_version);
    if (saved_version != versioned(version)) {
        const std::wstring build = build_that_resumes(version, saved_version);
        if (build.empty()) kmb_ERR_fatal("Cannot resume computation. The version does not match.");
        // Another build of this version and form wrote it and resumes it: the
        // advice to give the computation up would throw away days of work.
        const kmb_ERR_FatalNote note(another_build_note(build), kmb_ERR_FatalNote::alone);
        kmb_ERR_fatal("Cannot resume computation. The version does not match.");
    }

    // The seal covers everything up to the end of the line after the end mark.
    if (sealed_end == std::wstring::npos) kmb_ERR_fatal("Unexpected end of string.");
    std::wstring seal;
    kxr_CPT_read_text(text, sealed_end, seal);
    if (text.compare(sealed_end, 6, L"Hash:\t") != 0 ||
        kxr_CPT_hash(text.substr(0, sealed_end)) != kmb_STR_w_to_a_direct(seal)) {
        kmb_ERR_fatal("Checksum Mismatch. Checkpoint file is corrupted.");
    }
}

std::set<std::wstring> kxr_Checkpoint::named_objects() const {
    static constexpr std::wstring_view file_key = L"\r\n    file:\t";
    std::set<std::wstring> names;
    for (const auto& frame : frames) {
        const std::wstring& text = frame->text;
        for (std::size_t at = text.find(file_key); at != std::wstring::npos; at = text.find(file_key, at + 1)) {
            const std::size_t line = text.rfind(L'\n', at - 1);
            SavedEntry entry;
            read_saved_entry(text, line == std::wstring::npos ? 0 : line + 1, entry);
            names.insert(entry.name);
        }
    }
    return names;
}

void kxr_Checkpoint::sweep_unnamed_objects(const std::vector<std::wstring>& folders) const {
    const std::set<std::wstring> named = named_objects();
    for (const std::wstring& folder : folders) {
        // Only saved numbers a look that succeeded found: a folder that
        // cannot be listed keeps all it holds, and so does an entry of such
        // a name that is no file.
        const km_R03_saved_look look = km_R03_look_for_saved_numbers(folder);
        const std::string where = (folder.empty() ? std::string(".") : narrow_path(folder)) + "/";
        std::vector<std::string> orphans;
        for (const std::string& narrow : look.names) {
            // Object names are ASCII: a name with any other byte is none of them.
            if (std::any_of(narrow.begin(), narrow.end(), [](char c) { return static_cast<unsigned char>(c) > 127; })) {
                continue;
            }
            const std::wstring name(narrow.begin(), narrow.end());
            if (kxr_CPT_valid_object_name(name) && named.count(name) == 0) orphans.push_back(where + narrow);
        }
        for (const std::string& orphan : orphans) kmf_IO_current().unlink(orphan.c_str());
    }
}

void kxr_Checkpoint::push_section(std::wstring&& section) {
    auto frame = std::make_unique<kxg_CPR_frame>();
    frame->owner = this;
    frame->text = std::move(section);
    frames.push_back(std::move(frame));
}

void kxr_Checkpoint::set_settings(std::wstring before_swap, const km_R03_rfd& swap, std::wstring after_swap) {
    settings = Settings{std::move(before_swap), &swap, std::move(after_swap)};
    if (frames.size() == kxr_settings_frame) push_section(settings_frame_text());
    if (frames.size() <= kxr_settings_frame) kxr_CPT_corrupted();
    frames[kxr_settings_frame]->text = settings_frame_text();
    flag_recorder.emplace([this](const km_R03_group& group) {
        const auto& groups = settings->swap->groups;
        if (std::any_of(groups.begin(), groups.end(), [&](const auto& own) { return own.get() == &group; })) {
            record_flags();
        }
    });
}

const std::wstring& kxr_Checkpoint::settings_text() const {
    if (frames.size() <= kxr_settings_frame) kxr_CPT_corrupted();
    return frames[kxr_settings_frame]->text;
}

std::wstring kxr_Checkpoint::settings_frame_text() const {
    std::wstring text = settings->before_swap;
    kxr_CPT_write_swap_settings(text, *settings->swap, true);
    text += settings->after_swap;
    return text;
}

void kxr_Checkpoint::record_flags() {
    // The menus' lock keeps a stop of this write from interleaving with
    // another group's menu.
    const std::lock_guard<std::recursive_mutex> menus(kmd_rf2_menu_lock());
    const std::lock_guard<std::mutex> hold(storing);
    if (written.size() <= kxr_settings_frame || !settings) return;
    written[kxr_settings_frame] = settings_frame_text();
    store(written);
    kmb_CON_print("\nThe checkpoint now records the swap path as failed: the next start goes on\n"
                  "without it.\n\n");
}

void kxr_Checkpoint::write() {
    const std::lock_guard<std::mutex> hold(storing);
    // A swap-mode computation's file always holds its settings, written as
    // the descriptor stands now; only a checkpoint without settings (a bare
    // header) is written as it is.
    if (settings) frames.at(kxr_settings_frame)->text = settings_frame_text();
    std::vector<std::wstring> texts;
    std::map<std::wstring, kxr_SavedNumber> renewed;
    for (const auto& frame : frames) {
        texts.push_back(frame->text);
        for (const auto& number : frame->objects) renewed[number->name] = number;
    }
    store(texts);
    written = std::move(texts);
    // Only now that the new file is in place may the numbers it no longer
    // names lose their object files.
    pool = std::move(renewed);
}

void kxr_Checkpoint::store(const std::vector<std::wstring>& texts) {
    std::wstring text;
    for (const std::wstring& frame : texts) text += frame;
    text += kxr_CPT_end_mark;
    text = kxr_CPT_sanitize(text);
    const std::string seal = kxr_CPT_hash(text);
    text += L"Hash:\t";
    text += kmb_STR_a_to_w_direct(seal);
    text += L"\r\n";

    const std::vector<unsigned char> bytes = kxr_CPT_encode(text);
    const std::wstring path = path_of(kxr_checkpoint_file_name);
    const std::string narrow = narrow_path(path);
    const std::string narrow_new = narrow_path(path_of(kxr_checkpoint_new_file_name));
    // A file that reads back other than written is written again at once:
    // a second time in a row, the disk is at fault and the user is asked, as
    // for a write that fails.
    bool differed_before = false;
    for (;;) {
        const kxr_CPT_Replaced replaced = kxr_CPT_replace_file(narrow_new, narrow, bytes);
        if (replaced == kxr_CPT_Replaced::done) break;
        const int error = errno;
        const bool differs = replaced == kxr_CPT_Replaced::read_back_differs;
        // Only a checkpoint that is there is kept: before the first one is
        // written, a stop here has nothing to resume from.
        std::error_code ignored;
        const bool previous = std::filesystem::exists(narrow, ignored);
        kmb_CON_print("\n");
        kmb_CON_red(true);
        kmb_CON_print(previous ? "Unable to write the checkpoint file. The previous checkpoint is kept.\n\n"
                               : "Unable to write the checkpoint file. No checkpoint has been written yet.\n\n");
        kmb_CON_wprint(path.c_str());
        kmb_CON_print("\n");
        kmb_CON_print(differs ? "The file read back differs from the one written." : std::strerror(error));
        kmb_CON_print("\nRe-attempting...\n");
        kmb_CON_white();
        if (differs && !differed_before) {
            differed_before = true;
            continue;
        }
        differed_before = differs;
        // The end of the input here stops with the last checkpoint in place.
        const kmb_ERR_NextStartNote kept([this] { return kept_note(); });
        pause_for_enter();
    }
}

void kxr_Checkpoint::remove() {
    {
        // No flag brings back the file of a finished computation.
        const std::lock_guard<std::mutex> hold(storing);
        written.clear();
    }
    kmb_FIL_remove(path_of(kxr_checkpoint_file_name).c_str());
    pool.clear();
}

void kxr_Checkpoint::destroy() {
    // Numbers a frame made after the last checkpoint are named by no file on
    // disk: they go with their frames.
    for (auto& [name, number] : pool) keep_on_disk(*number);
    pool.clear();
    frames.clear();
    flag_recorder.reset();
    settings.reset();
    const std::lock_guard<std::mutex> hold(storing);
    written.clear();
}

kxg_CPR_frame* kxr_Checkpoint::enter_frame(const wchar_t* frame_name, std::int64_t& step_out, std::int32_t depth) {
    const kmb_ERR_FatalNote note(refusal_note());
    if (cursor >= frames.size()) kxr_CPT_corrupted();
    kxg_CPR_frame* frame = frames[cursor].get();
    frame->name = frame_name;
    frame->depth = depth;
    frame->loading = true;
    std::wstring saved_name;
    std::size_t position = kxr_CPT_skip_entry(frame->text, 0);
    if (position == kxr_CPT_npos) kxr_CPT_corrupted();
    // The header's name line must be this driver's: a frame of another driver
    // names numbers this one would misread.
    const std::size_t name_line = frame->text.find(L"==> ");
    if (name_line == std::wstring::npos ||
        frame->text.compare(name_line + 4, std::wcslen(frame_name), frame_name) != 0) {
        kxr_CPT_corrupted();
    }
    std::int64_t saved_depth = 0;
    position = kxr_CPT_read_int(frame->text, position, saved_depth);
    if (saved_depth != depth) kmb_ERR_fatal("Depth mismatch - Checkpoint corrupted.");
    std::int64_t step = 0;
    position = kxr_CPT_read_int_in(frame->text, position, 0, std::numeric_limits<std::int32_t>::max(), step);
    frame->position = position;
    step_out = step;
    if (step == 0) frame->loading = false;
    cursor++;
    return frame;
}

void kxr_Checkpoint::release_top() {
    if (frames.empty()) return;
    frames.pop_back();
}

kxg_CPR_frame* kxg_CPR_frame::push(kxr_Checkpoint& checkpoint, const wchar_t* name, std::int64_t& step_out,
                                   std::int32_t depth) {
    step_out = 0;
    auto frame = std::make_unique<kxg_CPR_frame>();
    frame->owner = &checkpoint;
    frame->name = name;
    frame->depth = depth;
    frame_head(frame->text, name, depth, 0);
    checkpoint.frames.push_back(std::move(frame));
    checkpoint.cursor++;
    return checkpoint.frames.back().get();
}

void kxg_CPR_frame::set_step(std::int64_t step) {
    if (loading) return;
    // The step that ends read the numbers of the one before: checked before
    // anything it made is saved or any checkpoint rests on it.
    verify_objects();
    owner->checkpoint_id++;
    objects.clear();
    frame_head(text, name, depth, step);
}

kof_cdi_GFP* kxg_CPR_frame::process_GFP_adopt(const wchar_t* number_name, std::int64_t index, kof_cdi_GFP& number) {
    const std::wstring object_name = kxr_CPT_object_name(owner->checkpoint_id, index, number_name);
    if (!kxr_CPT_valid_object_name(object_name)) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"kxg_CPR_frame::process_GFP_adopt()",
                            object_name.c_str());
    }
    // The pool is asked first: renaming over a pooled object file would
    // destroy a number the file on disk still names.
    if (owner->pool.count(object_name) != 0) throw km_exception(frame_error_code, naming_conflict);
    auto adopted = std::make_shared<kxr_SavedObject>(std::move(number));
    number.clear();
    adopted->rename(object_name.c_str(), true);
    adopted->name = object_name;
    // Taken from the file as it now lies on disk, through the same reads
    // every later check makes.
    adopted->residue = owner->residue_of(*adopted);
    owner->guard(*adopted);
    write_number_entry(text, *adopted);
    objects.push_back(adopted);
    return adopted.get();
}

kof_cdi_GFP* kxg_CPR_frame::process_GFP_running(const kof_cdi_GFP* number) {
    if (number == nullptr || number->name.empty()) {
        throw km_exception(frame_error_code, "kxg_CPR_frame::process_GFP_running()");
    }
    const auto found = owner->pool.find(number->name);
    if (found == owner->pool.end()) {
        throw km_exception(frame_error_code, "kxg_CPR_frame::process_GFP_running(): Object not found in pool.");
    }
    write_number_entry(text, *found->second);
    objects.push_back(found->second);
    return found->second.get();
}

kof_cdi_GFP* kxg_CPR_frame::process_GFP_loading(km_SFP_sfd& files) {
    SavedEntry entry;
    {
        const kmb_ERR_FatalNote note(owner->refusal_note());
        position = read_saved_entry(text, position, entry);
    }
    const std::wstring& file_name = entry.name;
    if (owner->pool.count(file_name) != 0) throw km_exception(frame_error_code, naming_conflict);

    auto number = std::make_shared<kxr_SavedObject>();
    number->name = file_name;
    number->residue = static_cast<std::uint64_t>(entry.residue);
    number->B = static_cast<km_u64>(entry.B);
    number->T = static_cast<km_u64>(entry.T);
    number->exp = entry.exp;
    number->L = static_cast<km_u64>(entry.L);
    number->AL = static_cast<km_u64>(entry.AL);
    number->sign = static_cast<std::int32_t>(entry.sign);
    number->owns = true;
    number->file = files.open_file_w(static_cast<std::uint64_t>(entry.AL * word_bytes), file_name.c_str());
    // An object file opened for reading belongs to the checkpoint: it goes
    // only when no checkpoint names it any more.
    number->file->set_delete_on_close(false);
    number->reader = number->file;
    objects.push_back(number);
    owner->pool.emplace(file_name, number);
    owner->verify(*number);
    owner->guard(*number);
    return number.get();
}

void kxg_CPR_frame::verify_objects() const {
    for (const kxr_SavedNumber& number : objects) owner->verify(*number);
}

void kxg_CPR_frame::save_int(const wchar_t* key, std::int64_t value) { kxr_CPT_write_int(text, key, value); }

std::int64_t kxg_CPR_frame::load_int() {
    const kmb_ERR_FatalNote note(owner->refusal_note());
    std::int64_t value = 0;
    position = kxr_CPT_read_int(text, position, value);
    return value;
}

std::int64_t kxg_CPR_frame::load_int_in(std::int64_t low, std::int64_t high) {
    const kmb_ERR_FatalNote note(owner->refusal_note());
    std::int64_t value = 0;
    position = kxr_CPT_read_int_in(text, position, low, high, value);
    return value;
}

kxr_DriverFrame::kxr_DriverFrame(kxr_Checkpoint& checkpoint, const wchar_t* name, std::int32_t depth)
    : checkpoint(checkpoint), frame(nullptr), exceptions_at_entry(std::uncaught_exceptions()) {
    if (checkpoint.cursor == checkpoint.frames.size()) {
        frame = kxg_CPR_frame::push(checkpoint, name, saved_step, depth);
    } else {
        frame = checkpoint.enter_frame(name, saved_step, depth);
    }
}

kxr_DriverFrame::~kxr_DriverFrame() noexcept(false) {
    // The frame goes whatever the check does: a read that throws still
    // unwinds through the callers' frames, which expect this one gone.
    struct Release {
        kxr_Checkpoint& checkpoint;
        ~Release() {
            checkpoint.release_top();
            checkpoint.cursor--;
        }
    } release{checkpoint};
    if (std::uncaught_exceptions() == exceptions_at_entry && !frame->loading) frame->verify_objects();
}
