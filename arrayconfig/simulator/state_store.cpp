/*
 * Loads the JSON document from the state file, else from the fixture, else as an empty object, and
 * saves it by replacing the state file whole. A save writes and flushes a temporary file beside
 * the target before renaming it over the old one, so a reader finds either the old document or the
 * new one, not a partial one.
 */
#include "state_store.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace StandIn::StateStore {

namespace {

Json readJson(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FixtureError(std::string("cannot read the ") + what + " " + path);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return Json::parse(text.str());
    } catch (const Json::parse_error& error) {
        throw FixtureError(std::string("the ") + what + " " + path + " is not JSON: " + error.what());
    }
}

std::runtime_error systemError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// A write may take only part of the text, so the loop resumes after the bytes accepted. An
// interrupted call is retried; a result of 0 counts as failure, which keeps the loop from
// spinning.
void writeAll(int fd, const std::string& text, const std::string& path) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(fd, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) throw systemError("cannot write", path);
        written += static_cast<std::size_t>(result);
    }
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Json load(const std::string& fixturePath, const std::string& statePath, std::string& source) {
    struct stat info;
    // An existing state file wins over the fixture. If it cannot be parsed, the load throws and
    // does not fall back.
    if (!statePath.empty() && ::stat(statePath.c_str(), &info) == 0) {
        source = statePath;
        return readJson(statePath, "state file");
    }
    if (!fixturePath.empty()) {
        source = fixturePath;
        return readJson(fixturePath, "fixture");
    }
    source = "(empty machine)";
    return Json::object();
}

void save(const std::string& statePath, const Json& document, bool crashBeforeRename) {
    // One temporary name per process: two processes saving at once never
    // write into each other's file; the last rename wins.
    const std::string temporary = statePath + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw systemError("cannot create", temporary);
    try {
        writeAll(fd, document.dump(2) + "\n", temporary);
        // The data must reach the disk before the rename, or a crash could leave the final name on
        // an incomplete file.
        if (::fsync(fd) != 0) throw systemError("cannot flush", temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    // Closed outside the try block, so the handler there cannot close the same descriptor twice.
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        throw systemError("cannot close", temporary);
    }
    // SIGKILL cannot be caught: the old state file stays in place and the finished temporary is
    // left beside it.
    if (crashBeforeRename) ::raise(SIGKILL);
    if (::rename(temporary.c_str(), statePath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw systemError("cannot replace", statePath);
    }
    const std::string directory = directoryOf(statePath);
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        // The rename is durable only once the directory is on the disk.
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
}

}  // namespace StandIn::StateStore
