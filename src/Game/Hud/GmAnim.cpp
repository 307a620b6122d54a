// The animation monitor: a developer window with one row per agent whose
// animation state is reported, in the columns "Agent", "Name", "Sequence"
// and "Animation", in a scrolling view. Its close box only hides it; it
// shows again with the next new agent and hides when its last row goes.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Hud/GmNoticeApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_anim {

// Listens for two agent animation messages and keeps one list row per agent, with the agent number
// as the row's child id. The first message for an agent creates a row through RowProc, with the
// payload as its creation value; later ones find the row by that id and call Set on the same
// object. The monitor places the headers and the scrolling list, while a row places its own four
// cells, both starting from kColumnX. GmAnimRows is the common way to the list inside the view,
// for the messages as well as for counting.
constexpr uint32_t kColumns = 4, kGroupLine = 4, kList = 5;
constexpr uint32_t kHeaderStyle = 0x80300, kCellStyle = 768, kListStyle = 0x20300;
// The colour messages take a pointer to the ARGB word, not the word itself, so these need an
// address that outlives the call.
const uint32_t kHeaderColour = 0xFF80FFFFu, kCellColour = 0xFFFFFFFFu;
constexpr uint32_t kTextMsgColour = 74, kTextMsgFlags = 75, kMlColour = 77, kMlFlags = 79;
constexpr uint32_t kTextFlags = 8, kDialogData = 25;
constexpr uint32_t kNumberText = 4, kLiteralText = 8;
const char16_t *const kHeaders[kColumns] = {u"Agent", u"Name", u"Sequence", u"Animation"};
constexpr float kColumnX[kColumns] = {0.0f, 0.1f, 0.45f, 0.625f};

// The four column rectangles of a row of width w (x, width).
void Columns(float w, float x[kColumns], float width[kColumns]) {
    // The first three widths stop 0.015 w short of the next column's start, which keeps
    // neighbouring texts apart. At w = 1000 the name runs from 100 to 435 and the sequence starts
    // at 450.
    const float widths[kColumns] = {0.085f * w, 0.335f * w, 0.16f * w, w - 0.61f * w};
    for (uint32_t i = 0; i < kColumns; ++i) {
        x[i] = kColumnX[i] * w;
        width[i] = widths[i];
        ASSERTMSG(width[i] >= 0.0f, "GmAnim: a column of negative width");
    }
}

class CGmAnimRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmAnimRow";
    // The greatest height measured so far. It is never lowered, so a row does not jump back when a
    // shorter text replaces a tall one.
    float tallest = 0.0f;
    // Borrowed from the message that made the row, and used just between OnCreate and
    // OnInitialize.
    const uintptr_t *record = nullptr;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        record = word ? reinterpret_cast<const uintptr_t *>(*word) : nullptr;
    }

    void OnInitialize() {
        for (uint32_t i = 0; i < kColumns; ++i) {
            // The name cell is a different text control from the other three, so its colour and
            // flags go by other message numbers (77 and 79 instead of 74 and 75).
            const HFrame cell = FrCreate(frame, kCellStyle, i, i == 1 ? CtlTextMlProc : CtlTextProc, 0, nullptr);
            if (!cell)
                continue;
            if (i == 1) {
                FrSendMsg(cell, kMlColour, reinterpret_cast<uintptr_t>(&kCellColour), nullptr);
                FrSendMsg(cell, kMlFlags, kTextFlags, nullptr);
            } else {
                FrSendMsg(cell, kTextMsgColour, reinterpret_cast<uintptr_t>(&kCellColour), nullptr);
                FrSendMsg(cell, kTextMsgFlags, kTextFlags, nullptr);
            }
        }
        if (record)
            Set(record);
        // The record belongs to the sender of the animation message, so the pointer is dropped as
        // soon as the cells are filled.
        record = nullptr;
    }

    // Fills the cells from four words: the agent number, then text pointers for the name, the
    // sequence and the animation. It serves both the creation and later updates of a row.
    void Set(const uintptr_t *r) {
        // Yields null for a null, empty or unencoded text, and the callers below then skip the
        // cell. An update without a name therefore leaves the earlier name standing.
        const auto text = [](uintptr_t word) {
            const auto *t = reinterpret_cast<const char16_t *>(word);
            return t && *t && TextIsEncoded(t) ? t : nullptr;
        };
        if (const HFrame id = FrGetChild(frame, 0))
            CtlTextSetText(id, TextEncodeIdParams(kNumberText, {{1, uint32_t(r[0])}}));
        if (const HFrame name = FrGetChild(frame, 1); name && text(r[1]))
            CtlTextMlSetText(name, text(r[1]));
        for (uint32_t i = 2; i < kColumns; ++i)
            if (const HFrame cell = FrGetChild(frame, int32_t(i)); cell && text(r[i]))
                CtlTextSetText(cell, text(r[i]));
    }

    void OnArranged(const FrArrangedMsg &a) override {
        float x[kColumns], w[kColumns];
        Columns(a.clientWidth, x, w);
        for (uint32_t i = 0; i < kColumns; ++i)
            if (const HFrame cell = FrGetChild(frame, int32_t(i))) {
                const FrPoint at{x[i], 0.0f};
                const FrSize size{std::fmax(w[i], 0.0f), a.clientHeight};
                FrSetRect(cell, &at, &size);
            }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float x[kColumns], w[kColumns];
        Columns(m.width, x, w);
        // Starting from the stored height makes it a floor: cells of 12, 12, 24 and 12 give 24,
        // and the row still asks for 24 when they all measure 12 later.
        float h = tallest;
        for (uint32_t i = 0; i < kColumns; ++i)
            if (const HFrame cell = FrGetChild(frame, int32_t(i))) {
                FrSize size{};
                const FrSize available{std::fmax(w[i], 0.0f), m.height};
                FrMeasure(&size, cell, &available);
                h = std::fmax(h, size.h);
            }
        tallest = h;
        *m.desired = {m.width, h};
    }
};

uintptr_t RowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<CGmAnimRow, RowProc>(msg, value, out);
}

class CGmAnim : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmAnim";

    void OnInitialize() {
        FrSetNonclientText(frame, TextEncodeIdParams(kLiteralText, {{kTextParamFirstLiteral, u"Animation Monitor"}}));
        for (uint32_t i = 0; i < kColumns; ++i) {
            if (const HFrame h = FrCreate(frame, kHeaderStyle, i, CtlTextProc, 0, nullptr)) {
                CtlTextSetPlainText(h, kHeaders[i]);
                FrSendMsg(h, kTextMsgColour, reinterpret_cast<uintptr_t>(&kHeaderColour), nullptr);
                FrSendMsg(h, kTextMsgFlags, kTextFlags, nullptr);
            }
        }
        FrCreate(frame, kCellStyle, kGroupLine, UiCtlSeparatorProc, 0, nullptr);
        // The rows take no clicks; the view keeps the wheel and its bar.
        const CtlViewChildDesc rows{0, CtlFrameListProc, 0};
        if (const HFrame view =
                FrCreate(frame, kListStyle, kList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&rows), nullptr))
            if (const HFrame list = CtlViewGetContent(view))
                FrSetMouseFlags(list, 0, ~0u);
        FrPushProc(frame, UiCtlDlgProc, kDialogData);
        FrRegisterMsg(frame, UI_MSG_AGENT_ANIMATION);
        FrRegisterMsg(frame, UI_MSG_AGENT_ANIMATION_GONE);
        // The monitor starts hidden, since it has no rows yet; the first added row shows it.
        FrShow(frame, 0);
    }

    void OnCloseQuery(uint32_t &veto) override {
        // The veto keeps the frame and its rows alive, so the messages go on updating them while
        // the window is hidden.
        veto = 1;
        FrShow(frame, 0);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const HFrame first = FrGetChild(frame, 0);
        const float f = first ? FrGetFontHeight(first) : 0.0f;
        for (uint32_t i = 0; i < kColumns; ++i)
            if (const HFrame h = FrGetChild(frame, int32_t(i))) {
                // Coordinates grow upwards, so clientHeight - f puts the headers in the top strip.
                // A header reaches to the start of the next column: at a width of 800 the second
                // one starts at 80 and is 280 wide, and the last one ends at 800.
                const FrPoint at{kColumnX[i] * a.clientWidth, a.clientHeight - f};
                const FrSize size{(i + 1 < kColumns ? kColumnX[i + 1] : 1.0f) * a.clientWidth - at.x, f};
                FrSetRect(h, &at, &size);
            }
        FrRectF rect{0.0f, 0.0f, a.clientWidth, a.clientHeight};
        // Takes the header strip off the top, so the separator and the list are placed in what is
        // left below it.
        FrRectInset(kFrPlaceTop, &rect, f);
        FrRectPlacement place{};
        if (const HFrame line = FrGetChild(frame, kGroupLine))
            FrRectPlace(line, 304, &rect, &place);
        if (const HFrame list = FrGetChild(frame, kList))
            FrRectPlace(list, 96, &rect, &place);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        const HFrame list = GmAnimRows(frame);
        if (msg->id == UI_MSG_AGENT_ANIMATION) {
            const uintptr_t *r = UiArg<UI_MSG_AGENT_ANIMATION>(value);
            // Agent 0 is refused, as is a message that comes while the list cannot be found.
            if (!r || !list || !r[0])
                return false;
            const uint32_t agent = uint32_t(r[0]);
            // The child id is the agent number, so a repeated message for an agent updates its row
            // instead of adding a second one.
            if (const HFrame row = FrGetChild(list, int32_t(agent))) {
                if (auto *o = CtlInstanceOf<CGmAnimRow>(row))
                    o->Set(r);
            } else {
                CtlFrameListAddRow(list, kCellStyle, agent, RowProc, reinterpret_cast<uintptr_t>(r));
                FrShow(frame, 1);
            }
            return false;
        }
        if (msg->id == UI_MSG_AGENT_ANIMATION_GONE && list) {
            if (const HFrame row = FrGetChild(list, int32_t(UiArg<UI_MSG_AGENT_ANIMATION_GONE>(value)))) {
                FrDestroy(row);
                // The row just destroyed may still be among the children here, but the count skips
                // frames being destroyed. Removing the last row thus gives 0 and hides the window.
                FrShow(frame, GmAnimRowCount(frame) ? 1 : 0);
            }
            return false;
        }
        return false;
    }
};

}  // namespace gm_anim

uintptr_t GmAnim(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_anim::CGmAnim, GmAnim>(msg, value, out);
}

// Returns 0 for a null monitor, or when the view is not there; callers have to test the result.
HFrame GmAnimRows(HFrame monitor) {
    const HFrame view = monitor ? FrGetChild(monitor, gm_anim::kList) : 0;
    return view ? CtlViewGetContent(view) : 0;
}

HFrame GmAnimCreate(HFrame parent) {
    // A parent holds one monitor at most. A second call returns 0, not the existing frame.
    if (!parent || FrGetChild(parent, kGmAnimMonitorChild))
        return 0;
    return FrCreate(parent, 0, kGmAnimMonitorChild, GmAnim, 0, u"AnimMonitor");
}

uint32_t GmAnimRowCount(HFrame monitor) {
    const HFrame list = GmAnimRows(monitor);
    uint32_t count = 0;
    // Walks the list's children by sibling order; a missing list starts the loop at 0 and gives a
    // count of 0.
    for (HFrame c = list ? FrGetRelative(list, kFrRelSiblingFirst, 0) : 0; c; c = FrGetRelative(list, kFrRelSiblingNext, c))
        if (!FrIsDestroying(c))
            ++count;
    return count;
}
