#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

// Helpers shared by the stand-in's tests: scratch directories, fixtures,
// command-log lines and little-endian request records built by hand.
namespace StandInTest {

inline std::string fixturePath(const std::string& name) { return std::string(KRNVXM_FIXTURE_DIRECTORY) + "/" + name; }

// A directory of its own per test, removed afterwards; ctest runs tests in parallel.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "krnvxm-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The scratch directory of a test whose scenarios run in re-executed
// children (the "threadsafe" death-test style): a child runs the test body
// again, so only the process that started the test makes the directory (a
// fresh one, named after the test) and removes it, and its children find it
// through the environment they inherit.
class SharedScratchDirectory {
public:
    SharedScratchDirectory() {
        const char* root = std::getenv("KRNVXM_TEST_ROOT_PID");
        if (root == nullptr) {
            setenv("KRNVXM_TEST_ROOT_PID", std::to_string(getpid()).c_str(), 1);
            root = std::getenv("KRNVXM_TEST_ROOT_PID");
        }
        m_owner = std::to_string(getpid()) == root;
        if (!m_owner) {
            const char* shared = std::getenv(SHARED_VARIABLE);
            if (shared == nullptr) throw std::runtime_error("no shared scratch directory named");
            m_path = shared;
            return;
        }
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised suite's name holds a slash, which must not make a
        // folder of its own.
        std::string name = "krnvxm-" + std::string(test->test_suite_name()) + "-" + test->name() + "-XXXXXX";
        std::replace(name.begin(), name.end(), '/', '-');
        std::string pattern = (std::filesystem::temp_directory_path() / name).string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        setenv(SHARED_VARIABLE, pattern.c_str(), 1);
    }
    ~SharedScratchDirectory() {
        std::error_code ignored;
        if (m_owner) std::filesystem::remove_all(m_path, ignored);
    }
    SharedScratchDirectory(const SharedScratchDirectory&) = delete;
    SharedScratchDirectory& operator=(const SharedScratchDirectory&) = delete;
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    static constexpr const char* SHARED_VARIABLE = "KRNVXM_TEST_SHARED_SCRATCH";
    std::filesystem::path m_path;
    bool m_owner = false;
};

// What went wrong in a child process; finish() ends the child, with status 0
// when every expectation held and the problems on standard error otherwise.
class ChildChecks {
public:
    void expect(bool condition, const std::string& what) {
        if (!condition) m_problems.push_back(what);
    }
    [[noreturn]] void finish() {
        for (const auto& problem : m_problems) std::fprintf(stderr, "child: %s\n", problem.c_str());
        std::exit(m_problems.empty() ? 0 : 1);
    }

private:
    std::vector<std::string> m_problems;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// One command-log line split into its key=value fields.
using LogFields = std::map<std::string, std::string>;

inline LogFields parseLogLine(const std::string& line) {
    LogFields fields;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const auto equals = word.find('=');
        if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

inline std::vector<LogFields> readLog(const std::string& path) {
    std::vector<LogFields> lines;
    std::istringstream text(readFile(path));
    std::string line;
    while (std::getline(text, line))
        if (!line.empty()) lines.push_back(parseLogLine(line));
    return lines;
}

inline std::vector<LogFields> logEntries(const std::vector<LogFields>& log, const std::string& entry) {
    std::vector<LogFields> selected;
    for (const auto& line : log)
        if (line.count("entry") && line.at("entry") == entry) selected.push_back(line);
    return selected;
}

// Little-endian fields of hand-built request records.
inline void put(std::uint8_t* record, std::size_t offset, std::size_t width, std::uint64_t value) {
    for (std::size_t i = 0; i < width; ++i) record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void putPointer(std::uint8_t* record, std::size_t offset, const void* pointer) {
    put(record, offset, 8, reinterpret_cast<std::uintptr_t>(pointer));
}
inline std::uint64_t get(const std::uint8_t* record, std::size_t offset, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(record[offset + i]) << (8 * i);
    return value;
}
inline std::string text(const std::uint8_t* bytes, std::size_t offset, std::size_t width) {
    std::string value(reinterpret_cast<const char*>(bytes + offset), width);
    return value.substr(0, value.find('\0'));
}

}  // namespace StandInTest
