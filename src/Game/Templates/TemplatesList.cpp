// The template list: one folder of one kind's stored templates in a
// selecting frame list inside a scrolled view, ".." and the sub-folders
// first, the templates that fit the agent before the greyed ones, names in
// natural order; the caption with the folder's whole path; the placeholder
// box while the account client scans the kind. The rows, their tip (a
// passive summary) and the placeholder live here too.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Acct/AcctCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Templates/TemplatesApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace templates_list {

constexpr uint32_t kPartStyle = 0x300, kViewStyle = 0x20200, kWaitStyle = 128, kTipSummaryStyle = 0x2280;
// The caption alone gets this font, set in TemplatesList::OnInitialize.
constexpr uint32_t kCaptionFont = 3;
constexpr uint32_t kTextLiteral = 8;
constexpr uint32_t kListMsgRemoveAll = 70, kListMsgRemoveRow = 72, kListMsgPlace = 81, kListMsgCompare = 84;
constexpr uint32_t kListMsgSelection = 87, kListMsgSelect = 88, kListMsgClearSelection = 86;
constexpr uint32_t kRowMsgDeselect = 70, kRowMsgSelect = 71;
constexpr uint32_t kRowMsgObject = 90;  // out: the row's object, for the list's order
// Row 0 is RowOfFolder(0): folder id 0 stands for "..", so neither a stored folder nor a template
// may use it.
constexpr uint32_t kUpRow = 0;
// The upper bound for row ids keeps them positive when Row casts them to int32_t for FrGetChild.
// With the doubling below, the highest usable folder id is 0x3FFFFFFF and the highest template id
// 0x3FFFFFFE.
constexpr uint32_t kLastRowId = 0x7FFFFFFE;
constexpr float kTextInset = 20, kRowHeight = 20, kWideRow = 250, kFadeSeconds = 0.25f;
constexpr uint32_t kFadeDestroy = 1 | 4;
constexpr uint32_t kAllMouse = 0xFFFFFFFFu;

// The rows' icons: three 16 x 16 cells of a 64 x 16 picture (a folder,
// "..", a template), one list per row class, made at the class's first
// frame and released with its last.
constexpr uint32_t kIconFile = 283991;
constexpr FrCellSize kIconCell{16, 16}, kIconImage{64, 16};
// The picture has room for four cells (64 / 16), but the grid is told to make three. The indexes
// below count from the left, starting at 0.
constexpr uint32_t kIconCells = 3, kIconFolder = 0, kIconUp = 1, kIconTemplate = 2;
constexpr float kIconSize = 16, kIconLift = 4;
constexpr uint32_t kIconLayer = 0, kTextLayer = 1, kBorderLayer = 2;
HFrameImageList g_folderIcons = nullptr, g_fileIcons = nullptr;

// The class messages of a row procedure: its icon list made and released.
void RowClassMessage(const FrameMsg *msg, HFrameImageList *icons) {
    // The null test makes a repeated init harmless and the shutdown branch resets the pointer, so
    // a later init creates the list again. Messages with other ids fall through untouched, which
    // lets the row procedures call this for whatever they receive.
    if (msg->id == kFrMsgClassInit && !*icons) {
        *icons = FrImgListCreateGrid(kImgFmtDxt5, 7, 18, &kIconCell, &kIconImage, FileIdName(kIconFile).name,
                                     kIconCells);
    } else if (msg->id == kFrMsgClassShutdown && *icons) {
        HandleClose(HandleOf(*icons));
        *icons = nullptr;
    }
}

// Folders and templates are numbered separately but share the child ids of one list, so the lowest
// bit tells them apart. Folder 5 becomes row 10 and template 5 becomes row 11; row >> 1 gives 5
// back for both.
uint32_t RowOfFolder(uint32_t folder) {
    return 2 * folder;
}
uint32_t RowOfTemplate(uint32_t id) {
    return 2 * id + 1;
}
bool IsTemplateRow(uint32_t row) {
    return row & 1;
}

// The result points into the given string, so it lives no longer than that string. "A\B" gives
// "B"; a path with no backslash is returned whole.
const char16_t *LastPart(const char16_t *path) {
    const char16_t *cut = StrFindLastCharW(path, u'\\');
    return cut ? cut + 1 : path;
}

// ---------------------------------------------------------------------------
// The rows: a base with the six operations every row has, the folder row
// and the template row.
// ---------------------------------------------------------------------------
class TemplatesListRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "TemplatesListRow";
    virtual ~TemplatesListRow() = default;
    // A subclass may return null or an empty string here; Shown covers both for drawing and
    // measuring.
    virtual const char16_t *Name() const = 0;
    // The name (the player's own file or folder name: plain text) 20
    // units in, and the hover border; the classes add their icons.
    virtual void DrawRow(const FrDrawParams &p) {
        // Drawing is split by layer, and a pass that does not ask for a layer must add nothing to
        // it. Icon, text and border are each tested against their own bit of p.layers.
        if (p.layers & (1u << kTextLayer)) {
            const char16_t *name = Shown();
            // The right edge is held at least one unit past the inset: a row 10 wide gets a
            // rectangle from 20 to 21 and not one that runs backwards.
            const float rect[4] = {kTextInset, 0, std::max(p.width, kTextInset + 1), p.height};
            FrAddText(frame, name, int32_t(StrLenW(name)), rect, 0, kFrStyleOwn, 0, TextColour(), nullptr, nullptr,
                      kTextLayer);
        }
        // The border depends on both the selection and the mouse position, which is why RowMessage
        // and OnHover invalidate the frame.
        if (p.layers & (1u << kBorderLayer))
            UiArtDrawBorder(frame, FrRectF{0, 0, p.width, p.height}, kBorderLayer, m_selected ? 1 : 0,
                            FrIsMouseOver(frame), nullptr);
    }
    // The text is measured in the width left after the inset, and the inset is added back to the
    // answer. In a row 200 wide the name gets 180; if it needs 90, the row asks for 110. The
    // height is never below kRowHeight.
    virtual FrSize MeasureRow(float width, float height) const {
        FrSize text{0, 0};
        const char16_t *name = Shown();
        const float rect[4] = {0, 0, std::max(width - kTextInset, 1.0f), height};
        FrTextMeasure(&text, frame, name, int32_t(StrLenW(name)), rect, 0, kFrStyleOwn, 0, nullptr);
        return {text.w + kTextInset, std::max(text.h, kRowHeight)};
    }
    virtual bool IsFolder() const = 0;
    virtual void CopyName(CArray<char16_t> *out) const = 0;

    // The row takes no action of its own on a press. What a double press does is decided in
    // TemplatesList::OnNotifyChild.
    void OnMouseDown(const FrMouseMsg &press) override { UiRowPressNotify(frame, press); }
    void OnHover(uintptr_t) override { FrInvalidate(frame); }
    void OnDraw(const FrDrawParams &p) override { DrawRow(p); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = MeasureRow(m.width, m.height);
    }
    // Handles the messages common to both row kinds and returns true for those it knows. The
    // subclasses answer their own messages first and end in this call, so a new shared message
    // belongs here. A null out is accepted: the message still counts as handled.
    bool RowMessage(const FrameMsg *msg, uintptr_t, void *out) {
        switch (msg->id) {
        case kRowMsgDeselect:
        case kRowMsgSelect:
            // Both messages share this line: the flag becomes true for kRowMsgSelect and false for
            // kRowMsgDeselect. The flag only affects drawing; the list's own selection is read
            // with kListMsgSelection.
            m_selected = msg->id == kRowMsgSelect;
            FrInvalidate(frame);
            return true;
        case kTemplatesRowMsgIsFolder:
            if (out)
                *static_cast<uint32_t *>(out) = IsFolder() ? 1 : 0;
            return true;
        case kTemplatesRowMsgCopyName:
            if (out)
                CopyName(static_cast<CArray<char16_t> *>(out));
            return true;
        // The pointer is written as the base type, which is how RowOf reads it. It is borrowed
        // from the row and must not be kept after the row's frame is gone.
        case kRowMsgObject:
            if (out)
                *static_cast<const TemplatesListRow **>(out) = this;
            return true;
        default:
            return false;
        }
    }
    bool Selected() const { return m_selected; }
    // Folder rows keep this default, so the fit test in RowAfter never separates two folders.
    virtual bool Unfit() const { return false; }

protected:
    virtual uint32_t TextColour() const { return m_selected ? kTemplatesTextSelected : kTemplatesTextNormal; }
    // Does nothing while the icon list is missing or the pass is for another layer. The icon
    // covers 0 to 16 across and 4 to 20 up, which stays left of the text inset and ends at the
    // minimum row height.
    void DrawIcon(const FrDrawParams &p, HFrameImageList icons, uint32_t cell) {
        if (!icons || !(p.layers & (1u << kIconLayer)))
            return;
        const FrQuadRect at{0, kIconLift, kIconSize, kIconLift + kIconSize};
        FrAddImgListImage(frame, &at, icons, cell, kIconLayer, nullptr);
    }
    // The creation value: the folder or template id itself.
    static uint32_t ParamWord(uintptr_t param) {
        // The parameter is the address of a word, and that word holds the id. A null address gives
        // 0, which the folder row takes as "..".
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        return word ? uint32_t(*word) : 0;
    }

    // A null or empty name is replaced by one space, so drawing and measuring get a valid string
    // of at least one character.
    const char16_t *Shown() const {
        const char16_t *name = Name();
        return name && name[0] ? name : u" ";
    }

private:
    bool m_selected = false;
};

// A folder id of 0 makes this the ".." row; any other id is a folder of the store, and its whole
// relative path is kept.
class TemplatesFolderRow final : public TemplatesListRow {
public:
    static constexpr const char *kProcName = "TemplatesFolderRow";
    // The names are kept: a rescan drops the folders before the list's
    // next fill drops their rows.
    void OnCreate(uintptr_t param) override {
        m_folder = ParamWord(param);
        // Folder 0 has no entry to look up, so its text is the literal "..".
        StrCopyW(m_path, m_folder ? AcctCliTemplateGetFolderName(m_folder) : u"..", kTemplatesPathChars);
    }
    // For a folder "A\B" the row shows "B", and the sort compares that same last part. For ".."
    // the stored text is used as it stands.
    const char16_t *Name() const override { return m_folder ? LastPart(m_path) : m_path; }
    void DrawRow(const FrDrawParams &p) override {
        DrawIcon(p, g_folderIcons, m_folder ? kIconFolder : kIconUp);
        TemplatesListRow::DrawRow(p);
    }
    bool IsFolder() const override { return true; }
    // Copies the full stored path, unlike Name, which gives the last part. The terminator is
    // pushed as an element too, so ".." yields an array of three.
    void CopyName(CArray<char16_t> *out) const override {
        const char16_t *name = m_path;
        ArrayTruncate(out, 0);
        for (const char16_t *c = name; *c; ++c)
            ArrayPush(out, *c);
        ArrayPush(out, u'\0');
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        // The same message has a different meaning for each row kind: a folder row answers with
        // its folder id, a template row with its unfit flag. The sender has to know which kind it
        // is asking, for example from kTemplatesRowMsgIsFolder.
        if (msg->id == kTemplatesRowMsgValue) {
            if (out)
                *static_cast<uint32_t *>(out) = m_folder;
            return true;
        }
        return RowMessage(msg, value, out);
    }

private:
    uint32_t m_folder = 0;
    char16_t m_path[kTemplatesPathChars] = {};
};

// A template row keeps its own copy of the name and a cached answer to whether the template suits
// the current agent. The cache is what greys the row and what RowAfter sorts by, so it is changed
// in Check alone, which also tells the list.
class TemplatesFileRow final : public TemplatesListRow {
public:
    static constexpr const char *kProcName = "TemplatesFileRow";
    void OnCreate(uintptr_t param) override {
        m_template = ParamWord(param);
        // A template the store cannot name gets an empty string, which Shown then turns into a
        // space.
        const char16_t *name = AcctCliTemplateGetName(m_template);
        StrCopyW(m_name, name ? name : u"", kTemplatesPathChars);
    }
    // No agent is known yet at this point, so the first Check finds the template fit and sends no
    // notification. The real test follows when the list sends kTemplatesRowMsgAgent right after
    // adding the row.
    void OnInitialize() {
        FrRegisterMsg(frame, UI_MSG_TEMPLATE_CHANGED);
        FrRegisterMsg(frame, UI_MSG_PROFESSION_BITS_CHANGED);
        Tip();
        Check();
    }
    const char16_t *Name() const override { return m_name; }
    void DrawRow(const FrDrawParams &p) override {
        DrawIcon(p, g_fileIcons, kIconTemplate);
        TemplatesListRow::DrawRow(p);
    }
    bool Unfit() const override { return m_unfit; }
    bool IsFolder() const override { return false; }
    void CopyName(CArray<char16_t> *out) const override {
        ArrayTruncate(out, 0);
        for (const char16_t *c = Name(); c && *c; ++c)
            ArrayPush(out, *c);
        // The terminator counts as an element, so an empty name still gives an array of length
        // one.
        ArrayPush(out, u'\0');
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kTemplatesRowMsgValue:
            if (out)
                *static_cast<uint32_t *>(out) = m_unfit ? 1 : 0;
            return true;
        // The tip record contains the agent, so the tip is set again along with the new test.
        case kTemplatesRowMsgAgent:
            m_agent = UiArg<kTemplatesRowMsgAgent>(value);
            Tip();
            Check();
            return true;
        // Each registered row receives this, and only the one whose id matches reads its file
        // again. Returning false leaves the message marked as not consumed.
        case UI_MSG_TEMPLATE_CHANGED:
            if (UiArg<UI_MSG_TEMPLATE_CHANGED>(value) == m_template)
                Check();
            return false;
        case UI_MSG_PROFESSION_BITS_CHANGED:
            // The first word is compared with this row's agent. A null argument, a row without an
            // agent and a change to some other agent are all ignored.
            if (const uint32_t *w = UiArg<UI_MSG_PROFESSION_BITS_CHANGED>(value); w && m_agent && w[0] == m_agent)
                Check();
            return false;
        default:
            return RowMessage(msg, value, out);
        }
    }
    // From a width of 250 on, the tip is offset by 250 units across; a narrower row uses no offset
    // and a different position value. It is set here because the choice depends on the arranged
    // width.
    void OnArranged(const FrArrangedMsg &a) override {
        const bool wide = a.clientWidth >= kWideRow;
        const FrPoint offset{wide ? kWideRow : 0, 0};
        FrSetTipParams(frame, wide ? 3 : 5, 10, &offset);
    }

protected:
    // An unfit row has its own pair of colours, so a selected one can still be told from a
    // selected template that fits.
    uint32_t TextColour() const override {
        if (!m_unfit)
            return TemplatesListRow::TextColour();
        return Selected() ? kTemplatesTextUnfitSelected : kTemplatesTextUnfit;
    }

private:
    // Must run again whenever m_agent changes, since TemplatesTip passes both values of this
    // record to its summary.
    void Tip() {
        const TemplatesTipRecord tip{m_template, m_agent};
        FrSetTip(frame, 0, TemplatesTipProc, &tip, sizeof tip);
    }
    // Not applicable: the agent's test fails, or the file does not read.
    void Check() {
        // Without an agent there is nothing to test against, so the template counts as fit and no
        // file is loaded.
        bool unfit = false;
        if (m_agent) {
            const int32_t kind = AcctCliTemplateGetKind(m_template);
            // Any kind other than skills is loaded and tested as equipment.
            if (kind == kAcctTemplateKindSkills) {
                AcctTemplate t{};
                // The order of the two tests matters: the load fills the record, and the || skips
                // the agent's test when the load fails. An unreadable file therefore ends as unfit
                // without an empty record being examined.
                unfit = !AcctCliTemplateLoadSkills(m_template, &t, nullptr) || !TemplatesCheckSkill(m_agent, &t, nullptr);
            } else {
                AcctEquipmentTemplate t{};
                unfit = !AcctCliTemplateLoadEquipment(m_template, &t, nullptr) ||
                        !TemplatesCheckEquip(m_agent, &t, nullptr, nullptr);
            }
        }
        // With no change there is no redraw and no notification. That matters because each
        // notification makes the list place this row again.
        if (unfit == m_unfit)
            return;
        m_unfit = unfit;
        FrInvalidate(frame);
        // Sent after m_unfit is stored, because the list reacts by comparing this row through
        // Unfit and would otherwise sort by the old value.
        FrNotifyParent(frame, kTemplatesRowNotifyApplicability, m_template, nullptr);
    }

    uint32_t m_template = 0;
    uint32_t m_agent = 0;
    bool m_unfit = false;
    char16_t m_name[kTemplatesPathChars] = {};
};

// The row's object in one message (the order compares thousands of pairs).
const TemplatesListRow *RowOf(HFrame row) {
    // Stays null if the row does not answer the message, and RowAfter checks for that.
    const TemplatesListRow *object = nullptr;
    FrSendMsg(row, kRowMsgObject, 0, &object);
    return object;
}

// Folders before templates, ".." first, fitting templates before the
// others, then the names with their digit runs by value.
uint32_t RowAfter(HFrame x, HFrame y) {
    // Returns 1 when x belongs after y, otherwise 0. The ids alone settle the first two rules, so
    // the row objects are asked for only when two folders or two templates are compared.
    const uint32_t xId = uint32_t(FrGetChildId(x)), yId = uint32_t(FrGetChildId(y));
    if (IsTemplateRow(xId) != IsTemplateRow(yId))
        return IsTemplateRow(xId) ? 1 : 0;
    // Both rows are folders here. If y is ".." and x is not, x goes after it; if x is "..", the
    // answer is 0 whatever y is.
    if (!IsTemplateRow(xId) && (xId == kUpRow || yId == kUpRow))
        return yId == kUpRow && xId != kUpRow ? 1 : 0;
    const TemplatesListRow *xRow = RowOf(x), *yRow = RowOf(y);
    if (!xRow || !yRow)
        return 0;
    // This comes before the names, so an unfit "A" still stands below a fitting "Z".
    if (xRow->Unfit() != yRow->Unfit())
        return xRow->Unfit() ? 1 : 0;
    const char16_t *a = xRow->Name(), *b = yRow->Name();
    // "Build 2" comes before "Build 10", because 2 is less than 10. Equal names give 0 in both
    // directions, so neither is asked to go after the other.
    return StrCompareNumeric(a ? a : u"", b ? b : u"") > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------
class TemplatesList final : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr const char *kProcName = "TemplatesList";
    void OnInitialize() {
        // The frame list is created as the content of the view and not as a direct child of this
        // frame, so it has to be reached through List().
        const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
        if (const HFrame view =
                FrCreate(frame, kViewStyle, kTemplatesListView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr))
            FrPushProc(view, UiCtlPanelProc, 0);
        // Fill takes this order function away while it adds rows and puts it back afterwards.
        // Between fills it stays set, so a single added or changed row can be placed by it.
        if (const HFrame list = List())
            FrSendMsg(list, kListMsgCompare, reinterpret_cast<uintptr_t>(&RowAfter), nullptr);
        if (const HFrame caption = FrCreate(frame, kPartStyle, kTemplatesListCaption, CtlTextProc, 0, nullptr))
            FrSetFont(caption, kCaptionFont);
        FrRegisterMsg(frame, UI_MSG_TEMPLATE_ADDED);
        FrRegisterMsg(frame, UI_MSG_TEMPLATE_REMOVED);
        FrRegisterMsg(frame, UI_MSG_TEMPLATES_LOADED);
    }
    // Requests addressed to this list return true; the three broadcasts return false even after
    // they were acted on.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kTemplatesListMsgPath:
            // The receiver's buffer must hold kTemplatesPathChars characters. The path is given
            // with its leading and trailing backslash.
            if (out)
                StrCopyW(static_cast<char16_t *>(out), m_path, kTemplatesPathChars);
            return true;
        case kTemplatesListMsgSelection:
            if (out)
                *static_cast<TemplatesListSelection *>(out) = Selection();
            return true;
        case kTemplatesListMsgOpen:
            // The answer is optional, but the open is carried out either way.
            if (uint32_t *answer = static_cast<uint32_t *>(out))
                *answer = Open();
            else
                Open();
            return true;
        case kTemplatesListMsgReload:
            Reload();
            return true;
        case kTemplatesListMsgSelect:
            if (const TemplatesListSelection *s = UiArg<kTemplatesListMsgSelect>(value))
                Select(*s);
            return true;
        case kTemplatesListMsgAgent:
            SetAgent(UiArg<kTemplatesListMsgAgent>(value));
            return true;
        case kTemplatesListMsgKind:
            SetKind(UiArg<kTemplatesListMsgKind>(value));
            return true;
        case UI_MSG_TEMPLATE_ADDED:
            Added(UiArg<UI_MSG_TEMPLATE_ADDED>(value));
            return false;
        case UI_MSG_TEMPLATE_REMOVED:
            // Row finds nothing when the removed template is not shown in this folder, so such a
            // removal needs no further test.
            if (const HFrame row = Row(RowOfTemplate(UiArg<UI_MSG_TEMPLATE_REMOVED>(value))))
                FrSendMsg(List(), kListMsgRemoveRow, uint32_t(FrGetChildId(row)), nullptr);
            return false;
        case UI_MSG_TEMPLATES_LOADED:
            // Scans of the other kind are announced here as well and are ignored. For the shown
            // kind this is the second half of Reload: the placeholder fades out and the rows that
            // could not be added then are added now.
            if (m_kind < kTemplateKindNone && UiArg<UI_MSG_TEMPLATES_LOADED>(value) == m_kind) {
                if (const HFrame wait = FrGetChild(frame, kTemplatesListWait))
                    FrFadeAlpha(wait, kFadeDestroy, 1, 0, kFadeSeconds);
                Fill();
            }
            return false;
        default:
            return false;
        }
    }
    // Notifications from the caption and the placeholder are dropped. Those of the view come in
    // two forms: the list's own selection changes, and code 6, which carries a pointer to a record
    // with a single row's notification.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kTemplatesListView)
            return;
        if (n.code == kCtlListNotifySelected) {
            const TemplatesListSelection s = Selection();
            FrNotifyParent(frame, kTemplatesListNotifySelected, reinterpret_cast<uintptr_t>(&s), nullptr);
        } else if (n.code == kCtlListNotifyCleared) {
            // The data is the row that lost the selection. The parent hears of it for templates
            // only and gets the template id: row 11 is reported as 5.
            if (IsTemplateRow(uint32_t(n.data)))
                FrNotifyParent(frame, kTemplatesListNotifyLeft, uint32_t(n.data) >> 1, nullptr);
        } else if (n.code == 6 && n.data) {
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (row->code == kUiRowNotifyDoublePressed) {
                if (IsTemplateRow(row->childId))
                    FrNotifyParent(frame, kTemplatesListNotifyOpened, row->childId, nullptr);
                else
                    Enter(row->childId >> 1);
            } else if (row->code == kTemplatesRowNotifyApplicability) {
                // Only the row whose fit has changed is put in its new place; the rest of the list
                // is not sorted again.
                FrSendMsg(List(), kListMsgPlace, row->childId, nullptr);
            }
        }
    }
    // Space is taken from the top downwards, with half a font height above the caption and half
    // below. With a client height of 300, a font height of 16 and a caption 20 high, the top goes
    // 300, 292, 272, 264, and the view gets the lowest 264 units.
    void OnArranged(const FrArrangedMsg &a) override {
        const float half = FrGetFontHeight(frame) / 2;
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        rect.top -= half;
        FrRectPlace(FrGetChild(frame, kTemplatesListCaption), kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight,
                    &rect, nullptr);
        rect.top -= half;
        const FrPoint at{0, 0};
        // A frame too low for the caption and its margins still gives the view a height of 1, not
        // a negative one.
        const FrSize size{a.clientWidth, std::max(rect.top, 1.0f)};
        FrSetRect(FrGetChild(frame, kTemplatesListView), &at, &size);
        // The placeholder gets exactly the view's rectangle and leaves the caption visible.
        if (const HFrame wait = FrGetChild(frame, kTemplatesListWait))
            FrSetRect(wait, &at, &size);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize caption{0, 0};
        const FrSize whole{m.width, m.height};
        FrMeasure(&caption, FrGetChild(frame, kTemplatesListCaption), &whole);
        // The one font height subtracted equals the two half heights OnArranged puts around the
        // caption. The result stops at 0 when little height is offered.
        const FrSize rest{m.width, std::max(m.height - caption.h - FrGetFontHeight(frame), 0.0f)};
        FrSize list{0, 0};
        FrMeasure(&list, FrGetChild(frame, kTemplatesListView), &rest);
        *m.desired = list;
    }

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kTemplatesListView)); }
    // Returns 0 for an id past the bound, for a missing list and for a row that is not there, so
    // callers can use it as an existence test.
    HFrame Row(uint32_t rowId) const {
        const HFrame list = List();
        return list && rowId <= kLastRowId ? FrGetChild(list, int32_t(rowId)) : 0;
    }
    // The root is the single backslash, so a length of 1 or less means there is no parent folder.
    bool AtRoot() const { return StrLenW(m_path) <= 1; }
    // The store's form of the path: relative, without the leading backslash.
    const char16_t *StorePath() const { return m_path + 1; }

    // Nothing selected is reported as template 0, which is distinct from folder 0, the ".." row.
    // Row 11 gives template 5 and row 10 gives folder 5.
    TemplatesListSelection Selection() const {
        CtlFrameListSelection s{0, 0};
        if (const HFrame list = List())
            FrSendMsg(list, kListMsgSelection, 0, &s);
        if (!s.selected)
            return {0, 1};
        return {s.rowId >> 1, IsTemplateRow(s.rowId) ? 1u : 0u};
    }
    void Select(const TemplatesListSelection &s) {
        const HFrame list = List();
        if (!list)
            return;
        // Two requests mean no selection: template 0, and folder 0 at the root, where no ".." row
        // exists. A row that is not in the list clears the selection too, so an earlier choice
        // does not stay marked.
        const bool clear = s.id == 0 && (s.isTemplate || AtRoot());
        const uint32_t rowId = s.isTemplate ? RowOfTemplate(s.id) : RowOfFolder(s.id);
        if (clear || !Row(rowId))
            FrSendMsg(list, kListMsgClearSelection, 0, nullptr);
        else
            FrSendMsg(list, kListMsgSelect, rowId, nullptr);
    }
    // Returns 1 only if a template is selected, leaving the opening to the caller. A folder is
    // entered at once and answers 0. An empty selection arrives as template 0, so it also answers
    // 0 and is not mistaken for "..".
    uint32_t Open() {
        const TemplatesListSelection s = Selection();
        if (s.isTemplate)
            return s.id ? 1 : 0;
        Enter(s.id);
        return 0;
    }
    // Folder 0 goes up one level; any other id goes to that folder's full path, whatever folder is
    // shown now.
    void Enter(uint32_t folder) {
        if (m_kind >= kTemplateKindNone)
            return;
        if (folder == 0) {
            ASSERTMSG(!AtRoot(), "TemplatesList: \"..\" at the root");
            if (AtRoot())
                return;
            // The trailing backslash goes first, then everything after the last one left. "\A\B\"
            // becomes "\A\B" and then "\A\"; "\A\" becomes "\A" and then "\". The AtRoot test
            // above is needed because the root would lose its only character.
            m_path[StrLenW(m_path) - 1] = 0;
            if (char16_t *cut = StrFindLastCharW(m_path, u'\\'))
                cut[1] = 0;
        } else {
            // The new path is built in a local buffer, so m_path is unchanged if the length test
            // fails. The longest text accepted is kTemplatesPathChars - 2 characters, which leaves
            // room for the closing backslash and the terminator. Folder "A\B" gives "\A\B\".
            char16_t path[kTemplatesPathChars] = u"\\";
            StrAppendW(path, AcctCliTemplateGetFolderName(folder), kTemplatesPathChars);
            // A path that does not fit keeps the list where it is.
            if (StrLenW(path) + 2 > kTemplatesPathChars) {
                LogPrintf(1, "TemplatesList: a folder path past %u characters", kTemplatesPathChars);
                return;
            }
            StrAppendW(path, u"\\", kTemplatesPathChars);
            StrCopyW(m_path, path, kTemplatesPathChars);
        }
        Caption();
        Fill();
        // Id 0 tells the parent that no particular template was left: the whole folder was, and
        // with it whatever was selected.
        FrNotifyParent(frame, kTemplatesListNotifyLeft, 0, nullptr);
    }
    void Caption() {
        const HFrame caption = FrGetChild(frame, kTemplatesListCaption);
        if (m_kind >= kTemplateKindNone) {
            CtlTextSetPlainText(caption, u"");
            return;
        }
        // Twice the usual size, because the folder of the kind and the path inside it are joined
        // here.
        char16_t text[2 * kTemplatesPathChars];
        AcctCliTemplateGetKindFolder(int32_t(m_kind), text);
        StrAppendW(text, m_path, 2 * kTemplatesPathChars);
        CtlTextSetText(caption, TextEncodeIdParams(kTextLiteral, {{7, text}}));
    }
    void Fill() {
        // Calling this too early is a caller's error, but the same conditions are tested again
        // below and simply end the call.
        ASSERTMSG(m_kind < kTemplateKindNone && AcctCliTemplateIsLoaded(int32_t(m_kind)),
                  "TemplatesList: a fill before the kind is scanned");
        const HFrame list = List();
        if (!list || m_kind >= kTemplateKindNone || !AcctCliTemplateIsLoaded(int32_t(m_kind)))
            return;
        CtlFrameListSelection kept{0, 0};
        // A selection still in the list wins. After a Reload the list is already empty, and the
        // row saved in m_keptRow is used in its place.
        FrSendMsg(list, kListMsgSelection, 0, &kept);
        if (!kept.selected && m_keptRow) {
            kept = {1, m_keptRow};
        }
        // The saved row serves one fill only; otherwise a later fill of another folder could
        // select it.
        m_keptRow = 0;
        FrSendMsg(list, kListMsgRemoveAll, 0, nullptr);
        // The rows go in unsorted and are sorted once at the end: a folder
        // of thousands would otherwise walk the list for every row.
        FrSendMsg(list, kListMsgCompare, 0, nullptr);
        // The root has no parent, so it gets no ".." row.
        if (!AtRoot())
            AddFolder(0);
        // The id is both cursor and result: it starts at 0, each successful call moves it to the
        // next folder, and a false return ends the loop. The template loop below works the same
        // way.
        for (uint32_t id = 0; AcctCliTemplateNextFolder(int32_t(m_kind), StorePath(), &id);)
            AddFolder(id);
        for (uint32_t id = 0; AcctCliTemplateNextInFolder(int32_t(m_kind), StorePath(), &id);)
            AddTemplate(id);
        FrSendMsg(list, kListMsgCompare, reinterpret_cast<uintptr_t>(&RowAfter), nullptr);
        // The kept row may not be in the new content, because the folder changed or the template
        // was deleted. The list is then left without a selection.
        if (kept.selected && Row(kept.rowId))
            FrSendMsg(list, kListMsgSelect, kept.rowId, nullptr);
    }
    void AddFolder(uint32_t folder) {
        // A folder whose row id would pass the bound gets no row, because Row could not find it
        // again.
        if (RowOfFolder(folder) <= kLastRowId)
            CtlFrameListAddRow(List(), 0, RowOfFolder(folder), TemplatesFolderRowProc, folder);
    }
    void AddTemplate(uint32_t id) {
        const uint32_t rowId = RowOfTemplate(id);
        // Child ids must be unique in the list, so a second row for the same template is refused.
        ASSERTMSG(!Row(rowId), "TemplatesList: a template row added twice");
        if (rowId > kLastRowId || Row(rowId))
            return;
        // The agent is sent at once because a new row starts with none. If the template does not
        // fit, the row's notification comes back to OnNotifyChild before this call returns.
        if (const HFrame row = CtlFrameListAddRow(List(), 0, rowId, TemplatesFileRowProc, id))
            FrSendMsg(row, kTemplatesRowMsgAgent, m_agent, nullptr);
    }
    // A template saved or renamed into another folder waits for that
    // folder's fill: only one lying directly in this folder gets a row.
    void Added(uint32_t id) {
        // The Row test comes first of all reasons to skip the walk below: a template that already
        // has a row must not be added again.
        if (m_kind >= kTemplateKindNone || AcctCliTemplateGetKind(id) != int32_t(m_kind) || Row(RowOfTemplate(id)))
            return;
        // The store is asked for this folder's templates one by one until the id turns up. If it
        // does not, the template lies elsewhere and nothing is added.
        for (uint32_t at = 0; AcctCliTemplateNextInFolder(int32_t(m_kind), StorePath(), &at);) {
            if (at == id) {
                AddTemplate(id);
                return;
            }
        }
    }
    // The value is stored for rows added later and sent to those already present. Folder rows are
    // skipped, as they depend on no agent.
    void SetAgent(uint32_t agent) {
        m_agent = agent;
        const HFrame list = List();
        for (HFrame row = list ? FrGetRelative(list, kFrRelSiblingFirst, 0) : 0; row;
             row = FrGetRelative(list, kFrRelSiblingNext, row))
            if (IsTemplateRow(uint32_t(FrGetChildId(row))))
                FrSendMsg(row, kTemplatesRowMsgAgent, agent, nullptr);
    }
    void SetKind(uint32_t kind) {
        ASSERTMSG(kind <= kTemplateKindNone, "TemplatesList: a kind above 2");
        // Setting the same kind again keeps the path, the rows and the selection; a new scan needs
        // kTemplatesListMsgReload.
        if (kind > kTemplateKindNone || kind == m_kind)
            return;
        // A placeholder still present was made for the previous kind, so it is destroyed here.
        // Reload would otherwise find it and not create one for the new kind.
        if (const HFrame wait = FrGetChild(frame, kTemplatesListWait))
            FrDestroy(wait);
        m_kind = kind;
        // A path belongs to one kind's folders, so a new kind starts at its root.
        StrCopyW(m_path, u"\\", kTemplatesPathChars);
        if (kind == kTemplateKindNone) {
            // Without a kind there is nothing to scan: the rows go and the caption becomes empty.
            FrSendMsg(List(), kListMsgRemoveAll, 0, nullptr);
            Caption();
            return;
        }
        Reload();
    }
    // Drops the stored templates of the kind and scans them again, in the folder now shown. The
    // rows are added either here or later in the handler of UI_MSG_TEMPLATES_LOADED, depending on
    // when the scan is done.
    void Reload() {
        if (m_kind >= kTemplateKindNone)
            return;
        // The rows go before the store drops what they name; the selection
        // is kept for the fill.
        if (const HFrame list = List()) {
            CtlFrameListSelection kept{0, 0};
            FrSendMsg(list, kListMsgSelection, 0, &kept);
            m_keptRow = kept.selected ? kept.rowId : 0;
            FrSendMsg(list, kListMsgRemoveAll, 0, nullptr);
        }
        AcctCliTemplateClear(int32_t(m_kind));
        AcctCliTemplateLoadAll(int32_t(m_kind));
        Caption();
        // If the store is loaded already, the fill follows at once. Otherwise the placeholder is
        // put up, and one that is still there from an earlier reload is used again.
        if (AcctCliTemplateIsLoaded(int32_t(m_kind))) {
            Fill();
        } else if (!FrGetChild(frame, kTemplatesListWait)) {
            const TemplatesWaitRecord wait{m_kind, 0};
            if (const HFrame box = FrCreate(frame, kWaitStyle, kTemplatesListWait, TemplatesWaitProc,
                                            reinterpret_cast<uintptr_t>(&wait), nullptr))
                FrSetOrder(box, 1);
        }
    }

    // The path starts and ends with a backslash: "\" at the root, "\A\B\" two levels down. AtRoot,
    // StorePath and Enter all rely on this form.
    char16_t m_path[kTemplatesPathChars] = u"\\";
    // Zero means no agent, and the rows then count every template as fit.
    uint32_t m_agent = 0;
    // kTemplateKindNone doubles as the upper bound: any value from it on means that no kind is
    // shown.
    uint32_t m_kind = kTemplateKindNone;
    uint32_t m_keptRow = 0;  // the selection a reload keeps for its fill
};

// ---------------------------------------------------------------------------
// The tip and the placeholder
// ---------------------------------------------------------------------------
class TemplatesTip final : public CUiCtl {
public:
    static constexpr const char *kProcName = "TemplatesTip";
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // The parameter leads to a word, and the word holds the address of the record. If either
        // is null, m_record keeps its zeros and the assertion below reports it.
        if (const auto *r = word ? reinterpret_cast<const TemplatesTipRecord *>(*word) : nullptr)
            m_record = *r;
        ASSERTMSG(m_record.templateId, "TemplatesTip: no template");
    }
    void OnInitialize() {
        FrSetMouseFlags(frame, 0, kAllMouse);
        FrPushProc(frame, UiCtlTipProc, 0);
        // The summary is created without a template and then filled by two messages, with the
        // agent already set when the template arrives.
        if (const HFrame summary = FrCreate(frame, kTipSummaryStyle, 0, TemplatesSummaryProc, 0, nullptr)) {
            FrSendMsg(summary, kTemplatesSummaryMsgAgent, m_record.agent, nullptr);
            FrSendMsg(summary, kTemplatesSummaryMsgTemplate, m_record.templateId, nullptr);
        }
    }
    // The tip is as large as its summary, which is child 0; the tip adds no size of its own here.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize available{m.width, m.height};
        FrMeasure(m.desired, FrGetChild(frame, 0), &available);
    }

private:
    TemplatesTipRecord m_record{};
};

class TemplatesWait final : public CUiCtl {
public:
    static constexpr const char *kProcName = "TemplatesWait";
    // The record is reached through the same two steps as in TemplatesTip. A missing record leaves
    // the kind at 0, which passes the assertion.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        if (const auto *r = word ? reinterpret_cast<const TemplatesWaitRecord *>(*word) : nullptr)
            m_kind = r->kind;
        ASSERTMSG(m_kind <= kTemplateKindEquip, "TemplatesWait: a kind above 1");
    }
    void OnInitialize() { FrPushProc(frame, UiCtlTipProc, 0); }

private:
    uint32_t m_kind = 0;
};

}  // namespace templates_list

uintptr_t TemplatesListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_list::TemplatesList, TemplatesListProc>(msg, value, out);
}

uintptr_t TemplatesFolderRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Runs before the class's own handling and lets the message continue, so the icon list exists
    // by the time a row is created and drawn.
    templates_list::RowClassMessage(msg, &templates_list::g_folderIcons);
    return UiCtlNamedProc<templates_list::TemplatesFolderRow, TemplatesFolderRowProc>(msg, value, out);
}

uintptr_t TemplatesFileRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Each row class holds its own icon list. When the last template row goes, its list is
    // released while the folder rows keep theirs.
    templates_list::RowClassMessage(msg, &templates_list::g_fileIcons);
    return UiCtlNamedProc<templates_list::TemplatesFileRow, TemplatesFileRowProc>(msg, value, out);
}

// Named by TemplatesFileRow::Tip as the procedure of the tip frame.
uintptr_t TemplatesTipProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_list::TemplatesTip, TemplatesTipProc>(msg, value, out);
}

// Named by TemplatesList::Reload for the placeholder, which exists only while a scan is unfinished
// or its fade is running.
uintptr_t TemplatesWaitProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<templates_list::TemplatesWait, TemplatesWaitProc>(msg, value, out);
}
