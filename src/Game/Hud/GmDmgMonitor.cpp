// The damage monitor and its rows: each hit the avatars report for the own
// character lands on the row of its skill, on a free row, on a new row
// while the panel has room, or else on the row hit longest ago; a row pops
// its icon with an effect floater, counts repeated hits and fades once the
// skill has left it alone for a while.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmDmgMonitorApi.h"
#include "Game/Hud/GmEffectFloaterApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace gm_dmg {

// Turns health change messages into a bounded list of rows, one for each skill being shown. The
// monitor owns the choice of row and keeps no copy of the rows' contents: it asks each row for its
// record and age by message, then sends it a reset, fill or count. Each row runs its own clock,
// and after its fade it sets its skill to 0, which is how the monitor recognises a row it may
// reuse. Rows stay in the list when they become free and are destroyed here only when the panel
// gets too low for them.
constexpr uint32_t kFont = 7, kTextFormat = 16;
constexpr uint32_t kColour = 0xFFFF8080;  // R 255, G 128, B 128, A 255
constexpr uint32_t kNameStyle = 256, kCounterStyle = 0x8101, kIconStyle = 256;
constexpr float kCounterWidth = 25, kIconSide = 32, kNameLeast = 100;
constexpr uint32_t kTextHits = 55319;
constexpr uint32_t kMsgTextFlags = 75;
constexpr uint32_t kMouseTip = 16, kMouseDrag = 17;
// The opacity below which a fading row gives up its skill and becomes free.
constexpr float kFreeBelow = 0.05f;

// Only the pointer is kept, so the structure must outlive its use here. Both it and its callbacks
// may be null, and each is tested before a call.
const GmDmgMonitorServices *g_services = nullptr;

float FontHeight() {
    return FrFontGetHeight(kFont);
}

// The skill's icon as a unit quad with its whole texture, for the floater.
HGrModel IconModel(uint32_t skill) {
    // The range check guards the lookup, as skill ids arrive from messages.
    const SkillDef *def = skill < kConstSkillCount ? ConstGetSkill(skill) : nullptr;
    HGrTexture icon = def && def->icon ? GrTextureCreateFromFile(FileIdName(def->icon).name, 0x10) : nullptr;
    HGrMaterial material = nullptr;
    if (icon) {
        const uint32_t ops[1] = {0};
        const uint32_t stages[1] = {kGrStageCombineMul | kGrStageDrawColour | kGrStageDrawAlpha};
        const int32_t sets[1] = {0};
        material = GrMaterialCreate(1, &icon, ops, stages, sets, nullptr, 994, 0);
        HandleCloseClear(&icon);
    }
    // A skill out of range, one without an icon or a failed texture falls back to a plain white
    // quad.
    if (!material)
        material = GrBuildColorMaterial(0xFFFFFFFFu, 992, 0);
    static constexpr float kUnit[4] = {0, 0, 1, 1}, kOrigin[2] = {0, 0}, kWhole[2] = {1, 1};
    HGrModel model = material ? GmCtlSkBuildQuadModel(kUnit, material, kOrigin, kWhole) : nullptr;
    // The local material handle is released here, while the model goes to the caller, which must
    // close it.
    HandleCloseClear(&material);
    return model;
}

// A row holds the last record shown, its age and its hit count. It is reused for other skills, so
// its state is restarted by messages and not only by creation.
class CGmDmgRow : public CCtl {
public:
    static constexpr const char *kProcName = "GmDmgRow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Time since the last Fill, advanced by ticks; the monitor compares it to find the row hit
    // longest ago.
    float age = 0;
    uint32_t count = 1;
    // Set once the fade has begun, so that later ticks don't start it again.
    uint32_t fading = 0;
    GmDmgRecord record{};

    void OnCreate(uintptr_t value) {
        if (const uintptr_t *word = UiArg<kFrMsgAttached>(value); word && *word)
            record = *reinterpret_cast<const GmDmgRecord *>(*word);
    }

    // The name and counter are created before Fill, which looks them up to set their texts. The
    // counter starts hidden because a single hit shows no count.
    void OnInitialize() {
        if (const HFrame name = FrCreate(frame, kNameStyle, kGmDmgRowName, CtlTextProc, 0, nullptr))
            Style(name);
        if (const HFrame counter = FrCreate(frame, kCounterStyle, kGmDmgRowCounter, CtlTextProc, 0, nullptr)) {
            Style(counter);
            FrShow(counter, 0);
        }
        FrSetMouseFlags(frame, 0, ~0u);
        FrRegisterMsg(frame, kFrMsgTick);
        const GmDmgRecord r = record;
        Fill(r);
    }

    // The age goes on growing while the character is dead and not observing, or while the pointer
    // is over the icon; only the start of the fade and the freeing of the row are held back. Once
    // either hold ends, a row past its time starts to fade on the next tick.
    void OnTick(const FrTickMsg &t) {
        age += t.smoothed;
        if (g_services && g_services->ownDead && g_services->ownDead() &&
            !(g_services->observing && g_services->observing()))
            return;
        const HFrame icon = FrGetChild(frame, kGmDmgRowIcon);
        if (icon && FrIsMouseOver(icon))
            return;
        if (age > kGmDmgShowSeconds && record.skill) {
            if (!fading) {
                fading = 1;
                FrFadeAlpha(frame, 0, 1, 0, kGmDmgFadeSeconds);
            }
            // The frame stays in the list with its skill at 0. Until this point a new hit of the
            // same skill still finds the row and brings it back to full opacity.
            if (FrGetAlpha(frame) < kFreeBelow)
                record.skill = 0;
        }
        FrInvalidate(frame);
    }

    void OnNotifyChild(FrNotifyRecord &) {}  // the icon's end: it keeps its last pose

    // Places the icon, then the counter, then the name, each time cutting the used strip off the
    // rectangle. The order is mirrored when the row is near the right side of the screen.
    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom;
        if (w <= 0 || h <= 0)
            return;
        FrSize screen{};
        FrGetRects(0, nullptr, &screen, nullptr, nullptr);
        FrPoint corner{}, rightEdge{w, 0};
        FrMapPoint(&corner, frame, &rightEdge, 0);
        // Decided by the row's right edge in screen coordinates: on a screen 1600 wide, an edge
        // beyond 1200 mirrors the row.
        const bool right = corner.x > screen.w * 0.75f;
        const float fh = FontHeight();
        FrRectF r{0, 0, w, h};
        FrRectInset(kFrPlaceBottom, &r, fh / 2);
        if (const HFrame icon = FrGetChild(frame, kGmDmgRowIcon)) {
            FrRectPlacement p{9, kIconSide, kIconSide, 0, 0, 0, 0};
            FrRectPlace(icon, right ? 24 : 20, &r, &p);
            const FrPoint offset{right ? -32.0f : 32.0f, 0};
            FrSetTipParams(icon, right ? 12 : 10, right ? 12 : 10, &offset);
        }
        const uint32_t side = right ? kFrPlaceRight : kFrPlaceLeft;
        FrRectInset(side, &r, fh / 2 + kIconSide);
        if (const HFrame counter = FrGetChild(frame, kGmDmgRowCounter)) {
            FrRectPlacement p{1, kCounterWidth, 0, 0, 0, 0, 0};
            FrRectPlace(counter, right ? 138 : 134, &r, &p);
        }
        FrRectInset(side, &r, fh);
        if (const HFrame name = FrGetChild(frame, kGmDmgRowName)) {
            // With a font height of 16 the two side insets take 40 and 16, so a row 156 wide
            // leaves exactly 100 and shows the name, while one 150 wide leaves 94 and hides it.
            const bool fits = r.right - r.left >= kNameLeast;
            FrShow(name, fits ? 1 : 0);
            if (fits) {
                FrRectPlacement p{};
                FrRectPlace(name, right ? 10 : 6, &r, &p);
            }
        }
    }

    // The height comes from the same function the monitor uses to work out how many rows fit, so
    // the two must stay in agreement.
    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = {-1, GmDmgRowHeight(FontHeight())};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmDmgRowReset:
            count = 1;
            if (const HFrame counter = FrGetChild(frame, kGmDmgRowCounter))
                FrShow(counter, 0);
            return true;
        case kGmDmgRowAge:
            if (out)
                *static_cast<float *>(out) = age;
            return true;
        case kGmDmgRowRecord:
            if (out)
                *static_cast<GmDmgRecord *>(out) = record;
            return true;
        case kGmDmgRowCount:
            // The count starts at 1 for the hit that filled the row, so the first repeat shows 2.
            ++count;
            if (const HFrame counter = FrGetChild(frame, kGmDmgRowCounter)) {
                CtlTextSetText(counter, TextEncodeIdParams(kTextHits, {{1, count}}));
                FrShow(counter, 1);
            }
            return true;
        case kGmDmgRowFill:
            if (const GmDmgRecord *r = UiArg<kGmDmgRowFill>(value))
                Fill(*r);
            return true;
        default:
            return msg->id >= kFrMsgFirstUser && msg->id < kFrUiMsgBase;
        }
    }

private:
    static void Style(HFrame text) {
        FrSetFont(text, kFont);
        FrSetMouseFlags(text, 0, ~0u);
        FrSendMsg(text, kMsgTextFlags, kTextFormat, nullptr);
        UiSkinSetTextColour(text, kColour);
    }

    // Restarts the row for a record: full opacity, age 0 and a new icon. It leaves the hit count
    // alone, so the caller decides with a reset or count message whether this is a new skill or a
    // repeat.
    void Fill(const GmDmgRecord &r) {
        FrFadeAlpha(frame, 4, 1, 1, kGmDmgFadeSeconds);
        fading = 0;
        age = 0;
        record = r;
        // The old icon goes first because the new one takes the same child id; making a new one is
        // also what replays the pop.
        if (const HFrame old = FrGetChild(frame, kGmDmgRowIcon))
            FrDestroy(old);
        if (HGrModel model = IconModel(r.skill)) {
            // Pops up to 48 and settles at 32 after 0.15 s while the
            // position steps on the centre of the 32 x 32 icon.
            static constexpr FloaterKey kAlpha[1] = {{0, 0, 1.0f}};
            static constexpr FloaterKey kScale[3] = {{0, 0, 8}, {0.05f, 2, 48}, {0.1f, 2, 32}};
            FloaterKey2 pos[10];
            for (uint32_t i = 0; i < 10; ++i)
                pos[i] = {0.05f * float(i), 2, 16, 16};
            const GmEffectFloaterParams p{model, {0, 0, 1, 1}, 1, 1, kAlpha, 1, pos, 10, kScale, 3};
            const HFrame icon = FrCreate(frame, kIconStyle, kGmDmgRowIcon, GmEffectFloaterProc,
                                         reinterpret_cast<uintptr_t>(&p), nullptr);
            // The row's own model handle is closed whether or not the floater was created.
            HandleCloseClear(&model);
            // A skill outside the table gets no tip, and its name below falls back to text id 0.
            if (icon && r.skill < kConstSkillCount) {
                const SkillTipRecord tip{r.skill, 0, 1, 0, 0};
                FrSetTip(icon, 0, GmTipSkillProc, &tip, sizeof tip);
                FrSetMouseFlags(icon, 1u << kMouseTip, 1u << kMouseDrag);
            }
        }
        if (const HFrame name = FrGetChild(frame, kGmDmgRowName)) {
            const SkillDef *def = r.skill < kConstSkillCount ? ConstGetSkill(r.skill) : nullptr;
            CtlTextSetText(name, TextEncodeId(def ? def->nameId : 0));
        }
        if (const HFrame counter = FrGetChild(frame, kGmDmgRowCounter))
            CtlTextSetText(counter, TextEncodeIdParams(kTextHits, {{1, count}}));
        FrInvalidate(frame);
    }
};

// Receives the hits and decides which row shows each one.
class CGmDmgMonitor : public CCtl {
public:
    static constexpr const char *kProcName = "GmDmgMonitor";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The size from the last arrangement. Until the first one the height is 0, so Hit adds no
    // rows.
    float width = 0, height = 0;
    // Row ids count up and are not taken back when rows are destroyed, so a new row does not share
    // an id with one still in the list.
    uint32_t nextRow = 0;

    void OnInitialize() {
        FrRegisterMsg(frame, UI_MSG_CHAR_HEALTH_CHANGE);
        const HFrame list = FrCreate(frame, 0, kGmDmgChildList, CtlFrameListProc, 0, nullptr);
        FrSetMouseFlags(frame, 0, ~0u);
        if (list)
            FrSetMouseFlags(list, 0, ~0u);
    }

    void OnArranged(const FrArrangedMsg &a) {
        width = a.right - a.left;
        height = a.top - a.bottom;
        const HFrame list = List();
        if (!list)
            return;
        FrRectF r{0, 0, width, height};
        FrRectPlacement p{};
        FrRectPlace(list, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, &p);
        // Rounds down to whole rows: a height of 200 with rows of 48 gives 4, so of six rows the
        // indices 5 and 4 are destroyed.
        const uint32_t fit = uint32_t(std::floor(height / GmDmgRowHeight(FontHeight())));
        CArray<HFrame> rows;
        Rows(&rows);
        for (uint32_t i = rows.count; i > fit; --i)
            FrDestroy(rows.data[i - 1]);
        ArrayDestroy(&rows);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != UI_MSG_CHAR_HEALTH_CHANGE)
            return msg->id >= kFrMsgFirstUser && msg->id < kFrUiMsgBase;
        // The avatars' words: {damage points, skill, ...}.
        const uint32_t *words = UiArg<UI_MSG_CHAR_HEALTH_CHANGE>(value);
        // Skill 0 is dropped because in a row's record that value means the row is free.
        if (words && words[1])
            Hit({words[0], words[1]});
        return false;
    }

private:
    HFrame List() const { return FrGetChild(frame, kGmDmgChildList); }

    // Collects the handles first, so callers can destroy rows without disturbing the walk. The
    // caller must have checked that the list exists and must destroy the array.
    void Rows(CArray<HFrame> *rows) const {
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(List(), kCtlRowFirst, 0, &row, &id);
        while (row) {
            ArrayPush(rows, row);
            HFrame next = 0;
            CtlFrameListGetRowRelative(List(), kCtlRowNext, id, &next, &id);
            row = next;
        }
    }

    static GmDmgRecord Record(HFrame row) {
        // Zeroed beforehand, so a row that writes no answer reads as free.
        GmDmgRecord r{};
        FrSendMsg(row, kGmDmgRowRecord, 0, &r);
        return r;
    }

    // Walks all the rows before settling for a free one, since a row with the same skill may come
    // later and takes priority. The skill is reported through the service even if no row can show
    // it.
    void Hit(const GmDmgRecord &hit) {
        if (g_services && g_services->noteSkill)
            g_services->noteSkill(hit.skill);
        const HFrame list = List();
        if (!list)
            return;
        CArray<HFrame> rows;
        Rows(&rows);
        HFrame free = 0, oldest = 0;
        // Starts below any real age so that a row of age 0 can be picked; among equal ages the
        // first row wins.
        float oldestAge = -1;
        for (uint32_t i = 0; i < rows.count; ++i) {
            const HFrame row = rows.data[i];
            const GmDmgRecord r = Record(row);
            if (r.skill == hit.skill) {
                // Repeats add up in the record: 30 followed by 12 is kept as 42.
                const GmDmgRecord sum{r.damage + hit.damage, hit.skill};
                FrSendMsg(row, kGmDmgRowFill, UiWord<kGmDmgRowFill>(&sum), nullptr);
                FrSendMsg(row, kGmDmgRowCount, 0, nullptr);
                ArrayDestroy(&rows);
                return;
            }
            if (!r.skill && !free)
                free = row;
            float age = 0;
            FrSendMsg(row, kGmDmgRowAge, 0, &age);
            if (age > oldestAge) {
                oldestAge = age;
                oldest = row;
            }
        }
        const uint32_t count = rows.count;
        ArrayDestroy(&rows);
        // Needs room for the present rows plus one: with three rows of 48 the panel must be at
        // least 192 high.
        if (!free && height >= GmDmgRowHeight(FontHeight()) * float(count + 1)) {
            CtlFrameListAddRow(list, 0, nextRow++, GmDmgRowProc, reinterpret_cast<uintptr_t>(&hit));
            return;
        }
        const HFrame target = free ? free : oldest;
        if (!target) {
            // A panel too low for one row: the hit is not shown.
            LogPrintf(2, "GmDmgMonitor: no room for a row; skill %u not shown", hit.skill);
            return;
        }
        // The reset comes first because Fill writes the counter's text from the count, which would
        // otherwise still belong to the previous skill.
        FrSendMsg(target, kGmDmgRowReset, 0, nullptr);
        FrSendMsg(target, kGmDmgRowFill, UiWord<kGmDmgRowFill>(&hit), nullptr);
    }
};

}  // namespace gm_dmg

void GmDmgMonitorSetServices(const GmDmgMonitorServices *services) {
    gm_dmg::g_services = services;
}

uintptr_t GmDmgMonitorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_dmg::CGmDmgMonitor>::Proc(msg, value, out);
}

uintptr_t GmDmgRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_dmg::CGmDmgRow>::Proc(msg, value, out);
}
