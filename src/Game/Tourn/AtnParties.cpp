// The parties page of the tournament window: the tournament's detail, a
// header line with the round list and the view menu, back and close, and
// the party list of the shown round grouped into categories, in the
// pairing view with the parties that meet each other side by side.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsCliTournApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrBuild.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Tourn/AtnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace atn_parties {

constexpr uint32_t kWordKind = 1, kWordRound9 = 9, kWordRound11 = 11, kWordRounds = 13, kWordState = 21;
// Start values. The page sends the list a view of 0 or 1, so 2 means none was received yet; a
// refresh in that state shows the plain view, since only 0 pairs the parties.
constexpr uint32_t kPhaseNone = 4, kViewNone = 2;
constexpr uint32_t kTextColourMsg = 74;
constexpr uint32_t kGreyColour = 0xFFA0A0A0u, kPlainColour = 0xFFF0F0F0u;

void SetTip(HFrame frame, uint32_t textId) {
    if (!frame)
        return;
    const TextString text = TextEncodeId(textId);
    // The size is in bytes and includes the terminator: a text of 10 characters gives 22.
    FrSetTip(frame, 0, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
}

// Null both for id 0 and for an id that is not in the table. Callers look the record up again for
// each message and do not keep the pointer, because the table can be replaced in between.
const uint32_t *Record(uint32_t tournament) {
    const MsnTourn *t = tournament ? MsCliTournGet(tournament) : nullptr;
    return t ? t->words : nullptr;
}

uint32_t PhaseOf(const uint32_t *w) {
    return AtnTournamentPhase(w[kWordState], w[kWordRound9], w[kWordRound11]);
}

// A missing child measures as 0 by 0, so layout sums need no special case.
FrSize Measured(HFrame child) {
    FrSize s{};
    if (child)
        FrMeasureUnbounded(&s, child);
    return s;
}

// ---------------------------------------------------------------------------
// The view menu's pictures: the button's and the entries' toggles draw
// their parts from three sheets, made with the first frame of the class.
// ---------------------------------------------------------------------------
HFrameImageList g_sheets[3] = {};
// Runs once for the class, from AtnViewMenuItemProc. OnDrawElement uses cells 0 to 3 of the first
// sheet, 1 and 2 of the second and 0 of the third, so a changed grid has to keep those cells.
void SheetsMake() {
    static constexpr FrCellSize kCell{24, 24}, kImageA{128, 32}, kImageB{64, 64}, kCellC{32, 32}, kImageC{32, 32};
    g_sheets[0] = FrImgListCreateGrid(19, 7, 18, &kCell, &kImageA, FileIdName(293024).name, 4);
    g_sheets[1] = FrImgListCreateGrid(19, 7, 18, &kCell, &kImageB, FileIdName(293022).name, 3);
    g_sheets[2] = FrImgListCreateGrid(21, 14, 0x100000, &kCellC, &kImageC, FileIdName(152636).name, 1);
}
void SheetsFree() {
    for (HFrameImageList &s : g_sheets) {
        if (s)
            HandleClose(HandleOf(s));
        // Cleared so that a later draw finds no sheet and returns, and a second call does not
        // close the handle again.
        s = nullptr;
    }
}

// Serves both as the menu's button and as its entries. The base toggle procedure supplies the
// behaviour, and this class picks the picture for each part by its kind and sets the size.
class CAtnViewMenuItem : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnViewMenuItem";
    static constexpr FrProc kBaseProc = UiCtlToggleBtnProc;

    void OnDrawElement(const FrElementParams &e) override {
        HFrameImageList sheet = nullptr;
        uint32_t cell = 0;
        // The glyph value is the item: the pairing view (0) shows the
        // sheet's second pair of cells, the plain view the first.
        const uint32_t k = e.state == 0 ? 1 : 0;
        switch (e.kind) {
        case 1: sheet = g_sheets[1], cell = 2; break;
        case 2: sheet = g_sheets[1], cell = 1; break;
        case 3: sheet = g_sheets[2], cell = 0; break;
        // The pairing view has k = 1, so kind 4 takes cell 3 and kind 5 takes cell 2; the plain
        // view has k = 0 and takes cells 1 and 0.
        case 4: sheet = g_sheets[0], cell = 2 * k + 1; break;
        case 5: sheet = g_sheets[0], cell = 2 * k; break;
        default: return;
        }
        if (!sheet)
            return;
        const FrQuadRect rect{e.rect[0], e.rect[1], e.rect[2], e.rect[3]};
        FrAddImgListImage(frame, &rect, sheet, cell, e.layer, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = FrSize{24, 24};
    }
};

// ---------------------------------------------------------------------------
// Party row
// ---------------------------------------------------------------------------
enum : uint32_t { kRowName = 0, kRowNumber = 1, kRowRecord = 2, kRowScore = 3, kRowState = 4 };
constexpr uint32_t kNameStyle = 0xa0000, kColumnStyle = 0xa4000;
constexpr float kRowHeight = 32, kRowInset = 4, kPairLeft = 11, kColumnGap = 2;
constexpr float kNumberWidth = 40, kStateWidth = 100, kRecordWidth = 80;
constexpr uint32_t kPlaceLeft = 196, kPlaceRight = 200, kPlaceFill = 96;
constexpr uint32_t kBandFlags = 992, kPairingFile = 294240;
// Content layer 7 is the frame system's caret layer: the pairing picture
// takes the one below it.
constexpr uint32_t kBandLayer = 0, kPictureLayer = 6;

// The columns of a row and of the column header: the number at the left,
// from the right the state (100), then two of 80, 2 apart, the name the rest.
void Columns(HFrame frame, FrRectF *rect, uint32_t left, std::initializer_list<uint32_t> right, uint32_t fill) {
    FrRectPlacement place{1, kNumberWidth, 0, 0, 0, 0, 0};
    if (const HFrame c = FrGetChild(frame, int32_t(left)))
        FrRectPlace(c, kPlaceLeft, rect, &place);
    // The first id in right gets 100 and the later ones 80, even if the first child is missing.
    // With rect running from 4 to 596, the number takes 4 to 44, the columns from the right 496 to
    // 596, 414 to 494 and 332 to 412, and the name 44 to 330.
    float width = kStateWidth;
    for (uint32_t id : right) {
        if (const HFrame c = FrGetChild(frame, int32_t(id))) {
            place = {1, width, 0, 0, 0, 0, 0};
            FrRectPlace(c, kPlaceRight, rect, &place);
            FrRectInset(kFrPlaceRight, rect, kColumnGap);
        }
        width = kRecordWidth;
    }
    place = {};
    if (const HFrame c = FrGetChild(frame, int32_t(fill)))
        FrRectPlace(c, kPlaceFill, rect, &place);
}

// One party as five text children whose ids are the column numbers. A single message fills the
// row, and its slot then decides the insets and whether the row draws the background for its pair.
class CAtnPartyRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnPartyRow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    // 0 and 2 are upper rows of a pair, 1 and 3 lower rows. A row with another value has no insets
    // and draws nothing of its own.
    uint32_t slot = kAtnSlotSingle;

    void OnInitialize() {
        FrCreate(frame, kNameStyle, kRowName, CtlTextProc, 0, nullptr);
        for (uint32_t id = kRowNumber; id <= kRowState; ++id)
            FrCreate(frame, kColumnStyle, id, CtlTextProc, 0, nullptr);
        FrSetMouseFlags(frame, 0, ~0u);
    }
    void Set(uint32_t id, const char16_t *text, uint32_t colour) {
        if (const HFrame c = FrGetChild(frame, int32_t(id))) {
            CtlTextSetText(c, text);
            // The address is that of the parameter, so it is good only until the send returns.
            FrSendMsg(c, kTextColourMsg, reinterpret_cast<uintptr_t>(&colour), nullptr);
        }
    }
    // Needs a party that is not null; OnMessage checks that before calling. The party is read here
    // and its pointer is not kept.
    void Content(const AtnPartyRowInfo &info) {
        slot = info.slot;
        const MsnTournMatch &p = *info.party;
        const TextString name = p.tag[0] ? TextEncodeIdParams(2654, {{7, p.name}, {8, p.tag}})
                                         : TextEncodeIdParams(8, {{7, p.name}});
        // A nonzero first field wins over the phase and is shown beside the name. Otherwise any
        // phase but 0 wraps the name in text 64873, and phase 0 shows it bare.
        const TextString shown = p.fields17to19[0] ? TextEncodeIdParams(61757, {{10, name}, {1, p.fields17to19[0]}})
                                 : info.phase != 0 ? TextEncodeIdParams(64873, {{10, name}})
                                                   : name;
        // Grey marks the second group of phase 2, which the list adds below category 1.
        const uint32_t colour = info.phase == 2 && info.category == 2 ? kGreyColour : kPlainColour;
        Set(kRowName, shown, colour);
        // In phase 0 the row is a name alone. The cells are hidden, not destroyed, so the same row
        // can show them again with its next content.
        for (uint32_t id = kRowNumber; id <= kRowState; ++id)
            FrShow(FrGetChild(frame, int32_t(id)), info.phase != 0 ? 1 : 0);
        if (info.phase != 0) {
            const uint32_t number = AtnPartyNumber(p);
            // Number 0 stands for no number and gets a fixed text in its place.
            Set(kRowNumber, number ? TextEncodeIdParams(4, {{1, number}}) : TextEncodeId(63455), colour);
            uint32_t v[6];
            AtnPartyRecordValues(p, info.category, v);
            // The first figure is a sum: values 3, 1, 2, 1 in v[0] to v[3] are shown as 4, 1 and
            // 2.
            Set(kRowRecord, TextEncodeIdParams(59857, {{1, v[3] + v[0]}, {2, v[1]}, {3, v[2]}}), colour);
            char16_t digits[16];
            // The second part is padded to three digits and passed as a string: v[4] = 12 and v[5]
            // = 7 give 12 and 007.
            StrPrintfW(digits, 16, u"%03u", v[5]);
            Set(kRowScore, TextEncodeIdParams(59855, {{1, v[4]}, {7, digits}}), colour);
            Set(kRowState, TextEncodeId(AtnPartyStateText(p.field20)), colour);
        }
        // The slot may have changed, and with it the insets and the band, so the row needs both a
        // new layout and a new drawing.
        FrInvalidateLayout(frame);
        FrInvalidate(frame);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kAtnPartyRowContent)
            return false;
        if (const AtnPartyRowInfo *info = UiArg<kAtnPartyRowContent>(value); info && info->party)
            Content(*info);
        return true;
    }
    // Both rows of a pair move their content 11 in from the left. The 4 goes to opposite edges in
    // the upper and the lower row.
    void OnInsets(FrInsets &in) override {
        FrInsets i{};
        if (slot == 0 || slot == 2)
            i = FrInsets{kPairLeft, 0, 0, kRowInset};
        else if (slot == 1 || slot == 3)
            i = FrInsets{kPairLeft, kRowInset, 0, 0};
        in = i;
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = FrSize{m.width, kRowHeight};
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // Rectangles run left, bottom, right, top with y growing upwards, so a client height of 32
        // leaves 4 to 28 for the texts.
        FrRectF rect{kRowInset, kRowInset, a.clientWidth - kRowInset, a.clientHeight - kRowInset};
        Columns(frame, &rect, kRowNumber, {kRowState, kRowRecord, kRowScore}, kRowName);
    }
    // The upper row of a pair draws for both: the band over the two rows
    // and the pairing picture across their boundary.
    void OnDraw(const FrDrawParams &p) override {
        if (slot != 0 && slot != 2)
            return;
        // p.local is the content area, so the insets are needed to get back to the row's outer
        // edge. At the left the band starts 7 outside the content, the inset of 11 less 4.
        const FrInsets in = FrGetInsets(frame);
        // Each part is added only when its layer is asked for in this pass.
        if (p.layers & (1u << kBandLayer)) {
            // White at alpha 0x40 covers about a quarter and at 0x20 about an eighth, so pairs
            // with slot 0 stand out more than pairs with slot 2.
            const HGrMaterial white = GrBuildColorMaterial(slot == 0 ? 0x40FFFFFFu : 0x20FFFFFFu, kBandFlags, 0);
            if (white) {
                // The band reaches one row height below this row, which covers the lower row
                // because both are measured at the same 32. Rows of unequal height would break
                // this.
                const FrQuadRect band{p.local[0] - in.left + kRowInset, p.local[1] - in.bottom - p.height,
                                      p.local[2] + in.right - kRowInset, p.local[3] + in.top};
                const FrTexCoord size{1, 1}, origin{0, 0};
                FrAddImage(frame, &band, white, &size, &origin, kBandLayer, nullptr);
                // The material is built anew for each draw, so it is closed here; otherwise each
                // draw would leave one open.
                HandleClose(HandleOf(white));
            }
        }
        if (p.layers & (1u << kPictureLayer)) {
            // The content's top less 3, mirrored about its bottom: centred on
            // the boundary with the lower row.
            const float top = p.local[3] - 3, bottom = p.local[1];
            // With a content bottom of 0 and top of 28, top becomes 25 and the strip runs from -25
            // to 25, half of it over the lower row.
            const FrQuadRect strip{p.local[0], bottom - (top - bottom), p.local[0] + 48, top};
            const FrTexSize texture{64, 64}, area{48, 64};
            const FrPixelPos from{16, 0};
            FrAddTexture(frame, &strip, FileIdName(kPairingFile).name, &texture, &from, &area, 0, 0, kPictureLayer,
                         nullptr);
        }
    }
};

// ---------------------------------------------------------------------------
// Column header
// ---------------------------------------------------------------------------
constexpr uint32_t kHeaderFont = 3, kHeaderMouse = 16;
// Indexed by child id, as are the tips below. Entry 0 is a filler, because child 0 is the
// separator.
constexpr uint32_t kHeaderTexts[6] = {0, 59851, 59850, 59853, 59852, 61754};
constexpr uint32_t kHeaderTips[6] = {0, 61752, 61750, 61751, 61753, 61755};

// The titles above the party rows. It places its children with the same Columns function as the
// rows, so a width changed there moves titles and cells together. Its ids are its own: 1 is the
// number and 2 the name, while 5, 4 and 3 stand over the row's state, record and score.
class CAtnPartyListHeader : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnPartyListHeader";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrSetFont(frame, kHeaderFont);
        FrCreate(frame, 0, 0, UiCtlSeparatorProc, 0, nullptr);
        for (uint32_t id = 1; id <= 5; ++id) {
            const HFrame c = FrCreate(frame, 0, id, CtlTextProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(kHeaderTexts[id])), nullptr);
            if (!c)
                continue;
            FrSetMouseFlags(c, kHeaderMouse, kHeaderMouse);
            SetTip(c, kHeaderTips[id]);
            FrSetTipParams(c, 10, 3, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kAtnHeaderKind)
            return false;
        // The value is the record's kind word, or 0 when there is no record. Only 1 changes the
        // name column's title and tip; any other value restores the ones set at creation.
        const bool kind1 = value == 1;
        if (const HFrame name = FrGetChild(frame, 2)) {
            CtlTextSetText(name, TextEncodeId(kind1 ? 59849 : 59850));
            SetTip(name, kind1 ? 61749 : 61750);
        }
        return true;
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = FrSize{m.width, FrGetFontHeight(frame) + 6};
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame divider = FrGetChild(frame, 0)) {
            const FrSize s = Measured(divider);
            // A divider that measures 0 still gets a height of 1, so the line does not vanish.
            GmCtlPut(divider, 0, 0, a.clientWidth, std::max(1.0f, s.h));
        }
        // The same 4 at each side as in a row, which keeps titles and cells in line.
        FrRectInset(kFrPlaceLeft | kFrPlaceRight, &rect, kRowInset);
        Columns(frame, &rect, 1, {5, 4, 3}, 2);
    }
};

// ---------------------------------------------------------------------------
// Category group
// ---------------------------------------------------------------------------
enum : uint32_t { kGroupHeader = 0, kGroupList = 1 };
constexpr uint32_t kGroupHeaderStyle = 0x300, kGroupListStyle = 0x4200, kListClear = 70;
constexpr uint32_t kPlaceTop = 304;

// One group of rows. Categories 1 and 2 have a header that folds the list and remembers it in a
// preference flag; any other category shows its list without a header. Configure has to come
// before the rows matter, as it sets the category that header clicks are checked against.
class CAtnPartyCategory : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnPartyCategory";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    // count is also the id of the last row added, so rows are numbered from 1.
    uint32_t category = 0, count = 0;

    void OnInitialize() {
        FrCreate(frame, kGroupHeaderStyle, kGroupHeader, UiCtlGroupHeaderProc, 0, nullptr);
        if (const HFrame list = FrCreate(frame, kGroupListStyle, kGroupList, CtlFrameListProc, 0, nullptr))
            FrSetMouseFlags(list, 0, ~0u);
        FrSetMouseFlags(frame, 0, ~0u);
    }
    // Categories 1 and 2 keep their collapsed state in flags 0 and 1.
    static uint32_t Flag(uint32_t c) { return c - 1; }
    void Configure(uint32_t c, uint32_t phase) {
        category = c;
        const HFrame header = FrGetChild(frame, kGroupHeader), list = FrGetChild(frame, kGroupList);
        // Such a category has no stored state. Leaving here also keeps it away from Flag, where
        // category 0 would wrap round to 0xFFFFFFFF.
        if (c != 1 && c != 2) {
            FrShow(header, 0);
            FrShow(list, 1);
            return;
        }
        // Category 2 is the one whose title depends on the phase: 73509 in phase 2 and 73508 in
        // the others.
        const uint32_t text = c == 1 ? 73507 : phase == 2 ? 73509 : 73508;
        // The preference holds collapsed while the header wants open, so the value is turned
        // round: a clear flag gives an open group.
        const uint32_t open = PrefGetFlag(Flag(c)) ? 0 : 1;
        FrShow(header, 1);
        FrSendMsg(header, kUiGroupHeaderMsgSetName, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
        FrSendMsg(header, kUiGroupHeaderMsgSetOpen, open, nullptr);
        FrShow(list, open);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kAtnCategoryConfigure:
            if (const uint32_t *c = UiArg<kAtnCategoryConfigure>(value))
                Configure(c[0], c[1]);
            return true;
        case kAtnCategoryAdd:
        case kAtnCategoryAddToo:
            // The row info is passed on to the new row as it came. It belongs to the sender, and
            // the row reads it during this call.
            if (const HFrame list = FrGetChild(frame, kGroupList))
                if (const HFrame row = CtlFrameListAddRow(list, 0, ++count, AtnPartyRowProc, 0))
                    FrSendMsg(row, kAtnPartyRowContent,
                              UiWord<kAtnPartyRowContent>(UiArg<kAtnCategoryAdd>(value)), nullptr);
            return true;
        case kAtnCategoryClear:
            FrSendMsg(FrGetChild(frame, kGroupList), kListClear, 0, nullptr);
            // Row ids start from 1 again together with the emptied list.
            count = 0;
            return true;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kGroupHeader || n.code != kCtlNotifyClicked || (category != 1 && category != 2))
            return;
        // n.data is nonzero when the header has been opened, the reverse of what the flag stores.
        PrefSetFlag(Flag(category), n.data ? 0 : 1);
        FrShow(FrGetChild(frame, kGroupList), n.data ? 1 : 0);
        // Folding changes the group's own height, so it must be measured again and not just laid
        // out.
        FrInvalidateSize(frame);
    }
    // Shared by measuring, with grown set, and arranging, with grown null, so that both go through
    // the children in the same order and skip the same hidden ones. A folded group therefore
    // measures as its header alone.
    void Stack(FrRectF *rect, FrSize *grown) {
        for (uint32_t id : {kGroupHeader, kGroupList}) {
            const HFrame c = FrGetChild(frame, int32_t(id));
            if (!c || !FrIsVisible(c))
                continue;
            FrRectPlacement place{};
            if (grown)
                FrRectPlaceGrow(c, id == kGroupHeader ? kPlaceTop : kPlaceTop, rect, grown, &place);
            else
                FrRectPlace(c, id == kGroupHeader ? kPlaceTop : kPlaceFill, rect, &place);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        Stack(&rect, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // The far bottom edge gives the children practically unlimited room downwards from the
        // top, so the height found is what they need and not what is on offer.
        FrRectF rect{0, -100000.0f, m.width, m.height};
        FrSize grown{0, 0};
        Stack(&rect, &grown);
        *m.desired = FrSize{m.width, grown.h};
    }
};

// ---------------------------------------------------------------------------
// Party list
// ---------------------------------------------------------------------------
enum : uint32_t { kListView = 0, kListWaiting = 1 };
constexpr uint32_t kViewStyle = 0x20000;

// Holds two views of which one is shown: the groups of parties, or a text while there is no match
// list for the round. The show and view messages only store their values, and Refresh builds the
// groups from them. Rows travel from Fill through Add to a category group, which makes the row.
class CAtnPartyList : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnPartyList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    // phase is set by Refresh and read by Add, which hands it to both groups and rows.
    uint32_t tournament = 0, round = 0, phase = 0, view = kViewNone;

    void OnInitialize() {
        const CtlViewChildDesc list{0, CtlFrameListProc, 0};
        // The column header is made as the view's footer, so later code reaches it with
        // CtlViewGetFooter and shows or hides it with CtlViewShowFooter.
        if (const HFrame v = FrCreate(frame, kViewStyle, kListView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&list),
                                      nullptr))
            CtlViewCreateFooter(v, 0, AtnPartyListHeaderProc, 0);
        const CtlViewChildDesc text{0, CtlTextProc, 0};
        FrCreate(frame, kViewStyle, kListWaiting, UiCtlViewProc, reinterpret_cast<uintptr_t>(&text), nullptr);
    }
    HFrame Groups() const {
        const HFrame v = FrGetChild(frame, kListView);
        return v ? CtlViewGetContent(v) : 0;
    }
    void Clear() { FrSendMsg(Groups(), kListClear, 0, nullptr); }

    void Add(uint32_t category, uint32_t slot, const MsnTournMatch *party) {
        const HFrame groups = Groups();
        if (!groups || !party)
            return;
        // Group ids are the category plus 1, so category 0 has id 1. A group is made with its
        // first party, which means that a category without parties leaves no empty header.
        HFrame group = FrGetChild(groups, int32_t(category + 1));
        if (!group) {
            group = CtlFrameListAddRow(groups, 0, category + 1, AtnPartyCategoryProc, 0);
            const uint32_t configure[2] = {category, phase};
            // Sent before the first row, so that the header and the fold state are in place when
            // the rows arrive.
            FrSendMsg(group, kAtnCategoryConfigure, UiWord<kAtnCategoryConfigure>(configure), nullptr);
        }
        // Lives on the stack. That is enough because the group passes it to the row, and the row
        // reads it, before the send returns.
        const AtnPartyRowInfo info{category, phase, slot, party};
        FrSendMsg(group, kAtnCategoryAdd, UiWord<kAtnCategoryAdd>(&info), nullptr);
    }
    void Fill(uint32_t category, bool pairing) {
        const uint32_t n = MsCliTournGetMatchCount(tournament, round);
        // in runs parallel to the match list, so the index in a resulting row can be used directly
        // with MsCliTournGetMatch. rows has room for n results, one for each party.
        std::vector<AtnPairInput> in(n);
        for (uint32_t i = 0; i < n; ++i) {
            const MsnTournMatch *p = MsCliTournGetMatch(tournament, round, i);
            // The middle value sorts the parties into the two headed categories: 2 when the second
            // field of fields17to19 is 0, otherwise 1.
            in[i] = {p->field4, p->fields17to19[1] == 0 ? 2u : 1u, p->field20};
        }
        std::vector<AtnPairRow> rows(n);
        const uint32_t count = AtnPairParties(in.data(), n, category, pairing, rows.data());
        for (uint32_t i = 0; i < count; ++i)
            Add(category, rows[i].slot, MsCliTournGetMatch(tournament, round, rows[i].index));
    }
    void Refresh() {
        // The groups are rebuilt from nothing each time. The fold state survives because Configure
        // reads it from the preferences.
        Clear();
        const uint32_t *w = Record(tournament);
        // Needs the record, a round and a match list that has arrived. If one is missing, the
        // waiting text is shown instead.
        const bool page = w && round && MsCliTournHasMatchList(tournament, round);
        // Must come before the Fill calls, whose groups and rows take the phase from this field.
        phase = w ? PhaseOf(w) : 0;
        const HFrame v = FrGetChild(frame, kListView), waiting = FrGetChild(frame, kListWaiting);
        if (v)
            CtlViewShowFooter(v, page && phase != 0 ? 1 : 0);
        if (page) {
            const bool pairing = view == 0;
            // Phase 0 gives one unpaired group without a header and phase 3 gives category 2
            // alone. The rest give category 1, and phase 2 adds category 2 below it, which is not
            // paired even in the pairing view.
            if (phase == 0) {
                Fill(0, false);
            } else if (phase == 3) {
                Fill(2, pairing);
            } else {
                Fill(1, pairing);
                if (phase == 2)
                    Fill(2, false);
            }
        } else if (waiting) {
            CtlTextSetText(CtlViewGetContent(waiting), TextEncodeId(phase != 0 ? 61759 : 61758));
        }
        FrShow(v, page ? 1 : 0);
        FrShow(waiting, page ? 0 : 1);
        // OnArranged skips the hidden view, so the one just shown may have no current size until a
        // new layout is made.
        FrInvalidateLayout(frame);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kAtnPartyListRefresh:
            Refresh();
            return true;
        case kAtnPartyListShow: {
            const uint32_t *w = UiArg<kAtnPartyListShow>(value);
            if (!w)
                return true;
            tournament = w[0];
            round = w[1];
            // Drops the old round's parties at once, so they do not stand under the new round
            // until the next refresh.
            Clear();
            const uint32_t *r = Record(tournament);
            if (const HFrame v = FrGetChild(frame, kListView))
                FrSendMsg(CtlViewGetFooter(v), kAtnHeaderKind, r ? r[kWordKind] : 0, nullptr);
            return true;
        }
        case kAtnPartyListView:
            view = UiArg<kAtnPartyListView>(value);
            return true;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        FrRectPlacement place{};
        for (uint32_t id : {kListView, kListWaiting})
            if (const HFrame c = FrGetChild(frame, int32_t(id)); c && FrIsVisible(c))
                FrRectPlace(c, kPlaceFill, &rect, &place);
    }
};

// ---------------------------------------------------------------------------
// Parties page
// ---------------------------------------------------------------------------
enum : uint32_t {
    kPageDetail = 0, kPageBack = 1, kPageClose = 2, kPageHeader = 3, kPageRounds = 4, kPageMenu = 5,
    kPageList = 6,
};
constexpr uint32_t kHeaderStyle = 0x80100, kHeaderFontId = 8, kDropStyle = 0x100, kButtonStyle = 0x20100;
constexpr uint32_t kDropClear = 72, kDropSelect = 81, kDropCount = 74;
constexpr uint32_t kPlaceClose = 137, kPlaceBack = 9;
constexpr float kButtonMinWidth = 120;

// The page does not act on a choice by itself. A picked round or view goes to the parent as a
// notification and returns as a kAtnPartiesRound or kAtnPartiesView message, so user choices and
// changes from outside take the same path. The parent sends the tournament first, as the round
// message relies on it, and later kAtnPartiesChanged for a new table and kAtnPartiesRefresh for
// new matches.
class CAtnPartiesView : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnPartiesView";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    // rounds and phase are the values last shown; Changed compares the record with them to decide
    // what to rebuild.
    uint32_t rounds = 0, round = 0, phase = kPhaseNone, tournament = 0, view = 0;

    void OnInitialize() {
        if (const HFrame h = FrCreate(frame, kHeaderStyle, kPageHeader, CtlTextProc, 0, nullptr))
            FrSetFont(h, kHeaderFontId);
        FrCreate(frame, kDropStyle, kPageRounds, UiCtlDropListProc, 0, nullptr);
        // Static because its address is handed over as the button's creation value, and so stays
        // good after this method returns. SetView later sets the real glyph.
        static const uint32_t kGlyph = 0;
        const UiDropMenuCreate menu{AtnViewMenuItemProc, reinterpret_cast<uintptr_t>(&kGlyph)};
        FrCreate(frame, kDropStyle, kPageMenu, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&menu), nullptr);
        AtnButton(frame, kButtonStyle, kPageBack, 27);
        AtnButton(frame, 0, kPageClose, 40);
        FrCreate(frame, 0, kPageList, AtnPartyListProc, 0, nullptr);
        FrCreate(frame, 0x100, kPageDetail, AtnTournamentDetailProc, 0, nullptr);
    }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    // The button belongs to the menu, which returns it through the out pointer. The result stays 0
    // when there is no menu.
    HFrame MenuButton() const {
        HFrame button = 0;
        if (const HFrame m = Child(kPageMenu))
            FrSendMsg(m, kUiDropMenuMsgButton, 0, &button);
        return button;
    }
    // Phase 0 has a single unpaired group, so a choice of view would change nothing there.
    void MenuVisibility() { FrShow(Child(kPageMenu), phase != 0 && rounds != 0 ? 1 : 0); }

    // The tournament went from the table: back to the list where the page
    // came from it, else the window closes.
    void Gone() {
        // The back button's visibility doubles as the record of where the page was opened from.
        // The parent may close the window inside this call, so callers return straight after it.
        FrNotifyParent(frame, FrIsVisible(Child(kPageBack)) ? kAtnPartiesNotifyBack : kAtnPartiesNotifyClose, 0,
                       nullptr);
    }
    void RoundList() {
        const HFrame drop = Child(kPageRounds);
        if (!drop)
            return;
        FrSendMsg(drop, kDropClear, 0, nullptr);
        FrShow(drop, rounds ? 1 : 0);
        const uint32_t entry = MsCliTournGetRegistrationId(tournament);
        for (uint32_t i = 1; i <= rounds; ++i) {
            // In phase 0 all rounds share one text. Later the round whose number equals the
            // registration id gets a text of its own.
            const uint32_t text = phase == 0 ? 63454 : i == entry ? 63060 : 63059;
            CtlDropListAddItem(drop, TextEncodeIdParams(text, {{1, i}}), i);
        }
        // Emptying the list also dropped its selection, so the current round is selected again.
        SelectRound();
    }
    void SelectRound() {
        const HFrame drop = Child(kPageRounds);
        uint32_t items = 0;
        FrSendMsg(drop, kDropCount, reinterpret_cast<uintptr_t>(&items), nullptr);
        // Items count from 0 and rounds from 1: round 3 is item 2, and with just two items nothing
        // is selected. items starts at 0, so a missing list selects nothing either.
        if (round && round - 1 < items)
            FrSendMsg(drop, kDropSelect, round - 1, nullptr);
    }
    // w must not be null; Refresh, the caller, checks it. States 0 and 5 share a text, 1 has its
    // own, and the rest name the stage of the tournament.
    void Header(const uint32_t *w) {
        const uint32_t state = w[kWordState];
        const TextString text = state == 0 || state == 5 ? TextEncodeId(59860)
                                : state == 1             ? TextEncodeId(59858)
                                                         : TextEncodeIdParams(73505, {{10, ConstTournamentFormatStage(w)}});
        CtlTextSetText(Child(kPageHeader), text);
    }
    void SetTournament(uint32_t id) {
        tournament = id;
        FrSendMsg(Child(kPageDetail), kAtnDetailSetTournament, id, nullptr);
        const uint32_t *w = Record(id);
        if (!w) {
            Gone();
            return;
        }
        // Both fields must be set before the two calls below, which read them to fill the round
        // list and to show the menu.
        rounds = w[kWordRounds];
        phase = PhaseOf(w);
        RoundList();
        MenuVisibility();
    }
    void SetRound(uint32_t r) {
        ASSERTMSG(r, "AtnPartiesView: round 0");
        // Round 0 is refused and the old round stays: the list takes 0 for no round and would fall
        // back to the waiting text.
        if (!r)
            return;
        round = r;
        SelectRound();
        const uint32_t show[2] = {tournament, round};
        FrSendMsg(Child(kPageList), kAtnPartyListShow, UiWord<kAtnPartyListShow>(show), nullptr);
    }
    void SetView(uint32_t v) {
        // Anything but 0 counts as the plain view, so the stored preference is 0 or 1. The main
        // window reads it back when it next shows a tournament, which is how the choice carries
        // over.
        view = v ? 1 : 0;
        PrefSetEnum(kPrefEnumAutoTournPartySort, view);
        if (const HFrame m = Child(kPageMenu))
            FrSendMsg(m, kUiDropMenuMsgCheck, 0, nullptr);
        if (const HFrame b = MenuButton()) {
            FrSendMsg(b, kUiToggleBtnMsgGlyph, view, nullptr);
            SetTip(b, view == 0 ? 64052 : 64054);
        }
        FrSendMsg(Child(kPageList), kAtnPartyListView, view, nullptr);
    }
    void Refresh() {
        const uint32_t *w = Record(tournament);
        // Before a tournament and a round are set there is nothing to draw. This test comes ahead
        // of the one for a missing record, so an unused page does not close the window.
        if (!tournament || !round)
            return;
        if (!w) {
            Gone();
            return;
        }
        FrSendMsg(Child(kPageList), kAtnPartyListRefresh, 0, nullptr);
        FrSendMsg(Child(kPageDetail), kAtnDetailRefresh, 0, nullptr);
        Header(w);
        // The header's new text can change its measured size, and the line it shares with the menu
        // and the round list depends on that.
        FrInvalidateLayout(frame);
    }
    void Changed() {
        const uint32_t *w = Record(tournament);
        if (!w) {
            // A missing record matters only if a tournament was chosen; an empty page just ignores
            // the message.
            if (tournament)
                Gone();
            return;
        }
        FrSendMsg(Child(kPageDetail), kAtnDetailRefresh, 0, nullptr);
        const uint32_t n = w[kWordRounds], p = PhaseOf(w);
        // Compared before the fields are overwritten. If the phase goes from 0 to 1 with 4 rounds
        // unchanged, the menu appears and the round list is still rebuilt, because its texts
        // depend on the phase.
        const bool changed = n != rounds || p != phase;
        rounds = n;
        if (p != phase) {
            phase = p;
            MenuVisibility();
        }
        if (changed)
            RoundList();
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kAtnPartiesBack:
            FrShow(Child(kPageBack), value ? 1 : 0);
            FrInvalidateLayout(frame);
            return true;
        case kAtnPartiesRefresh:
            Refresh();
            return true;
        case kAtnPartiesRound:
            SetRound(uint32_t(value));
            return true;
        case kAtnPartiesView:
            SetView(uint32_t(value));
            return true;
        case kAtnPartiesChanged:
            Changed();
            return true;
        case kAtnPartiesTournament:
            SetTournament(uint32_t(value));
            return true;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kPageBack:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kAtnPartiesNotifyBack, 0, nullptr);
            break;
        case kPageClose:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kAtnPartiesNotifyClose, 0, nullptr);
            break;
        case kPageRounds:
            // The notification carries the item's position, so the third item, 2, becomes round 3.
            if (n.code == kCtlDropNotifySelected)
                FrNotifyParent(frame, kAtnPartiesNotifyRound, uint32_t(n.data) + 1, nullptr);
            break;
        case kPageMenu:
            if (n.code == kCtlNotifyClicked) {
                // The entries are added when the menu is clicked, plain view first and pairing
                // view second. The array is static because each entry carries the address of its
                // item, not just the value.
                static const uint32_t kItems[2] = {1, 0};
                for (const uint32_t &item : kItems) {
                    const UiDropMenuEntry entry{item, {nullptr, AtnViewMenuItemProc, reinterpret_cast<uintptr_t>(&item),
                                                       TextEncodeId(item ? 64053 : 64051)}};
                    FrSendMsg(Child(kPageMenu), kUiDropMenuMsgAdd, reinterpret_cast<uintptr_t>(&entry), nullptr);
                }
            } else if (n.code == kCtlNotifyChecked) {
                FrNotifyParent(frame, kAtnPartiesNotifyView, uint32_t(n.data), nullptr);
            }
            break;
        default:
            break;
        }
    }
    // Works from the top down, then from the bottom up: the detail, a gap, the header line, then
    // the buttons at the bottom, and the list takes what is left. Each step cuts its part off
    // rect, so a changed order changes the layout.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const float gap = FrGetFontHeight(frame);
        FrRectPlacement place{};
        if (const HFrame d = Child(kPageDetail)) {
            FrRectPlace(d, kPlaceTop, &rect, &place);
            FrRectInset(kFrPlaceTop, &rect, gap);
        }
        // One line: the menu at the right, the rounds left of it, the
        // header at the left, centred in the tallest.
        const HFrame menu = Child(kPageMenu), drop = Child(kPageRounds), header = Child(kPageHeader);
        float line = 0;
        for (HFrame c : {menu, drop, header})
            if (c && FrIsVisible(c))
                line = std::max(line, Measured(c).h);
        // y grows upwards, so the line hangs from the top edge. With the top at 400 and a tallest
        // child of 24 it runs from 376 to 400; a font height of 16 then puts the list's top at
        // 368.
        FrRectF row{rect.left, rect.top - line, rect.right, rect.top};
        for (const auto &[c, flags] : {std::pair{menu, 138u}, std::pair{drop, 138u}, std::pair{header, 6u}}) {
            if (!c || !FrIsVisible(c))
                continue;
            const FrSize s = Measured(c);
            place = {1 | 8, s.w, s.h, 0, 0, 0, 0};
            FrRectPlace(c, flags, &row, &place);
        }
        FrRectInset(kFrPlaceTop, &rect, line + gap / 2);
        FrRectPlacement button{4, kButtonMinWidth, 0, 0, 0, 0, 0};
        if (const HFrame close = Child(kPageClose))
            FrRectPlace(close, kPlaceClose, &rect, &button);
        // A hidden back button is left out, so it takes no room from the rest.
        if (const HFrame back = Child(kPageBack); back && FrIsVisible(back)) {
            button = {4, kButtonMinWidth, 0, 0, 0, 0, 0};
            FrRectPlace(back, kPlaceBack, &rect, &button);
        }
        FrRectInset(kFrPlaceBottom, &rect, gap);
        place = {};
        if (const HFrame list = Child(kPageList))
            FrRectPlace(list, kPlaceFill, &rect, &place);
    }
};

}  // namespace atn_parties

uint32_t AtnPartyNumber(const MsnTournMatch &party) {
    return party.fields17to19[2];
}

// out must have room for six values. Category 1 reads fields 11 to 16 and any other category
// fields 5 to 10, in the same order, so the row can format both alike.
void AtnPartyRecordValues(const MsnTournMatch &party, uint32_t category, uint32_t *out) {
    const bool b = category == 1;
    for (uint32_t i = 0; i < 4; ++i)
        out[i] = b ? party.fields11to14[i] : party.fields5to8[i];
    out[4] = b ? party.field15 : party.field9;
    out[5] = b ? party.field16 : party.field10;
}

uintptr_t AtnPartiesViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_parties::CAtnPartiesView, AtnPartiesViewProc>(msg, value, out);
}
uintptr_t AtnPartyListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_parties::CAtnPartyList, AtnPartyListProc>(msg, value, out);
}
uintptr_t AtnPartyCategoryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_parties::CAtnPartyCategory, AtnPartyCategoryProc>(msg, value, out);
}
uintptr_t AtnPartyRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_parties::CAtnPartyRow, AtnPartyRowProc>(msg, value, out);
}
uintptr_t AtnPartyListHeaderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_parties::CAtnPartyListHeader, AtnPartyListHeaderProc>(msg, value, out);
}
uintptr_t AtnViewMenuItemProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace atn_parties;
    // The sheets are shared by all toggles of the class, so they are tied to the class messages
    // and not to a single frame. Both messages are still passed on below.
    if (msg->id == kFrMsgClassInit)
        SheetsMake();
    else if (msg->id == kFrMsgClassShutdown)
        SheetsFree();
    return UiCtlNamedProc<CAtnViewMenuItem, AtnViewMenuItemProc>(msg, value, out);
}
