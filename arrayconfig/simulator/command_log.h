#pragma once
#include <cstdint>
#include <string>

namespace StandIn {

// One line of the command log: space-separated key=value fields. Values never
// hold a blank or a control character (each is written as '_'), so a reader
// splits the line at blanks and each field at its first '='.
class LogLine {
public:
    explicit LogLine(const char* entry);
    LogLine& text(const char* key, const std::string& value);
    LogLine& number(const char* key, std::uint64_t value);
    LogLine& hex(const char* key, std::uint64_t value, int digits);
    const std::string& body() const { return m_body; }

private:
    std::string m_body;
};

// The command log named by KRNVXM_LOG: one line per call of an entry point,
// appended with one write each so lines of several processes never mix.
// Every line starts with pid=<process id> seq=<call number in the process>.
class CommandLog {
public:
    CommandLog() = default;
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;
    ~CommandLog();

    // An empty path keeps no log. Returns false when the file cannot be opened.
    bool open(const std::string& path);
    void write(const LogLine& line);

private:
    int m_fd = -1;
    std::uint64_t m_sequence = 0;
};

}  // namespace StandIn
