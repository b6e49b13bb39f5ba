// The folder of oracle texts the test processes of one build tree share: a
// text is worked out once and read by every later process, a damaged file is
// worked out again, and processes that ask at the same time wait for the one
// that works it out. Every text is held to MPFR's own, worked out afresh.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/oracle_cache.h"

namespace oracle_cache_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::Oracle;
using kalvex_test::oracle_cached;
using kalvex_test::oracle_digits_of_mpfr;
using kalvex_test::read_file;
using kalvex_test::ScratchDirectory;
using kalvex_test::write_file;

constexpr std::uint64_t oracle_cache_digits = 20'000;
const std::string oracle_cache_key = "euler-0-base10-20000";

std::string oracle_cache_mpfr_text() {
    static const std::string text = oracle_digits_of_mpfr(Oracle::euler, 0, 10, oracle_cache_digits);
    return text;
}

int oracle_cache_computations(const fs::path& folder) {
    const std::string log = read_file(folder / "computed.log");
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

// The cached text of the key; every computation adds a line to the folder's
// log, whichever process made it. A computation that waits for company stays
// on until a second one has begun, or a second has passed: two processes that
// both get past the lock then both compute, however far apart they started.
std::string oracle_cache_ask(const fs::path& folder, bool wait_for_company = false) {
    return oracle_cached(folder, oracle_cache_key, [&] {
        std::ofstream(folder / "computed.log", std::ios::app) << getpid() << "\n";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (wait_for_company && oracle_cache_computations(folder) < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return oracle_digits_of_mpfr(Oracle::euler, 0, 10, oracle_cache_digits);
    });
}

TEST(OracleCache, AValueWrittenOnceIsReadByALaterProcess) {
    ScratchDirectory scratch;
    const fs::path folder = scratch.path() / "cache";
    EXPECT_TRUE(oracle_cache_ask(folder) == oracle_cache_mpfr_text());
    ASSERT_EQ(oracle_cache_computations(folder), 1);
    const kalvex_test::ChildRun reader = kalvex_test::run_in_child("", [&] { return oracle_cache_ask(folder); });
    EXPECT_EQ(reader.exit_status, 0);
    EXPECT_TRUE(reader.result == oracle_cache_mpfr_text()) << "the second reader's text differs from MPFR's";
    EXPECT_EQ(oracle_cache_computations(folder), 1) << "the second reader worked the text out again";
}

// Damage done to a whole record of the key.
struct OracleCacheDamage {
    const char* label;
    std::function<std::string(const std::string& record)> damaged;
};

const OracleCacheDamage oracle_cache_damages[] = {
    {"last digit cut", [](const std::string& r) { return r.substr(0, r.size() - 1); }},
    {"cut in half", [](const std::string& r) { return r.substr(0, r.size() / 2); }},
    {"cut inside the length line", [](const std::string& r) { return r.substr(0, oracle_cache_key.size() + 3); }},
    {"empty", [](const std::string&) { return std::string(); }},
    {"a digit changed",
     [](const std::string& r) {
         std::string d = r;
         char& digit = d[d.size() - oracle_cache_digits / 2];
         digit = digit == '7' ? '8' : '7';
         return d;
     }},
    {"two digits swapped",
     [](const std::string& r) {
         // Length kept, so only the hash can tell.
         std::string d = r;
         const std::size_t at = d.size() - 100;
         std::size_t other = at + 1;
         while (d[other] == d[at]) other++;
         std::swap(d[at], d[other]);
         return d;
     }},
    {"bytes after the text", [](const std::string& r) { return r + "0123"; }},
    {"another key's record", [](const std::string& r) {
         return kalvex_test::oracle_cache_record("euler-0-base10-19999", r.substr(r.rfind('\n') + 1));
     }},
    {"length line not numbers", [](const std::string& r) {
         const std::size_t line = oracle_cache_key.size() + 1;
         return r.substr(0, line) + "x" + r.substr(line + 1);
     }},
};

TEST(OracleCache, ADamagedOrShortFileIsWorkedOutAgain) {
    for (const OracleCacheDamage& damage : oracle_cache_damages) {
        SCOPED_TRACE(damage.label);
        ScratchDirectory scratch;
        const fs::path folder = scratch.path() / "cache";
        const fs::path file = folder / (oracle_cache_key + ".txt");
        ASSERT_TRUE(oracle_cache_ask(folder) == oracle_cache_mpfr_text());
        const std::string record = read_file(file);
        ASSERT_EQ(record, kalvex_test::oracle_cache_record(oracle_cache_key, oracle_cache_mpfr_text()));
        write_file(file, damage.damaged(record));
        EXPECT_TRUE(oracle_cache_ask(folder) == oracle_cache_mpfr_text());
        EXPECT_EQ(oracle_cache_computations(folder), 2);
        // Mended: the next reader takes the file as it is.
        EXPECT_EQ(read_file(file), record);
        EXPECT_TRUE(oracle_cache_ask(folder) == oracle_cache_mpfr_text());
        EXPECT_EQ(oracle_cache_computations(folder), 2);
    }
}

TEST(OracleCache, AFileThatCannotBeReadIsWorkedOutAgain) {
    ScratchDirectory scratch;
    const fs::path folder = scratch.path() / "cache";
    // A folder where the record should be: never readable, never replaced.
    fs::create_directories(folder / (oracle_cache_key + ".txt"));
    EXPECT_TRUE(oracle_cache_ask(folder) == oracle_cache_mpfr_text());
    EXPECT_TRUE(oracle_cache_ask(folder) == oracle_cache_mpfr_text());
    EXPECT_EQ(oracle_cache_computations(folder), 2);
}

// Both processes tell the test they are about to ask; the test holds the
// key's lock until both have, so that both ask while neither text is there.
TEST(OracleCache, TwoProcessesAskingAtOnceComputeItOnce) {
    ScratchDirectory scratch;
    const fs::path folder = scratch.path() / "cache";
    fs::create_directories(folder);
    const std::string expected = oracle_cache_mpfr_text();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const int held = open((folder / (oracle_cache_key + ".lock")).c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t askers[2];
    for (pid_t& asker : askers) {
        asker = fork();
        if (asker == 0) {
            // The test's lock is the test's alone: a copy of its file here
            // would hold it for as long as this process lives.
            close(held);
            close(ready[0]);
            const char arrived = 'a';
            if (write(ready[1], &arrived, 1) != 1) _exit(2);
            _exit(oracle_cache_ask(folder, true) == expected ? 0 : 1);
        }
        ASSERT_GT(asker, 0);
    }
    close(ready[1]);
    char arrivals[2];
    EXPECT_EQ(read(ready[0], arrivals, 1), 1);
    EXPECT_EQ(read(ready[0], arrivals + 1, 1), 1);
    close(ready[0]);
    close(held);
    for (const pid_t asker : askers) {
        int status = 0;
        ASSERT_EQ(waitpid(asker, &status, 0), asker);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process's text differs from MPFR's";
    }
    EXPECT_EQ(oracle_cache_computations(folder), 1);
}

// The texts worked out beside the test are MPFR's, in both bases.
TEST(OracleCache, TextsWorkedOutMeanwhileAreMpfrsInBothBases) {
    const struct {
        Oracle which;
        std::uint64_t parameter;
        std::uint64_t dec;
        std::uint64_t hex;
    } rows[] = {{Oracle::pi, 0, 1'000, 831}, {Oracle::log, 3, 2'000, 1'661}, {Oracle::catalan, 0, 500, 416}};
    for (const auto& row : rows) {
        SCOPED_TRACE(kalvex_test::oracle_name(row.which));
        kalvex_test::OracleTextsMeanwhile meanwhile(row.which, row.parameter, row.dec, row.hex);
        const kalvex_test::OracleTexts texts = meanwhile.texts();
        EXPECT_EQ(texts.dec, oracle_digits_of_mpfr(row.which, row.parameter, 10, row.dec));
        EXPECT_EQ(texts.hex, oracle_digits_of_mpfr(row.which, row.parameter, 16, row.hex));
    }
}

}  // namespace

}  // namespace oracle_cache_test
