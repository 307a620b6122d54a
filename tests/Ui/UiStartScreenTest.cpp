// The start-up screen on the software device through the Direct3D 8 back
// end, on a desktop the size of the window (as the headless host reports
// one): the window's own size report starts the frame system's drawing, and
// the read-back picture shows the floor under the backdrop wherever no
// control is, and the buttons' faces in their rest colour.
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "App/EvtContext.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiEventLoop.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kW = 1024, kH = 768;
constexpr uint32_t kCheckedFace = 0xFF8080FF;  // a checked push button's own face

std::vector<uint32_t> *g_pixels = nullptr;
uint32_t g_drawn = 0;

// Reads every drawn frame back before it is presented.
uintptr_t ReadBackProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgRenderDone && g_pixels) {
        const DdiReadBackSize size{kW, kH};
        GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, g_pixels->data());
        ++g_drawn;
    }
    return FrDefProc(msg, value, out);
}

// The colour a colour texture shows: the first texel of its DXT1 block
// (the block is solid).
uint32_t BlockColor(uint32_t color) {
    uint8_t block[16] = {};
    GrBuildColorBlock(color, block);
    const auto expand = [](uint32_t v, int out[3]) {
        const int r = int(v >> 11) & 31, g = int(v >> 5) & 63, b = int(v) & 31;
        out[0] = (r << 3) | (r >> 2);
        out[1] = (g << 2) | (g >> 4);
        out[2] = (b << 3) | (b >> 2);
    };
    const uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    int a[3], b[3], c[3];
    expand(c0, a);
    expand(c1, b);
    const uint32_t index = block[4] & 3;
    for (int i = 0; i < 3; ++i) {
        if (index == 0)
            c[i] = a[i];
        else if (index == 1)
            c[i] = b[i];
        else if (c0 > c1)
            c[i] = index == 2 ? (2 * a[i] + b[i]) / 3 : (a[i] + 2 * b[i]) / 3;
        else
            c[i] = index == 2 ? (a[i] + b[i]) / 2 : 0;
    }
    return 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
}

// Black at alpha 51 of 255 over a colour.
uint32_t UnderBackdrop(uint32_t color) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const uint32_t c = (color >> shift) & 0xFF;
        out |= ((c * 204 + 127) / 255) << shift;
    }
    return out;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

class UiStartScreen : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        // The headless host's desktop is exactly the window's size: the
        // device's window never changes size after it is made.
        PlatSetScreenRect({0, 0, int32_t(kW), int32_t(kH)});
        PlatSetWorkArea({0, 0, int32_t(kW), int32_t(kH)});
        loop.Begin();
        g_pixels = &pixels;
        g_drawn = 0;
        pixels.assign(size_t(kW) * kH, 0);
        device = Make(kGrModeWindowed, false);
        ASSERT_TRUE(device);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(device), 1u);
        UiFramesBegin(device);
        UiFontsDefine();
        screen = UiStartScreenBegin();
        ASSERT_TRUE(screen);
        readBack = FrCreate(0, 0, 0, ReadBackProc, 0, nullptr);
        FrRegisterMsg(readBack, kFrMsgRenderDone);
    }
    void TearDown() override {
        FrDestroy(readBack);
        UiStartScreenEnd(screen);
        UiFramesEnd();
        FrResetForTest();
        loop.End();
        g_pixels = nullptr;
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
        DrainQuit();
    }
    void Frame(uint32_t ms = 16) { loop.Frame(ms); }
    uint32_t At(uint32_t x, uint32_t y) const {
        EXPECT_TRUE(x < kW && y < kH) << x << "," << y;
        return x < kW && y < kH ? pixels[size_t(y) * kW + x] : 0;
    }
    // A child's visible rectangle in pixels from the top left corner.
    struct PixelRect {
        float left, top, right, bottom;
    };
    // Through the frame's own rectangle: tabs do not clip to it, so their
    // visible rectangle is their parent's.
    // The "Options" tab's pixels once the screen has drawn, the screen
    // then ended for a start of its own.
    PixelRect OptionsTabThenEnd() {
        for (int i = 0; i < 6; ++i)
            Frame();
        const PixelRect tab = ChildPixels(uint32_t(~kUiStartPageOptions), FrGetChild(screen, kUiStartIdPages));
        UiStartScreenEnd(screen);
        return tab;
    }
    PixelRect ChildPixels(uint32_t id, HFrame parent = 0) const {
        const HFrame from = parent ? parent : screen;
        FrPoint pos{0.0f, 0.0f}, at{0.0f, 0.0f};
        FrSize size{0.0f, 0.0f};
        FrGetRects(FrGetChild(from, int32_t(id)), &pos, &size, nullptr, nullptr);
        FrMapPoint(&at, from, &pos, 0);
        const float p = FrGetPixelSize();
        return {at.x / p, float(kH) - (at.y + size.h) / p, (at.x + size.w) / p, float(kH) - at.y / p};
    }

    HGrDevice device = nullptr;
    HFrame readBack = 0;
    HFrame screen = 0;
    UiEventLoop loop;
    std::vector<uint32_t> pixels;
};

TEST_F(UiStartScreen, DrawsTheFloorUnderTheBackdropAndTheButtonsAtRest) {
    // The backdrop has fully risen after a quarter second.
    for (int i = 0; i < 24; ++i)
        Frame();
    EvtWindowSize size{};
    EvtGetWindowSize(&size);
    EXPECT_EQ(size.width, int32_t(kW)) << "the window told its size";
    EXPECT_EQ(size.height, int32_t(kH));
    ASSERT_GT(g_drawn, 0u) << "the frame system draws once the window told its size";

    const uint32_t floor = UnderBackdrop(BlockColor(kUiStartClearColor));
    struct Probe {
        const char *where;
        uint32_t x, y;
    };
    const PixelRect ok = ChildPixels(kUiStartIdOk);
    const Probe open[] = {
        {"top left corner", 0, 0},
        {"bottom right corner", kW - 1, kH - 1},
        {"left of the controls, mid height", 40, kH / 2},
        {"between the progress bar and the buttons", kW / 2, uint32_t(ok.top) - 40},
    };
    for (const Probe &p : open)
        EXPECT_TRUE(Near(At(p.x, p.y), floor, 2)) << p.where << ": " << std::hex << At(p.x, p.y) << " not " << floor;

    const uint32_t face = BlockColor(kUiStartButtonColor);
    for (uint32_t id : {kUiStartIdOk, kUiStartIdQuit}) {
        const PixelRect b = ChildPixels(id);
        ASSERT_GT(b.right - b.left, 16.0f)
            << id << ": " << b.left << "," << b.top << " to " << b.right << "," << b.bottom;
        const uint32_t y = uint32_t((b.top + b.bottom) / 2);
        for (uint32_t x : {uint32_t(b.left) + 6, uint32_t(b.right) - 7})
            EXPECT_EQ(At(x, y), face) << "button " << id << " at " << x << "," << y << ": " << std::hex << At(x, y);
    }
}

TEST_F(UiStartScreen, TheProgressBarStartsAgainOnceFull) {
    const HFrame bar = FrGetChild(UiStartScreenPage(screen, kUiStartPageAccount), kUiStartIdProgress);
    ASSERT_TRUE(bar);
    const auto value = [&] {
        uint32_t v = 0;
        FrSendMsg(bar, 70, 0, &v);
        return v;
    };
    Frame();
    const uint32_t first = value();
    Frame(1000);
    EXPECT_EQ(value(), first + 10) << "ten units a second";
    Frame(20000);  // fills the bar, which starts again from empty
    EXPECT_EQ(value(), 0u);
    Frame(2000);
    EXPECT_EQ(value(), 20u) << "and goes on at its rate";
}

}  // namespace

TEST_F(UiStartScreen, TheOptionsTabShowsItsPageAndChecksItsTab) {
    const HFrame pages = FrGetChild(screen, kUiStartIdPages);
    const HFrame account = UiStartScreenPage(screen, kUiStartPageAccount),
                 options = UiStartScreenPage(screen, kUiStartPageOptions);
    ASSERT_TRUE(pages && account && options);
    const auto checked = [&](int32_t pageId) {
        uint32_t v = 0;
        FrSendMsg(FrGetChild(pages, ~pageId), 72, 0, &v);
        return v;
    };
    const auto current = [&] {
        int32_t v = -2;
        FrSendMsg(pages, 73, 0, &v);
        return v;
    };
    for (int i = 0; i < 24; ++i)
        Frame();
    EXPECT_EQ(current(), kUiStartPageAccount) << "the first page shows at the start";
    EXPECT_EQ(checked(kUiStartPageAccount), 1u);
    const PixelRect name = ChildPixels(kUiStartIdName, account);
    ASSERT_GT(name.right - name.left, 100.0f);
    const uint32_t nameX = uint32_t(name.right) - 8, nameY = uint32_t((name.top + name.bottom) / 2);
    const uint32_t floor = UnderBackdrop(BlockColor(kUiStartClearColor));
    EXPECT_FALSE(Near(At(nameX, nameY), floor, 2)) << "the name edit draws its face";

    CtlMsg70(FrGetChild(pages, ~kUiStartPageOptions));  // a click on the tab
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(current(), kUiStartPageOptions);
    EXPECT_EQ(checked(kUiStartPageOptions), 1u);
    EXPECT_EQ(checked(kUiStartPageAccount), 0u);
    EXPECT_TRUE(FrIsVisible(options));
    EXPECT_FALSE(FrIsVisible(account));

    // The tabs' faces: the chosen one checked, the other at rest; the
    // account page's edit gone, the slider's track in its place.
    const PixelRect on = ChildPixels(uint32_t(~kUiStartPageOptions), pages);
    const PixelRect off = ChildPixels(uint32_t(~kUiStartPageAccount), pages);
    ASSERT_GT(on.right - on.left, 16.0f);
    const uint32_t tabY = uint32_t((on.top + on.bottom) / 2);  // clear of the labels at the tabs' right ends
    EXPECT_EQ(At(uint32_t(on.right) - 7, tabY), BlockColor(kCheckedFace));
    EXPECT_EQ(At(uint32_t(off.right) - 7, tabY), BlockColor(kUiStartButtonColor));
    EXPECT_TRUE(Near(At(nameX, nameY), floor, 2)) << std::hex << At(nameX, nameY);
    const PixelRect slider = ChildPixels(kUiStartIdVolume, options);
    ASSERT_GT(slider.right - slider.left, 100.0f);
    uint32_t differing = 0;
    for (uint32_t x = uint32_t(slider.left) + 2; x + 2 < uint32_t(slider.right); ++x)
        differing += Near(At(x, uint32_t((slider.top + slider.bottom) / 2)), floor, 2) ? 0 : 1;
    EXPECT_GT(differing, uint32_t(slider.right - slider.left) / 2) << "the slider draws across its row";
}

// The pointer in window pixels, as the window's input reports it.
void Post(uint32_t message, uint32_t buttons, float x, float y) {
    PlatPostToTopLevel(message, buttons, PlatLParam(uint32_t(x) | uint32_t(y) << 16));
}

TEST_F(UiStartScreen, DraggingTheVolumeSliderPastItsEndSetsTheHighestVolume) {
    const HFrame pages = FrGetChild(screen, kUiStartIdPages);
    const HFrame options = UiStartScreenPage(screen, kUiStartPageOptions);
    ASSERT_TRUE(pages && options);
    for (int i = 0; i < 6; ++i)
        Frame();
    const auto post = [&](uint32_t message, uint32_t buttons, float x, float y) {
        Post(message, buttons, x, y);
        Frame();
    };
    const PixelRect tab = ChildPixels(uint32_t(~kUiStartPageOptions), pages);
    post(kWmMouseMove, 0, tab.right - 7, (tab.top + tab.bottom) / 2);
    post(kWmLButtonDown, 1, tab.right - 7, (tab.top + tab.bottom) / 2);
    post(kWmLButtonUp, 0, tab.right - 7, (tab.top + tab.bottom) / 2);
    ASSERT_TRUE(FrIsVisible(options)) << "a click on the tab shows the page";
    const HFrame slider = FrGetChild(options, kUiStartIdVolume);
    EXPECT_EQ(CtlSliderGetValue(slider), 5);
    const PixelRect r = ChildPixels(kUiStartIdVolume, options);
    const float y = (r.top + r.bottom) / 2, middle = (r.left + r.right) / 2;
    post(kWmMouseMove, 0, middle, y);  // the thumb's centre
    post(kWmLButtonDown, 1, middle, y);
    for (float x = middle + 40; x < r.right + 40; x += 40)
        post(kWmMouseMove, 1, x, y);
    post(kWmLButtonUp, 0, r.right + 40, y);
    EXPECT_EQ(CtlSliderGetValue(slider), 10);
}

// The lines the whole-program tests read: the controls' places once the
// list has laid its rows out, and on OK what was entered (never the
// password) with the volume the Options page holds.
TEST_F(UiStartScreen, LogsItsPlacesAndOnOkWhatWasEntered) {
    LogCapture log;
    for (int i = 0; i < 6; ++i)
        Frame();
    const std::string places = log.Take();
    for (const char *name : {" name ", " password ", " list ", " ok ", " quit ", " options ", " volume ", " row4 "})
        EXPECT_NE(places.find(name), std::string::npos) << name << " in " << places;

    const HFrame account = UiStartScreenPage(screen, kUiStartPageAccount);
    const HFrame options = UiStartScreenPage(screen, kUiStartPageOptions);
    const HFrame ok = FrGetChild(screen, kUiStartIdOk);
    ASSERT_TRUE(account && options && ok);
    CtlEditSetText(FrGetChild(account, kUiStartIdName), u"Vendral");
    CtlMsg70(ok);  // a click
    CtlEditSetText(FrGetChild(account, kUiStartIdPassword), u"hidden words");
    CtlSliderSetValue(FrGetChild(options, kUiStartIdVolume), 7);
    CtlMsg70(ok);
    const std::string entries = log.Take();
    EXPECT_NE(entries.find("Ui: start-up screen OK: name \"Vendral\", no password, row 0, volume 5\n"),
              std::string::npos)
        << entries;
    EXPECT_NE(entries.find("Ui: start-up screen OK: name \"Vendral\", a password, row 0, volume 7\n"),
              std::string::npos)
        << entries;
    EXPECT_EQ(entries.find("hidden"), std::string::npos) << "never the password";
}

namespace {

// The pictures the capture seam wrote, by path.
struct Picture {
    std::string path;
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
};
std::vector<Picture> g_pictures;

bool KeepPicture(const char *path, const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t pitch, bool) {
    Picture p{path, {}, width, height};
    for (uint32_t y = 0; y < height; ++y)
        p.rgba.insert(p.rgba.end(), pixels + size_t(y) * pitch, pixels + size_t(y) * pitch + width * 4);
    g_pictures.push_back(std::move(p));
    return true;
}

// The input script's events as the host would deliver them: the window's
// pointer messages.
bool PostInput(const UiInputEvent &e) {
    static int32_t x = 0, y = 0;
    using K = UiInputEvent::Kind;
    switch (e.kind) {
    case K::kMove:
        x = e.x, y = e.y;
        Post(kWmMouseMove, 0, float(x), float(y));
        return true;
    case K::kButtonDown:
        Post(kWmLButtonDown, 1, float(x), float(y));
        return e.x == 1;
    case K::kButtonUp:
        Post(kWmLButtonUp, 0, float(x), float(y));
        return e.x == 1;
    default:
        return false;
    }
}

// The frame tree's entry of the first frame whose JSON object matches what
// (a fragment such as "\"text\":\"OK\""), its rectangle and the whole object.
bool FindEntry(const std::string &json, const std::string &what, int rect[4], std::string *entry = nullptr) {
    for (size_t at = json.find(what); at != std::string::npos; at = json.find(what, at + 1)) {
        const size_t open = json.rfind('{', at), close = json.find('}', at);
        const std::string object = json.substr(open, close - open + 1);
        std::smatch m;
        if (std::regex_search(object, m, std::regex("\"rect\":\\[(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)\\]"))) {
            for (int i = 0; i < 4; ++i)
                rect[i] = std::stoi(m[i + 1]);
            if (entry)
                *entry = object;
            return true;
        }
    }
    return false;
}

}  // namespace

// A click line that names a frame clicks its centre through the feeder, as
// a click at its pixels would: the "Options" tab named from the screen
// down, wherever the layout put it, opens its page.
TEST_F(UiStartScreen, AClickOnANamedFrameLandsAtItsCentre) {
    const PixelRect tab = OptionsTabThenEnd();
    TempDir dir;
    const std::string script = dir.Path() + "/input";
    WriteWholeFile(script, "8 click UiStartScreen " + std::to_string(kUiStartIdPages) + " " +
                               std::to_string(int32_t(~kUiStartPageOptions)) + "\n9 click UiStartScreen 9999\n");
    EnvScope env({{"VD_CAPTURE",
                   ("CtlSliderProc+2:" + dir.Path() + "/options.png," + "9999:" + dir.Path() + "/never.png").c_str()},
                  {"VD_INPUT", script.c_str()}});
    g_pictures.clear();
    static std::vector<UiInputEvent> fed;
    fed.clear();
    UiSetCaptureWriter(KeepPicture);
    UiSetInputFeeder([](const UiInputEvent &e) {
        fed.push_back(e);
        return PostInput(e);
    });
    screen = UiStartScreenBegin();
    for (int i = 0; i < 40 && g_pictures.empty(); ++i)
        Frame();
    UiSetCaptureWriter(nullptr);
    UiSetInputFeeder(nullptr);
    ASSERT_EQ(g_pictures.size(), 1u) << "the options page showed after the click";
    // One move to the tab's centre, the left button down and up there; the
    // line naming a missing child fed nothing.
    using K = UiInputEvent::Kind;
    ASSERT_EQ(fed.size(), 3u);
    EXPECT_EQ(fed[0].kind, K::kMove);
    EXPECT_NEAR(fed[0].x, (tab.left + tab.right) / 2, 1.0);
    EXPECT_NEAR(fed[0].y, (tab.top + tab.bottom) / 2, 1.0);
    EXPECT_EQ(fed[1].kind, K::kButtonDown);
    EXPECT_EQ(fed[2].kind, K::kButtonUp);
    EXPECT_EQ(fed[1].x, 1);
}

// The road's seams on the screen: an input script clicks the "Options" tab; a list captures frame 4 and the second frame
// after the volume slider first shows; beside each picture the frame tree
// names each control's rectangle, state and text, and the picture holds the
// button's face inside the rectangle the tree gives. (A third capture, never
// reached, keeps the screen from quitting: the whole program's road sees
// it quit after its last.)
TEST_F(UiStartScreen, CapturesAtFramesAndAfterANamedFrameWithTheTreeBesideEachPicture) {
    const PixelRect tab = OptionsTabThenEnd();
    TempDir dir;
    const std::string script = dir.Path() + "/input";
    WriteWholeFile(script, "8 move " + std::to_string(int(tab.right) - 7) + " " +
                               std::to_string(int(tab.top + tab.bottom) / 2) + "\n9 button down 1\n9 button up 1\n");
    EnvScope env({{"VD_CAPTURE", (std::to_string(4) + ":" + dir.Path() + "/first.png," + "CtlSliderProc+2:" +
                                  dir.Path() + "/options.png," + "9999:" + dir.Path() + "/never.png")
                                     .c_str()},
                  {"VD_INPUT", script.c_str()}});
    g_pictures.clear();
    UiSetCaptureWriter(KeepPicture);
    UiSetInputFeeder(PostInput);
    screen = UiStartScreenBegin();
    for (int i = 0; i < 40 && g_pictures.size() < 2; ++i)
        Frame();
    UiSetCaptureWriter(nullptr);
    UiSetInputFeeder(nullptr);
    ASSERT_EQ(g_pictures.size(), 2u);
    EXPECT_EQ(g_pictures[0].path, dir.Path() + "/first.png");
    EXPECT_EQ(g_pictures[1].path, dir.Path() + "/options.png");
    const std::string first = ReadWholeFile(dir.Path() + "/first.json");
    const std::string options = ReadWholeFile(dir.Path() + "/options.json");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(options.empty());
    EXPECT_NE(first.find("{\"frame\":4,\"width\":1024,\"height\":768,"), std::string::npos) << first.substr(0, 80);

    // The OK button by its text: its rectangle is the control's, and the
    // picture shows its face inside it.
    int ok[4] = {};
    std::string entry;
    ASSERT_TRUE(FindEntry(first, "\"text\":\"OK\"", ok, &entry));
    EXPECT_NE(entry.find("\"proc\":\"CtlBtnProc\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("\"shown\":true,\"enabled\":true,\"alpha\":1.000"), std::string::npos) << entry;
    const PixelRect okRect = ChildPixels(kUiStartIdOk);
    EXPECT_EQ(ok[0], int(std::lround(okRect.left)));
    EXPECT_EQ(ok[1], int(std::lround(okRect.top)));
    EXPECT_EQ(ok[2], int(std::lround(okRect.right - okRect.left)));
    EXPECT_EQ(ok[3], int(std::lround(okRect.bottom - okRect.top)));
    const auto pixel = [](const Picture &p, int x, int y) {
        const uint8_t *c = &p.rgba[(size_t(y) * p.width + size_t(x)) * 4];
        return 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    };
    EXPECT_EQ(pixel(g_pictures[0], ok[0] + 6, ok[1] + ok[3] / 2), BlockColor(kUiStartButtonColor));
    EXPECT_EQ(pixel(g_pictures[0], ok[0] + ok[2] - 7, ok[1] + ok[3] / 2), BlockColor(kUiStartButtonColor));
    int rect[4] = {};
    ASSERT_TRUE(FindEntry(first, "\"proc\":\"CtlSliderProc\"", rect, &entry));
    EXPECT_NE(entry.find("\"shown\":false"), std::string::npos) << "the slider's page is hidden yet: " << entry;

    // After the tab's click: the slider shows, and the page's name is in
    // the tree.
    const std::smatch frame = [&] {
        std::smatch m;
        std::regex_search(options, m, std::regex("^\\{\"frame\":(\\d+),"));
        return m;
    }();
    ASSERT_FALSE(frame.empty());
    EXPECT_GT(std::stoi(frame[1]), 9) << "the tab is clicked at the end of frame 9";
    ASSERT_TRUE(FindEntry(options, "\"proc\":\"CtlSliderProc\"", rect, &entry));
    EXPECT_NE(entry.find("\"shown\":true"), std::string::npos) << entry;
    EXPECT_NE(options.find("\"procs\":[\"UiStartPage\",\"CtlDefGroupProc\""), std::string::npos);
    ASSERT_TRUE(FindEntry(options, "\"childId\":6,\"proc\":\"CtlEditProc\"", rect, &entry));
    EXPECT_NE(entry.find("\"shown\":false"), std::string::npos) << "the password edit's page is hidden: " << entry;
    EXPECT_NE(options.find("\"text\":\"Volume: 5\""), std::string::npos);
}

namespace {

// A press line tells the named control's parent that it was clicked, as a
// click would, without a pointer over it; a path that leads to no control
// presses nothing and says so.
TEST_F(UiStartScreen, APressLineClicksTheControlItNamesByItsChildIds) {
    UiStartScreenEnd(screen);
    TempDir dir;
    const std::string script = dir.Path() + "/input";
    WriteWholeFile(script, "3 press UiStartScreen " + std::to_string(kUiStartIdOk) + "\n4 press UiStartScreen 999\n");
    EnvScope env({{"VD_CAPTURE", ("9999:" + dir.Path() + "/never.png").c_str()}, {"VD_INPUT", script.c_str()}});
    LogCapture log;
    screen = UiStartScreenBegin();
    for (int i = 0; i < 6; ++i)
        Frame();
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Ui: press \"UiStartScreen " + std::to_string(kUiStartIdOk) + "\" at frame 3"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("Ui: start-up screen OK: name"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Ui: the press of frame 4 found no enabled \"UiStartScreen 999\""), std::string::npos)
        << lines;
}

}  // namespace
