// The windows character select opens for the selected character: the info
// panel that spells out its summary, the paid and the required rename
// dialogs, and the delete confirmation. The dialogs send their requests to
// the account server and tell character select 6 on success, 7 on cancel.
#include <algorithm>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/CharData.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/GmNameApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlColumn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/Controls/UiNameCreatorApi.h"
#include "Ui/UiChSelectInt.h"
#include "Ui/UiGameApi.h"

namespace ui_chinfo {

// Name buffers here hold one unit more than this, so that a name filling its field still has room
// for the terminator.
constexpr uint32_t kNameUnits = kGcNameChars;
constexpr uint32_t kNone = 11;  // no profession
// Map ids from this value up are not looked up; 876 is the last one Show passes to
// ConstGetMission.
constexpr uint32_t kMapCount = 877;

bool SameName(const char16_t *a, const char16_t *b) {
    // The comparison stops after kNameUnits units, so a longer string that merely begins with a
    // full-length name also compares equal. Callers that compare typed text check its length as
    // well.
    return StrCompareW(a, b, kNameUnits) == 0;
}

// The name a creation value points to through a pointer.
void NameFromParam(uintptr_t word, char16_t out[kNameUnits + 1]) {
    // The result is an empty string when the parameter or the name behind it is null.
    out[0] = 0;
    // There are three steps to the name: word is the address of the creation value, that value is
    // the address of a pointer, and that pointer leads to the text. The info panel's creation
    // value has one step less, as it is the name pointer itself.
    const auto *param = reinterpret_cast<const char16_t *const *>(*reinterpret_cast<const uintptr_t *>(word));
    ASSERTMSG(param && *param, "UiChInfo: a dialog without a name");
    if (param && *param)
        StrCopyW(out, *param, kNameUnits + 1);
}

// ---------------------------------------------------------------------------
// The info panel
// ---------------------------------------------------------------------------
enum : uint32_t {
    kCampaign = 0,
    kLevel = 1,
    kLocation = 2,
    kName = 3,
    kProfessions = 4,
    kNoInfo = 5,
    kKind = 6,
};
// The lines from top to bottom. The values are the child ids, so this order and not the numbering
// decides where a line appears, both when the lines are created and in Layout.
constexpr uint32_t kLineOrder[] = {kName, kProfessions, kKind, kCampaign, kLevel, kLocation, kNoInfo};
constexpr uint32_t kMarkerFemale = 10, kMarkerMale = 11, kGenderField = 6;
constexpr uint32_t kProfessionField = 3;

// A panel of text lines that Show fills from a character's stored summary. Show also keeps the
// decoded campaign, professions and flags in members, from which OnMessage answers later queries
// without decoding again.
class InfoPanel : public CUiColumnCtl {
public:
    static constexpr const char *kProcName = "UiChInfo";

    void OnCreate(uintptr_t word) override {
        // Null is allowed here and leaves m_initial empty. The name is copied because it is first
        // used in OnInitialize, after this call has returned.
        const auto *name = reinterpret_cast<const char16_t *>(*reinterpret_cast<const uintptr_t *>(word));
        if (name)
            StrCopyW(m_initial, name, kNameUnits + 1);
    }
    void OnInitialize() {
        // The lines must exist before Show runs, since Show finds them by id and SetLine and
        // ShowLine silently skip a missing child.
        for (uint32_t id : kLineOrder) {
            const HFrame line = FrCreate(frame, id == kNoInfo ? 0 : 0x300, id, CtlTextProc, 0, nullptr);
            if (id == kName)
                FrSetFont(line, 8);
        }
        Show(m_initial);
    }
    // The queries write one uint32_t through out, which may be null. Without a summary the
    // campaign -1 is answered as 0xFFFFFFFF and both professions as 11. Show writes no answer, and
    // an unknown message returns false.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        uint32_t answer = 0;
        switch (msg->id) {
        case kUiChInfoCampaign:
            answer = uint32_t(campaign);
            break;
        case kUiChInfoKind:
            answer = infoFlags & 1;
            break;
        case kUiChInfoPrimary:
            answer = primaryProfession;
            break;
        case kUiChInfoSecondary:
            answer = secondaryProfession;
            break;
        case kUiChInfoHasSummary:
            answer = (infoFlags >> 1) & 1;
            break;
        case kUiChInfoShow:
            Show(UiArg<kUiChInfoShow>(value));
            return true;
        default:
            return false;
        }
        if (out)
            *static_cast<uint32_t *>(out) = answer;
        return true;
    }

private:
    HFrame Line(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void SetLine(uint32_t id, const char16_t *text) {
        if (const HFrame line = Line(id))
            CtlTextSetText(line, text);
    }
    void ShowLine(uint32_t id, bool show) {
        if (const HFrame line = Line(id))
            FrShow(line, show ? 1 : 0);
    }

    void Show(const char16_t *name) {
        // The parameter hides the member of the same name, hence the this->. A null name is
        // treated as an empty one.
        StrCopyW(this->name, name ? name : u"", kNameUnits + 1);
        // The lookup's result is judged by comparing the record's name with the one asked for, so
        // the record starts zeroed. With an empty name an untouched record matches too, and the
        // decode of its zero bytes then decides whether a summary is present.
        GcCharacterEntry record{};
        UiChAccountGet().characterByName(this->name, &record);
        UiChSummary s{};
        uint32_t error = 0;
        bool present = false;
        if (SameName(record.name, this->name)) {
            // The stored size is capped at the array's own size, so a record with a larger count
            // cannot make the decoder read past the array.
            const uint32_t size = std::min<uint32_t>(record.appearanceSize, sizeof record.appearance);
            present = UiChSummaryDecode(&s, size, record.appearance, &error) && !error;
        } else {
            LogPrintfW(2, u"UiChInfo: no character '%s'", this->name);
        }
        // This is worked out before the presence check because the line for a missing summary
        // carries the marker too. A gender field other than 1 gives the male marker.
        const uint32_t marker = CharAppearanceDecodeField(kGenderField, s.appearance) == 1 ? kMarkerFemale : kMarkerMale;
        SetLine(kName, TextEncodeIdParams(8, {{7, this->name}}));
        // This is the first pass over visibility: the summary's lines and the no-info line exclude
        // each other. The campaign line may be hidden again further down.
        for (uint32_t id : {kCampaign, kLevel, kLocation, kProfessions, kKind})
            ShowLine(id, present);
        ShowLine(kNoInfo, !present);
        if (!present) {
            // The kept values are reset so that queries stop answering for the character shown
            // before.
            campaign = -1;
            primaryProfession = secondaryProfession = kNone;
            infoFlags = 0;
            SetLine(kNoInfo, TextAppendId(TextEncodeId(460), marker));
            FrInvalidateSize(frame);
            return;
        }
        // The raw campaign is kept even when its line ends up hidden, so a query can return a
        // value that the panel does not display.
        campaign = int32_t(s.campaign);
        primaryProfession = CharAppearanceDecodeField(kProfessionField, s.appearance);
        secondaryProfession = s.secondaryProfession;
        // Bit 0 is the kind flag, bit 1 says that a summary is present and bit 2 holds charFlag3.
        // A summary with just kindFlag set gives 3, for which OnMessage answers 1 to both the kind
        // and the has-summary query.
        infoFlags = 2 | (s.kindFlag ? 1 : 0) | (s.charFlag3 ? 4 : 0);

        // One nonzero word of the key is enough to count as being in a hall, and the hall then
        // takes precedence over the map id.
        const bool inHall = s.guildHallKey[0] | s.guildHallKey[1] | s.guildHallKey[2] | s.guildHallKey[3];
        if (inHall)
            SetLine(kLocation, TextEncodeIdParams(455, {{10, TextEncodeId(511)}}));
        else if (s.mapId != 0 && s.mapId < kMapCount)
            SetLine(kLocation, TextEncodeIdParams(455, {{10, TextEncodeId(ConstGetMission(s.mapId)->nameId)}}));

        // The kind flag selects text 457 and drops the campaign line; otherwise text 456 is used
        // and the campaign line depends on the campaign's number.
        if (s.kindFlag) {
            SetLine(kKind, TextAppendId(TextEncodeId(457), marker));
            ShowLine(kCampaign, false);
        } else {
            SetLine(kKind, TextAppendId(TextEncodeId(456), marker));
            // A campaign without a name shows no campaign line.
            const bool named = s.campaign >= 1 && s.campaign <= 5;
            // The range test also guards the title lookup, which is made just for campaigns 1 to
            // 5.
            if (named)
                SetLine(kCampaign, TextAppendId(TextEncodeId(ConstChapterGetTitleId(s.campaign)), marker));
            ShowLine(kCampaign, named);
        }
        SetLine(kLevel, TextAppendId(TextEncodeIdParams(458, {{1, s.level}}), marker));

        // A primary profession above 10 is displayed as 0, while the member keeps the decoded
        // value for queries. A secondary of 0 or above 10 gives the single form: primary 3 with
        // secondary 0 shows the name of 3 alone, and primary 0 with secondary 0 shows text 3. With
        // secondary 5 both names go into text 767.
        const uint32_t primary = primaryProfession > 10 ? 0 : primaryProfession;
        const uint32_t secondary = secondaryProfession;
        const char16_t *professions = nullptr;
        if (secondary == 0 || secondary > 10)
            professions = TextEncodeId(primary == 0 ? 3 : ConstProfessionGetNameId(primary));
        else
            professions = TextEncodeIdParams(767, {{10, TextEncodeId(ConstProfessionGetNameId(primary))},
                                                   {11, TextEncodeId(ConstProfessionGetNameId(secondary))}});
        SetLine(kProfessions, TextAppendId(professions, marker));
        // The set of visible lines may have changed, and Layout leaves hidden ones out of the
        // height.
        FrInvalidateSize(frame);
    }

    // This runs in two modes: with desired set it measures, with null it places the lines. Both
    // take the same steps, so the measured size fits the later placement.
    void Layout(float width, float height, FrSize *desired) override {
        const float half = FrGetFontHeight(frame) / 2.0f;
        UiColumn c(width, height, desired != nullptr);
        c.Inset(kFrPlaceLeft, 15.0f);
        for (uint32_t id : kLineOrder) {
            const HFrame line = Line(id);
            if (!line || !FrIsVisible(line))
                continue;
            // Half a font height goes above each visible line and, when measuring, once more below
            // the last. Six visible lines thus have seven gaps, which at a font height of 16 come
            // to 56.
            c.Inset(kFrPlaceTop, half);
            c.Place(line, kUiColumnLine);
        }
        if (!desired)
            return;
        c.Inset(kFrPlaceTop, half);
        const FrSize size = c.Size();
        *desired = FrSize{std::max(size.w, 256.0f), std::max(size.h, 140.0f)};
    }

    // Carries the name from OnCreate to OnInitialize, where the lines that show it are created.
    char16_t m_initial[kNameUnits + 1] = {};
    char16_t name[kNameUnits + 1] = {};
    // -1 while no summary is shown.
    int32_t campaign = -1;
    uint32_t infoFlags = 0;
    uint32_t primaryProfession = kNone, secondaryProfession = kNone;
};

// ---------------------------------------------------------------------------
// The dialogs' shared layout: rows from the top, the buttons side by side
// along the bottom.
// ---------------------------------------------------------------------------
struct DialogRow {
    // The id of the dialog's child that takes this row. A child that is missing or hidden takes no
    // space.
    uint32_t id;
    uint32_t flags;
    float exactWidth;    // 0: free
    int32_t beside = -1;  // a text placed beside this row's icon
};
struct DialogShape {
    const DialogRow *rows;
    uint32_t rowCount;
    uint32_t buttons[2];  // right to left
    // measureWidth stands in for the real width while measuring, since that is not known yet. The
    // measured width is raised to minWidth and then cut to maxWidth, where a maxWidth of 0 means
    // no upper limit.
    float buttonMin, measureWidth, minWidth, maxWidth;
};

// Lays the dialog out with two columns over the same area: the first places the buttons along the
// bottom and yields their height, the second places the rows above them. The buttons must come
// first because the rows need that height reserved.
void DialogLayout(HFrame dlg, const DialogShape &shape, float width, float height, FrSize *desired) {
    const float half = FrGetFontHeight(dlg) / 2.0f;
    const bool measuring = desired != nullptr;
    // The buttons' row.
    UiColumn row(measuring ? shape.measureWidth : width, height, measuring);
    float rowHeight = 0.0f;
    for (uint32_t id : shape.buttons) {
        // The first field says how the width after it is meant: 4 goes with the buttons' minimum
        // here, 1 with a row's exact width below. Place reports the resulting height in outHeight,
        // and the tallest button sets the height of the row.
        FrRectPlacement place{4, shape.buttonMin, 0, 0, 0, 0, 0};
        row.Place(FrGetChild(dlg, int32_t(id)), kFrPlaceConsumeWidth | kFrPlaceRight | kFrPlaceBottom, &place);
        rowHeight = std::max(rowHeight, place.outHeight);
    }
    UiColumn c(measuring ? shape.measureWidth : width, height, measuring);
    // Keeps the rows out of the strip that the buttons occupy.
    c.Inset(kFrPlaceBottom, rowHeight);
    for (uint32_t i = 0; i < shape.rowCount; ++i) {
        const DialogRow &r = shape.rows[i];
        const HFrame child = FrGetChild(dlg, int32_t(r.id));
        if (!child || !FrIsVisible(child))
            continue;
        if (i)
            c.Inset(kFrPlaceTop, half);
        if (r.beside >= 0) {
            // The text uses a copy of the column's rectangle taken before the icon's row is
            // placed, so that both start from the same spot. The left edge moves by 32 to clear
            // the icon.
            FrRectF besideRect = c.rect;
            besideRect.left += 32.0f;
            besideRect.top -= 8.0f;
            if (const HFrame text = FrGetChild(dlg, r.beside)) {
                if (measuring) {
                    FrSize ignored{};
                    FrRectPlaceGrow(text, 0x14, &besideRect, &ignored, nullptr);
                    // The text widens the column by its own width plus the 32 of the icon, so a
                    // text of 200 needs 232. Its height is not added; the icon's row alone
                    // accounts for that.
                    c.grown.w = std::max(c.grown.w, ignored.w + 32.0f);
                } else {
                    FrRectPlace(text, 0x14, &besideRect, nullptr);
                }
            }
        }
        FrRectPlacement place{r.exactWidth > 0.0f ? 1u : 0u, r.exactWidth, 0, 0, 0, 0, 0};
        c.Place(child, r.flags, &place);
    }
    if (!desired)
        return;
    const FrSize column = c.Size();
    // The widest of the rows, the button row and the minimum wins before the upper limit applies.
    // With a limit of 450, a measured 500 becomes 450; with a minimum of 240, a measured 180
    // becomes 240.
    float w = std::max({column.w, row.Size().w, shape.minWidth});
    if (shape.maxWidth > 0.0f)
        w = std::min(w, shape.maxWidth);
    *desired = FrSize{w, column.h + half + rowHeight};
}

// ---------------------------------------------------------------------------
// The rename dialogs
// ---------------------------------------------------------------------------
enum : uint32_t {
    // These ids share one frame with the children of the derived dialogs, which number theirs from
    // 4. The paid dialog's run to 12, so the confirmation box takes 13.
    kCancel = 0,
    kConfirm = 1,
    kWait = 2,
    kResult = 3,
    kConfirmBox = 13,
};
constexpr uint32_t kCancelStyle = 0x222300, kConfirmStyle = 0x224300;
constexpr uint32_t kTextCancel = 444, kTextConfirm = 445;
constexpr uint32_t kEditStyle = 0x2C300;
constexpr float kRenameMaxWidth = 450.0f, kRenameButtonMin = 100.0f;

// What the two rename dialogs share: the old name, the wait for the
// result, the result's check and the cancel button.
class RenameBase : public CUiColumnCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t word) override { NameFromParam(word, oldName); }

protected:
    // Both dialogs call this before their first Validate, which looks the buttons up by id.
    void CreateButtons() {
        const HFrame cancel = FrCreate(frame, kCancelStyle, kCancel, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(cancel, TextEncodeId(kTextCancel));
        const HFrame confirm = FrCreate(frame, kConfirmStyle, kConfirm, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(confirm, TextEncodeId(kTextConfirm));
        // The server's answer arrives as a posted message, which reaches OnResult through
        // OnPosted.
        FrRegisterMsg(frame, kFrMsgPosted);
    }
    // The name entry's valid name, or false.
    bool NewName(HFrame entry, char16_t out[kNameUnits + 1]) const {
        // Leaves a usable empty string when there is no entry to ask.
        out[0] = 0;
        if (!entry)
            return false;
        uint32_t valid = 0;
        FrSendMsg(entry, kUiNameMsgValid, 0, &valid);
        // The text is fetched even when the entry calls it invalid, so out can hold a name
        // although the answer is false.
        FrSendMsg(entry, kUiNameMsgText, kNameUnits + 1, out);
        return valid && out[0];
    }
    void Send(HFrame entry, void (*request)(const char16_t *, const char16_t *)) {
        // The name is stored in the member because OnResult compares the server's answer with it.
        // An empty name ends the attempt here before anything is disabled.
        NewName(entry, pending);
        if (!pending[0])
            return;
        // The enable change reaches Validate through ValidatingProc, which disables the buttons
        // and the entry along with the frame. The waiting flag is set before the request goes out,
        // so a result is accepted from that moment on.
        FrEnable(frame, 0);
        FrCreate(frame, 0, kWait, DlgNetCancelProc, 0, nullptr);
        waiting = true;
        request(oldName, pending);
    }
    // True means that the click was handled and the dialog is probably gone, so the caller must
    // return without touching its members.
    bool CancelClicked(const FrNotifyRecord &n) {
        if (n.childId != kCancel || n.code != kCtlNotifyClicked)
            return false;
        // The parent may destroy this dialog while handling the notification, and the object would
        // go with it. The handle is therefore copied to a local and tested before the dialog is
        // destroyed here.
        const HFrame self = frame;
        FrNotifyParent(frame, kUiChDialogCancelled, 0, nullptr);
        if (FrIsValid(self) && !FrIsDestroying(self))
            FrDestroy(self);
        return true;
    }
    // The request's result; true when the dialog was destroyed.
    bool OnResult(const FrPostedMsg &p, uint32_t kind) {
        GcCharacterRenameRecord r{};
        // A result counts just while a request is running, under this dialog's own code and with
        // enough data for a whole record. The short-circuit order tests the data pointer before
        // the copy below reads it.
        if (!waiting || p.code != kind || !p.data || p.size < sizeof r)
            return false;
        memcpy(&r, p.data, sizeof r);
        // The server's names must be those asked for; another result is
        // not this dialog's, and the wait stays cancellable.
        if (!SameName(r.oldName, oldName) || !SameName(r.newName, pending)) {
            LogPrintf(1, "UiChRename: a rename result for other names ignored");
            return false;
        }
        // Cleared as soon as the result is accepted, so a second copy of it is ignored.
        waiting = false;
        if (const HFrame wait = FrGetChild(frame, kWait))
            FrDestroy(wait);
        // Enabled again before the result is looked at, so that after a failure the player can
        // change the name and retry. Validate runs again through the enable message.
        FrEnable(frame, 1);
        // Result 1 closes the wait without an error dialog and leaves this dialog open.
        if (r.result == 1)
            return false;
        if (r.result != 0) {
            UiResultRecord result{};
            result.result = r.result;
            result.detail = pending;
            // An earlier error dialog is removed first, as the new one takes the same child id.
            if (const HFrame old = FrGetChild(frame, kResult))
                FrDestroy(old);
            UiErrorDlgCreate(frame, kResult, kind, &result);
            return false;
        }
        // The pair lives on the stack, so the parent may use the pointer during the notification
        // but must copy what it keeps.
        UiChRenamePair pair{};
        memcpy(pair.oldName, oldName, sizeof pair.oldName);
        memcpy(pair.newName, pending, sizeof pair.newName);
        const HFrame self = frame;
        // The account is told before the parent is, because the parent's handler may already
        // destroy this dialog.
        if (kind == kGcNotifyCharacterRenamePaid)
            UiChAccountGet().paidRenameUsed();
        FrNotifyParent(frame, kUiChDialogDone, reinterpret_cast<uintptr_t>(&pair), nullptr);
        if (FrIsValid(self) && !FrIsDestroying(self))
            FrDestroy(self);
        return true;
    }

    char16_t oldName[kNameUnits + 1] = {};
    // The name last sent; it identifies the matching result and is the detail shown in an error
    // dialog.
    char16_t pending[kNameUnits + 1] = {};
    bool waiting = false;
};

enum : uint32_t {
    kPaidTyped = 4,
    kPaidEntry = 5,
    kPaidTitle = 6,
    kPaidLine7 = 7,
    kPaidLine8 = 8,
    kPaidLeftMark = 9,
    kPaidLeftText = 10,
    kPaidTypedMark = 11,
    kPaidTypedText = 12,
};
// The mark list of every paid rename dialog, from the first to the last.
HFrameImageList g_paidMarks = nullptr;

// The rows from top to bottom. The two mark rows bring their texts along through the beside field,
// so the ids of those texts have no rows of their own.
constexpr DialogRow kPaidRows[] = {
    {kPaidTitle, kUiColumnLine, 0.0f},        {kPaidLeftMark, kUiColumnLine, 0.0f, kPaidLeftText},
    {kPaidLine7, kUiColumnLine, 0.0f},        {kPaidTyped, kUiColumnLine, 250.0f},
    {kPaidTypedMark, kUiColumnLine, 0.0f, kPaidTypedText}, {kPaidLine8, kUiColumnLine, 0.0f},
    {kPaidEntry, kUiColumnLine, 0.0f},
};

// The player types the current name and a new one, and the confirm button then opens a message box
// whose answer sends the request. Validate decides when that button is available.
class PaidRename : public RenameBase {
public:
    static constexpr const char *kProcName = "UiChPaidRename";

    void OnInitialize() {
        CreateButtons();
        const HFrame typed = FrCreate(frame, kEditStyle, kPaidTyped, UiCtlEditProc, 0, nullptr);
        // The name entry is given the address of this local, which is good just for the duration
        // of the FrCreate call.
        const uint32_t kind = kUiNameKindCharacter;
        FrCreate(frame, 0x300, kPaidEntry, UiNameCreatorProc, reinterpret_cast<uintptr_t>(&kind), nullptr);
        // This count feeds the title, the mark and its text once, at creation. Validate asks for
        // the number again each time it decides about the confirm button.
        const uint32_t left = UiChPaidRenamesLeft();
        const HFrame title = FrCreate(frame, 0x300, kPaidTitle, CtlTextMlProc, 0, nullptr);
        CtlTextMlSetText(title, TextEncodeIdParams(87530, {{7, oldName}, {1, left}}));
        CtlTextSetText(FrCreate(frame, 0x300, kPaidLine7, CtlTextProc, 0, nullptr), TextEncodeId(87531));
        CtlTextSetText(FrCreate(frame, 0x300, kPaidLine8, CtlTextProc, 0, nullptr), TextEncodeId(87532));
        CtlImageListSetImage(FrCreate(frame, 0x300, kPaidLeftMark, CtlImageListProc, 0, nullptr), g_paidMarks,
                             left ? kUiNameMarkMet : kUiNameMarkUnmet);
        CtlTextSetText(FrCreate(frame, 0x20300, kPaidLeftText, CtlTextProc, 0, nullptr),
                       TextEncodeId(left ? 87734 : 87733));
        CtlImageListSetImage(FrCreate(frame, 0x300, kPaidTypedMark, CtlImageListProc, 0, nullptr), g_paidMarks,
                             kUiNameMarkUnmet);
        // A first text only: the Validate call at the end replaces it with the one for a match or
        // a mismatch when the dialog is enabled.
        CtlTextSetText(FrCreate(frame, 0x20300, kPaidTypedText, CtlTextProc, 0, nullptr), TextEncodeId(87532));
        FrSetFocus(typed);
        Validate();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (CancelClicked(n))
            return;
        // The edit and the name entry report with the same code as a button click, and here it
        // means that their content has to be checked again.
        if (n.code == kCtlNotifyClicked && (n.childId == kPaidTyped || n.childId == kPaidEntry)) {
            Validate();
        } else if (n.code == kCtlNotifyClicked && n.childId == kConfirm) {
            // A second click while the box is open does not create another one.
            if (!FrGetChild(frame, kConfirmBox)) {
                const HFrame box = UiMsgBoxCreate(frame, kConfirmBox, 0x254000, TextEncodeId(87755));
                UiMsgBoxSetLabel(box, 6, 25);
                UiMsgBoxSetLabel(box, 4, 26);
            }
        } else if (n.childId == kConfirmBox && n.code == 11) {
            // The new name is read from the entry now, not when the box was opened. Other codes
            // from the box send nothing.
            Send(FrGetChild(frame, kPaidEntry), UiChAccountGet().renamePaid);
        }
    }
    void OnPosted(const FrPostedMsg &p) override { OnResult(p, kGcNotifyCharacterRenamePaid); }

    // Public because ValidatingProc calls it from outside the class.
    void Validate();

private:
    void Layout(float width, float height, FrSize *desired) override {
        const DialogShape shape{kPaidRows, sizeof kPaidRows / sizeof kPaidRows[0], {kCancel, kConfirm},
                                kRenameButtonMin, kRenameMaxWidth, 0.0f, kRenameMaxWidth};
        DialogLayout(frame, shape, width, height, desired);
    }
};

// Step by step: the cancel button and the name entry follow the dialog;
// the typed current name must match; the new name must be valid and new;
// a paid rename must be left.
void PaidRename::Validate() {
    {
        // While a request runs the frame is disabled, and this state is handed on to the children.
        // The mark and its text then stay as they were.
        const bool enabled = FrIsEnabled(frame);
        if (const HFrame cancel = FrGetChild(frame, kCancel))
            FrEnable(cancel, enabled);
        if (const HFrame entry = FrGetChild(frame, kPaidEntry))
            FrEnable(entry, enabled);
        bool typedMatches = false;
        if (enabled) {
            // The buffer is longer than a name on purpose of the length test below: for a name
            // filling kNameUnits, the same name with one more letter passes SameName but is
            // rejected by its length.
            char16_t typed[64] = {};
            if (const HFrame edit = FrGetChild(frame, kPaidTyped))
                CtlEditGetText(edit, typed, 64);
            // The typed text is normalised in place before it is compared, so the comparison sees
            // the cleaned form.
            GmNameNormalize(typed);
            typedMatches = SameName(typed, oldName) && StrLenW(typed) <= kNameUnits;
            if (const HFrame mark = FrGetChild(frame, kPaidTypedMark))
                CtlImageListSetImage(mark, g_paidMarks, typedMatches ? kUiNameMarkMet : kUiNameMarkUnmet);
            if (const HFrame text = FrGetChild(frame, kPaidTypedText))
                CtlTextSetText(text, TextEncodeId(typedMatches ? 87736 : 87735));
        }
        char16_t name[kNameUnits + 1];
        // NewName fills name first; the comparison with the old name relies on that order. A new
        // name equal to the old one does not count.
        const bool counts = NewName(FrGetChild(frame, kPaidEntry), name) && !SameName(name, oldName) && typedMatches;
        if (const HFrame confirm = FrGetChild(frame, kConfirm))
            FrEnable(confirm, enabled && counts && UiChPaidRenamesLeft() != 0);
    }
}

// Enabling a dialog enables all of it; its own rules then decide.
template <class T>
uintptr_t ValidatingProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The frame and the message id are read before the call, since handling the message may
    // destroy the dialog.
    const HFrame f = msg->frame;
    const uint32_t id = msg->id;
    // The control handles the message first and the dialog's rules run afterwards, so they have
    // the last word on which children are enabled. Validate enables children and not the frame
    // itself, so it does not set off this branch for the same frame again.
    const uintptr_t answer = UiCtlInstance<T>::Proc(msg, value, out);
    if (id == kFrMsgEnableChanged && FrIsValid(f))
        if (T *self = CtlInstanceOf<T>(f))
            self->Validate();
    return answer;
}

uintptr_t PaidRenameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit:
        ASSERTMSG(!g_paidMarks, "UiChPaidRename: the marks exist already");
        // The marks are created with the window class, before the class message is passed on, and
        // are shared by the dialogs of that class. Class shutdown closes them once and clears the
        // pointer, so a later class init can create them anew.
        if (!g_paidMarks)
            g_paidMarks = UiNameMarksCreate();
        break;
    case kFrMsgClassShutdown:
        if (g_paidMarks)
            HandleClose(HandleOf(g_paidMarks));
        g_paidMarks = nullptr;
        break;
    default:
        break;
    }
    return ValidatingProc<PaidRename>(msg, value, out);
}

enum : uint32_t { kFreeEntry = 4, kFreeText = 5 };
constexpr DialogRow kFreeRows[] = {{kFreeText, kUiColumnLine, 0.0f}, {kFreeEntry, kUiColumnLine, 0.0f}};

// The shorter variant: no current name to type, no count to check and no message box, so a click
// on confirm sends the request at once.
class FreeRename : public RenameBase {
public:
    static constexpr const char *kProcName = "UiChRename";

    void OnInitialize() {
        CreateButtons();
        const uint32_t kind = kUiNameKindCharacter;
        const HFrame entry =
            FrCreate(frame, 0x300, kFreeEntry, UiNameCreatorProc, reinterpret_cast<uintptr_t>(&kind), nullptr);
        const HFrame text = FrCreate(frame, 0x300, kFreeText, CtlTextProc, 0, nullptr);
        CtlTextSetText(text, TextEncodeIdParams(446, {{7, oldName}}));
        FrSetFocus(entry);
        // Comes last because it looks up the buttons and the entry created above.
        Validate();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (CancelClicked(n))
            return;
        if (n.code == kCtlNotifyClicked && n.childId == kFreeEntry)
            Validate();
        else if (n.code == kCtlNotifyClicked && n.childId == kConfirm)
            Send(FrGetChild(frame, kFreeEntry), UiChAccountGet().rename);
    }
    void OnPosted(const FrPostedMsg &p) override { OnResult(p, kGcNotifyCharacterRename); }

    void Validate() {
        const bool enabled = FrIsEnabled(frame);
        if (const HFrame cancel = FrGetChild(frame, kCancel))
            FrEnable(cancel, enabled);
        if (const HFrame entry = FrGetChild(frame, kFreeEntry))
            FrEnable(entry, enabled);
        char16_t name[kNameUnits + 1];
        // With no typed name to compare, a valid new name that differs from the old one is
        // sufficient.
        const bool counts = NewName(FrGetChild(frame, kFreeEntry), name) && !SameName(name, oldName);
        if (const HFrame confirm = FrGetChild(frame, kConfirm))
            FrEnable(confirm, enabled && counts);
    }

private:
    void Layout(float width, float height, FrSize *desired) override {
        const DialogShape shape{kFreeRows, 2, {kCancel, kConfirm}, kRenameButtonMin, kRenameMaxWidth, 0.0f,
                                kRenameMaxWidth};
        DialogLayout(frame, shape, width, height, desired);
    }
};

// ---------------------------------------------------------------------------
// The delete confirmation: the player types the character's name.
// ---------------------------------------------------------------------------
enum : uint32_t { kDelText = 0, kDelEdit = 1, kDelDelete = 2, kDelCancel = 3 };
constexpr DialogRow kDeleteRows[] = {{kDelText, kUiColumnLine, 0.0f}, {kDelEdit, 0x130, 0.0f}};

// This dialog sends no request itself. Once the typed name matches, it hands the name to its
// parent with the done notification and closes.
class DeleteConfirm : public CUiColumnCtl {
public:
    static constexpr const char *kProcName = "UiChDelete";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t word) override { NameFromParam(word, name); }
    void OnInitialize() {
        FrSetFont(frame, 8);
        const HFrame text = FrCreate(frame, 0x300, kDelText, CtlTextMlProc, 0, nullptr);
        CtlTextMlSetText(text, TextEncodeIdParams(469, {{7, name}}));
        const HFrame edit = FrCreate(frame, kEditStyle, kDelEdit, UiCtlEditProc, 0, nullptr);
        const HFrame remove = FrCreate(frame, 0x24300, kDelDelete, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(remove, TextEncodeId(448));
        // Starts disabled because the edit is still empty; a change in the edit is what enables
        // it.
        FrEnable(remove, 0);
        const HFrame cancel = FrCreate(frame, 0x22300, kDelCancel, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetText(cancel, TextEncodeId(24));
        FrSetFocus(edit);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyClicked)
            return;
        const HFrame self = frame;
        switch (n.childId) {
        case kDelEdit: {
            char16_t typed[64] = {};
            CtlEditGetText(n.sender, typed, 64);
            GmNameNormalize(typed);
            // The length is tested too, since SameName ignores what follows the first kNameUnits
            // units.
            const bool same = StrLenW(typed) <= kNameUnits && SameName(typed, name);
            if (const HFrame remove = FrGetChild(frame, kDelDelete))
                FrEnable(remove, same ? 1 : 0);
            break;
        }
        case kDelDelete:
            // The state is tested again at the click itself, so a notification from a disabled
            // button cannot confirm the deletion.
            if (!FrIsEnabled(n.sender))
                break;
            // The pointer leads into this object, so the parent must copy the name before it
            // destroys the dialog.
            FrNotifyParent(frame, kUiChDialogDone, reinterpret_cast<uintptr_t>(name), nullptr);
            if (FrIsValid(self) && !FrIsDestroying(self))
                FrDestroy(self);
            break;
        case kDelCancel:
            FrNotifyParent(frame, kUiChDialogCancelled, 0, nullptr);
            if (FrIsValid(self) && !FrIsDestroying(self))
                FrDestroy(self);
            break;
        default:
            break;
        }
    }

private:
    void Layout(float width, float height, FrSize *desired) override {
        // Cancel stands at the right with delete to its left. The minimum of 240 is the width of
        // two buttons of 120, and the final 0 leaves the width without an upper limit.
        const DialogShape shape{kDeleteRows, 2, {kDelCancel, kDelDelete}, 120.0f, 300.0f, 240.0f, 0.0f};
        DialogLayout(frame, shape, width, height, desired);
    }

    char16_t name[kNameUnits + 1] = {};
};

}  // namespace ui_chinfo

uintptr_t UiChInfoProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_chinfo::InfoPanel>::Proc(msg, value, out);
}
uintptr_t UiChPaidRenameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Goes through PaidRenameProc because the shared marks are created and closed on the class
    // messages; the free rename has no such resource and uses ValidatingProc directly.
    return ui_chinfo::PaidRenameProc(msg, value, out);
}
uintptr_t UiChRenameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ui_chinfo::ValidatingProc<ui_chinfo::FreeRename>(msg, value, out);
}
uintptr_t UiChDeleteProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // No ValidatingProc here: the delete button follows the typed text alone and not the dialog's
    // enable state.
    return UiCtlInstance<ui_chinfo::DeleteConfirm>::Proc(msg, value, out);
}
