// The skill list's group rows (a header over a list of skill rows) and its
// skill rows (one skill as a large icon, a small icon or a detailed row with
// its figures).
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmSkApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace {
namespace gmctl_sklistgroup {

constexpr uint32_t kChildHeader = 0, kChildRows = 1;
// The group hands this style bit on to its rows, and a row that has it ignores the selected
// message.
constexpr uint32_t kCompact = 0x1000;
constexpr uint32_t kMaxCopies = 0xFFFF;  // copy indices 0..65534 keep row ids below 65536 << 16
constexpr float kIndent = 10;
// The header's height where it measures nothing (no form of its own).
constexpr float kHeaderHeight = 20;

// OnMeasure and OnArranged both take the height from here, so the space asked for matches the
// space used.
float HeaderHeight(HFrame header) {
    FrSize s{};
    FrMeasureUnbounded(&s, header);
    return s.h > 0 ? s.h : kHeaderHeight;
}

// The low half is the skill and the high half the copy: skill 5, copy 2 gives 5 + 131072 = 131077.
uint32_t RowId(uint32_t skill, uint32_t copy) {
    ASSERTMSG(skill < 0x10000 && copy < 0x10000, "GmCtlSkListGroup: a row id past its halves");
    return skill + (copy << 16);
}

// ---------------------------------------------------------------------------
// The grid of the icon modes.
// ---------------------------------------------------------------------------
FrSize CellOf(const CArray<HFrame> *rows) {
    FrSize cell{};
    if (rows->count)
        FrMeasureUnbounded(&cell, rows->data[0]);
    return cell;
}

// A width of 300 with cells of 84 gives 3 columns. A width below one cell, or a cell without
// width, still gives 1, so callers can divide by the result.
uint32_t Columns(float available, float w) {
    const uint32_t c = w > 0 ? uint32_t(std::floor(available / w)) : 1;
    return std::max<uint32_t>(c, 1);
}

void GridMeasure(HFrame, const CArray<HFrame> *rows, const FrMeasureRecord *m) {
    if (!m->desired)
        return;
    if (!rows->count) {
        *m->desired = FrSize{0, 0};
        return;
    }
    const FrSize cell = CellOf(rows);
    const uint32_t columns = Columns(m->width, cell.w);
    // Rounds up: 7 rows in 3 columns make (7 + 2) / 3 = 3 lines, so cells of 84 ask for 252 by
    // 252.
    const uint32_t lines = (rows->count + columns - 1) / columns;
    *m->desired = FrSize{float(columns) * cell.w, float(lines) * cell.h};
}

// Uses the same cell and column rule as GridMeasure, and centres the columns in the width left
// over. Coordinates grow upwards, so the first line hangs from the top edge.
void GridArrange(HFrame, const CArray<HFrame> *rows, const FrArrangedMsg *a) {
    if (!rows->count)
        return;
    const FrSize cell = CellOf(rows);
    const uint32_t columns = Columns(a->clientWidth, cell.w);
    const float margin = (a->clientWidth - float(columns) * cell.w) / 2;
    for (uint32_t i = 0; i < rows->count; ++i) {
        const uint32_t line = i / columns, column = i % columns;
        const FrPoint at{margin + float(column) * cell.w, a->clientHeight - float(line + 1) * cell.h};
        FrSetRect(rows->data[i], &at, &cell);
    }
}

// ---------------------------------------------------------------------------
// Skill row
// ---------------------------------------------------------------------------
enum : uint32_t {
    kRowHighlight = 0,
    kRowImage = 1,
    kRowStatA = 2,
    kRowStatB = 3,
    kRowStatC = 4,
    kRowStatD = 5,
    kRowName = 6,
    kRowTag = 7,
};
constexpr float kDetailedHeight = 26, kStatColumn = 35;

// The card's rule for the fourth statistic: kind 7, 4 or 9, or none (0).
uint32_t FourthStat(const SkillDef &d) {
    if (d.scale3[0] == 0x20000)
        return kGmSkStatKind7;
    if (d.sacrifice)
        return kGmSkStatSacrifice;
    if (d.upkeepValue && (d.flags & 1))
        return kGmSkStatUpkeep;
    return 0;
}

// A row keeps a copy of its item and builds its children only when a view message arrives. Its
// name is decoded separately and can come before or after that. Presses go to the parent as
// notifications, while the selected state comes in through messages 70 and 71 and is kept here, so
// that it can be put back on newly built children.
class CEntry : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkListEntry";
    SkillListItem item{};
    uint32_t agent = 0;
    std::u16string name;
    uint32_t mode = kGmSkViewNone;
    uint32_t selected = 0;

    // The parameter points at a word that holds the item's address. The item is copied, so the row
    // does not depend on the caller's record afterwards. Def relies on the skill being within the
    // checked range.
    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *d = word ? reinterpret_cast<const SkillListItem *>(*word) : nullptr;
        ASSERTMSG(d && d->skill && d->skill < kConstSkillCount, "GmCtlSkListEntry: a row needs a skill");
        item = *d;
    }
    void OnInitialize() {
        // Presses start drags and select; the pointer's presence lights it.
        FrSetMouseFlags(frame, kFrMouseLeft | kFrMouseHover, 0);
        Decode();
        FrRegisterMsg(frame, kFrMsgLanguage);
        Tip();
    }
    const SkillDef &Def() const { return *ConstGetSkill(item.skill); }
    // Decodes into slot 0, the slot OnTextDecoded listens to. A language change runs it again.
    void Decode() { FrDecodeText(frame, TextEncodeId(Def().nameId), 0); }
    void Tip() { GmCtlSkillTip(frame, item.skill, agent ? 0 : 1, agent); }
    void OnLanguage(const FrLanguageMsg &) { Decode(); }
    // The tagged label contains the decoded name, so a label built earlier has to be rebuilt now.
    // The parent hears of it because the name is also what GmCtlSkListCompareRows compares.
    void OnTextDecoded(const FrTextDecodedMsg &t) {
        if (t.slot != 0)
            return;
        name = t.text ? t.text : u"";
        if (mode == kGmSkViewDetailed)
            NameText();
        FrNotifyParent(frame, kGmSkEntryNotifyDecoded, 0, nullptr);
    }

    // Tag A wins if both flags are set; 0 means no tag. The result is a text id.
    uint32_t Tag() const {
        return (item.flags & kGmSkItemTagA) ? 903 : (item.flags & kGmSkItemTagB) ? 904 : 0;
    }
    // A tagged row carries name and tag in one text. A dimmed one shows just the name here,
    // because SetMode gives its tag a child of its own.
    void NameText() {
        const HFrame child = FrGetChild(frame, kRowName);
        if (!child)
            return;
        const TextString plain = TextEncodeId(Def().nameId);
        const uint32_t tag = Tag();
        CtlTextSetText(child, tag && !(item.flags & kGmSkItemDimmed)
                                  ? TextEncodeIdParams(31485, {{7, name.c_str()}, {11, TextEncodeId(tag)}})
                                  : plain);
    }

    HFrame Image() {
        const HFrame image = FrCreate(frame, 0, kRowImage, GmCtlSkImageProc, 0, nullptr);
        if (!image)
            return 0;
        // Cleared mouse flags leave presses and hover to the row itself; the other children get
        // the same treatment.
        FrSetMouseFlags(image, 0, 0xFFFFFFFFu);
        FrSendMsg(image, kGmSkImageWash, GmSkIsAvailableHere(item.skill) ? 0 : 1, nullptr);
        FrSendMsg(image, kGmSkImageGrey, item.flags & kGmSkItemDimmed, nullptr);
        FrSendMsg(image, kGmSkImageSkill, item.skill, nullptr);
        return image;
    }
    void Stat(uint32_t id, uint32_t kind) {
        // The description lives on the stack for this call only, so a pointer to it must not
        // outlive the creation.
        const GmSkStatDesc desc{item.skill, kind};
        if (const HFrame s = FrCreate(frame, 256, id, GmCtlSkStatProc, reinterpret_cast<uintptr_t>(&desc), nullptr))
            FrSetMouseFlags(s, 0, 0xFFFFFFFFu);
    }

    // Throws all children away and builds those of the new view, since icon and detailed rows
    // share little. The same view again costs nothing. Outside this method, children must be
    // fetched by id each time, never kept.
    void SetMode(uint32_t m) {
        ASSERTMSG(m <= kGmSkViewDetailed, "GmCtlSkListEntry: a view mode past 2");
        if (m == mode)
            return;
        mode = m;
        FrDestroyChildren(frame);
        Image();
        if (mode == kGmSkViewDetailed) {
            if (const HFrame h = FrCreate(frame, 0, kRowHighlight, GmCtlSelectionProc, 0, nullptr)) {
                FrSetOrder(h, -1);
                FrSetMouseFlags(h, 0, 0xFFFFFFFFu);
            }
            const SkillDef &d = Def();
            if (const HFrame n = FrCreate(frame, 0x80100, kRowName, CtlTextProc, 0, nullptr)) {
                FrSetFont(n, 0);
                // A skill that is both restricted and elite gets the restricted colour.
                if (d.flags & kConstSkillFlagRestricted2)
                    CtlMsg71Set(n, 0xFFB932E6u);
                else if (d.flags & kConstSkillFlagElite)
                    CtlMsg71Set(n, 0xFFE6B932u);
                NameText();
            }
            // A dimmed row with a tag shows the tag where the figures would be.
            if (Tag() && (item.flags & kGmSkItemDimmed)) {
                if (const HFrame t = FrCreate(frame, 0x88100, kRowTag, CtlTextProc,
                                              reinterpret_cast<uintptr_t>(TextEncodeId(Tag())), nullptr))
                    FrSetFont(t, 2);
            } else {
                // The code is an index and is looked up only below 19; higher codes count as no
                // energy cost. Adrenaline shares the first column and shows only when the energy
                // is zero.
                const int32_t energy = d.energyCode < 19 ? *ConstSkillStatValue(d.energyCode) : 0;
                if (energy)
                    Stat(kRowStatA, kGmSkStatEnergy);
                else if (d.adrenaline)
                    Stat(kRowStatA, kGmSkStatAdrenaline);
                if (d.activation != 0)
                    Stat(kRowStatB, kGmSkStatActivation);
                // 0x7FFFFFFF is handled like zero, so neither gets a recharge figure.
                if (d.recharge != 0 && d.recharge != 0x7FFFFFFF)
                    Stat(kRowStatC, kGmSkStatRecharge);
                if (const uint32_t k = FourthStat(d))
                    Stat(kRowStatD, k);
            }
        }
        // The new children know nothing of the selection, so it is sent to them again. Tip
        // parameters, size and layout also depend on the view.
        Look();
        Anchors();
        FrInvalidateSize(frame);
        FrInvalidateLayout(frame);
    }

    // Icons use one fixed pair of tip parameters. A detailed row chooses by the half of the root
    // frame its centre lies in: with a root 1280 wide, a centre at x 700 takes the first pair and
    // one at 640 the second. OnMoved repeats the choice, as moving can cross the middle.
    void Anchors() {
        if (mode != kGmSkViewDetailed) {
            FrSetTipParams(frame, 12, 3, nullptr);
            return;
        }
        FrPoint centre{}, local{};
        FrSize size{}, root{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        local = FrPoint{size.w / 2, size.h / 2};
        FrMapPoint(&centre, frame, &local, 0);
        FrGetRects(0, nullptr, &root, nullptr, nullptr);
        if (centre.x > root.w / 2)
            FrSetTipParams(frame, 3, 12, nullptr);
        else
            FrSetTipParams(frame, 5, 10, nullptr);
    }
    void OnMoved(const FrMovedMsg &) { Anchors(); }

    // Shows the stored selection on whichever child carries it: the highlight in the detailed
    // view, the image's halo otherwise. Before a view is set there is no child and nothing
    // happens.
    void Look() {
        if (mode == kGmSkViewDetailed) {
            if (const HFrame h = FrGetChild(frame, kRowHighlight))
                FrSendMsg(h, 71, selected, nullptr);
        } else if (const HFrame image = FrGetChild(frame, kRowImage)) {
            FrSendMsg(image, kGmSkImageHalo, selected, nullptr);
        }
    }
    // Splits between highlight and image as Look does, but the hover state is passed on without
    // being stored.
    void OnHover(uintptr_t over) {
        const uint32_t on = over ? 1 : 0;
        if (mode == kGmSkViewDetailed) {
            if (const HFrame h = FrGetChild(frame, kRowHighlight))
                FrSendMsg(h, 70, on, nullptr);
        } else if (const HFrame image = FrGetChild(frame, kRowImage)) {
            FrSendMsg(image, kGmSkImageGlow, on, nullptr);
        }
    }

    // Icons have fixed sizes. A detailed row takes the full width it is offered, and so does a row
    // that has no view yet.
    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        if (mode == kGmSkViewLarge)
            *m.desired = FrSize{84, 84};
        else if (mode == kGmSkViewSmall)
            *m.desired = FrSize{44, 44};
        else
            *m.desired = FrSize{m.width, kDetailedHeight};
    }
    // Takes two corners rather than a size. It accepts a missing child, so callers can pass a
    // lookup straight in, and turns a negative extent into zero when the row is too narrow.
    static void Put(HFrame f, float x0, float y0, float x1, float y1) {
        if (!f)
            return;
        const FrPoint at{x0, y0};
        const FrSize size{std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
        FrSetRect(f, &at, &size);
    }
    // The detailed row is filled from the right, and the name gets what is left. At 300 by 26 the
    // image spans 1 to 25, the figures C, B and A take 263 to 298, 228 to 263 and 193 to 228, and
    // the name runs from 28 to 188.
    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.clientWidth, h = a.clientHeight;
        if (mode != kGmSkViewDetailed) {
            Put(FrGetChild(frame, kRowImage), 2, 2, w - 2, h - 2);
            return;
        }
        Put(FrGetChild(frame, kRowHighlight), 0, 1, w, h);
        const float side = std::max(h - 2, 0.0f);
        Put(FrGetChild(frame, kRowImage), 1, 1, 1 + side, 1 + side);
        float right = w - 2;
        // The tag is as wide as its text, so it is measured first and the name ends before it.
        if (const HFrame tag = FrGetChild(frame, kRowTag)) {
            FrSize t{};
            FrMeasureUnbounded(&t, tag);
            Put(tag, right - t.w, h - 8 - t.h, right, h - 8);
            right -= t.w;
        } else {
            // These three columns are reserved even when a figure is missing, so that figures line
            // up from row to row.
            for (const uint32_t id : {kRowStatC, kRowStatB, kRowStatA}) {
                Put(FrGetChild(frame, id), right - kStatColumn, 0, right, h);
                right -= kStatColumn;
            }
            // The fourth column takes space only if it exists; in the example above the name then
            // ends at 153.
            if (const HFrame d = FrGetChild(frame, kRowStatD)) {
                Put(d, right - kStatColumn, 0, right, h);
                right -= kStatColumn;
            }
        }
        Put(FrGetChild(frame, kRowName), 1 + side + 3, 0, right - 5, h - 8);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case 70:
            selected = 0;
            Look();
            return true;
        case 71:
            // Compact rows swallow the message, so they never look selected.
            if (!FrTestStyle(frame, kCompact)) {
                selected = 1;
                Look();
            }
            return true;
        case kGmSkEntryMsgName:
            // The array is replaced, and its count includes the closing zero.
            if (auto *o = static_cast<CArray<char16_t> *>(out)) {
                ArrayTruncate(o, 0);
                for (char16_t c : name)
                    ArrayPush(o, c);
                ArrayPush(o, u'\0');
            }
            return true;
        case kGmSkEntryMsgItem:
            if (out)
                *static_cast<SkillListItem *>(out) = item;
            return true;
        case kGmSkEntryMsgAgent:
            // The tip was made for the former agent, so it has to be set again.
            if (uint32_t(value) != agent) {
                agent = uint32_t(value);
                Tip();
            }
            return true;
        case kGmSkEntryMsgView:
            SetMode(uint32_t(value));
            return true;
        default:
            return false;
        }
    }

    // Asks for selection first, then for permission to drag, then for the drag size. Each
    // notification can end with this row destroyed, so the frame is held in a local and checked
    // before any member is touched again.
    void OnMouseDown(const FrMouseMsg &m) {
        if (m.button != 0)
            return;
        const HFrame self = frame;
        FrNotifyParent(self, kCtlSelNotifyWanted, 0, nullptr);
        if (!FrIsValid(self))
            return;
        // Stays 0 if nobody answers, so a drag needs an explicit yes.
        uint32_t may = 0;
        FrNotifyParent(self, kGmSkEntryNotifyMayDrag, 0, &may);
        if (!FrIsValid(self) || !may)
            return;
        // The size used when the parent leaves it alone.
        float size[2] = {56, 56};
        FrNotifyParent(self, kGmSkEntryNotifyDragSize, 0, size);
        if (!FrIsValid(self))
            return;
        GmCtlSkListStartDrag(self, item.skill, item.flags, agent, size);
    }
    // Removes the cursor image that GmCtlSkListStartDrag put up.
    void OnDragEnd(const FrDragMsg &) { FrCursorFrameDestroy(); }
};

// ---------------------------------------------------------------------------
// Group row
// ---------------------------------------------------------------------------
class CGroup : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkListGroup";
    uint32_t agent = 0;
    std::u16string header;
    // All rows counted, copies included, so it equals the sum of the numbers in copies.
    uint32_t rowCount = 0;
    uint32_t expanded = 0;
    uint32_t order = 0;
    uint32_t mode = kGmSkViewNone;
    CtlFrameListCompareProc compare = nullptr;
    // The skill last warned about, so that a run of surplus copies of one skill logs a single
    // line.
    uint32_t warnedSkill = 0xFFFFFFFFu;
    // Rows per skill: the copy index the next row of the skill takes.
    std::unordered_map<uint32_t, uint32_t> copies;

    // Follows the same pointer to a pointer as the row's OnCreate. The header is copied; an empty
    // one means the group has no header child at all.
    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *d = word ? reinterpret_cast<const GmSkListGroupDesc *>(*word) : nullptr;
        ASSERTMSG(d, "GmCtlSkListGroup: a group needs its creation record");
        order = d->order;
        if (d->header)
            header = d->header;
        compare = d->compare;
    }
    void OnInitialize() {
        if (!header.empty()) {
            if (const HFrame h = FrCreate(frame, 768, kChildHeader, UiCtlGroupHeaderProc,
                                          reinterpret_cast<uintptr_t>(header.c_str()), nullptr))
                FrSendMsg(h, kUiGroupHeaderMsgSetOpen, expanded, nullptr);
        }
        if (const HFrame rows = FrCreate(frame, 0x8300, kChildRows, CtlFrameListSelProc, 0, nullptr)) {
            FrSendMsg(rows, 84, reinterpret_cast<uintptr_t>(compare), nullptr);
            // A new group starts closed, with its rows hidden until it is told to expand.
            FrShow(rows, expanded);
        }
        HeaderText();
    }
    HFrame Rows() const { return FrGetChild(frame, kChildRows); }
    HFrame Header() const { return FrGetChild(frame, kChildHeader); }
    // The text contains the row count, so it must be sent again after each change of rowCount.
    // Without a header it does nothing.
    void HeaderText() {
        if (const HFrame h = Header())
            FrSendMsg(h, kUiGroupHeaderMsgSetName,
                      reinterpret_cast<uintptr_t>(TextEncodeIdParams(59833, {{10, header.c_str()}, {1, rowCount}})),
                      nullptr);
    }
    uint32_t Count(uint32_t skill) const {
        const auto at = copies.find(skill);
        return at == copies.end() ? 0 : at->second;
    }
    // The new row takes the current count as its copy index, so a skill with n rows has exactly
    // the indices 0 to n - 1. Remove keeps this up by taking the last one.
    void Add(const SkillListItem &item) {
        const uint32_t n = Count(item.skill);
        // The last index handed out is 65534; one more skill copy after that is dropped.
        if (n >= kMaxCopies) {
            // A copy count from the server never sizes the rows.
            if (warnedSkill != item.skill) {
                warnedSkill = item.skill;
                LogPrintf(2, "GmCtlSkListGroup: skill %u already has %u rows; further copies dropped", item.skill, n);
            }
            return;
        }
        const HFrame row = CtlFrameListAddRow(Rows(), FrTestStyle(frame, kCompact) ? kCompact : 0,
                                              RowId(item.skill, n), GmCtlSkListEntryProc,
                                              reinterpret_cast<uintptr_t>(&item));
        // The counts change only once the row exists, so a failed creation leaves them matching
        // the list.
        if (!row)
            return;
        copies[item.skill] = n + 1;
        // A fresh row knows neither agent nor view, so it is brought level with the others here.
        // Without a view yet, SetMode will reach it later.
        FrSendMsg(row, kGmSkEntryMsgAgent, agent, nullptr);
        if (mode != kGmSkViewNone)
            FrSendMsg(row, kGmSkEntryMsgView, mode, nullptr);
        ++rowCount;
        HeaderText();
    }
    void Remove(uint32_t skill) {
        const uint32_t n = Count(skill);
        ASSERTMSG(n > 0 && rowCount > 0, "GmCtlSkListGroup: removing a skill it has no row of");
        if (!n)
            return;
        // The highest copy goes: of three rows with copies 0, 1 and 2 it is 2. Copy 0 therefore
        // exists as long as the skill has any row, which kGmSkGroupMsgSelectSkill builds on.
        FrSendMsg(Rows(), 72, RowId(skill, n - 1), nullptr);
        // Erasing at the last copy keeps the map to skills that have rows; Count reads a missing
        // entry as 0.
        if (n == 1)
            copies.erase(skill);
        else
            copies[skill] = n - 1;
        --rowCount;
        HeaderText();
    }
    template <class F>
    void EachRow(F f) const {
        // The next row is found from the current one after the callback has run, so the callback
        // must not destroy its row.
        const HFrame rows = Rows();
        for (HFrame r = FrGetRelative(rows, kFrRelSiblingFirst, 0); r; r = FrGetRelative(rows, kFrRelSiblingNext, r))
            f(r);
    }
    // Returns a blank item when nothing is selected. Skill 0 tells it apart, because a row cannot
    // be created with that skill.
    SkillListItem Selected() const {
        SkillListItem item{};
        uint32_t id = 0;
        if (CtlFrameListGetSelection(Rows(), &id))
            if (const HFrame row = FrGetChild(Rows(), int32_t(id)))
                FrSendMsg(row, kGmSkEntryMsgItem, 0, &item);
        return item;
    }
    // Both icon views replace the list's arrange and measure procedures with the grid. The
    // detailed view passes null for both, taking the grid off again.
    void SetMode(uint32_t m) {
        mode = m;
        EachRow([&](HFrame r) { FrSendMsg(r, kGmSkEntryMsgView, m, nullptr); });
        const HFrame rows = Rows();
        if (m <= kGmSkViewSmall) {
            FrSendMsg(rows, 82, reinterpret_cast<uintptr_t>(&GridArrange), nullptr);
            FrSendMsg(rows, 83, reinterpret_cast<uintptr_t>(&GridMeasure), nullptr);
        } else {
            FrSendMsg(rows, 82, 0, nullptr);
            FrSendMsg(rows, 83, 0, nullptr);
        }
    }
    // The header's mark, the rows' visibility and the group's size change together, since
    // OnMeasure counts only visible rows.
    void SetExpanded(uint32_t e) {
        if (e == expanded)
            return;
        expanded = e;
        if (const HFrame h = Header())
            FrSendMsg(h, kUiGroupHeaderMsgSetOpen, e, nullptr);
        FrShow(Rows(), e);
        FrInvalidateSize(frame);
        FrInvalidateLayout(frame);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmSkGroupMsgClearSelection:
            FrSendMsg(Rows(), 86, 0, nullptr);
            return true;
        case kGmSkGroupMsgSelectFirst: {
            uint32_t id = 0;
            // An existing selection is left alone, and an empty group does nothing.
            if (!CtlFrameListGetSelection(Rows(), &id))
                if (const HFrame first = FrGetRelative(Rows(), kFrRelSiblingFirst, 0))
                    FrSendMsg(Rows(), 88, uint32_t(FrGetChildId(first)), nullptr);
            return true;
        }
        case kGmSkGroupMsgAdd:
            if (const SkillListItem *item = UiArg<kGmSkGroupMsgAdd>(value))
                Add(*item);
            return true;
        case kGmSkGroupMsgRemove:
            Remove(uint32_t(value));
            return true;
        case kGmSkGroupMsgIsEmpty:
            if (out)
                *static_cast<uint32_t *>(out) = rowCount == 0 ? 1 : 0;
            return true;
        case kGmSkGroupMsgHeaderText:
            if (auto *o = static_cast<CArray<char16_t> *>(out)) {
                // Emptied first, so a group without a header answers with an empty array.
                ArrayTruncate(o, 0);
                if (const HFrame h = Header())
                    FrSendMsg(h, kUiGroupHeaderMsgGetName, 0, o);
            }
            return true;
        case kGmSkGroupMsgSelected:
            if (out)
                *static_cast<SkillListItem *>(out) = Selected();
            return true;
        case kGmSkGroupMsgCount:
            if (out)
                *static_cast<uint32_t *>(out) = Count(uint32_t(value));
            return true;
        case kGmSkGroupMsgCollect:
            // Appends without emptying the array, so one array can gather the items of several
            // groups.
            if (auto *o = static_cast<CArray<SkillListItem> *>(out))
                EachRow([&](HFrame r) {
                    SkillListItem item{};
                    FrSendMsg(r, kGmSkEntryMsgItem, 0, &item);
                    ArrayPush(o, item);
                });
            return true;
        case kGmSkGroupMsgOrder:
            if (out)
                *static_cast<uint32_t *>(out) = order;
            return true;
        case kGmSkGroupMsgSelectSkill:
            // Only the low 16 bits name the skill, and its first copy is chosen. A skill without a
            // row changes nothing and notifies nobody.
            if (FrGetChild(Rows(), int32_t(RowId(uint32_t(value) & 0xFFFF, 0)))) {
                FrSendMsg(Rows(), 88, RowId(uint32_t(value) & 0xFFFF, 0), nullptr);
                // Selecting sends notifications that can destroy the group, hence the check before
                // another one goes out.
                if (FrIsValid(frame))
                    FrNotifyParent(frame, kGmSkGroupNotifySelectMe, 0, nullptr);
            }
            return true;
        case kGmSkGroupMsgAgent:
            if (uint32_t(value) != agent) {
                agent = uint32_t(value);
                EachRow([&](HFrame r) { FrSendMsg(r, kGmSkEntryMsgAgent, agent, nullptr); });
            }
            return true;
        case kGmSkGroupMsgView:
            SetMode(uint32_t(value));
            return true;
        case kGmSkGroupMsgExpanded:
            // Folded to 0 or 1 because SetExpanded compares it with the stored value.
            SetExpanded(uint32_t(value) ? 1 : 0);
            return true;
        default:
            return false;
        }
    }

    // Turns what header and list report into the group's own notifications; anything else is
    // dropped.
    void OnNotifyChild(FrNotifyRecord &n) {
        const HFrame self = frame;
        if (n.childId == kChildHeader) {
            if (n.code == 6)
                FrNotifyParent(self, kGmSkGroupNotifyHeaderClicked, 0, nullptr);
            else if (n.code == 7 && n.data == 0)
                FrNotifyParent(self, kGmSkGroupNotifyHeaderDecoded, 0, nullptr);
            return;
        }
        if (n.childId != kChildRows)
            return;
        if (n.code == kCtlListNotifySelected) {
            // The parent is told first that this group now holds the selection, and only then
            // which row it is. The first call can destroy the group, so the row is read after the
            // check. The item lives on the stack and is valid only during the second call.
            FrNotifyParent(self, kGmSkGroupNotifySelectMe, 0, nullptr);
            if (!FrIsValid(self))
                return;
            SkillListItem item{};
            if (const HFrame row = FrGetChild(Rows(), int32_t(n.data)))
                FrSendMsg(row, kGmSkEntryMsgItem, 0, &item);
            FrNotifyParent(self, kGmSkGroupNotifyRowSelected, reinterpret_cast<uintptr_t>(&item), nullptr);
        } else if (n.code == kCtlListNotifyCleared) {
            FrNotifyParent(self, kGmSkGroupNotifyCleared, 0, nullptr);
        } else if (n.code == kFrNotifyFirstControl) {
            // A row's own notification arrives wrapped in this record. Its out pointer is passed
            // on unchanged, so the parent's answer lands directly in the variable in
            // CEntry::OnMouseDown. A decoded name goes back to the list as message 81 with that
            // row's id.
            const auto *r = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (!r)
                return;
            if (r->code == kGmSkEntryNotifyDragSize)
                FrNotifyParent(self, kGmSkGroupNotifyDragSize, r->data, r->out);
            else if (r->code == kGmSkEntryNotifyMayDrag)
                FrNotifyParent(self, kGmSkGroupNotifyMayDrag, r->data, r->out);
            else if (r->code == kGmSkEntryNotifyDecoded)
                FrSendMsg(Rows(), 81, r->childId, nullptr);
        }
    }

    // Stacks downwards from the top edge in upward coordinates. In 300 by 200 with a header of 20,
    // the header sits at y 180, and rows 100 high go to x 10, y 80 with width 290.
    void OnArranged(const FrArrangedMsg &a) {
        float top = a.clientHeight;
        const HFrame h = Header();
        if (h) {
            const float hh = HeaderHeight(h);
            const FrPoint at{0, top - hh};
            const FrSize size{a.clientWidth, hh};
            FrSetRect(h, &at, &size);
            top -= hh;
        }
        // The rows' own flag, not whether they show: a list in a window
        // that is hidden (a page not yet shown) lays out all the same.
        const HFrame rows = Rows();
        if (rows && FrIsVisible(rows)) {
            const float indent = h ? kIndent : 0;
            // The width less the indent must be the one OnMeasure uses, or the icon grid could
            // break into a different number of lines than was measured.
            const FrSize avail{a.clientWidth - indent, 0};
            FrSize s{};
            FrMeasure(&s, rows, &avail);
            const FrPoint at{indent, top - s.h};
            const FrSize size{std::max(a.clientWidth - indent, 0.0f), s.h};
            FrSetRect(rows, &at, &size);
        }
    }
    // A closed group asks for its header's height alone, and one without a header for none.
    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        float height = 0;
        const HFrame h = Header();
        if (h)
            height += HeaderHeight(h);
        const HFrame rows = Rows();
        if (rows && FrIsVisible(rows)) {
            const FrSize avail{m.width - (h ? kIndent : 0), 0};
            FrSize s{};
            FrMeasure(&s, rows, &avail);
            height += s.h;
        }
        *m.desired = FrSize{m.width, height};
    }
};

}  // namespace gmctl_sklistgroup
}  // namespace

uintptr_t GmCtlSkListEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gmctl_sklistgroup::CEntry>::Proc(msg, value, out);
}

uintptr_t GmCtlSkListGroupProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gmctl_sklistgroup::CGroup>::Proc(msg, value, out);
}

// Reads the names straight from the two instances instead of copying them through
// kGmSkEntryMsgName. A frame that is no skill row compares as not after the other, and a name not
// yet decoded compares as empty.
uint32_t GmCtlSkListCompareRows(HFrame x, HFrame y) {
    // The names in place: a language change compares them once an arrival.
    const auto *a = CtlInstanceOf<gmctl_sklistgroup::CEntry>(x);
    const auto *b = CtlInstanceOf<gmctl_sklistgroup::CEntry>(y);
    if (!a || !b)
        return 0;
    return GmCtlSkListGoesAfter(0, a->name.c_str(), 0, b->name.c_str());
}

// Gives callers outside the row the same choice of fourth figure. The skill must be a valid id,
// since the definition is used without a check.
uint32_t GmCtlSkListFourthStat(uint32_t skill) {
    return gmctl_sklistgroup::FourthStat(*ConstGetSkill(skill));
}

// Gives the cursor an image with the same wash, grey and skill as the row's, held at its centre: a
// size of 56 puts the hot spot at 28, 28. The drag begins even if no cursor frame could be made.
// CEntry::OnDragEnd takes the image down.
void GmCtlSkListStartDrag(HFrame source, uint32_t skill, uint32_t flags, uint32_t agent, const float size[2]) {
    const FrSize s{size[0], size[1]};
    const FrPoint hot{s.w / 2, s.h / 2};
    if (const HFrame cursor = FrCursorFrameCreate(0, GmCtlSkImageProc, 0, &s, &hot)) {
        FrSendMsg(cursor, kGmSkImageWash, GmSkIsAvailableHere(skill) ? 0 : 1, nullptr);
        FrSendMsg(cursor, kGmSkImageGrey, flags & kGmSkItemDimmed, nullptr);
        FrSendMsg(cursor, kGmSkImageSkill, skill, nullptr);
    }
    const uint32_t payload[3] = {skill, agent, 8};
    FrDragBegin(source, 0, 0, 8, payload, sizeof payload);
}
