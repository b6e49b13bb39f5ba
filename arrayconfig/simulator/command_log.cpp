#include "command_log.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace StandIn {

LogLine::LogLine(const char* entry) { text("entry", entry); }

LogLine& LogLine::text(const char* key, const std::string& value) {
    if (!m_body.empty()) m_body += ' ';
    m_body += key;
    m_body += '=';
    for (const char c : value) m_body += (c > ' ' && c < 0x7F) ? c : '_';
    return *this;
}

LogLine& LogLine::number(const char* key, std::uint64_t value) { return text(key, std::to_string(value)); }

LogLine& LogLine::hex(const char* key, std::uint64_t value, int digits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text(key, buffer);
}

CommandLog::~CommandLog() {
    if (m_fd >= 0) ::close(m_fd);
}

bool CommandLog::open(const std::string& path) {
    if (path.empty()) return true;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return m_fd >= 0;
}

void CommandLog::write(const LogLine& line) {
    if (m_fd < 0) return;
    ++m_sequence;
    const std::string text = "pid=" + std::to_string(::getpid()) + " seq=" + std::to_string(m_sequence) + " " +
                             line.body() + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(m_fd, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return;  // a full disk must not break the library's answers
        written += static_cast<std::size_t>(result);
    }
}

}  // namespace StandIn
