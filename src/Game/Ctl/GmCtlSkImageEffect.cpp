// The skill image's overlays: each a child frame over the image's whole
// rectangle with a procedure of its own, drawing one cell of a module-wide
// image list (or the clock's fan, or the countdown bar) and animating from
// the tick.
#include <algorithm>
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Random.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlSkImageInt.h"
#include "Ui/Controls/UiCtlProgressApi.h"

namespace {
namespace gmctl_skfx {

// Each cell of a 16-cell animation is held for at least a sixteenth of a second, so a full loop
// takes a second or slightly more.
constexpr float kFrameSeconds = 0.0625f;
// StartPhase picks at random while g_fixedPhase is negative, so any negative value works as this
// marker.
constexpr float kPhaseRandom = -1;
float g_fixedPhase = kPhaseRandom;
uint32_t g_fixedCell = 0;

// Gives a new animation its starting cell and the time already spent on it. The random start keeps
// overlays created together from moving in step. A fixed phase gives them all the same start,
// which makes the drawing repeatable.
void StartPhase(uint32_t *cell, float *time) {
    if (g_fixedPhase >= 0) {
        *cell = g_fixedCell & 15;
        *time = g_fixedPhase;
        return;
    }
    *cell = RandomGet() & 15;
    *time = RandomGetRange(0, kFrameSeconds);
}

// One step of a 16-cell animation; 1 when the cell moved.
uint32_t Animate(uint32_t *cell, float *time, float dt) {
    *time += dt;
    // At most one cell per tick, and the leftover time is dropped. A tick of 0.2 s moves one cell,
    // not three, and the next cell starts from 0.
    if (*time < kFrameSeconds)
        return 0;
    *cell = (*cell + 1) & 15;
    *time = 0;
    return 1;
}

// The module image lists, one a row.
struct ListDef {
    // One row holds the arguments OpenList hands to FrImgListCreateGrid. The cell and image sizes
    // imply the grid, and cells may be less than it holds: 24 by 24 cells in a 128 by 128 image
    // give five rows of five, of which the hotkey list uses 22.
    uint32_t format, op, stageFlags;
    uint32_t cellW, cellH, imageW, imageH;
    uint32_t file, cells;
};
// The values index both g_lists and kLists. kListWash has to stay the last one before kListCount,
// because it also serves as the length of kLists.
enum ListId : uint32_t {
    kListCorner,
    kListCharge,
    kListFrame,
    kListHotkey,
    kListPlaceholder,
    kListGlow,
    kListAnim,
    kListActive,
    kListPlain,
    kListKind,
    kListTarget,
    kListWeapon,
    kListUnmet,
    kListHalo,
    kListWash,
    kListCount,
};
// Rows are matched to ListId by position alone, so a new list needs its enumerator and its row at
// the same place. kListWash has no row; OpenList builds it separately.
constexpr ListDef kLists[kListWash] = {
    {0, 7, 410, 32, 32, 64, 64, 157942, 4},          {15, 13, 394, 64, 64, 256, 256, 143772, 16},
    {2, 7, 384, 56, 56, 64, 64, 265557, 1},          {17, 7, 10, 24, 24, 128, 128, 143032, 22},
    {19, 7, 410, 56, 56, 64, 64, 257172, 1},         {21, 14, 0x100180, 64, 64, 64, 64, 144753, 1},
    {21, 14, 0x100180, 64, 64, 256, 256, 143774, 16}, {0, 7, 410, 32, 32, 64, 64, 157942, 4},
    {21, 14, 0x100180, 64, 64, 64, 64, 143776, 1},   {0, 7, 410, 32, 32, 128, 64, 164476, 6},
    {0, 7, 410, 32, 32, 128, 64, 164477, 6},         {19, 7, 410, 21, 64, 128, 128, 158160, 9},
    {0, 7, 410, 56, 56, 64, 64, 158162, 1},          {2, 7, 410, 56, 56, 64, 64, 265562, 1},
};
// One slot per list, shared by every instance of the procedure that opens it. A slot is null
// before class init, after class shutdown and when creation failed.
HFrameImageList g_lists[kListCount] = {};

void OpenList(uint32_t id) {
    // Each list belongs to exactly one procedure. That is why the corner and active marks have
    // separate lists although both load file 157942: sharing one would open the slot twice and
    // trip this assertion.
    ASSERTMSG(!g_lists[id], "GmCtlSkImageEffect: an image list made twice");
    if (id == kListWash) {
        // The white wash: a cell filled from its own texture.
        const FrCellSize cell{56, 56};
        g_lists[id] = FrImgListCreate(15, 7, 410, &cell, 1);
        // A failed creation leaves the slot null, and the drawing code treats that as nothing to
        // draw.
        if (!g_lists[id])
            return;
        const uint32_t c = FrImgListAlloc(g_lists[id]);
        HGrTexture t = GrTextureCreateFromFile(FileIdName(122685).name, 16);
        const GrPoint at{0, 0};
        if (t)
            FrImgListSetImage(g_lists[id], c, t, &at, 0, 0);
        // The local texture handle is closed only after the list has been given the texture.
        HandleCloseClear(&t);
        return;
    }
    const ListDef &d = kLists[id];
    const FrCellSize cell{d.cellW, d.cellH}, image{d.imageW, d.imageH};
    g_lists[id] = FrImgListCreateGrid(d.format, d.op, d.stageFlags, &cell, &image, FileIdName(d.file).name, d.cells);
}

void CloseList(uint32_t id) {
    // Clearing the slot as well as closing it lets a later class init pass the assertion in
    // OpenList.
    HandleCloseClear(&g_lists[id]);
}

// Stretches one cell over the frame's local rectangle. When the list is missing it returns without
// touching out, so a caller that passes out must set it to null first.
void AddCell(HFrame frame, const FrDrawParams &p, uint32_t list, uint32_t cell, uint32_t layer,
             HGrModel *out = nullptr) {
    if (!g_lists[list])
        return;
    const FrQuadRect r{p.local[0], p.local[1], p.local[2], p.local[3]};
    FrAddImgListImage(frame, &r, g_lists[list], cell, layer, out);
}

// The class messages of a procedure with lists of its own.
template <uint32_t... Lists>
void ClassMessage(uint32_t id) {
    // The fold runs OpenList or CloseList for each listed id, from left to right. Other messages
    // do nothing here, so a procedure can pass on every message it gets.
    if (id == kFrMsgClassInit)
        (OpenList(Lists), ...);
    else if (id == kFrMsgClassShutdown)
        (CloseList(Lists), ...);
}

// An overlay that shows one fixed cell of its list.
template <uint32_t List, uint32_t Cell>
class CImageOverlay : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImageEffect";
    // Bit 0 of p.layers stands for layer 0, the layer AddCell is given; a redraw of other layers
    // adds nothing.
    void OnDraw(const FrDrawParams &p) {
        if (p.layers & 1)
            AddCell(frame, p, List, Cell, 0);
    }
};

// Handles the class messages before the instance procedure sees them. Only List is passed on to
// ClassMessage, so two procedures using the same list with different cells would both try to open
// it.
template <uint32_t List, uint32_t Cell>
uintptr_t ImageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    ClassMessage<List>(msg->id);
    return CtlInstance<CImageOverlay<List, Cell>>::Proc(msg, value, out);
}

// ---------------------------------------------------------------------------
// Child 1: the charge meter.
// ---------------------------------------------------------------------------
class CCharge : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImageEffect";
    // Share of the height that the filled part takes, kept within 0 to 1 by OnMessage.
    float fraction = 1;
    uint32_t cell = 0;
    float time = 0;
    GmSkChargeFlash flash;

    void OnCreate(uintptr_t) {
        StartPhase(&cell, &time);
        FrRegisterMsg(frame, kFrMsgTick);
    }
    void OnTick(const FrTickMsg &t) {
        uint32_t dirty = Animate(&cell, &time, t.smoothed);
        // The flash is ticked whether or not the cell moved. A short-circuiting test here would
        // stall the flash on ticks where the animation advances.
        dirty |= GmCtlSkChargeFlashTick(&flash, t.smoothed);
        if (dirty)
            FrInvalidateLayers(frame, 1);
    }
    // Draws the meter as two pieces that meet at height a, both from the current cell. In a
    // rectangle from 0 to 64 with fraction 0.25, a is 16: the top quarter of the cell fills 0 to
    // 16 and the band covers 16 to 64.
    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & 1) || !g_lists[kListCharge])
            return;
        float size[2] = {0, 0}, origin[2] = {0, 0};
        HGrMaterial material = FrImgListGetCell(g_lists[kListCharge], cell, size, origin);
        if (!material)
            return;
        const float left = p.local[0], top = p.local[1], right = p.local[2], bottom = p.local[3];
        // While the flash hides the fill, the edge moves to 0, so with top at 0 the fill collapses
        // and the band covers the whole height.
        const float a = flash.hidden ? 0 : (bottom - top) * fraction;
        const FrTexCoord from{origin[0], origin[1]};
        const FrQuadRect band{left, a, right, bottom};
        // A sampled height of 0 stretches the single row at the cell's origin down the whole band.
        const FrTexCoord row{size[0], 0};
        FrAddImage(frame, &band, material, &row, &from, 0, nullptr);
        const FrQuadRect fill{left, top, right, a};
        const FrTexCoord part{size[0], size[1] * fraction};
        FrAddImage(frame, &fill, material, &part, &from, 0, nullptr);
        // FrImgListGetCell hands out a material handle that is closed here once both pieces have
        // been added.
        HandleCloseClear(&material);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kGmSkChargeFraction) {
            const float *f = UiArg<kGmSkChargeFraction>(value);
            // A null pointer counts as an empty meter.
            const float v = f ? std::clamp(*f, 0.0f, 1.0f) : 0.0f;
            if (v != fraction) {
                fraction = v;
                FrInvalidateLayers(frame, 1);
            }
            return true;
        }
        if (msg->id == kGmSkChargeFlash) {
            const float *f = UiArg<kGmSkChargeFlash>(value);
            // A null pointer or 0 seconds ends a running flash and leaves the fill shown. Nothing
            // is invalidated here; the redraw comes with the next tick that moves the cell or
            // toggles the flash.
            GmCtlSkChargeFlashStart(&flash, f ? *f : 0);
            return true;
        }
        return false;
    }
};

// ---------------------------------------------------------------------------
// Child 3: the countdown bar over the product's effect bar.
// ---------------------------------------------------------------------------
constexpr uint32_t kCountdownMaximum = 10000;

class CCountdown : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImageEffect";
    // Stays 0 if creation fails; OnArranged and OnMessage then do nothing, and SetValue is reached
    // only through OnMessage.
    HFrame bar = 0;

    void OnInitialize() {
        bar = FrCreate(frame, 256, 0, UiCtlProgressEffectProc, 0, nullptr);
        if (!bar)
            return;
        CtlMsg74Set(bar, kCountdownMaximum);
        CtlMsg72Set(bar, 0);
    }
    // Insets the bar by 7.5% of the width on each side and keeps its own measured height. The top
    // is 4% of the height, rounded down to a whole pixel: a 64 by 64 client area with a pixel size
    // of 1 puts it at x 4.8, y 2, with width 54.4.
    void OnArranged(const FrArrangedMsg &a) {
        if (!bar)
            return;
        const float w = a.clientWidth, h = a.clientHeight;
        FrSize measured{};
        FrMeasureUnbounded(&measured, bar);
        const float px = FrGetPixelSize();
        const FrPoint at{0.075f * w, px > 0 ? std::floor(h * 0.04f / px) * px : 0};
        const FrSize size{0.85f * w, measured.h};
        FrSetRect(bar, &at, &size);
    }
    // Turns remaining and total time into a bar position and a drain rate, so the bar moves by
    // itself between messages. With 3 of 12 left and a maximum of 10000, the target is 2500 and
    // the rate about -833, which reaches 0 after 3 more units of time.
    void SetValue(float remaining, float total) {
        uint32_t current = 0, maximum = 0;
        FrSendMsg(bar, 70, 0, &current);
        FrSendMsg(bar, 71, 0, &maximum);
        uint32_t target = 0;
        float rate = 0;
        // Endless time holds the bar full with a rate of 0. This test has to come first: it also
        // covers a total of 0, and infinity must not reach the conversion to uint32_t below.
        if (std::isinf(remaining) && remaining > 0) {
            target = maximum;
        } else if (total == 0) {
            CtlMsg72Set(bar, 0);
            CtlProgressSetRate(bar, 0);
            return;
        } else {
            // Overdue time is raised to 0 before the cast, since converting a negative float to an
            // unsigned integer is undefined.
            target = uint32_t(std::max(0.0f, std::floor(remaining / total * float(maximum))));
            rate = -float(maximum) / total;
        }
        // Message 80 goes out only when the bar is about to rise, and before the new value is set.
        if (current < target)
            FrSendMsg(bar, 80, 0, nullptr);
        CtlMsg72Set(bar, target);
        CtlProgressSetRate(bar, rate);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (!bar)
            return false;
        if (msg->id == kGmSkCountdownColor) {
            const uint32_t color = UiArg<kGmSkCountdownColor>(value);
            // The message carries the address of a local, which is valid only for the duration of
            // the send.
            FrSendMsg(bar, 81, reinterpret_cast<uintptr_t>(&color), nullptr);
            return true;
        }
        if (msg->id == kGmSkCountdownValue) {
            const float *pair = UiArg<kGmSkCountdownValue>(value);
            if (pair)
                SetValue(pair[0], pair[1]);
            return true;
        }
        return false;
    }
};

// ---------------------------------------------------------------------------
// Child 4: the white wash.
// ---------------------------------------------------------------------------
class CWash : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImageEffect";
    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & 1))
            return;
        // Must start as null, because AddCell leaves it alone when the list is missing.
        HGrModel model = nullptr;
        AddCell(frame, p, kListWash, 0, 0, &model);
        if (model) {
            // The top byte, 0x80, is 128 of 255; the other three are at full.
            const uint32_t color = 0x80FFFFFFu;
            GrModelSetColor(model, &color);
            HandleCloseClear(&model);
        }
    }
};

// ---------------------------------------------------------------------------
// Child 6: the hotkey number.
// ---------------------------------------------------------------------------
class CHotkey : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImageEffect";
    uint32_t key = kGmSkImageNoKey;

    void OnMeasure(const FrMeasureRecord &m) {
        // Asks for at most 24 by 24, the cell size of the hotkey list, and for less where less is
        // offered.
        if (m.desired)
            *m.desired = FrSize{std::min(m.width, 24.0f), std::min(m.height, 24.0f)};
    }
    void OnDraw(const FrDrawParams &p) {
        const int32_t cell = GmCtlHotkeyCell(key);
        // A key without a cell gives -1 and draws nothing; the sign has to be checked before the
        // cast to unsigned.
        if ((p.layers & 1) && cell >= 0)
            AddCell(frame, p, kListHotkey, uint32_t(cell), 0);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kGmSkHotkeyKey)
            return false;
        const uint32_t k = UiArg<kGmSkHotkeyKey>(value);
        ASSERTMSG(k <= kGmSkImageNoKey, "GmCtlSkImageEffect: a key id above 117");
        if (k != key) {
            key = k;
            FrInvalidate(frame);
        }
        return true;
    }
};

// ---------------------------------------------------------------------------
// Child 7: the download placeholder.
// ---------------------------------------------------------------------------
class CPlaceholder : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImageEffect";
    uint32_t file = 0;

    // The creation parameter is the address of a word that holds the file id, not the id itself.
    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        file = word ? uint32_t(*word) : 0;
        ASSERTMSG(file, "GmCtlSkImageEffect: a placeholder without a file");
        FrSetTimer(frame, 0, 1);
    }
    void OnTimer(const FrTimerMsg &t) {
        if (t.id != 0)
            return;
        // Polls for the file: while it is absent the timer is set again, and once it exists the
        // fade starts and the polling ends.
        if (FileIdExists(nullptr, file, 0))
            FrFadeAlpha(frame, 1, 1, 0, 1.5f);
        else
            FrSetTimer(frame, 0, 1);
    }
    void OnDraw(const FrDrawParams &p) {
        if (p.layers & 1)
            AddCell(frame, p, kListPlaceholder, 0, 0);
    }
};

// ---------------------------------------------------------------------------
// Child 9: the 16-frame animation.
// ---------------------------------------------------------------------------
class CAnim : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImageEffect";
    uint32_t cell = 0;
    float time = 0;

    void OnCreate(uintptr_t) {
        StartPhase(&cell, &time);
        FrRegisterMsg(frame, kFrMsgTick);
    }
    void OnTick(const FrTickMsg &t) {
        // Most ticks only add up time; a redraw is asked for just when the cell changes.
        if (Animate(&cell, &time, t.smoothed))
            FrInvalidateLayers(frame, 1);
    }
    void OnDraw(const FrDrawParams &p) {
        if (p.layers & 1)
            AddCell(frame, p, kListAnim, cell, 0);
    }
};

// ---------------------------------------------------------------------------
// Child 12: the recharge clock.
// ---------------------------------------------------------------------------
class CClock : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImageEffect";
    // Owned by this object: set up in OnCreate and freed in the destructor, after the model built
    // from it.
    GmClock clock{};
    HGrModel model = nullptr;

    void OnCreate(uintptr_t) {
        GmClockInit(&clock, 0);
        // The fan is built once in a unit square and scaled to the frame's size in OnDraw, so a
        // resize needs no new model.
        static constexpr float kUnit[4] = {0, 0, 1, 1};
        model = GmClockBuildModel(&clock, kUnit);
    }
    ~CClock() {
        HandleCloseClear(&model);
        GmClockFree(&clock);
    }
    // A zero from GmClockAdvance means the clock has run out. The tick is unregistered before the
    // parent is told, so if the parent answers with a new kGmSkClockValue, the tick registered for
    // it stays in place.
    void OnTick(const FrTickMsg &t) {
        if (GmClockAdvance(&clock, t.smoothed))
            return;
        FrUnregisterMsg(frame, kFrMsgTick);
        FrNotifyParent(frame, kGmSkNotifyClockDone, 0, nullptr);
    }
    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & 1) || !model)
            return;
        FrAddModels(frame, 1, &model, 0);
        // Starting from identity keeps an earlier model transform out of the scale that
        // GrModelSetTransform then applies.
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrTransScale(GR_TRANS_MODEL, Vec3{p.width, p.height, 1});
        GrModelSetTransform(model, 0);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kGmSkClockValue)
            return false;
        const float *pair = UiArg<kGmSkClockValue>(value);
        if (!pair)
            return true;
        const float r = pair[0], t = pair[1];
        // The message gives remaining and total time, while the clock takes elapsed time: 3 of 12
        // remaining is passed as 9. A remaining time equal to or above the total starts the clock
        // at 0.
        GmClockSet(&clock, r < t ? t - r : 0, t);
        // The tick is registered only when a value arrives, so a clock that was never set costs no
        // ticks.
        FrRegisterMsg(frame, kFrMsgTick);
        return true;
    }
};

// ---------------------------------------------------------------------------
// Child 13: the requirement badges.
// ---------------------------------------------------------------------------
class CBadges : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImageEffect";
    // A category or target of 6 and a weapon of 9 mean that there is no such badge.
    GmSkBadges b{6, 6, 9, 1};

    void OnDraw(const FrDrawParams &p) {
        const float left = p.local[0], top = p.local[1], right = p.local[2], bottom = p.local[3];
        ASSERTMSG(left <= right && top <= bottom, "GmCtlSkImageEffect: an invalid rectangle");
        const float W = right - left, H = bottom - top;
        if ((p.layers & 1) && b.unmet)
            AddCell(frame, p, kListUnmet, 0, 0);
        // Bit 0x20 is layer 5, where the corner badges are drawn; the unmet image above sits on
        // layer 0. The two can be redrawn separately.
        if (!(p.layers & 0x20))
            return;
        // These tables turn badge values into cells of the image lists, whose order differs:
        // category 0 is cell 3 and category 1 is cell 0. Each length matches the assertion made
        // before the lookup.
        static constexpr uint32_t kKindCell[6] = {3, 0, 1, 2, 4, 5};
        static constexpr uint32_t kWeaponCell[9] = {3, 0, 4, 2, 5, 7, 8, 6, 1};
        static constexpr uint32_t kTargetCell[5] = {3, 0, 1, 2, 4};
        // This is 32/56, so a 32-pixel badge keeps its proportion to a 56-pixel image at any frame
        // size.
        constexpr float k = 0.5714286f;
        if (b.category != 6 && g_lists[kListKind]) {
            ASSERT(b.category < 6);
            const FrQuadRect r{right - k * W, bottom - k * H, right, bottom};
            FrAddImgListImage(frame, &r, g_lists[kListKind], kKindCell[b.category], 5, nullptr);
        }
        // Weapon and target badges share the lower left corner, and the weapon wins: a target is
        // drawn only when there is no weapon.
        if (b.weapon != 9) {
            ASSERT(b.weapon < 9);
            // The factors are 64/56 and 21/56, matching the 21 by 64 cell. In a frame 56 high
            // starting at 0, the top edge lies at -8, so this badge rises above the frame.
            const FrQuadRect r{0, bottom - 1.1428572f * H, 0.375f * W, bottom};
            if (g_lists[kListWeapon])
                FrAddImgListImage(frame, &r, g_lists[kListWeapon], kWeaponCell[b.weapon], 5, nullptr);
        } else if (b.target != 6) {
            ASSERT(b.target < 5);
            const FrQuadRect r{0, bottom - k * H, k * W, bottom};
            if (g_lists[kListTarget])
                FrAddImgListImage(frame, &r, g_lists[kListTarget], kTargetCell[b.target], 5, nullptr);
        }
    }
    // Both messages answer through out, so the sender must supply it. kGmSkBadgesSet reports 1
    // only when some field differs, and only then is the frame redrawn, on all layers because both
    // may be affected.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kGmSkBadgesUnmet) {
            ASSERT(out);
            *static_cast<uint32_t *>(out) = b.unmet;
            return true;
        }
        if (msg->id != kGmSkBadgesSet)
            return false;
        const GmSkBadges *next = UiArg<kGmSkBadgesSet>(value);
        ASSERT(next && out);
        ASSERTMSG(next->weapon <= 9, "GmCtlSkImageEffect: a weapon badge above 9");
        const bool changed = next->category != b.category || next->target != b.target ||
                             next->weapon != b.weapon || next->unmet != b.unmet;
        if (changed) {
            b = *next;
            FrInvalidate(frame);
        }
        *static_cast<uint32_t *>(out) = changed ? 1 : 0;
        return true;
    }
};

}  // namespace gmctl_skfx
}  // namespace

using namespace gmctl_skfx;

// Maps a key id to one of the hotkey list's 22 cells, or to -1 when it has none. Two id ranges
// share cells 0 to 9: ids 50 and 97 both give 1, and 48 and 95 both give 9. Ids 32 to 43 take
// cells 10 to 21.
int32_t GmCtlHotkeyCell(uint32_t key) {
    if (key >= 49 && key <= 57)
        return int32_t(key - 49);
    if (key >= 96 && key <= 104)
        return int32_t(key - 96);
    if (key == 48 || key == 95)
        return 9;
    if (key >= 32 && key <= 43)
        return int32_t(key - 32 + 10);
    return -1;
}

// Starts or restarts a flash with the fill shown. nextToggle is a value of timeLeft, not an
// interval: after a start with 10 seconds nothing blinks until 4 are left, while a start with 2
// seconds toggles on the first tick.
void GmCtlSkChargeFlashStart(GmSkChargeFlash *flash, float seconds) {
    flash->timeLeft = std::max(seconds, 0.0f);
    flash->nextToggle = std::min(flash->timeLeft, 4.0f);
    flash->hidden = 0;
}

// Returns 1 when hidden may have changed and the meter needs a redraw. It returns 0 while idle, so
// a finished flash stops asking for redraws.
uint32_t GmCtlSkChargeFlashTick(GmSkChargeFlash *flash, float dt) {
    if (!(flash->timeLeft > 0))
        return 0;
    flash->timeLeft -= dt;
    const float f = flash->timeLeft;
    if (f > 0) {
        if (f > flash->nextToggle)
            return 0;
        flash->hidden ^= 1;
        // The gap is an eighth of the time left, within limits, so blinking speeds up toward the
        // end: a third of a second at 4 seconds left, 0.25 at 2, and never below 0.0625.
        const float e = std::clamp(f * 0.125f, 0.0625f, 0.33333334f);
        flash->nextToggle = std::max(f - e, 0.0f);
        return 1;
    }
    // The end leaves the fill hidden, and it stays so until GmCtlSkChargeFlashStart is called
    // again.
    flash->hidden = 1;
    return 1;
}

uintptr_t GmCtlSkCornerMarkProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ImageProc<kListCorner, 3>(msg, value, out);
}
uintptr_t GmCtlSkFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ImageProc<kListFrame, 0>(msg, value, out);
}
uintptr_t GmCtlSkGlowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ImageProc<kListGlow, 0>(msg, value, out);
}
uintptr_t GmCtlSkActiveMarkProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ImageProc<kListActive, 1>(msg, value, out);
}
uintptr_t GmCtlSkPlainProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ImageProc<kListPlain, 0>(msg, value, out);
}
uintptr_t GmCtlSkHaloProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ImageProc<kListHalo, 0>(msg, value, out);
}
uintptr_t GmCtlSkChargeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    ClassMessage<kListCharge>(msg->id);
    return CtlInstance<CCharge>::Proc(msg, value, out);
}
// No class messages are handled here, as the countdown draws through its child bar and uses no
// image list.
uintptr_t GmCtlSkCountdownProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<CCountdown>::Proc(msg, value, out);
}
uintptr_t GmCtlSkWashProc(const FrameMsg *msg, uintptr_t value, void *out) {
    ClassMessage<kListWash>(msg->id);
    return CtlInstance<CWash>::Proc(msg, value, out);
}
uintptr_t GmCtlSkHotkeyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    ClassMessage<kListHotkey>(msg->id);
    return CtlInstance<CHotkey>::Proc(msg, value, out);
}
uintptr_t GmCtlSkPlaceholderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    ClassMessage<kListPlaceholder>(msg->id);
    return CtlInstance<CPlaceholder>::Proc(msg, value, out);
}
uintptr_t GmCtlSkAnimProc(const FrameMsg *msg, uintptr_t value, void *out) {
    ClassMessage<kListAnim>(msg->id);
    return CtlInstance<CAnim>::Proc(msg, value, out);
}
// The clock draws its own model, so it too has no list to open or close.
uintptr_t GmCtlSkClockProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<CClock>::Proc(msg, value, out);
}
uintptr_t GmCtlSkBadgesProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The badges are the one overlay with several lists; all four are opened and closed together.
    ClassMessage<kListKind, kListTarget, kListWeapon, kListUnmet>(msg->id);
    return CtlInstance<CBadges>::Proc(msg, value, out);
}

#if VD_TEST_BUILD
// Affects only overlays created afterwards, since StartPhase reads these values once per creation.
// A negative time brings the random start back.
void GmCtlSkFxFixPhaseForTest(float time, uint32_t cell) {
    g_fixedPhase = time;
    g_fixedCell = cell;
}
#endif
