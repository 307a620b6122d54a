/*
 * Tests the line log: readers with positions of their own, sinks called for each line, the limits
 * on repeated lines, and the assertions on bad arguments. Tests with a reader log something and
 * then drain it through Texts or ReadAll, so each check covers just the lines since the last
 * drain. The log is shared by the whole process, so readers are destroyed and sinks removed before
 * a test ends; a reader left over would keep lines alive for the next test. PlatFake supplies the
 * tick where ten-second limits are tested.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"
#include "Base/rtl/LogRate.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

// Drains the reader and copies each text at once. The call that returns null must also set the
// level to kLogLevelNone, which is checked here for every drain.
std::vector<std::pair<uint32_t, std::u16string>> ReadAll(LogReader *reader) {
    std::vector<std::pair<uint32_t, std::u16string>> lines;
    uint32_t level = 0;
    while (const char16_t *text = LogReaderNext(reader, &level))
        lines.emplace_back(level, text);
    EXPECT_EQ(level, kLogLevelNone);
    return lines;
}

std::vector<std::u16string> Texts(LogReader *reader) {
    std::vector<std::u16string> out;
    for (auto &line : ReadAll(reader))
        out.push_back(line.second);
    return out;
}


// A sink is a plain function without a user argument, so what it records has to go into a global.
std::vector<std::u16string> g_sunk;
void RecordingSink(uint32_t, const char16_t *text) {
    g_sunk.emplace_back(text);
}
void OtherSink(uint32_t, const char16_t *) {}

}  // namespace

TEST(Log, LinesBeforeTheFirstReaderAreLost) {
    LogPrintf(1, "lost %d", 1);
    // The argument 1 starts a reader at the oldest line still kept, while 0 starts it behind the
    // newest. Even from the oldest end nothing is found, because no reader held the line when it
    // was logged.
    LogReader *all = LogReaderCreate(1);
    EXPECT_TRUE(Texts(all).empty());
    LogReaderDestroy(all);
}

TEST(Log, AReaderReadsLaterLinesOldestFirst) {
    LogReader *reader = LogReaderCreate(0);
    uint32_t level = 0;
    EXPECT_EQ(LogReaderNext(reader, &level), nullptr);
    EXPECT_EQ(level, kLogLevelNone);
    LogPrintf(1, "first %s", "line");
    // In a wide format %S takes a narrow string, here UTF-8: the bytes C3 A9 arrive as the single
    // unit U+00E9.
    LogPrintfW(2, u"second %S", "caf\xc3\xa9");
    auto lines = ReadAll(reader);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::pair<uint32_t, std::u16string>{1, u"first line"}));
    EXPECT_EQ(lines[1], (std::pair<uint32_t, std::u16string>{2, u"second caf\u00e9"}));
    LogPrintf(0, "third");
    EXPECT_EQ(Texts(reader), std::vector<std::u16string>{u"third"});
    LogReaderDestroy(reader);
}

TEST(Log, LinesStayBehindTheOldestReader) {
    LogReader *older = LogReaderCreate(0);
    LogPrintf(1, "one");
    LogReader *newer = LogReaderCreate(0);
    LogPrintf(1, "two");
    // newer was made after "one" was logged, so it starts at "two" although the log still holds
    // both.
    EXPECT_EQ(Texts(newer), std::vector<std::u16string>{u"two"});
    // A reader from the oldest end sees what the older reader still holds.
    LogReader *probe = LogReaderCreate(1);
    EXPECT_EQ(Texts(probe), (std::vector<std::u16string>{u"one", u"two"}));
    LogReaderDestroy(probe);
    EXPECT_EQ(Texts(older), (std::vector<std::u16string>{u"one", u"two"}));
    // Once every reader has read past them the lines are gone.
    probe = LogReaderCreate(1);
    EXPECT_TRUE(Texts(probe).empty());
    LogReaderDestroy(probe);
    LogPrintf(1, "three");
    // Destroying a reader gives up only its own hold. newer has not read "three" yet, so the line
    // stays.
    LogReaderDestroy(older);
    probe = LogReaderCreate(1);
    EXPECT_EQ(Texts(probe), std::vector<std::u16string>{u"three"}) << "kept for the newer reader";
    LogReaderDestroy(probe);
    LogReaderDestroy(newer);
    LogPrintf(1, "lost again");
    probe = LogReaderCreate(1);
    EXPECT_TRUE(Texts(probe).empty()) << "no reader, no sink";
    LogReaderDestroy(probe);
}

TEST(Log, ReportsRepeatAtMostOncePerTenSeconds) {
    PlatFake fake;
    LogReader *reader = LogReaderCreate(0);
    std::vector<uint32_t> loggedAt;
    for (uint32_t second = 0; second <= 25; ++second) {
        // The tick wraps after 4096 ms: second 4 gives 0xFFFFFFA0 and second 5 gives 904. The
        // elapsed time comes out right only as an unsigned 32-bit difference.
        fake.SetExeMs(0xFFFFF000u + second * 1000);  // across the wrap of the tick
        LogReport(2, __FILE__, 77, "disk %s", "slow");
        if (!Texts(reader).empty())
            loggedAt.push_back(second);
    }
    // A gap of exactly ten seconds is enough to log again, and the time counts from the last line
    // that was logged, not from the last attempt.
    EXPECT_EQ(loggedAt, (std::vector<uint32_t>{0, 10, 20}));
    // One character changed, another line or another file: logged at once.
    LogReport(2, __FILE__, 77, "disk %s", "slot");
    LogReport(2, __FILE__, 78, "disk %s", "slow");
    static const char otherFile[] = "Other.cpp";
    LogReport(2, otherFile, 77, "disk %s", "slow");
    EXPECT_EQ(Texts(reader).size(), 3u);
    // A percent sign in the text is logged as it was formatted.
    LogReport(1, __FILE__, 90, "%s", "100% done");
    // Used as a format a second time, the "% d" in this text would be a conversion without an
    // argument.
    EXPECT_EQ(Texts(reader), std::vector<std::u16string>{u"100% done"});
    LogReaderDestroy(reader);
}

// Lines about outside data: one a source position every ten seconds
// whatever they format (a flood of bad records, each with its own id), the
// lines held back counted in the next; other positions are not held back,
// and a table full of positions gives up the one that logged longest ago.
TEST(Log, RateLimitedLinesPassOncePerPositionEveryTenSeconds) {
    PlatFake fake;
    LogReader *reader = LogReaderCreate(0);
    std::vector<std::u16string> passed;
    // The limit lets through the calls at 0, 10000 and 20000 ms. Between two of them lie 99 calls,
    // from 100 to 9900 ms for the first pair, which is the count the next line carries.
    for (uint32_t ms = 0; ms <= 20000; ms += 100) {
        fake.SetExeMs(0xFFFFF000u + ms);  // across the wrap of the tick
        // The text differs on every call, so it is the source position alone that holds the lines
        // back.
        LogRateLimited(2, __FILE__, 60, "record %u refused", ms);
        for (const std::u16string &t : Texts(reader))
            passed.push_back(t);
    }
    EXPECT_EQ(passed, (std::vector<std::u16string>{u"record 0 refused", u"record 10000 refused (99 more since)",
                                                   u"record 20000 refused (99 more since)"}));
    LogRateLimited(2, __FILE__, 61, "record %u refused", 1u);
    EXPECT_EQ(Texts(reader).size(), 1u) << "another position";
    // More positions than the table holds, each newer than the last.
    static const char files[300][2] = {};
    uint32_t now = 0xFFFFF000u + 20000;
    for (const auto &f : files) {
        // Each filler line gets a later tick than the one before, which leaves the positions
        // logged at 20000 ms as the oldest in the table.
        fake.SetExeMs(++now);
        LogRateLimited(1, f, 1, "filler");
    }
    EXPECT_EQ(Texts(reader).size(), 300u);
    // Only 300 ms have passed since this position last logged, so it would be held back if the
    // table still knew it. The count of lines held back was given up with the slot, so none is
    // added.
    LogRateLimited(2, __FILE__, 60, "record %u refused", 5u);
    EXPECT_EQ(Texts(reader), std::vector<std::u16string>{u"record 5 refused"}) << "its slot was given up";
    LogReaderDestroy(reader);
}

TEST(Log, SinksFillFourPlaces) {
    LogAddSink(RecordingSink);
    LogPrintf(1, "to the sink %u", 5u);
    ASSERT_EQ(g_sunk.size(), 1u);
    EXPECT_EQ(g_sunk[0], u"to the sink 5");
    LogRemoveSink(RecordingSink);
    LogPrintf(1, "not any more");
    EXPECT_EQ(g_sunk.size(), 1u);
    // Four places: a fifth sink is not added.
    for (int i = 0; i < 4; ++i)
        LogAddSink(OtherSink);
    // Adding the same function four times took four places, so there is none for RecordingSink and
    // g_sunk stays at one line.
    LogAddSink(RecordingSink);
    LogPrintf(1, "full");
    EXPECT_EQ(g_sunk.size(), 1u);
    // Each call frees one place, so it takes as many removals as there were additions to leave the
    // table empty for later tests.
    for (int i = 0; i < 4; ++i)
        LogRemoveSink(OtherSink);
}

TEST(Log, LongLinesAreCutAndTerminated) {
    LogReader *reader = LogReaderCreate(0);
    std::string big(3000, 'x');
    LogPrintf(1, "%s", big.c_str());
    auto texts = Texts(reader);
    ASSERT_EQ(texts.size(), 1u);
    // One unit of kLogLineChars is kept for the terminator.
    EXPECT_EQ(texts[0].size(), kLogLineChars - 1);
    LogReaderDestroy(reader);
}

TEST(Log, PreconditionsAreFailedAssertions) {
    // The levels 4, 5 and 9 used here are all refused, while the tests above log at 0, 1 and 2.
    EXPECT_ASSERTS(LogPrintf(4, "level"));
    EXPECT_ASSERTS(LogPrintf(1, StrRuntimeFormat(static_cast<const char *>(nullptr))));
    EXPECT_ASSERTS(LogPrintfW(5, u"level"));
    EXPECT_ASSERTS(LogReport(9, __FILE__, __LINE__, "level"));
    EXPECT_ASSERTS(LogAddSink(nullptr));
    EXPECT_ASSERTS(LogReaderDestroy(nullptr));
    EXPECT_ASSERTS(LogReaderNext(nullptr, nullptr));
}

TEST(Log, ThreadsLogConcurrentlyInOrderPerThread) {
    LogReader *reader = LogReaderCreate(0);
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    // Needs no lock: only the consumer touches it while the threads run, and the main thread reads
    // it after the join.
    std::vector<int> next(kThreads, 0);
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        // Reads while the others write: every line arrives once, in order.
        auto take = [&] {
            uint32_t level;
            while (const char16_t *text = LogReaderNext(reader, &level)) {
                std::u16string t(text);
                int thread = t[0] - u'0';
                int n = std::stoi(std::string(t.begin() + 2, t.end()));
                EXPECT_EQ(n, next[thread]);
                next[thread] = n + 1;
            }
        };
        while (!done)
            take();
        // Lines may arrive between the last empty read and the moment done is seen. done is set
        // after all writers have been joined, so this last pass finds everything that is left.
        take();
    });
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LogPrintf(1, "%d %d", t, i);
        });
    for (auto &t : threads)
        t.join();
    done = true;
    consumer.join();
    EXPECT_EQ(next, std::vector<int>(kThreads, kLines));
    LogReaderDestroy(reader);
}

TEST(LogDeathTest, AnEnvironmentVariableMirrorsLinesToStandardError) {
    // The variable is set in the child alone, so the parent's own lines are not mirrored. The line
    // reaches standard error with its level in parentheses, without a reader or a sink.
    EXPECT_EXIT(
        {
            setenv("VD_LOG_STDERR", "1", 1);
            LogPrintfW(2, u"mirrored %s", u"line");
            _exit(0);
        },
        testing::ExitedWithCode(0), "\\(2\\) mirrored line");
}
