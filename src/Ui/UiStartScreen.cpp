// The start-up screen: the first thing the frame system draws. A modal popup
// control group over a backdrop holds a title, tabbed pages and the buttons
// "OK" and "Quit", all with plain texts. The page "Account" holds a name
// edit, a password edit, a check button, a list of selectable rows in a
// scrolling view and an animated progress bar; the page "Options" a volume
// slider under a label that shows its value. "Quit" (or Escape, which it
// answers) ends the program in order. Under it a frame
// filling the root paints the clear colour (the frame system clears depth
// only, and a colour clear from a render broadcast would open the device's
// scene before the cursor is set). The screen offers each frame's end to
// the capture seam.
//
// The screen, each page and the floor are window classes bound to their
// frames (UiCtlInstance): each holds its own state and hears its messages
// through the handlers it overrides, and goes with its frame. The copy to start a new
// screen or window from (src/Ui/README.md).
#include <cstdio>
#include <string>

#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kPerfOverlay = 1;
constexpr float kProgressRate = 10.0f;  // units a second, out of 100
constexpr uint32_t kPlacesFrame = 5;

// Children by id: the screen's own, then each page's.
enum : uint32_t {
    kIdTitle = kUiStartIdTitle,
    kIdPages = kUiStartIdPages,
    kIdOk = kUiStartIdOk,
    kIdQuit = kUiStartIdQuit,
    kIdName = kUiStartIdName,
    kIdPassword = kUiStartIdPassword,
    kIdRemember = kUiStartIdRemember,
    kIdList = kUiStartIdList,
    kIdProgress = kUiStartIdProgress,
    kIdVolumeLabel = kUiStartIdVolumeLabel,
    kIdVolume = kUiStartIdVolume,
};
constexpr int32_t kVolumeMax = 10, kVolumeStart = 5;

enum class On : uint8_t { kScreen, kAccount, kOptions };
struct Place {
    On parent;
    uint32_t id;
    float x, y, w, h;  // from the parent's centre (x) and its top (y, down), or its bottom for the buttons
    bool fromBottom;
};
// The buttons sit at the lower edge, clear of the performance overlay's
// graph; the pages below the title take the tab row and the page area.
constexpr Place kPlaces[] = {
    {On::kScreen, kIdTitle, -200, 40, 400, 32, false},
    {On::kScreen, kIdPages, -150, 80, 300, kUiStartTabHeight + kUiStartPageSpacing + 240, false},
    {On::kScreen, kIdOk, -150, kUiStartButtonBottom, kUiStartButtonWidth, kUiStartButtonHeight, true},
    {On::kScreen, kIdQuit, 10, kUiStartButtonBottom, kUiStartButtonWidth, kUiStartButtonHeight, true},
    {On::kAccount, kIdName, -150, 10, 300, 24, false},
    {On::kAccount, kIdPassword, -150, 44, 300, 24, false},
    {On::kAccount, kIdRemember, -150, 78, 300, 24, false},
    {On::kAccount, kIdList, -150, 112, 300, 96, false},
    {On::kAccount, kIdProgress, -150, 220, 300, 20, false},
    {On::kOptions, kIdVolumeLabel, -150, 10, 300, 24, false},
    {On::kOptions, kIdVolume, -150, 44, 300, 24, false},
};

const char16_t *const kRows[] = {u"Vendral", u"Tolvaric", u"Realm 2", u"Realm 10"};

void Arrange(HFrame parent, On which, float width, float height) {
    for (const Place &p : kPlaces) {
        if (p.parent != which)
            continue;
        const HFrame child = FrGetChild(parent, p.id);
        if (!child)
            continue;
        const FrPoint at{width / 2 + p.x, p.fromBottom ? p.y : height - p.y - p.h};
        const FrSize size{p.w, p.h};
        FrSetRect(child, &at, &size);
    }
}

// A frame's rectangle in root coordinates {left, bottom, right, top}.
// Tabs do not clip to their client area, so their visible rectangle is their
// parent's: the frame's own rectangle is where each control really is.
void RootRect(HFrame frame, float *r) {
    FrPoint pos{0.0f, 0.0f}, at{0.0f, 0.0f};
    FrSize size{0.0f, 0.0f};
    FrGetRects(frame, &pos, &size, nullptr, nullptr);
    FrMapPoint(&at, FrGetParent(frame), &pos, 0);
    r[0] = at.x;
    r[1] = at.y;
    r[2] = at.x + size.w;
    r[3] = at.y + size.h;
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

// Every control clips to its own client area: a frame that does not sees
// its parent's whole visible rectangle as its own, and the controls' plain
// backgrounds (a push button's face, a selected row's shade) fill their
// visible rectangle.
HFrame Child(HFrame parent, uint32_t style, uint32_t id, FrProc proc, uintptr_t param = 0) {
    return FrCreate(parent, style | kFrStyleClipClient, id, proc, param, nullptr);
}

// The floor: a frame filling the root under the screen that paints the clear
// colour, a plain quad on layer 0. It owns its material.
struct Floor : CUiCtl {
    // Found by these names in the frame tree of a capture and by the
    // triggers of captures and input scripts.
    static constexpr const char *kProcName = "UiStartFloor";
    Floor() : clear(GrBuildColorMaterial(kUiStartClearColor, 0, 0)) {}
    ~Floor() {
        if (clear)
            HandleClose(HandleOf(clear));
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!clear || !(p.layers & 1u))
            return;
        const FrQuadRect rect{0.0f, 0.0f, p.width, p.height};
        const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
        FrAddImage(frame, &rect, clear, &size, &origin, 0, nullptr);
    }

    HGrMaterial clear;
};

// A page: a control group that builds its children from its page id and
// places them from the table. It answers its own children: a full progress
// bar starts again, the slider's value shows in its label and its release
// is logged.
struct StartPage : CUiCtl {
    static constexpr const char *kProcName = "UiStartPage";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        if (Which() == On::kOptions)
            BuildOptions();
        else
            BuildAccount();
    }
    void OnArranged(const FrArrangedMsg &a) override { Arrange(frame, Which(), a.clientWidth, a.clientHeight); }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code == kCtlNotifyClicked && n.childId == kIdProgress) {
            // A full bar starts again from empty: the screen keeps showing
            // that it runs, however long it waits.
            CtlMsg72(n.sender);
            CtlProgressSetRate(n.sender, kProgressRate);
        } else if (n.childId == kIdVolume && n.code == kCtlNotifyChecked) {
            ShowVolume(int32_t(n.data));
        } else if (n.childId == kIdVolume && n.code == kCtlNotifyUnchecked) {
            ShowVolume(int32_t(n.data));
            LogPrintf(1, "Ui: start-up screen volume %d", int(int32_t(n.data)));
        }
    }

private:
    On Which() const { return FrGetChildId(frame) == kUiStartPageOptions ? On::kOptions : On::kAccount; }

    void BuildAccount() {
        Child(frame, kCtlStyleFocusable, kIdName, CtlEditProc);
        Child(frame, kCtlStyleFocusable | kCtlEditPassword, kIdPassword, CtlEditProc);
        const HFrame remember = Child(frame, kCtlStyleFocusable | kCtlBtnCheck, kIdRemember, CtlBtnProc);
        CtlBtnSetPlainText(remember, u"Remember the name");
        const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
        const HFrame view = Child(frame, 0, kIdList, CtlViewProc, reinterpret_cast<uintptr_t>(&content));
        if (const HFrame list = CtlViewGetContent(view)) {
            for (uint32_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
                const HFrame row = CtlFrameListAddRow(list, kFrStyleClipClient, i + 1, CtlTextSelectableProc, 0);
                CtlMsg79Set(row, reinterpret_cast<uintptr_t>(kRows[i]));
            }
        }
        const HFrame progress = Child(frame, kCtlProgressPercent, kIdProgress, CtlProgressProc);
        CtlProgressSetRate(progress, kProgressRate);
    }

    void BuildOptions() {
        Child(frame, kCtlTextSingleLine | kCtlTextMiddle, kIdVolumeLabel, CtlTextProc);
        const CtlSliderRange range{0, kVolumeMax};
        // Not clipped to its client area: that style also hands a frame its
        // pointer in coordinates normalised to -1 .. 1, and the slider places
        // its thumb by the pointer in its own units. It draws only its track
        // and thumb, never a background over its visible rectangle.
        const HFrame slider =
            FrCreate(frame, kCtlStyleFocusable, kIdVolume, CtlSliderProc, reinterpret_cast<uintptr_t>(&range), nullptr);
        CtlSliderSetValue(slider, kVolumeStart);
        ShowVolume(kVolumeStart);
    }

    // The label over the slider names the volume it shows.
    void ShowVolume(int32_t volume) {
        char16_t text[32];
        StrPrintfW(text, 32, u"Volume: %d", int(volume));
        CtlTextSetPlainText(FrGetChild(frame, kIdVolumeLabel), text);
    }
};

// Stacked over the tabbed pages: tabs wide enough for their labels.
uintptr_t PagesSkinProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 78 && out) {
        *static_cast<CtlPageMetrics *>(out) =
            CtlPageMetrics{nullptr, nullptr, 0.0f, 4.0f, kUiStartPageSpacing, kUiStartTabHeight, 96.0f};
        return 0;
    }
    return FrDefProc(msg, value, out);
}

// The screen: a modal control group over its backdrop. Its param is the
// floor's frame, which it keeps for UiStartScreenEnd.
struct StartScreen : CUiCtl {
    static constexpr const char *kProcName = "UiStartScreen";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override { floor = HFrame(*reinterpret_cast<const uintptr_t *>(param)); }
    void OnInitialize() {
        FrRegisterMsg(frame, kFrMsgRenderDone);
        Build();
        FrInvalidateLayout(frame);
    }
    void OnArranged(const FrArrangedMsg &a) override { Arrange(frame, On::kScreen, a.clientWidth, a.clientHeight); }
    void OnRenderDone() {
        // By the fifth frame the list has laid its rows out.
        if (++frames == kPlacesFrame)
            LogPlaces();
        if (rateLog)
            UiRateLogFrame(TimeGetRealMs());
        // The OK button in pixels from the target's top left corner, for
        // whoever checks the picture.
        char note[160];
        float w = 0.0f, h = 0.0f;
        FrGetScreenSize(&w, &h);
        const float px = FrGetPixelSize(), top = float(GrDeviceGetParam(nullptr, kGrParamHeight));
        const Place &b = kPlaces[kIdOk - 1];
        snprintf(note, sizeof note, "button at (%.0f, %.0f), %.0f x %.0f pixels", double((w / 2 + b.x) / px),
                 double(top - (b.y + b.h) / px), double(b.w / px), double(b.h / px));
        if (UiCaptureFrame(frames, note))
            Quit();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyClicked)
            return;
        if (n.childId == kIdQuit)
            Quit();
        else if (n.childId == kIdOk)
            LogEntries();
        else if (n.childId == kIdPages)
            LogPageShown(n.sender, int32_t(n.data));
    }

    HFrame Page(int32_t pageId) const { return FrGetChild(FrGetChild(frame, kIdPages), pageId); }

    HFrame floor = 0;

private:
    void Build() {
        const HFrame title = Child(frame, kCtlTextSingleLine | kCtlTextCentre | kCtlTextMiddle, kIdTitle, CtlTextProc);
        CtlTextSetPlainText(title, u"Vendral");
        const HFrame pages = Child(frame, 0, kIdPages, CtlPageProc);
        FrPushProc(pages, PagesSkinProc, 0);
        AddPage(pages, kUiStartPageAccount, u"Account");
        AddPage(pages, kUiStartPageOptions, u"Options");
        const HFrame ok = Child(frame, kCtlStyleFocusable | kCtlBtnEnter, kIdOk, CtlBtnProc);
        CtlBtnSetPlainText(ok, u"OK");
        const HFrame quit = Child(frame, kCtlStyleFocusable | kCtlBtnEscape, kIdQuit, CtlBtnProc);
        CtlBtnSetPlainText(quit, u"Quit");
    }

    static void AddPage(HFrame pages, int32_t pageId, const char16_t *label) {
        const CtlPageAdd add{0, kFrStyleClipClient, pageId, UiCtlInstance<StartPage>::Proc, 0};
        CtlPageAddPage(pages, &add);
        CtlBtnSetPlainText(FrGetChild(pages, ~pageId), label);
    }

    // Where the controls and the list's rows are, for whoever drives the
    // screen from outside (the whole-program tests point and click by it).
    // The Options page's controls are laid out while their page is hidden, so
    // their places hold before it shows.
    void LogPlaces() const {
        std::string line = "Ui: start-up screen controls in pixels:";
        const HFrame pages = FrGetChild(frame, kIdPages);
        const HFrame account = Page(kUiStartPageAccount), options = Page(kUiStartPageOptions);
        const struct {
            HFrame parent;
            int32_t id;
            const char *name;
        } controls[] = {{account, kIdName, "name"},
                        {account, kIdPassword, "password"},
                        {account, kIdList, "list"},
                        {account, kIdProgress, "progress"},
                        {frame, kIdOk, "ok"},
                        {frame, kIdQuit, "quit"},
                        {pages, ~kUiStartPageAccount, "account"},
                        {pages, ~kUiStartPageOptions, "options"},
                        {options, kIdVolume, "volume"}};
        for (const auto &c : controls) {
            float rect[4] = {};
            RootRect(FrGetChild(c.parent, c.id), rect);
            AppendPixels(&line, c.name, rect);
        }
        if (const HFrame list = CtlViewGetContent(FrGetChild(account, kIdList))) {
            for (uint32_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
                float rect[4] = {};
                CtlFrameListGetRowRect(list, i + 1, rect);
                const std::string name = "row" + std::to_string(i + 1);
                AppendPixels(&line, name.c_str(), rect);
            }
        }
        LogPrintf(1, "%s", line.c_str());
    }

    // OK reports what was entered: the name, whether a password was given
    // (never the password) and the chosen row.
    void LogEntries() const {
        const HFrame page = Page(kUiStartPageAccount);
        char16_t name[64] = {};
        CtlEditGetText(FrGetChild(page, kIdName), name, 64);
        char utf8[256] = {};
        StrToUtf8(utf8, name, sizeof utf8);
        uint32_t row = 0;
        if (const HFrame list = CtlViewGetContent(FrGetChild(page, kIdList)))
            CtlFrameListGetSelection(list, &row);
        LogPrintf(1, "Ui: start-up screen OK: name \"%s\", %s, row %u, volume %d", utf8,
                  CtlEditGetLength(FrGetChild(page, kIdPassword)) ? "a password" : "no password", row,
                  CtlSliderGetValue(FrGetChild(Page(kUiStartPageOptions), kIdVolume)));
    }

    // The user chose a page: which one, and whether its tab shows as checked.
    static void LogPageShown(HFrame pages, int32_t pageId) {
        uint32_t checked = 0;
        FrSendMsg(FrGetChild(pages, ~pageId), 72, 0, &checked);
        LogPrintf(1, "Ui: start-up screen page \"%s\" shown, its tab %s",
                  pageId == kUiStartPageOptions ? "Options" : "Account", checked ? "checked" : "not checked");
    }

    void Quit() {
        if (quitting)
            return;
        quitting = true;
        LogPrintf(1, "Ui: start-up screen quits");
        EvtQuit();
    }

    uint32_t frames = 0;  // frames drawn
    bool quitting = false;
    bool rateLog = UiRateLogWanted() != 0;  // VD_FPS_LOG: the frame-rate log
};

}  // namespace

void UiFramesBegin(HGrDevice device) {
    FrApiInit(device);
}

void UiFramesEnd() {
    FrShutdown();
}

uint32_t UiStartScreenBegin() {
    if (ParamGetFlag(kParamPerf))
        GrDeviceSetDebugMode(nullptr, kPerfOverlay);
    UiRateLogReset();
    UiCaptureBegin();
    const HFrame floor = FrCreate(0, kFrStyleFillParent, 0, UiCtlInstance<Floor>::Proc, 0, nullptr);
    const HFrame screen = FrCreate(0, kFrStylePopup | kFrStyleModal | kFrStyleFillParent, 0,
                                   UiCtlInstance<StartScreen>::Proc, floor, nullptr);
    LogPrintf(1, "Ui: start-up screen on a %ux%u target", GrDeviceGetParam(nullptr, kGrParamWidth),
              GrDeviceGetParam(nullptr, kGrParamHeight));
    return screen;
}

void UiStartScreenEnd(uint32_t screen) {
    if (const StartScreen *s = CtlInstanceOf<StartScreen>(screen)) {
        const HFrame floor = s->floor;
        FrDestroy(screen);
        FrDestroy(floor);
    }
    UiCaptureEnd();
}

uint32_t UiStartScreenPage(uint32_t screen, int32_t pageId) {
    const StartScreen *s = CtlInstanceOf<StartScreen>(screen);
    return s ? s->Page(pageId) : 0;
}
