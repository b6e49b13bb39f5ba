// Small stream classes that carry text into and out of the program: scripts are read
// line by line or whole, log lines and dumps are written to buffers, files or the console.
#ifndef ARRAYCONFIG_COMMON_STREAMS_H
#define ARRAYCONFIG_COMMON_STREAMS_H

#include <cstddef>
#include <cstdio>

#include "common/allocator.h"
#include "common/containers.h"
#include "common/string.h"

namespace Common {

// The base name of the log file and of the debug dump.
Common::string applicationName();

class InputStream : public virtual GlobalStaticAllocator {
public:
    // What `operator>>` into a string runs; one of the three readers below.
    typedef void (*Reader)(InputStream& stream, Common::string& target);

    InputStream();
    virtual ~InputStream();

    virtual bool isOpen() = 0;
    virtual bool eof() = 0;
    virtual void getChar(Common::string& target) = 0;
    virtual void getLine(Common::string& target) = 0;
    virtual void getAll(Common::string& target) = 0;

    static void readLine(InputStream& stream, Common::string& target);
    static void readBuffer(InputStream& stream, Common::string& target);
    static void readChar(InputStream& stream, Common::string& target);

    InputStream& operator>>(Reader reader);
    InputStream& operator>>(Common::string& target);

    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

private:
    Reader m_reader;
};

class InputStreamFromFile : public InputStream {
public:
    // A file that cannot be opened gives a stream that is at its end at once.
    explicit InputStreamFromFile(const char* path);
    ~InputStreamFromFile() override;

    bool isOpen() override;
    bool eof() override;
    void getChar(Common::string& target) override;
    void getLine(Common::string& target) override;
    void getAll(Common::string& target) override;

private:
    std::FILE* m_file;
};

class DataBuffer {
public:
    DataBuffer();
    explicit DataBuffer(const Common::string& data);
    virtual ~DataBuffer();

    // Hook run before the data is read; this buffer has nothing to fetch.
    virtual void refill();

    const Common::string& getData() const { return m_data; }

protected:
    Common::string m_data;
};

class InputStreamFromBuffer : public virtual DataBuffer, public virtual InputStream {
public:
    explicit InputStreamFromBuffer(const Common::string& data);
    ~InputStreamFromBuffer() override;

    bool isOpen() override;
    bool eof() override;
    void getChar(Common::string& target) override;
    void getLine(Common::string& target) override;
    void getAll(Common::string& target) override;
};

class OutputStream : public virtual GlobalStaticAllocator {
public:
    OutputStream();
    virtual ~OutputStream();
    virtual void write(const char* data, const size_t& length) = 0;

    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
};

class OutputStreamToFile : public OutputStream {
public:
    OutputStreamToFile(const char* path, const bool& append);
    // Opens applicationName() + ".log".
    explicit OutputStreamToFile(const bool& append);
    ~OutputStreamToFile() override;

    // Every write is flushed at once, so a crash loses no line already written.
    void write(const char* data, const size_t& length) override;

private:
    void open(const char* path, bool append);

    std::FILE* m_file;
};

class OutputStreamToConsole : public OutputStream {
public:
    void write(const char* data, const size_t& length) override;
};

class OutputStreamToLog : public OutputStream {
public:
    void write(const char* data, const size_t& length) override;
};

class OutputStreamToBuffer : public virtual DataBuffer, public virtual OutputStream {
public:
    // Text is collected in fixed chunks and joined into the data string only when asked
    // for, so many small writes cost no reallocation of what was collected.
    static constexpr size_t CHUNK_SIZE = 8192;

    OutputStreamToBuffer();
    ~OutputStreamToBuffer() override;

    void write(const char* data, const size_t& length) override;
    virtual void flush();

    DataBuffer& getBuffer();
    const char* data();
    size_t size() const;
    bool empty() const;
    // Fills all n destination bytes with spaces, then copies what the content holds from
    // pos on; returns the number of bytes copied.
    size_t read(size_t pos, char* destination, size_t n);
    void clear();

private:
    Common::list<char*> m_chunks;
    char* m_lastChunk;    // the chunk that receives the next write
    size_t m_chunkCount;  // kept beside the list, whose size is found by walking it
    size_t m_fill;        // bytes used in the last chunk
};

}  // namespace Common

#endif
