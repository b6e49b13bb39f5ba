#ifndef ARRAYCONFIG_COMMON_LOG_H
#define ARRAYCONFIG_COMMON_LOG_H

#include "common/pointers.h"

namespace Common {

class OutputStream;

// Process-wide trace channel. A line goes to every registered sink as five
// writes: "[", the ctime text of now (without its newline), "] ", the text,
// "\r\n". With no sink the line is formatted and dropped. Written from one
// thread only: the channel takes no lock.
class Log {
public:
    // Longest formatted text; longer results are cut.
    static constexpr int MAX_FORMATTED_LENGTH = 2047;

    static void write(const char* text);
    static void writeFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Header, rule, then one row per 16 bytes: offset, hex bytes, printable
    // characters.
    static void hexDump(const unsigned char* data, int length);

    static void addStream(Common::shared_ptr<OutputStream> stream);
    static void clearStreams();
    static void disable();
    static void enable();
};

// Level-filtered trace channel: a line reaches the sinks whose mask shares a
// bit with its level. Writers and sink changes are serialised, so the five
// writes of one line reach every sink together.
class DebugLog {
public:
    static void write(int level, const char* text);
    static void addStream(unsigned char mask, Common::shared_ptr<OutputStream> stream);
    static void clearStreams();
    static void disable();
    static void enable();
};

}  // namespace Common

#endif
