// Answers typed in the user's character set, through the real executable: in
// a UTF-8 environment a folder with a letter outside ASCII takes the digits,
// and bytes that are no text at a prompt are refused by that prompt while the
// program goes on; in a Latin-1 environment the folder typed in Latin-1 takes
// them, under the name the user typed, and a run started under UTF-8 resumes
// in its own folders; in the C locale names are UTF-8, and one that is no
// UTF-8 is refused with the reason and the setting that chooses the character
// set. A path refused for a missing folder or a TAB says which, and one
// longer than its question takes, output and swap paths alike, says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/locales.h"
#include "kalvex/testing/program_runner.h"

namespace {

namespace fs = std::filesystem;
using kalvex_test::count_of;
using kalvex_test::Oracle;
using kalvex_test::oracle_digits;
using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::ScratchDirectory;
using kalvex_test::sse3_build;

constexpr std::uint64_t digits = 10'000;

// A path typed with bytes that are no text in the user's character set.
constexpr const char* unreadable_name =
    "Error: Unable to write to path.\n"
    "The name cannot be read in the current character set, which the language\n"
    "settings choose (LANG, or LC_ALL where it is set). Start kalvex with the\n"
    "settings of the character set the name is written in (for instance\n"
    "LANG=C.UTF-8), or give the path of a folder named in this one.\nPath: ";

// One variable of the environment the program starts with, put back after.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvironmentVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Entry 3, Pi by its default algorithm, the digits, then the output folder:
// the folders in turn, each but the last refused.
std::string pi_into(std::initializer_list<fs::path> folders) {
    std::string answers = "3\n3\n" + std::to_string(digits) + "\n6\n";
    for (const fs::path& folder : folders) answers += folder.string() + "\n";
    return answers + "0\n";
}

std::string pi_into(const fs::path& folder) {
    return pi_into({folder});
}

void expect_pi_in(const fs::path& folder, const ProgramRun& run) {
    const std::string expected = oracle_digits(Oracle::pi, 0, 10, digits);
    EXPECT_TRUE(read_file(folder / "Pi - Dec - Chudnovsky.txt") == expected) << "decimal file differs";
    EXPECT_NE(run.shown.find(expected.substr(expected.size() - 10) + "  :  10,000\n"), std::string::npos) << run.shown;
}

// A user whose language settings say UTF-8, as most do.
class Utf8User : public ::testing::Test {
protected:
    ProgramRun run(const std::string& answers) {
        return kalvex_test::run_program(sse3_build, kalvex_test::answers_for(sse3_build, answers), directory_.path(),
                                        {}, std::chrono::seconds(120));
    }
    // A new folder of that name in the scratch folder.
    fs::path folder_named(const std::string& name) const {
        const fs::path folder = directory_.path() / name;
        fs::create_directory(folder);
        return folder;
    }
    // Pi into the folder, which takes the digits with no word against its name.
    void expect_pi_taken_by(const fs::path& folder) {
        const ProgramRun run = this->run(pi_into(folder));
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        EXPECT_EQ(run.shown.find("Error: Unable to write to path."), std::string::npos) << run.shown;
        expect_pi_in(folder, run);
    }
    EnvironmentVariable all_{"LC_ALL", nullptr};
    EnvironmentVariable type_{"LC_CTYPE", nullptr};
    EnvironmentVariable language_{"LANG", "C.UTF-8"};
    ScratchDirectory directory_;
};

// A Latin-1 "é" is no text in UTF-8: at the main menu it gets the range, at
// the path prompt the path's own error, and each question is asked again.
TEST_F(Utf8User, FolderNamedInUtf8TakesTheDigitsAndBytesThatAreNoTextAreRefused) {
    const fs::path folder = folder_named("caf\xc3\xa9");
    const std::string not_text = "caf\xe9";
    const std::string answers = "\xff\n3\n1\n" + pi_into({directory_.path() / not_text, folder});
    const ProgramRun run = this->run(answers);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_EQ(run.shown.find("Standard input cannot be read."), std::string::npos);
    EXPECT_NE(run.shown.find("Error: Please enter a number from 0 to 7.\noption: "), std::string::npos) << run.shown;
    EXPECT_EQ(count_of(run.shown, unreadable_name), 1u) << run.shown;
    EXPECT_FALSE(fs::exists(directory_.path() / not_text));

    const std::string expected = oracle_digits(Oracle::pi, 0, 10, digits);
    EXPECT_TRUE(read_file(folder / "Pi - Dec - Chudnovsky.txt") == expected) << "decimal file differs";
    EXPECT_FALSE(fs::exists(directory_.path() / "Pi - Dec - Chudnovsky.txt"));
    EXPECT_NE(run.shown.find(expected.substr(expected.size() - 10) + "  :  10,000\n"), std::string::npos) << run.shown;
}

// A user whose settings say Latin-1 (ISO-8859-1). No such locale comes with
// the system here: it is built for the test from the system's own sources
// into the scratch folder, and found there through LOCPATH.
class Latin1User : public Utf8User {
protected:
    void SetUp() override {
        const fs::path locales = directory_.path() / "locales";
        fs::create_directory(locales);
        if (!kalvex_test::build_locale(locales, "en_US", "ISO-8859-1", "en_US.ISO-8859-1").empty()) {
            GTEST_SKIP() << "no Latin-1 locale can be built here";
        }
        path_ = std::make_unique<EnvironmentVariable>("LOCPATH", locales.c_str());
    }
    EnvironmentVariable latin1_{"LANG", "en_US.ISO-8859-1"};
    std::unique_ptr<EnvironmentVariable> path_;
};

// "caf\xe9" is "café" in Latin-1: the folder of those very bytes takes the
// digits, and no folder of the UTF-8 name appears (the path once went to the
// file system in UTF-8 whatever the user's character set).
TEST_F(Latin1User, FolderTypedInLatin1TakesTheDigitsUnderThatName) {
    ASSERT_NO_FATAL_FAILURE(expect_pi_taken_by(folder_named("caf\xe9")));
    EXPECT_FALSE(fs::exists(directory_.path() / "caf\xc3\xa9"));
}

// A swap-mode Pi run (the quick RAID-0 configuration over two folders, the
// smallest memory cap) whose digits go to an output folder, and the folder
// it is started in.
struct SwapPiFolders {
    fs::path first, second, output, work;
};

std::string swap_pi_into(const fs::path& first, const fs::path& second, const fs::path& output) {
    return "3\n1\n3\n3\n1000000\n5\n4\n8\n2\n10\n2\n2\n" + first.string() + "\n" + second.string() +
           "\n13\n1\n6\n" + output.string() + "\n0\n";
}

// The folders of such a run, made in the directory: the swap and output
// folders of these names, and "work" to start it in.
SwapPiFolders make_swap_pi_folders(const fs::path& directory, const char* first, const char* second,
                                   const char* output) {
    const SwapPiFolders folders{directory / first, directory / second, directory / output, directory / "work"};
    for (const fs::path& folder : {folders.first, folders.second, folders.output, folders.work}) {
        fs::create_directory(folder);
    }
    return folders;
}

// The run, killed right after its first checkpoint.
void kill_swap_pi_after_its_first_checkpoint(const SwapPiFolders& folders) {
    EnvironmentVariable preload("LD_PRELOAD", KALVEX_KILL_POINTS);
    EnvironmentVariable kill("KALVEX_KILL_AFTER_CHECKPOINT", "1");
    const ProgramRun killed = kalvex_test::run_program(
        sse3_build, kalvex_test::answers_for(sse3_build, swap_pi_into(folders.first, folders.second, folders.output)),
        folders.work, {}, std::chrono::seconds(600));
    ASSERT_EQ(killed.exit_status, -1) << killed.shown;
}

// The next start in the working folder of an unfinished run (ENTER resumes it).
ProgramRun start_again_in(const fs::path& work, const std::string& answers) {
    return kalvex_test::run_program(sse3_build, kalvex_test::answers_for(sse3_build, answers), work, {},
                                    std::chrono::seconds(600));
}

// The resumed run ended with MPFR's digits and left nothing behind.
void expect_swap_pi_finished(const SwapPiFolders& folders) {
    const std::string expected = oracle_digits(Oracle::pi, 0, 10, 1'000'000);
    EXPECT_TRUE(read_file(folders.output / "Pi - Dec - Chudnovsky.txt") == expected) << "decimal file differs";
    EXPECT_FALSE(fs::exists(folders.work / "kalvex Checkpoint File.txt"));
    for (const fs::path& folder : {folders.first, folders.second}) EXPECT_TRUE(fs::is_empty(folder)) << folder;
}

// A run started under UTF-8 and killed right after its first checkpoint
// resumes under Latin-1 in the very folders it was started in: the checkpoint
// names them by their bytes, which the Latin-1 settings read as other letters
// ("swap\xc3\xa9" is "swapÃ©" there) but which name the same folders. (The
// resume once refused the swap folders as without their markers: it looked
// for the Latin-1 bytes of the names' letters.)
TEST_F(Latin1User, ResumesARunStartedUnderUtf8InTheFoldersItWasStartedIn) {
    const SwapPiFolders folders = make_swap_pi_folders(
        directory_.path(), "swap\xc3\xa9", "swap\xc3\xa9 2", "out \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82");
    const fs::path& work = folders.work;
    {
        // The system's own UTF-8 locale, not looked for among the built ones.
        EnvironmentVariable system_locales("LOCPATH", nullptr);
        EnvironmentVariable utf8("LANG", "C.UTF-8");
        ASSERT_NO_FATAL_FAILURE(kill_swap_pi_after_its_first_checkpoint(folders));
        ASSERT_TRUE(fs::exists(work / "kalvex Checkpoint File.txt"));
    }
    const ProgramRun resumed = start_again_in(work, "\n");
    ASSERT_EQ(resumed.exit_status, 0) << resumed.shown;
    EXPECT_NE(resumed.shown.find("An unfinished computation has been found."), std::string::npos) << resumed.shown;
    EXPECT_EQ(resumed.shown.find("cannot be used"), std::string::npos) << resumed.shown;
    expect_swap_pi_finished(folders);
}

// A checkpoint of the version that kept the names of its folders as their
// letters, of a run started under Latin-1 in the folders of the Latin-1
// bytes "swap\xe9-0" and "-1": each "é" one 16-bit unit. This version writes
// the same file for a run started under UTF-8 in folders named
// "swap\xc3\xa9-0" and "-1", whose bytes are then those letters' Latin-1
// ones: that run is killed right after its first checkpoint, and the folders
// renamed. The output folder is named the same way. Answers the folders.
void kill_run_with_folders_named_by_letters(const fs::path& directory, SwapPiFolders& run) {
    run = {directory / "swap\xe9-0", directory / "swap\xe9-1", directory / "out\xe9", directory / "work"};
    const SwapPiFolders utf8_named = make_swap_pi_folders(directory, "swap\xc3\xa9-0", "swap\xc3\xa9-1", "out\xc3\xa9");
    EnvironmentVariable system_locales("LOCPATH", nullptr);
    EnvironmentVariable utf8("LANG", "C.UTF-8");
    ASSERT_NO_FATAL_FAILURE(kill_swap_pi_after_its_first_checkpoint(utf8_named));
    ASSERT_TRUE(fs::exists(run.work / "kalvex Checkpoint File.txt"));
    fs::rename(utf8_named.first, run.first);
    fs::rename(utf8_named.second, run.second);
    fs::rename(utf8_named.output, run.output);
}

// What the resume says of a folder it finds by the letters' bytes.
std::string letters_note(const std::string& what, const std::string& why) {
    return "The checkpoint names this " + what +
           " by the letters of its name, as the\nversion that wrote it did, not by its bytes. The folder that the "
           "letters name\nin the character set they were written in " +
           why + " and is used:\n";
}

// Resumed, the checkpoint's folders are found by the letters' bytes in the
// set they were written in, said with each folder's name in the user's
// character set, and the run ends with MPFR's digits. (The resume once
// refused the swap folders as folders whose marker was missing, to be
// written again; the output folder it took for one that does not exist.)
void expect_resumed_in_the_folders_of_the_letters(const SwapPiFolders& run) {
    const ProgramRun resumed = start_again_in(run.work, "\n");
    ASSERT_EQ(resumed.exit_status, 0) << resumed.shown;
    EXPECT_EQ(resumed.shown.find("cannot be used"), std::string::npos) << resumed.shown;
    for (const fs::path& folder : {run.first, run.second}) {
        EXPECT_NE(resumed.shown.find(letters_note("swap path", "holds the path's marker") + folder.string() + "\n"),
                  std::string::npos)
            << resumed.shown;
    }
    EXPECT_NE(resumed.shown.find(letters_note("output folder", "exists") + run.output.string() + "\n"),
              std::string::npos)
        << resumed.shown;
    expect_swap_pi_finished(run);
}

TEST_F(Latin1User, ResumesACheckpointThatNamesItsFoldersByTheirLetters) {
    SwapPiFolders run;
    ASSERT_NO_FATAL_FAILURE(kill_run_with_folders_named_by_letters(directory_.path(), run));
    expect_resumed_in_the_folders_of_the_letters(run);
}

TEST_F(Utf8User, ResumesACheckpointThatNamesItsFoldersByTheirLetters) {
    SwapPiFolders run;
    ASSERT_NO_FATAL_FAILURE(kill_run_with_folders_named_by_letters(directory_.path(), run));
    expect_resumed_in_the_folders_of_the_letters(run);
}

// A swap folder gone when the run resumes is refused with its name as the
// user's console shows names, in UTF-8 here, and a status that is no
// success. (Its letters were once shown as the low bytes of their numbers,
// which a UTF-8 console cannot read.)
TEST_F(Utf8User, RefusedSwapPathIsNamedInTheUsersCharacterSet) {
    const SwapPiFolders folders = make_swap_pi_folders(directory_.path(), "swap\xc3\xa9-0", "swap\xc3\xa9-1", "out");
    const fs::path& first = folders.first;
    const fs::path& work = folders.work;
    ASSERT_NO_FATAL_FAILURE(kill_swap_pi_after_its_first_checkpoint(folders));
    fs::remove_all(first);
    const ProgramRun refused = start_again_in(work, "\n\n");
    EXPECT_EQ(refused.exit_status, 1) << refused.shown;
    EXPECT_NE(refused.shown.find("The swap path of the unfinished computation cannot be used:\n" + first.string() +
                                 "\n\n\nThe folder of the swap path does not exist."),
              std::string::npos)
        << refused.shown;
    EXPECT_TRUE(fs::exists(work / "kalvex Checkpoint File.txt"));
}

// A user whose settings choose no character set: the C locale. Names are
// taken as UTF-8 there, as most folders are named.
class AsciiUser : public Utf8User {
protected:
    EnvironmentVariable c_{"LANG", "C"};
};

// A folder named in UTF-8 takes the digits; a name whose bytes are no UTF-8
// (a Latin-1 "é") is refused with the reason and the setting that chooses the
// character set, and a folder named in ASCII then takes them. (The C locale
// once refused every name outside ASCII.)
TEST_F(AsciiUser, FolderNamedInUtf8TakesTheDigitsAndOneThatIsNoUtf8IsRefused) {
    ASSERT_NO_FATAL_FAILURE(expect_pi_taken_by(folder_named("caf\xc3\xa9")));

    const fs::path latin1 = folder_named("caf\xe9");
    const fs::path plain = folder_named("cafe");
    const ProgramRun refused = this->run(pi_into({latin1, plain}));
    ASSERT_EQ(refused.exit_status, 0) << refused.shown;
    EXPECT_EQ(count_of(refused.shown, unreadable_name), 1u) << refused.shown;
    EXPECT_FALSE(fs::exists(latin1 / "Pi - Dec - Chudnovsky.txt"));
    expect_pi_in(plain, refused);
}

// The C locale as services, containers and remote logins get it: LC_ALL set,
// which wins over every other setting.
class CLocaleEverywhere : public Utf8User {
protected:
    EnvironmentVariable all_c_{"LC_ALL", "C"};
    EnvironmentVariable c_{"LANG", "C"};
};

// Folders named in UTF-8 take the digits, the letters of several scripts and
// a character beyond 16 bits alike.
TEST_F(CLocaleEverywhere, FoldersNamedInUtf8TakeTheDigits) {
    for (const char* name : {"caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82 out"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(expect_pi_taken_by(folder_named(name)));
    }
}

// The advice for a name that is no text names LC_ALL, the setting that
// chooses the character set here: LANG=C.UTF-8 would change nothing.
TEST_F(CLocaleEverywhere, NameThatIsNoTextIsRefusedNamingTheSettingThatWins) {
    const fs::path latin1 = folder_named("caf\xe9");
    const fs::path plain = folder_named("cafe");
    const ProgramRun run = this->run(pi_into({latin1, plain}));
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_EQ(count_of(run.shown,
                       "Error: Unable to write to path.\n"
                       "The name cannot be read in the current character set, which the language\n"
                       "settings choose (here LC_ALL, which wins over LC_CTYPE and LANG). Start kalvex\n"
                       "with LC_ALL naming the character set the name is written in (for instance\n"
                       "LC_ALL=C.UTF-8), or give the path of a folder named in this one.\nPath: "),
              1u)
        << run.shown;
    expect_pi_in(plain, run);
}

// A folder that is not there, a name holding a TAB (the folder exists), and
// the path of a folder that exists but is longer than the question takes
// are each refused saying which; the answer with the TAB is one answer, not
// two. (The first two once got "Unable to write to path." alone; the long
// path was cut and then called a folder that does not exist, and later its
// refusal still began by calling it a path that cannot be written to.)
TEST_F(Utf8User, PathRefusedForAMissingFolderATabOrItsLengthSaysWhich) {
    const fs::path missing = directory_.path() / "missing";
    const fs::path tabbed = folder_named("with\ttab");
    const fs::path plain = folder_named("plain");
    fs::path too_long = directory_.path();
    while (too_long.string().size() < 1200) too_long /= std::string(200, 'l');
    fs::create_directories(too_long);
    const ProgramRun run = this->run(pi_into({missing, tabbed, too_long, plain}));
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_EQ(count_of(run.shown,
                       "Error: Unable to write to path.\n"
                       "The folder does not exist. Create it first, or give the path of a folder\n"
                       "that exists.\nPath: "),
              1u)
        << run.shown;
    EXPECT_EQ(count_of(run.shown,
                       "Error: Unable to write to path.\n"
                       "The name holds a TAB, which separates the fields of the lines of kalvex's own\n"
                       "files. Give the path of a folder whose name holds none.\nPath: "),
              1u)
        << run.shown;
    EXPECT_EQ(count_of(run.shown,
                       "Error: The path is too long: this question takes at most 1,024 characters. Give a\n"
                       "shorter path to the folder (a link to it, for instance).\nPath: "),
              1u)
        << run.shown;
    // The too long path was never tried: nothing calls it one that cannot be
    // written (the refusal once began so).
    EXPECT_EQ(count_of(run.shown, "Error: Unable to write to path."), 2u) << run.shown;
    EXPECT_TRUE(fs::is_empty(too_long));
    EXPECT_FALSE(fs::exists(missing));
    expect_pi_in(plain, run);
}

// A swap folder that exists but whose path is longer than the swap path
// question takes is refused as too long at each of the three questions that
// read one (the quick RAID 0 and RAID 3 set-ups and the path menu), and the
// folder asked for next takes the run. Nothing calls it not writable: it was
// never tried. (The path was cut without a word and the cut path then called
// not writable; later the refusal still began by calling it not writable.)
TEST_F(Utf8User, SwapPathLongerThanTheQuestionTakesIsRefusedAsTooLong) {
    fs::path too_long = directory_.path();
    while (too_long.string().size() < 1200) too_long /= std::string(200, 'l');
    fs::create_directories(too_long);
    const fs::path first = directory_.path() / "swap-0";
    const fs::path second = directory_.path() / "swap-1";
    const fs::path output = directory_.path() / "out";
    for (const fs::path& folder : {first, second, output}) fs::create_directory(folder);
    const std::string refused =
        "The path is too long: this question takes at most 1,023 characters. Give a\n"
        "shorter path to the folder (a link to it, for instance).";
    struct Row {
        const char* name;
        std::string swap_answers;  // from the swap menu's choice to its settings shown again
        std::string asked_next;    // what follows the refusal
    };
    const std::string paths = too_long.string() + "\n" + first.string() + "\n" + second.string() + "\n";
    const std::string expected = oracle_digits(Oracle::pi, 0, 10, 1'000'000);
    const Row rows[] = {
        {"quick RAID 0", "2\n2\n" + paths, "\n\nPath  0:  "},
        {"quick RAID 3", "3\n2\n" + paths, "\n\nPath 0:  "},
        {"path menu", "4\n0\n5\n0\n" + too_long.string() + "\n\n5\n0\n" + first.string() + "\n0\n",
         "\n\nPress ENTER to continue . . ."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(output / "Pi - Dec - Chudnovsky.txt");
        const std::string answers = "3\n1\n3\n3\n1000000\n5\n4\n8\n2\n10\n" + row.swap_answers + "13\n1\n6\n" +
                                    output.string() + "\n0\n";
        const ProgramRun run = this->run(answers);
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        EXPECT_EQ(count_of(run.shown, refused), 1u) << run.shown;
        EXPECT_NE(run.shown.find(refused + row.asked_next), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("This path is not writable."), std::string::npos) << run.shown;
        EXPECT_TRUE(fs::is_empty(too_long));
        EXPECT_TRUE(read_file(output / "Pi - Dec - Chudnovsky.txt") == expected) << "decimal file differs";
    }
}

}  // namespace
