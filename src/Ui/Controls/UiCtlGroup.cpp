// The collapsible group header of the game windows' lists and the thin
// separator between groups of rows.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiCtlSkinInt.h"
#include "Ui/Controls/UiCtlApi.h"

namespace {
namespace uictl_group {

// Two kinds of frame are served here. The group header is a CUiCtl class bound through
// UiCtlInstance: creation makes a check button and a name, the button holds the open state, and
// child notifications are translated into the codes the parent hears. The separator is a plain
// proc without an object, so it tests its style bits again on each message. Its measure answer
// gives one dimension, the thickness, and its draw path runs through DrawSeparator into AddLine,
// which builds the mesh for both directions.
constexpr uint32_t kAllMouseFlags = ~0u;

// ---------------------------------------------------------------------------
// Group header
// ---------------------------------------------------------------------------
enum : uint32_t { kHeaderButton = 0, kHeaderName = 1 };
constexpr uint32_t kNameStyle = 0xa0000, kNameFont = 8, kNameTextFlags = 16;
// The name's code 8 reaches the owner as 7.
constexpr uint32_t kNameCode8 = 8, kNameCode8PassedAs = 7;
constexpr uint32_t kNameColor = 0xFFFFEAB8, kNameOverColor = 0xFFFFF5DF;
// Without its form (no form file yet) the button stands at the left and
// the name fills the rest.
constexpr uint32_t kButtonPlace = kFrPlaceCentre | kFrPlaceLeft | kFrPlaceConsumeWidth;
constexpr uint32_t kNamePlace = kFrPlaceFillWidth | kFrPlaceFillHeight;

class CUiCtlGroupHeader : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCtlGroupHeader";

    void OnCreate(uintptr_t param) override {
        // Message 9 carries the address of the param word, and that word is itself the address of
        // the name, hence the two steps. Neither param nor the creator's name pointer is checked
        // here.
        const auto *name = reinterpret_cast<const char16_t *>(*reinterpret_cast<const uintptr_t *>(param));
        const HFrame button = FrCreate(frame, 0, kHeaderButton, UiCtlBtnExpandProc, 0, u"CheckOpen");
        const HFrame text =
            FrCreate(frame, kNameStyle, kHeaderName, CtlTextBtnProc, reinterpret_cast<uintptr_t>(name), u"TxtName");
        // These settings travel as addresses, which is why the constants have namespace scope
        // rather than being temporaries.
        FrSendMsg(text, kUiSharedTextBtnColour, UiWord<kUiSharedTextBtnColour>(&kNameColor), nullptr);
        FrSendMsg(text, kUiSharedTextBtnOverColour, UiWord<kUiSharedTextBtnOverColour>(&kNameOverColor), nullptr);
        FrSendMsg(text, kUiSharedTextBtnFlags, UiWord<kUiSharedTextBtnFlags>(&kNameTextFlags), nullptr);
        FrSetFont(text, kNameFont);
        if (FrTestStyle(frame, kUiGroupHeaderNamePassive))
            FrSetMouseFlags(text, 0, kAllMouseFlags);
        // The form comes after both children, which carry the names CheckOpen and TxtName. A zero
        // result leaves formed false, and OnArranged then places the children by hand.
        formed = FrSetForm(frame, u"UiCtlGroupHeader") != 0;
        // A fixed header still owns its button, only hidden, so the messages that read or set the
        // open state keep working from code.
        if (FrTestStyle(frame, kUiGroupHeaderFixed)) {
            FrShow(button, 0);
            FrEnable(text, 0);
        }
    }
    // A check change on the button reaches the parent as kCtlNotifyClicked with 1 for open and 0
    // for closed. Codes of either child that are not matched here stop at the header as far as the
    // parent is concerned.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kHeaderButton) {
            if (n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked)
                FrNotifyParent(frame, kCtlNotifyClicked, n.code == kCtlNotifyChecked ? 1 : 0, nullptr);
        } else if (n.childId == kHeaderName) {
            // A press of the name's first button toggles the group.
            const auto *press = reinterpret_cast<const FrMouseMsg *>(n.data);
            // The press acts on the button and tells the parent nothing itself; the parent hears
            // of a change through the button's branch above.
            if (n.code == kFrNotifyMouseDown && press && press->button == 0)
                CtlMsg70(Button());
            else if (n.code == kNameCode8)
                FrNotifyParent(frame, kNameCode8PassedAs, n.data, n.out);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (formed)
            return;
        // r is a working copy: the button goes first and consumes its width, and the name fills
        // what is left. With the button hidden, r is still whole and the name gets the full
        // rectangle.
        FrRectF r{a.left, a.bottom, a.right, a.top};
        if (FrIsVisible(Button()))
            FrRectPlace(Button(), kButtonPlace, &r, nullptr);
        FrRectPlace(Name(), kNamePlace, &r, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kUiGroupHeaderMsgIsOpen:
            ASSERTMSG(out, "UiCtlGroupHeader: no out word for the open state");
            if (out)
                *static_cast<uint32_t *>(out) = CtlMsg72Get(Button());
            return true;
        case kUiGroupHeaderMsgGetName: {
            ASSERTMSG(out, "UiCtlGroupHeader: no string for the name");
            if (!out)
                return true;
            auto *name = static_cast<CArray<char16_t> *>(out);
            // One element more than the length is reserved for the terminating zero, so a name of
            // 5 characters gives an array count of 6. name->data is read only after the resize,
            // which may move the storage.
            const uint32_t length = CtlMsg74GetOut(Name());
            ArraySetCount(name, length + 1, 1);
            CtlTextBtnGetText(Name(), name->data, length + 1);
            return true;
        }
        case kUiGroupHeaderMsgSetOpen:
            // Message 71 sets the check without a notification, so the parent is not told of a
            // change made this way.
            CtlMsg71Set(Button(), UiArg<kUiGroupHeaderMsgSetOpen>(value));
            return true;
        case kUiGroupHeaderMsgSetName: {
            const char16_t *name = UiArg<kUiGroupHeaderMsgSetName>(value);
            ASSERTMSG(name, "UiCtlGroupHeader: no name");
            if (name)
                CtlTextBtnSetText(Name(), name);
            return true;
        }
        default:
            return false;
        }
    }

private:
    HFrame Button() const { return FrGetChild(frame, kHeaderButton); }
    HFrame Name() const { return FrGetChild(frame, kHeaderName); }

    bool formed = false;
};

// ---------------------------------------------------------------------------
// Separator
// ---------------------------------------------------------------------------
constexpr uint32_t kWideArt = 294789, kThinArt = 143760, kAltArt = 329728;
constexpr float kWideGrowLeft = 7, kWideGrowRight = 8, kWideEnd = 5;
constexpr float kWideArtWidth = 32, kThinRows = 4;

// One quad of the line along its length: from..to along, 0..across, with
// its texture coordinates.
struct Span {
    float from, to, s0, s1;
};

// The line's quads as a flat mesh. Built along the length (x) and, for a
// vertical line, turned a quarter turn into place: along becomes y.
void AddLine(HFrame frame, const Span *spans, uint32_t count, float across, float t0, float t1, bool vertical,
             uint32_t art) {
    // Room for three quads: 3 * 4 vertices and 3 * 6 indices. count must not exceed 3.
    FrMeshVertex v[12];
    uint16_t indices[18];
    for (uint32_t i = 0; i < count; ++i) {
        const Span &s = spans[i];
        const float corners[4][4] = {{s.from, 0, s.s0, t1}, {s.to, 0, s.s1, t1}, {s.from, across, s.s0, t0},
                                     {s.to, across, s.s1, t0}};
        for (uint32_t k = 0; k < 4; ++k) {
            // The vertical case is a true rotation, not a swap of x and y, so the triangles keep
            // their winding. With across 12, the corner at along 100, side 0 lands on (12, 100),
            // and the one at side 12 on (0, 100).
            const float along = corners[k][0], side = corners[k][1];
            // A quarter turn: the line's length runs up the frame, its top
            // edge to the left.
            v[4 * i + k] = vertical ? FrMeshVertex{across - side, along, corners[k][2], corners[k][3]}
                                    : FrMeshVertex{along, side, corners[k][2], corners[k][3]};
        }
        // Both triangles of a quad wind the same way; the second quad, for example, gets 4, 6, 5
        // and 5, 6, 7.
        const uint16_t b = uint16_t(4 * i);
        const uint16_t quad[6] = {b, uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 1), uint16_t(b + 2),
                                  uint16_t(b + 3)};
        std::copy(quad, quad + 6, indices + 6 * i);
    }
    FrAddMesh(frame, 4 * count, v, 6 * count, indices, FileIdName(art).name, 7, 0, 0, nullptr);
}

void DrawSeparator(HFrame frame, const FrDrawParams &p) {
    const bool vertical = FrTestStyle(frame, kUiSeparatorVertical);
    const float length = vertical ? p.height : p.width, across = vertical ? p.width : p.height;
    if (FrTestStyle(frame, kUiSeparatorWide)) {
        // The wide look: a nine-grid widened past both ends, its ends 5 wide.
        const float a = -kWideGrowLeft, b = length + kWideGrowRight;
        // For a length of 100 the line runs from -7 to 108, cut at -2 and 103. The end pieces show
        // 5/32 of the image each, so s is cut at 0.15625 and 0.84375, and only the middle piece
        // stretches with the length.
        const float e = std::min(kWideEnd, (b - a) / 2), edge = kWideEnd / kWideArtWidth;
        const Span spans[3] = {{a, a + e, 0, edge}, {a + e, b - e, edge, 1 - edge}, {b - e, b, 1 - edge, 1}};
        AddLine(frame, spans, 3, across, 0, 1, vertical, kWideArt);
        return;
    }
    // The top texel row of the thin image, stretched over the rectangle.
    const Span span{0, length, 0, 1};
    // kUiSeparatorAlt matters for the thin look alone, since the wide branch has already returned.
    AddLine(frame, &span, 1, across, 0, 1 / kThinRows, vertical,
            FrTestStyle(frame, kUiSeparatorAlt) ? kAltArt : kThinArt);
}

}  // namespace uictl_group
}  // namespace

uintptr_t UiCtlGroupHeaderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_group;
    return UiCtlInstance<CUiCtlGroupHeader>::Proc(msg, value, out);
}

uintptr_t UiCtlSeparatorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_group;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgAttached:
        FrSetMouseFlags(frame, 0, kAllMouseFlags);
        return 0;
    case kFrMsgDraw: {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        if (p->layers & 1)
            DrawSeparator(frame, *p);
        return 0;
    }
    case kFrMsgInsets: {
        const float px = FrGetPixelSize();
        FrInsets in{0, 0, 0, 0};
        // The wide look reports zero insets. The thin one keeps 3 pixels free on both sides when
        // vertical, and 4 below and 3 above when horizontal, scaled by the pixel size.
        if (!FrTestStyle(frame, kUiSeparatorWide)) {
            if (FrTestStyle(frame, kUiSeparatorVertical))
                in.left = in.right = 3 * px;
            else
                in = FrInsets{0, 4 * px, 0, 3 * px};
        }
        UiSkinAnswerInsets(out, in);
        return 0;
    }
    case kFrMsgMeasure: {
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        if (!m || !m->desired)
            return 0;
        // At a pixel size of 1.5 the wide line is 18 thick and the thin one 1.5. Only the
        // dimension across the line is written; the other keeps the value the sender put in the
        // record.
        const float thickness = (FrTestStyle(frame, kUiSeparatorWide) ? 12 : 1) * FrGetPixelSize();
        if (FrTestStyle(frame, kUiSeparatorVertical))
            m->desired->w = thickness;
        else
            m->desired->h = thickness;
        return 0;
    }
    default:
        // The separator is the only proc of its frame and answers nothing
        // else; the frame system's own handling (hit tests, layout) stays.
        return msg->id < kFrMsgFirstUser ? FrDefProc(msg, value, out) : 0;
    }
}
