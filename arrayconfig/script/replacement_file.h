// A file that replaces its destination only once it has been written in full.
//
// The program runs as root and is often started in shared directories, so its
// output files are never opened by their own names: a name that is a symbolic
// link would let anybody who can create it point the program at any file, and
// truncating in place would destroy an earlier capture when a run fails. The
// contents go to a new file created exclusively beside the destination (never
// through a link) and are renamed over it when complete.
#pragma once

#include <cstdio>
#include <string>

class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& destination);
    // Discards the temporary file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file in the destination's directory; false when that
    // is not possible (no such directory, no write permission, name too long).
    bool open();
    // The stream to write to; null unless open succeeded and nothing ended it yet.
    std::FILE* stream() const { return m_stream; }

    // Flushes the contents to the disk and renames the file over the destination
    // (a link of that name is replaced, not followed). False, with the temporary
    // file removed and the destination unchanged, when any step fails.
    bool commit();
    // Removes the temporary file; the destination is left as it was.
    void discard();

    const std::string& temporaryPath() const { return m_temporaryPath; }

private:
    std::string m_destination;
    std::string m_temporaryPath;
    std::FILE* m_stream = nullptr;
};
