// Start-up, the tick and the render pass through a fake event context and a
// recording graphics back end: handler registration, the pass's order,
// readiness, resizes, the input-mode, posted-notification and language
// broadcasts, the cache switch, and frame captures read back with Pillow.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Engine/Frame/FrFixture.h"
#include "TestSupport/TestPaths.h"

namespace {


// The fixture turns the pass's broadcasts into vectors a test can read after the pass. Listener
// makes one frame whose hook copies each payload, while the helpers below filter what the back end
// and the script recorded. Those records grow until cleared, so a test that counts commands or
// calls clears them just before the step it measures.
class FrRender : public FrFixture {
protected:
    // A frame that hears the broadcasts of the pass and keeps their payloads.
    HFrame Listener() {
        const HFrame f = Create(0, kA);
        for (uint32_t id : {kFrMsgUpdate, kFrMsgTick, kFrMsgInputModeChanged, kFrMsgLanguage, kFrMsgPosted,
                            kFrMsgRender, kFrMsgRenderDone})
            FrRegisterMsg(f, id);
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            switch (msg->id) {
            case kFrMsgUpdate:
                updates.push_back(*reinterpret_cast<const FrUpdateMsg *>(value));
                break;
            case kFrMsgTick:
                ticks.push_back(*reinterpret_cast<const FrTickMsg *>(value));
                break;
            case kFrMsgRender:
                fractions.push_back(reinterpret_cast<const FrRenderMsg *>(value)->fraction);
                break;
            case kFrMsgRenderDone:
                // This stores how many frame ends the device had received when the broadcast
                // arrived. A 0 for the first pass shows that the frame ends only after it.
                endFramesBeforeDone.push_back(CountCodes(DDI_CMD_END_FRAME));
                EXPECT_EQ(value, 0u);
                break;
            case kFrMsgInputModeChanged:
                modes.push_back(*reinterpret_cast<const FrInputModeMsg *>(value));
                break;
            case kFrMsgLanguage:
                languages.push_back(*reinterpret_cast<const FrLanguageMsg *>(value));
                break;
            case kFrMsgPosted: {
                const auto *p = reinterpret_cast<const FrPostedMsg *>(value);
                posted.push_back({p->selector, p->code, p->size});
                // The size is passed explicitly because the data is raw bytes and need not end in
                // a zero.
                postedData.assign(static_cast<const char *>(p->data), p->size);
                break;
            }
            default:
                break;
            }
            return std::nullopt;
        };
        // Calls recorded while the frame was being created are dropped, so BroadcastOrder starts
        // with the next pass.
        script.calls.clear();
        return f;
    }
    size_t CountCodes(uint32_t code) const {
        size_t n = 0;
        for (const GrSeen &s : backEnd.seen)
            n += s.code == code;
        return n;
    }
    std::vector<uint32_t> DepthClears() const {
        std::vector<uint32_t> out;
        for (const GrSeen &s : backEnd.seen) {
            // Each clear is listed with its flags, not just the depth ones; callers compare the
            // flags, where 2 is the depth clear.
            if (s.code == DDI_CMD_CLEAR)
                out.push_back(s.As<DdiCmdClear>().flags);
        }
        return out;
    }
    // The broadcast ids of the last calls, in order.
    std::vector<uint32_t> BroadcastOrder() const {
        std::vector<uint32_t> out;
        for (const FrCall &c : script.calls) {
            // The half-open range keeps the broadcasts and leaves out user messages; the timer
            // message is let in by a test of its own.
            if ((c.id >= kFrMsgUpdate && c.id < kFrMsgFirstUser) || c.id == kFrMsgTimer)
                out.push_back(c.id);
        }
        return out;
    }

    std::vector<FrUpdateMsg> updates;
    std::vector<FrTickMsg> ticks;
    std::vector<float> fractions;
    std::vector<size_t> endFramesBeforeDone;
    std::vector<FrInputModeMsg> modes;
    std::vector<FrLanguageMsg> languages;
    std::vector<std::vector<uint32_t>> posted;
    std::string postedData;
};

TEST_F(FrRender, StartUpBindsTheDeviceRegistersItsHandlersAndMakesTheRoot) {
    EXPECT_EQ(events.bound, device);
    std::vector<uint32_t> types;
    for (auto &[type, handler] : events.handlers)
        types.push_back(type);
    // The comparison includes the order of registration, so reordering the handlers at start-up
    // fails here as much as adding or dropping one.
    EXPECT_EQ(types, (std::vector<uint32_t>{kEvtTick, kEvtRender, kEvtChar, kEvtCapture, 16, 15, 17, 18, 19, 20, 21, 22,
                                            23, kEvtKeyDown, kEvtKeyUp, kEvtMouseDown, kEvtMouseLeave, kEvtMouseMove,
                                            kEvtMouseLook, kEvtMouseUp, kEvtMouseWheel, kEvtNotify, kEvtResize}));
    EXPECT_EQ(FrIsValid(1), 1u);
    EXPECT_ASSERTS(FrApiInit(device)) << "only once";
    FrShutdown();
    EXPECT_EQ(FrIsValid(1), 0u) << "the root went with the shutdown";
    FrShutdown();  // nothing when not started
    EXPECT_ASSERTS(FrApiInit(nullptr));
}

TEST_F(FrRender, APassBroadcastsUpdateRenderAndDoneThenEndsTheFrame) {
    const HFrame f = Listener();
    // A delay of 0 makes the timer due in the very next pass, which lets the test see its place
    // among the broadcasts.
    FrSetTimer(f, 1, 0.0f);
    backEnd.Clear();
    Frame(16);
    EXPECT_EQ(BroadcastOrder(),
              (std::vector<uint32_t>{kFrMsgTick, kFrMsgUpdate, kFrMsgTimer, kFrMsgRender, kFrMsgRenderDone}))
        << "timers run right after broadcast 60";
    ASSERT_EQ(ticks.size(), 1u);
    // The event brings 16 milliseconds and the broadcasts carry seconds. Tick and update must
    // report the same pair of raw and smoothed time.
    EXPECT_EQ(ticks[0].smoothed, 0.02825f);
    EXPECT_EQ(ticks[0].raw, 0.016f);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].smoothed, 0.02825f);
    EXPECT_EQ(updates[0].raw, 0.016f);
    EXPECT_EQ(updates[0].renderWord, reinterpret_cast<uintptr_t>(&frameRecord));
    EXPECT_EQ(fractions, std::vector<float>{0.02825f}) << "the smoothed time while ready";
    EXPECT_EQ(endFramesBeforeDone, std::vector<size_t>{0}) << "the frame ends after broadcast 68";
    EXPECT_EQ(CountCodes(DDI_CMD_END_FRAME), 1u);
    EXPECT_TRUE(DepthClears().empty()) << "no resize, no depth clear";
    EXPECT_EQ(FrIsValid(f), 1u);
    uint32_t ms = 16;
    // The handlers are called directly with a hand-made record. Size 4 is right for the one
    // uint32_t, so the render call asserts on the null last pointer alone; the tick and resize
    // calls then use a size of 2.
    EvtInfo info{kEvtInfoLive, kEvtRender, 4, nullptr, nullptr};
    EXPECT_ASSERTS(FrOnRender(&info, &ms)) << "a render event without its word";
    info.type = kEvtTick;
    info.size = 2;
    EXPECT_ASSERTS(FrOnTick(&info, &ms));
    info.type = kEvtResize;
    EXPECT_ASSERTS(FrOnResize(&info, &ms));
}

TEST_F(FrRender, ATickThatSmoothsToNothingReleasesNoHandlesAndTheRenderDoesNothing) {
    Listener();
    const HFrame doomed = Create(0, kA);
    Frame(16);
    FrDestroy(doomed);
    // Zero steps pull the smoothed time down: the eighth of them reaches 0.
    for (int i = 0; i < 7; ++i)
        Tick(0);
    // One tick came from Frame(16) and seven from the zero steps. All eight were broadcast, since
    // the smoothed time was still above 0.
    ASSERT_EQ(ticks.size(), 8u);
    ASSERT_GT(ticks.back().smoothed, 0.0f);
    // Using up doomed's id here matters for the last check: afterwards the id of the frame called
    // before is the one waiting for release, so a new frame could get it only if the next tick
    // released it.
    Create(0, kA);  // takes doomed's id, released by those ticks
    const HFrame before = Create(0, kA);
    FrDestroy(before);
    backEnd.Clear();
    script.calls.clear();
    Tick(0);
    Render();
    EXPECT_EQ(ticks.size(), 8u) << "no broadcast 61";
    EXPECT_TRUE(script.calls.empty()) << "nothing rendered";
    EXPECT_EQ(CountCodes(DDI_CMD_END_FRAME), 0u);
    EXPECT_NE(Create(0, kA), before) << "its id was not released";
}

TEST_F(FrRender, AMinimisedWindowPausesDrawingAndHandsItsTimeToTheFirstPassAfter) {
    Listener();
    Frame(16);
    Resize(0, 0);
    backEnd.Clear();
    script.calls.clear();
    for (int i = 0; i < 50; ++i)
        Frame(100);
    // One update came from the pass before the window was minimised and fifty from the loop, while
    // the count of fractions stays at that first pass's 1.
    EXPECT_EQ(updates.size(), 51u) << "broadcast 60 goes on";
    EXPECT_EQ(fractions.size(), 1u) << "nothing is drawn";
    EXPECT_EQ(CountCodes(DDI_CMD_END_FRAME), 0u);
    Resize(800, 600);
    Frame(16);
    ASSERT_EQ(fractions.size(), 2u);
    // Fifty passes of 100 ms gather five seconds, and the first pass drawn afterwards gets them
    // limited to 1.0. The pass after that is back to its own small step.
    EXPECT_EQ(fractions.back(), 1.0f) << "five seconds, clamped";
    EXPECT_EQ(DepthClears(), std::vector<uint32_t>{2});
    Frame(16);
    EXPECT_EQ(DepthClears().size(), 1u) << "once";
    EXPECT_LT(fractions.back(), 1.0f);

    // Losing the window again drops what was gathered before.
    Resize(0, 0);
    Frame(100);
    Resize(800, 600);
    // No pass ran between the two resizes, so the 100 ms gathered earlier were still pending.
    // Minimising again discards them, and the next pass reports just its own smoothed time.
    Resize(0, 0);
    Resize(800, 600);
    Frame(16);
    EXPECT_EQ(fractions.back(), ticks.back().smoothed) << "the gathered time was reset";
}

TEST_F(FrRender, ADeviceWithoutAWindowSizeStartsNotReady) {
    // The fixture has already started the frame system with a window size. It is shut down and
    // reset, and the old handlers are removed so that events don't reach two registrations. The
    // size has to be 0 before FrApiInit, which decides readiness from it.
    FrShutdown();
    FrResetForTest();
    events.handlers.clear();
    events.size = {0, 0};
    FrApiInit(device);
    Listener();
    Frame(16);
    EXPECT_TRUE(fractions.empty());
    Resize(640, 480);
    Frame(16);
    EXPECT_EQ(fractions.size(), 1u);
}

TEST_F(FrRender, InputModesPostedNotificationsAndLanguagesBecomeBroadcasts) {
    Listener();
    const auto inputMode = [this](uint32_t first, uint32_t second, uint32_t mode) {
        const uint32_t words[3] = {first, second, mode};
        Send(19, words, sizeof words);
    };
    inputMode(0, 0, 0);
    EXPECT_TRUE(modes.empty()) << "no change";
    // A value other than 0 is set first, so that the later check for 0 shows the event cleared it.
    GrDeviceSetModeParam(device, kGrModeFullScreen, kGrParamMultiSample, 4);
    inputMode(1, 2, 3);
    EXPECT_EQ(GrDeviceGetModeParam(device, kGrModeFullScreen, kGrParamDialogs), 0u) << "first word not 0";
    inputMode(0, 2, 3);
    EXPECT_EQ(GrDeviceGetModeParam(device, kGrModeFullScreen, kGrParamDialogs), 1u);
    EXPECT_EQ(GrDeviceGetModeParam(device, kGrModeFullScreen, kGrParamMultiSample), 0u);
    // Two events named mode 3 but one broadcast went out, because a broadcast needs the mode to
    // change, here from 0 to 3.
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].previous, 0u);
    EXPECT_EQ(modes[0].mode, 3u);

    struct {
        EvtNotifyHead head;
        char data[5];
    } note{{7, 3, 5}, {'h', 'e', 'l', 'l', 'o'}};
    // The size sent can include padding after the five characters, so the length of the posted
    // data has to come from the head's own size field.
    Send(kEvtNotify, &note, sizeof note);
    EXPECT_EQ(posted, (std::vector<std::vector<uint32_t>>{{3, 7, 5}})) << "selector, code, size";
    EXPECT_EQ(postedData, "hello");

    FrSetLanguage(4, 1);
    FrSetLanguage(5, 2);
    FrSetLanguage(6, 3);
    ASSERT_EQ(languages.size(), 3u);
    EXPECT_EQ(languages[0].language, 4u);
    // The broadcast flag is bit 1 of the second argument: 1 gives 0, while 2 and 3 give 1. Bit 0
    // has another use, suppressing the reload.
    EXPECT_EQ(languages[0].flag, 0u);
    EXPECT_EQ(languages[1].flag, 1u);
    EXPECT_EQ(languages[2].language, 6u);
    EXPECT_EQ(languages[2].flag, 1u);
}

TEST_F(FrRender, StartUpAndResizesSetTheScreenMetricsAndAChangedSizeIsBroadcast) {
    // Start-up took the fake window's 800 x 600 (a diagonal below 1280
    // pixels: scale 0.9).
    float width = 0, height = 0;
    FrGetScreenSize(&width, &height);
    EXPECT_FLOAT_EQ(width, 800.0f / 0.9f);
    EXPECT_FLOAT_EQ(height, 600.0f / 0.9f);
    const HFrame f = Create(0, kA);
    FrRegisterMsg(f, kFrMsgScreenSize);
    script.calls.clear();
    Resize(800, 600);
    EXPECT_TRUE(script.Of(kFrMsgScreenSize).empty()) << "the same size";
    Resize(640, 480);
    EXPECT_EQ(script.Of(kFrMsgScreenSize).size(), 1u);
    FrGetScreenSize(&width, &height);
    // At scale 0.9 a width of 640 would be 711.1 units, which is below the minimum and so is
    // raised to 792.
    EXPECT_FLOAT_EQ(width, 792.0f) << "small windows keep at least 792 x 536 frame units";
    Resize(0, 0);
    EXPECT_EQ(script.Of(kFrMsgScreenSize).size(), 1u) << "a minimised window changes no metrics";
    // The window size changes without a resize event, so only code that asks for the size again
    // can notice it.
    events.size = {1280, 1024};
    FrSetLanguage(0, 1);
    EXPECT_EQ(script.Of(kFrMsgScreenSize).size(), 1u) << "flag bit 0: no reload";
    FrSetLanguage(0, 0);
    EXPECT_EQ(script.Of(kFrMsgScreenSize).size(), 2u) << "the language reload takes the window size again";
}

TEST_F(FrRender, TheRenderCacheSwitchCountsNesting) {
    EXPECT_EQ(FrIsCacheEnabled(), 1u);
    FrSetCacheEnabled(0);
    FrSetCacheEnabled(0);
    FrSetCacheEnabled(1);
    EXPECT_EQ(FrIsCacheEnabled(), 0u) << "off until a second on";
    FrSetCacheEnabled(1);
    EXPECT_EQ(FrIsCacheEnabled(), 1u);
    // A surplus on is counted too: the off that follows merely cancels it, and the cache stays
    // enabled.
    FrSetCacheEnabled(1);
    FrSetCacheEnabled(0);
    EXPECT_EQ(FrIsCacheEnabled(), 1u);
}

// Playback with a "Capture" folder: every rendered frame is read back at
// 640 x 480 and written as 00000000.bmp, 00000001.bmp ...
class FrCapture : public FrRender {
protected:
    void SetUp() override {
        // This has to be set before the base SetUp, which would otherwise start the frame system
        // before the capture folder and playback are in place. Each test starts it through
        // StartWithCaptureFolder instead.
        startFrames = false;
        FrRender::SetUp();
    }
    void StartWithCaptureFolder(bool folder) {
        capture = std::filesystem::path(dir.Path()) / "Capture";
        if (folder)
            std::filesystem::create_directory(capture);
        // The folder and the playback flag must both be set before FrApiInit, since start-up
        // chooses the hidden capture mode from them.
        FrSetCaptureDirForTest(ProgramPath(capture.string()).c_str());
        events.playback = 1;
        FrApiInit(device);
    }
    TempDir dir;
    std::filesystem::path capture;
};

TEST_F(FrCapture, PlaybackWithAFolderWritesEveryFrameAsABitmapPillowReadsBack) {
    StartWithCaptureFolder(true);
    EXPECT_EQ(GrDeviceGetMode(device), kGrModeHidden);
    EXPECT_EQ(GrDeviceGetModeParam(device, kGrModeHidden, kGrParamWidth), 640u);
    EXPECT_EQ(GrDeviceGetModeParam(device, kGrModeHidden, kGrParamHeight), 480u);
    // A back buffer of the capture size whose every pixel differs.
    backEnd.backFormat = kImgFmtArgb8888;
    backEnd.backWidth = 640;
    backEnd.backHeight = 480;
    backEnd.backPitch = 640 * 4;
    backEnd.backBuffer.resize(640 * 480 * 4);
    for (uint32_t y = 0; y < 480; ++y) {
        for (uint32_t x = 0; x < 640; ++x) {
            // Red follows x, green follows y and blue mixes both, so swapped channels or flipped
            // rows would show. For x=300 and y=2, red is 300 & 255 = 44, green is 2 and blue is
            // 2106 & 255 = 58, giving 0xFF2C023A.
            const uint32_t argb = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x * 7 + y * 3) & 0xFF);
            memcpy(&backEnd.backBuffer[(y * 640 + x) * 4], &argb, 4);
        }
    }
    Frame(16);
    Frame(16);
    EXPECT_TRUE(std::filesystem::exists(capture / "00000000.bmp"));
    EXPECT_TRUE(std::filesystem::exists(capture / "00000001.bmp"));
    EXPECT_FALSE(std::filesystem::exists(capture / "00000002.bmp"));
    // Pillow decodes both to the pixels read back, as RGB.
    const std::string expected = (std::filesystem::path(dir.Path()) / "expected.rgb").string();
    {
        std::ofstream out(expected, std::ios::binary);
        for (uint32_t i = 0; i < 640 * 480; ++i) {
            // The pixel 0xFF2C023A lies in memory as 3A 02 2C FF and is written as 2C 02 3A. The
            // stream closes with its block, so the file is complete before Python reads it.
            const uint8_t *p = &backEnd.backBuffer[i * 4];  // B, G, R, A in memory
            const char rgb[3] = {char(p[2]), char(p[1]), char(p[0])};
            out.write(rgb, 3);
        }
    }
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "want = open(sys.argv[1], 'rb').read()\n"
        "for name in sys.argv[2:]:\n"
        "    im = Image.open(name)\n"
        "    assert im.format == 'BMP', im.format\n"
        "    assert im.size == (640, 480), im.size\n"
        "    assert im.convert('RGB').tobytes() == want, name\n"
        "print('ok')\n";
    const std::string scriptPath = (std::filesystem::path(dir.Path()) / "check.py").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before it is run.
    std::ofstream(scriptPath) << script;
    const std::string command = std::string(VdSystemPython()) + " " + scriptPath + " " + expected + " " +
                                (capture / "00000000.bmp").string() + " " + (capture / "00000001.bmp").string() +
                                " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // A failed assertion in the script gives a non-zero exit status, and its traceback, merged in
    // by 2>&1, becomes the failure message. The exact comparison that follows also rejects any
    // extra output, such as a warning.
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(output, "ok\n");
}

TEST_F(FrCapture, AFileThatCannotBeWrittenIsSkippedAndTheCountGoesOn) {
    StartWithCaptureFolder(true);
    // The folder existed at start-up, so capture is on, but the first write now has nowhere to go.
    // That frame still uses up number 0, and once the folder is back the next one is written as
    // number 1.
    std::filesystem::remove(capture);
    Frame(16);
    std::filesystem::create_directory(capture);
    Frame(16);
    EXPECT_FALSE(std::filesystem::exists(capture / "00000000.bmp"));
    EXPECT_TRUE(std::filesystem::exists(capture / "00000001.bmp"));
}

TEST_F(FrCapture, PlaybackWithoutTheFolderWritesNothing) {
    StartWithCaptureFolder(false);
    EXPECT_NE(GrDeviceGetMode(device), kGrModeHidden);
    Frame(16);
    // The temporary directory stays empty, so the capture folder was not created on the test's
    // behalf either.
    EXPECT_EQ(dir.CountEntries(), 0u);
}

}  // namespace
