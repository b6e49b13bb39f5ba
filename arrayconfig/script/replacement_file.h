// A file that replaces its destination only once it has been written in full.
//
// The program runs as root and is often started in shared directories, so its
// output files are never opened by their own names: a name that is a symbolic
// link would let anybody who can create it point the program at any file, and
// truncating in place would destroy an earlier capture when a run fails. The
// contents go to a new file created exclusively beside the file they replace
// (never through a link) and are renamed over it when complete; the new file
// keeps the mode and owner of the one it replaces.
//
// A link is followed only when root or this user owns it: one that somebody else
// planted in a shared folder is itself replaced. Where the links lead decides the
// rest. A regular file is replaced and the links to it stay; where they lead to
// nothing, the file is made there. One of the program's own open descriptors
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is written through:
// renaming over such a link would put a plain file in the place of the machine's
// /dev/stdout and lose the contents the caller redirected. A character device or
// FIFO is opened and written in place, as renaming over it would put a plain file
// in place of the device. A block device is refused: a capture written into it
// would overwrite a disk, and replacing the node would take the disk's name away.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& destination);
    // Discards the temporary file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file beside the file it replaces, or opens a device,
    // FIFO or descriptor destination for writing (a FIFO waits for its reader);
    // false when that is not possible (no such directory, a read-only file system,
    // a block device, name too long).
    bool open();
    // The stream to write to; null unless open succeeded and nothing ended it yet.
    std::FILE* stream() const { return m_stream; }

    // Flushes the contents to the disk and renames the file over the file it
    // replaces (a link that was not followed is replaced, never written through).
    // False, with the temporary file removed and the destination unchanged, when
    // any step fails. A device, FIFO or descriptor destination is flushed and
    // closed; false when it refused the contents.
    bool commit();
    // Removes the temporary file; the destination is left as it was.
    void discard();

    const std::string& temporaryPath() const { return m_temporaryPath; }
    // True while the contents go straight into a device, FIFO or descriptor.
    bool writesInPlace() const { return m_inPlace; }
    // The system's words for why the last open or commit failed; empty when none did.
    std::string failureReason() const;

private:
    std::string m_destination;
    std::string m_replaced;  // the file the temporary one is renamed over
    std::string m_temporaryPath;
    std::FILE* m_stream = nullptr;
    bool m_inPlace = false;
    int m_failure = 0;                // errno of the last failed step
    const char* m_refusal = nullptr;  // why a destination is refused, where no errno says it

    bool openReplacement(bool keepStatus, const struct stat& kept);
    bool openInPlace(const std::string& path, bool& fallBack);
    bool openDescriptor(int descriptor);
    bool commitInPlace();
    void fail();
};
