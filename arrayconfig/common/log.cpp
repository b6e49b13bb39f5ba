#include "common/log.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/containers.h"
#include "common/streams.h"
#include "common/synchronization.h"

namespace Common {

namespace {

// Sink lists are made on first use and released at exit, so a line written
// while other units are still being initialised finds its list.
Common::list<Common::shared_ptr<OutputStream>>& logSinks()
{
    static Common::list<Common::shared_ptr<OutputStream>> sinks;
    return sinks;
}

bool logDisabled = false;

typedef Common::pair<unsigned char, Common::shared_ptr<OutputStream>> DebugSink;

Common::list<DebugSink>& debugLogSinks()
{
    static Common::list<DebugSink> sinks;
    return sinks;
}

Synchronization::ProcessMutex& DebugLogMutex()
{
    static Synchronization::ProcessMutex mutex;
    return mutex;
}

// Switched without the lock while other threads may be writing.
std::atomic<bool> debugLogDisabled{false};

// ctime's text always has 24 characters and a newline; 26 bytes hold it.
constexpr std::size_t TIME_TEXT_CAPACITY = 26;

// The ctime text of now without its newline. ctime_r rather than ctime: the
// debug log is written from several threads.
std::string timeText()
{
    const std::time_t now = std::time(nullptr);
    char text[TIME_TEXT_CAPACITY] = {};
    if (ctime_r(&now, text) == nullptr)
        return std::string();
    std::size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n')
        --length;
    return std::string(text, length);
}

void writeLine(OutputStream& sink, const std::string& time, const char* text)
{
    static const char OPEN[] = "[";
    static const char CLOSE[] = "] ";
    static const char LINE_END[] = "\r\n";
    sink.write(OPEN, sizeof OPEN - 1);
    sink.write(time.c_str(), time.size());
    sink.write(CLOSE, sizeof CLOSE - 1);
    sink.write(text, std::strlen(text));
    sink.write(LINE_END, sizeof LINE_END - 1);
}

// Hex dump layout: a row is " %03X  " (6 columns) and 16 times "%02X "
// (48 columns) before the characters.
constexpr int BYTES_PER_ROW = 16;
constexpr std::size_t HEX_PART_WIDTH = 54;

}  // namespace

void Log::write(const char* text)
{
    if (logDisabled)
        return;
    const std::string time = timeText();
    for (auto& sink : logSinks())
        writeLine(*sink, time, text);
}

void Log::writeFormatted(const char* format, ...)
{
    char text[MAX_FORMATTED_LENGTH + 1] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    write(text);
}

void Log::hexDump(const unsigned char* data, int length)
{
    writeFormatted("      00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 0123456789ABCDEF\n");
    writeFormatted("      ----------------------------------------------------------------\n");
    std::string hexPart;
    std::string characterPart;
    for (int i = 0; i < length; ++i) {
        char field[16];
        if (i % BYTES_PER_ROW == 0) {
            std::snprintf(field, sizeof field, " %03X  ", static_cast<unsigned>(i));
            hexPart += field;
        }
        std::snprintf(field, sizeof field, "%02X ", static_cast<unsigned>(data[i]));
        hexPart += field;
        characterPart += std::isprint(data[i]) ? static_cast<char>(data[i]) : '.';
        if (i % BYTES_PER_ROW == BYTES_PER_ROW - 1 || i == length - 1) {
            hexPart.resize(HEX_PART_WIDTH, ' ');
            write((hexPart + characterPart).c_str());
            writeFormatted("\n");
            hexPart.clear();
            characterPart.clear();
        }
    }
}

void Log::addStream(Common::shared_ptr<OutputStream> stream)
{
    logSinks().push_back(stream);
}

void Log::clearStreams()
{
    logSinks().clear();
}

void Log::disable()
{
    logDisabled = true;
}

void Log::enable()
{
    logDisabled = false;
}

void DebugLog::write(int level, const char* text)
{
    if (debugLogDisabled)
        return;
    Synchronization::ScopedMutexLock<Synchronization::ProcessMutex> lock(DebugLogMutex());
    const std::string time = timeText();
    for (auto& sink : debugLogSinks()) {
        if ((sink.first & level) != 0)
            writeLine(*sink.second, time, text);
    }
}

void DebugLog::addStream(unsigned char mask, Common::shared_ptr<OutputStream> stream)
{
    Synchronization::ScopedMutexLock<Synchronization::ProcessMutex> lock(DebugLogMutex());
    debugLogSinks().push_back(DebugSink(mask, stream));
}

void DebugLog::clearStreams()
{
    Synchronization::ScopedMutexLock<Synchronization::ProcessMutex> lock(DebugLogMutex());
    debugLogSinks().clear();
}

void DebugLog::disable()
{
    debugLogDisabled = true;
}

void DebugLog::enable()
{
    debugLogDisabled = false;
}

}  // namespace Common
