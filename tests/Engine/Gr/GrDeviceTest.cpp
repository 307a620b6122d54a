// The graphics device over a recording back end: creation and the type
// choice, the send order and its redirects, settings and apply-now bits,
// scenes and frames, resets, parameters and the callback slots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

// Drives the graphics device against a recorder that stands in as its back end and notes each
// command with its bytes, its device and the send call it came in. Device calls write records into
// three buffers; a flush, a frame end or a direct send passes these on, and the tests compare the
// recorded codes and fields with what they expect. Drawing opens a scene when none is open, and a
// scene start sends any pending settings first, which explains many of the expected sequences.
// SetUp ends with an empty change mask and an empty recording, so a test sees only its own
// traffic.
class GrDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The back end registrations and the counters outlive a device, so they are reset before
        // anything is registered or created.
        GrDdiResetForTest();
        GrPerfResetForTest();
        // Must come before the creation, which already sends its first command to the registered
        // back end.
        backEnd.Register(kDdiTypeDx8);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        ASSERT_TRUE(device);
        // A plain pointer to the device behind the handle; it must not be used after the handle is
        // closed.
        d = GrDeviceResolve(device);
        // The first scene start applies every setting; start from a clean mask.
        ASSERT_EQ(GrDeviceApplySettings(device), 1u);
        backEnd.Clear();
    }
    void TearDown() override {
        // Tests that close the device themselves set the member to null, so a closed handle does
        // not come back here.
        GrRecordedDeviceClose(device);
    }
    // Writes a bare 16-byte record straight into a chosen buffer. Only the code is filled in,
    // which is enough for tests about order and results.
    void Append(uint32_t buffer, uint32_t code) {
        GrDeviceAppendRecord(d->id, buffer, 16)->code = code;
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    CGrDevice *d = nullptr;
};

TEST_F(GrDeviceTest, CreationSendsInitWithTheCallbackTableAndBecomesCurrent) {
    // Undoes what SetUp made, so that the creation can be watched from the start with no device in
    // existence.
    GrDdiResetForTest();
    HandleClose(HandleOf(device));
    device = nullptr;
    EXPECT_EQ(GrDeviceExists(), 0u);
    backEnd.Register(kDdiTypeDx8);
    backEnd.Clear();
    device = GrDeviceCreate(kDdiTypeDx8, 5, nullptr);
    ASSERT_TRUE(device);
    ASSERT_EQ(backEnd.seen.size(), 1u);
    const auto init = backEnd.seen[0].As<DdiCmdInit>();
    EXPECT_EQ(init.header.code, uint32_t(DDI_CMD_INIT));
    EXPECT_EQ(init.recordIndex, 5u);
    EXPECT_EQ(init.callbacks, GrDdiGetCallbacks());
    EXPECT_EQ(GrDeviceGetCurrentId(), backEnd.seen[0].device);
    EXPECT_EQ(GrDeviceGetType(nullptr), kDdiTypeDx8);
    // A new device has every setting pending: all bits are set except 0x80000.
    EXPECT_EQ(GrDeviceChangeMask(device), 0xFFF7FFFFu);
    for (uint32_t set = 0; set < 3; ++set)
        EXPECT_EQ(GrDeviceGetModeParam(device, set, kGrParamShaderQuality), 3u);

    // A second device does not take the current place; a failed start
    // destroys the half-built device (its DESTROY still goes out) and frees
    // its id for the next one.
    const uint32_t firstId = GrDeviceGetCurrentId();
    backEnd.Clear();
    // Makes the back end refuse the start command and so fail the creation.
    backEnd.results[DDI_CMD_INIT] = kDdiNoLibrary;
    EXPECT_FALSE(GrDeviceCreate(kDdiTypeDx8, 0, nullptr));
    EXPECT_EQ(backEnd.Codes(), (std::vector<uint32_t>{DDI_CMD_INIT, DDI_CMD_DESTROY}));
    const uint32_t failedId = backEnd.seen[0].device;
    backEnd.results.clear();
    HGrDevice second = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    ASSERT_TRUE(second);
    // The failed device gave its id back, so the next device receives the same one.
    EXPECT_EQ(GrDeviceResolve(second)->id, failedId);
    EXPECT_EQ(GrDeviceGetCurrentId(), firstId);
    HandleClose(HandleOf(second));
}

TEST_F(GrDeviceTest, TypeChoiceTakesTheFirstUsableOfFourThreeTwoOncePerRun) {
    struct Case {
        bool dx9Registered;
        uint32_t dx9Caps;
        DdiResult dx9Answer;
        uint32_t expected;
    };
    const Case cases[] = {
        {false, 0, kDdiOk, kDdiTypeDx8},                                 // only the null entry and type 2
        {true, kDdiCapsDx9Wanted, kDdiOk, kDdiTypeDx9},
        {true, 0, kDdiOk, kDdiTypeDx8},                                  // caps without 0x800000
        {true, kDdiCapsDx9Wanted | kDdiCapsRefused, kDdiOk, kDdiTypeDx8},  // refused by flag 0x40000
        {true, kDdiCapsDx9Wanted, kDdiUnavailable, kDdiTypeDx8},         // the query failed
    };
    for (const Case &c : cases) {
        // The choice is remembered for the rest of the run, so it must be forgotten before each
        // case.
        GrDdiChooseTypeResetForTest();
        GrRecorder dx9;
        dx9.caps = c.dx9Caps;
        dx9.results[DDI_CMD_GET_CAPS] = c.dx9Answer;
        if (c.dx9Registered)
            dx9.Register(kDdiTypeDx9);
        backEnd.Clear();
        EXPECT_EQ(GrDdiChooseType(), c.expected) << c.dx9Caps;
        // The second call must give the same answer from memory; the count of one query below
        // proves that the back end was not asked again.
        EXPECT_EQ(GrDdiChooseType(), c.expected);
        if (c.dx9Registered) {
            ASSERT_EQ(dx9.seen.size(), 1u) << "asked once per run";
            const auto q = dx9.seen[0].As<DdiCmdGetCaps>();
            // The question is put before any device exists, so it carries device 0 and asks for
            // neither a name nor the video memory.
            EXPECT_EQ(dx9.seen[0].device, 0u);
            EXPECT_EQ(q.recordIndex, 0u);
            EXPECT_EQ(q.nameCapacity, 0u);
            EXPECT_EQ(q.name, nullptr);
            EXPECT_EQ(q.videoMemory, nullptr);
        }
        // The recorder lives only for this round of the loop. Taking its entry out keeps the
        // registry from pointing at a destroyed object.
        GrDdiRegisterEntry(kDdiTypeDx9, nullptr);
    }
    // Type 2 refusing too still gives 2: the null entry is never chosen.
    GrDdiChooseTypeResetForTest();
    backEnd.caps = kDdiCapsRefused;
    EXPECT_EQ(GrDdiChooseType(), kDdiTypeDx8);
    // A device made with type 0 takes the chosen type.
    HGrDevice chosen = GrDeviceCreate(kDdiTypeChoose, 0, nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(GrDeviceGetType(chosen), kDdiTypeDx8);
    HandleClose(HandleOf(chosen));
    EXPECT_ASSERTS(GrDdiGetEntry(1));
    EXPECT_ASSERTS(GrDdiGetEntry(5));
    // The null entry can be called, but it answers every command as unavailable.
    EXPECT_EQ(GrDdiGetEntry(kDdiTypeNull)(1, 16, nullptr), kDdiUnavailable);
}

TEST_F(GrDeviceTest, SendsZeroOneTwoAndRedirectsRecordsWrittenDuringASend) {
    // Appended in the reverse order, so that the order seen afterwards must come from the buffer
    // numbers. Each non-empty buffer makes one call to the back end.
    Append(2, DDI_CMD_CLEAR);
    Append(1, DDI_CMD_TEXTURE_OP);
    Append(0, DDI_CMD_RELEASE);
    EXPECT_EQ(GrDeviceSendBuffers(d), 1u);
    ASSERT_EQ(backEnd.calls, 3u);
    EXPECT_EQ(backEnd.CodesOfCall(0), std::vector<uint32_t>{DDI_CMD_RELEASE});
    EXPECT_EQ(backEnd.CodesOfCall(1), std::vector<uint32_t>{DDI_CMD_TEXTURE_OP});
    EXPECT_EQ(backEnd.CodesOfCall(2), std::vector<uint32_t>{DDI_CMD_CLEAR});

    // While buffer s is sent, a record aimed at buffer a lands in a, or in
    // a + 1 when a is s; it goes out in this send when it lands after s.
    const uint32_t markers[3] = {DDI_CMD_RELEASE, DDI_CMD_TEXTURE_OP, DDI_CMD_CLEAR};
    for (uint32_t s = 0; s < 3; ++s) {
        for (uint32_t a = 0; a < 3; ++a) {
            backEnd.Clear();
            // Lets the callback add its extra record only once, so that a single record has to be
            // followed.
            bool written = false;
            backEnd.onRecord = [&](const DdiCommand *cmd) {
                if (!written && cmd->code == markers[s]) {
                    written = true;
                    Append(a, DDI_CMD_PERF_HUD);
                }
            };
            Append(s, markers[s]);
            GrDeviceSendBuffers(d);
            // With s = 1 and a = 1 the record lands in 2 and still goes out in this send. With s =
            // 2 and a = 2 it wraps round to 0, which has already been handled, and waits for the
            // next one.
            const uint32_t lands = a == s ? (a + 1) % 3 : a;
            const bool thisSend = lands > s;
            ASSERT_TRUE(written);
            // 99 stands for not sent; real call numbers here are small.
            uint32_t sentIn = 99;
            for (const GrSeen &seen : backEnd.seen) {
                if (seen.code == DDI_CMD_PERF_HUD)
                    sentIn = seen.call;
            }
            if (thisSend) {
                // The marker was call 0 and no other buffer held anything, so the extra record
                // must be in call 1.
                EXPECT_EQ(sentIn, 1u) << "sending " << s << ", aimed at " << a;
            } else {
                EXPECT_EQ(sentIn, 99u) << "sending " << s << ", aimed at " << a;
                // The callback is taken away before the second send, so that only the waiting
                // record goes out.
                backEnd.onRecord = nullptr;
                backEnd.Clear();
                GrDeviceSendBuffers(d);
                EXPECT_EQ(backEnd.CodesOfCall(0), std::vector<uint32_t>{DDI_CMD_PERF_HUD});
            }
            backEnd.onRecord = nullptr;
            // Leaves all buffers empty for the next combination.
            GrDeviceSendBuffers(d);
        }
    }
}

TEST_F(GrDeviceTest, TheSendResultIsTheLastNonEmptyBuffersAndSendsDoNotNest) {
    struct Case {
        bool in0, in1, in2;
        uint32_t failing;  // the code that answers 9 (the one in buffer 1)
        uint32_t expected;
    };
    // Buffer 1 fails in every case that uses it. With buffer 2 filled, its later success decides
    // and the result is 1; without it the failure is the last answer and the result is 0. When
    // nothing is sent the result is 1.
    const Case cases[] = {
        {true, true, true, DDI_CMD_TEXTURE_OP, 1},
        {true, true, false, DDI_CMD_TEXTURE_OP, 0},
        {false, true, false, DDI_CMD_TEXTURE_OP, 0},
        {true, false, false, DDI_CMD_TEXTURE_OP, 1},
        {false, false, false, DDI_CMD_TEXTURE_OP, 1},
    };
    for (const Case &c : cases) {
        backEnd.results = {{c.failing, kDdiFailed}};
        if (c.in0)
            Append(0, DDI_CMD_RELEASE);
        if (c.in1)
            Append(1, DDI_CMD_TEXTURE_OP);
        if (c.in2)
            Append(2, DDI_CMD_CLEAR);
        EXPECT_EQ(GrDeviceSendBuffers(d), c.expected) << c.in0 << c.in1 << c.in2;
    }
    // Lost and driver errors count as success.
    backEnd.results = {{DDI_CMD_CLEAR, kDdiDeviceLost}};
    Append(2, DDI_CMD_CLEAR);
    EXPECT_EQ(GrDeviceSendBuffers(d), 1u);
    backEnd.results.clear();
    // A send that is started from inside a send must be refused.
    backEnd.onRecord = [&](const DdiCommand *) { EXPECT_ASSERTS(GrDeviceSendBuffers(d)); };
    Append(2, DDI_CMD_CLEAR);
    GrDeviceSendBuffers(d);
    // There are buffers 0 to 2, so 3 is out of range.
    EXPECT_ASSERTS(GrDeviceAppendRecord(d->id, 3, 16));
}

TEST_F(GrDeviceTest, AFailedApplyKeepsItsMaskAndTheNextSceneStartRetries) {
    GrDeviceSetMode(device, kGrModeWindowed);
    EXPECT_EQ(GrDeviceChangeMask(device), 0xFFF7FFFFu);
    backEnd.results[DDI_CMD_APPLY_SETTINGS] = kDdiNotApplied;
    // The clear opens a scene, and that sends the pending settings at once. The clear itself stays
    // in its buffer, so the recording shows only the settings.
    GrDeviceClear(device, 1, nullptr);
    EXPECT_EQ(backEnd.Codes(), std::vector<uint32_t>{DDI_CMD_APPLY_SETTINGS});
    EXPECT_EQ(backEnd.seen[0].As<DdiCmdApplySettings>().changeMask, 0xFFF7FFFFu);
    EXPECT_EQ(GrDeviceChangeMask(device), 0xFFF7FFFFu);
    EXPECT_ASSERTS(GrDeviceApplySettings(device)) << "refused inside a scene";
    // Closes the scene. The next clear can then open a new one, and only a scene start tries the
    // settings again.
    EXPECT_EQ(GrDeviceFlush(device), 1u);
    backEnd.results.clear();
    backEnd.Clear();
    GrDeviceClear(device, 1, nullptr);
    EXPECT_EQ(backEnd.Codes(), std::vector<uint32_t>{DDI_CMD_APPLY_SETTINGS});
    // The mask is emptied only when the back end has accepted the settings.
    EXPECT_EQ(GrDeviceChangeMask(device), 0u);
    GrDeviceFlush(device);

    // The same set again leaves the mask; another set resets it to all bits.
    GrDeviceSetMode(device, kGrModeWindowed);
    // Choosing the set that is already active changes nothing, so no needless full apply follows.
    EXPECT_EQ(GrDeviceChangeMask(device), 0u);
    GrDeviceSetMode(device, kGrModeFullScreen);
    EXPECT_EQ(GrDeviceChangeMask(device), 0xFFF7FFFFu);
}

TEST_F(GrDeviceTest, StateSetBeforeTheFrameCarriesApplyNowZeroAndItsChangeBits) {
    const float rect[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    const float planes[2][4] = {{1, 0, 0, -1}, {0, 1, 0, 2}};
    const uint32_t color = 0xFF102030;
    struct Case {
        const char *what;
        std::function<void()> set;
        uint32_t code;
        uint32_t bit;
        // Each record type keeps its apply-now word in a different place. The offset lets one loop
        // read it from the raw bytes of all four.
        size_t applyNowOffset;
    };
    const Case cases[] = {
        {"fog", [&] { GrDeviceSetFog(device, &color, 10.0f, 20.0f); }, DDI_CMD_FOG, kGrChangeFog,
         offsetof(DdiCmdFog, applyNow)},
        {"haze", [&] { GrDeviceSetHaze(device, 1.0f, 5.0f); }, DDI_CMD_HAZE, kGrChangeFog,
         offsetof(DdiCmdHaze, applyNow)},
        {"viewport", [&] { GrDeviceSetViewport(device, rect); }, DDI_CMD_VIEWPORT, kGrChangeViewport,
         offsetof(DdiCmdViewport, applyNow)},
        {"clip planes", [&] { GrDeviceSetClipPlanes(device, 2, planes); }, DDI_CMD_CLIP_PLANES,
         kGrChangeClipPlanes, offsetof(DdiCmdClipPlanes, applyNow)},
    };
    for (const Case &c : cases) {
        backEnd.Clear();
        c.set();  // before the frame: nothing is sent yet
        EXPECT_EQ(GrDeviceChangeMask(device), c.bit) << c.what;
        c.set();
        GrDeviceClear(device, 2, nullptr);  // begins the frame: the scene start applies the bits
        // The scene is open by now, so this record has to take effect by itself and carries 1.
        c.set();
        GrDeviceEndFrame(device);
        std::vector<uint32_t> applyNow;
        uint32_t appliedMask = 0;
        for (const GrSeen &s : backEnd.seen) {
            if (s.code == c.code) {
                uint32_t word;
                memcpy(&word, s.bytes.data() + c.applyNowOffset, 4);
                applyNow.push_back(word);
            }
            if (s.code == DDI_CMD_APPLY_SETTINGS)
                appliedMask = s.As<DdiCmdApplySettings>().changeMask;
        }
        EXPECT_EQ(appliedMask, c.bit) << c.what;
        // The two calls before the frame carry 0 because the settings command applies them; the
        // third is applied on its own.
        EXPECT_EQ(applyNow, (std::vector<uint32_t>{0, 0, 1})) << c.what;
        EXPECT_EQ(GrDeviceChangeMask(device), 0u) << c.what;
        // The stored records go out first; the settings follow at once and
        // make the back end apply them.
        EXPECT_EQ(backEnd.CodesOfCall(0), (std::vector<uint32_t>{c.code, c.code, DDI_CMD_APPLY_SETTINGS}))
            << c.what;
    }
    // A clip-plane record carries its planes; count 0 is the bare 16 bytes.
    backEnd.Clear();
    GrDeviceSetClipPlanes(device, 2, planes);
    GrDeviceSetClipPlanes(device, 0, nullptr);
    // No frame was begun here, yet a flush with records waiting also sends the pending settings
    // after them.
    GrDeviceFlush(device);
    ASSERT_EQ(backEnd.Codes(), (std::vector<uint32_t>{DDI_CMD_CLIP_PLANES, DDI_CMD_CLIP_PLANES,
                                                      DDI_CMD_APPLY_SETTINGS}));
    EXPECT_EQ(backEnd.seen[0].bytes.size(), DdiClipPlanesSize(2));
    // The planes follow the 16 bytes of fixed fields. Two planes of four floats take 32 bytes.
    EXPECT_EQ(memcmp(backEnd.seen[0].bytes.data() + 16, planes, 32), 0);
    EXPECT_EQ(backEnd.seen[1].bytes.size(), 16u);
}

TEST_F(GrDeviceTest, FlushesAndFrameEnds) {
    // With empty buffers a flush sends nothing and succeeds.
    EXPECT_EQ(GrDeviceFlush(device), 1u);
    EXPECT_EQ(backEnd.calls, 0u);

    // Two frame ends in a row: each opens and sends a scene holding the
    // frame-time sample and the frame end.
    for (int i = 0; i < 2; ++i) {
        backEnd.Clear();
        GrDeviceEndFrame(device);
        EXPECT_EQ(backEnd.Codes(), (std::vector<uint32_t>{DDI_CMD_PERF_HUD_DRAW, DDI_CMD_END_FRAME}));
        // Both records travel in the same buffer and therefore in one call.
        EXPECT_EQ(backEnd.calls, 1u);
        EXPECT_EQ(backEnd.seen[1].As<DdiCmdEndFrame>().skipPresent, 0u);
        // With both marks cleared the next frame end has to open a scene of its own, which is why
        // the second round looks just like the first.
        EXPECT_EQ(d->frameBegun, 0u);
        EXPECT_EQ(d->sceneOpen, 0u);
    }
    EXPECT_EQ(GrPerfGetCounter(kGrPerfFrames, kGrPerfTotal), 2u) << "each frame end counts a frame";

    // A flush in the middle of a frame closes the scene; the next drawing
    // call opens another.
    backEnd.Clear();
    // Settings are not pending here, so the clears appear without a settings command in front of
    // them.
    GrDeviceClear(device, 1, nullptr);
    GrDeviceFlush(device);
    GrDeviceClear(device, 2, nullptr);
    GrDeviceEndFrame(device);
    EXPECT_EQ(backEnd.CodesOfCall(0), std::vector<uint32_t>{DDI_CMD_CLEAR});
    EXPECT_EQ(backEnd.CodesOfCall(1),
              (std::vector<uint32_t>{DDI_CMD_CLEAR, DDI_CMD_PERF_HUD_DRAW, DDI_CMD_END_FRAME}));
}

TEST_F(GrDeviceTest, AResetReportedByTheBackEndSkipsOneFramesPresent) {
    backEnd.Clear();
    const uint32_t id = d->id;
    GrDeviceClear(device, 1, nullptr);
    backEnd.onRecord = [&](const DdiCommand *cmd) {
        // Plays the part of a back end that finds out during a send that it was reset, and reports
        // this through the callback table it received at the start.
        if (cmd->code == DDI_CMD_CLEAR)
            backEnd.callbacks->deviceNotifyReset(id);
    };
    GrDeviceFlush(device);
    // Removed before the frame ends, as it would otherwise keep running on later records.
    backEnd.onRecord = nullptr;
    EXPECT_EQ(GrDeviceGetResetCount(device), 1u);
    backEnd.Clear();
    GrDeviceEndFrame(device);
    GrDeviceEndFrame(device);
    std::vector<uint32_t> skips;
    for (const GrSeen &s : backEnd.seen) {
        if (s.code == DDI_CMD_END_FRAME)
            skips.push_back(s.As<DdiCmdEndFrame>().skipPresent);
    }
    // Only the first frame end after the reset skips its present; the mark is used up by then.
    EXPECT_EQ(skips, (std::vector<uint32_t>{1, 0}));

    // GrDeviceReset sends the buffers, then a lone reset record.
    backEnd.Clear();
    GrDeviceSetHaze(device, 1, 2);
    GrDeviceReset(device);
    // The buffers go out first, so the haze record reaches the back end before the reset does. The
    // reset travels in a call of its own with only its 8-byte header.
    ASSERT_EQ(backEnd.calls, 2u);
    EXPECT_EQ(backEnd.CodesOfCall(0), std::vector<uint32_t>{DDI_CMD_HAZE});
    EXPECT_EQ(backEnd.CodesOfCall(1), std::vector<uint32_t>{DDI_CMD_RESET});
    EXPECT_EQ(backEnd.seen[1].bytes.size(), 8u);
    EXPECT_EQ(GrDeviceGetResetCount(device), 2u);
}

TEST_F(GrDeviceTest, ParametersPerSetWithTheirChangeBitsAndTheSlots) {
    struct Case {
        uint32_t param;
        uint32_t bit;
    };
    // Several parameters share a bit, such as 6 and 7 with 0x400. Parameter 16 raises three at
    // once: 0x82400 is 0x80000 | 0x2000 | 0x400. Parameters 17, 22 and 25 raise none.
    const Case cases[] = {{0, 0x1}, {1, 0x4}, {2, 0x8}, {3, 0x10}, {4, 0x20}, {5, 0x100}, {6, 0x400},
                          {7, 0x400}, {8, 0x800}, {9, 0x1000}, {10, 0x2000}, {11, 0x2000}, {12, 0x4000},
                          {13, 0x8000}, {14, 0x20000}, {15, 0x800}, {16, 0x82400}, {17, 0}, {22, 0}, {25, 0}};
    GrDeviceSetMode(device, kGrModeWindowed);
    // Choosing the mode marked everything as changed; applying it first lets each case below show
    // its own bit alone.
    GrDeviceApplySettings(device);
    for (const Case &c : cases) {
        // The value goes into a set that is not active. It must be stored, as the last check of
        // the loop shows, but it must not cause an apply.
        GrDeviceSetModeParam(device, kGrModeFullScreen, c.param, 7);
        EXPECT_EQ(GrDeviceChangeMask(device), 0u) << "an inactive set raises nothing: " << c.param;
        GrDeviceSetModeParam(device, kGrModeWindowed, c.param, 100 + c.param);
        EXPECT_EQ(GrDeviceChangeMask(device), c.bit) << c.param;
        // Reading a parameter applies pending settings first, so that the back end can correct the
        // value. The mask is therefore 0 on the next line.
        EXPECT_EQ(GrDeviceGetParam(device, c.param), 100 + c.param) << "read after the apply";
        EXPECT_EQ(GrDeviceChangeMask(device), 0u) << c.param;
        EXPECT_EQ(GrDeviceGetModeParam(device, kGrModeFullScreen, c.param), 7u);
    }
    EXPECT_EQ(GrDeviceGetModeParam(device, kGrModeHidden, 0), 0u) << "unset reads 0";
    // Refused: parameters 23, 24 and above 25, sets above 2; nothing stored.
    for (uint32_t param : {23u, 24u, 26u})
        EXPECT_ASSERTS(GrDeviceSetModeParam(device, kGrModeWindowed, param, 1)) << param;
    EXPECT_ASSERTS(GrDeviceSetModeParam(device, 3, 0, 1));
    EXPECT_ASSERTS(GrDeviceGetModeParam(device, 3, 0));
    // The stored-value bits of parameters 23 and 24 are still clear, so the refused calls left no
    // trace.
    EXPECT_EQ(d->paramSetMasks[kGrModeWindowed] & (3u << 23), 0u);

    // The slots read and write the active set.
    const DdiCallbacks *cb = backEnd.callbacks;
    ASSERT_TRUE(cb);
    // 9 is no valid set, so a slot that failed to write its answer would be noticed.
    uint32_t value = 0, set = 9;
    EXPECT_EQ(cb->deviceGetParam(d->id, 10, &value), 1u);
    EXPECT_EQ(value, 110u);
    EXPECT_EQ(cb->deviceGetParam(d->id, 20, &value), 0u) << "unset";
    EXPECT_EQ(cb->deviceGetMode(d->id, &set), 1u);
    EXPECT_EQ(set, uint32_t(kGrModeWindowed));
    // The quality level comes from parameter 9 of the active set, which the loop above set to 100
    // + 9.
    EXPECT_EQ(GrDeviceGetQualityLevel(d->id), 109u);
    // The last argument tells whether the change must be applied. With 0 the back end stores a
    // value without setting off another apply.
    cb->deviceSetParam(d->id, kGrModeWindowed, 6, 33, 0);  // device information: no change bit
    EXPECT_EQ(GrDeviceChangeMask(device), 0u);
    cb->deviceSetParam(d->id, kGrModeWindowed, 6, 34, 1);  // the window moved
    EXPECT_EQ(GrDeviceChangeMask(device), 0x400u);
    GrDeviceApplySettings(device);
    cb->deviceSelectMode(d->id, kGrModeWindowed, 1);  // the same set: nothing
    EXPECT_EQ(GrDeviceChangeMask(device), 0u);
    // The set does change here, but the final 0 keeps the mask empty. The next call, with 1,
    // raises the full mask.
    cb->deviceSelectMode(d->id, kGrModeHidden, 0);
    EXPECT_EQ(GrDeviceChangeMask(device), 0u);
    cb->deviceSelectMode(d->id, kGrModeFullScreen, 1);
    EXPECT_EQ(GrDeviceChangeMask(device), 0xFFF7FFFFu);
    EXPECT_EQ(cb->deviceGetParentWindow(d->id), nullptr);
    EXPECT_STREQ(cb->deviceGetTitle(d->id), "Untitled");
    GrDeviceSetTitle(device, u"Vendral \u00e9\u4e2d");
    // The two characters outside ASCII take two and three bytes: C3 A9 and E4 B8 AD.
    EXPECT_STREQ(cb->deviceGetTitle(d->id), "Vendral \xc3\xa9\xe4\xb8\xad") << "narrow text is UTF-8";
    EXPECT_EQ(GrDeviceChangeMask(device) & kGrChangeTitle, kGrChangeTitle);

    // A device made from another copies its sets, masks, active set and title.
    HGrDevice copy = GrDeviceCreate(kDdiTypeDx8, 0, device);
    ASSERT_TRUE(copy);
    EXPECT_EQ(GrDeviceGetModeParam(copy, kGrModeWindowed, 10), 110u);
    EXPECT_EQ(GrDeviceGetModeParam(copy, kGrModeFullScreen, 3), 7u);
    // The active set is the one the callback selected last, so the copy starts in full screen as
    // well.
    EXPECT_EQ(GrDeviceGetMode(copy), uint32_t(kGrModeFullScreen));
    EXPECT_STREQ(cb->deviceGetTitle(GrDeviceResolve(copy)->id), "Vendral \xc3\xa9\xe4\xb8\xad");
    HandleClose(HandleOf(copy));

    // Slot 3 without an active set is a failed assertion; slot 4 answers 0.
    HGrDevice fresh = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    // A new device made without a source has no active set. Asking for a parameter then breaks a
    // precondition, while asking for the mode is allowed and reports failure.
    EXPECT_ASSERTS(cb->deviceGetParam(GrDeviceResolve(fresh)->id, 0, &value));
    EXPECT_EQ(cb->deviceGetMode(GrDeviceResolve(fresh)->id, &set), 0u);
    // Without an active set the quality level falls back to 3.
    EXPECT_EQ(GrDeviceGetQualityLevel(GrDeviceResolve(fresh)->id), 3u);
    HandleClose(HandleOf(fresh));
}

TEST_F(GrDeviceTest, DestructionSendsDestroyLastAndForgetsTheCurrentDevice) {
    // Copied now because d points to an object that no longer exists after the close.
    const uint32_t id = d->id;
    // Marks a texture id as created on this device, so that the check at the end can show that the
    // mark went away with it.
    DdiIdCreated(id, kGrIdTexture, 4);
    GrDeviceSetHaze(device, 1, 2);
    backEnd.Clear();
    HandleClose(HandleOf(device));
    device = nullptr;
    // The waiting haze record is still delivered, and the destroy command comes after it as the
    // last word to the back end.
    EXPECT_EQ(backEnd.Codes(), (std::vector<uint32_t>{DDI_CMD_HAZE, DDI_CMD_DESTROY}));
    EXPECT_EQ(backEnd.seen.back().bytes.size(), 8u);
    EXPECT_EQ(GrDeviceExists(), 0u);
    EXPECT_EQ(GrDeviceGetCurrentId(), kGrNoId);
    EXPECT_EQ(GrIdCreatedForTest(id, kGrIdTexture, 4), 0u) << "the created sets are gone";
    EXPECT_ASSERTS(GrDeviceClear(nullptr, 1, nullptr)) << "no current device";
}

TEST(GrFrameTimeFilter, MatchesTheExtendedPrecisionModelBitForBit) {
    FILE *f = fopen(VdSourcePath("/tests/Engine/Gr/data/frame_filter.txt").c_str(), "r");
    ASSERT_TRUE(f);
    // Holds the three characters the format string allows plus the terminator.
    char tag[4];
    uint32_t n, sequences = 0, values = 0;
    while (fscanf(f, "%3s %u", tag, &n) == 2) {
        // The filter keeps a history between calls, so each sequence in the file has to start from
        // an empty one.
        GrFrameTimeFilterResetForTest();
        ++sequences;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t xBits, expected;
            // Inputs and results are stored as hexadecimal bit patterns, so no decimal conversion
            // can round them.
            ASSERT_EQ(fscanf(f, "%x %x", &xBits, &expected), 2);
            float x;
            memcpy(&x, &xBits, 4);
            const float result = GrFrameTimeFilter(x);
            uint32_t resultBits;
            memcpy(&resultBits, &result, 4);
            // Stops at the first difference, since each result depends on the values before it and
            // later differences would say little.
            ASSERT_EQ(resultBits, expected) << "sequence " << sequences << " value " << i << " x " << x;
            ++values;
        }
    }
    fclose(f);
    // A short or damaged file would end the loop early and pass unnoticed; the two totals rule
    // that out.
    EXPECT_EQ(sequences, 12u);
    EXPECT_EQ(values, 2400u);
    // A run of equal short frames pulls the average to them.
    GrFrameTimeFilterResetForTest();
    float last = 0;
    for (int i = 0; i < 400; ++i)
        last = GrFrameTimeFilter(0.016f);
    EXPECT_NEAR(last, 0.016f, 1e-6f);
    // Leaves no history behind for other code that uses the same filter.
    GrFrameTimeFilterResetForTest();
}

}  // namespace
