// Performance counters, the sample window and its statistics, performance
// graphs, the slow-blit diagnostic and the named shader constants.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Img/ImgApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

// Drives the performance counters, graphs, slow-blit text and shader constant names through their
// entry points and compares what comes back. Counter amounts go in, a frame end closes a sample,
// and the statistics are then read from the window. The counters outlive a single test, so the
// tests that use them reset them before counting. The graph test goes through a recorded device,
// because graphs reach a back end only as draw records and are then looked up through the
// callbacks. Constant ids cannot be reset here, so they are checked relative to the first one
// handed out.
TEST(GrPerf, TheWindowAndStatisticsFollowTheModelOverRandomFrameTimes) {
    PlatFake fake;
    fake.FreezeClock();
    FILE *f = fopen(VdSourcePath("/tests/Engine/Gr/data/perf_window.txt").c_str(), "r");
    ASSERT_TRUE(f);
    // Three characters at most from the %3s below, plus the terminator.
    char tag[4];
    uint32_t n, sequences = 0;
    // A header gives the number of frames that follow. Anything else ends the loop without an
    // error, which is why the number of sequences is checked afterwards.
    while (fscanf(f, "%3s %u", tag, &n) == 2) {
        GrPerfResetForTest();
        ++sequences;
        for (uint32_t i = 0; i < n; ++i) {
            // One line per frame: milliseconds to advance, the amount added before the frame end,
            // the amount added after it, the expected window size and the five expected
            // statistics.
            uint32_t dt, inc, extra, windowSize, stats[5];
            ASSERT_EQ(fscanf(f, "%u %u %u %u %u %u %u %u %u", &dt, &inc, &extra, &windowSize, &stats[0], &stats[1],
                             &stats[2], &stats[3], &stats[4]),
                      9);
            fake.AdvanceMs(dt);
            GrPerfAddCounter(0, inc);
            GrPerfFrameEnd();
            GrPerfAddCounter(0, extra);  // counted in the next frame
            ASSERT_EQ(GrPerfWindowCount(), windowSize) << "sequence " << sequences << " frame " << i;
            // The statistics are numbered from 0 to kGrPerfTotal and read in the order of the
            // file's columns. They are read after the extra amount went in, so that amount must
            // show wherever the running frame counts.
            for (uint32_t s = 0; s <= kGrPerfTotal; ++s)
                ASSERT_EQ(GrPerfGetCounter(0, s), stats[s]) << "statistic " << s << " frame " << i;
            ASSERT_EQ(GrPerfGetCounter(kGrPerfFrames, kGrPerfTotal), i + 1);
        }
    }
    fclose(f);
    EXPECT_EQ(sequences, 4u);

    // Frames of exactly 400 ms keep four samples; right after a frame end
    // statistic 1 of a counter that only changes within frames is 0.
    GrPerfResetForTest();
    // Four samples span three frames, so the window holds 3 * 3 = 9 and the average is 9 / 3 = 3,
    // although ten frames added 30.
    for (int i = 0; i < 10; ++i) {
        fake.AdvanceMs(400);
        GrPerfAddCounter(11, 3);
        GrPerfFrameEnd();
    }
    EXPECT_EQ(GrPerfWindowCount(), 4u);
    EXPECT_EQ(GrPerfGetCounter(11, kGrPerfWindow), 9u) << "three frames after the baseline";
    EXPECT_EQ(GrPerfGetCounter(11, kGrPerfAverage), 3u);
    EXPECT_EQ(GrPerfGetCounter(11, kGrPerfCurrent), 0u);
    // Counter 17 is accepted elsewhere in these tests, so 18 is the first index refused; in the
    // same way statistic 5 lies just past the five that exist.
    EXPECT_ASSERTS(GrPerfGetCounter(18, 0));
    EXPECT_ASSERTS(GrPerfGetCounter(0, 5));
    GrPerfResetForTest();
    EXPECT_ASSERTS(GrPerfGetCounter(0, kGrPerfAverage)) << "no frame in the window yet";
}

TEST(GrPerf, TheBackEndAddsToItsOwnCountersAndACoreCounterStillCounts) {
    GrPerfResetForTest();
    // The counters a back end may add to without an assert. From a fresh reset the call returns
    // the amount just added, so counter 2 gets 3 and returns 3.
    for (uint32_t c : {2u, 6u, 7u, 14u, 15u, 16u, 17u})
        EXPECT_EQ(DdiPerfAddCounter(c, c + 1), c + 1) << c;
    EXPECT_ASSERTS(DdiPerfAddCounter(5, 4));
    EXPECT_EQ(GrPerfGetCounter(5, kGrPerfCurrent), 4u) << "added even after the failed check";
    EXPECT_ASSERTS(DdiPerfAddCounter(18, 1));
    EXPECT_EQ(GrDdiGetCallbacks()->perfAddCounter, &DdiPerfAddCounter);
    GrPerfResetForTest();
}

TEST(GrPerf, GraphsAreDescribedToTheOverlayAndSampledIntoTheCurrentDevice) {
    GrDdiResetForTest();
    GrRecorder backEnd;
    // Declared after the recorder and so destroyed before it: the entry is unregistered while the
    // recorder still exists.
    GrRecorderScope scope(&backEnd);
    HGrDevice device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    ASSERT_TRUE(device);
    GrDeviceApplySettings(device);
    // The recorder stores this table when it answers DDI_CMD_INIT, so it can be read only once the
    // device has been set up.
    const DdiCallbacks *cb = backEnd.callbacks;

    // The device's own frame-time graph.
    backEnd.Clear();
    GrDeviceEndFrame(device);
    ASSERT_EQ(backEnd.seen.size(), 2u);
    const auto draw = backEnd.seen[0].As<DdiCmdPerfHudDraw>();
    EXPECT_EQ(draw.header.size, sizeof(DdiCmdPerfHudDraw));
    const char16_t *title = nullptr;
    // The label count starts at 9 and the tag at 0, values the device's graph does not have, so
    // the checks below prove that the callback wrote them.
    uint32_t series = 0, labelCount = 9, tag = 0;
    const char16_t *const *names = nullptr;
    const char16_t *const *labels = nullptr;
    const uint32_t *colors = nullptr;
    float range[2] = {};
    cb->perfGraphDescribe(draw.graphId, &title, &series, &names, &colors, range, &labelCount, &labels, &tag);
    EXPECT_EQ(std::u16string(title), u"Frame Time (ms)");
    ASSERT_EQ(series, 2u);
    // Compared as bytes in memory, four for each of the two series.
    const uint8_t bytes[8] = {0xFF, 0xC0, 0x60, 0xFF, 0x00, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(memcmp(colors, bytes, 8), 0);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 100.0f);
    EXPECT_EQ(labelCount, 0u);
    EXPECT_EQ(tag, 0xFFFFFFFFu);

    // A graph of the caller's: labels, tag, samples.
    const char16_t *seriesNames[3] = {u"a", u"b", u"c"};
    const uint32_t seriesColors[3] = {1, 2, 3};
    const float graphRange[2] = {-1, 1};
    std::vector<std::u16string> labelTexts;
    std::vector<const char16_t *> labelPtrs;
    for (int i = 0; i < 33; ++i)
        labelTexts.push_back(u"L" + std::u16string(1, char16_t(u'0' + i % 10)));
    // Pointers are taken only when every string is in place: growing the vector moves the strings,
    // and a short one keeps its characters inside itself.
    for (const std::u16string &t : labelTexts)
        labelPtrs.push_back(t.c_str());
    // 33 labels are one too many, while 32 are accepted below. The other refusals are a missing
    // title, no series, missing names and missing colours.
    EXPECT_ASSERTS(GrPerfGraphCreate(u"T", 3, seriesNames, seriesColors, graphRange, 33, labelPtrs.data()));
    EXPECT_ASSERTS(GrPerfGraphCreate(nullptr, 3, seriesNames, seriesColors, graphRange, 0, nullptr));
    EXPECT_ASSERTS(GrPerfGraphCreate(u"T", 0, seriesNames, seriesColors, graphRange, 0, nullptr));
    EXPECT_ASSERTS(GrPerfGraphCreate(u"T", 3, nullptr, seriesColors, graphRange, 0, nullptr));
    EXPECT_ASSERTS(GrPerfGraphCreate(u"T", 3, seriesNames, nullptr, graphRange, 0, nullptr));
    HGrPerfGraph graph = GrPerfGraphCreate(u"T", 3, seriesNames, seriesColors, graphRange, 32, labelPtrs.data());
    ASSERT_TRUE(graph);
    backEnd.Clear();
    // Both samples go in before the flush, so even the first record shows 5 for the second series
    // and not 2.
    const float first[3] = {1, 2, 3}, second[3] = {4, 5, 6};
    GrPerfGraphAddSample(graph, first);
    GrPerfGraphAddSample(graph, second);
    GrDeviceFlush(device);
    ASSERT_EQ(backEnd.seen.size(), 2u);
    const auto s0 = backEnd.seen[0].As<DdiCmdPerfHudDraw>();
    const auto s1 = backEnd.seen[1].As<DdiCmdPerfHudDraw>();
    EXPECT_EQ(s0.values, s1.values) << "both records show the graph's current values";
    EXPECT_EQ(s0.values[1], 5.0f);
    const uint32_t graphId = s0.graphId;
    cb->perfGraphDescribe(graphId, &title, &series, &names, &colors, range, &labelCount, &labels, &tag);
    EXPECT_EQ(series, 3u);
    EXPECT_EQ(std::u16string(names[2]), u"c");
    EXPECT_EQ(labelCount, 32u);
    EXPECT_EQ(std::u16string(labels[31]), u"L1");
    cb->perfGraphSetTag(graphId, 0x5);
    cb->perfGraphDescribe(graphId, &title, &series, &names, &colors, range, &labelCount, &labels, &tag);
    EXPECT_EQ(tag, 0x5u);

    // An id outside the table or not in use: only the counts, emptied.
    for (uint32_t id : {graphId + 100, 0u}) {
        // Marker values: the two counts must be overwritten with 0 while the title must stay as it
        // was.
        series = labelCount = 7;
        title = u"kept";
        cb->perfGraphDescribe(id, &title, &series, &names, &colors, range, &labelCount, &labels, &tag);
        EXPECT_EQ(series, 0u);
        EXPECT_EQ(labelCount, 0u);
        EXPECT_EQ(std::u16string(title), u"kept");
    }

    // A device whose overlay drew the graph gets its release when it goes.
    cb->idCreated(GrDeviceGetCurrentId(), kGrIdPerfGraph, graphId);
    // The recorder is cleared after the close, so the single release record seen below must have
    // arrived with the flush.
    HandleClose(HandleOf(graph));
    backEnd.Clear();
    GrDeviceFlush(device);
    ASSERT_EQ(backEnd.seen.size(), 1u);
    EXPECT_EQ(backEnd.seen[0].As<DdiCmdRelease>().kind, uint32_t(kGrIdPerfGraph));
    EXPECT_EQ(backEnd.seen[0].As<DdiCmdRelease>().id, graphId);
    HandleClose(HandleOf(device));
    GrIdResetForTest();
    GrPerfResetForTest();
}

TEST(GrPerf, TheSlowBlitDiagnosticNamesTheFormatsAndTheFlags) {
    struct Case {
        uint32_t flags;
        const char *suffix;
    };
    // The last case also fixes the order of the suffixes: rgb comes before alpha, whatever the
    // order in which the flags were combined.
    const Case cases[] = {
        {0, ""},
        {IMG_BLT_BLEND, " (blending)"},
        {IMG_BLT_PRESERVE_ALPHA, " (preserve alpha)"},
        {IMG_BLT_PRESERVE_RGB, " (preserve rgb)"},
        {IMG_BLT_BLEND | IMG_BLT_PRESERVE_ALPHA | IMG_BLT_PRESERVE_RGB, " (blending) (preserve rgb) (preserve alpha)"},
    };
    for (const Case &c : cases) {
        char text[256];
        // The destination format is passed first and the source second, but the text names the
        // source first.
        GrPerfSlowBlitText(text, sizeof text, "TexBlt", kImgFmtRgb565, kImgFmtDxt5, c.flags);
        EXPECT_EQ(std::string(text), "TexBlt: No direct blitter for conversion from DXT5 to RGB 565" +
                                         std::string(c.suffix));
        GrPerfWarnSlowBlit("GrTex", 1, "TexBlt", kImgFmtRgb565, kImgFmtDxt5, c.flags);  // writes nothing
    }
}

TEST(GrMatConst, IdsInOrderOfFirstRegistrationWithTheSmallerRegisterCountKept) {
    const uint32_t first = GrMatConstRegister("vdFirst", 1);
    EXPECT_EQ(GrMatConstRegister("vdSecond", 4), first + 1);
    EXPECT_EQ(GrMatConstGetId("vdFirst"), first);
    // Asking for an unknown name registers it, which uses up first + 2; the loop below therefore
    // starts at first + 3.
    EXPECT_EQ(GrMatConstGetId("VDFIRST"), first + 2) << "names are case-sensitive";
    LogCapture log;
    EXPECT_EQ(GrMatConstRegister("vdFirst", 4), first);
    EXPECT_EQ(log.Take(), "Constant vdFirst already specified as 1 registers not 4.\n");
    // A smaller count replaces the kept one (4 becomes 1) but still logs, and the message names
    // the count held before the change.
    EXPECT_EQ(GrMatConstRegister("vdSecond", 1), first + 1);
    EXPECT_EQ(log.Take(), "Constant vdSecond already specified as 4 registers not 1.\n");
    EXPECT_EQ(GrMatConstRegister("vdSecond", 2), first + 1);
    EXPECT_EQ(log.Take(), "Constant vdSecond already specified as 1 registers not 2.\n")
        << "the smaller count was kept";
    EXPECT_STREQ(GrMatConstGetName(first + 1), "vdSecond");
    EXPECT_STREQ(GrMatConstGetName(first + 1000), "");
    // Many names: the table grows and every id still finds its name.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "vdMany" + std::to_string(i);
        EXPECT_EQ(GrDdiGetCallbacks()->shaderConstantRegister(name.c_str(), 1), first + 3 + i);
    }
    EXPECT_STREQ(GrDdiGetCallbacks()->shaderConstantGetName(first + 3 + 299), "vdMany299");
    EXPECT_EQ(GrMatConstGetId("vdMany150"), first + 3 + 150);
}

}  // namespace
