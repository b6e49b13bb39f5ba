// The validation file: its seal, its user-name line, its layout, and the
// Benchmark Validator (main-menu entry 4) reading files the program wrote.
#include "kalvex/runtime/front/validation_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kalvex/runtime/base/text.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/preload_settings.h"
#include "kalvex/testing/program_runner.h"

namespace {

using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::run_program;
using kalvex_test::ScratchDirectory;
using kalvex_test::write_file;

std::uint32_t pattern(float seconds) {
    return std::bit_cast<std::uint32_t>(seconds);
}

TEST(Seal, OpensToTheSealedTimesWhateverTheSalt) {
    const std::uint64_t digest[4] = {0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x1111222233334444ULL,
                                     0x5555666677778888ULL};
    const struct {
        std::uint64_t salt1, salt2;
        float computation, total;
    } rows[] = {
        {0, 0, 1.5f, 2.25f},
        {0x0fffffffffffffffULL, 1, 1234.567f, 1300.0f},
        {0xffffffffffffffffULL, 0xa5a5a5a5a5a5a5a5ULL, 0.001f, 0.012f},
    };
    for (const auto& row : rows) {
        const std::string checksum = kxr_seal(digest, row.salt1, row.salt2, pattern(row.computation), pattern(row.total));
        ASSERT_EQ(checksum.size(), 64u);
        EXPECT_EQ(checksum.find_first_not_of("0123456789abcdef"), std::string::npos) << checksum;
        float computation = 0, total = 0;
        ASSERT_TRUE(kxr_unseal(checksum, digest, computation, total)) << checksum;
        EXPECT_EQ(computation, row.computation);
        EXPECT_EQ(total, row.total);
    }
}

TEST(Seal, AnotherTextOrAnUpperCaseChecksumFails) {
    const std::uint64_t digest[4] = {1, 2, 3, 4};
    const std::string checksum = kxr_seal(digest, 77, 99, pattern(3.0f), pattern(4.0f));
    float computation = 0, total = 0;
    const std::uint64_t other[4] = {1, 2, 3, 5 + (std::uint64_t{1} << 40)};
    EXPECT_FALSE(kxr_unseal(checksum, other, computation, total));
    std::string upper = checksum;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_NE(upper, checksum);
    EXPECT_FALSE(kxr_unseal(upper, digest, computation, total));
}

// A fixed sequence of 64-bit draws (xorshift), so that every run of a test
// checks the same salts and times.
struct Draws {
    std::uint64_t state;
    std::uint64_t operator()() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// Every seal the writer can make opens, whatever its salts and times: the
// checks of the reader hold for all of them.
TEST(Seal, EverySaltAndTimeTheWriterDrawsOpens) {
    Draws next{0x9e3779b97f4a7c15ULL};
    for (int k = 0; k < 2000; k++) {
        const std::uint64_t digest[4] = {next(), next(), next(), next()};
        const std::uint32_t computation = static_cast<std::uint32_t>(next());
        const std::uint32_t total = static_cast<std::uint32_t>(next());
        const std::string checksum = kxr_seal(digest, next(), next(), computation, total);
        float computation_seconds = 0, total_seconds = 0;
        ASSERT_TRUE(kxr_unseal(checksum, digest, computation_seconds, total_seconds)) << checksum;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(computation_seconds), computation);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(total_seconds), total);
    }
}

// Each half of the checksum carries one time, so each half is checked: any
// character changed to any other, anywhere, or a checksum cut or lengthened,
// opens no seal. The digests are those of texts and the salts drawn as the
// writer draws them: the seal's check is its 2 x 32 bits that must come back
// zero, which a change misses only by chance (about 2^-28 for each change).
TEST(Seal, AnyChangedCharacterFails) {
    Draws next{0x2545f4914f6cdd1dULL};
    const struct {
        const char16_t* text;
        float computation, total;
    } seals[] = {
        {u"\uFEFFValidation Version:    1.2\r\n----", 3.0f, 4.0f},
        {u"\uFEFFComputation Time:      1234.567 seconds\r\n----", 1234.567f, 1300.0f},
        {u"\uFEFF----", 0.001f, 0.012f},
    };
    const std::string digits = "0123456789abcdef";
    for (const auto& seal : seals) {
        std::uint64_t digest[4];
        kxr_seal_digest(seal.text, digest);
        const std::string checksum = kxr_seal(digest, next(), next(), pattern(seal.computation), pattern(seal.total));
        float computation = 0, total = 0;
        ASSERT_TRUE(kxr_unseal(checksum, digest, computation, total));
        for (std::size_t at = 0; at < checksum.size(); at++) {
            for (char other : digits + "ABCDEFg /\r") {
                if (other == checksum[at]) continue;
                std::string changed = checksum;
                changed[at] = other;
                EXPECT_FALSE(kxr_unseal(changed, digest, computation, total))
                    << checksum << " with " << other << " at " << at;
            }
        }
        for (std::size_t length : {0, 1, 16, 32, 48, 62, 63}) {
            EXPECT_FALSE(kxr_unseal(checksum.substr(0, length), digest, computation, total)) << length;
        }
        EXPECT_FALSE(kxr_unseal(checksum + "0", digest, computation, total));
    }
}

TEST(UserName, TakenFromTheLabelOnALaterLine) {
    const struct {
        const char* name;
        const char16_t* file;
        const wchar_t* line;
    } rows[] = {
        {"label on the first line", u"Username: Alice\r\n", L"Invalid Username"},
        {"after a comment line", u"# comment\r\nUsername: Alice Smith\r\nmore", L"Alice Smith"},
        {"name ends the file", u"x\nUsername:Bob", L"Bob"},
        {"colon disarms the label", u"x\nUser:name Bob\r\n", L"Invalid Username"},
        {"nothing after the label", u"x\nUsername:   \r\n", L"Invalid Username"},
        {"control character in the name", u"x\nUsername: A\tB\r\n", L"Invalid Username"},
        {"no label", u"x\nnothing here\r\n", L"Invalid Username"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kxr_ValidationFile::user_name(row.file), row.line);
    }
    EXPECT_EQ(kxr_ValidationFile::user_name(u"x\nUsername: " + std::u16string(1000, u'a')),
              std::wstring(1000, L'a'));
    EXPECT_EQ(kxr_ValidationFile::user_name(u"x\nUsername: " + std::u16string(1001, u'a')), L"Invalid Username");
}

// A computation record as the driver leaves it, for the layout checks.
kxr_Computation finished_computation(std::uint64_t dec) {
    kxr_Computation c;
    c.name_short = "Pi";
    c.name = "Pi";
    c.algorithm_name = "Chudnovsky Formula";
    c.dec = dec;
    c.hex = 0;
    c.threads = 2;
    c.stopwatch.m_bench_wall_time = 12.5;
    c.total_time = 13.25;
    for (std::uint64_t i = 0; i < 100; i++) c.files.last_digits[i] = static_cast<char>('0' + i % 10);
    c.event_log.open(nullptr);
    return c;
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) out += static_cast<char>(unit);
    return out;
}

TEST(ValidationText, LastDigitLinesEndWithTheirPositions) {
    const struct {
        std::uint64_t dec;
        const char* lines;
    } rows[] = {
        {75,
         "Last Digits:\r\n"
         "0123456789 0123456789 0123456789 0123456789 0123456789  :  50\r\n"
         "0123456789 0123456789 01234\r\n\r\nDec Counts:"},
        {1'000'000,
         "Last Digits:\r\n"
         "0123456789 0123456789 0123456789 0123456789 0123456789  :  999,950\r\n"
         "0123456789 0123456789 0123456789 0123456789 0123456789  :  1,000,000\r\n\r\nDec Counts:"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dec);
        kxr_Computation computation = finished_computation(row.dec);
        kxr_ValidationFile file;
        file.build(computation, true);
        computation.event_log.close();
        const std::string text = narrow(file.text);
        EXPECT_EQ(file.text[0], u'\xFEFF');
        EXPECT_NE(text.find(row.lines), std::string::npos) << text;
        EXPECT_NE(text.find("Computation Time:      12.500 seconds\r\n"), std::string::npos);
        EXPECT_NE(text.find("Hexadecimal Digits:    Disabled\r\n"), std::string::npos);
        EXPECT_EQ(text.find("Hex Counts"), std::string::npos);
    }
}

TEST(ValidationText, ResumedRunSaysSoAndSealsTheTimes) {
    kxr_Computation computation = finished_computation(1000);
    kxr_ValidationFile file;
    file.build(computation, false);
    computation.event_log.close();
    const std::string text = narrow(file.text);
    EXPECT_NE(text.find("Total Time:            13.250 seconds (since last checkpoint)\r\n"), std::string::npos);
    EXPECT_NE(text.find("Timer Sanity Check:        Disabled due to checkpoint restart\r\n"), std::string::npos);
    const std::size_t end = text.find("\r\n----") + 6;
    const std::size_t checksum = text.find("Checksum:   ");
    ASSERT_NE(checksum, std::string::npos);
    EXPECT_EQ(text.substr(end, checksum - end), "\r\n\r\n");
    std::uint64_t digest[4];
    kxr_seal_digest(file.text.substr(0, end), digest);
    float computation_seconds = 0, total_seconds = 0;
    ASSERT_TRUE(kxr_unseal(text.substr(checksum + 12, 64), digest, computation_seconds, total_seconds));
    EXPECT_EQ(computation_seconds, 12.5f);
    EXPECT_EQ(total_seconds, 13.25f);
}

// The validator run by the executable on files it wrote.
class Validator : public ::testing::Test {
protected:
    void SetUp() override {
        const ProgramRun run = run_program(kalvex_test::sse3_build,
                                           kalvex_test::answers_for(kalvex_test::sse3_build, "3\n3\n1000\n0\n"),
                                           directory_.path());
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        original_ = read_file(path());
        ASSERT_GT(original_.size(), 1000u);
    }
    std::filesystem::path path() const { return directory_.path() / "Validation - Pi - 1,000.txt"; }
    ProgramRun validate(const std::string& answer) {
        return run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "4\n" + answer + "\n"),
                           directory_.path());
    }
    // Replaces the first occurrence of an ASCII text in the UTF-16 file.
    std::string edited(const std::string& from, const std::string& to) const {
        const auto utf16 = [](const std::string& s) {
            std::string out;
            for (char c : s) {
                out += c;
                out += '\0';
            }
            return out;
        };
        std::string text = original_;
        const std::size_t at = text.find(utf16(from));
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, 2 * from.size(), utf16(to));
        return text;
    }
    ScratchDirectory directory_;
    std::string original_;
};

const char* const tampered = "Validation Failed - File is either invalid or has been tampered with.";

TEST_F(Validator, AcceptsTheFileAndShowsItsTimes) {
    for (const char* answer : {"Validation - Pi - 1,000", "Validation - Pi - 1,000.txt"}) {
        SCOPED_TRACE(answer);
        const ProgramRun run = validate(answer);
        EXPECT_EQ(run.exit_status, 0) << run.shown;
        EXPECT_NE(run.shown.find("Version 1.0.0 Validation\n\n\nValidation Passed!\n\nComputation Time: "),
                  std::string::npos)
            << run.shown;
        EXPECT_NE(run.shown.find("Total Time:       "), std::string::npos);
    }
}

TEST_F(Validator, OneChangedCharacterFails) {
    const std::size_t at = original_.find(std::string("C\0o\0m\0p\0u\0t\0a\0t\0i\0o\0n\0 \0T\0i\0m\0e\0:", 34));
    ASSERT_NE(at, std::string::npos);
    std::string text = original_;
    // The first digit of the computation time, 23 characters after the label.
    char& digit = text[at + 2 * 23];
    digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
    write_file(path(), text);
    const ProgramRun run = validate("Validation - Pi - 1,000");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.shown.find(tampered), std::string::npos) << run.shown;
}

// The validator on the file the program wrote, its checksum changed: one
// character at each position, a character outside ASCII with the same low
// byte, cut short, lengthened. Each fails and shows no time.
TEST_F(Validator, AChangedChecksumFailsWhereverItIsChanged) {
    const std::size_t label = original_.find(std::string("C\0h\0e\0c\0k\0s\0u\0m\0:\0 \0 \0 \0", 24));
    ASSERT_NE(label, std::string::npos);
    const std::size_t first = label + 24;
    const std::size_t line_end = original_.find(std::string("\r\0\n\0", 4), first);
    ASSERT_EQ(line_end, first + 2 * 64);
    struct Change {
        std::string name;
        std::string file;
        const char* message = tampered;
    };
    std::vector<Change> changes;
    const std::string digits = "0123456789abcdef";
    for (std::size_t at = 0; at < 64; at++) {
        std::string file = original_;
        char& c = file[first + 2 * at];
        c = digits[(digits.find(c) + 1) % 16];
        changes.push_back({"character " + std::to_string(at), file});
    }
    for (std::size_t at : {0, 40, 63}) {
        std::string file = original_;
        file[first + 2 * at + 1] = '\1';
        changes.push_back({"unit outside ASCII at " + std::to_string(at), file});
    }
    // Cut by one or two characters, the line end fills the 64; shorter, the
    // file ends before them.
    for (std::size_t length : {0, 1, 32, 61, 62, 63}) {
        std::string file = original_;
        file.erase(first + 2 * length, 2 * (64 - length));
        changes.push_back({"cut to " + std::to_string(length), file, length >= 62 ? tampered : "Invalid File"});
    }
    changes.push_back({"lengthened", std::string(original_).insert(line_end, std::string("0\0", 2))});
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        write_file(path(), change.file);
        const ProgramRun run = validate("Validation - Pi - 1,000");
        EXPECT_EQ(run.exit_status, 1) << run.shown;
        EXPECT_NE(run.shown.find(change.message), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("Validation Passed!"), std::string::npos);
        EXPECT_EQ(run.shown.find("Total Time:       "), std::string::npos);
    }
}

TEST_F(Validator, TextAfterTheChecksumDoesNotMatter) {
    write_file(path(), original_ + std::string("x\0y\0", 4));
    const ProgramRun run = validate("Validation - Pi - 1,000");
    EXPECT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Validation Passed!"), std::string::npos);
}

TEST_F(Validator, VersionsOtherThanOursStopBeforeTheSeal) {
    const struct {
        const char* version;
        const char* message;
    } rows[] = {
        {"1.1", "This validation file version is too old."},
        {"1.3", "This validation file version is too new."},
        // Same version: the check passes, the edited text then fails the seal.
        {"1.20", tampered},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        write_file(path(), edited("Validation Version:    1.2", std::string("Validation Version:    ") + row.version));
        const ProgramRun run = validate("Validation - Pi - 1,000");
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_NE(run.shown.find(row.message), std::string::npos) << run.shown;
    }
}

TEST_F(Validator, NotUtf16IsRefused) {
    // The same text in single bytes.
    std::string bytes;
    for (std::size_t i = 2; i < original_.size(); i += 2) bytes += original_[i];
    write_file(path(), bytes);
    const ProgramRun run = validate("Validation - Pi - 1,000");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.shown.find("Please re-save this validation file in UTF-16."), std::string::npos) << run.shown;
}

// A file the validator cannot check is refused with what is wrong with it:
// UTF-16 in the other byte order, UTF-16 without its byte-order mark, line
// ends turned into LF, no file at the path. (They were asked to be re-saved
// in UTF-16, called invalid, and re-attempted after ENTER as a file that
// could not be opened or created.)
TEST_F(Validator, SaysWhatIsWrongWithAFileItCannotCheck) {
    ASSERT_EQ(original_.substr(0, 2), "\xff\xfe");
    const std::string without_mark = original_.substr(2);
    std::string big_endian = original_;
    for (std::size_t i = 0; i + 1 < big_endian.size(); i += 2) std::swap(big_endian[i], big_endian[i + 1]);
    std::string line_feeds;
    for (std::size_t i = 0; i + 1 < original_.size(); i += 2) {
        if (original_[i] != '\r' || original_[i + 1] != '\0') line_feeds += original_.substr(i, 2);
    }
    const struct {
        const char* name;
        const std::string* file;  // null: no file at the path
        const char* answer;
        std::string message;
    } rows[] = {
        {"big-endian", &big_endian, "Validation - Pi - 1,000",
         "This validation file is UTF-16 big-endian. Please re-save it in UTF-16 little-endian."},
        {"without its mark", &without_mark, "Validation - Pi - 1,000",
         "This validation file is UTF-16 without its byte-order mark. Please re-save it in\n"
         "UTF-16 with its byte-order mark."},
        {"line feeds", &line_feeds, "Validation - Pi - 1,000",
         "The lines of this validation file end in LF alone, where the program ends them in CR LF\n"
         "(as a transfer in text mode leaves them). Please copy the file as it was written."},
        {"no file", nullptr, "Validation - Pi - 2,000",
         "No file exists at this path:\nValidation - Pi - 2,000.txt\n"},
        {"no folder", nullptr, "missing/Validation - Pi - 1,000.txt",
         "No file exists at this path:\nmissing/Validation - Pi - 1,000.txt\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        write_file(path(), row.file != nullptr ? *row.file : original_);
        const ProgramRun run = validate(row.answer);
        EXPECT_EQ(run.exit_status, 1) << run.shown;
        EXPECT_NE(run.shown.find(row.message), std::string::npos) << run.shown;
        for (const char* other : {"Please re-save this validation file in UTF-16.", "Invalid File", "Re-attempting"}) {
            EXPECT_EQ(run.shown.find(other), std::string::npos) << run.shown;
        }
    }
}

// A file whose path is longer than the question takes is refused as such,
// not cut and then called a path where no file exists.
TEST_F(Validator, PathLongerThanTheQuestionTakesIsRefusedAsTooLong) {
    std::filesystem::path folder = directory_.path();
    while (folder.string().size() < 1100) folder /= std::string(200, 'v');
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / path().filename();
    write_file(file, original_);
    const ProgramRun run = validate(file.string());
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find("The path is too long: this question takes at most 1,019 characters. Give a\n"
                             "shorter path to the file (a link to it, for instance)."),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("No file exists at this path"), std::string::npos) << run.shown;
}

TEST_F(Validator, FileWithoutTheDashLineIsInvalid) {
    write_file(path(), original_.substr(0, original_.find(std::string("-\0-\0-\0-\0", 8))));
    const ProgramRun run = validate("Validation - Pi - 1,000");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.shown.find("Invalid File"), std::string::npos) << run.shown;
}

// The write of the validation file changed on its way to the disk (the
// preloaded front/tests/changed_write): one bit of it flipped, 28 bytes
// inverted, only its first half stored or nothing stored, each reported as a
// whole write. The file is read back before it takes its name: written once
// more, it holds the run's text, which the validator accepts and whose last
// digits are MPFR's; changed again, the run stops naming it, and no file
// stands under its name. (It used to be named "Result File" with status 0,
// and the validator then refused it.)
struct ChangedWrite {
    const char* label;
    const char* kind;  // null: 28 bytes inverted
    bool every;        // the second writing changed too
};

const ChangedWrite changed_writes[] = {
    {"Bit", "bit", false},         {"Inverted", nullptr, false}, {"Short", "short", false},
    {"Lost", "lost", false},       {"BitEvery", "bit", true},    {"LostEvery", "lost", true},
};

// The "Last Digits:" lines of Pi at 1,000 digits, from MPFR: positions 901 to
// 1,000 in groups of ten, each line ending with the position of its last.
std::string pi_last_digit_lines() {
    const std::string pi = kalvex_test::oracle_digits(kalvex_test::Oracle::pi, 0, 10, 1000);
    const std::string digits = pi.substr(pi.find('.') + 1);
    std::string lines;
    for (std::size_t line = 900; line < 1000; line += 50) {
        for (std::size_t group = 0; group < 5; group++) lines += digits.substr(line + 10 * group, 10) + " ";
        lines += " :  " + (line == 900 ? std::string("950") : std::string("1,000")) + "\r\n";
    }
    return lines;
}

std::string narrow_units(const std::string& utf16) {
    std::string text;
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) text += utf16[i];
    return text;
}

// The validation file of the run stands under its name, holds MPFR's last
// digits of Pi and is accepted by the validator.
void expect_pi_validation_file_accepted(const ScratchDirectory& work, const std::string& name, const ProgramRun& run) {
    ASSERT_TRUE(std::filesystem::exists(work.path() / name)) << run.shown;
    EXPECT_NE(narrow_units(read_file(work.path() / name)).find("Last Digits:\r\n" + pi_last_digit_lines()),
              std::string::npos);
    const ProgramRun check = run_program(
        kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "4\n" + name + "\n"), work.path());
    EXPECT_EQ(check.exit_status, 0) << check.shown;
    EXPECT_NE(check.shown.find("Validation Passed!"), std::string::npos) << check.shown;
}

class ChangedValidationWrite : public ::testing::TestWithParam<ChangedWrite> {};

TEST_P(ChangedValidationWrite, IsReadBackAndWrittenAgainOrStops) {
    const ChangedWrite& row = GetParam();
    ScratchDirectory work;
    const std::string name = "Validation - Pi - 1,000.txt";
    ProgramRun run;
    {
        std::vector<std::pair<const char*, std::string>> settings{{"KALVEX_CHANGED_WRITE", "1"},
                                                                  {"KALVEX_CHANGED_WRITE_STEM", name}};
        if (row.kind != nullptr) settings.emplace_back("KALVEX_CHANGED_WRITE_KIND", row.kind);
        if (row.every) settings.emplace_back("KALVEX_CHANGED_WRITE_EVERY", "1");
        const kalvex_test::PreloadSettings preload(KALVEX_CHANGED_WRITE, std::move(settings));
        run = run_program(kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, "3\n3\n1000\n0\n"),
                          work.path());
    }
    const std::string rewritten = "The validation file read back from the disk does not hold the text written:\n" +
                                  name + "\nIt was deleted and is written again.\n";
    const std::size_t said = run.shown.find(rewritten);
    EXPECT_NE(said, std::string::npos) << run.shown;
    EXPECT_FALSE(std::filesystem::exists(work.path() / (name + ".unfinished")));
    if (!row.every) {
        EXPECT_EQ(run.exit_status, 0) << run.shown;
        EXPECT_GT(run.shown.find("Result File: " + name), said) << run.shown;
        expect_pi_validation_file_accepted(work, name, run);
        return;
    }
    EXPECT_EQ(run.exit_status, 1) << run.shown;
    EXPECT_NE(run.shown.find("Written again, the validation file still does not hold the text written\n"
                             "when it is read back from the disk:\n" +
                             name + "\n"),
              std::string::npos)
        << run.shown;
    EXPECT_NE(run.shown.find("Validation File Mismatch: the disk does not keep the validation file written to it."),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("Result File: "), std::string::npos) << run.shown;
    EXPECT_FALSE(std::filesystem::exists(work.path() / name));
    // The digit files, checked before, stay, and the stop says so.
    EXPECT_NE(run.shown.find("These digit files, whose digits were checked before, stay:\n"), std::string::npos)
        << run.shown;
    EXPECT_TRUE(std::filesystem::exists(work.path() / "Pi - Dec - Chudnovsky.txt"));
}

INSTANTIATE_TEST_SUITE_P(ValidationFile, ChangedValidationWrite, ::testing::ValuesIn(changed_writes),
                         [](const ::testing::TestParamInfo<ChangedWrite>& info) { return info.param.label; });

// The write of the validation file fails as on a full disk (the preloaded
// changed_write): the failure is shown with its reason and the file, nothing
// stays under either name, and after ENTER the file is written again, as a
// digit file's failed write is: named, with MPFR's last digits, and accepted
// by the validator. (The run once stopped with "Unable to write to file." and
// the run's proof was lost.)
TEST(FailedValidationWrite, IsWrittenAgainAfterEnter) {
    ScratchDirectory work;
    const std::string name = "Validation - Pi - 1,000.txt";
    ProgramRun run;
    {
        const kalvex_test::PreloadSettings preload(
            KALVEX_CHANGED_WRITE,
            {{"KALVEX_CHANGED_WRITE", "1"}, {"KALVEX_CHANGED_WRITE_STEM", name}, {"KALVEX_CHANGED_WRITE_KIND", "full"}});
        run = run_program(kalvex_test::sse3_build,
                          kalvex_test::answers_for(kalvex_test::sse3_build, "3\n3\n1000\n0\n\n"), work.path());
    }
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    const std::size_t failed =
        run.shown.find("Error Code: 28\nError writing to file.\nDisk is Full\n"
                       "The unfinished validation file was deleted: it was not kept under this name.\n" +
                       name + "\n\nRe-attempting...\n");
    ASSERT_NE(failed, std::string::npos) << run.shown;
    EXPECT_GT(run.shown.find("Result File: " + name), failed) << run.shown;
    EXPECT_FALSE(std::filesystem::exists(work.path() / (name + ".unfinished")));
    expect_pi_validation_file_accepted(work, name, run);
}

}  // namespace
