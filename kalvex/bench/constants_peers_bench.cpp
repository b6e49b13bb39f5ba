// The AVX2 build's constants beside Arb's on the same number of threads, one
// algorithm per constant, in one run; prints a table. Not a test.
//
// Each run is a forked process of its own, so that every run starts cold: no
// tables, heap pages or thread pools left by the run before, and every run's
// CPU time is its own (wait4's rusage of the child). Ours is the whole
// computation through the compute driver, decimal digit file included; Arb's
// is the constant and its conversion by arb_get_str. The wall time is the
// child's life, fork to exit; CPU utilisation is the child's user and system
// seconds over it. Our decimal digits are compared with Arb's over our length.
// A program beside kalvex_pi_peers_bench rather than a table in it: that one
// runs its Pi rows one after another in its own process, checked against
// MPFR, and takes its sizes as plain arguments; here every run needs a
// process of its own to be measured cold and whole.
//
//   kalvex_constants_peers_bench [--digits D] [--threads N] [--repeat R] [--constants name,name,...]
//
// Names: pi, e, sqrt2, log2, zeta3, catalan, euler (all by default);
// D is 10,000,000 by default, N the processor count, R 1.
//
// On a virtual machine the host may take the processors from every guest:
// one run of a constant was seen to take 11 s on a quiet host and 18 s while
// the host took 39 processor-seconds of it. So each row also gives the host's
// steal time (the "steal" column of /proc/stat, the whole machine's) over each
// kept run, and with R > 1 ours and Arb's run R times in turn and each side's
// shortest run is kept: the least disturbed one, for both sides alike.
#include <arb.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kalvex/bench/peer_digits.h"
#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/product_runs.h"

namespace {

namespace fs = std::filesystem;

struct PeerConstant {
    const char* name;    // on the command line
    const char* shown;   // in the table
    std::int32_t constant_id;
    std::uint64_t parameter;
    std::uint32_t algorithm;
    void (*arb_value)(arb_t x, slong precision);
};

// The default algorithm of each constant, the one the program offers first.
const PeerConstant peer_constants[] = {
    {"pi", "Pi", kxr_constant_id_pi, 0, 0, [](arb_t x, slong precision) { arb_const_pi(x, precision); }},
    {"e", "e", kxr_constant_id_e, 0, 0, [](arb_t x, slong precision) { arb_const_e(x, precision); }},
    {"sqrt2", "Sqrt(2)", kxr_constant_id_sqrt, 2, 0, [](arb_t x, slong precision) { arb_sqrt_ui(x, 2, precision); }},
    {"log2", "Log(2)", kxr_constant_id_log, 2, 0, [](arb_t x, slong precision) { arb_const_log2(x, precision); }},
    {"zeta3", "Zeta(3)", kxr_constant_id_zeta3, 0, 0, [](arb_t x, slong precision) { arb_zeta_ui(x, 3, precision); }},
    {"catalan", "Catalan", kxr_constant_id_catalan, 0, 0,
     [](arb_t x, slong precision) { arb_const_catalan(x, precision); }},
    {"euler", "Euler-Mascheroni", kxr_constant_id_euler_gamma, 0, 0,
     [](arb_t x, slong precision) { arb_const_euler(x, precision); }},
};

// The digits of a number's text, the integer part's leading zeros dropped
// ("0.5772..." and ".5772..." both give "5772..."). Arb writes no exponent
// for these magnitudes; a text with one is refused (empty).
std::string significant_digits(const std::string& text) {
    if (text.find_first_of("eE") != std::string::npos) return {};
    std::string digits;
    digits.reserve(text.size());
    for (const char c : text) {
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
    }
    return digits;
}

// In the child: our computation into the current folder, hexadecimal digits
// off (Arb writes none).
int ours_child(const PeerConstant& c, std::uint64_t digits, std::uint64_t threads) {
    kxr_register_digit_output();
    kxr_ComputeParameters settings;
    settings.init();
    if (settings.set_constant(c.constant_id, c.parameter) != nullptr || settings.set_algorithm(c.algorithm) != nullptr ||
        settings.set_decimal_digits_checked(digits) != nullptr || settings.set_threads_checked(threads) != nullptr) {
        return 2;
    }
    settings.hex = 0;
    settings.update_requirements();
    // For the table: making the constant in the parent would print there
    // what some constants print while they are made.
    std::ofstream("algorithm.txt", std::ios::binary)
        << settings.constant->get_algorithm_names_short(static_cast<std::int32_t>(c.algorithm), settings.p);
    kxr_compute(settings, nullptr);
    return 0;
}

// In the child: Arb's value and its text, written to "arb.txt".
int arb_child(const PeerConstant& c, std::uint64_t digits, std::uint64_t threads) {
    flint_set_num_threads(static_cast<int>(threads));
    std::string text;
    km_peer_digits::arb_text(c.arb_value, digits, text);
    kalvex_test::write_file("arb.txt", text);
    flint_cleanup();
    return 0;
}

struct RunOutcome {
    bool ran = false;
    double wall = 0;         // the child's life
    double utilisation = 0;  // its CPU seconds over its wall seconds
    double steal = -1;       // processor-seconds the host took from the machine meanwhile; < 0: unknown
};

// The machine's steal time so far in seconds (the eighth number of the cpu
// line of /proc/stat, in clock ticks), or < 0 where there is none to read.
double host_steal_seconds() {
    std::ifstream stat("/proc/stat");
    std::string label;
    unsigned long long fields[8] = {};
    if (!(stat >> label) || label != "cpu") return -1;
    for (unsigned long long& field : fields) {
        if (!(stat >> field)) return -1;
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<double>(fields[7]) / static_cast<double>(ticks) : -1;
}

// Runs body() in a child working in folder, its console output discarded.
// The parent has started no thread of its own, so the child forks clean.
template <typename Body>
RunOutcome run_forked(const fs::path& folder, const char* label, Body&& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    RunOutcome outcome;
    const double steal_before = host_steal_seconds();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // A fatal stop waits for ENTER; nobody would answer.
        if (chdir(folder.c_str()) != 0 || std::freopen("/dev/null", "r", stdin) == nullptr ||
            std::freopen("/dev/null", "w", stdout) == nullptr) {
            _exit(2);
        }
        const int status = body();
        std::fflush(stdout);
        _exit(status);
    }
    if (child < 0) {
        std::fprintf(stderr, "%s: fork failed\n", label);
        return outcome;
    }
    int status = 0;
    rusage usage{};
    if (!km_product_runs::reap(child, status, usage, label)) return outcome;
    outcome.wall = km_product_runs::seconds_since(start);
    const double steal_after = host_steal_seconds();
    if (steal_before >= 0 && steal_after >= steal_before) outcome.steal = steal_after - steal_before;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    outcome.utilisation = outcome.wall > 0 ? cpu / outcome.wall : 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.ran = true;
    } else if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "%s: stopped by signal %d\n", label, WTERMSIG(status));
    } else {
        std::fprintf(stderr, "%s: exit status %d\n", label, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return outcome;
}

// Our decimal digit file.
std::string ours_text(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(" - Dec - ") != std::string::npos && entry.path().extension() == ".txt") {
            return kalvex_test::read_file(entry.path());
        }
    }
    return {};
}

std::string seconds_cell(const RunOutcome& run) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%.2fs", run.wall);
    return run.ran ? cell : "failed";
}

std::string utilisation_cell(const RunOutcome& run) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%.0f %%", 100 * run.utilisation);
    return run.ran ? cell : "-";
}

std::string steal_cell(const RunOutcome& run) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%.1fs", run.steal);
    return run.ran && run.steal >= 0 ? cell : "-";
}

// Keeps next in place of kept when it ran and kept did not, or it ran shorter.
void keep_shorter(RunOutcome& kept, const RunOutcome& next) {
    if (next.ran && (!kept.ran || next.wall < kept.wall)) kept = next;
}

// Ours holds the integer part and exactly the digits asked for; Arb's runs
// on past them. Says where they differ when they do.
bool same_digits(const PeerConstant& c, const fs::path& folder) {
    const std::string ours_digits = significant_digits(ours_text(folder));
    const std::string arb_digits = significant_digits(kalvex_test::read_file(folder / "arb.txt"));
    const bool same = !ours_digits.empty() && arb_digits.size() >= ours_digits.size() &&
                      arb_digits.compare(0, ours_digits.size(), ours_digits) == 0;
    if (!same) {
        const std::size_t at = km_peer_digits::first_difference(ours_digits, arb_digits);
        std::fprintf(stderr, "%s: ours has %zu digits, Arb %zu; they first differ at %zu\n", c.shown,
                     ours_digits.size(), arb_digits.size(), at);
    }
    return same;
}

void constants_table(const std::vector<const PeerConstant*>& chosen, std::uint64_t digits, std::uint64_t threads,
                     std::uint64_t repeat) {
    // A folder of this run's own: two runs at once must not delete each
    // other's digit files.
    const fs::path folder = fs::temp_directory_path() / ("kalvex_constants_peers_bench." + std::to_string(getpid()));
    std::wprintf(L"Constants to %llu decimal digits: ours (x64 AVX2, %llu threads; computation and decimal digit file) "
                 L"beside Arb (FLINT, %llu threads; constant and arb_get_str); each run a process of its own, its "
                 L"wall time from fork to exit, CPU its user + system time over that, steal the processor time "
                 L"the host took from this machine meanwhile",
                 static_cast<unsigned long long>(digits), static_cast<unsigned long long>(threads),
                 static_cast<unsigned long long>(threads));
    if (repeat > 1) {
        std::wprintf(L"; ours and Arb's run %llu times in turn, the shortest of each kept",
                     static_cast<unsigned long long>(repeat));
    }
    std::wprintf(L"\n%-17ls %-25ls %10ls %7ls %7ls %10ls %7ls %7ls %9ls %8ls\n", L"constant", L"algorithm", L"ours",
                 L"CPU", L"steal", L"Arb", L"CPU", L"steal", L"ours/Arb", L"ours=Arb");
    for (const PeerConstant* c : chosen) {
        RunOutcome ours;
        RunOutcome arb;
        std::string algorithm;
        // Every round's digits are compared; the row says yes only when all matched.
        bool same = true;
        bool compared = false;
        for (std::uint64_t round = 0; round < repeat; ++round) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            const RunOutcome ours_round =
                run_forked(folder, c->shown, [&] { return ours_child(*c, digits, threads); });
            const RunOutcome arb_round =
                run_forked(folder, c->shown, [&] { return arb_child(*c, digits, threads); });
            if (algorithm.empty()) algorithm = kalvex_test::read_file(folder / "algorithm.txt");
            if (ours_round.ran && arb_round.ran) {
                compared = true;
                same = same_digits(*c, folder) && same;
            }
            keep_shorter(ours, ours_round);
            keep_shorter(arb, arb_round);
        }
        char ratio[32] = "-";
        if (ours.ran && arb.ran && arb.wall > 0) std::snprintf(ratio, sizeof ratio, "%.2f", ours.wall / arb.wall);
        std::wprintf(L"%-17s %-25s %10s %7s %7s %10s %7s %7s %9s %8ls\n", c->shown, algorithm.c_str(),
                     seconds_cell(ours).c_str(), utilisation_cell(ours).c_str(), steal_cell(ours).c_str(),
                     seconds_cell(arb).c_str(), utilisation_cell(arb).c_str(), steal_cell(arb).c_str(), ratio,
                     !compared ? L"-" : same ? L"yes" : L"NO");
        std::fflush(stdout);
    }
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t digits = 10'000'000;
    std::uint64_t threads = kmb_SYS_processor_count();
    std::uint64_t repeat = 1;
    std::vector<const PeerConstant*> chosen;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--digits") == 0 && i + 1 < argc) {
            digits = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--constants") == 0 && i + 1 < argc) {
            const std::string list = argv[++i];
            std::size_t from = 0;
            while (from <= list.size()) {
                const std::size_t comma = std::min(list.find(',', from), list.size());
                const std::string name = list.substr(from, comma - from);
                const PeerConstant* found = nullptr;
                for (const PeerConstant& c : peer_constants) {
                    if (name == c.name) found = &c;
                }
                if (found == nullptr) {
                    std::fprintf(stderr, "unknown constant %s\n", name.c_str());
                    return 2;
                }
                chosen.push_back(found);
                from = comma + 1;
            }
        } else {
            std::fprintf(stderr,
                         "usage: %s [--digits D] [--threads N] [--repeat R]"
                         " [--constants pi,e,sqrt2,log2,zeta3,catalan,euler]\n",
                         argv[0]);
            return 2;
        }
    }
    if (chosen.empty()) {
        for (const PeerConstant& c : peer_constants) chosen.push_back(&c);
    }
    if (threads == 0) threads = 1;
    if (repeat == 0) repeat = 1;
    std::fwide(stdout, 1);
    constants_table(chosen, digits, threads, repeat);
    return 0;
}
