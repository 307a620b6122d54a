// The skills a store product unlocks: one group a profession under its
// heading, two skills a row with icon and name, sorted by name once every
// name of the group has arrived.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Gr/GrApi.h"
#include "Store/StoreInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiIconApi.h"

// A static text's colour (the text control's message 74).
enum StoreSkillTextMsg : uint32_t { kStoreSkillTextColour = 74 };
VD_UI_PAYLOAD(kStoreSkillTextColour, const uint32_t *)

namespace {

constexpr uint32_t kTitleText = 353;
constexpr uint32_t kTitleColour = 0xFFB8EAFF;  // 184, 234, 255
constexpr uint32_t kTitleOption = 16;
constexpr uint32_t kHeadingFont = 8;
constexpr uint32_t kViewStyle = 0x20300;
constexpr uint32_t kHeadingIconFile = 200559;
constexpr float kHeadingIconSide = 16.0f;
constexpr uint32_t kEliteColour = 0xFF32B9E6;  // 50, 185, 230
constexpr uint32_t kNameColour = 0xFFF0F0F0;   // 240, 240, 240

// The icons' frames: a 256 x 128 texture of five 56 x 56 cells, 0 the
// frame, 2 the mark of an elite skill.
constexpr uint32_t kFrameFile = 104946;
constexpr uint32_t kFrameCells = 5;
// Both are cell indices into the shared frame list. A 256 x 128 image has room for four 56-pixel
// cells across and two down, of which kFrameCells uses five.
constexpr uint32_t kFrameCell = 0, kEliteCell = 2;
constexpr float kIconSide = 32.0f;
// A layer number, not a mask: OnDraw tests bit 1 << 1 = 2 of the layers asked for.
constexpr uint32_t kIconLayer = 1;
constexpr uint32_t kIconTextureFlags = 0x50;

// Either flag alone is enough for Take to pass a skill over.
constexpr uint32_t kExcluded = kConstSkillFlagRestricted | kConstSkillFlagRestricted2;
// Skill 0 is no skill: rows use it to mark an empty half.
constexpr uint32_t kFirstSkill = 1;
constexpr uint32_t kLastSkill = kConstSkillCount - 1;

// The profession headings, by profession number.
constexpr uint32_t kHeadingText[kStoreSkillProfessions] = {57818, 2041,  2042,  2043,  2044, 2045,
                                                           2046,  2047,  2048,  31548, 31549};

// A product's groups: the campaign, the last profession, and whether the
// core skills come first (a campaign pack) or the pack stands alone (a
// profession-wide pack).
struct PackRow {
    uint32_t product;
    uint32_t campaign;
    // Inclusive: 8 gives the groups of professions 0 to 8, nine in all.
    uint32_t lastProfession;
    bool withCore;
};
constexpr PackRow kPacks[] = {
    {27, 1, 6, true},   {28, 2, 8, true},   {29, 3, 10, true},  {49, 0, 6, false},
    {50, 1, 6, false},  {51, 2, 8, false},  {52, 3, 10, false}, {53, 4, 10, false},
};

// Index into m_groups and m_requested, campaign-major. With the eleven professions headed above,
// campaign 2 and profession 8 give 8 + 11 * 2 = 30.
constexpr uint32_t GroupOf(uint32_t campaign, uint32_t profession) {
    return profession + kStoreSkillProfessions * campaign;
}
// The decode key: campaign and profession in the high half, the skill below.
constexpr uint32_t KeyOf(uint32_t campaign, uint32_t profession, uint32_t skill) {
    // The profession must stay below 256 and the skill below 65536, or they spill into the field
    // above. Campaign 2, profession 8, skill 1500 give 0x020805DC, which NameArrived splits up
    // again.
    return (profession + 256 * campaign) * 65536 + skill;
}

void SetTextColour(HFrame text, uint32_t colour) {
    // The message carries the address of the by-value parameter, which is valid only until the
    // send returns.
    if (text)
        FrSendMsg(text, kStoreSkillTextColour, UiWord<kStoreSkillTextColour>(&colour), nullptr);
}

// The shared frame cells, from the row procedure's first use to its last
// frame's end.
struct Rows {
    HFrameImageList frames = nullptr;
};
Rows g_rows;

// One list row of up to two skills. It starts blank and gets its skills from kStoreSkillRowSet;
// names are text children 0 and 1, while icons are drawn by the row itself. Each half has its own
// skill, icon list, cell and loaded mark under the same index.
class StoreSkillRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreSkillRow";

    ~StoreSkillRow() {
        // The row owns its icon lists. The frame cells are shared by all rows, so they are not
        // closed here but at class shutdown.
        for (HFrameImageList &list : m_icons)
            HandleCloseSafe(HandleOf(list));
    }

    void OnInitialize() {
        for (uint32_t i = 0; i < 2; ++i) {
            // The child id is the index of the half, and arranging, measuring and filling look the
            // names up by it.
            const HFrame name = FrCreate(frame, 0x300, i, CtlTextProc, 0, nullptr);
            FrSetMouseFlags(name, 0, 0xFFFFFFFFu);
        }
        FrRegisterMsg(frame, kFrMsgTick);
    }
    // Icons that did not arrive are asked for again each tick.
    void OnTick(const FrTickMsg &) override { RequestIcons(); }
    void OnArranged(const FrArrangedMsg &a) override {
        // For a width of 400 and a font height of 16, half is 200 and gap 8: the names start at 40
        // and 240 and are 160 wide each.
        const float half = (a.right - a.left) / 2;
        const float gap = FrGetFontHeight(frame) / 2;
        for (uint32_t i = 0; i < 2; ++i) {
            const FrPoint at{float(i) * half + kIconSide + gap, 0};
            const FrSize size{std::max(half - kIconSide - gap, 0.0f), a.top - a.bottom};
            FrSetRect(FrGetChild(frame, int32_t(i)), &at, &size);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float gap = FrGetFontHeight(frame) / 2;
        // Must match the width OnArranged gives a name, or a name that wraps is measured for the
        // wrong number of lines.
        const float nameWidth = std::max(m.width / 2 - kIconSide - gap, 0.0f);
        // The least height holds an icon and the gap above it, 32 + 8 = 40 at a font height of 16.
        // A taller name stretches the row.
        float height = kIconSide + gap;
        for (uint32_t i = 0; i < 2; ++i) {
            FrSize name{};
            const FrSize available{nameWidth, m.height};
            FrMeasure(&name, FrGetChild(frame, int32_t(i)), &available);
            height = std::max(height, name.h);
        }
        *m.desired = {m.width, height};
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kIconLayer)))
            return;
        const float gap = FrGetFontHeight(frame) / 2;
        for (uint32_t i = 0; i < 2; ++i) {
            // A half is drawn only with a skill set, its file arrived and its list made. The test
            // on the skill also keeps 0 from reaching Elite below.
            if (!m_skills[i] || !m_loaded[i] || !m_icons[i])
                continue;
            const float x = float(i) * p.width / 2;
            // y grows upwards, so the icon hangs one gap below the row's upper edge: at height 40
            // and gap 8 it spans 0 to 32.
            const float top = p.height - gap;
            const FrQuadRect rect{x, top - kIconSide, x + kIconSide, top};
            FrAddImgListImage(frame, &rect, m_icons[i], m_cells[i], kIconLayer, nullptr);
            // Without the shared cells the bare icon is still shown.
            if (!g_rows.frames)
                continue;
            FrAddImgListImage(frame, &rect, g_rows.frames, kFrameCell, kIconLayer, nullptr);
            if (Elite(m_skills[i]))
                FrAddImgListImage(frame, &rect, g_rows.frames, kEliteCell, kIconLayer, nullptr);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kStoreSkillRowSet)
            return false;
        // The payload is an array of two entries, both of which are read, so an odd last skill
        // must be sent with a zeroed second one.
        const StoreSkillEntry *pair = UiArg<kStoreSkillRowSet>(value);
        if (!pair)
            return true;
        for (uint32_t i = 0; i < 2; ++i) {
            m_skills[i] = pair[i].skill;
            // Only the mark is reset, which makes RequestIcons fetch the new skill's icon. The
            // list and its cell are kept and take the new picture.
            m_loaded[i] = 0;
            const HFrame name = FrGetChild(frame, int32_t(i));
            if (!m_skills[i]) {
                CtlTextSetPlainText(name, u"");
                continue;
            }
            CtlTextSetPlainText(name, pair[i].name);
            SetTextColour(name, Elite(m_skills[i]) ? kEliteColour : kNameColour);
        }
        // Asked for at once, so an icon whose file is already there need not wait for the next
        // tick.
        RequestIcons();
        FrInvalidate(frame);
        return true;
    }

private:
    static bool Elite(uint32_t skill) { return (ConstGetSkill(skill)->flags & kConstSkillFlagElite) != 0; }

    void RequestIcons() {
        for (uint32_t i = 0; i < 2; ++i) {
            // Once both halves are loaded or empty, the call made every tick ends here without
            // asking for a file.
            if (!m_skills[i] || m_loaded[i])
                continue;
            const uint32_t file = UiSkillIconFileId(m_skills[i]);
            if (!StoreFileRequestAndClose(file))
                continue;
            // Set before the texture is made, so a file that yields no texture is not tried again
            // on every tick.
            m_loaded[i] = 1;
            // The icon's list once it has a picture to hold; a file that is
            // there but no picture leaves the cell empty.
            if (!m_icons[i]) {
                m_icons[i] = UiIconListCreate(1, 1);
                m_cells[i] = FrImgListAlloc(m_icons[i]);
            }
            if (const HGrTexture texture = GrTextureCreateFromFile(FileIdName(file).name, kIconTextureFlags)) {
                const GrPoint origin{0, 0};
                FrImgListSetImage(m_icons[i], m_cells[i], texture, &origin, 0, 0);
                // Closes this function's own handle; the picture is drawn from the list's cell
                // from here on.
                HandleClose(HandleOf(texture));
            }
            FrInvalidate(frame);
        }
    }

    uint32_t m_skills[2] = {};
    HFrameImageList m_icons[2] = {};
    uint32_t m_cells[2] = {};
    uint32_t m_loaded[2] = {};
};

// The heading row of one profession: text child 0 beside icon child 1. The profession is the
// creation parameter AddGroup passes, so OnCreate has to store it before OnInitialize picks the
// text.
class StoreSkillHeader : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreSkillHeader";

    void OnCreate(uintptr_t value) override { m_profession = uint32_t(*UiArg<kFrMsgAttached>(value)); }
    void OnInitialize() {
        ASSERT(m_profession < kStoreSkillProfessions);
        // The clamp keeps the index inside the table independently of the assert.
        const uint32_t text = kHeadingText[std::min(m_profession, kStoreSkillProfessions - 1)];
        const HFrame label = FrCreate(frame, 0x300, 0, CtlTextProc, uintptr_t(TextEncodeId(text)), nullptr);
        FrSetFont(label, kHeadingFont);
        const HGrMaterial material = StoreMaterialFromFile(FileIdName(kHeadingIconFile).name, 0);
        const CtlImgImage image{material, {1, 1}, {0, 0}, {kHeadingIconSide, kHeadingIconSide}};
        // The image description is a local passed by address, and the material is closed only
        // after the child has been created from it.
        FrCreate(frame, 0x300, 1, CtlImgProc, reinterpret_cast<uintptr_t>(&image), nullptr);
        HandleCloseSafe(HandleOf(material));
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float inset = FrGetFontHeight(frame) / 2;
        const float w = a.right - a.left, h = a.top - a.bottom;
        const FrPoint iconAt{inset, (h - kHeadingIconSide) / 2};
        const FrSize icon{kHeadingIconSide, kHeadingIconSide};
        FrSetRect(FrGetChild(frame, 1), &iconAt, &icon);
        // With a font height of 16 the inset is 8: the icon starts at 8, the text at 32, and a
        // width of 300 leaves the text 300 - 32 - 8 = 260.
        const FrPoint textAt{2 * inset + kHeadingIconSide, 0};
        const FrSize text{std::max(w - textAt.x - inset, 0.0f), h};
        FrSetRect(FrGetChild(frame, 0), &textAt, &text);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float inset = FrGetFontHeight(frame) / 2;
        FrSize text{};
        // The same text width as in OnArranged: three insets (before the icon, after it, after the
        // text) and the icon's side come off, 300 - 24 - 16 = 260.
        const FrSize available{std::max(m.width - 3 * inset - kHeadingIconSide, 0.0f), m.height};
        FrMeasure(&text, FrGetChild(frame, 0), &available);
        *m.desired = {m.width, std::max(text.h, kHeadingIconSide) + inset};
    }

private:
    uint32_t m_profession = 0;
};

// The panel: title child 1 above view child 0, whose content is the row list. A fill builds
// headings and blank rows at once and asks for the names; each group's rows are filled later, when
// NameArrived finds its last name in.
class StoreSkillList : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreSkillList";

    void OnInitialize() {
        const CtlViewChildDesc content{0x300, CtlFrameListProc, 0};
        FrCreate(frame, kViewStyle, 0, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        const HFrame title = FrCreate(frame, 0x300, 1, CtlTextProc, uintptr_t(TextEncodeId(kTitleText)), nullptr);
        SetTextColour(title, kTitleColour);
        CtlMsg75Set(title, kTitleOption);
        FrSetFont(title, kHeadingFont);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.right - a.left, h = a.top - a.bottom;
        const HFrame title = FrGetChild(frame, 1);
        FrSize size{};
        const FrSize available{w, h};
        // The title is measured first and the view gets what is left: at height 500 and a title of
        // 20, the title sits at y 480 and the view takes 0 to 480.
        FrMeasure(&size, title, &available);
        const FrPoint titleAt{0, std::max(h - size.h, 0.0f)};
        const FrSize titleSize{w, size.h};
        FrSetRect(title, &titleAt, &titleSize);
        const FrPoint viewAt{0, 0};
        const FrSize view{w, std::max(h - size.h, 0.0f)};
        FrSetRect(FrGetChild(frame, 0), &viewAt, &view);
    }
    void OnMeasure(const FrMeasureRecord &m) override { UiMeasureTakeAll(m); }
    // Closing its dialog hides the list: it stays the view's child.
    void OnCloseQuery(uint32_t &veto) override {
        veto = 1;
        FrNotifyParent(frame, kStoreSkillListClosed, 1, nullptr);
    }
    // The slot is the key AddGroup gave with the decode request, so it tells which group and skill
    // the text belongs to.
    void OnTextDecoded(const FrTextDecodedMsg &m) override { NameArrived(m.slot, m.text); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kStoreSkillListFill)
            return false;
        if (const StoreSkillListFill *fill = UiArg<kStoreSkillListFill>(value))
            Fill(fill->index, fill->counts);
        return true;
    }

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, 0)); }

    void Fill(uint32_t product, uint32_t *counts) {
        // counts points to two numbers of the sender: core skills, then the pack's own. They are
        // cleared before the product is looked up, so an unknown product reports 0 and 0 and adds
        // no rows.
        counts[0] = counts[1] = 0;
        CtlMsg70(List());
        // Refill counts rows from 0, so the numbering has to restart with every fill.
        m_nextRow = 0;
        for (uint32_t g = 0; g < kStoreSkillGroups; ++g) {
            ArrayTruncate(&m_groups[g], 0);
            m_requested[g] = 0;
        }
        const PackRow *pack = nullptr;
        for (const PackRow &row : kPacks) {
            if (row.product == product)
                pack = &row;
        }
        if (!pack)
            return;
        // Must run before the groups are added: AddGroup only merges and counts what this walk has
        // collected.
        Take(*pack);
        for (uint32_t p = 0; p <= pack->lastProfession; ++p)
            AddGroup(*pack, p, counts);
    }

    // One walk of the skill table for all the pack's groups, each group
    // taking its skills in id order: for a campaign pack the core skills
    // first (in the group now), the campaign's own behind them (kept aside
    // until the group is added).
    void Take(const PackRow &pack) {
        for (CArray<StoreSkillEntry> &own : m_own)
            ArrayTruncate(&own, 0);
        for (uint32_t s = kFirstSkill; s <= kLastSkill; ++s) {
            const SkillDef *def = ConstGetSkill(s);
            const uint32_t p = def->profession;
            // Profession is checked before it is used as an index into m_own.
            if (def->availability != 1 || p > pack.lastProfession || (def->flags & kExcluded))
                continue;
            StoreSkillEntry entry{};
            entry.skill = s;
            // For product 28 (campaign 2, with core), a core skill of profession 3 goes to group
            // 25, a campaign 2 skill to m_own[3], and a campaign 1 skill nowhere. For product 49
            // the core skills are the pack's own, since its campaign is 0.
            if (def->campaign == pack.campaign)
                ArrayPush(&m_own[p], entry);
            else if (pack.withCore && def->campaign == 0)
                ArrayPush(&m_groups[GroupOf(pack.campaign, p)], entry);
        }
    }

    void AddGroup(const PackRow &pack, uint32_t p, uint32_t *counts) {
        const uint32_t c = pack.campaign;
        const uint32_t g = GroupOf(c, p);
        const HFrame list = List();
        // 1. The heading.
        const uint32_t heading = m_nextRow++;
        CtlFrameListAddRow(list, 0, heading, StoreSkillHeaderProc, p);
        // Marks the group as having rows in the list, so that Refill counts its heading and pairs.
        m_requested[g] = 1;
        // 2. The skills: the core ones (taken already) first, then the pack's.
        CArray<StoreSkillEntry> *group = &m_groups[g];
        // Counted before the merge below, while the group holds nothing but core skills.
        counts[0] += group->Count();
        counts[1] += m_own[p].Count();
        for (const StoreSkillEntry &e : m_own[p])
            ArrayPush(group, e);
        // A hidden heading keeps its row number, and Refill still counts it.
        if (!pack.withCore && group->Count() == 0)
            CtlFrameListShowRow(list, heading, 0);
        // 3. The rows, two skills each.
        const uint32_t n = group->Count();
        // Rounds up: 5 skills make 3 rows, the last half empty, and 0 skills make none. The rows
        // stay blank until the names are in.
        for (uint32_t r = 0; r < (n + 1) / 2; ++r)
            CtlFrameListAddRow(list, 0, m_nextRow++, StoreSkillRowProc, 0);
        // 4. The names.
        for (const StoreSkillEntry &e : *group)
            FrDecodeText(frame, TextEncodeId(ConstGetSkill(e.skill)->nameId), KeyOf(c, p, e.skill));
    }

    void NameArrived(uint32_t key, const char16_t *text) {
        // 0x020805DC gives campaign 2, profession 8 and skill 1500.
        const uint32_t c = key >> 24, p = key >> 16 & 255, s = key & 65535;
        if (c >= kStoreSkillCampaigns || p >= kStoreSkillProfessions)
            return;
        const uint32_t g = GroupOf(c, p);
        CArray<StoreSkillEntry> &group = m_groups[g];
        bool complete = true;
        for (StoreSkillEntry &e : group) {
            if (e.skill == s) {
                // A null text is stored as an empty name and still counts as arrived; otherwise
                // the group would never be complete.
                StrCopyW(e.name, text ? text : u"", kStoreSkillNameChars);
                e.named = 1;
            }
            complete = complete && e.named;
        }
        // An empty group counts as complete after the loop, so it is turned away by its count.
        // That also drops a late name for a group the current fill does not have.
        if (!complete || group.Count() == 0)
            return;
        // Stable, so skills of equal name keep their order. Sorting waits for the whole group
        // because the rows are filled by position.
        std::stable_sort(group.begin(), group.end(), [](const StoreSkillEntry &a, const StoreSkillEntry &b) {
            return StrCompareW(a.name, b.name) < 0;
        });
        Refill(g);
    }

    // The rows of a group that has all its names, found by walking the
    // groups in campaign-major order (a heading, then a row a pair). The
    // other groups' rows stay as they are: a group whose names have not all
    // arrived keeps its rows empty.
    void Refill(uint32_t completed) {
        const HFrame list = List();
        // With groups of 5 and 4 skills, row 0 is a heading, 1 to 3 its pairs, 4 the next heading,
        // and 5 and 6 its pairs. This works because Fill adds one campaign's professions in
        // ascending order, the order of g.
        uint32_t row = 0;
        for (uint32_t g = 0; g < kStoreSkillGroups; ++g) {
            if (!m_requested[g])
                continue;
            ++row;  // the heading
            const CArray<StoreSkillEntry> &group = m_groups[g];
            if (g != completed) {
                row += (group.Count() + 1) / 2;
                continue;
            }
            for (uint32_t i = 0; i < group.Count(); i += 2) {
                // The second entry starts zeroed; with an odd count its skill 0 makes the row
                // blank that half.
                StoreSkillEntry pair[2] = {group[i], {}};
                if (i + 1 < group.Count())
                    pair[1] = group[i + 1];
                if (const HFrame r = FrGetChild(list, int32_t(row)))
                    FrSendMsg(r, kStoreSkillRowSet, UiWord<kStoreSkillRowSet>(pair), nullptr);
                ++row;
            }
            return;
        }
    }

    // Nonzero for the groups that have a heading in the list, even a hidden one.
    uint32_t m_requested[kStoreSkillGroups] = {};
    // The number the next added row gets; headings and skill rows share the one sequence.
    uint32_t m_nextRow = 0;
    CArray<StoreSkillEntry> m_groups[kStoreSkillGroups];
    CArray<StoreSkillEntry> m_own[kStoreSkillProfessions];  // the pack's own skills, by profession
};

}  // namespace

uintptr_t StoreSkillListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreSkillListProc, StoreSkillList::kProcName);
    return UiCtlInstance<StoreSkillList>::Proc(msg, value, out);
}

uintptr_t StoreSkillRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit: {
        FrNameProc(StoreSkillRowProc, StoreSkillRow::kProcName);
        const FrCellSize cell{56, 56}, image{256, 128};
        // The check keeps a list that already exists from being replaced and its handle lost.
        if (!g_rows.frames)
            g_rows.frames = FrImgListCreateGrid(kImgFmtArgb8888, 7, 18, &cell, &image, FileIdName(kFrameFile).name,
                                                kFrameCells);
        break;
    }
    case kFrMsgClassShutdown:
        HandleCloseSafe(HandleOf(g_rows.frames));
        // Cleared so that OnDraw skips the frames and a later class init loads them again.
        g_rows.frames = nullptr;
        break;
    default:
        break;
    }
    return UiCtlInstance<StoreSkillRow>::Proc(msg, value, out);
}

uintptr_t StoreSkillHeaderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreSkillHeaderProc, StoreSkillHeader::kProcName);
    return UiCtlInstance<StoreSkillHeader>::Proc(msg, value, out);
}
