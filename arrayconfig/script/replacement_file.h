// A file that replaces its destination only once it has been written in full.
//
// The program runs as root and is often started in shared directories, so its
// output files are never opened by their own names: a name that is a symbolic
// link would let anybody who can create it point the program at any file, and
// truncating in place would destroy an earlier capture when a run fails. The
// contents go to a new file created exclusively beside the destination (never
// through a link) and are renamed over it when complete.
//
// A character device or FIFO is the exception: renaming over it would put a plain
// file in place of the device (for root, /dev/null or /dev/stdout of the whole
// machine), so such a destination is opened and written in place, and a write it
// refuses is a failure. A link is only followed to one when root or this user owns
// the link: /dev/stdout is such a link, while one that somebody else planted in a
// shared folder is replaced like any other name.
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

    // Creates the temporary file in the destination's directory, or opens a device
    // or FIFO destination for writing (a FIFO waits for its reader); false when that
    // is not possible (no such directory, no write permission, name too long).
    bool open();
    // The stream to write to; null unless open succeeded and nothing ended it yet.
    std::FILE* stream() const { return m_stream; }

    // Flushes the contents to the disk and renames the file over the destination
    // (a link of that name is replaced, not followed). False, with the temporary
    // file removed and the destination unchanged, when any step fails. A device or
    // FIFO destination is flushed and closed; false when it refused the contents.
    bool commit();
    // Removes the temporary file; the destination is left as it was.
    void discard();

    const std::string& temporaryPath() const { return m_temporaryPath; }
    // True while the contents go straight into a device or FIFO.
    bool writesInPlace() const { return m_inPlace; }
    // The system's words for why the last open or commit failed; empty when none did.
    std::string failureReason() const;

private:
    std::string m_destination;
    std::string m_temporaryPath;
    std::FILE* m_stream = nullptr;
    bool m_inPlace = false;
    int m_failure = 0;  // errno of the last failed step

    bool openInPlace(bool& fallBack);
    bool commitInPlace();
    void fail();
};
