// The character action button and its pop-up rows. The button does the
// product button's work first; a left press opens or closes the pop-up,
// a drag of 4 units or more highlights the row under the pointer and a
// release while dragging chooses it (the pop-up stays open); a row's own
// click chooses it and closes the pop-up.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Hud/GmCharActionApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_char_action {

// Two controls work together here: a button that owns the pop-up, and the rows inside it. The
// button's creation mask decides which rows Open adds, and each row's id in the list is its action
// index, so a hit test or a notification gives the action directly. Clicks travel from the row to
// the list and on to the button, which tells its own parent. Drags run the other way: the button
// finds the row under the pointer itself and sends it highlight messages.
constexpr uint32_t kStyleBits = 0x38000, kStyleDisabled = 0x2;
constexpr uint32_t kPopupStyle = 0x4028;
constexpr uint32_t kRowTextStyle = 0x20280;
constexpr uint32_t kTextFlags = 16;
constexpr uint32_t kTextMsgColour = 74, kTextMsgFlags = 75;
constexpr uint32_t kButtonMsgPressed = 71;
constexpr uint32_t kRowClicked = 6;
// The bit is 1 shifted left by the layer number, so the two values must change together.
constexpr uint32_t kBorderLayer = 5, kBorderLayerBit = 0x20;
constexpr uint32_t kHeldLeft = 0x1;
constexpr float kDragStart = 4.0f;
constexpr uint32_t kTexts[kGmCharActions] = {443, 439, 440, 441, 442};

// One row of the pop-up: it keeps its own copy of the action and name and reports clicks without
// acting on them.
class CGmCharActionRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmCharActionRow";

    uint32_t flags = 0;  // bit 0: highlighted

    // The parameter lives on the stack of the button's Open, so its contents are copied here. The
    // action is checked because it later indexes the text table.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        ASSERTMSG(word && *word, "GmCharActionRow: a row without its action");
        const auto &p = *reinterpret_cast<const GmCharActionRowParam *>(*word);
        ASSERTMSG(p.action < kGmCharActions, "GmCharActionRow: an action index of 5 or more");
        action = p.action;
        StrCopyW(name, p.name ? p.name : u"", kGmCharActionNameChars + 1);
    }

    void OnInitialize() {
        const HFrame text =
            FrCreate(frame, kRowTextStyle, kGmCharActionRowText, CtlTextProc,
                     reinterpret_cast<uintptr_t>(TextEncodeIdParams(GmCharActionText(action), {{7, name}})), nullptr);
        if (text) {
            FrSendMsg(text, kTextMsgFlags, kTextFlags, nullptr);
            const uint32_t colour = kGmCharActionNormalColour;
            FrSendMsg(text, kTextMsgColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
        }
    }

    void OnDraw(const FrDrawParams &d) override {
        if (!(d.layers & kBorderLayerBit))
            return;
        const FrRectF rect{d.local[0], d.local[1], d.local[2], d.local[3]};
        UiArtDrawBorder(frame, rect, kBorderLayer, 0, flags & 1, nullptr);
    }

    void OnInsets(FrInsets &insets) override { insets = {1.0f, 0.0f, 1.0f, 2.0f}; }

    void OnHover(uintptr_t over) override { Highlight(over != 0); }

    // The list passes this code on to the button, whose OnNotifyChild turns it into the chosen
    // action.
    void OnMouseUp(const FrMouseMsg &m) override {
        if (m.button == 0)
            FrNotifyParent(frame, kRowClicked, 0, nullptr);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        const HFrame text = FrGetChild(frame, kGmCharActionRowText);
        if (!m.desired || !text)
            return;
        const FrSize avail{m.width, m.height};
        FrMeasure(m.desired, text, &avail);
        // Until its text has decoded a row keeps one line's height, so the
        // pop-up does not open as a heap of empty rows and grow later.
        m.desired->h = std::fmax(m.desired->h, FrGetFontHeight(text));
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kGmCharActionRowHighlight)
            return false;
        Highlight(value != 0);
        return true;
    }

private:
    // Reached both from hovering and from the button's message during a drag. The text colour
    // changes by message, while the border is redrawn by invalidating its layer.
    void Highlight(bool on) {
        flags = on ? (flags | 1) : (flags & ~1u);
        if (const HFrame text = FrGetChild(frame, kGmCharActionRowText)) {
            const uint32_t colour = on ? kGmCharActionHighlightColour : kGmCharActionNormalColour;
            FrSendMsg(text, kTextMsgColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
        }
        FrInvalidateLayers(frame, kBorderLayerBit);
    }

    uint32_t action = 0;
    char16_t name[kGmCharActionNameChars + 1] = {};
};

// The button itself; the pop-up exists as its child only while open.
class CGmCharAction : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmCharAction";
    static constexpr FrProc kBaseProc = UiCtlBtnProc;

    // The row lit by the drag, or 5 for none; it lets a move send messages only when the row
    // changes.
    uint32_t highlighted = kGmCharActionNone;
    uint32_t mask = 0;
    float pressX = 0, pressY = 0;
    uint32_t dragging = 0;
    char16_t name[kGmCharActionNameChars + 1] = {};

    // A button created without a parameter also gets the disabled bit, so its added style is
    // 0x38002 instead of 0x38000.
    static void OnQueryBase(FrProcQuery &query) {
        query.baseFlags = 0;
        query.baseParam = 0;
        if (query.style)
            *query.style |= query.param ? kStyleBits : kStyleBits | kStyleDisabled;
    }

    // Without a parameter the mask stays 0, and Open then refuses to show a pop-up.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        if (!word || !*word)
            return;
        const auto &p = *reinterpret_cast<const GmCharActionParam *>(*word);
        mask = p.mask;
        StrCopyW(name, p.name ? p.name : u"", kGmCharActionNameChars + 1);
    }

    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        if (const HFrame popup = Popup())
            FrDestroy(popup);
        else
            Open();
        pressX = m.x;
        pressY = m.y;
        // Cleared on each left press, so a release without enough movement chooses nothing.
        dragging = 0;
    }

    void OnMouseMove(const FrMouseMsg &m) override {
        if (!(m.captured & kHeldLeft))
            return;
        const HFrame popup = Popup();
        if (!popup)
            return;
        const float dx = m.x - pressX, dy = m.y - pressY;
        // Compares squared distances: a move of (3, 2) gives 13, below 16, and is ignored, while
        // (4, 0) gives 16 and starts the drag. Once started, the drag goes on even if the pointer
        // returns near the press point.
        if (!dragging && dx * dx + dy * dy < kDragStart * kDragStart)
            return;
        const uint32_t hit = RowAt(popup, m.x, m.y);
        if (hit != highlighted) {
            if (highlighted < kGmCharActionNone)
                SendRow(popup, highlighted, 0);
            if (hit < kGmCharActionNone)
                SendRow(popup, hit, 1);
            highlighted = hit;
        }
        dragging = 1;
    }

    void OnMouseUp(const FrMouseMsg &m) override {
        if (m.button != 0 || !dragging)
            return;
        dragging = 0;
        const HFrame popup = Popup();
        if (!popup)
            return;
        // A release outside the rows yields 5 and tells the parent nothing.
        if (const uint32_t hit = RowAt(popup, m.x, m.y); hit < kGmCharActionNone)
            FrNotifyParent(frame, kGmCharActionChosen, hit, nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &r) override {
        if (r.childId != kGmCharActionPopup)
            return;
        if (r.code == kFrNotifyDestroyed) {
            // Clears the button's pressed look however the pop-up came to be destroyed.
            FrSendMsg(frame, kButtonMsgPressed, 0, nullptr);
        } else if (r.code == kFrNotifyFirstControl && r.data) {
            const auto &n = *reinterpret_cast<const CtlFrameListNotify *>(r.data);
            if (n.code != kRowClicked)
                return;
            const uint32_t action = n.childId;
            FrNotifyParent(frame, kGmCharActionChosen, action, nullptr);
            // Looked up again after the parent was told, since the parent's handler may have
            // closed the pop-up already.
            if (const HFrame popup = Popup())
                FrDestroy(popup);
        }
    }

    void OnArranged(const FrArrangedMsg &) override {
        const HFrame popup = Popup();
        if (!popup)
            return;
        FrSize size{};
        FrMeasureUnbounded(&size, popup);
        // Vertical coordinates grow upwards, so a pop-up 60 high is placed at -60 and its top
        // meets the button's bottom edge.
        const FrPoint at{0, -size.h};
        FrSetRect(popup, &at, &size);
    }

private:
    // A pop-up that is already being destroyed counts as closed, so the next press opens a new
    // one.
    HFrame Popup() const {
        const HFrame popup = FrGetChild(frame, kGmCharActionPopup);
        return popup && !FrIsDestroying(popup) ? popup : 0;
    }

    void Open() {
        // Only the low five bits count, as the compared value is 31; a mask of 0x20 opens nothing.
        if (!(mask & ((1u << kGmCharActions) - 1)))
            return;
        const HFrame popup = FrCreate(frame, kPopupStyle, kGmCharActionPopup, CtlFrameListProc, 0, nullptr);
        if (!popup)
            return;
        FrPushProc(popup, UiCtlTipProc, 0);
        for (uint32_t i = 0; i < kGmCharActions; ++i) {
            if (!(mask & (1u << i)))
                continue;
            const GmCharActionRowParam row{i, name};
            // The index is the row's id, gaps included: a mask of 0x11 adds rows 0 and 4.
            CtlFrameListAddRow(popup, 0, i, GmCharActionRowProc, reinterpret_cast<uintptr_t>(&row));
        }
        highlighted = kGmCharActionNone;
        // The pop-up gets its place and size in OnArranged, so a new layout is requested once the
        // rows are in.
        FrInvalidateLayout(frame);
    }

    // The row under a point of the button's coordinates, 5 for none.
    static uint32_t RowAt(HFrame popup, float x, float y) {
        const FrPoint p{x, y};
        FrPoint in{};
        FrMapPoint(&in, FrGetParent(popup), &p, popup);
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(popup, kCtlRowFirst, 0, &row, &id);
        while (row) {
            FrPoint at{};
            FrSize size{};
            FrGetRects(row, &at, &size, nullptr, nullptr);
            // The lower bounds are inclusive and the upper ones exclusive, so a point on the edge
            // shared by two touching rows belongs to just one of them.
            if (at.x <= in.x && in.x < at.x + size.w && at.y <= in.y && in.y < at.y + size.h)
                return id;
            HFrame next = 0;
            // The current id goes in as the starting point and is overwritten with the next row's
            // id; a null row ends the walk.
            CtlFrameListGetRowRelative(popup, kCtlRowNext, id, &next, &id);
            row = next;
        }
        return kGmCharActionNone;
    }

    static void SendRow(HFrame popup, uint32_t action, uint32_t on) {
        if (const HFrame row = FrGetChild(popup, int32_t(action)))
            FrSendMsg(row, kGmCharActionRowHighlight, on, nullptr);
    }
};

}  // namespace gm_char_action

uint32_t GmCharActionText(uint32_t action) {
    ASSERT(action < kGmCharActions);
    return gm_char_action::kTexts[action];
}

uintptr_t GmCharActionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_char_action::CGmCharAction, GmCharActionProc>(msg, value, out);
}

uintptr_t GmCharActionRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_char_action::CGmCharActionRow, GmCharActionRowProc>(msg, value, out);
}
