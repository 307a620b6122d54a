// The small controls of the observe page and the player rows: the switch
// between the teams of a watched match, its team buttons in their team's
// colours and guild emblem, and the flashing assist button beside a player
// who called a target.
#include <algorithm>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiTipApi.h"

// The push button asks its own chain to draw its label.
enum PtAssistLabelMsg : uint32_t { kAssistLabelText = 79 };
// Ties the message to its payload type, which is what UiArg returns for it in OnMessage.
VD_UI_PAYLOAD(kAssistLabelText, const FrTextParams *)

namespace pt_observe {

// The shared art, named by the archive's pseudo names.
constexpr char16_t kObserveCellsFile[] = {0x6D3C, 0x0201, 0};
constexpr char16_t kObserveHoverFile[] = {0x573B, 0x0201, 0};
constexpr char16_t kAssistCellsFile[] = {0x6DE3, 0x0101, 0};
constexpr ImgFormat kArtFormat = kImgFmtArgb4444;
constexpr uint32_t kArtOp = 7, kArtStages = 18;

constexpr uint32_t kTextMenuTip = 1234, kTextNoKey = 1;
constexpr uint32_t kTipAnchor = 8, kTipAlignment = 1;
constexpr uint32_t kTeamColorNone = 7, kTeamInstance = 1;
constexpr uint32_t kTextureFlags = 80, kMaterialFlags = 992;
constexpr uint32_t kTeamTint = 0xFF0000FF;  // opaque blue, shifted by the team's record
// The two shifts are added to the brightness of the team's record: the background is darkened and
// the emblem lightened. The growth applies to each side of a set button.
constexpr float kTeamShift = -0.3f, kEmblemShift = 0.6f, kSetGrowth = 4;
constexpr uint32_t kNoPushCell = 0x10000;
// Positions in the grid of g_observeCells, which has eight cells; the menu button has a pair of
// its own.
enum : uint32_t { kCellUp = 0, kCellSet = 1, kCellPushed = 2, kCellOver = 3, kCellMenu = 4, kCellMenuPushed = 5 };
// Bit numbers: OnDraw tests 1 << layer in the requested layers, then passes the plain number to
// the draw call.
constexpr uint32_t kLayerMaterial = 0, kLayerFrame = 1, kLayerHover = 8, kLayerLabel = 6;
// Passed to the button by address, so it has to stay at namespace scope and not become a local.
constexpr float kAssistFlash = 0.5f;
constexpr float kLabelBox[2][4] = {{0, 0, 18, 13}, {12, 0, 32, 13}};  // by the side bit
constexpr uint32_t kLabelColor = 0xFFFFFFFF;

// Shared by all buttons of a class: created at class init and closed at class shutdown by the
// window procedures below. Drawing code tests them for null and leaves the image out.
HFrameImageList g_observeCells = nullptr, g_observeHover = nullptr, g_assistCells = nullptr;

void ListOpen(HFrameImageList *list, FrCellSize cell, FrCellSize image, const char16_t *file, uint32_t count) {
    ASSERTMSG(!*list, "PtObserve: a shared image list made twice");
    // A second call keeps the list already made, so its handle is not overwritten and lost.
    if (!*list)
        *list = FrImgListCreateGrid(kArtFormat, kArtOp, kArtStages, &cell, &image, file, count);
}
void ListClose(HFrameImageList *list) {
    if (*list)
        HandleClose(HandleOf(*list));
    *list = nullptr;
}

void SetTip(HFrame frame, const char16_t *text) {
    // The size is in bytes and includes the terminator: a text of three characters gives (3 + 1) *
    // 2 = 8.
    FrSetTip(frame, 0, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
    const FrPoint offset{0, 0};
    FrSetTipParams(frame, kTipAnchor, kTipAlignment, &offset);
}

// ---------------------------------------------------------------------------
// Observe button
// ---------------------------------------------------------------------------
class CPtObserveButton : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlBtnProc;
    static constexpr const char *kProcName = "PtObserveButton";

    void OnDestroy() override { HandleCloseClear(&m_material); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kPtObserveTeam)
            return false;
        SetTeam(UiArg<kPtObserveTeam>(value));
        return true;
    }
    void OnDraw(const FrDrawParams &p) override {
        float rect[4] = {p.local[0], p.local[1], p.local[2], p.local[3]};
        if (Set()) {
            // A set button draws past its own rectangle: 0 to 32 becomes -4 to 36 on both axes.
            rect[0] -= kSetGrowth, rect[1] -= kSetGrowth, rect[2] += kSetGrowth, rect[3] += kSetGrowth;
        }
        const FrQuadRect quad{rect[0], rect[1], rect[2], rect[3]};
        if (p.layers & (1u << kLayerMaterial)) {
            // The menu button has no team material, so its cell takes the material layer and the
            // frame layer below is skipped for it.
            if (Menu()) {
                if (g_observeCells)
                    FrAddImgListImage(frame, &quad, g_observeCells, Cell(), kLayerMaterial, nullptr);
            } else if (m_material) {
                // The team's texture is stored upside down against the frame's
                // upward y: drawn flipped.
                const FrTexCoord size{1, -1}, origin{0, 1};
                FrAddImage(frame, &quad, m_material, &size, &origin, kLayerMaterial, nullptr);
            }
        }
        if ((p.layers & (1u << kLayerFrame)) && !Menu() && g_observeCells)
            FrAddImgListImage(frame, &quad, g_observeCells, Cell(), kLayerFrame, nullptr);
        if ((p.layers & (1u << kLayerHover)) && FrIsMouseOver(frame) && g_observeHover)
            FrAddImgListImage(frame, &quad, g_observeHover, 0, kLayerHover, nullptr);
    }
    FrInsets Insets() const {
        if (Menu())
            return {0, 0, 0, 0};
        // The second and fourth values add up to 4 in both cases, 1 + 3 and 2 + 2, so pressing
        // moves the content by one without changing its size.
        if (Set() || Pushed())
            return {2, 1, 2, 3};
        return {2, 2, 2, 2};
    }
    uint32_t Cell() const {
        // The order decides which state wins: a set button that is pressed keeps the set cell.
        // With kNoPushCell a pressed button falls through to the hover or plain cell.
        if (Menu())
            return Pushed() ? kCellMenuPushed : kCellMenu;
        if (Set())
            return kCellSet;
        if (Pushed() && !FrTestStyle(frame, kNoPushCell))
            return kCellPushed;
        return FrIsMouseOver(frame) ? kCellOver : kCellUp;
    }

private:
    bool Menu() const { return FrTestStyle(frame, kPtObserveMenuStyle) != 0; }
    bool Set() const { return CtlMsg72Get(frame) != 0; }
    bool Pushed() const { return CtlMsg73Get(frame) != 0; }
    static void Tint(HGrTexture texture, const ColorShift &shift, float brightness) {
        // Brightness alone is offset; the other four values come unchanged from the team's record.
        GrTextureAdjustColors(texture, shift.brightness + brightness, shift.contrast, shift.hue, shift.saturation,
                              shift.value);
    }
    void SetTeam(uint32_t entry) {
        // The team queries are made in a team instance alone. Elsewhere, or when the entry has no
        // group, the colour record for no team is used.
        const bool teams = MsCliGetInstanceType() == kTeamInstance;
        const uint32_t group = teams ? MsCliTeamEntryGetGroup(entry) : 0;
        const ColorShift *shift = ConstTeamGetColorRecord(group ? group : kTeamColorNone);
        HGrTexture textures[2] = {GrBuildColorTextureFlags(kTeamTint, kTextureFlags), nullptr};
        uint32_t count = 1;
        // The record may be null, and then both textures keep their own colours.
        if (shift)
            Tint(textures[0], *shift, kTeamShift);
        // The guild's emblem picture, when the entry offers its guild's
        // values (the emblem's seven words) and the picture names a file.
        if (const uint32_t *values = teams ? MsCliTeamEntryGetExtra(entry) : nullptr) {
            const GuildEmblem *emblem = reinterpret_cast<const GuildEmblem *>(values);
            // A file of 0 means there is no picture, and the material is built from the plain
            // colour alone.
            if (const uint32_t file = ConstTabardGetEmblemFile(emblem->picture)) {
                textures[1] = GrTextureCreateFromFile(FileIdName(file).name, kTextureFlags);
                GrTextureRemoveLevel(textures[1], 1);
                GrTextureRemoveLevel(textures[1], 1);
                GrTextureUnpack(textures[1], 0);
                if (shift)
                    Tint(textures[1], *shift, kEmblemShift);
                count = 2;
            }
        }
        constexpr uint32_t ops[2] = {0, 7};
        // With a count of 1 the second texture and operation are not used, so both arrays can keep
        // a fixed size.
        HGrMaterial material = GrMaterialCreate(count, textures, ops, nullptr, nullptr, nullptr, kMaterialFlags, 0);
        // The local texture handles are closed once the material is made; from here on m_material
        // is the one handle this button owns.
        for (HGrTexture &t : textures)
            if (t)
                HandleCloseClear(&t);
        // The old material is released after the new one has been built, so the member is replaced
        // in one step and repeated team changes do not pile up materials.
        HandleCloseClear(&m_material);
        m_material = material;
        FrInvalidate(frame);
    }

    HGrMaterial m_material = nullptr;
};

// ---------------------------------------------------------------------------
// Observe switch
// ---------------------------------------------------------------------------
class CPtObserveSwitch : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "PtObserveSwitch";

    void OnInitialize() {
        CArray<uint32_t> keys;
        // The team queries stand only in a team instance; elsewhere the
        // switch has no team to offer.
        if (MsCliGetInstanceType() == kTeamInstance)
            MsCliTeamListKeys(&keys);
        else
            LogRateLimited(2, __FILE__, __LINE__, "PtObserveSwitch: no team instance: no teams");
        for (uint32_t i = 0; i < keys.count; ++i) {
            // An entry of 0 means that no entry was found for the key. It is skipped, as 0 also
            // stands for no selection in m_selected.
            const uint32_t entry = MsCliTeamFindEntry(keys.data[i], 0);
            // Several entries may share a side; the first stands for it.
            if (!entry || FrGetChild(frame, int32_t(entry + 1)))
                continue;
            const HFrame button = FrCreate(frame, kPtObserveTeamStyle, entry + 1, PtObserveButtonProc, 0, nullptr);
            FrSendMsg(button, kPtObserveTeam, UiWord<kPtObserveTeam>(entry), nullptr);
            SetTip(button, PtTeamCaption(entry));
            m_order.push_back(entry + 1);
            // The first team becomes the selection. Select looks the button up by child id, so
            // this has to follow its creation, and the parent is not notified.
            if (!m_selected)
                Select(entry);
        }
        // Made even when there are no teams. Being added last, it ends the row, where Flow gives
        // it a gap of its own.
        const HFrame menu = FrCreate(frame, kPtObserveMenuStyle, kPtObserveMenu, PtObserveButtonProc, 0, nullptr);
        SetTip(menu, TextEncodeId(kTextMenuTip));
        m_order.push_back(kPtObserveMenu);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kPtObserveQuery:
            if (out)
                *static_cast<uint32_t *>(out) = m_selected;
            return true;
        case kPtObserveSelect:
            if (const uint32_t *record = UiArg<kPtObserveSelect>(value))
                Select(record[4]);
            return true;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The codes are crossed on the way up: a team button's check reaches the parent as a
        // click, and the menu button's click as a check. The parent can thus tell a team choice
        // from a menu request by the code alone.
        if (n.childId != kPtObserveMenu && n.code == kCtlNotifyChecked) {
            Select(n.childId - 1);
            // Sends m_selected rather than the child's id, since Select may have refused the
            // change.
            FrNotifyParent(frame, kCtlNotifyClicked, m_selected, nullptr);
        } else if (n.childId == kPtObserveMenu && n.code == kCtlNotifyClicked) {
            FrSize size{0, 0};
            FrGetRects(n.sender, nullptr, &size, nullptr, nullptr);
            const FrPoint corners[2] = {{0, 0}, {size.w, size.h}};
            FrPoint mapped[2] = {};
            // Both corners are mapped from the button to the switch, so the parent gets the menu
            // button's rectangle in the switch's coordinates. The record is on the stack and holds
            // just for the duration of the notification.
            for (uint32_t i = 0; i < 2; ++i)
                FrMapPoint(&mapped[i], n.sender, &corners[i], frame);
            const PtObserveMenuRecord record{mapped[0].x, mapped[0].y, mapped[1].x, mapped[1].y, m_selected};
            FrNotifyParent(frame, kCtlNotifyChecked, reinterpret_cast<uintptr_t>(&record), nullptr);
        }
    }
    // Placing and measuring share Flow, so the height asked for matches the rows that get placed.
    void OnArranged(const FrArrangedMsg &a) override { Flow(a.clientWidth, a.clientHeight, true); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = Flow(m.width, 0, false);
    }

private:
    // Places the buttons (or only measures them): left to right from the
    // upper-left corner, wrapping once the next place passes the width.
    FrSize Flow(float width, float height, bool place) const {
        float x = 0, widest = 0;
        uint32_t row = 0;
        for (size_t i = 0; i < m_order.size(); ++i) {
            // Testing x > 0 keeps at least one button in a row, even when the width is smaller
            // than a button. If buttons were 32 wide with gaps of 4, a width of 70 would take the
            // second at 36, as 36 is not above 38, and wrap the third at 72.
            if (x > 0 && x > width - kPtObserveButtonSize) {
                x = 0;
                ++row;
            }
            const HFrame button = FrGetChild(frame, int32_t(m_order[i]));
            if (place && button) {
                // Heights grow upward, so row 0 touches the top and each further row sits one step
                // lower.
                const FrPoint at{x, height - kPtObserveButtonSize - kPtObserveRowStep * float(row)};
                const FrSize size{kPtObserveButtonSize, kPtObserveButtonSize};
                FrSetRect(button, &at, &size);
            }
            // Taken before the gap is added, so the measured width carries no trailing gap.
            widest = std::max(widest, x + kPtObserveButtonSize);
            const bool menuNext = i + 1 < m_order.size() && m_order[i + 1] == kPtObserveMenu;
            x += kPtObserveButtonSize + (menuNext ? kPtObserveMenuGap : kPtObserveGap);
        }
        if (m_order.empty())
            return {0, 0};
        return {widest, kPtObserveButtonSize + kPtObserveRowStep * float(row)};
    }
    void Select(uint32_t entry) {
        // Choosing the current team again does nothing. An entry without a button, or one whose id
        // would fall on the menu button, leaves the selection as it was.
        if (entry == m_selected)
            return;
        const HFrame next = FrGetChild(frame, int32_t(entry + 1));
        if (!next || entry + 1 == kPtObserveMenu)
            return;
        // The old button is cleared before the new one is set, and m_selected changes last,
        // because the old button is found through it.
        if (const HFrame old = m_selected ? FrGetChild(frame, int32_t(m_selected + 1)) : 0) {
            CtlMsg71Set(old, 0);
            FrSetOrder(old, 0);
        }
        CtlMsg71Set(next, 1);
        FrSetOrder(next, 1);
        m_selected = entry;
    }

    std::vector<uint32_t> m_order;  // child ids, teams first
    // Holds the team entry, not the child id; 0 means none is chosen.
    uint32_t m_selected = 0;
};

// ---------------------------------------------------------------------------
// Assist button
// ---------------------------------------------------------------------------
class CPtAssistButton : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlBtnProc;
    static constexpr const char *kProcName = "PtAssistButton";

    void OnInitialize() {
        CtlMsg77Set(frame, reinterpret_cast<uintptr_t>(&kAssistFlash));
        // The label is set once here and again on each key map change, so it follows a rebinding
        // while the button exists.
        Relabel();
        FrRegisterMsg(frame, kFrMsgKeyMapChanged);
    }
    void OnKeyMapChanged() override { Relabel(); }
    void OnHover(uintptr_t) override {
        // The hovered button is drawn larger than its rectangle, so its place among its siblings
        // is changed along with the redraw.
        FrSetSiblingPos(frame, 1, 0);
        FrInvalidate(frame);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kPtAssistQuerySide:
            if (out)
                *static_cast<uint32_t *>(out) = m_side;
            return true;
        case kPtAssistSetSide:
            Change(&m_side, UiArg<kPtAssistSetSide>(value));
            return true;
        case kPtAssistSetLatest:
            Change(&m_latest, UiArg<kPtAssistSetLatest>(value));
            return true;
        case kAssistLabelText:
            if (const FrTextParams *t = UiArg<kAssistLabelText>(value))
                DrawLabel(*t);
            // Reported as handled even when DrawLabel draws nothing, so a label that is too long
            // stays blank.
            return true;
        default:
            return false;
        }
    }
    void DrawBackground(const FrElementParams &e) {
        if (!g_assistCells)
            return;
        FrQuadRect rect{e.rect[0], e.rect[1], e.rect[2], e.rect[3]};
        if (FrIsMouseOver(frame)) {
            // A tenth is added on every side under the mouse: 32 by 16 grows by 3.2 and 1.6 per
            // side to 38.4 by 19.2.
            const float dx = (rect.x1 - rect.x0) / 10, dy = (rect.y1 - rect.y0) / 10;
            rect = {rect.x0 - dx, rect.y0 - dy, rect.x1 + dx, rect.y1 + dy};
        }
        // Both bits are 0 or 1, so the index runs from 0 to 3: the latest call on side 1 gives 2 *
        // 1 + 1 = 3.
        FrAddImgListImage(frame, &rect, g_assistCells, 2 * m_latest + m_side, e.layer, nullptr);
    }

private:
    void Change(uint32_t *bit, uint32_t value) {
        // Reduces any nonzero value to 1, because the bits are used to compute a cell and to index
        // kLabelBox. An unchanged bit causes no redraw.
        const uint32_t v = value ? 1 : 0;
        if (*bit == v)
            return;
        *bit = v;
        FrInvalidate(frame);
    }
    void Relabel() {
        uint32_t at = 0, key = 0;
        // The search starts from zero and is made once, so the first key bound to the action gives
        // the label. With no key, or a key without a name, a fixed text is used.
        const char16_t *name = FrKeyFindNext(kPtAssistAction, &at, &key) ? ConstKeyGetName(key) : nullptr;
        CtlBtnSetText(frame, name ? name : TextEncodeId(kTextNoKey));
    }
    // The key's name fits the cell's corner only as one or two characters.
    void DrawLabel(const FrTextParams &t) {
        // The label is drawn just for the latest call, and not at all when bit 0 of the control
        // word is set.
        if ((t.control & 1) || !m_latest || !t.text)
            return;
        // A negative length means the text is terminated by a zero and has to be counted. "F5" has
        // two characters and is drawn; "F12" has three and is not.
        const int32_t length = t.length >= 0 ? t.length : int32_t(StrLenW(t.text));
        if (length < 1 || length > 2)
            return;
        FrAddText(frame, t.text, length, kLabelBox[m_side], t.align, kFrStyleOwn, t.textFlags, kLabelColor, t.info,
                  t.models, kLayerLabel);
    }

    uint32_t m_latest = 0, m_side = 0;
};

}  // namespace pt_observe

uint32_t PtObserveButtonCell(HFrame button) {
    // A frame that carries no such button instance answers with the plain cell.
    const auto *self = CtlInstanceOf<pt_observe::CPtObserveButton>(button);
    return self ? self->Cell() : pt_observe::kCellUp;
}

uintptr_t PtObserveSwitchProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_observe::CPtObserveSwitch, PtObserveSwitchProc>(msg, value, out);
}

// The buttons draw every part themselves: the push button's own
// background, check box, insets and size stay out.
uintptr_t PtObserveButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_observe;
    switch (msg->id) {
    case kFrMsgClassInit:
        // An image of 128 by 64 in cells of 32 by 32 gives 4 * 2 = 8 cells. The case ends in
        // break, so the instance handling at the end sees class init as well.
        ListOpen(&g_observeCells, {32, 32}, {128, 64}, kObserveCellsFile, 8);
        ListOpen(&g_observeHover, {32, 32}, {32, 32}, kObserveHoverFile, 1);
        break;
    case kFrMsgClassShutdown:
        ListClose(&g_observeCells);
        ListClose(&g_observeHover);
        break;
    case kFrMsgDrawElement:
        return 0;
    case kFrMsgInsets:
        // When there is no instance to ask, or nowhere to write, the message goes on to the common
        // handling.
        if (const auto *self = CtlInstanceOf<CPtObserveButton>(msg->frame); self && out) {
            *static_cast<FrInsets *>(out) = self->Insets();
            return 0;
        }
        break;
    default:
        break;
    }
    return UiCtlNamedProc<CPtObserveButton, PtObserveButtonProc>(msg, value, out);
}

uintptr_t PtAssistButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_observe;
    switch (msg->id) {
    case kFrMsgClassInit:
        ListOpen(&g_assistCells, {32, 16}, {64, 32}, kAssistCellsFile, 4);
        break;
    case kFrMsgClassShutdown:
        ListClose(&g_assistCells);
        break;
    case kFrMsgDrawElement:
        // Kind 0 is drawn as the background. Other elements are answered without drawing, which
        // keeps the push button's own parts out.
        if (auto *self = CtlInstanceOf<CPtAssistButton>(msg->frame))
            if (const FrElementParams *e = UiArg<kFrMsgDrawElement>(value); e && e->kind == 0)
                self->DrawBackground(*e);
        return 0;
    case kFrMsgInsets:
        // The cell covers the whole button.
        if (out)
            *static_cast<FrInsets *>(out) = {0, 0, 0, 0};
        return 0;
    case kFrMsgMeasure:
        // The size is fixed and depends on neither the label nor the width offered.
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = {kPtAssistWidth, kPtAssistHeight};
        return 0;
    default:
        break;
    }
    return UiCtlNamedProc<CPtAssistButton, PtAssistButtonProc>(msg, value, out);
}
