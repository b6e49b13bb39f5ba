// The checkpoint file: its text entries, its 16-bit form, its seal against an
// independent SHA-256, the frames and the object files of saved numbers, and
// the refusal of every file a computation cannot have written (which must
// leave the folders exactly as they were).
#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/swap/fault_handling.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/swap_float.h"
#include "kalvex/checkpoint/checkpoint_text.h"
#include "kalvex/checkpoint/swap_settings.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/fault_io.h"
#include "kalvex/testing/swap_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::wstring test_version = L"1.0.0 Build 1001 (test)";

std::vector<unsigned char> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::wstring read_text(const fs::path& path) {
    const auto bytes = read_bytes(path);
    return kxr_CPT_decode(bytes.data(), bytes.size());
}

// Every file below a folder with its bytes: the picture a refused resume must
// leave unchanged.
std::map<std::string, std::vector<unsigned char>> snapshot(const fs::path& root) {
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[entry.path().string()] = read_bytes(entry.path());
    }
    return files;
}

// Seals an edited text again, so that the checks behind the seal are reached.
std::wstring reseal(const std::wstring& text) {
    const std::size_t hash_line = text.rfind(L"Hash:\t");
    std::wstring body = text.substr(0, hash_line);
    const std::string digest = kxr_CPT_hash(body);
    return body + L"Hash:\t" + std::wstring(digest.begin(), digest.end()) + L"\r\n";
}

// The independent oracle of the seal: SHA-256 of the sealed part of the file
// decoded from UTF-16LE and taken as UTF-32LE, by the system's Python.
std::string oracle_hash(const fs::path& path) {
    const std::string command =
        "python3 -c \"import hashlib,sys; t=open(sys.argv[1],'rb').read().decode('utf-16-le');"
        " i=t.index('\\n*'); e=t.index('\\n', i+1); e=t.index('\\n', e+1)+1;"
        " print(hashlib.sha256(t[:e].encode('utf-32-le')).hexdigest())\" '" +
        path.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[128] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string digest = got ? line : "";
    while (!digest.empty() && (digest.back() == '\n' || digest.back() == '\r')) digest.pop_back();
    return digest;
}

class CheckpointFolder : public ::testing::Test {
protected:
    CheckpointFolder() : folders(kalvex_test::Medium::tmpfs, 2) {
        work = folders.root() / "work";
        fs::create_directory(work);
        checkpoint.version = test_version;
        checkpoint.folder = work.wstring();
    }

    // A fatal stop in a child: stdin at its end (no ENTER ever comes), the
    // console into a file the parent reads.
    template <typename F>
    std::string fatal_output(F&& body) {
        const fs::path log = folders.root() / "fatal.txt";
        EXPECT_EXIT(
            {
                std::freopen("/dev/null", "r", stdin);
                std::freopen(log.c_str(), "w", stdout);
                body();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "");
        const auto bytes = read_bytes(log);
        std::string out(bytes.begin(), bytes.end());
        fs::remove(log);
        return out;
    }

    fs::path file() const { return work / "kalvex Checkpoint File.txt"; }

    // A checkpoint written in a child where its new file cannot be made (a
    // folder of its name is in the way), stdin at its end; previous: a
    // checkpoint file is there before. The screen, once the child has
    // stopped with status 1.
    std::string shown_by_a_failed_write(bool previous) {
        if (previous) write_bytes(file(), {'x'});
        const auto run = kalvex_test::run_in_child("", [&] {
            checkpoint.load(false);
            checkpoint.write();
            return std::string("written");
        });
        const std::string shown = kalvex_test::strip_colours(run.output);
        EXPECT_EQ(run.exit_status, 1) << shown;
        return shown;
    }

    // A resume of the file as the program starts one.
    void load_resumed(kxr_Checkpoint& resumed) {
        resumed.version = test_version;
        resumed.folder = work.wstring();
        resumed.load(true);
    }

    struct RefusedFile {
        const char* name;
        std::wstring text;
        const char* message;
    };
    // Each row's text as the file: the resume stops with the row's message and
    // leaves every file under the root as it was.
    template <typename F>
    void expect_refused(const std::vector<RefusedFile>& rows, F&& resume) {
        for (const RefusedFile& row : rows) {
            write_bytes(file(), kxr_CPT_encode(row.text));
            const auto before = snapshot(folders.root());
            const std::string out = fatal_output(resume);
            EXPECT_NE(out.find(row.message), std::string::npos) << row.name << ": " << out;
            EXPECT_EQ(snapshot(folders.root()), before) << row.name;
        }
    }

    kalvex_test::Folders folders;
    fs::path work;
    kxr_Checkpoint checkpoint;
};

TEST(CheckpointText, IntegersAndDoublesRoundTrip) {
    struct Row {
        const char* name;
        std::int64_t value;
        const wchar_t* written;
    };
    const Row rows[] = {
        {"zero", 0, L"0"},
        {"minus one", -1, L"-1"},
        {"largest", INT64_MAX, L"9223372036854775807"},
        {"smallest", INT64_MIN, L"-9223372036854775808"},
    };
    for (const Row& row : rows) {
        std::wstring text;
        kxr_CPT_write_int(text, L"key  :", row.value);
        EXPECT_EQ(text, std::wstring(L"key  :\t") + row.written + L"\r\n") << row.name;
        std::int64_t back = 7;
        EXPECT_EQ(kxr_CPT_read_int(text, 0, back), text.size()) << row.name;
        EXPECT_EQ(back, row.value) << row.name;
    }
    std::wstring text;
    kxr_CPT_write_double(text, L"d:", 1.5);
    EXPECT_EQ(text, L"d:\t4609434218613702656\r\n");
    double back = 0;
    kxr_CPT_read_double(text, 0, back);
    EXPECT_EQ(back, 1.5);
}

TEST_F(CheckpointFolder, MalformedEntriesStopWithTheirReason) {
    struct Row {
        const char* name;
        const wchar_t* text;
        const char* message;
    };
    const Row rows[] = {
        {"letter", L"k:\t12a\r\n", "Invalid Digit."},
        {"empty value", L"k:\t\r\n", "Invalid Digit."},
        {"one past the largest", L"k:\t9223372036854775808\r\n", "Number out of range."},
        {"far too long", L"k:\t-99999999999999999999\r\n", "Number out of range."},
        {"no tab", L"k: 12\r\n", "Unexpected end of line."},
        {"no line end", L"k:\t12", "Unexpected end of string."},
    };
    for (const Row& row : rows) {
        const std::string out = fatal_output([&] {
            std::int64_t value = 0;
            kxr_CPT_read_int(row.text, 0, value);
        });
        EXPECT_NE(out.find(row.message), std::string::npos) << row.name << ": " << out;
    }
}

TEST(CheckpointText, CharactersBeyondSixteenBitsTravelAsSurrogatePairs) {
    const std::wstring text = L"a\U0001F600b\U00010000\U0010FFFF";
    const auto bytes = kxr_CPT_encode(text);
    const std::vector<unsigned char> expected = {'a', 0,    0x3D, 0xD8, 0x00, 0xDE, 'b',  0,    0x00,
                                                 0xD8, 0x00, 0xDC, 0xFF, 0xDB, 0xFF, 0xDF};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(kxr_CPT_decode(bytes.data(), bytes.size()), text);
    // What cannot be written is replaced before hashing, never cut.
    EXPECT_EQ(kxr_CPT_sanitize(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x" +
                               std::wstring(1, static_cast<wchar_t>(0x110000))),
              L"\uFFFDx\uFFFD");
}

// A name is kept as its bytes: a byte that is no part of a UTF-8 letter
// (U+DC80 + (byte - 0x80)) is written, hashed and read back as it is, also
// right after a character that travels as a surrogate pair; the entry reads
// back as the wide path that names the same bytes.
TEST(CheckpointText, NamesKeepTheirBytesThroughTheFile) {
    const std::wstring kept = std::wstring(L"caf") + static_cast<wchar_t>(0xDCE9) + L"\U0001F642" +
                              static_cast<wchar_t>(0xDCFF);
    EXPECT_EQ(kxr_CPT_sanitize(kept), kept);
    const auto bytes = kxr_CPT_encode(kept);
    EXPECT_EQ(kxr_CPT_decode(bytes.data(), bytes.size()), kept);

    const auto run = kalvex_test::run_in_child("", [] {
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) return std::string("no locale");
        std::wstring text;
        kxr_CPT_write_name(text, L"path              :",
                           std::wstring(L"/data/caf") + static_cast<wchar_t>(0xDCE9) + L" \u00E9");
        std::wstring path;
        kxr_CPT_read_name(text, 0, path);
        char* narrow = kmb_STR_w_to_a_heap(nullptr, path.c_str());
        std::string name = narrow;
        kmb_ALC_free_if(narrow);
        return name;
    });
    EXPECT_EQ(run.result, "/data/caf\xE9 \xC3\xA9") << run.output;
}

TEST(CheckpointText, ObjectNamesOfOnlyOneForm) {
    struct Row {
        const char* name;
        const wchar_t* text;
        bool valid;
    };
    const Row rows[] = {
        {"usual", L"kxr_checkpoint3_0_SeriesP.ksf", true},
        {"large id", L"kxr_checkpoint1234567890_12_InvSqrt.ksf", true},
        {"parent folder", L"../x", false},
        {"slash in word", L"kxr_checkpoint3_0_a/b.ksf", false},
        {"dots in word", L"kxr_checkpoint3_0_...ksf", false},
        {"missing index", L"kxr_checkpoint3__SeriesP.ksf", false},
        {"negative id", L"kxr_checkpoint-3_0_SeriesP.ksf", false},
        {"no word", L"kxr_checkpoint3_0_.ksf", false},
        {"other suffix", L"kxr_checkpoint3_0_SeriesP.sf", false},
        {"swap file", L"kxr_0123456789abcdef.sf", false},
    };
    for (const Row& row : rows) EXPECT_EQ(kxr_CPT_valid_object_name(row.text), row.valid) << row.name;
}

TEST_F(CheckpointFolder, WrittenFileIsSealedAndReadsBackWhole) {
    checkpoint.load(false);
    std::wstring section;
    kxr_CPT_section_header(section, L"Compute Parameters");
    // Values may hold the separators and characters beyond 16 bits.
    kxr_CPT_write_entry(section, L"path              :", L"/data/a=b*c/\U0001F600");
    kxr_CPT_write_entry(section, L"note              :", L"8 * ArcSinlemn( 1 )");
    kxr_CPT_write_int(section, L"dec               :", 1'000'000);
    checkpoint.push_section(std::move(section));
    checkpoint.write();

    ASSERT_TRUE(fs::exists(file()));
    EXPECT_FALSE(fs::exists(work / "kalvex Checkpoint File (new).txt"));
    const std::wstring text = read_text(file());
    EXPECT_EQ(text[0], L'\uFEFF');
    EXPECT_EQ(text.substr(1, 3), L"\r\n=");
    const std::size_t hash_line = text.rfind(L"Hash:\t");
    ASSERT_NE(hash_line, std::wstring::npos);
    const std::wstring seal = text.substr(hash_line + 6, 64);
    EXPECT_EQ(std::string(seal.begin(), seal.end()), oracle_hash(file()));

    kxr_Checkpoint back;
    load_resumed(back);
    ASSERT_EQ(back.frames.size(), 2u);
    std::wstring path;
    kxr_CPT_read_text(back.frames[1]->text, kxr_CPT_skip_entry(back.frames[1]->text, 0), path);
    EXPECT_EQ(path, L"/data/a=b*c/\U0001F600");
    // Rewritten after the resume, the file starts at the first separator and
    // its seal still matches the oracle.
    back.write();
    const std::wstring again = read_text(file());
    EXPECT_EQ(again.substr(0, 3), L"===");
    EXPECT_EQ(again, reseal(text.substr(3)));
    const std::wstring seal_again = again.substr(again.rfind(L"Hash:\t") + 6, 64);
    EXPECT_EQ(std::string(seal_again.begin(), seal_again.end()), oracle_hash(file()));
}

// A checkpoint that cannot be written (a folder where its new file goes)
// says that the previous one is kept only where there is one.
// What a Quit of a fault menu says is the note of the checkpoint loaded: a
// second checkpoint that comes and goes meanwhile (another folder's) puts
// the first one's note back, where it once left none, so that a Quit said
// nothing of the checkpoint kept.
TEST_F(CheckpointFolder, ACheckpointThatGoesPutsBackTheQuitNoteItReplaced) {
    checkpoint.load(false);
    checkpoint.write();
    const std::wstring first = kmb_ERR_next_start_note();
    EXPECT_NE(first.find(L"Its checkpoint is kept:"), std::wstring::npos);
    EXPECT_NE(first.find(work.wstring()), std::wstring::npos);
    {
        const fs::path elsewhere = folders.root() / "elsewhere";
        fs::create_directory(elsewhere);
        kxr_Checkpoint other;
        other.version = test_version;
        other.folder = elsewhere.wstring();
        other.load(false);
        EXPECT_NE(kmb_ERR_next_start_note(), first);
    }
    EXPECT_EQ(kmb_ERR_next_start_note(), first);
}

TEST_F(CheckpointFolder, FailedWriteSaysThePreviousCheckpointIsKeptOnlyWhenThereIsOne) {
    fs::create_directory(work / "kalvex Checkpoint File (new).txt");
    for (const bool previous : {false, true}) {
        SCOPED_TRACE(previous ? "after a checkpoint" : "before the first");
        const std::string shown = shown_by_a_failed_write(previous);
        EXPECT_NE(shown.find(std::string("Unable to write the checkpoint file. ") +
                             (previous ? "The previous checkpoint is kept." : "No checkpoint has been written yet.") +
                             "\n\n" + file().string() + "\nIs a directory\nRe-attempting...\n"),
                  std::string::npos)
            << shown;
    }
}

// The end of the input at that stop's ENTER says, as the fault menus do,
// which checkpoint is kept and what the next start does. (It said only
// "Terminating Program...".)
TEST_F(CheckpointFolder, EndOfInputAtAFailedWriteSaysWhatTheNextStartDoes) {
    fs::create_directory(work / "kalvex Checkpoint File (new).txt");
    for (const bool previous : {false, true}) {
        SCOPED_TRACE(previous ? "after a checkpoint" : "before the first");
        const std::string shown = shown_by_a_failed_write(previous);
        const std::size_t ended = shown.find("End of input: no answer can be read any more.\nTerminating Program...");
        ASSERT_NE(ended, std::string::npos) << shown;
        if (previous) {
            EXPECT_NE(shown.find("Its checkpoint is kept:\n    kalvex Checkpoint File.txt\nin the folder\n    " +
                                     fs::canonical(work).string() +
                                     "\n\nThe next start of kalvex in that folder resumes the computation from its last\n"
                                     "checkpoint",
                                 ended),
                      std::string::npos)
                << shown;
        } else {
            EXPECT_NE(shown.find("No checkpoint had been written yet: the computation has to start over.", ended),
                      std::string::npos)
                << shown;
        }
    }
}

TEST_F(CheckpointFolder, DamagedFilesAreRefusedAndNothingChanges) {
    checkpoint.load(false);
    std::wstring section;
    kxr_CPT_section_header(section, L"Compute Parameters");
    kxr_CPT_write_int(section, L"dec               :", 1'000'000);
    checkpoint.push_section(std::move(section));
    checkpoint.write();
    const std::wstring good = read_text(file());

    auto changed_digit = good;
    changed_digit[changed_digit.find(L"1000000")] = L'2';
    auto changed_seal = good;
    const std::size_t seal_at = changed_seal.rfind(L"Hash:\t") + 6;
    changed_seal[seal_at] = changed_seal[seal_at] == L'0' ? L'1' : L'0';
    auto changed_version = good;
    changed_version.replace(changed_version.find(L"(test)"), 6, L"(tost)");
    const std::wstring truncated = good.substr(0, good.find(L"** End"));

    expect_refused(
        {
            {"changed digit", changed_digit, "Checksum Mismatch. Checkpoint file is corrupted."},
            {"changed seal", changed_seal, "Checksum Mismatch. Checkpoint file is corrupted."},
            {"changed version", changed_version, "Cannot resume computation. The version does not match."},
            {"truncated", truncated, "The checkpoint file is cut short: it ends before its seal."},
        },
        [&] {
            kxr_Checkpoint resumed;
            load_resumed(resumed);
        });
}

// Saved numbers: real striped object files over two folders.
class CheckpointNumbers : public CheckpointFolder {
protected:
    CheckpointNumbers() {
        descriptor = kalvex_test::make_descriptor({{km_R03_raid0, 2}}, folders);
        checkpoint.load(false);
    }
    // The numbers close before their descriptor goes.
    ~CheckpointNumbers() override { checkpoint.destroy(); }

    kof_cdi_GFP number_of(std::vector<km_u64> words, std::int64_t exp) {
        kob_cdi_GFP ram(words.data(), words.size() + 1);
        ram.T = ram.B;
        ram.L = words.size();
        ram.exp = exp;
        return kof_cdi_GFP::make_from_ram(*descriptor, nullptr, ram);
    }

    std::vector<km_u64> words_of(const kof_cdi_GFP& x) {
        std::vector<km_u64> words(x.L);
        x.read_words(words.data(), x.exp, x.L);
        return words;
    }

    bool object_exists(const wchar_t* name) {
        return fs::exists(fs::path(folders[0]) / name) && fs::exists(fs::path(folders[1]) / name);
    }

    std::unique_ptr<km_R03_rfd> descriptor;
};

TEST_F(CheckpointNumbers, StepsKeepWhatTheNextStepsNeedAndResumeInSaveOrder) {
    const std::vector<km_u64> p_words = {1, 2, 3, 0xFFFF'FFFF'FFFF'FFFF};
    const std::vector<km_u64> q_words = {5, 6};
    {
        kxr_DriverFrame frame(checkpoint, L"kxf_Test_S()");
        ASSERT_TRUE(frame.runs(1));
        frame->set_step(1);
        kof_cdi_GFP p = number_of(p_words, -3);
        kof_cdi_GFP* saved_p = frame->process_GFP_adopt(L"SeriesP", 0, p);
        EXPECT_EQ(p.file, nullptr);
        kof_cdi_GFP q = number_of(q_words, 2);
        frame->process_GFP_adopt(L"SeriesQ", 0, q);
        frame->save_int(L"block             :", 17);
        checkpoint.write();
        EXPECT_TRUE(object_exists(L"kxr_checkpoint1_0_SeriesP.ksf"));
        EXPECT_TRUE(object_exists(L"kxr_checkpoint1_0_SeriesQ.ksf"));

        // Step 2 carries P over and drops Q, whose files go once the next
        // file is in place.
        frame->set_step(2);
        frame->process_GFP_running(saved_p);
        kof_cdi_GFP r = number_of({9}, 0);
        frame->process_GFP_adopt(L"R", 0, r);
        checkpoint.write();
        EXPECT_TRUE(object_exists(L"kxr_checkpoint1_0_SeriesP.ksf"));
        EXPECT_FALSE(object_exists(L"kxr_checkpoint1_0_SeriesQ.ksf"));
        EXPECT_TRUE(object_exists(L"kxr_checkpoint2_0_R.ksf"));
        // A failed run: the frame unwinds, the files of the last checkpoint stay.
    }
    checkpoint.destroy();
    EXPECT_TRUE(object_exists(L"kxr_checkpoint1_0_SeriesP.ksf"));
    EXPECT_TRUE(object_exists(L"kxr_checkpoint2_0_R.ksf"));

    kxr_Checkpoint resumed;
    load_resumed(resumed);
    {
        kxr_DriverFrame frame(resumed, L"kxf_Test_S()");
        EXPECT_EQ(frame.saved_step, 2);
        EXPECT_TRUE(frame.replays(2));
        frame->set_step(2);
        kof_cdi_GFP* p = frame->process_GFP_loading(*descriptor);
        kof_cdi_GFP* r = frame->process_GFP_loading(*descriptor);
        EXPECT_EQ(words_of(*p), p_words);
        EXPECT_EQ(p->exp, -3);
        EXPECT_EQ(words_of(*r), std::vector<km_u64>{9});
        frame->loading = false;
        resumed.write();
    }
    // The finished run removes the file and every object file.
    resumed.remove();
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(object_exists(L"kxr_checkpoint1_0_SeriesP.ksf"));
    EXPECT_FALSE(object_exists(L"kxr_checkpoint2_0_R.ksf"));
}

TEST_F(CheckpointNumbers, AdoptingAPooledNameRenamesNothing) {
    kxr_DriverFrame frame(checkpoint, L"kxf_Test_S()");
    frame->set_step(1);
    kof_cdi_GFP p = number_of({1, 2}, 0);
    frame->process_GFP_adopt(L"SeriesP", 0, p);
    checkpoint.write();
    const auto before = snapshot(folders.root());
    // The same id again (a driver that forgot set_step) must not overwrite.
    kof_cdi_GFP other = number_of({3}, 0);
    EXPECT_THROW(frame->process_GFP_adopt(L"SeriesP", 0, other), km_exception);
    EXPECT_EQ(words_of(*checkpoint.pool.begin()->second), (std::vector<km_u64>{1, 2}));
    other.clear();
    EXPECT_EQ(snapshot(folders.root()), before);
}

TEST_F(CheckpointNumbers, ResealedFilesNamingForeignOrImpossibleObjectsAreRefused) {
    {
        kxr_DriverFrame frame(checkpoint, L"kxf_Test_S()");
        frame->set_step(1);
        kof_cdi_GFP p = number_of({1, 2, 3}, 0);
        frame->process_GFP_adopt(L"SeriesP", 0, p);
        checkpoint.write();
    }
    checkpoint.destroy();
    const std::wstring good = read_text(file());
    auto replaced = [&](const std::wstring& from, const std::wstring& to) {
        std::wstring text = good;
        for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        return reseal(text);
    };
    expect_refused(
        {
            {"parent folder", replaced(L"kxr_checkpoint1_0_SeriesP.ksf", L"../x"), "Invalid Checkpoint"},
            {"negative length", replaced(L"    L   :\t3", L"    L   :\t-3"), "Invalid Checkpoint"},
            {"length beyond the area", replaced(L"    L   :\t3", L"    L   :\t99"), "Invalid Checkpoint"},
            {"overflowing position", replaced(L"    T   :\t0", L"    T   :\t99999999999999999999"),
             "Number out of range."},
            {"wrong sign", replaced(L"    sign:\t1", L"    sign:\t7"), "Invalid Checkpoint"},
        },
        [&] {
            kxr_Checkpoint resumed;
            load_resumed(resumed);
            kxr_DriverFrame frame(resumed, L"kxf_Test_S()");
            frame->process_GFP_loading(*descriptor);
        });
}

// The entry of a saved number records the residue of its words modulo
// 2^61 - 1 (worked out here from the words by plain 128-bit arithmetic); a
// file of the earlier form, without it, is refused by its version.
TEST_F(CheckpointNumbers, EntriesRecordTheResidueAndEarlierFormsAreRefused) {
    const std::vector<km_u64> words = {0xFFFF'FFFF'FFFF'FFFF, 5, 1u << 20};
    {
        kxr_DriverFrame frame(checkpoint, L"kxf_Test_S()");
        frame->set_step(1);
        kof_cdi_GFP p = number_of(words, 0);
        frame->process_GFP_adopt(L"SeriesP", 0, p);
        checkpoint.write();
    }
    checkpoint.destroy();
    constexpr unsigned __int128 modulus = (std::uint64_t{1} << 61) - 1;
    unsigned __int128 residue = 0;
    for (auto word = words.rbegin(); word != words.rend(); ++word) residue = ((residue << 64) + *word) % modulus;
    const std::wstring text = read_text(file());
    EXPECT_NE(text.find(L"    sign:\t1\r\n    hash:\t" + std::to_wstring(static_cast<std::uint64_t>(residue)) +
                        L"\r\n"),
              std::wstring::npos);
    EXPECT_NE(text.find(test_version + L" - Checkpoint Format 2\r\n"), std::wstring::npos);

    std::wstring earlier = text;
    const std::wstring form = L" - Checkpoint Format 2";
    earlier.erase(earlier.find(form), form.size());
    const std::size_t hash_line = earlier.find(L"    hash:");
    earlier.erase(hash_line, earlier.find(L'\n', hash_line) + 1 - hash_line);
    expect_refused({{"earlier form", reseal(earlier), "Cannot resume computation. The version does not match."}},
                   [&] {
                       kxr_Checkpoint resumed;
                       load_resumed(resumed);
                   });
}

// A saved number whose words changed on disk (one byte of one member file)
// is refused where it is loaded on resume, and where the next step would go
// on from what the step before read; the stop names the object file and
// leaves every file as it was.
TEST_F(CheckpointNumbers, DamagedSavedNumberIsRefusedOnLoadingAndAtTheNextStep) {
    {
        kxr_DriverFrame frame(checkpoint, L"kxf_Test_S()");
        frame->set_step(1);
        kof_cdi_GFP p = number_of({1, 2, 3, 4, 5, 6, 7, 8}, 0);
        frame->process_GFP_adopt(L"SeriesP", 0, p);
        checkpoint.write();
    }
    checkpoint.destroy();
    // A small number lies in the first stripe, on the first path.
    const fs::path member = fs::path(folders[0]) / "kxr_checkpoint1_0_SeriesP.ksf";
    std::vector<unsigned char> bytes = read_bytes(member);
    ASSERT_FALSE(bytes.empty());
    bytes[0] ^= 0x10;
    write_bytes(member, bytes);
    const auto before = snapshot(folders.root());
    const char* message = "Checksum Mismatch. A saved number of the checkpoint is corrupted.";
    const std::string loading = fatal_output([&] {
        kxr_Checkpoint resumed;
        load_resumed(resumed);
        kxr_DriverFrame frame(resumed, L"kxf_Test_S()");
        frame->process_GFP_loading(*descriptor);
    });
    EXPECT_NE(loading.find(message), std::string::npos) << loading;
    EXPECT_NE(loading.find("kxr_checkpoint1_0_SeriesP.ksf"), std::string::npos) << loading;
    EXPECT_NE(loading.find("start afresh, delete this file"), std::string::npos) << loading;
    EXPECT_EQ(snapshot(folders.root()), before);

    // The same number damaged after it was saved in this run.
    kxr_Checkpoint running;
    running.version = test_version;
    running.folder = work.wstring();
    running.load(false);
    const std::string next_step = fatal_output([&] {
        kxr_DriverFrame frame(running, L"kxf_Test_S()");
        frame->set_step(1);
        kof_cdi_GFP q = number_of({9, 10, 11, 12}, 0);
        frame->process_GFP_adopt(L"SeriesQ", 0, q);
        running.write();
        const fs::path q_member = fs::path(folders[0]) / "kxr_checkpoint1_0_SeriesQ.ksf";
        std::vector<unsigned char> q_bytes = read_bytes(q_member);
        q_bytes[3] ^= 0x01;
        write_bytes(q_member, q_bytes);
        frame->set_step(2);
    });
    EXPECT_NE(next_step.find(message), std::string::npos) << next_step;
    EXPECT_NE(next_step.find("kxr_checkpoint1_0_SeriesQ.ksf"), std::string::npos) << next_step;
}

TEST_F(CheckpointNumbers, FrameOfAnotherDepthIsRefused) {
    {
        std::int64_t step = 0;
        kxg_CPR_frame::push(checkpoint, L"Series_E_Taylor::S_BSR()", step, 0);
        checkpoint.write();
        checkpoint.release_top();
    }
    const std::string out = fatal_output([&] {
        kxr_Checkpoint resumed;
        load_resumed(resumed);
        kxr_DriverFrame frame(resumed, L"Series_E_Taylor::S_BSR()", 1);
    });
    EXPECT_NE(out.find("Depth mismatch - Checkpoint corrupted."), std::string::npos) << out;
}

}  // namespace

namespace {

// A checkpoint that names the swap paths keeps their markers when the
// settings go (an exception that ends the run keeps the checkpoint, and its
// resume looks for them); once the checkpoint is removed they go with their
// paths.
// One computation to a folder: while a checkpoint holds it no other can take
// it, not even in the same process, whatever it is called; the next takes
// it as soon as the holder is gone. A refused start names the folder.
TEST(CheckpointFolderLock, HeldForAsLongAsTheCheckpointLives) {
    const kalvex_test::ScratchDirectory folder;
    auto on_folder = [&](const fs::path& path) {
        auto checkpoint = std::make_unique<kxr_Checkpoint>();
        checkpoint->folder = path.wstring();
        return checkpoint;
    };
    auto first = on_folder(folder.path());
    ASSERT_TRUE(first->hold_folder());
    EXPECT_TRUE(first->hold_folder());
    auto second = on_folder(folder.path() / "." / "");
    EXPECT_FALSE(second->hold_folder());
    const auto refused = kalvex_test::run_in_child("\n", [&] {
        second->refuse_held_folder(false);
        return std::string("returned");
    });
    EXPECT_EQ(refused.exit_status, 1);
    const std::string shown = kalvex_test::strip_colours(refused.output);
    EXPECT_NE(shown.find("Another kalvex is computing in this working folder.\n\nThe working folder\n    " +
                         folder.path().string() + "\n"),
              std::string::npos)
        << shown;
    first.reset();
    EXPECT_TRUE(second->hold_folder());
}

// Folders a UTF-8 user names outside ASCII: the notes show the name, and the
// sweep of orphaned numbers goes through the folder, leaving the user's own
// files alone whatever their names.
TEST(CheckpointFolderNames, OutsideAsciiAreShownAndSwept) {
    const kalvex_test::ScratchDirectory scratch;
    const std::string root = scratch.path().string();
    ASSERT_TRUE(fs::create_directory(root + "/caf\xC3\xA9"));
    ASSERT_TRUE(fs::create_directory(root + "/sw\xC3\xA4p"));
    const std::wstring wide_root(root.begin(), root.end());
    kxr_Checkpoint checkpoint;
    checkpoint.version = test_version;
    checkpoint.folder = wide_root + L"/caf\u00E9";
    const std::wstring note = checkpoint.refusal_note();
    EXPECT_NE(note.find(L"in the folder\n    " + checkpoint.folder + L"\n"), std::wstring::npos);

    const std::wstring orphan = kxr_CPT_object_name(7, 3, L"Q");
    ASSERT_TRUE(kxr_CPT_valid_object_name(orphan));
    const std::string swap = root + "/sw\xC3\xA4p/";
    const std::vector<std::string> kept = {"\xC3\xBC" "brig.txt", "kxr_checkpoint7_3_caf\xC3\xA9.ksf"};
    write_bytes(swap + std::string(orphan.begin(), orphan.end()), {1, 2, 3});
    for (const std::string& name : kept) write_bytes(swap + name, {4});
    checkpoint.sweep_unnamed_objects({wide_root + L"/sw\u00E4p"});
    EXPECT_FALSE(fs::exists(swap + std::string(orphan.begin(), orphan.end())));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(swap + name)) << name;
}

// The sweep of orphaned numbers deletes only what a look that succeeded
// found to be one: a folder named as a saved number stays, and so does
// every file of a folder whose listing fails. (The folder was removed, and
// a listing that failed was no guard where the look went around the swap
// files' door.)
TEST(CheckpointSweep, DeletesOnlyFilesThatALookFound) {
    const kalvex_test::ScratchDirectory scratch;
    const std::string root = scratch.path().string();
    const std::string listed = root + "/listed/";
    const std::string unlisted = root + "/unlisted/";
    ASSERT_TRUE(fs::create_directory(listed));
    ASSERT_TRUE(fs::create_directory(unlisted));
    const std::wstring orphan_name = kxr_CPT_object_name(7, 3, L"Q");
    const std::string orphan(orphan_name.begin(), orphan_name.end());
    const std::wstring folder_name = kxr_CPT_object_name(7, 4, L"Q");
    const std::string folder(folder_name.begin(), folder_name.end());
    write_bytes(listed + orphan, {1, 2, 3});
    ASSERT_TRUE(fs::create_directory(listed + folder));
    write_bytes(unlisted + orphan, {1, 2, 3});
    kalvex_test::FaultIO io;
    io.add({kalvex_test::Call::list, "/unlisted", 0, UINT64_MAX, EIO, false, true});
    kxr_Checkpoint checkpoint;
    checkpoint.version = test_version;
    const std::wstring wide_root(root.begin(), root.end());
    checkpoint.sweep_unnamed_objects({wide_root + L"/listed", wide_root + L"/unlisted"});
    EXPECT_FALSE(fs::exists(listed + orphan));
    EXPECT_TRUE(fs::is_directory(listed + folder));
    EXPECT_TRUE(fs::exists(unlisted + orphan));
    EXPECT_GT(io.fired(0), 0);
}

// The swap settings block of a RAID-3 group over three folders whose first
// path the run flagged as failed, written as a checkpoint writes it; the
// descriptor is gone (its markers left unlocked, as after a stop).
std::wstring settings_with_a_flagged_path(const kalvex_test::Folders& swap) {
    km_R03_rfd descriptor;
    EXPECT_EQ(descriptor.add_group(km_R03_raid3), nullptr);
    for (std::size_t i = 0; i < swap.size(); i++) EXPECT_EQ(descriptor.add_path(0, swap[i]), nullptr);
    descriptor.compute_blocks();
    descriptor.keep_markers(true);
    // Flagged after the computation began: every write of the settings frame
    // writes the block from the descriptor as it stands.
    km_R03_group& group = *descriptor.groups[0];
    group.flag_failed(*group.paths[0]);
    std::wstring frame = L"minIO             :\t1048576\r\n";
    kxr_CPT_write_swap_settings(frame, descriptor, true);
    frame += L"ML                :\t0\r\n";
    return frame;
}

// A resume takes a flagged path back as failed without its folder: gone,
// nothing is made in its place, no marker is asked for; the others' markers
// are taken back as they are.
TEST_F(CheckpointFolder, FlaggedSwapPathComesBackFailedWithoutItsFolder) {
    kalvex_test::Folders swap(kalvex_test::Medium::tmpfs, 3);
    const std::wstring frame = settings_with_a_flagged_path(swap);
    EXPECT_NE(frame.find(L"        failed     :\t1\r\n"), std::wstring::npos);
    EXPECT_NE(frame.find(L"\r\nML                :\t0\r\n"), std::wstring::npos);
    fs::remove_all(fs::path(swap[0]));
    km_R03_rfd resumed;
    const std::size_t block = frame.find(L"Raid-File");
    kxr_CPT_load_swap_settings(frame, block, resumed);
    ASSERT_EQ(resumed.groups.size(), 1u);
    const km_R03_group& group = *resumed.groups[0];
    EXPECT_EQ(group.failed, 1);
    ASSERT_EQ(group.paths.size(), 3u);
    EXPECT_EQ(group.paths[0]->status, km_R03_path_failed);
    EXPECT_EQ(group.paths[0]->dir, swap[0]);
    EXPECT_LT(group.paths[0]->marker, 0);
    EXPECT_FALSE(fs::exists(fs::path(swap[0])));
    for (std::size_t p = 1; p < 3; p++) {
        EXPECT_EQ(group.paths[p]->status, 0) << p;
        EXPECT_GE(group.paths[p]->marker, 0) << p;
    }
}

// The identity of the computation whose checkpoint lies in another working
// folder is the one the resume of that checkpoint reads from its frames; a
// file that is not whole and sealed, or none, shows none, and reading it
// never stops the start that asks.
TEST_F(CheckpointFolder, IdentityInAnotherWorkingFolderIsTheOneItsResumeReads) {
    const wchar_t* started = L"Thu Dec 31 02:45:30 2026";
    const std::string begun = std::string("Thu Dec 31 02:45:30 2026\t0.153\tBegin Computation\r\n");
    checkpoint.load(false);
    std::wstring settings;
    kxr_CPT_section_header(settings, L"Compute Parameters");
    settings += L"constant_id       :\t3\r\nminIO             :\t65536\r\n";
    const std::wstring before_swap = settings;
    kxr_CPT_write_swap_settings(settings, km_R03_rfd(), true);
    checkpoint.push_section(std::move(settings));
    std::wstring runtime;
    kxr_CPT_section_header(runtime, L"Run-Time Parameters");
    kxr_CPT_write_entry(runtime, L"m_time_start      :", started);
    checkpoint.push_section(std::move(runtime));
    std::wstring log;
    kxr_CPT_section_header(log, L"Event Log");
    log += std::wstring(begun.begin(), begun.end());
    checkpoint.push_section(std::move(log));
    checkpoint.write();
    const std::string identity = kxr_CPT_computation_identity(before_swap, started, begun);
    ASSERT_EQ(identity.size(), km_R03_identity_digits);
    kxr_Checkpoint resumed;
    resumed.version = test_version;
    resumed.folder = work.wstring();
    resumed.load(true);
    EXPECT_EQ(resumed.computation_identity(), identity);
    EXPECT_EQ(kxr_CPT_identity_in_folder(work.string()), identity);

    std::vector<unsigned char> bytes = read_bytes(file());
    const std::string begin_in_file = "B\0e\0g\0i\0n\0";
    const auto at = std::search(bytes.begin(), bytes.end(), begin_in_file.begin(), begin_in_file.end());
    ASSERT_NE(at, bytes.end());
    *at = 'b';
    write_bytes(file(), bytes);
    EXPECT_EQ(kxr_CPT_identity_in_folder(work.string()), "");
    bytes.resize(bytes.size() / 2);
    write_bytes(file(), bytes);
    EXPECT_EQ(kxr_CPT_identity_in_folder(work.string()), "");
    fs::remove(file());
    EXPECT_EQ(kxr_CPT_identity_in_folder(work.string()), "");
}

// Saved numbers of a later checkpoint of the computation than the one a
// resume takes up, in a swap folder whose marker carries its identity, show
// that the working folder holds an older copy: the resume stops before
// anything is written in the folder. Numbers one id on beside every number
// the checkpoint names are what a run killed while it wrote its next
// checkpoint leaves, and a marker without an identity shows no computation:
// those folders are taken back.
TEST_F(CheckpointFolder, SavedNumbersOfALaterCheckpointShowAnOlderCopy) {
    const std::string identity(km_R03_identity_digits, 'a');
    struct Row {
        const char* name;
        std::vector<std::string> numbers;  // in the swap folder
        bool carries_identity;
        bool older_copy;
    };
    const Row rows[] = {
        {"two ids on", {"kxr_checkpoint5_0_Q.ksf", "kxr_checkpoint7_0_P.ksf"}, true, true},
        {"one id on, a named number gone", {"kxr_checkpoint6_0_P.ksf"}, true, true},
        {"one id on beside every named number",
         {"kxr_checkpoint4_0_R.ksf", "kxr_checkpoint5_0_Q.ksf", "kxr_checkpoint6_0_P.ksf"},
         true,
         false},
        {"the named numbers alone", {"kxr_checkpoint4_0_R.ksf", "kxr_checkpoint5_0_Q.ksf"}, true, false},
        {"two ids on, no identity in the marker", {"kxr_checkpoint7_0_P.ksf"}, false, false},
    };
    kxr_CPT_Resumed resumed;
    resumed.checkpoint_id = 5;
    resumed.named = {L"kxr_checkpoint4_0_R.ksf", L"kxr_checkpoint5_0_Q.ksf"};
    for (const Row& row : rows) {
        kalvex_test::Folders swap(kalvex_test::Medium::tmpfs, 1);
        std::wstring frame;
        {
            km_R03_rfd descriptor;
            ASSERT_EQ(descriptor.add_group(km_R03_raid0), nullptr);
            ASSERT_EQ(descriptor.add_path(0, swap[0]), nullptr);
            descriptor.compute_blocks();
            if (row.carries_identity) descriptor.identity = identity;
            descriptor.mark_owner((swap.root() / "working").string());
            descriptor.keep_markers(true);
            kxr_CPT_write_swap_settings(frame, descriptor, true);
        }
        frame += L"ML                :\t0\r\n";
        for (const std::string& number : row.numbers) write_bytes(fs::path(swap[0]) / number, {1, 2, 3});
        const fs::path marker = fs::path(swap[0]) / "kxr_SwapPathID.txt";
        const std::vector<unsigned char> marker_before = read_bytes(marker);
        const auto take_back = [&] {
            km_R03_rfd taken;
            taken.identity = identity;
            kxr_CPT_load_swap_settings(frame, 0, taken, nullptr, &resumed);
        };
        if (!row.older_copy) {
            take_back();
            continue;
        }
        const auto before = swap.files();
        const std::string out = fatal_output(take_back);
        EXPECT_NE(out.find("This working folder holds an older copy of this computation's checkpoint:"),
                  std::string::npos)
            << row.name << ": " << out;
        EXPECT_NE(out.find("Resume the computation in the working folder that holds its newer checkpoint."),
                  std::string::npos)
            << row.name << ": " << out;
        EXPECT_EQ(swap.files(), before) << row.name;
        EXPECT_EQ(read_bytes(marker), marker_before) << row.name;
    }
}

// The working folder the markers name holds a checkpoint file whose
// computation cannot be read (no whole, sealed file): it shows neither a
// copy nor another computation, so nothing is advised by its age. The
// resume takes its folders back where every marker carries its identity
// and none shows a later checkpoint of it; otherwise (a marker without an
// identity shows neither) it stops naming that file, with nothing changed
// and no checkpoint file to be deleted. (It once stopped as a copy, advising
// to keep the later checkpoint file and delete the other: its own, where the
// file was another computation's.)
TEST_F(CheckpointFolder, UnreadableCheckpointAtTheNamedWorkingFolderIsJudgedByTheSwapFolders) {
    const std::string identity(km_R03_identity_digits, 'a');
    // The second folder's marker: as this version writes it, the tag alone
    // (as the stop for a missing marker has it written again), or the tag
    // and the working folder (as the previous version wrote it).
    enum class Marker { as_written, tag_alone, earlier_version };
    struct Row {
        const char* name;
        std::vector<std::string> numbers;  // in the first swap folder
        Marker second;
        bool stops;
    };
    const std::vector<std::string> named_numbers = {"kxr_checkpoint4_0_R.ksf", "kxr_checkpoint5_0_Q.ksf"};
    const Row rows[] = {
        {"nothing later", named_numbers, Marker::as_written, false},
        {"a later checkpoint's number", {"kxr_checkpoint5_0_Q.ksf", "kxr_checkpoint7_0_P.ksf"}, Marker::as_written,
         true},
        {"a marker of the tag alone", named_numbers, Marker::tag_alone, true},
        {"a marker of the earlier version", named_numbers, Marker::earlier_version, true},
    };
    // The reader the program sets where it starts, for this test alone.
    struct Reader {
        Reader() { kxr_CPT_register_identity_reader(); }
        ~Reader() { km_R03_set_identity_reader(nullptr); }
    } reader;
    kxr_CPT_Resumed resumed;
    resumed.checkpoint_id = 5;
    resumed.named = {L"kxr_checkpoint4_0_R.ksf", L"kxr_checkpoint5_0_Q.ksf"};
    for (const Row& row : rows) {
        kalvex_test::Folders swap(kalvex_test::Medium::tmpfs, 2);
        const fs::path named = swap.root() / "working";
        fs::create_directory(named);
        const fs::path unreadable = named / "kalvex Checkpoint File.txt";
        write_bytes(unreadable, {0xFF, 0xFE, '=', 0});
        std::wstring frame;
        {
            km_R03_rfd descriptor;
            for (std::size_t g = 0; g < 2; g++) {
                ASSERT_EQ(descriptor.add_group(km_R03_raid0), nullptr);
                ASSERT_EQ(descriptor.add_path(g, swap[g]), nullptr);
            }
            descriptor.compute_blocks();
            descriptor.identity = identity;
            descriptor.mark_owner(named.string());
            descriptor.keep_markers(true);
            kxr_CPT_write_swap_settings(frame, descriptor, true);
        }
        frame += L"ML                :\t0\r\n";
        for (const std::string& number : row.numbers) write_bytes(fs::path(swap[0]) / number, {1, 2, 3});
        const fs::path second_marker = fs::path(swap[1]) / "kxr_SwapPathID.txt";
        if (row.second != Marker::as_written) {
            std::vector<unsigned char> marker = read_bytes(second_marker);
            const auto line = std::find(marker.begin(), marker.end(), '\n');
            marker.erase(marker.begin() + 4, row.second == Marker::tag_alone ? marker.end() : line);
            write_bytes(second_marker, marker);
        }
        const auto take_back = [&] {
            km_R03_rfd taken;
            taken.identity = identity;
            kxr_CPT_load_swap_settings(frame, 0, taken, nullptr, &resumed);
        };
        if (!row.stops) {
            EXPECT_EXIT(
                {
                    std::freopen("/dev/null", "r", stdin);
                    std::freopen("/dev/null", "w", stdout);
                    take_back();
                    std::exit(0);
                },
                ::testing::ExitedWithCode(0), "")
                << row.name;
            continue;
        }
        const auto before = swap.files();
        std::map<fs::path, std::vector<unsigned char>> bytes_before;
        for (const fs::path& file : before) bytes_before[file] = read_bytes(file);
        const std::string out = fatal_output(take_back);
        const std::size_t cause = out.find("holds a checkpoint file whose computation cannot be read:\n");
        EXPECT_NE(cause, std::string::npos) << row.name << ": " << out;
        EXPECT_NE(out.find(unreadable.string() + "\n", cause), std::string::npos) << row.name << ": " << out;
        EXPECT_EQ(out.find("delete"), std::string::npos) << row.name << ": " << out;
        EXPECT_EQ(out.find("Delete"), std::string::npos) << row.name << ": " << out;
        EXPECT_EQ(swap.files(), before) << row.name;
        for (const auto& [file, bytes] : bytes_before) EXPECT_EQ(read_bytes(file), bytes) << row.name << ": " << file;
    }
}

// Flags no run can have saved: a count that is not the flagged paths', more
// flags than the group carries.
TEST_F(CheckpointFolder, SwapSettingsWithFlagsNoRunWroteAreRefused) {
    struct Row {
        const char* name;
        const wchar_t* from;
        const wchar_t* to;
    };
    const Row rows[] = {
        {"count without its flag", L"        Status     :\t-1\r\n", L"        Status     :\t0\r\n"},
        {"flag without its count", L"        failed     :\t1\r\n", L"        failed     :\t0\r\n"},
        {"two flags", L"        failed     :\t1\r\n", L"        failed     :\t2\r\n"},
    };
    for (const Row& row : rows) {
        kalvex_test::Folders swap(kalvex_test::Medium::tmpfs, 3);
        std::wstring frame = settings_with_a_flagged_path(swap);
        const std::size_t at = frame.find(row.from);
        ASSERT_NE(at, std::wstring::npos) << row.name;
        frame.replace(at, std::wcslen(row.from), row.to);
        if (std::string(row.name) == "two flags") {
            const std::wstring second = L"        Status     :\t0\r\n";
            frame.replace(frame.find(second), second.size(), L"        Status     :\t-1\r\n");
        }
        const std::string out = fatal_output([&] {
            km_R03_rfd resumed;
            kxr_CPT_load_swap_settings(frame, frame.find(L"Raid-File"), resumed);
        });
        EXPECT_NE(out.find(kxr_CPT_corrupted_message), std::string::npos) << row.name << ": " << out;
    }
}

// The settings frame is written through its own slot: every write takes
// the swap block from the descriptor as it stands, and a path flagged
// between two checkpoints is in the file at once, the rest of the file as
// last written and sealed again (the seal checked by the independent
// oracle), so that a stop before the next checkpoint keeps the flag.
TEST_F(CheckpointFolder, FlagIsWrittenIntoTheFileAtOnceWithTheRestAsLastWritten) {
    kalvex_test::Folders swap(kalvex_test::Medium::tmpfs, 3);
    km_R03_rfd descriptor;
    ASSERT_EQ(descriptor.add_group(km_R03_raid3), nullptr);
    for (std::size_t i = 0; i < swap.size(); i++) ASSERT_EQ(descriptor.add_path(0, swap[i]), nullptr);
    descriptor.compute_blocks();
    checkpoint.load(false);
    std::wstring before_swap;
    kxr_CPT_section_header(before_swap, L"Compute Parameters");
    kxr_CPT_write_int(before_swap, L"minIO             :", 1'048'576);
    const std::wstring after_swap = L"ML                :\t0\r\n";
    checkpoint.set_settings(before_swap, descriptor, after_swap);
    std::int64_t step = 0;
    kxg_CPR_frame::push(checkpoint, L"kxf_Pi_S()", step, 0);
    checkpoint.write();
    const std::wstring first = read_text(file());
    const std::wstring healthy = L"        failed     :\t0\r\n";
    ASSERT_NE(first.find(healthy), std::wstring::npos);

    // The next step has begun: the frame on the stack is not what the file
    // holds, and the file must not take it before the step's checkpoint.
    checkpoint.frames.back()->text += L"Step:\t1\r\n";
    km_R03_group& group = *descriptor.groups[0];
    group.flag_failed(*group.paths[1]);
    const std::wstring flagged = read_text(file());
    std::wstring expected = first.substr(0, first.rfind(L"Hash:\t"));
    std::wstring block;
    kxr_CPT_write_swap_settings(block, descriptor, true);
    const std::size_t at = expected.find(L"Raid-File 0/3 Settings");
    ASSERT_NE(at, std::wstring::npos);
    expected.replace(at, expected.find(after_swap, at) - at, block);
    EXPECT_EQ(flagged.substr(0, flagged.rfind(L"Hash:\t")), expected);
    EXPECT_NE(flagged.find(L"        failed     :\t1\r\n"), std::wstring::npos);
    EXPECT_EQ(flagged.find(L"Step:\t1\r\nStep:"), std::wstring::npos);
    const std::wstring seal = flagged.substr(flagged.rfind(L"Hash:\t") + 6, 64);
    EXPECT_EQ(std::string(seal.begin(), seal.end()), oracle_hash(file()));
    EXPECT_FALSE(fs::exists(work / "kalvex Checkpoint File (new).txt"));
    descriptor.keep_markers(false);
}

// A block edited by hand is judged whole before anything is announced: the
// stop names what disagrees, and never first says that the computation
// runs on without a path it then refuses. (A path's status edited to failed
// was announced, "... runs on without it", then refused, and every refusal
// said only "Invalid Checkpoint"; so did a path's status that no run writes,
// naming neither the path nor the value.)
TEST_F(CheckpointFolder, SwapSettingsThatDisagreeAreNamedBeforeAnythingIsAnnounced) {
    struct Row {
        const char* name;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> edits;  // first occurrence of each
        const char* named;
        int folder = -1;  // the path whose folder the stop names after the text, if any
    };
    const Row rows[] = {
        {"count without its flag",
         {{L"        Status     :\t-1\r\n", L"        Status     :\t0\r\n"}},
         "group 0 counts 1 failed path (\"failed : 1\"), while none of its paths is flagged failed."},
        {"flag without its count",
         {{L"        failed     :\t1\r\n", L"        failed     :\t0\r\n"}},
         "group 0 counts 0 failed paths (\"failed : 0\"), while its path 0 is flagged failed (\"Status : -1\")."},
        {"two flags",
         {{L"        failed     :\t1\r\n", L"        failed     :\t2\r\n"},
          {L"        Status     :\t0\r\n", L"        Status     :\t-1\r\n"}},
         "group 0 (RAID 3) counts 2 failed paths, where its parity stands in for one path at most."},
        {"status no run writes",
         {{L"        Status     :\t0\r\n", L"        Status     :\t-7\r\n"}},
         "group 0, path 1, has the status -7 (\"Status : -7\"), which no run writes:",
         1},
    };
    for (const Row& row : rows) {
        kalvex_test::Folders swap(kalvex_test::Medium::tmpfs, 3);
        std::wstring frame = settings_with_a_flagged_path(swap);
        for (const auto& [from, to] : row.edits) {
            const std::size_t at = frame.find(from);
            ASSERT_NE(at, std::wstring::npos) << row.name;
            frame.replace(at, std::wcslen(from), to);
        }
        const std::string out = fatal_output([&] {
            km_R03_rfd resumed;
            kxr_CPT_load_swap_settings(frame, frame.find(L"Raid-File"), resumed);
        });
        EXPECT_NE(out.find(std::string("The swap settings of the checkpoint disagree with themselves:\n") + row.named),
                  std::string::npos)
            << row.name << ": " << out;
        if (row.folder >= 0) {
            const std::wstring& dir = swap[static_cast<std::size_t>(row.folder)];
            EXPECT_NE(out.find("\nPath: " + std::string(dir.begin(), dir.end())), std::string::npos)
                << row.name << ": " << out;
        }
        EXPECT_NE(out.find(kxr_CPT_corrupted_message), std::string::npos) << row.name << ": " << out;
        EXPECT_EQ(out.find("runs on without it"), std::string::npos) << row.name << ": " << out;
    }
}

// A group that has gone on without a path already cannot go on without a
// second: a second folder gone stops the resume as before, without the
// failure menu, and an empty one says both ways on (mount the drive, or give
// the computation up).
TEST_F(CheckpointFolder, SecondFolderGoneInADegradedGroupStops) {
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied" : "removed");
        kalvex_test::Folders swap(kalvex_test::Medium::tmpfs, 3);
        const std::wstring frame = settings_with_a_flagged_path(swap);
        fs::remove_all(fs::path(swap[1]));
        if (emptied) fs::create_directory(fs::path(swap[1]));
        const std::string out = fatal_output([&] {
            km_R03_rfd resumed;
            kxr_CPT_load_swap_settings(frame, frame.find(L"Raid-File"), resumed);
        });
        EXPECT_EQ(out.find("A Raid-File operation has failed."), std::string::npos) << out;
        EXPECT_EQ(out.find("runs on without it"), std::string::npos) << out;
        if (emptied) {
            EXPECT_NE(out.find("The marker file of the swap path is missing."), std::string::npos) << out;
            EXPECT_NE(out.find("Its group has gone on without another of its paths\nalready"), std::string::npos)
                << out;
            EXPECT_NE(out.find("the computation cannot resume: delete the checkpoint to start afresh"),
                      std::string::npos)
                << out;
        } else {
            EXPECT_NE(out.find("The folder of the swap path does not exist."), std::string::npos) << out;
        }
    }
}

// The swap settings block of one group over the folders, written as a
// checkpoint writes it, its descriptor gone (markers left unlocked);
// flagged: its first path flagged failed by the run.
std::wstring settings_of_one_group(const kalvex_test::Folders& swap, std::int32_t type, bool flagged) {
    km_R03_rfd descriptor;
    EXPECT_EQ(descriptor.add_group(type), nullptr);
    for (std::size_t i = 0; i < swap.size(); i++) EXPECT_EQ(descriptor.add_path(0, swap[i]), nullptr);
    descriptor.compute_blocks();
    descriptor.keep_markers(true);
    if (flagged) descriptor.groups[0]->flag_failed(*descriptor.groups[0]->paths[0]);
    std::wstring frame = L"minIO             :\t1048576\r\n";
    kxr_CPT_write_swap_settings(frame, descriptor, true);
    frame += L"ML                :\t0\r\n";
    return frame;
}

// Every file below the folder, with its bytes.
std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = read_bytes(entry.path());
        files[entry.path().string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}

// Folders a resume cannot use where their group cannot go on without them:
// two gone in a healthy RAID-3 group (one removed, one empty: each is named,
// and the resume stops before it offers a flag that the stop about the
// second would drop), another computation's drive in a RAID-0 group or in a
// group that already runs without its flagged path (stops saying so and to
// mount the right drive), and a folder gone in such a group (which says why
// no flag is offered). Nothing in any folder is changed, the other
// computation's marker included. (The first once met the failure menu for
// the first folder, then stopped on the second saying that the group "has
// gone on without another of its paths already"; another computation's
// drive was taken as this one's.)
TEST_F(CheckpointFolder, FoldersTheGroupCannotDoWithoutStopBeforeAnyFlag) {
    enum class Change { two_gone, foreign, removed };
    struct Row {
        const char* name;
        std::int32_t type;
        bool degraded;
        Change change;
        std::vector<std::string> said;
    };
    const Row rows[] = {
        {"two gone", km_R03_raid3, false, Change::two_gone,
         {"Swap folders of one group of the unfinished computation cannot be used:\n", "drive1\n",
          "The folder of the swap path does not exist.", "drive2\n", "The folder is empty: most often",
          "Swap folders of one group cannot be used.", "cannot go on without more\nthan one of them",
          "no flag is offered."}},
        {"foreign in RAID 0", km_R03_raid0, false, Change::foreign,
         {"The swap path of the unfinished computation cannot be used:\n", "drive1\n",
          "Its marker belongs to another computation, which can still be resumed from\nits own working folder:\n",
          "The swap path holds another computation's drive.", "Its group holds no parity (RAID 0)",
          "Mount this computation's own drive at the path"}},
        {"foreign in a degraded group", km_R03_raid3, true, Change::foreign,
         {"drive1\n", "Its marker belongs to another computation",
          "The swap path holds another computation's drive.",
          "it runs without its flagged path, which is why no flag is offered",
          "Mount this computation's own drive at the path"}},
        {"removed in a degraded group", km_R03_raid3, true, Change::removed,
         {"The folder of the swap path does not exist.",
          "it runs without its flagged path, which is why no flag is offered",
          "If the folder is on a drive that is not mounted, mount it and start again."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kalvex_test::Folders swap(kalvex_test::Medium::tmpfs, 3);
        const std::wstring frame = settings_of_one_group(swap, row.type, row.degraded);
        const fs::path other = swap.root() / "other computation";
        switch (row.change) {
            case Change::two_gone:
                fs::remove_all(fs::path(swap[1]));
                fs::remove_all(fs::path(swap[2]));
                fs::create_directory(fs::path(swap[2]));
                break;
            case Change::foreign: {
                // Its own drive 1 in this one's place: the same tag, its own
                // working folder, which holds its checkpoint.
                fs::create_directory(other);
                std::ofstream(other / "kalvex Checkpoint File.txt") << "checkpoint";
                fs::remove_all(fs::path(swap[1]));
                fs::create_directory(fs::path(swap[1]));
                std::ofstream(fs::path(swap[1]) / "kxr_SwapPathID.txt", std::ios::binary)
                    << "00\t1\n" << other.string();
                std::ofstream(fs::path(swap[1]) / "kxr_checkpoint2_0_SeriesP.ksf") << "its saved number";
                break;
            }
            case Change::removed: fs::remove_all(fs::path(swap[1])); break;
        }
        const auto before = files_below(swap.root());
        const std::string out = fatal_output([&] {
            km_R03_rfd resumed;
            kxr_CPT_load_swap_settings(frame, frame.find(L"Raid-File"), resumed);
        });
        EXPECT_EQ(out.find("A Raid-File operation has failed."), std::string::npos) << out;
        EXPECT_EQ(out.find("runs on without it"), std::string::npos) << out;
        EXPECT_EQ(out.find("has gone on without another of its paths already"), std::string::npos) << out;
        for (const std::string& said : row.said) EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
        if (row.change == Change::foreign) {
            EXPECT_NE(out.find(other.string() + "\n"), std::string::npos) << out;
        }
        EXPECT_EQ(files_below(swap.root()), before);
    }
}

TEST(SwapPathMarkers, StayOnlyWhileACheckpointNamesThePaths) {
    for (const bool named : {true, false}) {
        kalvex_test::Folders folders(kalvex_test::Medium::tmpfs, 2);
        {
            km_R03_rfd descriptor;
            ASSERT_EQ(descriptor.add_group(km_R03_raid0), nullptr);
            ASSERT_EQ(descriptor.add_path(0, folders[0]), nullptr);
            ASSERT_EQ(descriptor.add_path(0, folders[1]), nullptr);
            descriptor.keep_markers(true);
            if (!named) descriptor.keep_markers(false);
        }
        for (std::size_t i = 0; i < folders.size(); i++) {
            const fs::path marker = fs::path(folders[i]) / km_R03_marker_name;
            EXPECT_EQ(fs::exists(marker), named) << (named ? "named" : "released") << " path " << i;
        }
    }
}

}  // namespace
