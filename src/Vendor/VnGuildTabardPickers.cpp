// The guild tabard pickers and the arrow look of their small buttons. Each
// picker owns some words of the design record: it reads them, writes them
// back when asked, chooses them at random, and tells its parent when the
// player changed them.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Color.h"
#include "Client/Guild/GuCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Ctl/GmCtlColorPickApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Vendor/VendorInt.h"
#include "Vendor/VnGuildApi.h"

namespace vn_pickers {

// The arrows' art: ten cells of 21 x 21 cut from a 128 x 64 image, made
// with the first arrow and released with the last.
constexpr uint32_t kArrowFile = 111776;
// At most 6 cells fit across (126 of 128) and 3 down (63 of 64), which is room for 18; kArrowCells
// takes ten of them.
constexpr FrCellSize kArrowCell{21, 21}, kArrowImage{128, 64};
constexpr uint32_t kArrowCells = 10;
HFrameImageList g_arrows = nullptr;

// Shades run from 0 to 15, so 8 is about the middle. It is the shade of new entries and of colour
// words that had to be replaced.
constexpr uint32_t kDefaultShade = 8;
// Indexes into GuildTabard::words. Words 0 to 2 are the background, pattern and emblem colours;
// word 6 has no picker of its own.
constexpr uint32_t kWordPattern = 3, kWordVariant = 4, kWordEmblem = 5, kWordTrim = 6;

constexpr uint32_t kPatternTextStyle = 0x4000, kPatternText = 1028;
constexpr uint32_t kArrowStyle = 0x20000;
constexpr FrFormControlDef kPatternForm[] = {
    {kVnPatternText, 52, 0, 96, 24, 2 | 4 | 8, 0, 0},
    {kVnPatternLeftLarge, 0, 2, 21, 21, 2 | 8, 0, 0},
    {kVnPatternLeft, 24, 2, 21, 21, 2 | 8, 0, 0},
    {kVnPatternRight, 155, 2, 21, 21, 4 | 8, 0, 0},
    {kVnPatternRightLarge, 179, 2, 21, 21, 4 | 8, 0, 0},
};

// A packed colour fits in a byte: 16 hues times 16 shades make 256 values. A larger word, say 300,
// becomes hue 0 at the default shade. The flag is only ever set here, not cleared, so one flag can
// gather the result of several words.
uint32_t Packed(uint32_t word, bool *bad) {
    if (word < 256)
        return word;
    *bad = true;
    return ConstTabardColorPack({0, kDefaultShade});
}

// The counterpart of Packed for plain indexes: with a count of 10, 9 passes and 10 becomes 0 with
// the flag set. The caller must start the flag at false.
uint32_t Below(uint32_t word, uint32_t count, bool *bad) {
    if (word < count)
        return word;
    *bad = true;
    return 0;
}

// The own guild's word 6, or 0.
uint32_t OwnTrim() {
    const GuildEmblem *emblem = GuCliGuildGetEmblem(GuCliGetOwnGuildId());
    return emblem ? emblem->trim : 0;
}

// Two indexes that step like a two-digit number: variant is the low digit and pattern the high
// one. The names cross over in the tables: pattern (word 3) is limited by ConstTabardShapeCount
// and variant (word 4) by ConstTabardPatternCount.
class Pattern : public CCtl {
public:
    static constexpr const char *kProcName = "VnGuildTabardPattern";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // The design is read here and not kept, since this picker has no child that displays the
        // indexes. Without one both stay 0.
        if (const auto *design = word ? reinterpret_cast<const GuildTabard *>(*word) : nullptr)
            Read(*design);
    }

    void OnInitialize() {
        FrCreate(frame, kPatternTextStyle, kVnPatternText, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kPatternText)), u"TxtPattern");
        // The flags choose the art in VnArrowButtonCell. In the order listed, 1, 0, 2 and 4 give
        // the resting cells 0, 2, 4 and 6.
        const struct {
            uint32_t id, flags;
            const char16_t *name;
        } arrows[] = {{kVnPatternLeftLarge, 1, u"BtnLeftLarge"},
                      {kVnPatternLeft, 0, u"BtnLeft"},
                      {kVnPatternRight, 2, u"BtnRight"},
                      {kVnPatternRightLarge, 4, u"BtnRightLarge"}};
        for (const auto &a : arrows) {
            const HFrame button = FrCreate(frame, kArrowStyle, a.id, UiCtlBtnProc, 0, a.name);
            // The art procedure goes on top of the ordinary button, so clicks are still the
            // button's business while the drawing is replaced. The flags come back to it through
            // msg->procData.
            FrPushProc(button, VnArrowButtonArt, a.flags);
        }
        VnBindTemplate(frame, u"VnGuldTabardPattern", {200, 24}, 5, kPatternForm);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        // A range test on the ids: the four arrows must stay consecutive from left-large to
        // right-large, and the text's id must lie outside them.
        if (n.code != kCtlNotifyClicked || n.childId < kVnPatternLeftLarge || n.childId > kVnPatternRightLarge)
            return;
        // The step comes before the notice, because the parent may answer the notice by asking for
        // the words straight away.
        Step(n.childId);
        FrNotifyParent(frame, kVnPickerNotifyChanged, 0, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnPickerMsgRandom:
            // Both counts must be above zero, or the remainder is undefined.
            pattern = RandomGet() % ConstTabardShapeCount();
            variant = RandomGet() % ConstTabardPatternCount();
            return true;
        case kVnPickerMsgWrite:
            if (auto *design = static_cast<GuildTabard *>(out)) {
                design->words[kWordPattern] = pattern;
                design->words[kWordVariant] = variant;
                // The trim cannot be edited, so this picker fills it in from the guild's present
                // emblem. Otherwise a design made from nothing would carry 0 there and differ from
                // the guild's own even when all the picked words match.
                design->words[kWordTrim] = OwnTrim();
            }
            return true;
        case kVnPickerMsgRead:
            if (const GuildTabard *design = UiArg<kVnPickerMsgRead>(value))
                Read(*design);
            return true;
        default:
            return false;
        }
    }

    void Step(uint32_t button) {
        switch (button) {
        case kVnPatternLeftLarge:
            Back();
            break;
        case kVnPatternLeft:
            // Stepping below the first variant borrows from the pattern. With 4 variants, variant
            // 0 is set to 4, the pattern goes back one, and the shared decrement below leaves 3,
            // the last variant of the previous pattern.
            if (variant == 0) {
                variant = ConstTabardPatternCount();
                Back();
            }
            --variant;
            break;
        case kVnPatternRight:
            // The carry in the other direction: with 4 variants, 3 becomes 4, wraps to 0 and moves
            // the pattern on. The equality test is enough because variant stays below the count
            // between steps.
            if (++variant == ConstTabardPatternCount()) {
                variant = 0;
                Forward();
            }
            break;
        case kVnPatternRightLarge:
            Forward();
            break;
        default:
            break;
        }
    }

    uint32_t pattern = 0;
    uint32_t variant = 0;

private:
    // The zero test comes before the subtraction because the index is unsigned and would wrap to a
    // huge value.
    void Back() { pattern = pattern == 0 ? ConstTabardShapeCount() - 1 : pattern - 1; }
    void Forward() { pattern = pattern + 1 >= ConstTabardShapeCount() ? 0 : pattern + 1; }
    // The words are checked where the design is made; a stray one still
    // stays within the steps.
    void Read(const GuildTabard &design) {
        // Below needs a flag to write to; the result is dropped, and a stray word simply shows as
        // index 0.
        bool bad = false;
        pattern = Below(design.words[kWordPattern], ConstTabardShapeCount(), &bad);
        variant = Below(design.words[kWordVariant], ConstTabardPatternCount(), &bad);
    }
};

constexpr uint32_t kTargetStyle = 0x40000, kEmblemTargetStyle = 0xc0000;
// These two tables, like the entries array, are indexed by the target button's child id. The
// background, emblem and pattern buttons must therefore keep the ids 0, 1 and 2.
constexpr uint32_t kTargetText[3] = {1030, 1029, 1031};
constexpr const char16_t *kTargetName[3] = {u"BtnBackground", u"BtnEmblem", u"BtnPattern"};
// Entry e is design word kEntryWord[e].
constexpr uint32_t kEntryWord[3] = {0, 2, 1};
constexpr uint32_t kShades = 16, kColours = 16, kPaletteRows = 4;
constexpr FrFormControlDef kColorForm[] = {
    {kVnColorBtnBackground, 0, 0, 96, 24, 2 | 8, 0, 0},
    {kVnColorBtnEmblem, 100, 0, 96, 24, 2 | 8, 0, 0},
    {kVnColorBtnPattern, 200, 0, 96, 24, 2 | 8, 0, 0},
    {kVnColorPick, 0, 28, 296, 80, 2 | 4 | 8, 0, 0},
    {kVnColorBrightness, 0, 112, 296, 20, 2 | 4 | 8, 0, 0},
};

// Edits three colours with one palette and one slider. The entries hold the hue and shade of each
// target, and target says which entry the two controls show and change. Moving to another target
// only redisplays; nothing in the entries changes.
class Color : public CCtl {
public:
    static constexpr const char *kProcName = "VnGuildTabardColor";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // Kept until OnInitialize, so the creator's record must live that long.
        m_design = word ? reinterpret_cast<const GuildTabard *>(*word) : nullptr;
        for (TabardColor &e : entries)
            e = {0, kDefaultShade};
    }

    void OnInitialize() {
        for (uint32_t t : {kVnColorBtnEmblem, kVnColorBtnBackground, kVnColorBtnPattern})
            FrCreate(frame, t == kVnColorBtnEmblem ? kEmblemTargetStyle : kTargetStyle, t, UiCtlBtnProc,
                     reinterpret_cast<uintptr_t>(TextEncodeId(kTargetText[t])), kTargetName[t]);
        // The palette: the 16 colours at the middle brightness, in four
        // rows of the tabard colour table, until the target's are shown.
        uint32_t colours[kColours];
        // One swatch for each hue, so a swatch's position in the palette is the hue it stands for.
        // OnNotifyChild relies on that when it stores the selected index as the hue.
        for (uint32_t i = 0; i < kColours; ++i)
            colours[i] = ConstTabardColorPack({i, kDefaultShade});
        const ColorPickSetup palette{colours, kColorPickTabard, 0, kColours, kPaletteRows, -1};
        FrCreate(frame, 0, kVnColorPick, ColorPickProc, reinterpret_cast<uintptr_t>(&palette), u"ColorPick");
        const CtlSliderRange range{0, int32_t(kShades - 1)};
        FrCreate(frame, 0, kVnColorBrightness, UiCtlSliderSkinProc, reinterpret_cast<uintptr_t>(&range),
                 u"Brightness");
        VnBindTemplate(frame, u"VnGuildTabardColor", {296, 132}, 5, kColorForm);
        // Replaces the default entries before anything is shown. ShowTarget has to come after all
        // the creates, because it addresses the buttons, the slider and the palette as children.
        if (m_design)
            Read(*m_design);
        // The design belongs to the creator; from here on the entries are this picker's own copy.
        m_design = nullptr;
        ShowTarget();
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        // The target buttons have the lowest ids, 0 to 2, so the upper bound alone singles them
        // out, and the id can be used directly as the entry index.
        if (n.childId <= kVnColorBtnPattern) {
            if (n.code == kCtlNotifyClicked) {
                target = n.childId;
                ShowTarget();
            }
        } else if (n.childId == kVnColorBrightness) {
            if (n.code == 7 || n.code == 8) {
                const uint32_t shade = uint32_t(n.data);
                // The cast turns a negative value into a large one, which the upper bound rejects.
                // A report of the shade already held is ignored, so it causes neither a rebuild
                // nor a change notice.
                if (shade < kShades && shade != entries[target].shade) {
                    entries[target].shade = shade;
                    // Each swatch is drawn at the target's shade, so a new shade changes all 16.
                    // The slider already stands at the value and needs no update, which is why
                    // this is not ShowTarget.
                    Rebuild();
                    FrNotifyParent(frame, kVnPickerNotifyChanged, 0, nullptr);
                }
            }
        } else if (n.childId == kVnColorPick && n.code == kColorPickNotifySelected && n.data < kColours) {
            // The swatches depend on the shade and not on the chosen hue, so storing the hue needs
            // no rebuild.
            entries[target].hue = uint32_t(n.data);
            FrNotifyParent(frame, kVnPickerNotifyChanged, 0, nullptr);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnPickerMsgRandom:
            for (TabardColor &e : entries) {
                // The mask gives 0 to 15, which covers exactly 16 shades and 16 hues. It is
                // written out as a number, so a change of kShades or kColours has to be made here
                // too.
                e.shade = RandomGet() & 15;
                e.hue = RandomGet() & 15;
            }
            ShowTarget();
            return true;
        case kVnPickerMsgWrite: {
            ASSERTMSG(out, "VnGuildTabardColor: no design to write");
            // Writes words 0, 1 and 2 and leaves the others alone, so the pickers can fill the
            // same design in any order.
            if (auto *design = static_cast<GuildTabard *>(out))
                for (uint32_t e = 0; e < 3; ++e)
                    design->words[kEntryWord[e]] = ConstTabardColorPack(entries[e]);
            return true;
        }
        case kVnPickerMsgRead:
            if (const GuildTabard *design = UiArg<kVnPickerMsgRead>(value)) {
                Read(*design);
                ShowTarget();
            }
            return true;
        default:
            return false;
        }
    }

    TabardColor entries[3] = {};
    uint32_t target = kVnColorBtnEmblem;

private:
    void Read(const GuildTabard &design) {
        for (uint32_t e = 0; e < 3; ++e) {
            bool bad = false;
            // A stray word is shown as hue 0 at shade 8. The flag is not used, as the picker has
            // nobody to report it to.
            entries[e] = ConstTabardColorUnpack(Packed(design.words[kEntryWord[e]], &bad));
        }
    }
    // The target's button checked, its brightness on the slider and its
    // colour selected in the palette.
    void ShowTarget() {
        // Sets all three buttons, not just the new one, so that the previous target's check is
        // taken away.
        for (uint32_t t = 0; t < 3; ++t)
            CtlMsg71Set(FrGetChild(frame, t), t == target ? 1 : 0);
        CtlSliderSetValue(FrGetChild(frame, kVnColorBrightness), int32_t(entries[target].shade));
        Rebuild();
    }
    void Rebuild() {
        uint32_t colours[kColours];
        for (uint32_t i = 0; i < kColours; ++i)
            colours[i] = ConstTabardColorPack({i, entries[target].shade});
        // Both the array and this record are locals, so their addresses are valid only while the
        // message is being sent. The hue doubles as the index of the swatch to select.
        const ColorPickColors p{colours, int32_t(entries[target].hue)};
        FrSendMsg(FrGetChild(frame, kVnColorPick), kColorPickMsgColors, UiWord<kColorPickMsgColors>(&p), nullptr);
    }

    const GuildTabard *m_design = nullptr;
};

// The emblem cells' art: three cells of 64 x 64 from a 256 x 64 image
// (0 the frame, 1 the selection, 2 the base), and the shared list the
// emblems' textures are put in, two layers of 64 x 64 cells; both made
// with the first cell and released with the last.
constexpr uint32_t kEmblemArtFile = 61201;
// The image has room for four cells of 64 across; kEmblemArtCells uses three.
constexpr FrCellSize kEmblemCell{64, 64}, kEmblemArtImage{256, 64};
constexpr uint32_t kEmblemArtCells = 3;
constexpr uint32_t kArtFrame = 0, kArtSelected = 1, kArtBase = 2;
constexpr uint32_t kEmblemTextureFlags = 0x50;
// One fixed tint for the art in every cell. The cells show the emblem's shape and do not follow
// the emblem colour chosen in the colour picker.
constexpr TabardColor kEmblemTint{15, 15};
// Serves two purposes: an EmblemCell without a place in the shared list, and an Emblem picker that
// has not selected anything yet.
constexpr uint32_t kNoCell = ~0u;
HFrameImageList g_emblemArt = nullptr, g_emblemCells = nullptr;

constexpr uint32_t kViewStyle = 0xa000;
constexpr uint32_t kScrollTimer = 1;
constexpr float kScrollSeconds = 0.1f;
// The code a cell sends to its list. The list's own forwarding code, kListForwardedCell, has the
// same value but belongs to the outer notice, so the two must be tested at their own level.
constexpr uint32_t kNotifyCellPressed = 6;

// One selectable emblem. It owns a texture and a place in the shared list g_emblemCells, and gives
// both back in its destructor. It does not select itself: a press goes to the parent, and the
// picker answers with the selected message.
class EmblemCell : public CCtl {
public:
    static constexpr const char *kProcName = "VnGuildTabardEmblemCell";

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // Here the word is the emblem number itself and not an address, unlike in the pickers.
        emblem = word ? uint32_t(*word) : 0;
    }

    void OnInitialize() {
        const uint32_t file = ConstTabardGetEmblemFile(emblem);
        ASSERTMSG(file, "VnGuildTabardEmblemCell: an emblem without its file");
        // The place is taken before the file is known, so a cell that stops early below still
        // holds one, and the destructor must release it without asking for a texture.
        if (g_emblemCells)
            cell = FrImgListAlloc(g_emblemCells);
        if (!file)
            return;
        texture = GrTextureCreateFromFile(FileIdName(file).name, kEmblemTextureFlags);
        if (!texture)
            return;
        GrTextureRemoveLevel(texture, 1);
        ColorShift shift{};
        ConstTabardColorGetShift(kEmblemTint, &shift);
        GrTextureAdjustColors(texture, shift.brightness, shift.contrast, shift.hue, shift.saturation, shift.value);
        const GrPoint origin{0, 0};
        // The place in the list is only filled after the tint has been applied to the texture.
        if (g_emblemCells && cell != kNoCell)
            FrImgListSetImage(g_emblemCells, cell, texture, &origin, 0, 0);
    }

    ~EmblemCell() {
        if (texture)
            HandleClose(HandleOf(texture));
        texture = nullptr;
        // The list may already have been closed at class shutdown, which sets the global to null;
        // the test keeps a late cell from using it.
        if (g_emblemCells && cell != kNoCell)
            FrImgListFree(g_emblemCells, cell);
        cell = kNoCell;
    }

    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & 1))
            return;
        // The lists hold their cells upside down: drawn flipped.
        const FrQuadRect q{0, p.height, p.width, 0};
        // Added from the back to the front: base, emblem, selection mark, frame. A list that was
        // not made just leaves its part out.
        if (g_emblemArt)
            FrAddImgListImage(frame, &q, g_emblemArt, kArtBase, 0, nullptr);
        if (g_emblemCells && cell != kNoCell)
            FrAddImgListImage(frame, &q, g_emblemCells, cell, 0, nullptr);
        if (g_emblemArt && selected)
            FrAddImgListImage(frame, &q, g_emblemArt, kArtSelected, 0, nullptr);
        if (g_emblemArt)
            FrAddImgListImage(frame, &q, g_emblemArt, kArtFrame, 0, nullptr);
    }

    void OnMouseDown(const FrMouseMsg &m) {
        // Button 0 alone counts. The emblem number travels as the notice's data and tells the
        // picker which cell was pressed.
        if (m.button == 0)
            FrNotifyParent(frame, kNotifyCellPressed, emblem, nullptr);
    }

    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = {float(kEmblemCell.width), float(kEmblemCell.height)};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kVnEmblemCellMsgSelected) {
            const uint32_t on = UiArg<kVnEmblemCellMsgSelected>(value) ? 1 : 0;
            // Redraws only on a real change, so repeating the message costs nothing.
            if (on != selected) {
                selected = on;
                FrInvalidate(frame);
            }
            return true;
        }
        return false;
    }

    uint32_t emblem = 0;
    uint32_t selected = 0;
    uint32_t cell = kNoCell;
    HGrTexture texture = nullptr;
};

// Two rows: the first half of the cells in the first, the rest in the
// second, each row one cell after the other.
void ArrangeRows(HFrame, const CArray<HFrame> *rows, const FrArrangedMsg *a) {
    // Integer division puts the odd cell in the second row: 7 cells split into 3 and 4.
    // MeasureRows must split the same way, or the measured size will not fit the arrangement.
    const uint32_t half = rows->count / 2;
    // The heights are counted from the bottom, so the first row starts at the top edge. With a
    // client height of 128 and cells of 64, the first row lies at y 64 and the second at y 0.
    float x = 0, y = a->clientHeight;
    float rowHeight = 0;
    for (uint32_t i = 0; i < rows->count; ++i) {
        // With a single cell half is 0 and this branch runs at once, but rowHeight is still 0, so
        // the cell stays at the top.
        if (i == half) {
            x = 0;
            y -= rowHeight;
        }
        FrSize size{};
        const FrSize avail{a->clientWidth, a->clientHeight};
        FrMeasure(&size, (*rows)[i], &avail);
        // The first cell sets the height of its whole row; this relies on all cells being equally
        // high, as the emblem cells are.
        if (i == 0)
            rowHeight = size.h;
        const FrPoint at{x, y - size.h};
        FrSetRect((*rows)[i], &at, &size);
        x += size.w;
    }
}

// Asks for the width of the wider row and the sum of both row heights. Seven cells of 64 x 64 give
// rows of 192 and 256, so the result is 256 x 128.
void MeasureRows(HFrame, const CArray<HFrame> *rows, const FrMeasureRecord *m) {
    if (!m->desired)
        return;
    const uint32_t half = rows->count / 2;
    float widths[2] = {}, heights[2] = {};
    for (uint32_t i = 0; i < rows->count; ++i) {
        FrSize size{};
        const FrSize avail{m->width, m->height};
        FrMeasure(&size, (*rows)[i], &avail);
        const uint32_t r = i < half ? 0 : 1;
        widths[r] += size.w;
        heights[r] = std::max(heights[r], size.h);
    }
    *m->desired = {std::max(widths[0], widths[1]), heights[0] + heights[1]};
}

// Shows the emblems in a scrolling view around a two-row list and keeps the selected number. Each
// cell's child id in the list is its emblem number, which is how Select and ScrollToSelected find
// it.
class Emblem : public CCtl {
public:
    static constexpr const char *kProcName = "VnGuildTabardEmblem";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // The word is needed only once the cells exist, so the pointer waits for OnInitialize and
        // the record must live until then.
        m_design = word ? reinterpret_cast<const GuildTabard *>(*word) : nullptr;
    }

    void OnInitialize() {
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        const HFrame view =
            FrCreate(frame, kViewStyle, kVnEmblemView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"Emblems");
        const HFrame list = CtlViewGetContent(view);
        // The casts hide both signatures from the compiler. If the parameters of ArrangeRows or
        // MeasureRows change, nothing warns that the list still calls them the old way.
        FrSendMsg(list, 82, reinterpret_cast<uintptr_t>(&ArrangeRows), nullptr);
        FrSendMsg(list, 83, reinterpret_cast<uintptr_t>(&MeasureRows), nullptr);
        // Every emblem a design can hold has its cell.
        for (uint32_t e = 0; e < ConstTabardEmblemCount(); ++e)
            CtlFrameListAddRow(list, 0, e, VnGuildTabardEmblemCell, e);
        const FrFormControlDef form[] = {{kVnEmblemView, 0, 0, 400, 136, 2 | 4 | 8 | 1, 0, 0}};
        VnBindTemplate(frame, u"VnGuildTabardEmblem", {400, 136}, 1, form);
        // The member starts at 0, and Select returns at once for a number already selected.
        // Without this line, starting with emblem 0 would leave its cell unmarked.
        selected = kNoCell;
        Select(m_design ? Below(m_design->words[kWordEmblem], ConstTabardEmblemCount(), &m_bad) : 0);
        m_design = nullptr;
        // The cells have no usable positions yet, so the first scroll is left to OnTimer, which
        // tries again every 0.1 seconds until the content has a size.
        FrSetTimer(frame, kScrollTimer, kScrollSeconds);
    }

    void OnTimer(uintptr_t) {
        const HFrame view = FrGetChild(frame, kVnEmblemView);
        FrSize size{};
        FrGetRects(CtlViewGetContent(view), nullptr, &size, nullptr, nullptr);
        // Until the view has been laid out there is nothing to scroll.
        if (size.w <= 0 || size.h <= 0) {
            FrSetTimer(frame, kScrollTimer, kScrollSeconds);
            return;
        }
        // The scroll to the starting emblem is wanted once; a timer left running would keep
        // pulling the view back from where the player scrolled it.
        FrKillTimer(frame, kScrollTimer);
        ScrollToSelected();
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        // A press arrives wrapped twice: the view forwards the list's notice, whose data points to
        // the row record, and that record carries the cell's code and emblem number.
        if (n.childId != kVnEmblemView || n.code != kListForwardedCell)
            return;
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        if (!row || row->code != kNotifyCellPressed)
            return;
        const uint32_t e = uint32_t(row->data);
        ASSERTMSG(e < ConstTabardEmblemCount(), "VnGuildTabardEmblem: no such emblem");
        if (e >= ConstTabardEmblemCount())
            return;
        // Selected before the parent hears of it, so a write request made in answer gets the new
        // number. Pressing the emblem already selected changes nothing here but still sends the
        // notice.
        Select(e);
        FrNotifyParent(frame, kVnPickerNotifyChanged, 0, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnPickerMsgRandom: {
            const uint32_t count = ConstTabardEmblemCount();
            uint32_t e = RandomGet() % count;
            // Makes a random draw visibly change the emblem. With 10 emblems and 9 selected,
            // drawing 9 gives 0. With a single emblem the result is that emblem again.
            if (e == selected)
                e = (e + 1) % count;
            Select(e);
            ScrollToSelected();
            return true;
        }
        case kVnPickerMsgWrite:
            if (auto *design = static_cast<GuildTabard *>(out))
                design->words[kWordEmblem] = selected;
            return true;
        case kVnPickerMsgRead:
            if (const GuildTabard *design = UiArg<kVnPickerMsgRead>(value)) {
                // The flag only satisfies Below; a number past the last emblem selects emblem 0.
                Select(Below(design->words[kWordEmblem], ConstTabardEmblemCount(), &m_bad));
                ScrollToSelected();
            }
            return true;
        default:
            return false;
        }
    }

    uint32_t selected = 0;

private:
    static constexpr uint32_t kListForwardedCell = 6;

    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kVnEmblemView)); }

    void Select(uint32_t e) {
        if (e == selected)
            return;
        // The old cell is looked up through selected, so the member may change only after both
        // messages are sent.
        if (const HFrame old = FrGetChild(List(), int32_t(selected)))
            FrSendMsg(old, kVnEmblemCellMsgSelected, UiWord<kVnEmblemCellMsgSelected>(0), nullptr);
        if (const HFrame now = FrGetChild(List(), int32_t(e)))
            FrSendMsg(now, kVnEmblemCellMsgSelected, UiWord<kVnEmblemCellMsgSelected>(1), nullptr);
        selected = e;
    }

    void ScrollToSelected() {
        const HFrame cell = FrGetChild(List(), int32_t(selected));
        if (!cell)
            return;
        FrPoint at{};
        FrSize size{};
        FrGetRects(cell, &at, &size, nullptr, nullptr);
        // The view wants corners and not a size: a cell at x 128 with width 64 spans 128 to 192.
        const FrRectF r{at.x, at.y, at.x + size.w, at.y + size.h};
        CtlViewEnsureVisible(FrGetChild(frame, kVnEmblemView), &r);
    }

    const GuildTabard *m_design = nullptr;
    bool m_bad = false;
};

}  // namespace vn_pickers

// Turns the guild client's record into words that the pickers can hold. Colours must be below 256
// and indexes below their table's count; the trim is copied unchecked. With 100 emblems, picture
// 500 becomes 0 and adjusted, when given, is set to 1.
GuildTabard VnTabardFromEmblem(const GuildEmblem &emblem, uint32_t *adjusted) {
    using namespace vn_pickers;
    bool bad = false;
    GuildTabard t{};
    t.words[0] = Packed(emblem.backgroundColor, &bad);
    t.words[1] = Packed(emblem.patternColor, &bad);
    t.words[2] = Packed(emblem.emblemColor, &bad);
    t.words[kWordPattern] = Below(emblem.shape, ConstTabardShapeCount(), &bad);
    t.words[kWordVariant] = Below(emblem.pattern, ConstTabardPatternCount(), &bad);
    t.words[kWordEmblem] = Below(emblem.picture, ConstTabardEmblemCount(), &bad);
    t.words[kWordTrim] = emblem.trim;
    // Logs the words as they came in, since the replaced ones no longer show what was wrong. One
    // line covers all of them, at a limited rate.
    if (bad)
        LogRateLimited(1, __FILE__, __LINE__, "Vendor: guild emblem words %#x %#x %#x %u %u %u beyond the pickers",
                       emblem.backgroundColor, emblem.patternColor, emblem.emblemColor, emblem.shape, emblem.pattern,
                       emblem.picture);
    if (adjusted)
        *adjusted = bad ? 1 : 0;
    return t;
}

// The way back, filled by position, so it depends on GuildEmblem declaring its members in the
// order of the words. It checks nothing; a design whose words were all in range comes back
// unchanged from VnTabardFromEmblem.
GuildEmblem VnTabardToEmblem(const GuildTabard &t) {
    return {t.words[0], t.words[1], t.words[2], t.words[3], t.words[4], t.words[5], t.words[6]};
}

uint32_t VnArrowButtonCell(uint32_t flags, uint32_t pushed) {
    // The cells come in pairs, the resting one even and the pushed one odd after it. Flags 2 give
    // 5 when pushed and 4 at rest; no flag gives 3 and 2. If several flags are set, the lowest
    // wins.
    const uint32_t cell = (flags & 1) ? 1 : (flags & 2) ? 5 : (flags & 4) ? 7 : (flags & 8) ? 9 : 3;
    return pushed ? cell : cell - 1;
}

uintptr_t VnArrowButtonArt(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace vn_pickers;
    switch (msg->id) {
    case kFrMsgClassInit:
        FrNameProc(VnArrowButtonArt, "VnArrowButtonArt");
        // Made once for the class and shared by all arrow buttons; the test keeps a second init
        // from replacing a list in use.
        if (!g_arrows)
            g_arrows = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kArrowCell, &kArrowImage,
                                           FileIdName(kArrowFile).name, kArrowCells);
        break;
    case kFrMsgClassShutdown:
        if (g_arrows)
            HandleClose(HandleOf(g_arrows));
        g_arrows = nullptr;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        // Only this one element is replaced. Other kinds and layers fall through to FrDefProc and
        // are drawn as the button does it.
        if (e->kind != 1 || e->layer != 0)
            break;
        const HFrame frame = msg->frame;
        const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
        const uint32_t flags = msg->procData ? uint32_t(*msg->procData) : 0;
        if (g_arrows)
            FrAddImgListImage(frame, &q, g_arrows, VnArrowButtonCell(flags, CtlMsg73Get(frame)), e->layer,
                              static_cast<HGrModel *>(e->out));
        // Returns without FrDefProc, so the button's own drawing of this element does not appear
        // under the arrow. That holds even if the image list is missing.
        return 0;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t VnGuildTabardEmblemCell(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace vn_pickers;
    // The lists are handled before the message goes on to the cell class, so they exist by the
    // time a cell initializes and asks for its place.
    if (msg->id == kFrMsgClassInit) {
        if (!g_emblemArt)
            g_emblemArt = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kEmblemCell, &kEmblemArtImage,
                                              FileIdName(kEmblemArtFile).name, kEmblemArtCells);
        if (!g_emblemCells) {
            // Created with no cells; each EmblemCell allocates its own place, so the list grows
            // with the emblem table.
            g_emblemCells = FrImgListCreate(kImgFmtArgb8888, 7, 0, &kEmblemCell, 0);
            FrImgListAddLayer(g_emblemCells, kImgFmtArgb8888, 7, 0);
        }
    } else if (msg->id == kFrMsgClassShutdown) {
        // Both globals are set to null after closing, which the cells' null tests depend on and
        // which lets a later class init make the lists again.
        for (HFrameImageList *list : {&g_emblemArt, &g_emblemCells})
            if (*list) {
                HandleClose(HandleOf(*list));
                *list = nullptr;
            }
    }
    return CtlInstanceProc<EmblemCell>(msg, value, out);
}

// Reads the mark from the cell itself and not from the picker; a frame without an EmblemCell
// instance counts as not selected.
uint32_t VnGuildTabardEmblemCellSelected(HFrame cell) {
    const auto *c = CtlInstanceOf<vn_pickers::EmblemCell>(cell);
    return c ? c->selected : 0;
}

uintptr_t VnGuildTabardEmblem(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<vn_pickers::Emblem>(msg, value, out);
}

uintptr_t VnGuildTabardColor(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<vn_pickers::Color>(msg, value, out);
}

uintptr_t VnGuildTabardPattern(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<vn_pickers::Pattern>(msg, value, out);
}
