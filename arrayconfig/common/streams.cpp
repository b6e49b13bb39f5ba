#include "common/streams.h"

#include <cstring>
#include <string>

#include "common/log.h"

namespace Common {

namespace {

const char kLineFeed = '\n';
const char kCarriageReturn = '\r';
// Whole-file reads grow by this much per read call.
const size_t kReadAllStep = 65536;

// The bytes of `text` from `pos` to its end (explicit count, so NUL bytes survive).
Common::string tailFrom(const Common::string& text, size_t pos)
{
    if (pos >= text.length())
        return Common::string();
    return Common::string(text.c_str() + pos, text.length() - pos);
}

}  // namespace

Common::string applicationName()
{
    return Common::string("application.exe");
}

// ---------------------------------------------------------------- InputStream

InputStream::InputStream() : m_reader(&InputStream::readBuffer) {}

InputStream::~InputStream() {}

void InputStream::readLine(InputStream& stream, Common::string& target)
{
    stream.getLine(target);
}

void InputStream::readBuffer(InputStream& stream, Common::string& target)
{
    stream.getAll(target);
}

void InputStream::readChar(InputStream& stream, Common::string& target)
{
    stream.getChar(target);
}

InputStream& InputStream::operator>>(Reader reader)
{
    m_reader = reader;
    return *this;
}

InputStream& InputStream::operator>>(Common::string& target)
{
    m_reader(*this, target);
    return *this;
}

// --------------------------------------------------------- InputStreamFromFile

InputStreamFromFile::InputStreamFromFile(const char* path) : m_file(std::fopen(path, "rb")) {}

InputStreamFromFile::~InputStreamFromFile()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool InputStreamFromFile::isOpen()
{
    return m_file != nullptr;
}

bool InputStreamFromFile::eof()
{
    return !isOpen() || std::feof(m_file) != 0;
}

void InputStreamFromFile::getChar(Common::string& target)
{
    if (eof())
        return;
    const int c = std::fgetc(m_file);
    if (c == EOF)
        target = Common::string();
    else
        target = Common::string(static_cast<char>(c));
}

void InputStreamFromFile::getLine(Common::string& target)
{
    if (eof())
        return;
    std::string line;
    for (;;) {
        const int c = std::fgetc(m_file);
        if (c == EOF || c == kLineFeed)
            break;
        // Dropping every carriage return lets CRLF and LF files read alike.
        if (c != kCarriageReturn)
            line.push_back(static_cast<char>(c));
    }
    target = Common::string(line.data(), line.size());
}

void InputStreamFromFile::getAll(Common::string& target)
{
    if (eof())
        return;
    // Reading until a short read, rather than trusting a measured size, leaves the stream
    // at its end in every case (a reader loop then stops) and has no file-size limit.
    std::string all;
    size_t got = 0;
    do {
        const size_t before = all.size();
        all.resize(before + kReadAllStep);
        got = std::fread(&all[before], 1, kReadAllStep, m_file);
        all.resize(before + got);
    } while (got == kReadAllStep);
    target = Common::string(all.data(), all.size());
}

// ------------------------------------------------------------------ DataBuffer

DataBuffer::DataBuffer() {}

DataBuffer::DataBuffer(const Common::string& data) : m_data(data) {}

DataBuffer::~DataBuffer() {}

void DataBuffer::refill() {}

// ------------------------------------------------------- InputStreamFromBuffer

InputStreamFromBuffer::InputStreamFromBuffer(const Common::string& data) : DataBuffer(data) {}

InputStreamFromBuffer::~InputStreamFromBuffer() {}

bool InputStreamFromBuffer::isOpen()
{
    return true;
}

bool InputStreamFromBuffer::eof()
{
    refill();
    return m_data.empty();
}

void InputStreamFromBuffer::getChar(Common::string& target)
{
    if (eof())
        return;
    refill();
    target = Common::string(m_data[0]);
    m_data = tailFrom(m_data, 1);
}

void InputStreamFromBuffer::getLine(Common::string& target)
{
    if (eof())
        return;
    refill();
    const size_t lineFeed = m_data.find(kLineFeed, 0);
    if (lineFeed == static_cast<size_t>(-1)) {
        target = m_data;
        m_data = Common::string();
        return;
    }
    target = Common::string(m_data.c_str(), lineFeed);
    size_t rest = lineFeed + 1;
    if (rest < m_data.length() && m_data[rest] == kCarriageReturn)
        ++rest;
    m_data = tailFrom(m_data, rest);
}

void InputStreamFromBuffer::getAll(Common::string& target)
{
    if (eof())
        return;
    refill();
    target = m_data;
    m_data = Common::string();
}

// ---------------------------------------------------------------- OutputStream

OutputStream::OutputStream() {}

OutputStream::~OutputStream() {}

// ---------------------------------------------------------- OutputStreamToFile

OutputStreamToFile::OutputStreamToFile(const char* path, const bool& append) : m_file(nullptr)
{
    open(path, append);
}

OutputStreamToFile::OutputStreamToFile(const bool& append) : m_file(nullptr)
{
    const Common::string path = applicationName() + ".log";
    open(path.c_str(), append);
}

OutputStreamToFile::~OutputStreamToFile()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

void OutputStreamToFile::open(const char* path, bool append)
{
    m_file = std::fopen(path, append ? "ab" : "wb");
}

void OutputStreamToFile::write(const char* data, const size_t& length)
{
    if (m_file == nullptr)
        return;
    std::fwrite(data, 1, length, m_file);
    std::fflush(m_file);
}

// ------------------------------------------------------- OutputStreamToConsole

void OutputStreamToConsole::write(const char* data, const size_t& length)
{
    // Written as bytes, never as a format: a percent sign in a log line stays as it is.
    std::fwrite(data, 1, length, stdout);
}

// ----------------------------------------------------------- OutputStreamToLog

void OutputStreamToLog::write(const char* data, const size_t& length)
{
    // The copy adds the terminator the log needs; the bytes are never a format.
    const Common::string line(data, length);
    Common::Log::write(line.c_str());
}

// -------------------------------------------------------- OutputStreamToBuffer

OutputStreamToBuffer::OutputStreamToBuffer() : m_lastChunk(nullptr), m_chunkCount(0), m_fill(0) {}

OutputStreamToBuffer::~OutputStreamToBuffer()
{
    clear();
}

void OutputStreamToBuffer::write(const char* data, const size_t& length)
{
    if (m_chunkCount == 0) {
        m_lastChunk = new char[CHUNK_SIZE];
        m_chunks.push_back(m_lastChunk);
        ++m_chunkCount;
        m_fill = 0;
    }
    size_t remaining = length;
    const char* from = data;
    while (remaining > 0) {
        const size_t room = CHUNK_SIZE - m_fill;
        const size_t take = remaining < room ? remaining : room;
        std::memcpy(m_lastChunk + m_fill, from, take);
        m_fill += take;
        from += take;
        remaining -= take;
        // Invariant: after a write the last chunk always has room.
        if (m_fill == CHUNK_SIZE) {
            m_lastChunk = new char[CHUNK_SIZE];
            m_chunks.push_back(m_lastChunk);
            ++m_chunkCount;
            m_fill = 0;
        }
    }
}

void OutputStreamToBuffer::flush()
{
    if (m_chunkCount == 0)
        return;
    const size_t total = size();
    char* joined = new char[total == 0 ? 1 : total];
    std::memcpy(joined, m_data.c_str(), m_data.length());
    size_t at = m_data.length();
    size_t index = 0;
    for (auto it = m_chunks.begin(); it != m_chunks.end(); ++it, ++index) {
        const size_t used = index + 1 == m_chunkCount ? m_fill : CHUNK_SIZE;
        std::memcpy(joined + at, *it, used);
        at += used;
        delete[] *it;
    }
    m_chunks.clear();
    m_chunkCount = 0;
    m_lastChunk = nullptr;
    m_fill = 0;
    m_data = Common::string(joined, total);
    delete[] joined;
}

DataBuffer& OutputStreamToBuffer::getBuffer()
{
    flush();
    return *this;
}

const char* OutputStreamToBuffer::data()
{
    flush();
    return m_data.c_str();
}

size_t OutputStreamToBuffer::size() const
{
    if (m_chunkCount == 0)
        return m_data.length();
    return m_data.length() + (m_chunkCount - 1) * CHUNK_SIZE + m_fill;
}

bool OutputStreamToBuffer::empty() const
{
    return size() == 0;
}

size_t OutputStreamToBuffer::read(size_t pos, char* destination, size_t n)
{
    std::memset(destination, ' ', n);
    flush();
    const size_t total = m_data.length();
    if (pos >= total)
        return 0;
    const size_t available = total - pos;
    const size_t count = n < available ? n : available;
    std::memcpy(destination, m_data.c_str() + pos, count);
    return count;
}

void OutputStreamToBuffer::clear()
{
    for (auto it = m_chunks.begin(); it != m_chunks.end(); ++it)
        delete[] *it;
    m_chunks.clear();
    m_chunkCount = 0;
    m_lastChunk = nullptr;
    m_fill = 0;
    m_data = Common::string();
}

}  // namespace Common
