// Runs a piece of console code in a forked child with its standard input read
// from a given text and its standard output captured, so that printers, prompts
// and stops that call exit can be checked from outside. Standard streams are
// reopened in the child, which gives them no orientation yet, exactly as at the
// start of a real run.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace kalvex_test {

enum class Orientation { wide, narrow, unset };

struct ChildRun {
    std::string output;  // everything written to standard output, colours kept
    std::string result;  // what the body returned (empty when it did not return)
    int exit_status;     // -1 when the child did not exit normally
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class ScratchDirectory {
public:
    // A run whose files should cost nothing to write takes a parent on tmpfs
    // (private_tmpfs), where the swap layer falls back to buffered transfers.
    explicit ScratchDirectory(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / "kalvex-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline ChildRun run_in_child(const std::string& input, const std::function<std::string()>& body,
                             Orientation orientation = Orientation::wide) {
    ScratchDirectory scratch;
    const auto input_path = scratch.path() / "input";
    const auto output_path = scratch.path() / "output";
    const auto result_path = scratch.path() / "result";
    write_file(input_path, input);
    std::fflush(stdout);
    std::fflush(stderr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen(input_path.c_str(), "r", stdin) == nullptr ||
            std::freopen(output_path.c_str(), "w", stdout) == nullptr) {
            _exit(99);
        }
        if (orientation == Orientation::wide) {
            std::fwide(stdout, 1);
        } else if (orientation == Orientation::narrow) {
            std::fwide(stdout, -1);
        }
        const std::string result = body();
        std::fflush(stdout);
        write_file(result_path, result);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun run;
    run.output = read_file(output_path);
    run.result = read_file(result_path);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The text a user reads: colour escapes (ESC '[' digits and ';' ... 'm') removed.
// Written out by hand: std::regex in a header every console test includes
// costs each of them seconds of compile time.
inline std::string strip_colours(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '\x1b' && at + 1 < text.size() && text[at + 1] == '[') {
            size_t end = at + 2;
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ';')) {
                ++end;
            }
            if (end < text.size() && text[end] == 'm') {
                at = end + 1;
                continue;
            }
        }
        plain += text[at++];
    }
    return plain;
}

// What a terminal shows of a text without colours: a carriage return takes
// the cursor back to the start of its line, and what follows overwrites the
// line from there.
struct Screen {
    std::vector<std::string> lines;  // as they stand at the end, trailing blanks trimmed
    // Every state a line showed before the cursor left it, taken back by a
    // carriage return or on to the next line by a line end: in order,
    // trailing blanks trimmed, blank states left out.
    std::vector<std::string> drawn;
};

inline std::string trimmed_right(const std::string& line) {
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

inline Screen screen_of(const std::string& plain) {
    Screen screen;
    std::string line;
    size_t column = 0;
    for (char ch : plain) {
        if (ch == '\n' || ch == '\r') {
            const std::string state = trimmed_right(line);
            if (!state.empty()) screen.drawn.push_back(state);
            column = 0;
        }
        if (ch == '\n') {
            screen.lines.push_back(trimmed_right(line));
            line.clear();
        } else if (ch != '\r') {
            if (column < line.size()) {
                line[column] = ch;
            } else {
                line += ch;
            }
            ++column;
        }
    }
    if (!line.empty()) screen.lines.push_back(trimmed_right(line));
    return screen;
}

inline size_t count_of(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

}  // namespace kalvex_test
