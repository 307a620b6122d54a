// The frame tree as a reader outside the program sees it: written as JSON
// beside each captured picture, so that a checker finds a control's
// rectangle from the tree and tests the picture's pixels inside it, and
// searched by name for the triggers of captures and input scripts.
//
// Every frame, depth first from the root in sibling order:
//   {"id": handle, "parent": handle (0 for the root), "childId": id,
//    "proc": the frame's name or "", "procs": [every named procedure, top
//    first], "rect": [x, y, width, height] in whole pixels from the
//    target's top left corner (the frame's own rectangle, whether shown or
//    not), "shown": bool, "enabled": bool, "alpha": the frame's own alpha
//    (below 1 while it fades; its parents' multiply it), and for text
//    controls "text": the shown text (a password edit shows one '*' a
//    character)}
// under {"frame": N, "width": pixels, "height": pixels, "frames": [...]}.
#include <cmath>
#include <cstdio>
#include <string>

#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDescribe.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrApi.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kMaxProcs = 32;
constexpr uint32_t kMaxText = 1024;

void AppendString(std::string *json, const char *text) {
    *json += '"';
    for (const char *c = text; *c; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (u == '"' || u == '\\') {
            *json += '\\';
            *json += char(u);
        } else if (u < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", u);
            *json += escape;
        } else {
            *json += char(u);
        }
    }
    *json += '"';
}

void AppendText(std::string *json, const char16_t *text) {
    char utf8[4 * kMaxText] = {};
    StrToUtf8(utf8, text, sizeof utf8);
    *json += ",\"text\":";
    AppendString(json, utf8);
}

// The text a text control shows; false for frames that are none.
bool ShownText(HFrame frame, char16_t *text) {
    text[0] = u'\0';
    CArray<char16_t> got;
    if (FrHasProc(frame, CtlEditProc)) {
        if (FrTestStyle(frame, kCtlEditPassword)) {
            const uint32_t length = CtlEditGetLength(frame);
            uint32_t i = 0;
            for (; i < length && i + 1 < kMaxText; ++i)
                text[i] = u'*';
            text[i] = u'\0';
        } else {
            CtlEditGetText(frame, text, kMaxText);
        }
        return true;
    }
    if (FrHasProc(frame, CtlTextBtnProc)) {
        CtlTextBtnGetText(frame, text, kMaxText);
        return true;
    }
    if (FrHasProc(frame, CtlTextMlProc))
        CtlTextMlGetText(frame, &got);
    else if (FrHasProc(frame, CtlTextSelectableProc))
        CtlTextSelectableGetText(frame, &got);
    else if (FrHasProc(frame, CtlBtnProc))
        CtlBtnGetText(frame, &got);
    else if (FrHasProc(frame, CtlTextProc))
        CtlTextGetText(frame, &got);
    else
        return false;
    uint32_t i = 0;
    for (; i < got.count && i + 1 < kMaxText && got.data[i]; ++i)
        text[i] = got.data[i];
    text[i] = u'\0';
    return true;
}

void AppendFrame(std::string *json, HFrame frame, HFrame parent) {
    char part[256];
    snprintf(part, sizeof part, "{\"id\":%u,\"parent\":%u,\"childId\":%d,\"proc\":", frame, parent,
             parent ? FrGetChildId(frame) : 0);
    *json += part;
    const char *name = FrGetFrameName(frame);
    AppendString(json, name ? name : "");
    *json += ",\"procs\":[";
    FrProc procs[kMaxProcs];
    const uint32_t count = FrGetProcs(frame, procs, kMaxProcs);
    bool first = true;
    for (uint32_t i = 0; i < count && i < kMaxProcs; ++i) {
        if (const char *own = FrGetProcName(procs[i])) {
            if (!first)
                *json += ',';
            AppendString(json, own);
            first = false;
        }
    }
    const UiPixelRect r = UiFramePixels(frame);
    snprintf(part, sizeof part, "],\"rect\":[%d,%d,%d,%d],\"shown\":%s,\"enabled\":%s,\"alpha\":%.3f", r.x, r.y,
             r.width, r.height, FrIsShown(frame) ? "true" : "false", FrIsEnabledInLayer(frame) ? "true" : "false",
             double(FrGetAlpha(frame)));
    *json += part;
    char16_t text[kMaxText];
    if (ShownText(frame, text))
        AppendText(json, text);
    *json += '}';
}

void AppendTree(std::string *json, HFrame frame, HFrame parent) {
    if (json->back() != '[')
        *json += ',';
    AppendFrame(json, frame, parent);
    for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
        AppendTree(json, c, frame);
}

HFrame FindShown(HFrame frame, const char *name) {
    if (!FrIsShown(frame))
        return 0;  // nor is anything below it
    if (FrHasProcNamed(frame, name))
        return frame;
    for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
        if (const HFrame found = FindShown(c, name))
            return found;
    return 0;
}

}  // namespace

UiPixelRect UiFramePixels(HFrame frame) {
    FrPoint pos{0.0f, 0.0f}, at{0.0f, 0.0f};
    FrSize size{0.0f, 0.0f};
    FrGetRects(frame, &pos, &size, nullptr, nullptr);
    const HFrame parent = FrGetParent(frame);
    if (parent)
        FrMapPoint(&at, parent, &pos, 0);
    else
        at = pos;
    float w = 0.0f, h = 0.0f;
    FrGetScreenSize(&w, &h);
    const float px = FrGetPixelSize();
    return UiPixelRect{int32_t(std::lround(at.x / px)), int32_t(std::lround((h - at.y - size.h) / px)),
                       int32_t(std::lround(size.w / px)), int32_t(std::lround(size.h / px))};
}

std::string UiTreeJson(uint32_t frame) {
    char head[128];
    snprintf(head, sizeof head, "{\"frame\":%u,\"width\":%u,\"height\":%u,\"frames\":[", frame,
             GrDeviceGetParam(nullptr, kGrParamWidth), GrDeviceGetParam(nullptr, kGrParamHeight));
    std::string json = head;
    if (const HFrame root = FrGetRootFrame())
        AppendTree(&json, root, 0);
    json += "]}\n";
    return json;
}

HFrame UiTreeFindShown(const char *name) {
    const HFrame root = FrGetRootFrame();
    return root && name && *name ? FindShown(root, name) : 0;
}

std::string UiTreeJsonPath(const char *picture) {
    std::string path = picture;
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.resize(dot);
    return path + ".json";
}
