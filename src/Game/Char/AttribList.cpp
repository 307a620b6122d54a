// The attribute list: one row per attribute the character client keeps for
// an agent, with the buttons that lower and raise its base rank and the
// cell that shows its rank. The client applies a change at once and sends
// it; the list shows what the entries say and sends nothing else.
//
// The rows follow the client's announcements: an entry that appears adds
// its row, a removed attribute drops it, a reset refills the list.
#include <algorithm>
#include <utility>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Char/GmCharApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

// The push button asks its stack to draw its label.
enum AttribFaceMsg : uint32_t { kFaceMsgLabel = 79 };
VD_UI_PAYLOAD(kFaceMsgLabel, const FrTextParams *)

namespace attrib_list {

constexpr uint32_t kViewStyle = 0x20280;
constexpr uint32_t kPushStyle = 0x20080;
constexpr uint32_t kNameStyle = 0xa0000, kLevelStyle = 0xa4000;
constexpr uint32_t kTextNumber = 4;
constexpr uint32_t kMsgListClear = 70;
constexpr uint32_t kMsgTextAlign = 75, kTextAlignValue = 64;
constexpr uint32_t kNameColour = 0xFFFFEAB8;
constexpr uint32_t kLevelBelow = 0xFFE65046, kLevelAbove = 0xFF4BB3F6, kLevelEven = 0xFFF0F0F0;
constexpr uint32_t kMapFlagNoRaiseInInstance = 0x40000;
constexpr uint32_t kMouseTip = 16;
// The buttons' face: a 128 x 64 sheet of eight 32 x 32 cells, the lower
// button's four states then the raise button's.
constexpr uint32_t kFaceFile = 109042, kFaceCells = 8, kFaceLabelLayer = 6;
constexpr FrCellSize kFaceCell{32, 32}, kFaceImage{128, 64};
// One sheet shared by the faces of both button kinds. AttribBtnFaceProc creates it on class
// initialisation and closes it on class shutdown; while it is null the faces draw no image.
HFrameImageList g_faceSheet = nullptr;

// Negative values become 0 before the cast, which would otherwise turn -1 into 4294967295. The
// raise button does pass -1 when it has no cost to show.
TextString Number(int64_t n) {
    return TextEncodeIdParams(kTextNumber, {{1, uint32_t(std::max<int64_t>(n, 0))}});
}

// Unpacks the creation parameter of a row or of one of its parts. The result points at the
// creator's own record, which in AddRow is a local, so callers copy the two ids during creation
// and do not keep the pointer. Null means there is nothing usable, and callers have to test for it
// even though the assertions come first.
const GmTipCharAttribRecord *RowParam(uintptr_t value) {
    const uintptr_t *word = UiArg<kFrMsgAttached>(value);
    const auto *p = word ? reinterpret_cast<const GmTipCharAttribRecord *>(*word) : nullptr;
    ASSERTMSG(p, "AttribList: a row part without its parameter");
    ASSERTMSG(!p || p->attribute < kChCliAttribCount, "AttribList: an attribute past 50");
    return p && p->attribute < kChCliAttribCount ? p : nullptr;
}

// The entry, or null when the agent's record has gone (the server drops
// records at will).
const AttribEntry *Entry(uint32_t agent, uint32_t attribute) {
    // The order of the tests matters: the range and the record are checked before the look-up is
    // made. A part that got no parameter keeps kChCliAttribCount as its attribute and so ends up
    // with null here.
    return attribute < kChCliAttribCount && ChCliAttribHasRecord(agent) ? ChCliAgentGetAttribute(agent, attribute)
                                                                         : nullptr;
}

void SetAttribTip(HFrame frame, uint32_t style, uint32_t agent, uint32_t attribute, uint32_t alignment, float dx) {
    const GmTipCharAttribRecord tip{agent, attribute};
    FrSetTip(frame, style, GmTipCharAttribProc, &tip, sizeof tip);
    const FrPoint offset{dx, 0};
    FrSetTipParams(frame, 10, alignment, &offset);
}


// The attribute buttons: the shared object and its two kinds. Refresh
// shows, enables and labels the button from the entry; Apply asks the
// client for the change.
class CAttribBtn : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    virtual ~CAttribBtn();
    virtual void Refresh() = 0;
    virtual uint32_t IsIncrease() const = 0;
    virtual void Apply() = 0;
    virtual void SetTip() = 0;
    // Separate from OnCreate, which checks the parameter first; this step can rely on a valid
    // attribute.
    virtual void Create(const GmTipCharAttribRecord &param);

    void OnCreate(uintptr_t value) override;
    void OnNotifyChild(FrNotifyRecord &n) override;
    void OnArranged(const FrArrangedMsg &a) override;
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out);

protected:
    void Show(bool shown, bool enabled, int64_t label);
    // The starting attribute is one past the last valid one, so Entry gives null until Create has
    // stored a real one.
    uint32_t m_agent = 0, m_attribute = kChCliAttribCount;
};
class CAttribBtnDec final : public CAttribBtn {
public:
    static constexpr const char *kProcName = "AttribBtnDec";
    void Refresh() override;
    uint32_t IsIncrease() const override { return 0; }
    void Apply() override;
    void SetTip() override;
};
class CAttribBtnInc final : public CAttribBtn {
public:
    static constexpr const char *kProcName = "AttribBtnInc";
    void Refresh() override;
    uint32_t IsIncrease() const override { return 1; }
    void Apply() override;
    void SetTip() override;
};

// ---------------------------------------------------------------------------
// The buttons
// ---------------------------------------------------------------------------
CAttribBtn::~CAttribBtn() = default;

// The ids come first because Refresh and SetTip read them, and the push button comes before
// Refresh because Show finds it by child id to label it. The virtual calls reach the lower or
// raise version, since this runs after construction.
void CAttribBtn::Create(const GmTipCharAttribRecord &param) {
    m_agent = param.agentId;
    m_attribute = param.attribute;
    if (const HFrame push = FrCreate(frame, attrib_list::kPushStyle, kAttribBtnPush, CtlBtnProc, 0, nullptr))
    {
        // AttribBtnFaceProc reads this value to choose between the lower and the raise art, so it
        // is set before that procedure is pushed.
        FrSetUserData(push, IsIncrease());
        FrPushProc(push, AttribBtnFaceProc, 0);
    }
    Refresh();
    SetTip();
    FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_POINTS_CHANGED);
    FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_CHANGED);
}

// With an unusable parameter the frame stays empty: no push button, no tip and no registered
// messages.
void CAttribBtn::OnCreate(uintptr_t value) {
    if (const GmTipCharAttribRecord *p = attrib_list::RowParam(value))
        Create(*p);
}

void CAttribBtn::OnNotifyChild(FrNotifyRecord &n) {
    if (n.childId == kAttribBtnPush && n.code == kCtlNotifyClicked)
        Apply();
}

// A change of the agent's free points refreshes its buttons whatever their attribute, because it
// can change which raises are affordable. A changed entry concerns just the buttons of that
// attribute. The result is false in both cases, and the payload's entry is tested for null before
// its id is read.
bool CAttribBtn::OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
    switch (msg->id) {
    case UI_MSG_ATTRIBUTE_POINTS_CHANGED:
        if (const uint32_t *w = UiArg<UI_MSG_ATTRIBUTE_POINTS_CHANGED>(value); w && w[0] == m_agent)
            Refresh();
        return false;
    case UI_MSG_ATTRIBUTE_CHANGED:
        if (const ChCliAttribChangedMsg *c = UiArg<UI_MSG_ATTRIBUTE_CHANGED>(value);
            c && c->agentId == m_agent && c->entry && c->entry->attributeId == m_attribute)
            Refresh();
        return false;
    default:
        return false;
    }
}

void CAttribBtn::OnArranged(const FrArrangedMsg &a) {
    if (const HFrame push = FrGetChild(frame, kAttribBtnPush)) {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        FrSetRect(push, &at, &size);
    }
}

// Visibility belongs to the outer frame, while the enabled state and the label belong to the push
// button inside it. Both are set even when the button is hidden, so they are current once it is
// shown again.
void CAttribBtn::Show(bool shown, bool enabled, int64_t label) {
    FrShow(frame, shown ? 1 : 0);
    if (const HFrame push = FrGetChild(frame, kAttribBtnPush)) {
        FrEnable(push, enabled ? 1 : 0);
        CtlBtnSetText(push, attrib_list::Number(label));
    }
}

// The button is hidden at base rank 0 or without an entry, and its label is the entry's rankValue.
// Inside an instance (type not 0) it stays visible but disabled unless instance flag 0 is set;
// with type 0 that flag makes no difference.
void CAttribBtnDec::Refresh() {
    const AttribEntry *e = attrib_list::Entry(m_agent, m_attribute);
    const bool lockedInInstance = MsCliGetInstanceType() != 0 && !MsCliGetInstanceFlag0();
    Show(e && e->rank != 0, !lockedInInstance, e ? e->rankValue : 0);
}
// The entry is looked up again because the record may have gone since the last Refresh. The button
// does not redraw itself here; its new state comes with the change messages.
void CAttribBtnDec::Apply() {
    if (attrib_list::Entry(m_agent, m_attribute))
        ChCliAttribLower(m_agent, m_attribute);
}
void CAttribBtnDec::SetTip() {
    attrib_list::SetAttribTip(frame, kGmTipCharAttribLower, m_agent, m_attribute, 5, -13);
}

void CAttribBtnInc::Refresh() {
    const AttribEntry *e = attrib_list::Entry(m_agent, m_attribute);
    // -1 stands for no next rank to buy and also covers a missing entry; either way the button is
    // hidden. The arithmetic is 64-bit and signed, so comparing the free points with -1 gives
    // false and not a wrapped result.
    const int64_t cost = e ? e->nextRankValue : -1;
    // With 5 free points and a cost of 6 the button is shown, labelled 6 and disabled; with 6
    // points it is enabled, as an exact match suffices.
    const bool shortOfPoints = int64_t(ChCliAttribGetFreePoints(m_agent)) < cost;
    // Unlike the lower button's lock, this one depends on the map: the flag has to be set and the
    // instance type has to differ from 0.
    const bool lockedInInstance =
        (MsCliGetMapFlags() & attrib_list::kMapFlagNoRaiseInInstance) && MsCliGetInstanceType() != 0;
    Show(e && cost != -1, !shortOfPoints && !lockedInInstance, cost);
}
void CAttribBtnInc::Apply() {
    if (attrib_list::Entry(m_agent, m_attribute))
        ChCliAttribRaise(m_agent, m_attribute);
}
void CAttribBtnInc::SetTip() {
    attrib_list::SetAttribTip(frame, kGmTipCharAttribRaise, m_agent, m_attribute, 5, -46);
}

// ---------------------------------------------------------------------------
// The level cell
// ---------------------------------------------------------------------------
class AttribLevel : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribLevel";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // A missing parameter leaves the default ids in place, so the text child is still made but
    // Refresh finds no entry and writes nothing. The text has to exist before Refresh, which looks
    // it up by child id.
    void OnCreate(uintptr_t value) override {
        if (const GmTipCharAttribRecord *p = RowParam(value)) {
            m_agent = p->agentId;
            m_attribute = p->attribute;
        }
        if (const HFrame text = FrCreate(frame, kLevelStyle, kAttribLevelText, CtlTextProc, 0, nullptr))
            FrSendMsg(text, kMsgTextAlign, kTextAlignValue, nullptr);
        SetAttribTip(frame, kGmTipCharAttribRank, m_agent, m_attribute, 5, -79);
        Refresh();
        FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_CHANGED);
    }
    void OnInsets(FrInsets &in) override { in = FrInsets{0, 1, 0, 1}; }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame text = FrGetChild(frame, kAttribLevelText)) {
            const FrPoint at{0, -1};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(text, &at, &size);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_ATTRIBUTE_CHANGED)
            if (const ChCliAttribChangedMsg *c = UiArg<UI_MSG_ATTRIBUTE_CHANGED>(value);
                c && c->agentId == m_agent && c->entry && c->entry->attributeId == m_attribute)
                Refresh();
        return false;
    }

private:
    // Without an entry the last number stays on screen; removing the row is the list's job.
    void Refresh() {
        const HFrame text = FrGetChild(frame, kAttribLevelText);
        const AttribEntry *e = Entry(m_agent, m_attribute);
        if (!text || !e)
            return;
        // The effective rank is read as signed, so a value below zero shows as 0. Base 12 with
        // effective 14 shows 14 in the colour for above; base 3 with effective -1 shows 0 in the
        // colour for below; equal ranks take the even colour.
        const int64_t rank = std::max<int64_t>(int32_t(e->effectiveRank), 0), base = e->rank;
        CtlTextSetText(text, Number(rank));
        UiSkinSetTextColour(text, rank < base ? kLevelBelow : rank > base ? kLevelAbove : kLevelEven);
    }

    uint32_t m_agent = 0, m_attribute = kChCliAttribCount;
};

// ---------------------------------------------------------------------------
// A row and the list
// ---------------------------------------------------------------------------
class AttribListItem : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribListItem";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The parts are created here and the outcome decides who lays them out: the form, or
    // OnArranged when the form could not be set. A row without a valid parameter gets no parts and
    // is not treated as formless.
    void OnCreate(uintptr_t value) override {
        const GmTipCharAttribRecord *p = RowParam(value);
        if (p)
            m_formless = !AttribListItemCreate(frame, *p);
    }
    // Without the row's form in the data the parts would have no place and
    // the buttons could not be clicked: they go side by side.
    void OnArranged(const FrArrangedMsg &a) override {
        if (!m_formless)
            return;
        const float h = a.clientHeight;
        float x = 0;
        // In a row 300 wide the parts start at 0, 24, 48 and 76, and the name takes the remaining
        // 224. In one 60 wide the name gets 0, not -16. x moves on even when a part is missing, so
        // the others keep their columns.
        for (const auto &[id, w] : kFormlessParts) {
            const HFrame part = FrGetChild(frame, int32_t(id));
            const float width = w > 0 ? w : std::max(a.clientWidth - x, 0.0f);
            if (part) {
                const FrPoint at{x, 0};
                const FrSize size{width, h};
                FrSetRect(part, &at, &size);
            }
            x += width;
        }
    }
    // With a form the size is left to the base behaviour. Without one the row takes the offered
    // width and the font height plus 4, but at least 24: a font of 16 gives 24, one of 24 gives
    // 28.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m_formless && m.desired)
            *m.desired = FrSize{m.width, std::max(FrGetFontHeight(frame) + kFormlessPad, kFormlessMinHeight)};
    }

private:
    // Listed from left to right. A width of 0 means the rest of the row, so that part has to stay
    // last: one listed after it would start at the right edge or beyond.
    static constexpr std::pair<uint32_t, float> kFormlessParts[] = {
        {kAttribRowDec, 24}, {kAttribRowInc, 24}, {kAttribRowLevel, 28}, {kAttribRowName, 0}};
    static constexpr float kFormlessPad = 4, kFormlessMinHeight = 24;
    bool m_formless = false;
};

// The comparison works on child ids, which are the attribute numbers because AddRow creates each
// row under its attribute. It yields 1 when x has the larger number, and 0 otherwise, equal ids
// included.
uint32_t ByAttribute(HFrame x, HFrame y) {
    return FrGetChildId(x) > FrGetChildId(y) ? 1 : 0;
}

class AttribList : public CUiCtl {
public:
    static constexpr const char *kProcName = "AttribList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        // The attached word is the agent id itself, not a pointer to a record as it is for the
        // rows. Agent 0 stands for nobody and gives an empty list.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_agent = word ? uint32_t(*word) : 0;
    }
    // The view comes first because List returns its content, and the comparison is handed over
    // before Fill adds the first rows.
    void OnInitialize() {
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        FrCreate(frame, kViewStyle, kAttribListView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        if (const HFrame list = List())
            FrSendMsg(list, 84, reinterpret_cast<uintptr_t>(&ByAttribute), nullptr);
        Fill();
        FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_REMOVED);
        FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_CHANGED);
        FrRegisterMsg(frame, UI_MSG_PROFESSIONS_CHANGED);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kAttribListMsgSetAgent:
            // The value is the agent id itself. Setting the same agent again is ignored, which
            // spares the existing rows a rebuild; for a new one m_agent has to be stored before
            // Fill, which reads it.
            if (uint32_t(value) != m_agent) {
                m_agent = uint32_t(value);
                Fill();
            }
            return true;
        case UI_MSG_ATTRIBUTE_REMOVED:
            // The payload is the agent followed by the attribute. The attribute is range-checked
            // before it serves as a child id, and an attribute without a row is passed over.
            if (const uint32_t *w = UiArg<UI_MSG_ATTRIBUTE_REMOVED>(value); w && w[0] == m_agent && m_agent)
                if (const HFrame list = List(); list && w[1] < kChCliAttribCount)
                    if (const HFrame row = FrGetChild(list, int32_t(w[1])))
                        FrDestroy(row);
            return false;
        // Only a missing row is added here, which also prevents a second row for the same
        // attribute. An existing row needs nothing from the list, since its buttons and level cell
        // listen to the same message.
        case UI_MSG_ATTRIBUTE_CHANGED:
            if (const ChCliAttribChangedMsg *c = UiArg<UI_MSG_ATTRIBUTE_CHANGED>(value);
                c && m_agent && c->agentId == m_agent && c->entry && c->entry->attributeId < kChCliAttribCount)
                if (const HFrame list = List(); list && !FrGetChild(list, int32_t(c->entry->attributeId)))
                    AddRow(list, c->entry->attributeId);
            return false;
        case UI_MSG_PROFESSIONS_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_PROFESSIONS_CHANGED>(value); w && w[0] == m_agent)
                Fill();
            return false;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame view = FrGetChild(frame, kAttribListView)) {
            const FrPoint at{0, 0};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(view, &at, &size);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (const HFrame view = FrGetChild(frame, kAttribListView); view && m.desired) {
            const FrSize available{m.width, m.height};
            FrMeasure(m.desired, view, &available);
        }
    }

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kAttribListView)); }
    // The attribute is both the row's child id, by which OnMessage finds it, and part of the
    // parameter the row reads in OnCreate. That parameter is a local, so its address is good just
    // for the length of this call.
    void AddRow(HFrame list, uint32_t attribute) {
        const GmTipCharAttribRecord param{m_agent, attribute};
        CtlFrameListAddRow(list, 0, attribute, AttribListItemProc, reinterpret_cast<uintptr_t>(&param));
    }
    // Clears before it looks at the agent, so switching to agent 0 or to one without a record
    // leaves an empty list instead of the former agent's rows.
    void Fill() {
        const HFrame list = List();
        if (!list)
            return;
        FrSendMsg(list, kMsgListClear, 0, nullptr);
        if (!m_agent || !ChCliAttribHasRecord(m_agent))
            return;
        uint32_t cursor = 0;
        // The cursor carries the position between calls and a null entry ends the walk. Entries
        // with an attribute out of range are skipped, because RowParam would reject their rows.
        while (const AttribEntry *e = ChCliAttribNext(m_agent, &cursor))
            if (e->attributeId < kChCliAttribCount)
                AddRow(list, e->attributeId);
    }

    uint32_t m_agent = 0;
};

}  // namespace attrib_list

// Builds the four parts under a row of the caller's. The two buttons and the level cell receive
// the address of the same record and copy the ids from it; the name gets its encoded text
// directly. The form is set last, once the parts exist, and false tells the caller to place them
// itself.
bool AttribListItemCreate(HFrame row, const GmTipCharAttribRecord &param) {
    using namespace attrib_list;
    const uintptr_t p = reinterpret_cast<uintptr_t>(&param);
    FrCreate(row, 0, kAttribRowDec, AttribBtnDecProc, p, u"BtnDec");
    FrCreate(row, 0, kAttribRowInc, AttribBtnIncProc, p, u"BtnInc");
    FrCreate(row, 0, kAttribRowLevel, AttribLevelProc, p, u"Level");
    if (const HFrame name = FrCreate(row, kNameStyle, kAttribRowName, CtlTextProc,
                                     reinterpret_cast<uintptr_t>(TextEncodeId(ConstAttribGetNameId(param.attribute))),
                                     u"Name")) {
        FrSetMouseFlags(name, 1u << kMouseTip, 0);
        UiSkinSetTextColour(name, kNameColour);
        FrSendMsg(name, kMsgTextAlign, kTextAlignValue, nullptr);
        SetAttribTip(name, 0, param.agentId, param.attribute, 3, 0);
    }
    return FrSetForm(row, u"Attributes-ListItem") != 0;
}

// The cell follows a fixed precedence: disabled, then pushed, then hover or focus, then normal.
// The colour ignores pushed. A raise button pushed under the mouse gets state 2, cell 2 + 4 = 6,
// the highlight colour and a shift of (-1, -3); a disabled lower button without the mouse gets
// cell 3, grey and (-1, -1).
AttribBtnFaceLook AttribBtnFaceLookOf(bool increase, bool enabled, bool pushed, bool hover, bool focus) {
    const uint32_t state = !enabled ? 3 : pushed ? 2 : hover || focus ? 1 : 0;
    const uint32_t colour = !enabled ? 0xFFA0A0A0 : hover || focus ? 0xFFFFF5DF : 0xFFF0F0F0;
    // Shifts as the art wants them, y down: (0, -1); (-1, -1) under the
    // mouse; the raise button's label one higher (-2), -3 while pushed; a
    // disabled label one more to the left (the raise button's one more up).
    float x = hover ? -1.0f : 0.0f, y = increase ? (pushed ? -3.0f : -2.0f) : -1.0f;
    if (!enabled) {
        x -= 1;
        if (increase)
            y -= 1;
    }
    // The shifts above count y downwards, while the text rectangle they are added to counts it
    // upwards, hence the sign change: -3 is returned as 3.
    return {state + (increase ? 4u : 0u), colour, x, -y};
}

// Sits on top of the push button's own procedure and replaces its image and label; what it does
// not answer goes on to FrDefProc.
uintptr_t AttribBtnFaceProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace attrib_list;
    const HFrame frame = msg->frame;
    // Reads the button's state at the moment of drawing, so no copy of it has to be kept up to
    // date. The user data is the lower or raise mark set in CAttribBtn::Create.
    const auto look = [frame] {
        return AttribBtnFaceLookOf(FrGetUserData(frame) != 0, FrIsEnabled(frame) != 0, CtlMsg73Get(frame) != 0,
                                   FrIsMouseOver(frame) != 0, FrHasFocus(frame) != 0);
    };
    switch (msg->id) {
    case kFrMsgClassInit:
        ASSERTMSG(!g_faceSheet, "AttribBtnFace: the sheet exists already");
        if (!g_faceSheet)
            g_faceSheet = FrImgListCreateGrid(kImgFmtDxt3, 7, 18, &kFaceCell, &kFaceImage, FileIdName(kFaceFile).name,
                                              kFaceCells);
        break;
    case kFrMsgClassShutdown:
        if (g_faceSheet)
            HandleClose(HandleOf(g_faceSheet));
        // Clearing the handle lets a later class initialisation create the sheet again without
        // tripping its assertion.
        g_faceSheet = nullptr;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        if (!e || e->kind != 0)
            break;
        // The image belongs to layer 0. Other layers of this element kind draw nothing, yet still
        // return 0 and so do not reach the procedure below.
        if (e->layer == 0 && g_faceSheet) {
            // The cell keeps its 32 x 32 size and is centred whatever the button measures: in a 40
            // x 36 rectangle at the origin it covers 4 to 36 across and 2 to 34 in height.
            const float cx = (e->rect[0] + e->rect[2]) / 2, cy = (e->rect[1] + e->rect[3]) / 2;
            const float half = float(kFaceCell.width) / 2;
            const FrQuadRect q{cx - half, cy - half, cx + half, cy + half};
            FrAddImgListImage(frame, &q, g_faceSheet, look().cell, e->layer, static_cast<HGrModel *>(e->out));
        }
        return 0;
    }
    case kFaceMsgLabel:
        if (const FrTextParams *t = UiArg<kFaceMsgLabel>(value)) {
            if (t->control & 1)
                return 0;  // the flash phase hides the label
            const AttribBtnFaceLook l = look();
            // Both edges move by the same amount, so the label's rectangle is shifted without
            // changing size and its alignment still holds.
            const float rect[4] = {t->rect[0] + l.dx, t->rect[1] + l.dy, t->rect[2] + l.dx, t->rect[3] + l.dy};
            FrAddText(frame, t->text, t->length, rect, t->align, kFrStyleOwn, t->textFlags, l.colour, t->info,
                      t->models, kFaceLabelLayer);
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// Chooses the class behind the frame. AttribBtnDecProc and AttribBtnIncProc fix the last argument,
// and each is also the procedure its class is bound to, so the pairing here has to match theirs.
uintptr_t AttribBtnProc(const FrameMsg *msg, uintptr_t value, void *out, uint32_t increase) {
    using namespace attrib_list;
    return increase ? UiCtlNamedProc<CAttribBtnInc, AttribBtnIncProc>(msg, value, out)
                    : UiCtlNamedProc<CAttribBtnDec, AttribBtnDecProc>(msg, value, out);
}
uintptr_t AttribBtnDecProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return AttribBtnProc(msg, value, out, 0);
}
uintptr_t AttribBtnIncProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return AttribBtnProc(msg, value, out, 1);
}
uintptr_t AttribLevelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_list::AttribLevel, AttribLevelProc>(msg, value, out);
}
uintptr_t AttribListItemProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_list::AttribListItem, AttribListItemProc>(msg, value, out);
}
uintptr_t AttribListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<attrib_list::AttribList, AttribListProc>(msg, value, out);
}
