/*
 * Checks what Log and DebugLog send out by attaching sinks that record every write call as a
 * separate string. A log line arrives as five writes: an opening bracket, the time, a closing
 * bracket with a space, the text and the line end. LogTest::texts passes the recorded pieces to
 * lineTexts, which checks that frame and returns only the texts for comparison. Sinks and the
 * on/off state belong to no object the tests own, so TearDown clears and re-enables both logs
 * after each test.
 */
#include "common/log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "common/pointers.h"
#include "common/streams.h"

namespace log_test {

namespace {

// Keeps every write as its own piece, so tests see how a line was split.
class RecordingStream : public Common::OutputStream {
public:
    // Copies exactly length bytes, so the data needs no terminating null and the caller's buffer
    // may be reused afterwards.
    void write(const char* data, const size_t& length) override { writes.emplace_back(data, length); }
    std::vector<std::string> writes;
};

// The declaration order matters: stream is initialised first and shared then takes ownership of
// it. The raw pointer is kept only to reach writes and must not be deleted.
struct Recorder {
    RecordingStream* stream = new RecordingStream;
    Common::shared_ptr<Common::OutputStream> shared{stream};
};

// The ctime text (without newline) of every second from first to last.
std::vector<std::string> timeTextsBetween(std::time_t first, std::time_t last)
{
    std::vector<std::string> texts;
    for (std::time_t t = first; t <= last; ++t) {
        // ctime_r needs room for 26 bytes: 24 characters, a newline and the terminating null. The
        // pop_back below drops the newline.
        char buffer[26];
        std::string text = ctime_r(&t, buffer);
        text.pop_back();
        texts.push_back(text);
    }
    return texts;
}

// The test cannot know the exact second in which a line was stamped, so any second in the range
// matches; a range from 10 to 12 accepts three texts.
bool isTimeTextBetween(const std::string& text, std::time_t first, std::time_t last)
{
    for (const std::string& candidate : timeTextsBetween(first, last)) {
        if (candidate == text)
            return true;
    }
    return false;
}

// Splits recorded writes into lines of five pieces and checks their frame.
std::vector<std::string> lineTexts(const std::vector<std::string>& writes, std::time_t first, std::time_t last)
{
    std::vector<std::string> texts;
    EXPECT_EQ(writes.size() % 5, 0u);
    // Only whole groups are read: 12 writes give two lines, and the last two pieces are left to
    // the size check above instead of being read past the end.
    for (std::size_t i = 0; i + 5 <= writes.size(); i += 5) {
        EXPECT_EQ(writes[i], "[");
        EXPECT_TRUE(isTimeTextBetween(writes[i + 1], first, last)) << writes[i + 1];
        EXPECT_EQ(writes[i + 2], "] ");
        EXPECT_EQ(writes[i + 4], "\r\n");
        texts.push_back(writes[i + 3]);
    }
    return texts;
}

class LogTest : public ::testing::Test {
protected:
    // Lower bound for the time stamps, so it has to be taken before the test body writes anything.
    void SetUp() override { m_start = std::time(nullptr); }
    void TearDown() override
    {
        Common::Log::clearStreams();
        Common::Log::enable();
        Common::DebugLog::clearStreams();
        Common::DebugLog::enable();
    }
    std::vector<std::string> texts(const Recorder& recorder)
    {
        // The upper bound is the moment of this call, so call it after the last write to be
        // checked.
        return lineTexts(recorder.stream->writes, m_start, std::time(nullptr));
    }

private:
    std::time_t m_start = 0;
};

TEST_F(LogTest, LineIsFiveWritesToEverySinkInOrder)
{
    Recorder first;
    Recorder second;
    Common::Log::addStream(first.shared);
    Common::Log::addStream(second.shared);
    // The empty text must still produce a whole frame, the percent sign must pass through write
    // unformatted, and the inner newline must not split the line.
    const char* lines[] = {"Performing Operation: OPERATION_X", "", "100% done", "two\nparts"};
    for (const char* line : lines)
        Common::Log::write(line);
    const std::vector<std::string> expected(std::begin(lines), std::end(lines));
    EXPECT_EQ(texts(first), expected);
    EXPECT_EQ(texts(second), expected);
}

TEST_F(LogTest, LinesWithoutASinkAreDropped)
{
    Recorder recorder;
    Common::Log::addStream(recorder.shared);
    Common::Log::clearStreams();
    Common::Log::write("nobody hears this");
    Common::Log::writeFormatted("Opcode %d took %s seconds", 7, "0.1");
    // The recorder holds a sharer of its own, so the stream outlives clearStreams and can still be
    // read here.
    EXPECT_TRUE(recorder.stream->writes.empty());
}

TEST_F(LogTest, DisabledLogWritesNothingUntilEnabled)
{
    Recorder recorder;
    Common::Log::addStream(recorder.shared);
    // Disabling keeps the sinks attached: "shown" arrives without the recorder being added again.
    Common::Log::disable();
    Common::Log::write("hidden");
    Common::Log::enable();
    Common::Log::write("shown");
    EXPECT_EQ(texts(recorder), std::vector<std::string>{"shown"});
}

TEST_F(LogTest, FormattedLinesFollowPrintfAndAreCutAt2047Characters)
{
    Recorder recorder;
    Common::Log::addStream(recorder.shared);
    const std::string longText(3000, 'x');
    Common::Log::writeFormatted("Opcode %d took %s seconds", 18, "0.500000");
    // Of the 3000 characters the first 2047 arrive and the other 953 are dropped, with the frame
    // still complete.
    Common::Log::writeFormatted("%s", longText.c_str());
    // A newline at the end of the format stays in the text, ahead of the line end that the log
    // adds itself.
    Common::Log::writeFormatted("Total Heap Usage: %d\n", 655350);
    EXPECT_EQ(texts(recorder),
              (std::vector<std::string>{"Opcode 18 took 0.500000 seconds", std::string(2047, 'x'),
                                        "Total Heap Usage: 655350\n"}));
}

TEST_F(LogTest, HexDumpRowsArePaddedTo54Columns)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> data;
        std::vector<std::string> lines;
    };
    const std::string header = "      00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 0123456789ABCDEF\n";
    const std::string rule = "      " + std::string(64, '-') + "\n";
    std::vector<unsigned char> seventeen;
    // 'A' to 'P' fill one row of 16 bytes exactly, so the zero byte added after the loop has to
    // open a second row.
    for (unsigned char c = 'A'; c <= 'P'; ++c)
        seventeen.push_back(c);
    seventeen.push_back(0x00);
    // A row and its newline are expected as two separate log lines, whereas the header and the
    // rule carry their newline inside the text.
    const std::string fullRow = " 000  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP";
    // The offset is hexadecimal, so 010 is byte 16. The part up to the hex byte takes 9
    // characters, and 45 spaces bring the text to column 54, where a full row has it too: 6 + 16 *
    // 3 = 54.
    const std::string tailRow = " 010  00 " + std::string(54 - 9, ' ') + ".";
    // In the second case three bytes take 6 + 3 * 3 = 15 characters, leaving 39 spaces. 7F and 0A
    // appear as dots, while 20 appears as the space it is.
    const Case cases[] = {
        {"seventeen bytes", seventeen, {header, rule, fullRow, "\n", tailRow, "\n"}},
        {"unprintable bytes", {0x7F, 0x20, 0x0A},
         {header, rule, " 000  7F 20 0A " + std::string(54 - 15, ' ') + ". .", "\n"}},
        {"no data", {}, {header, rule}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        Common::Log::addStream(recorder.shared);
        Common::Log::hexDump(c.data.data(), static_cast<int>(c.data.size()));
        EXPECT_EQ(texts(recorder), c.lines);
        Common::Log::clearStreams();
    }
    Recorder recorder;
    Common::Log::addStream(recorder.shared);
    // A negative length counts as no data, even with a valid pointer: only the header and the rule
    // come out.
    Common::Log::hexDump(seventeen.data(), -3);
    EXPECT_EQ(texts(recorder), (std::vector<std::string>{header, rule}));
}

TEST_F(LogTest, DebugLogReachesSinksWhoseMaskSharesALevelBit)
{
    struct Case {
        const char* name;
        unsigned char mask;
        bool receives;
    };
    // The mask is tested by bits and is not a threshold: level 2 shares a bit with mask 3 (2 & 3 =
    // 2) but none with mask 4 (2 & 4 = 0), though 4 is larger.
    const Case cases[] = {
        {"mask 1", 1, false},
        {"mask 2", 2, true},
        {"mask 3", 3, true},
        {"mask 4", 4, false},
        {"all bits", 0xFF, true},
    };
    // Each element is default-constructed and so gets its own stream; filling the vector with
    // copies of one Recorder would make them all share one.
    std::vector<Recorder> recorders(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        Common::DebugLog::addStream(cases[i].mask, recorders[i].shared);
    Common::DebugLog::write(2, "Flashing SEP");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(texts(recorders[i]),
                  cases[i].receives ? std::vector<std::string>{"Flashing SEP"} : std::vector<std::string>{});
    }
}

TEST_F(LogTest, DebugLogDropsLinesWhenOffOrWithoutSinks)
{
    Recorder recorder;
    // Lines written before a sink exists are not kept for later: the recorder added next must not
    // receive this one.
    Common::DebugLog::write(2, "no sink yet");
    Common::DebugLog::addStream(3, recorder.shared);
    Common::DebugLog::disable();
    Common::DebugLog::write(2, "switched off");
    Common::DebugLog::enable();
    Common::DebugLog::write(2, "on again");
    Common::DebugLog::clearStreams();
    Common::DebugLog::write(2, "cleared");
    EXPECT_EQ(texts(recorder), std::vector<std::string>{"on again"});
}

TEST_F(LogTest, DebugLogKeepsTheWritesOfOneLineTogether)
{
    Recorder recorder;
    Common::DebugLog::addStream(2, recorder.shared);
    constexpr int threadCount = 4;
    constexpr int linesPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value, because the loop changes it while the threads already started
        // are running.
        threads.emplace_back([t] {
            for (int i = 0; i < linesPerThread; ++i)
                Common::DebugLog::write(2, ("thread " + std::to_string(t) + " line " + std::to_string(i)).c_str());
        });
    }
    // All writers must have finished before texts reads the recorded pieces, since RecordingStream
    // has no lock of its own.
    for (auto& thread : threads)
        thread.join();
    // lineTexts checks that every line kept its five pieces in order.
    const std::vector<std::string> lines = texts(recorder);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(threadCount * linesPerThread));
    // Holds the index expected next from each thread. Lines of different threads may mix freely,
    // but those of one thread must count 0, 1, 2 and so on up to 199.
    std::vector<int> next(threadCount, 0);
    for (const std::string& line : lines) {
        int thread = -1;
        int index = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &thread, &index), 2) << line;
        // These two checks must stop the test on failure, because thread is used as an index into
        // next below.
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, threadCount);
        EXPECT_EQ(index, next[thread]++) << "lines of one thread keep their order";
    }
}

}  // namespace

}  // namespace log_test
