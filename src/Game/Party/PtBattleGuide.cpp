// The battle guide: a sorted list of the party client's battles with a
// picture, title and description each, the action button that chooses the
// selected one (a tournament asks first), the leave and details buttons and
// the text row of battle type 3. A choice goes to the party client, which
// sends it only for the leader in the battle selection; the window only
// acts through an action button that is shown and enabled, whichever way
// the choice comes (click, Enter in the edit, a double click on a row).
#include <algorithm>
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Mission/MsCliTournApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtBattleGuideApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_battle_guide {

constexpr uint32_t kMapTypeKindA = 4, kMapTypeKindB = 15;
constexpr uint32_t kTextLeave = 24, kTextDetails = 63141, kTextYes = 25, kTextNo = 26, kTextBlank = 3;
constexpr uint32_t kTextTitleA = 61770, kTextTitleB = 61771, kTextLabelA = 59813, kTextLabelB = 59814;
constexpr uint32_t kTextConfirmA = 63142, kTextConfirmB = 63143;
constexpr uint32_t kTextNoSelection = 59780, kTextEnter = 59871, kTextAccept = 63140, kTextTourn = 59783,
                   kTextTournJoin = 59784;
// The edit takes kEditMaxA or kEditMaxB by map kind. Both stay below kEditChars, which sizes the
// buffers the typed text is read into, so raise kEditChars first if a limit ever grows past 64.
constexpr uint32_t kEditMaxA = 32, kEditMaxB = 20, kEditChars = 64;
constexpr uint32_t kTypeText = 3, kTypeTournament = 6, kTypeTournamentJoin = 7, kTypeHidden1 = 8, kTypeHidden2 = 9,
                   kTypeSpecial = 10, kTournKindClosed = 1;
constexpr uint32_t kBtnStyle = 0x20100, kEditStyle = 0x2c100, kViewStyle = 0x20000, kLabelStyle = 0x100,
                   kConfirmStyle = 0x94000;
// Message ids belong to the control that receives them: 70 is a click for the button, a clear for
// the list, a deselect for a row and a hover for the mark. Send each constant only to its own kind
// of frame.
constexpr uint32_t kMsgEditMax = 74, kMsgClick = 70, kBoxFirstButton = 78, kBoxSecondButton = 76;
constexpr uint32_t kListMsgClear = 70, kListMsgCompare = 84, kListMsgSelect = 88;
constexpr uint32_t kEditNotifyChanged = 6, kEditNotifyStore = 3, kBoxNotifyYes = 11;
constexpr uint32_t kRowMsgDeselect = 70, kRowMsgSelect = 71, kMarkMsgHover = 70, kMarkMsgSelect = 71;
constexpr uint32_t kTitleFont = 8;
constexpr float kButtonMinWidth = 100, kGap = 3, kLabelGap = 5, kPicture = 64;
// The 128 by 128 image split into 64 by 64 cells gives two by two, so the cell numbers in
// kTypeTexts run from 0 to 3.
constexpr uint32_t kArt = 283989, kArtCells = 4;
constexpr FrCellSize kArtCell{64, 64}, kArtImage{128, 128};
// Taken from the client's own field, so the buffers for a literal name follow it if its length
// changes.
constexpr uint32_t kNameChars = std::size(PyCliBattle{}.name);
constexpr uint32_t kTournWordNumberA = 17, kTournWordNumberB = 18, kTournWordKind = 19;

// Texts of a battle type by map kind: title, description, the picture's
// cell, and what the texts take.
enum Args : uint32_t { kArgsNone, kArgsName, kArgsNameNumber, kArgsTourn, kArgsTournValues };
// The two-element arrays are indexed by MapKind: element 0 for kind A, element 1 for kind B. A
// title of kNone marks a type that has no texts on that map kind.
struct TypeTexts {
    uint32_t title[2], description[2];
    Args titleArgs, descriptionArgs;
    uint32_t cell;
};
constexpr uint32_t kNone = 0;
// Indexed directly by battle type, so the order is fixed and types 8 and 9 keep blank entries to
// leave type 10 at index 10. Type 1 has texts on kind B alone: its kind A title is kNone.
constexpr TypeTexts kTypeTexts[11] = {
    {{59785, 59787}, {59786, 59788}, kArgsNone, kArgsNone, 1},
    {{kNone, 59892}, {kNone, 59893}, kArgsNone, kArgsNone, 0},
    {{59807, 59811}, {59808, 59812}, kArgsName, kArgsName, 0},
    {{59805, 59809}, {59806, 59810}, kArgsNone, kArgsNone, 0},
    {{59791, 59874}, {59792, 59875}, kArgsName, kArgsNameNumber, 0},
    {{59789, 59872}, {59790, 59873}, kArgsNone, kArgsNone, 0},
    {{59795, 59801}, {59796, 59802}, kArgsTourn, kArgsTournValues, 2},
    {{59797, 59803}, {59798, 59804}, kArgsTourn, kArgsNone, 3},
    {{kNone, kNone}, {kNone, kNone}, kArgsNone, kArgsNone, 0},
    {{kNone, kNone}, {kNone, kNone}, kArgsNone, kArgsNone, 0},
    {{63135, 63137}, {63136, 63138}, kArgsNone, kArgsNone, 2},
};

// Held, not owned, and null until BattleGuideSetServices is called. The guide tests it before each
// use and then runs without remembering the battle type or the typed text.
const BattleGuideServices *g_services = nullptr;
// Shared by all rows. BattleGuideRowProc makes it at class start and closes it at class shutdown;
// Fill skips the picture while it is null.
HFrameImageList g_art = nullptr;

// 0 for kind A, 1 for kind B. The game view opens the guide only on those
// maps; anywhere else it reads as kind A rather than stopping the program.
uint32_t MapKind() {
    const uint32_t type = MsCliGetMapType();
    if (type == kMapTypeKindB)
        return 1;
    // Kind A also requires instance type 0. A failed test is logged, and the result is still 0, so
    // callers can index two-element arrays with it unchecked.
    if (type != kMapTypeKindA || MsCliGetInstanceType() != 0)
        LogRateLimited(2, __FILE__, __LINE__, "PartyBattle: the battle guide on a map of another kind");
    return 0;
}

// The tournament's name as a nested text, or an empty literal while the
// mission client does not know the tournament or its name.
TextParam TournName(const MsnTourn *t) {
    return t ? TextParam(kTextParamFirstNested, TextEncodeId(t->words[kMsCliTournWordNameId]))
             : TextParam(kTextParamFirstLiteral, u"");
}

// The battle's name as a literal: characters below 10 are no text.
void LiteralName(const PyCliBattle &b, char16_t (&out)[kNameChars]) {
    // The loop stops one short of the buffer and n never passes i, so the terminator always fits.
    // A name of 5, 'A', 'b' comes out as "Ab".
    uint32_t n = 0;
    for (uint32_t i = 0; i + 1 < kNameChars && b.name[i]; ++i)
        if (b.name[i] >= 10)
            out[n++] = b.name[i];
    out[n] = 0;
}

// Turns a text id into an encoded text, with parameters chosen by args from the battle or its
// tournament. A tournament id of 0 means none and is not looked up, so t is null both then and
// when the client does not know the id.
TextString Encode(uint32_t id, Args args, const PyCliBattle &b) {
    char16_t name[kNameChars];
    LiteralName(b, name);
    const MsnTourn *t = b.tournamentId ? MsCliTournGet(b.tournamentId) : nullptr;
    switch (args) {
    case kArgsName:
        return TextEncodeIdParams(id, {{kTextParamFirstLiteral, name}});
    case kArgsNameNumber:
        return TextEncodeIdParams(id, {{kTextParamFirstLiteral, name}, {1, b.value2}});
    case kArgsTourn:
        return TextEncodeIdParams(id, {TournName(t)});
    case kArgsTournValues: {
        // An unknown tournament gets the count as its kind, one past the last valid value. It
        // therefore fails the range test below and ends in the empty literal, just as an
        // out-of-range kind does.
        const uint32_t kind = t ? t->words[kTournWordKind] : kConstTournamentCount;
        const TextParam kindName = kind < kConstTournamentCount
                                       ? TextParam(kTextParamFirstNested, TextEncodeId(ConstTournamentGetNameId(kind)))
                                       : TextParam(kTextParamFirstLiteral, u"");
        return TextEncodeIdParams(id, {{1, t ? t->words[kTournWordNumberB] : 0}, kindName,
                                       {2, t ? t->words[kTournWordNumberA] : 0}});
    }
    case kArgsNone:
    default:
        return TextEncodeId(id);
    }
}

// One row of the list, showing the battle whose index it was created with. It keeps that index and
// not a pointer, and looks the battle up when filling its texts. Measuring and arranging must use
// the same text width, or wrapped text would not fit the height asked for.
class CBattleGuideRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "BattleGuideRowProc";

    void OnCreate(uintptr_t value) override {
        // The attached word is the address of the index, and Rebuild passes the address of a loop
        // local. The value has to be copied here, during creation, because the address is dead
        // afterwards.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        entry = word && *word ? *reinterpret_cast<const uint32_t *>(*word) : 0;
    }
    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        const HFrame picture = FrCreate(frame, 0x300, kBattleGuideRowPicture, CtlImageListProc, 0, nullptr);
        const HFrame mark = FrCreate(frame, 0, kBattleGuideRowMark, GmCtlSelectionProc, 0, nullptr);
        FrSetOrder(mark, -1);
        const HFrame description = FrCreate(frame, 0x300, kBattleGuideRowDescription, CtlTextMlProc, 0, nullptr);
        const HFrame title = FrCreate(frame, 0x80300, kBattleGuideRowTitle, CtlTextMlProc, 0, nullptr);
        FrSetFont(title, kTitleFont);
        for (const HFrame f : {picture, mark, description, title})
            FrSetMouseFlags(f, 0, ~0u);
        // Fill finds the children by id, so it has to come after they are all created.
        Fill();
    }
    void OnMouseDown(const FrMouseMsg &m) override { UiRowPressNotify(frame, m); }
    void OnHover(uintptr_t over) override {
        if (const HFrame mark = FrGetChild(frame, kBattleGuideRowMark))
            FrSendMsg(mark, kMarkMsgHover, over ? 1 : 0, nullptr);
    }
    // Passes the row's selected state on to the mark. Both ids count as handled even if the mark
    // is absent.
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != kRowMsgSelect && msg->id != kRowMsgDeselect)
            return false;
        if (const HFrame mark = FrGetChild(frame, kBattleGuideRowMark))
            FrSendMsg(mark, kMarkMsgSelect, msg->id == kRowMsgSelect, nullptr);
        return true;
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // Three margins: left of the picture, between picture and text, and right of the text. A
        // row 300 wide with margin 8 leaves 300 - 24 - 64 = 212 for the text, clamped at 0 for
        // very narrow rows.
        const float margin = Margin(), textWidth = std::max(0.0f, m.width - 3 * margin - kPicture);
        // The row is as high as the picture or the two texts, whichever is more. With margin 8, a
        // title of 20 and a description of 30 make 58, so the picture's 64 wins and the row is 64
        // + 16 = 80.
        const float texts = GmCtlMeasuredIn(FrGetChild(frame, kBattleGuideRowTitle), textWidth).h + margin +
                            GmCtlMeasuredIn(FrGetChild(frame, kBattleGuideRowDescription), textWidth).h;
        *m.desired = FrSize{m.width, std::max(kPicture, texts) + 2 * margin};
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight, margin = Margin();
        GmCtlPut(FrGetChild(frame, kBattleGuideRowMark), 0, 0, w, h);
        GmCtlPut(FrGetChild(frame, kBattleGuideRowPicture), margin, (h - kPicture) / 2, kPicture, kPicture);
        const float left = 2 * margin + kPicture, textWidth = std::max(0.0f, w - left - margin);
        // Heights count up from the bottom edge, so the texts are placed downwards from h. In a
        // row 80 high with margin 8, a title of 20 lands at 52 and a description of 30 at 14.
        float top = h - margin;
        const HFrame title = FrGetChild(frame, kBattleGuideRowTitle);
        const float th = GmCtlMeasuredIn(title, textWidth).h;
        GmCtlPut(title, left, top - th, textWidth, th);
        top -= th + margin;
        const HFrame description = FrGetChild(frame, kBattleGuideRowDescription);
        const float dh = GmCtlMeasuredIn(description, textWidth).h;
        GmCtlPut(description, left, top - dh, textWidth, dh);
    }

private:
    // Half the font height, rounded up to a whole unit: a font 15 high gives 8.
    float Margin() const { return std::ceil(FrGetFontHeight(frame) * 0.5f); }
    // Sets the texts and picture from the battle. If the client no longer has the entry, the
    // children are left as they were created.
    void Fill() {
        const PyCliBattle *b = PyCliBattleGet(entry);
        if (!b)
            return;
        const uint32_t kind = MapKind();
        // Null for a type past the end of the table; such a row gets the blank title and picture
        // cell 0.
        const TypeTexts *row = b->battleType < std::size(kTypeTexts) ? &kTypeTexts[b->battleType] : nullptr;
        // A type without texts of its own shows the blank text and no
        // description, so the row stays a row.
        const bool texts = row && row->title[kind] != kNone;
        CtlTextMlSetText(FrGetChild(frame, kBattleGuideRowTitle),
                         texts ? Encode(row->title[kind], row->titleArgs, *b) : TextEncodeId(kTextBlank));
        if (texts)
            CtlTextMlSetText(FrGetChild(frame, kBattleGuideRowDescription),
                             Encode(row->description[kind], row->descriptionArgs, *b));
        if (g_art)
            CtlImageListSetImage(FrGetChild(frame, kBattleGuideRowPicture), g_art, int32_t(row ? row->cell : 0));
    }

    uint32_t entry = 0;
};

// The window itself. Row ids are battle indices, and the selected battle is looked up afresh
// through Selected each time, so no battle pointer is kept between messages. Changes of selection
// or of the tournaments end in UpdateAll, which brings button, text row and layout in line with
// the selected battle.
class CBattleGuide : public CUiCtl {
public:
    static constexpr const char *kProcName = "PartyBattleProc";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // Read once and kept, since the edit limit, stored text, labels and confirmation question
        // all depend on it and must agree while the window is open.
        kind = MapKind();
        FrCreate(frame, kBtnStyle, kBattleGuideChoose, UiCtlBtnProc, 0, nullptr);
        FrCreate(frame, kBtnStyle, kBattleGuideLeave, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextLeave)),
                 nullptr);
        FrCreate(frame, kBtnStyle, kBattleGuideDetails, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTextDetails)), nullptr);
        const HFrame edit = FrCreate(frame, kEditStyle, kBattleGuideEdit, UiCtlEditProc, 0, nullptr);
        FrSendMsg(edit, kMsgEditMax, kind ? kEditMaxB : kEditMaxA, nullptr);
        const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
        const HFrame view =
            FrCreate(frame, kViewStyle, kBattleGuideList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        if (view)
            FrPushProc(view, UiCtlPanelProc, 0);
        // The compare is handed over before Rebuild adds the first row, so no row goes in before
        // the list knows its order.
        if (const HFrame rows = BattleGuideGetRows(frame))
            FrSendMsg(rows, kListMsgCompare, reinterpret_cast<uintptr_t>(&BattleTypeCompare), nullptr);
        FrCreate(frame, kLabelStyle, kBattleGuideLabel, CtlTextProc, 0, nullptr);
        // Rebuild clears the list and SelectRemembered then reads the remembered type. Without
        // this flag, a notification from the clear would overwrite that type with kBattleTypeNone
        // first.
        quiet = true;
        Rebuild();
        // The stored array ends with its terminator, so data can be used as a string. A count of 0
        // means nothing was ever stored. The text goes in before UpdateAll because the action for
        // type 3 depends on its length.
        if (CArray<char16_t> *text = g_services ? g_services->text(kind) : nullptr; text && text->count)
            CtlEditSetText(edit, text->data);
        SelectRemembered();
        quiet = false;
        FrSetNonclientText(frame, TextEncodeId(kind ? kTextTitleB : kTextTitleA));
        UpdateAll();
        FrRegisterMsg(frame, UI_MSG_TOURNAMENTS_CHANGED);
    }
    // Closing the window sends the same cancel as the leave button, which sends it itself before
    // destroying the frame.
    void OnCloseQuery(uint32_t &) override { PyCliSendLaunchCancel(); }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != UI_MSG_TOURNAMENTS_CHANGED)
            return false;
        // Clearing and refilling the list is not a choice by the player, so the remembered battle
        // type must survive it.
        quiet = true;
        Rebuild();
        quiet = false;
        // The box carries its tournament's id as user data. Once no battle has that id, there is
        // nothing left to confirm and the box goes.
        if (const HFrame box = FrGetChild(frame, kBattleGuideConfirm); box && !EntryOfTournament(FrGetUserData(box)))
            FrDestroy(box);
        // Needed even if the selection stayed the same, as new tournament data can change whether
        // joining is allowed.
        UpdateAll();
        return false;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kBattleGuideChoose:
            if (n.code == kCtlNotifyClicked)
                Choose();
            break;
        case kBattleGuideLeave:
            if (n.code == kCtlNotifyClicked) {
                PyCliSendLaunchCancel();
                FrDestroy(frame);
            }
            break;
        case kBattleGuideDetails:
            // The button is shown for battle types 6 to 10, and what it posts is the battle's
            // tournament id rather than its index.
            if (const PyCliBattle *b = Selected(); b && n.code == kCtlNotifyClicked)
                FrPostUi<UI_MSG_TOURNAMENT_SHOW>(b->tournamentId);
            break;
        case kBattleGuideConfirm:
            if (n.code == kBoxNotifyYes) {
                // The battle is found again by tournament id, since the list and the selection may
                // have changed while the box was open. Any answer other than yes leaves the guide
                // as it is.
                const PyCliBattle *b = EntryOfTournament(FrGetUserData(n.sender));
                ASSERTMSG(b, "PartyBattle: a confirmation whose tournament left");
                if (b) {
                    PyCliBattleEnter(b->index, u"");
                    FrDestroy(frame);
                }
            }
            break;
        case kBattleGuideEdit:
            // Both codes store the text. A change also refreshes the button, because type 3 can be
            // chosen only while the edit is not empty.
            if (n.code == kEditNotifyChanged || n.code == kEditNotifyStore)
                StoreText();
            if (n.code == kEditNotifyChanged)
                UpdateAction();
            else if (n.code == kCtlEditNotifyEnter)
                Activate();
            break;
        case kBattleGuideList:
            if (n.code == kCtlListNotifySelected || n.code == kCtlListNotifyCleared) {
                // The quiet flag holds back only the remembered type; the controls are still
                // updated below.
                if (!quiet && g_services) {
                    const PyCliBattle *b = Selected();
                    *g_services->battleType() = b ? b->battleType : kBattleTypeNone;
                }
                UpdateAll();
            } else if (n.code == kCtlNotifyClicked && n.data &&
                       reinterpret_cast<const CtlFrameListNotify *>(n.data)->code == kUiRowNotifyDoublePressed) {
                Activate();
            }
            break;
        default:
            break;
        }
    }
    // Lays out from the bottom up: buttons, then the text row if shown, then the list in the
    // height that remains. Each part must therefore be placed before the one above it.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        float right = w, buttons = 0;
        // Placed from the right edge leftwards, and hidden buttons take no room. In a width of
        // 400, a leave button measuring 80 is widened to 100 and sits at 300; a choose button of
        // 120 then sits at 180.
        for (const uint32_t id : {kBattleGuideLeave, kBattleGuideChoose, kBattleGuideDetails}) {
            const HFrame b = FrGetChild(frame, int32_t(id));
            if (!b || !FrIsVisible(b))
                continue;
            const FrSize s = GmCtlMeasuredIn(b, w);
            const float bw = std::max(kButtonMinWidth, s.w);
            GmCtlPut(b, right - bw, 0, bw, s.h);
            right -= bw;
            buttons = std::max(buttons, s.h);
        }
        float bottom = buttons + kGap;
        const HFrame edit = FrGetChild(frame, kBattleGuideEdit), label = FrGetChild(frame, kBattleGuideLabel);
        if (edit && label && FrIsVisible(edit)) {
            const FrSize ls = GmCtlMeasuredIn(label, w);
            const float left = ls.w + kLabelGap;
            // Label and edit are centred on the taller of the two. With bottom at 27, a label 14
            // high and an edit 20 high, the label sits at 30, the edit at 27, and the list starts
            // at 27 + 20 + 3 = 50.
            const float eh = GmCtlMeasuredIn(edit, std::max(0.0f, w - left)).h, row = std::max(ls.h, eh);
            GmCtlPut(label, 0, bottom + (row - ls.h) / 2, ls.w, ls.h);
            GmCtlPut(edit, left, bottom + (row - eh) / 2, std::max(0.0f, w - left), eh);
            bottom += row + kGap;
        }
        GmCtlPut(FrGetChild(frame, kBattleGuideList), 0, bottom, w, std::max(0.0f, h - bottom));
    }

private:
    // Null when there is no list, nothing is selected, or the client has no battle under the
    // selected row's id.
    const PyCliBattle *Selected() const {
        uint32_t id = 0;
        const HFrame rows = BattleGuideGetRows(frame);
        return rows && CtlFrameListGetSelection(rows, &id) ? PyCliBattleGet(id) : nullptr;
    }
    static const PyCliBattle *EntryOfTournament(uint32_t tournamentId) {
        uint32_t cursor = 0;
        while (const PyCliBattle *b = PyCliBattleNext(&cursor))
            if (b->tournamentId == tournamentId)
                return b;
        return nullptr;
    }
    // Refills the list from the client and restores the selection if its row is still there. It
    // may raise selection notifications, so callers set quiet around it.
    void Rebuild() {
        const HFrame rows = BattleGuideGetRows(frame);
        if (!rows)
            return;
        uint32_t kept = 0;
        // Read before the clear, which drops the rows and the selection with them.
        const uint32_t had = CtlFrameListGetSelection(rows, &kept);
        FrSendMsg(rows, kListMsgClear, 0, nullptr);
        uint32_t cursor = 0;
        while (const PyCliBattle *b = PyCliBattleNext(&cursor)) {
            // Types 8 and 9 get no row, so they cannot be selected.
            if (b->battleType == kTypeHidden1 || b->battleType == kTypeHidden2)
                continue;
            // The battle's index becomes the row's child id, which Selected and BattleTypeCompare
            // rely on. The same value is also passed by address for the row to copy in OnCreate.
            const uint32_t id = b->index;
            CtlFrameListAddRow(rows, 0, id, BattleGuideRowProc, reinterpret_cast<uintptr_t>(&id));
        }
        if (had && FrGetChild(rows, int32_t(kept)))
            FrSendMsg(rows, kListMsgSelect, kept, nullptr);
    }
    // Selects the first row, in list order, whose battle has the remembered type; if none has, the
    // selection stays as it is.
    void SelectRemembered() {
        const HFrame rows = BattleGuideGetRows(frame);
        const uint32_t type = g_services ? *g_services->battleType() : kBattleTypeNone;
        if (!rows)
            return;
        HFrame row = 0;
        uint32_t id = 0;
        for (CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, &row, &id); row;
             CtlFrameListGetRowRelative(rows, kCtlRowNext, id, &row, &id))
            if (const PyCliBattle *b = PyCliBattleGet(id); b && b->battleType == type) {
                FrSendMsg(rows, kListMsgSelect, id, nullptr);
                return;
            }
    }
    // Replaces the remembered text for this map kind, whichever battle is selected. The terminator
    // is stored too: "abc" gives 4 elements and an empty edit gives 1.
    void StoreText() {
        CArray<char16_t> *text = g_services ? g_services->text(kind) : nullptr;
        if (!text)
            return;
        char16_t typed[kEditChars + 1] = {};
        CtlEditGetText(FrGetChild(frame, kBattleGuideEdit), typed, kEditChars + 1);
        ArrayTruncate(text, 0);
        for (const char16_t *c = typed; *c; ++c)
            ArrayPush(text, *c);
        ArrayPush(text, char16_t(0));
    }
    // Enter in the edit and a double click choose only as the action
    // button would: a disabled or hidden one does nothing.
    void Activate() {
        const HFrame choose = FrGetChild(frame, kBattleGuideChoose);
        // The click is sent to the button itself, so it returns through OnNotifyChild and reaches
        // Choose like a mouse click.
        if (choose && FrIsShown(choose) && FrIsEnabled(choose))
            FrSendMsg(choose, kMsgClick, 0, nullptr);
    }
    void Choose() {
        const PyCliBattle *b = Selected();
        ASSERTMSG(b, "PartyBattle: a choice without a selected battle");
        // Checked again here, so the choice does not depend on the button's state having kept up
        // with the battle's data.
        if (!b || !ActionEnabled(*b))
            return;
        if (b->battleType == kTypeTournamentJoin) {
            Confirm(*b);
            return;
        }
        // Stays an empty string for battle types other than 3, whatever the edit still holds.
        char16_t typed[kEditChars + 1] = {};
        if (b->battleType == kTypeText)
            CtlEditGetText(FrGetChild(frame, kBattleGuideEdit), typed, kEditChars + 1);
        PyCliBattleEnter(b->index, typed);
        FrDestroy(frame);
    }
    void Confirm(const PyCliBattle &b) {
        const MsnTourn *t = MsCliTournGet(b.tournamentId);
        if (!t)
            return;
        // The box has a fixed child id through which the other methods find it, so an earlier one
        // is removed before a new one is made.
        if (const HFrame old = FrGetChild(frame, kBattleGuideConfirm))
            FrDestroy(old);
        const TextString question = TextEncodeIdParams(kind ? kTextConfirmB : kTextConfirmA, {TournName(t)});
        const HFrame box = FrCreate(frame, kConfirmStyle, kBattleGuideConfirm, UiCtlMsgBoxProc,
                                    reinterpret_cast<uintptr_t>(question), nullptr);
        if (!box)
            return;
        FrPushProc(box, UiCtlDlgProc, 0);
        FrSendMsg(box, kBoxFirstButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextYes)), nullptr);
        FrSendMsg(box, kBoxSecondButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNo)), nullptr);
        // Stored for OnNotifyChild, which uses it to find the battle on a yes, and for OnMessage,
        // which uses it to drop a box whose tournament has gone.
        FrSetUserData(box, b.tournamentId);
    }
    bool ActionEnabled(const PyCliBattle &b) const {
        switch (b.battleType) {
        case kTypeText:
            return CtlEditGetLength(FrGetChild(frame, kBattleGuideEdit)) != 0;
        case kTypeTournamentJoin: {
            // An unknown tournament's kind is unknown: no joining until it
            // comes.
            const MsnTourn *t = MsCliTournGet(b.tournamentId);
            return t && t->words[kTournWordKind] != kTournKindClosed;
        }
        case kTypeSpecial:
            return false;
        default:
            // Types 0 to 6 other than 3 can be chosen at once; 8, 9 and unknown types above 10
            // cannot.
            return b.battleType <= kTypeTournament;
        }
    }
    // The label depends on the type alone, not on whether the button is enabled. Type 10 gets the
    // tournament label although ActionEnabled refuses it.
    static uint32_t ActionLabel(const PyCliBattle *b) {
        if (!b)
            return kTextNoSelection;
        switch (b->battleType) {
        case kTypeText:
        case 5:
            return kTextAccept;
        case kTypeTournament:
        case kTypeSpecial:
            return kTextTourn;
        case kTypeTournamentJoin:
            return kTextTournJoin;
        default:
            return kTextEnter;
        }
    }
    // Refreshes just the button, which is enough while typing. UpdateAll calls it too when the
    // selection or the tournaments change.
    void UpdateAction() {
        const HFrame choose = FrGetChild(frame, kBattleGuideChoose);
        if (!choose)
            return;
        const PyCliBattle *b = Selected();
        FrEnable(choose, b && ActionEnabled(*b));
        CtlBtnSetText(choose, TextEncodeId(ActionLabel(b)));
    }
    void UpdateAll() {
        UpdateAction();
        const PyCliBattle *b = Selected();
        const uint32_t type = b ? b->battleType : kBattleTypeNone;
        if (const HFrame details = FrGetChild(frame, kBattleGuideDetails))
            FrShow(details, type >= kTypeTournament && type <= kTypeSpecial);
        const bool text = type == kTypeText;
        const HFrame label = FrGetChild(frame, kBattleGuideLabel), edit = FrGetChild(frame, kBattleGuideEdit);
        if (label)
            CtlTextSetText(label, TextEncodeId(text ? (kind ? kTextLabelB : kTextLabelA) : kTextBlank));
        for (const HFrame f : {label, edit})
            if (f)
                FrShow(f, text);
        // Showing or hiding the details button or the text row moves the other controls, so
        // OnArranged has to run again.
        FrInvalidateLayout(frame);
    }

    uint32_t kind = 0;
    // True while the code itself refills or selects in the list, so that those notifications do
    // not change the remembered battle type.
    bool quiet = false;
};

}  // namespace pt_battle_guide

// Keeps the pointer without copying, so the object must outlive its use by the guide. Passing null
// detaches it.
void BattleGuideSetServices(const BattleGuideServices *services) {
    pt_battle_guide::g_services = services;
}

uint32_t BattleTypeToSortCodeLut(uint32_t battleType) {
    // Indexed by battle type. In ascending code order the types run 6, 7, 0, 1, 3, 2, 5, 4. Types
    // from 8 up, such as 10, are logged and get 0, the same code as type 6.
    static constexpr uint32_t kCodes[8] = {2, 3, 5, 4, 7, 6, 0, 1};
    if (battleType < std::size(kCodes))
        return kCodes[battleType];
    LogPrintf(2, "Battle type %u is not being handled by CBattleGuideFrame::BattleTypeToSortCodeLut()!", battleType);
    return 0;
}

// Compares two row frames through the battle indices in their child ids. Equal codes also give 1:
// type 3 (code 4) against type 0 (code 2) gives 1, and the reverse gives 0. A row whose battle is
// gone counts as code 0.
uint32_t BattleTypeCompare(HFrame a, HFrame b) {
    const PyCliBattle *x = PyCliBattleGet(uint32_t(FrGetChildId(a))), *y = PyCliBattleGet(uint32_t(FrGetChildId(b)));
    const uint32_t cx = x ? BattleTypeToSortCodeLut(x->battleType) : 0, cy = y ? BattleTypeToSortCodeLut(y->battleType) : 0;
    return cx >= cy ? 1 : 0;
}

uintptr_t PartyBattleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_battle_guide::CBattleGuide, PartyBattleProc>(msg, value, out);
}

uintptr_t BattleGuideRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_battle_guide;
    // The art must exist before a row is filled, so it is made before the message is passed on.
    // Both class messages still go on to the row class below, and clearing the handle at shutdown
    // lets a later class start make the art again.
    switch (msg->id) {
    case kFrMsgClassInit:
        if (!g_art)
            g_art = FrImgListCreateGrid(kImgFmtDxt5, 7, 18, &kArtCell, &kArtImage, FileIdName(kArt).name, kArtCells);
        break;
    case kFrMsgClassShutdown:
        if (g_art)
            HandleClose(HandleOf(g_art));
        g_art = nullptr;
        break;
    default:
        break;
    }
    return UiCtlNamedProc<CBattleGuideRow, BattleGuideRowProc>(msg, value, out);
}

// The list is the content of the scroll view, not a direct child of the window. Returns 0 if the
// window or the view is absent, which callers must test for.
HFrame BattleGuideGetRows(HFrame window) {
    const HFrame view = window ? FrGetChild(window, kBattleGuideList) : 0;
    return view ? CtlViewGetContent(view) : 0;
}
