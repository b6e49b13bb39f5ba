#include "common/streams.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/log.h"

namespace streams_test {

namespace {

std::string bytes(const Common::string& s)
{
    return std::string(s.c_str(), s.length());
}

// One scratch directory per test, removed with everything in it.
class StreamFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "streams_test_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        m_dir = name.data();
    }

    void TearDown() override
    {
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        rmdir(m_dir.c_str());
    }

    std::string file(const std::string& name, const std::string& content)
    {
        const std::string path = m_dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        m_files.push_back(path);
        return path;
    }

    std::string pathFor(const std::string& name)
    {
        const std::string path = m_dir + "/" + name;
        m_files.push_back(path);
        return path;
    }

    static std::string slurp(const std::string& path)
    {
        std::string content;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr)
            return content;
        int c;
        while ((c = std::fgetc(f)) != EOF)
            content.push_back(static_cast<char>(c));
        std::fclose(f);
        return content;
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

// The reader loop the script reader runs: select the line reader once, then read until
// the stream reports its end.
std::vector<std::string> readLines(Common::InputStream& stream)
{
    std::vector<std::string> lines;
    stream >> Common::InputStream::readLine;
    while (!stream.eof()) {
        Common::string line;
        stream >> line;
        lines.push_back(bytes(line));
    }
    return lines;
}

struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

TEST_F(StreamFiles, FileLines)
{
    const LineCase cases[] = {
        {"CRLF, last line without newline", "a\r\nb", {"a", "b"}},
        {"LF, last line without newline", "one\ntwo\nthree", {"one", "two", "three"}},
        {"trailing LF gives one empty line", "x\n", {"x", ""}},
        {"trailing CRLF gives one empty line", "x\r\n", {"x", ""}},
        {"empty file gives one empty line", "", {""}},
        {"blank lines", "\n\n", {"", "", ""}},
        {"carriage return inside a line is dropped", "a\rb\n c", {"ab", " c"}},
        {"NUL bytes are kept", std::string("a\0b\n", 4), {std::string("a\0b", 3), ""}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Common::InputStreamFromFile stream(file("lines.txt", c.content).c_str());
        EXPECT_TRUE(stream.isOpen());
        EXPECT_EQ(readLines(stream), c.lines);
        EXPECT_TRUE(stream.eof());
    }
}

TEST_F(StreamFiles, MissingFileIsAtItsEnd)
{
    Common::InputStreamFromFile stream(pathFor("absent.txt").c_str());
    EXPECT_FALSE(stream.isOpen());
    EXPECT_TRUE(stream.eof());
    EXPECT_TRUE(readLines(stream).empty());
    Common::string untouched("kept");
    stream.getLine(untouched);
    stream.getAll(untouched);
    stream.getChar(untouched);
    EXPECT_EQ(bytes(untouched), "kept");
}

TEST_F(StreamFiles, WholeFile)
{
    std::string large;
    for (int i = 0; large.size() < 200000; ++i)
        large += std::to_string(i) + (i % 7 == 0 ? std::string("\r\n") : std::string(1, '\0'));
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text with line ends", "a\r\nb\nc"},
        {"NUL bytes", std::string("x\0y\0", 4)},
        {"larger than one read step", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Common::InputStreamFromFile stream(file("all.bin", c.content).c_str());
        // The default reader reads the whole file, and the stream is then at its end, so
        // a reader loop runs exactly once.
        std::vector<std::string> reads;
        while (!stream.eof()) {
            Common::string all;
            stream >> all;
            reads.push_back(bytes(all));
        }
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0], c.content);
    }
}

TEST_F(StreamFiles, RestOfFileAfterALine)
{
    Common::InputStreamFromFile stream(file("rest.txt", "first\nsecond\nthird").c_str());
    Common::string text;
    stream >> Common::InputStream::readLine >> text;
    EXPECT_EQ(bytes(text), "first");
    stream >> Common::InputStream::readBuffer >> text;
    EXPECT_EQ(bytes(text), "second\nthird");
    EXPECT_TRUE(stream.eof());
}

TEST_F(StreamFiles, Characters)
{
    Common::InputStreamFromFile stream(file("chars.txt", "ab").c_str());
    stream >> Common::InputStream::readChar;
    std::vector<std::string> reads;
    while (!stream.eof()) {
        Common::string c("unset");
        stream >> c;
        reads.push_back(bytes(c));
    }
    // The read that meets the end yields an empty text.
    EXPECT_EQ(reads, (std::vector<std::string>{"a", "b", ""}));
}

TEST(InputStreamFromBuffer, Lines)
{
    const LineCase cases[] = {
        {"LF", "a\nb", {"a", "b"}},
        {"carriage return before the line feed stays", "a\r\nb", {"a\r", "b"}},
        {"carriage return after the line feed goes", "a\n\rb", {"a", "b"}},
        {"trailing line feed ends the data", "x\n", {"x"}},
        {"empty data reads nothing", "", {}},
        {"NUL bytes are kept", std::string("p\0q\nr", 5), {std::string("p\0q", 3), "r"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Common::InputStreamFromBuffer stream(Common::string(c.content.data(), c.content.size()));
        EXPECT_TRUE(stream.isOpen());
        EXPECT_EQ(readLines(stream), c.lines);
    }
}

TEST(InputStreamFromBuffer, AllAndCharacters)
{
    Common::InputStreamFromBuffer whole(Common::string("abc\ndef"));
    Common::string text;
    whole >> text;
    EXPECT_EQ(bytes(text), "abc\ndef");
    EXPECT_TRUE(whole.eof());

    Common::InputStreamFromBuffer chars(Common::string("xy"));
    chars >> Common::InputStream::readChar;
    std::vector<std::string> reads;
    while (!chars.eof()) {
        chars >> text;
        reads.push_back(bytes(text));
    }
    EXPECT_EQ(reads, (std::vector<std::string>{"x", "y"}));
}

// A deterministic byte pattern that is not periodic in the chunk size.
std::string pattern(size_t length, unsigned seed)
{
    std::string out(length, '\0');
    unsigned state = seed;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        out[i] = static_cast<char>(state >> 16);
    }
    return out;
}

TEST(OutputStreamToBuffer, WritesCollectInOrder)
{
    struct Case {
        const char* name;
        std::vector<size_t> writes;
    };
    const size_t chunk = Common::OutputStreamToBuffer::CHUNK_SIZE;
    const Case cases[] = {
        {"nothing", {}},
        {"one empty write", {0}},
        {"exactly one chunk", {chunk}},
        {"one byte short of a chunk, then two", {chunk - 1, 2}},
        {"10,000 then 5", {10000, 5}},
        {"many small writes", std::vector<size_t>(3000, 7)},
        {"three chunks and a bit", {3 * chunk + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Common::OutputStreamToBuffer buffer;
        std::string expected;
        unsigned seed = 1;
        for (size_t n : c.writes) {
            const std::string piece = pattern(n, seed++);
            buffer.write(piece.data(), n);
            expected += piece;
        }
        EXPECT_EQ(buffer.size(), expected.size());
        EXPECT_EQ(buffer.empty(), expected.empty());
        const Common::DataBuffer& data = buffer.getBuffer();
        EXPECT_EQ(bytes(data.getData()), expected);
        EXPECT_EQ(buffer.size(), expected.size());
        EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), expected.size()), 0);
    }
}

TEST(OutputStreamToBuffer, WritesAfterAFlushFollowTheData)
{
    Common::OutputStreamToBuffer buffer;
    const std::string first = pattern(9000, 3);
    const std::string second = pattern(8192, 4);
    buffer.write(first.data(), first.size());
    buffer.flush();
    buffer.write(second.data(), second.size());
    EXPECT_EQ(buffer.size(), first.size() + second.size());
    EXPECT_EQ(bytes(buffer.getBuffer().getData()), first + second);
}

TEST(OutputStreamToBuffer, Read)
{
    Common::OutputStreamToBuffer buffer;
    std::string content(8190, 'a');
    content += "xy";
    buffer.write(content.data(), content.size());

    struct Case {
        const char* name;
        size_t pos;
        size_t n;
        size_t copied;
        std::string destination;
    };
    const Case cases[] = {
        {"two bytes left, rest spaces", 8190, 4, 2, "xy  "},
        {"from the start", 0, 3, 3, "aaa"},
        {"at the end", 8192, 3, 0, "   "},
        {"beyond the end", 9000, 2, 0, "  "},
        {"nothing asked", 5, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string destination(c.n, '#');
        EXPECT_EQ(buffer.read(c.pos, destination.data(), c.n), c.copied);
        EXPECT_EQ(destination, c.destination);
    }
}

TEST(OutputStreamToBuffer, Clear)
{
    Common::OutputStreamToBuffer buffer;
    const std::string text = pattern(20000, 9);
    buffer.write(text.data(), 100);
    buffer.flush();
    buffer.write(text.data(), text.size());
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_TRUE(buffer.empty());
    EXPECT_STREQ(buffer.data(), "");
    buffer.write("after", 5);
    EXPECT_EQ(bytes(buffer.getBuffer().getData()), "after");
}

TEST(OutputStreamToBuffer, ComesFromTheGlobalPoolAndDeletesThroughItsBase)
{
    Common::OutputStream* stream = new Common::OutputStreamToBuffer;
    stream->write("abc", 3);
    delete stream;
}

TEST_F(StreamFiles, OutputFile)
{
    const std::string path = pathFor("out.txt");
    {
        Common::OutputStreamToFile out(path.c_str(), false);
        out.write("one", 3);
        // Each write reaches the file at once.
        EXPECT_EQ(slurp(path), "one");
        out.write(std::string("\0two", 4).data(), 4);
    }
    EXPECT_EQ(slurp(path), std::string("one\0two", 7));
    {
        Common::OutputStreamToFile out(path.c_str(), true);
        out.write("+", 1);
    }
    EXPECT_EQ(slurp(path), std::string("one\0two+", 8));
    {
        Common::OutputStreamToFile out(path.c_str(), false);
        out.write("new", 3);
    }
    EXPECT_EQ(slurp(path), "new");
}

TEST_F(StreamFiles, OutputFileThatCannotBeOpenedWritesNothing)
{
    const std::string path = m_dir + "/no such dir/out.txt";
    Common::OutputStreamToFile out(path.c_str(), false);
    out.write("lost", 4);
    EXPECT_EQ(slurp(path), "");
}

TEST(ApplicationName, IsTheLogBase)
{
    EXPECT_EQ(bytes(Common::applicationName()), "application.exe");
}

TEST(OutputStreamToConsole, WritesBytesNotAFormat)
{
    Common::OutputStreamToConsole console;
    const std::string text("100% %s %n\0!", 12);
    ::testing::internal::CaptureStdout();
    console.write(text.data(), text.size());
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), text);
}

TEST(OutputStreamToLog, WritesBytesNotAFormat)
{
    Common::OutputStreamToBuffer* sink = new Common::OutputStreamToBuffer;
    Common::Log::addStream(Common::shared_ptr<Common::OutputStream>(sink));
    Common::OutputStreamToLog log;
    const std::string text = "50% of %s";
    log.write(text.data(), text.size());
    const std::string written = bytes(sink->getBuffer().getData());
    Common::Log::clearStreams();
    ASSERT_GE(written.size(), text.size() + 2);
    EXPECT_EQ(written.substr(written.size() - text.size() - 2), text + "\r\n");
}

}  // namespace

}  // namespace streams_test
