// The start-up screen: the first thing the frame system draws. A modal popup
// control group over a backdrop holds a title, a name edit, a password edit,
// a check button, a list of selectable rows in a scrolling view, an animated
// progress bar and the buttons "OK" and "Quit", all with plain texts. "Quit"
// (or Escape, which it answers) ends the program in order. Under it a frame
// filling the root paints the clear colour (the frame system clears depth
// only, and a colour clear from a render broadcast would open the device's
// scene before the cursor is set). The screen offers each frame's end to
// the capture seam.
#include <cstdio>
#include <string>

#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kPerfOverlay = 1;
constexpr float kProgressRate = 10.0f;  // units a second, out of 100
constexpr uint32_t kPlacesFrame = 5;

enum : uint32_t {
    kIdTitle = 1,
    kIdName,
    kIdPassword,
    kIdRemember,
    kIdList,
    kIdProgress,
    kIdOk,
    kIdQuit,
};

struct Place {
    uint32_t id;
    float x, y, w, h;  // from the screen's centre (x) and its top (y, down), or its bottom for the buttons
    bool fromBottom;
};
// The buttons sit at the lower edge, clear of the performance overlay's graph.
constexpr Place kPlaces[] = {
    {kIdTitle, -200, 40, 400, 32, false},   {kIdName, -150, 90, 300, 24, false},
    {kIdPassword, -150, 124, 300, 24, false}, {kIdRemember, -150, 158, 300, 24, false},
    {kIdList, -150, 192, 300, 96, false},    {kIdProgress, -150, 300, 300, 20, false},
    {kIdOk, -150, kUiStartButtonBottom, kUiStartButtonWidth, kUiStartButtonHeight, true},
    {kIdQuit, 10, kUiStartButtonBottom, kUiStartButtonWidth, kUiStartButtonHeight, true},
};

const char16_t *const kRows[] = {u"Vendral", u"Tolvaric", u"Realm 2", u"Realm 10"};

struct Screen {
    HFrame frame = 0;
    uint32_t frames = 0;  // frames drawn
    HFrame floor = 0;
    HGrMaterial clear = nullptr;
    bool quitting = false;
};
Screen g_screen;

// A plain quad over the frame on layer 0.
void Face(const FrameMsg *msg, uintptr_t value, HGrMaterial material) {
    const auto *p = reinterpret_cast<const FrDrawParams *>(value);
    if (msg->id != kFrMsgDraw || !material || !(p->layers & 1u))
        return;
    const FrQuadRect rect{0.0f, 0.0f, p->width, p->height};
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(msg->frame, &rect, material, &size, &origin, 0, nullptr);
}

uintptr_t FloorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    Face(msg, value, g_screen.clear);
    return FrDefProc(msg, value, out);
}

void Arrange(HFrame screen, float width, float height) {
    for (const Place &p : kPlaces) {
        const HFrame child = FrGetChild(screen, p.id);
        if (!child)
            continue;
        const FrPoint at{width / 2 + p.x, p.fromBottom ? p.y : height - p.y - p.h};
        const FrSize size{p.w, p.h};
        FrSetRect(child, &at, &size);
    }
}

// A rectangle of root coordinates {left, bottom, right, top} appended as
// " name x,y,w,h" in whole pixels from the target's top left corner.
void AppendPixels(std::string *line, const char *name, const float *r) {
    float w = 0.0f, h = 0.0f;
    FrGetScreenSize(&w, &h);
    const float px = FrGetPixelSize();
    char part[96];
    snprintf(part, sizeof part, " %s %.0f,%.0f,%.0f,%.0f", name, double(r[0] / px), double((h - r[3]) / px),
             double((r[2] - r[0]) / px), double((r[3] - r[1]) / px));
    *line += part;
}

// Where the controls and the list's rows are, for whoever drives the screen
// from outside (the whole-program tests point and click by it).
void LogPlaces(HFrame screen) {
    std::string line = "Ui: start-up screen controls in pixels:";
    const struct {
        uint32_t id;
        const char *name;
    } controls[] = {{kIdName, "name"}, {kIdPassword, "password"}, {kIdList, "list"},
                    {kIdProgress, "progress"}, {kIdOk, "ok"}, {kIdQuit, "quit"}};
    for (const auto &c : controls) {
        const FrRectF r = FrGetVisibleRect(FrGetChild(screen, int32_t(c.id)));
        const float rect[4] = {r.left, r.bottom, r.right, r.top};
        AppendPixels(&line, c.name, rect);
    }
    if (const HFrame list = CtlViewGetContent(FrGetChild(screen, kIdList))) {
        for (uint32_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
            float rect[4] = {};
            CtlFrameListGetRowRect(list, i + 1, rect);
            const std::string name = "row" + std::to_string(i + 1);
            AppendPixels(&line, name.c_str(), rect);
        }
    }
    LogPrintf(1, "%s", line.c_str());
}

// OK reports what was entered: the name, whether a password was given (never
// the password) and the chosen row.
void LogEntries(HFrame screen) {
    char16_t name[64] = {};
    CtlEditGetText(FrGetChild(screen, kIdName), name, 64);
    char utf8[256] = {};
    StrToUtf8(utf8, name, sizeof utf8);
    uint32_t row = 0;
    if (const HFrame list = CtlViewGetContent(FrGetChild(screen, kIdList)))
        CtlFrameListGetSelection(list, &row);
    LogPrintf(1, "Ui: start-up screen OK: name \"%s\", %s, row %u", utf8,
              CtlEditGetLength(FrGetChild(screen, kIdPassword)) ? "a password" : "no password", row);
}

void Quit() {
    if (g_screen.quitting)
        return;
    g_screen.quitting = true;
    LogPrintf(1, "Ui: start-up screen quits");
    EvtQuit();
}

uintptr_t ScreenProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        reinterpret_cast<FrProcQuery *>(value)->baseProc = CtlDefGroupProc;
        return FrDefProc(msg, value, out);
    case kFrMsgArranged: {
        const auto *a = reinterpret_cast<const FrArrangedMsg *>(value);
        Arrange(msg->frame, a->clientWidth, a->clientHeight);
        break;
    }
    case kFrMsgRenderDone: {
        // By the fifth frame the list has laid its rows out.
        if (++g_screen.frames == kPlacesFrame)
            LogPlaces(msg->frame);
        // The OK button in pixels from the target's top left corner, for
        // whoever checks the picture.
        char note[160];
        float w = 0.0f, h = 0.0f;
        FrGetScreenSize(&w, &h);
        const float px = FrGetPixelSize(), top = float(GrDeviceGetParam(nullptr, kGrParamHeight));
        const Place &b = kPlaces[kIdOk - 1];
        snprintf(note, sizeof note, "button at (%.0f, %.0f), %.0f x %.0f pixels", double((w / 2 + b.x) / px),
                 double(top - (b.y + b.h) / px), double(b.w / px), double(b.h / px));
        if (UiCaptureFrame(g_screen.frames, note))
            Quit();
        break;
    }
    case kFrMsgNotifyChild: {
        const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
        if (n->code == kCtlNotifyClicked && n->childId == kIdQuit) {
            Quit();
        } else if (n->code == kCtlNotifyClicked && n->childId == kIdProgress) {
            // A full bar starts again from empty: the screen keeps showing
            // that it runs, however long it waits.
            CtlMsg72(n->sender);
            CtlProgressSetRate(n->sender, kProgressRate);
        } else if (n->code == kCtlNotifyClicked && n->childId == kIdOk) {
            LogEntries(msg->frame);
        }
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// Every control clips to its own client area: a frame that does not sees
// its parent's whole visible rectangle as its own, and the controls' plain
// backgrounds (a push button's face, a selected row's shade) fill their
// visible rectangle.
HFrame Child(HFrame screen, uint32_t style, uint32_t id, FrProc proc, uintptr_t param = 0) {
    return FrCreate(screen, style | kFrStyleClipClient, id, proc, param, nullptr);
}

void Build(HFrame s) {
    const HFrame title = Child(s, kCtlTextSingleLine | kCtlTextCentre | kCtlTextMiddle, kIdTitle, CtlTextProc);
    CtlTextSetPlainText(title, u"Vendral");
    Child(s, kCtlStyleFocusable, kIdName, CtlEditProc);
    Child(s, kCtlStyleFocusable | kCtlEditPassword, kIdPassword, CtlEditProc);
    const HFrame remember = Child(s, kCtlStyleFocusable | kCtlBtnCheck, kIdRemember, CtlBtnProc);
    CtlBtnSetPlainText(remember, u"Remember the name");
    const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
    const HFrame view = Child(s, 0, kIdList, CtlViewProc, reinterpret_cast<uintptr_t>(&content));
    if (const HFrame list = CtlViewGetContent(view)) {
        for (uint32_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
            const HFrame row = CtlFrameListAddRow(list, kFrStyleClipClient, i + 1, CtlTextSelectableProc, 0);
            CtlMsg79Set(row, reinterpret_cast<uintptr_t>(kRows[i]));
        }
    }
    const HFrame progress = Child(s, kCtlProgressPercent, kIdProgress, CtlProgressProc);
    CtlProgressSetRate(progress, kProgressRate);
    const HFrame ok = Child(s, kCtlStyleFocusable | kCtlBtnEnter, kIdOk, CtlBtnProc);
    CtlBtnSetPlainText(ok, u"OK");
    const HFrame quit = Child(s, kCtlStyleFocusable | kCtlBtnEscape, kIdQuit, CtlBtnProc);
    CtlBtnSetPlainText(quit, u"Quit");
}

}  // namespace

void UiFramesBegin(HGrDevice device) {
    FrApiInit(device);
}

void UiFramesEnd() {
    FrShutdown();
}

void UiStartScreenBegin() {
    ASSERTMSG(!g_screen.frame, "the start-up screen runs once");
    g_screen = Screen{};
    g_screen.clear = GrBuildColorMaterial(kUiStartClearColor, 0, 0);
    if (ParamGetFlag(kParamPerf))
        GrDeviceSetDebugMode(nullptr, kPerfOverlay);
    UiCaptureBegin();
    g_screen.floor = FrCreate(0, kFrStyleFillParent, 0, FloorProc, 0, nullptr);
    const HFrame s = FrCreate(0, kFrStylePopup | kFrStyleModal | kFrStyleFillParent, 0, ScreenProc, 0, nullptr);
    g_screen.frame = s;
    FrRegisterMsg(s, kFrMsgRenderDone);
    Build(s);
    FrInvalidateLayout(s);
    LogPrintf(1, "Ui: start-up screen on a %ux%u target", GrDeviceGetParam(nullptr, kGrParamWidth),
              GrDeviceGetParam(nullptr, kGrParamHeight));
}

void UiStartScreenEnd() {
    if (g_screen.frame)
        FrDestroy(g_screen.frame);
    if (g_screen.floor)
        FrDestroy(g_screen.floor);
    if (g_screen.clear)
        HandleClose(HandleOf(g_screen.clear));
    UiCaptureEnd();
    g_screen = Screen{};
}

uint32_t UiStartScreenFrame() {
    return g_screen.frame;
}
