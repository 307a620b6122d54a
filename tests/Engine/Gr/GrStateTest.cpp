// The device's state commands and queries: the fog stack, render target and
// cursor without a texture, shader constants, window and input-method
// commands, read back, the device-less queries and the event binding.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

// Drives a graphics device against a recording back end and checks which command records arrive,
// in which order and grouped into how many calls. Each test changes state through device
// functions, flushes or lets the device send at once, then reads the records kept in backEnd.seen.
// Replies run the other way: a test presets the back end's capabilities, modes, window, pixels or
// result codes and checks what the caller gets. A clear opens a scene that stays queued, so tests
// clear the recorder afterwards to see just what follows.
class GrStateTest : public ::testing::Test {
protected:
    // The registry is reset before the back end registers, and registration comes before creation
    // because the device is created for that type. Applying the settings and then clearing the
    // recorder leaves no start-up records, so tests can compare the whole list of codes.
    void SetUp() override {
        GrDdiResetForTest();
        backEnd.Register(kDdiTypeDx8);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        ASSERT_TRUE(device);
        GrDeviceApplySettings(device);
        backEnd.Clear();
    }
    // The event binding goes first because it may still hold the device that is closed next.
    void TearDown() override {
        EvtGrResetForTest();
        GrRecordedDeviceClose(device);
    }
    // Copies the records of one command code in the order they arrived, across call boundaries.
    // The caller must pair Record with the right code, since the cast relies on it.
    template <typename Record>
    std::vector<Record> All(uint32_t code) const {
        std::vector<Record> out;
        for (const GrSeen &s : backEnd.seen) {
            if (s.code == code)
                out.push_back(s.As<Record>());
        }
        return out;
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
};

TEST_F(GrStateTest, TheFogStackRestoresWhatThePushCopied) {
    EXPECT_ASSERTS(GrDeviceFogPop(device)) << "one entry: nothing to pop";
    const uint32_t gray = 0xFF808080, red = 0xFFFF0000;
    GrDeviceSetFog(device, &gray, 10.0f, 100.0f);
    GrDeviceSetHaze(device, 5.0f, 50.0f);
    // The count includes the entry that is there from the start, so the first push gives 2.
    EXPECT_EQ(GrDeviceFogPush(device), 2u);
    GrDeviceSetFog(device, &red, 1.0f, 2.0f);
    GrDeviceSetHaze(device, 3.0f, 4.0f);
    GrDeviceClear(device, 1, &red);  // the frame begins
    // Drops what was recorded so far, so the single fog and haze records below must come from the
    // pop and the flush.
    backEnd.Clear();
    GrDeviceFogPop(device);
    GrDeviceFlush(device);
    const auto fog = All<DdiCmdFog>(DDI_CMD_FOG);
    const auto haze = All<DdiCmdHaze>(DDI_CMD_HAZE);
    ASSERT_EQ(fog.size(), 1u);
    ASSERT_EQ(haze.size(), 1u);
    EXPECT_EQ(fog[0].color, gray);
    EXPECT_EQ(fog[0].start, 10.0f);
    EXPECT_EQ(fog[0].end, 100.0f);
    EXPECT_EQ(fog[0].applyNow, 1u);
    EXPECT_EQ(haze[0].hazeNear, 5.0f);
    EXPECT_EQ(haze[0].hazeFar, 50.0f);
    EXPECT_EQ(haze[0].applyNow, 1u);
    // One push allows one pop; the entry left at the bottom cannot be popped.
    EXPECT_ASSERTS(GrDeviceFogPop(device));

    // Each row breaks one rule of a viewport given as two lower bounds, then two upper bounds: a
    // lower bound under 0, an upper bound over 1, or a lower bound past its upper one, as in 0.6
    // against 0.5.
    const float bad[][4] = {{-0.1f, 0, 1, 1}, {0, -0.1f, 1, 1}, {0.6f, 0, 0.5f, 1},
                            {0, 0, 1.1f, 1}, {0, 0.6f, 1, 0.5f}, {0, 0, 1, 1.1f}};
    for (const auto &r : bad)
        EXPECT_ASSERTS(GrDeviceSetViewport(device, r)) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
}

TEST_F(GrStateTest, RenderTargetAndCursorWithoutATexture) {
    // With a null texture the last argument must be 1: asking for the back buffer without depth
    // asserts before anything is sent.
    EXPECT_ASSERTS(GrDeviceSetRenderTarget(device, nullptr, 0)) << "the back buffer has depth";
    EXPECT_TRUE(backEnd.seen.empty());
    const uint32_t black = 0;
    GrDeviceClear(device, 1, &black);
    GrDeviceSetRenderTarget(device, nullptr, 1);
    // The open scene went out, then the target record in a scene of its own.
    ASSERT_EQ(backEnd.calls, 2u);
    EXPECT_EQ(backEnd.CodesOfCall(0), std::vector<uint32_t>{DDI_CMD_CLEAR});
    EXPECT_EQ(backEnd.CodesOfCall(1), std::vector<uint32_t>{DDI_CMD_SET_RENDER_TARGET});
    const auto target = backEnd.seen[1].As<DdiCmdSetRenderTarget>();
    EXPECT_EQ(target.textureId, kDdiNoTexture);
    EXPECT_EQ(target.withDepth, 1u);
    // The target change leaves no scene open, so later commands start a new one.
    EXPECT_EQ(GrDeviceResolve(device)->sceneOpen, 0u);

    backEnd.Clear();
    GrDeviceSetMode(device, kGrModeWindowed);  // pending settings go first
    const GrPoint hot{3, -2};
    GrDeviceSetCursor(device, nullptr, &hot);
    GrDeviceFlush(device);
    EXPECT_EQ(backEnd.Codes(), (std::vector<uint32_t>{DDI_CMD_APPLY_SETTINGS, DDI_CMD_CURSOR}));
    const auto cursor = backEnd.seen[1].As<DdiCmdCursor>();
    EXPECT_EQ(cursor.header.size, sizeof(DdiCmdCursor));
    EXPECT_EQ(cursor.textureId, kDdiNoTexture);
    EXPECT_EQ(cursor.hotX, 3);
    // The negative offset checks that the hot spot stays signed in the record.
    EXPECT_EQ(cursor.hotY, -2);
}

TEST_F(GrStateTest, ShaderConstantsGrowZeroFilledAndReachTheBackEnd) {
    const float value[4] = {1, 2, 3, 4};
    // Setting index 10 on an empty list makes 11 entries: 0 to 9 are filled with zeros and 10
    // holds the value.
    GrDeviceSetShaderConstant(device, 10, value);
    uint32_t count = 0;
    const DdiVec4 *values = nullptr;
    // The back end pulls constants through its callbacks, by device id, which is why no command is
    // recorded.
    backEnd.callbacks->deviceGetShaderConstants(GrDeviceGetCurrentId(), &count, &values);
    ASSERT_EQ(count, 11u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(values[i].v[0] + values[i].v[1] + values[i].v[2] + values[i].v[3], 0.0f) << i;
    EXPECT_EQ(memcmp(values[10].v, value, 16), 0);
    EXPECT_TRUE(backEnd.seen.empty()) << "no command";
}

TEST_F(GrStateTest, WindowAndInputMethodCommandsAreSentAtOnceAndRefusedInsideAScene) {
    // Just the address matters here, as a distinct pointer to get back from the query.
    int window;
    backEnd.window = &window;
    EXPECT_EQ(GrDeviceGetWindow(device), &window);
    backEnd.window = nullptr;
    EXPECT_EQ(GrDeviceGetWindow(device), nullptr);
    GrDeviceClearWindowFlags(device, 0xC08000);
    GrDeviceSetIme(device, 3, 7, 9);
    // Two window queries give two records, so the answer is asked for anew and not cached. Four
    // calls for four records show that none waits to be batched.
    EXPECT_EQ(backEnd.Codes(), (std::vector<uint32_t>{DDI_CMD_GET_WINDOW, DDI_CMD_GET_WINDOW,
                                                      DDI_CMD_WINDOW_FLAGS, DDI_CMD_IME}));
    EXPECT_EQ(backEnd.calls, 4u);
    EXPECT_EQ(backEnd.seen[2].As<DdiCmdWindowFlags>().clearMask, 0xC08000u);
    const auto ime = backEnd.seen[3].As<DdiCmdIme>();
    EXPECT_EQ(ime.operation, 3u);
    EXPECT_EQ(ime.a, 7u);
    EXPECT_EQ(ime.b, 9u);
    // Opens a scene; from here both the window query and the input-method command assert.
    GrDeviceClear(device, 1, nullptr);
    EXPECT_ASSERTS(GrDeviceGetWindow(device));
    EXPECT_ASSERTS(GrDeviceSetIme(device, 0, 0, 0));
}

TEST_F(GrStateTest, ReadBackConvertsEveryBackBufferFormatToArgb) {
    FILE *f = fopen(VdSourcePath("/tests/Engine/Gr/data/read_back.txt").c_str(), "r");
    ASSERT_TRUE(f);
    char hex[512];
    uint32_t format, sw, sh, pitch, dw, dh, formats = 0;
    // A record is the letter F, six numbers and the source bytes in hex. The width 511 leaves room
    // for the terminator in hex[512], and the loop ends at the first record that does not give all
    // seven fields.
    while (fscanf(f, " F %u %u %u %u %u %u %511s", &format, &sw, &sh, &pitch, &dw, &dh, hex) == 7) {
        ++formats;
        backEnd.backBuffer.clear();
        // Two digits make one byte, so "1fA0" gives 0x1F and 0xA0.
        for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
            unsigned byte;
            sscanf(hex + i, "%2x", &byte);
            backEnd.backBuffer.push_back(uint8_t(byte));
        }
        backEnd.backFormat = format;
        backEnd.backWidth = sw;
        backEnd.backHeight = sh;
        backEnd.backPitch = pitch;
        // The filler makes a pixel that the read leaves untouched differ from the expected one.
        std::vector<uint32_t> pixels(dw * dh, 0xDEADBEEF), expected(dw * dh);
        // Reads dw * dh values, which leaves the file at the next record's F.
        for (uint32_t &e : expected)
            ASSERT_EQ(fscanf(f, "%x", &e), 1);
        GrDeviceClear(device, 1, nullptr);  // an open scene ends before the read
        const DdiReadBackSize size{dw, dh};
        // Empties the recorder but not the device's queue: the clear above is still waiting, so it
        // arrives as the first call and the read as the second.
        backEnd.Clear();
        GrDeviceReadBack(device, kImgFmtArgb8888, &size, pixels.data());
        EXPECT_EQ(backEnd.Codes(), (std::vector<uint32_t>{DDI_CMD_CLEAR, DDI_CMD_READ_BACK})) << format;
        EXPECT_EQ(backEnd.calls, 2u);
        EXPECT_EQ(pixels, expected) << "format " << format;
    }
    fclose(f);
    // Guards against a file that stops parsing early, which would otherwise pass with fewer
    // formats checked.
    EXPECT_EQ(formats, 5u);

    // No back buffer: the conversion is not called and the pixels stay.
    backEnd.backWidth = 0;
    std::vector<uint32_t> pixels(4, 0x12345678);
    const DdiReadBackSize two{2, 2};
    GrDeviceReadBack(device, kImgFmtArgb8888, &two, pixels.data());
    EXPECT_EQ(pixels, std::vector<uint32_t>(4, 0x12345678));
    // No pixels from the back end (the lock failed): zeros.
    backEnd.backWidth = backEnd.backHeight = 2;
    backEnd.backBuffer.clear();
    GrDeviceReadBack(device, kImgFmtArgb8888, &two, pixels.data());
    EXPECT_EQ(pixels, std::vector<uint32_t>(4, 0));
    EXPECT_ASSERTS(GrDeviceReadBack(device, kImgFmtDxt1, &two, pixels.data()));
    EXPECT_ASSERTS(GrDeviceReadBack(device, kImgFmtArgb8888, &two, nullptr));
}

TEST_F(GrStateTest, DevicelessQueriesListCapabilitiesAndModesUntilTheBackEndRefuses) {
    backEnd.caps = 0x123;
    backEnd.videoMemory = 64u << 20;
    // Name, flags and memory start with non-zero filler, so a result that was not written or
    // cleared shows.
    char16_t name[8] = u"xxxxxxx";
    uint32_t flags = 9, memory = 9;
    EXPECT_EQ(GrDeviceGetCaps(kDdiTypeDx8, 1, 8, name, &flags, &memory), 1u);
    EXPECT_EQ(std::u16string(name), u"Vd");
    EXPECT_EQ(flags, 0x123u);
    EXPECT_EQ(memory, 64u << 20);
    ASSERT_EQ(backEnd.seen.size(), 1u);
    // The query carries device id 0 even though the fixture has a device open.
    EXPECT_EQ(backEnd.seen[0].device, 0u);
    EXPECT_EQ(backEnd.seen[0].As<DdiCmdGetCaps>().recordIndex, 1u);
    // A refusing back end: the outputs stay cleared.
    backEnd.results[DDI_CMD_GET_CAPS] = kDdiUnavailable;
    name[0] = u'x';
    flags = memory = 9;
    EXPECT_EQ(GrDeviceGetCaps(kDdiTypeDx8, 0, 8, name, &flags, &memory), 0u);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(memory, 0u);
    EXPECT_EQ(GrDeviceGetCaps(kDdiTypeNull, 0, 0, nullptr, &flags, nullptr), 0u);

    backEnd.modes = {{640, 480, 32, 60}, {800, 600, 16, 75}, {1024, 768, 32, 0}};
    std::vector<std::vector<uint32_t>> listed;
    // The loop has no bound of its own: with three modes, index 3 must be refused to end it.
    for (uint32_t i = 0;; ++i) {
        // Ones in all four outputs would add up to 4 if the refused query left them alone.
        uint32_t w = 1, h = 1, b = 1, r = 1;
        if (!GrDeviceEnumModes(kDdiTypeChoose, 0, i, &w, &h, &b, &r)) {
            EXPECT_EQ(w + h + b + r, 0u) << "cleared";
            break;
        }
        listed.push_back({w, h, b, r});
    }
    EXPECT_EQ(listed, backEnd.modes);
    uint32_t w;
    // All four outputs are required; a single null one asserts.
    EXPECT_ASSERTS(GrDeviceEnumModes(kDdiTypeDx8, 0, 0, &w, &w, &w, nullptr));
}

// The preferences' hardware probe reads what the graphics hardware reports:
// the chosen back end's answer before a device exists, the device's own
// figures with one, and its lowest results while no back end registered.
TEST_F(GrStateTest, TheHardwareProbeFollowsTheDevicesCapabilities) {
    constexpr uint32_t kAllBits = 0x100 | 0x8000 | 0x800000;
    struct Row {
        const char *what;
        uint32_t devicePresent;
        uint32_t caps, videoMemory, a, b;  // the back end's (device-less) or the device's figures
        PrefHardwareResults want;          // reflections, terrain, shadows, post, sixth, texture lod
    };
    // The device-less rows show the texture step falling as memory grows: 0 MB gives 2, 12 MB
    // gives 1 and 64 MB gives 0.
    const Row rows[] = {
        {"no capabilities, no memory", 0, 0, 0, 0, 0, {0, 1, 1, 0, 0, 2}},
        {"every bit, 64 MB, counts 1", 0, kAllBits, 64u << 20, 0, 0, {2, 3, 2, 1, 0, 0}},
        {"bit 0x100 only, 12 MB", 0, 0x100, 12u << 20, 0, 0, {0, 1, 1, 0, 0, 1}},
        {"device: every bit, 128 MB, counts 2 and 3", 1, kAllBits, 128u << 20, 2, 3, {3, 3, 2, 1, 1, 0}},
        {"device: bit 0x100, 32 MB, counts 0", 1, 0x100, 32u << 20, 0, 0, {1, 1, 1, 0, 0, 0}},
    };
    GrDeviceSetMode(device, kGrModeWindowed);  // a device reports the figures of its active set
    for (const Row &row : rows) {
        if (row.devicePresent) {
            backEnd.caps = 0;  // the device's parameters count, not the back end's list
            backEnd.videoMemory = 0;
            // Writes the figures to every mode set, so the result does not depend on which one is
            // active.
            for (uint32_t set = 0; set < kGrModeSetCount; ++set) {
                GrDeviceSetModeParam(device, set, kGrParamCaps, row.caps);
                GrDeviceSetModeParam(device, set, kGrParamVideoMemory, row.videoMemory);
                GrDeviceSetModeParam(device, set, kGrParamCompatA, row.a);
                GrDeviceSetModeParam(device, set, kGrParamCompatB, row.b);
            }
        } else {
            backEnd.caps = row.caps;
            backEnd.videoMemory = row.videoMemory;
        }
        PrefHardwareResults got{};
        PrefProbeHardware(row.devicePresent, &got);
        // Flattens the results in the order of the want column, so one comparison covers all six
        // and a failure prints them together.
        const auto v = [](const PrefHardwareResults &r) {
            return std::vector<uint32_t>{r.reflections, r.terrainQuality, r.shadowQuality,
                                         r.postProcess,  r.sixth,          r.textureLod};
        };
        EXPECT_EQ(v(got), v(row.want)) << row.what;
    }

    // No back end registered: the probe takes its lowest results, whatever
    // the hardware could do.
    backEnd.caps = kAllBits;
    backEnd.videoMemory = 256u << 20;
    GrDdiResetForTest();
    PrefHardwareResults got{};
    PrefProbeHardware(0, &got);
    EXPECT_EQ(got.reflections, 0u);
    EXPECT_EQ(got.terrainQuality, 1u);
    EXPECT_EQ(got.textureLod, 2u);
    backEnd.Register(kDdiTypeDx8);
    // Reuses got, which still holds terrain 1 from the probe without a back end, so 3 proves that
    // it was written again.
    PrefProbeHardware(0, &got);
    EXPECT_EQ(got.terrainQuality, 3u) << "registering a back end registers the query";
}

TEST_F(GrStateTest, TheEventBindingHoldsTheDeviceUntilTheContextReleasesIt) {
    EXPECT_ASSERTS(EvtGrSetDevice(nullptr));
    EXPECT_ASSERTS(EvtGrReleaseDevice()) << "nothing bound";
    // Leaves a setting pending, so the empty change mask after binding shows that the binding
    // applied it.
    GrDeviceSetMode(device, kGrModeWindowed);
    EvtGrSetDevice(device);
    EXPECT_EQ(GrDeviceChangeMask(device), 0u) << "the settings were applied";
    EXPECT_ASSERTS(EvtGrSetDevice(device)) << "bound already";
    // Gives up the test's own reference; the binding's is then the last one, and the pointer is
    // nulled so that nothing uses the closed handle.
    HandleClose(HandleOf(device));
    device = nullptr;
    EXPECT_EQ(GrDeviceExists(), 1u) << "the binding keeps the device";
    // With the recorder emptied, the destroy record can be tied to the release that follows.
    backEnd.Clear();
    EvtGrReleaseDevice();
    EXPECT_EQ(GrDeviceExists(), 0u);
    EXPECT_EQ(backEnd.Codes(), std::vector<uint32_t>{DDI_CMD_DESTROY});

    // A back end that refuses the settings fails the binding.
    device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    backEnd.results[DDI_CMD_APPLY_SETTINGS] = kDdiNotApplied;
    // Catches the error by hand because the message is checked too, not just that an assertion
    // fired.
    try {
        EvtGrSetDevice(device);
        ADD_FAILURE() << "no assertion";
    } catch (const EdAssertError &e) {
        EXPECT_NE(std::string(e.what()).find("Failed to validate Gr device"), std::string::npos) << e.what();
    }
}

}  // namespace
