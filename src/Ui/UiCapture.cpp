// The road's seams: the captures (VD_CAPTURE) and the input script
// (VD_INPUT), served at each drawn frame's end by whatever draws the frames
// (the start-up screen, the map view), which calls UiCaptureFrame before
// the frame is presented.
//
// VD_CAPTURE is a list "<when>:<png>[,<when>:<png>...]" (no comma inside a
// path): each capture reads its frame back, writes it through the writer
// the program installed and writes the frame tree as JSON beside it (a.png:
// a.json, UiTree.cpp); the program quits after the last. <when> is a frame
// number from 1 or "<name>+<frames>": that many frames after the first
// frame end at which a shown frame of that name exists, so that screens
// that wait on the network are captured once shown, not at a frame the
// host's speed decides; "<name>-<frames>" counts from the first frame end
// at which none is shown any more, once one was (the screen behind a
// closed window). A frame's name is that of a procedure in its chain
// (FrNameProc: controls by their procedures, "CtlBtnProc", the start-up
// screen's by theirs, "UiStartScreen", windows by their class's kProcName).
// The tests and the documentation take their pictures so.
#include <cstdlib>
#include <cstring>

#include "App/EvtApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDescribe.h"
#include "Engine/Gr/GrApi.h"
#include "Platform/PlatApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiInt.h"

namespace {

constexpr size_t kInputScriptLimit = 1 << 20;

struct PendingCapture {
    UiCaptureItem item;
    bool done = false;
};
struct PendingInput {
    UiInputLine line;
    bool done = false;
};
struct Seen {
    std::string name;
    uint32_t frame;  // the frame at whose end it was first seen shown
    uint32_t gone;   // the first frame end after that with none shown
};

struct Seams {
    std::vector<PendingCapture> captures;
    std::vector<PendingInput> inputs;
    std::vector<Seen> seen;
    uint32_t left = 0;  // captures not yet taken
    bool everyPass = false;  // FrSetDrawEveryPass is on for this screen
};
Seams g_seams;
UiCaptureWriter g_writer = nullptr;
UiInputFeeder g_feeder = nullptr;

// The frame a trigger names, once known; 0 while its name has not shown.
uint32_t FrameOf(const UiTrigger &at) {
    if (at.name.empty())
        return at.frames;
    for (const Seen &s : g_seams.seen) {
        if (s.name != at.name)
            continue;
        const uint32_t from = at.gone ? s.gone : s.frame;
        return from ? from + at.frames : 0;
    }
    return 0;
}

void Watch(const UiTrigger &at) {
    if (at.name.empty())
        return;
    for (const Seen &s : g_seams.seen)
        if (s.name == at.name)
            return;
    g_seams.seen.push_back(Seen{at.name, 0, 0});
}

// Names not seen yet are looked for at each frame's end, and names seen
// until they have gone.
void LookForNames(uint32_t frame) {
    for (Seen &s : g_seams.seen) {
        if (!s.frame) {
            if (UiTreeFindShown(s.name.c_str()))
                s.frame = frame;
        } else if (!s.gone && !UiTreeFindShown(s.name.c_str())) {
            s.gone = frame;
        }
    }
}

bool Due(const UiTrigger &at, uint32_t frame) {
    const uint32_t when = FrameOf(at);
    return when && frame >= when;
}

void Take(uint32_t frame, const char *path, const char *note) {
    const uint32_t width = GrDeviceGetParam(nullptr, kGrParamWidth);
    const uint32_t height = GrDeviceGetParam(nullptr, kGrParamHeight);
    if (!width || !height || !g_writer) {
        LogPrintf(2, "Capture of frame %u into %s skipped: %s", frame, path, g_writer ? "no target size" : "no writer");
        return;
    }
    // Read back as ARGB 8888, handed to the writer as RGBA rows.
    std::vector<uint32_t> argb(size_t(width) * height);
    const DdiReadBackSize size{width, height};
    GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, argb.data());
    std::vector<uint8_t> rgba(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint32_t p = argb[i];
        rgba[4 * i + 0] = uint8_t(p >> 16);
        rgba[4 * i + 1] = uint8_t(p >> 8);
        rgba[4 * i + 2] = uint8_t(p);
        rgba[4 * i + 3] = uint8_t(p >> 24);
    }
    if (g_writer(path, rgba.data(), width, height, width * 4, true))
        LogPrintf(1, "Ui: captured frame %u into %s; %s", frame, path, note ? note : "");
    else
        LogPrintf(2, "Capture of frame %u into %s failed", frame, path);
    const std::string json = UiTreeJson(frame);
    const std::string jsonPath = UiTreeJsonPath(path);
    if (!PlatReplaceSmallFile(jsonPath.c_str(), json.data(), json.size()))
        LogPrintf(2, "The frame tree of frame %u could not be written into %s", frame, jsonPath.c_str());
}

#if VD_TEST_BUILD
// The frame a press line names: the shown frame of the name, then down its
// children by id; 0 when any of them is missing. The children need not be
// shown: a control without width is clipped out, which is why it is
// pressed by a line, not clicked.
HFrame PressTarget(const std::string &path) {
    const char *p = path.c_str();
    const char *space = strchr(p, ' ');
    const std::string name = space ? std::string(p, size_t(space - p)) : path;
    HFrame f = UiTreeFindShown(name.c_str());
    while (f && space) {
        p = space + 1;
        space = strchr(p, ' ');
        f = FrGetChild(f, int32_t(strtol(p, nullptr, 10)));
    }
    return f;
}

// The frame's parent hears that the control was clicked, as a click on it
// would tell it, whatever the control's size on the screen.
void PressNow(uint32_t frame, const std::string &path) {
    const HFrame target = PressTarget(path);
    if (!target || !FrIsEnabled(target)) {
        LogPrintf(2, "Ui: the press of frame %u found no enabled \"%s\"", frame, path.c_str());
        return;
    }
    // Said first: what the click sets off logs after it.
    LogPrintf(1, "Ui: press \"%s\" at frame %u", path.c_str(), frame);
    FrNotifyParent(target, kCtlNotifyClicked, 0, nullptr);
}

// A click at the centre of the frame a path names, fed as a click line's
// events; false (logged) when no shown frame is there or an event was not
// fed.
bool ClickFrame(uint32_t frame, const std::string &path) {
    const HFrame target = PressTarget(path);
    if (!target || !FrIsShown(target)) {
        LogPrintf(2, "Ui: the click of frame %u found no shown \"%s\"", frame, path.c_str());
        return false;
    }
    const UiPixelRect r = UiFramePixels(target);
    UiInputEvent e;
    e.kind = UiInputEvent::Kind::kMove;
    e.x = r.x + r.width / 2;
    e.y = r.y + r.height / 2;
    LogPrintf(1, "Ui: click \"%s\" at %d %d, frame %u", path.c_str(), e.x, e.y, frame);
    for (const UiInputEvent::Kind kind :
         {UiInputEvent::Kind::kMove, UiInputEvent::Kind::kButtonDown, UiInputEvent::Kind::kButtonUp}) {
        const int32_t x = e.x;
        e.kind = kind;
        if (kind != UiInputEvent::Kind::kMove)
            e.x = 1;
        const bool fed = g_feeder && g_feeder(e);
        e.x = x;
        if (!fed) {
            LogPrintf(2, "Ui: an input event of frame %u was not fed%s", frame, g_feeder ? "" : " (no feeder)");
            return false;
        }
    }
    return true;
}

// A press is made at the next frame's start, where a click fed now would
// arrive: the lines are served at a frame's end, while its models still
// wait in the render queue, and what a click sets off may close them (a
// window that goes).
struct PendingPress {
    uint32_t frame;
    std::string path;
};
std::vector<PendingPress> g_presses;

void RunPresses(EvtInfo *, const void *) {
    std::vector<PendingPress> due;
    due.swap(g_presses);
    for (const PendingPress &p : due)
        PressNow(p.frame, p.path);
}

void Press(uint32_t frame, const std::string &path) {
    // Without an event context (a screen driven frame by frame) there is
    // no next frame's start to wait for.
    if (!PropGetContext() || !EvtGetContext()) {
        PressNow(frame, path);
        return;
    }
    if (g_presses.empty())
        EvtTimerAdd(RunPresses, 0, 0.0f);
    g_presses.push_back(PendingPress{frame, path});
}
#endif

void Feed(uint32_t frame, const UiInputLine &line) {
    for (const UiInputEvent &e : line.events) {
#if VD_TEST_BUILD
        if (e.kind == UiInputEvent::Kind::kStore) {
            if (!UiGameOpenStoreForTest())
                LogPrintf(2, "Ui: the store of frame %u was not opened: no pre-game", frame);
            continue;
        }
        if (e.kind == UiInputEvent::Kind::kPress) {
            Press(frame, e.text);
            continue;
        }
        if (e.kind == UiInputEvent::Kind::kClickFrame) {
            if (!ClickFrame(frame, e.text))
                return;
            continue;
        }
#endif
        if (!g_feeder || !g_feeder(e)) {
            LogPrintf(2, "Ui: an input event of frame %u was not fed%s", frame, g_feeder ? "" : " (no feeder)");
            return;
        }
    }
}

void ReadInputScript() {
    const char *path = PlatGetEnv("VD_INPUT");
    if (!path || !*path)
        return;
    std::string script;
    if (PlatReadSmallFile(path, kInputScriptLimit, &script) != kPlatReadOk) {
        LogPrintf(2, "VD_INPUT \"%s\" cannot be read; no input script", path);
        return;
    }
    std::vector<UiInputLine> lines;
    uint32_t bad = 0;
    if (!UiInputParse(script, &lines, &bad)) {
        LogPrintf(2, "VD_INPUT \"%s\": line %u is not an input event; no input script", path, bad);
        return;
    }
    for (UiInputLine &l : lines) {
        Watch(l.at);
        g_seams.inputs.push_back(PendingInput{std::move(l), false});
    }
    LogPrintf(1, "Ui: input script %s, %zu lines", path, g_seams.inputs.size());
}

}  // namespace

void UiSetCaptureWriter(UiCaptureWriter writer) {
    g_writer = writer;
}

void UiSetInputFeeder(UiInputFeeder feeder) {
    g_feeder = feeder;
}

uint32_t UiCaptureParse(const char *text, uint32_t *frame, const char **path) {
    if (!text)
        return 0;
    UiTrigger at;
    const char *p = text;
    if (!UiTriggerParse(&p, &at) || !at.name.empty() || *p != ':' || !p[1])
        return 0;
    *frame = at.frames;
    *path = p + 1;
    return 1;
}

uint32_t UiCaptureParseList(const char *text, std::vector<UiCaptureItem> *out) {
    out->clear();
    if (!text)
        return 0;
    const char *p = text;
    while (true) {
        UiCaptureItem item;
        if (!UiTriggerParse(&p, &item.at) || *p != ':') {
            out->clear();
            return 0;
        }
        const char *path = ++p;
        while (*p && *p != ',')
            ++p;
        if (p == path) {
            out->clear();
            return 0;
        }
        item.path.assign(path, size_t(p - path));
        out->push_back(std::move(item));
        if (!*p)
            return 1;
        ++p;
    }
}

void UiCaptureBegin() {
    if (g_seams.everyPass)
        FrSetDrawEveryPass(0);
    g_seams = Seams{};
    // VD_DRAW_EVERY_FRAME=1: every render pass draws whole, changed or not
    // (the reference the figures of drawing only what changed are taken
    // against). A capture draws every pass too: its picture is the frame the
    // devices draw at that count, whatever the passes before it drew.
    const char *every = PlatGetEnv("VD_DRAW_EVERY_FRAME");
    const bool drawAll = every && *every && !(every[0] == '0' && !every[1]);
    const char *request = PlatGetEnv("VD_CAPTURE");
    if (request && *request) {
        std::vector<UiCaptureItem> items;
        if (!UiCaptureParseList(request, &items)) {
            LogPrintf(2,
                      "VD_CAPTURE \"%s\" is not <frame>:<png path> (or a list of <frame or name+frames>:<png path>);"
                      " no capture",
                      request);
        }
        for (UiCaptureItem &item : items) {
            Watch(item.at);
            g_seams.captures.push_back(PendingCapture{std::move(item), false});
        }
        g_seams.left = uint32_t(g_seams.captures.size());
    }
    if (drawAll || !g_seams.captures.empty()) {
        g_seams.everyPass = true;
        FrSetDrawEveryPass(1);
    }
    ReadInputScript();
    if (g_seams.captures.empty() && g_seams.inputs.empty())
        return;
    // The frame tree names frames by their procedures.
    CtlNameProcs();
    // A captured picture is the same on every host and build: the overlay's
    // frame-time series shows a steady 60 frames a second.
    if (!g_seams.captures.empty())
        GrDeviceFixFrameTime(1000.0f / 60.0f);
}

uint32_t UiCaptureFrame(uint32_t frame, const char *note) {
    if (g_seams.captures.empty() && g_seams.inputs.empty())
        return 0;
    LookForNames(frame);
    for (PendingCapture &c : g_seams.captures) {
        if (!c.done && Due(c.item.at, frame)) {
            c.done = true;
            --g_seams.left;
            Take(frame, c.item.path.c_str(), note);
        }
    }
    for (PendingInput &i : g_seams.inputs) {
        if (!i.done && Due(i.line.at, frame)) {
            i.done = true;
            Feed(frame, i.line);
        }
    }
    return !g_seams.captures.empty() && !g_seams.left ? 1 : 0;
}

uint32_t UiCaptureRequested() {
    return g_seams.captures.empty() ? 0 : 1;
}

uint32_t UiCaptureDue(uint32_t frame) {
    if (g_seams.captures.empty())
        return 0;
    LookForNames(frame);
    for (const PendingCapture &c : g_seams.captures)
        if (!c.done && Due(c.item.at, frame))
            return 1;
    return 0;
}

uint32_t UiCaptureFrameAsked() {
    uint32_t next = 0;
    for (const PendingCapture &c : g_seams.captures) {
        const uint32_t when = c.done ? 0 : FrameOf(c.item.at);
        if (when && (!next || when < next))
            next = when;
    }
    return next;
}

void UiCaptureEnd() {
    if (g_seams.everyPass)
        FrSetDrawEveryPass(0);
    g_seams = Seams{};
#if VD_TEST_BUILD
    if (!g_presses.empty()) {
        EvtTimerRemove(RunPresses, 0);
        g_presses.clear();
    }
#endif
}
