// A folder of texts the tests work out once per build tree and read after
// that: the oracle's digits of a constant at a million digits cost MPFR up to
// half a minute of one core, and several test processes of one run ask for
// the same ones. A text is only ever what its computation returned: a file
// that is short, damaged or of another key is worked out again.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kalvex_test {

// FNV-1a, 64 bits: a digit changed on disk (or a file cut at a digit
// boundary that happens to leave the length line intact) shows as a
// different hash.
inline std::uint64_t oracle_cache_hash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

// A file holds the key's line, a line with the text's length and hash, then
// the text: "<key>\n<length> <hash>\n<text>".
inline std::string oracle_cache_record(const std::string& key, const std::string& text) {
    return key + "\n" + std::to_string(text.size()) + " " + std::to_string(oracle_cache_hash(text)) + "\n" + text;
}

// The text the file holds for the key, or nothing when the file is missing,
// unreadable, short, longer than its record or damaged.
inline std::optional<std::string> oracle_cache_read(const std::filesystem::path& file, const std::string& key) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string record;
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        record.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    const std::string key_line = key + "\n";
    if (record.compare(0, key_line.size(), key_line) != 0) return std::nullopt;
    const std::size_t sizes_end = record.find('\n', key_line.size());
    if (sizes_end == std::string::npos) return std::nullopt;
    // "<length> <hash>", both decimal.
    const char* at = record.data() + key_line.size();
    const char* const sizes_stop = record.data() + sizes_end;
    std::uint64_t length = 0;
    std::uint64_t hash = 0;
    const std::from_chars_result length_read = std::from_chars(at, sizes_stop, length);
    if (length_read.ec != std::errc() || length_read.ptr == sizes_stop || *length_read.ptr != ' ') return std::nullopt;
    const std::from_chars_result hash_read = std::from_chars(length_read.ptr + 1, sizes_stop, hash);
    if (hash_read.ec != std::errc() || hash_read.ptr != sizes_stop) return std::nullopt;
    std::string text = record.substr(sizes_end + 1);
    if (text.size() != length || oracle_cache_hash(text) != hash) return std::nullopt;
    return text;
}

// Written whole to a file of its own and renamed into place, so that a reader
// never sees half a record; a failure leaves no file, and the next process
// works the text out again.
inline void oracle_cache_write(const std::filesystem::path& file, const std::string& key, const std::string& text) {
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return;
    const std::string record = oracle_cache_record(key, text);
    std::size_t written = 0;
    while (written < record.size()) {
        const ssize_t wrote = ::write(fd, record.data() + written, record.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        written += static_cast<std::size_t>(wrote);
    }
    const bool closed = ::close(fd) == 0;
    if (written != record.size() || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

// Holds the key's lock file locked for as long as it lives. Closing the file
// releases the lock, also when the process dies while it computes; the file
// is not inherited by the programs a test starts.
class OracleCacheLock {
public:
    explicit OracleCacheLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~OracleCacheLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    OracleCacheLock(const OracleCacheLock&) = delete;
    OracleCacheLock& operator=(const OracleCacheLock&) = delete;

private:
    int fd_;
};

// The text of the key: read from the folder when a whole record of it is
// there, otherwise worked out by compute and left there for the next
// process. A process that asks while another one works the same key out
// waits for it and reads its text. Keys name files: letters, digits, '-',
// '_' and '.' only. Where the folder cannot be made or written, every call
// computes.
inline std::string oracle_cached(const std::filesystem::path& folder, const std::string& key,
                                 const std::function<std::string()>& compute) {
    const std::filesystem::path file = folder / (key + ".txt");
    if (std::optional<std::string> kept = oracle_cache_read(file, key)) return *std::move(kept);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const OracleCacheLock lock(folder / (key + ".lock"));
    // Another process may have written it while this one waited.
    if (std::optional<std::string> kept = oracle_cache_read(file, key)) return *std::move(kept);
    std::string text = compute();
    oracle_cache_write(file, key, text);
    return text;
}

}  // namespace kalvex_test
