// The skill progress control (a skill's icon and a bar labelled with its
// name that fills over the activation time, ending in short glows), its
// glows, and the statistic control (a small icon and a value with a tip
// naming the statistic).
#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmSkApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlProgressApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace {
namespace gmctl_skprogress {

// Glow children take ids 1 to 3, so these two ids must stay outside that range. Otherwise Glow
// would destroy the icon or the bar as if it were an earlier glow.
constexpr uint32_t kChildIcon = kGmSkProgressIconChild, kChildBar = kGmSkProgressBarChild;
// Values sent to the bar with message 82 as the activation starts, completes or is cancelled.
constexpr uint32_t kBarStyleRunning = 3, kBarStyleDone = 2, kBarStyleIdle = 0;
// Width divided by height from which the layout puts the bar beside the icon instead of in line
// with it vertically.
constexpr float kWideRatio = 1.2f;
constexpr uint32_t kStatImage = 9131;

// Null until GmCtlSetSkillTip installs a function, so each call through it is guarded.
void (*g_skillTip)(HFrame frame, uint32_t skill, uint32_t mode, uint32_t agent) = nullptr;

// ---------------------------------------------------------------------------
// Glow
// ---------------------------------------------------------------------------
class CGlow : public CCtl {
public:
    static constexpr const char *kProcName = "GmSkGlow";
    // Holds copies of the record's values, so drawing and the fade-out timer read nothing from the
    // record after creation.
    GmSkGlow glow{};

    void OnCreate(uintptr_t param) {
        // The parameter is the address of a word that in turn holds the address of the record,
        // hence the two steps.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *d = word ? reinterpret_cast<const GmSkGlowDesc *>(*word) : nullptr;
        ASSERTMSG(d && d->textureFile, "GmSkGlow: a glow needs its record and its texture");
        glow = GmSkGlow{frame, d->textureFile, d->textureWidth, d->textureHeight,
                        {d->insets[0], d->insets[1], d->insets[2], d->insets[3]}, d->fadeOut};
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        FrFadeAlpha(frame, 4, 0, d->peakAlpha, d->fadeIn);
        // An infinite fade-out time means the glow stays at its peak, so no timer is set.
        // Otherwise timer 0 fires once the fade-in time has passed and OnTimer starts the way
        // down.
        if (d->fadeOut != std::numeric_limits<float>::infinity())
            FrSetTimer(frame, 0, d->fadeIn);
    }
    void OnTimer(const FrTimerMsg &t) {
        // From the alpha reached, down to nothing; the frame stays until its
        // parent goes or a new glow takes its place.
        if (t.id == 0)
            FrFadeAlpha(frame, 0, FrGetAlpha(frame), 0, glow.fadeOut);
    }
    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & 0x20))
            return;
        // The texture is stretched over the whole frame, so the rectangle given by CProgress alone
        // decides how large the glow appears.
        const FrQuadRect rect{0, 0, p.width, p.height};
        const FrInsets insets{glow.insets[0], glow.insets[1], glow.insets[2], glow.insets[3]};
        const FrTexSize size{glow.textureWidth, glow.textureHeight};
        FrAddNineGrid(frame, &rect, &insets, FileIdName(glow.textureFile).name, &size, 4, 0, 5, nullptr);
    }
};

// ---------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------
class CProgress : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkProgress";
    // The skill shown and the side of the bar are kept here. SetSkill and OnMoved compare against
    // them to skip work when nothing has changed.
    GmSkProgress state{};
    HFrame icon = 0, bar = 0;
    // The icon's place from the latest OnArranged. Glow reads it to place a new glow at once; it
    // is all zeros until the first arrangement.
    float iconRect[4] = {};  // x, y, w, h

    bool HasIcon() const { return !FrTestStyle(frame, kGmSkProgressNoIcon); }

    void OnCreate(uintptr_t) {
        state.frame = frame;
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
    }
    // Either child can be missing afterwards: the icon because of the style or a failed creation,
    // the bar because of a failed creation. That is why the other methods test both handles before
    // use.
    void OnInitialize() {
        if (HasIcon()) {
            icon = FrCreate(frame, 256, kChildIcon, GmCtlSkImageProc, 0, nullptr);
            // Order 1 puts the icon between the bar at 0 and the glows at 2 to 4.
            if (icon)
                FrSetOrder(icon, 1);
        }
        bar = FrCreate(frame, 256, kChildBar, UiCtlProgressStyledProc, 0, nullptr);
        if (bar) {
            FrSetOrder(bar, 0);
            FrSetMouseFlags(bar, 0, 0xFFFFFFFFu);
            FrSendMsg(bar, 82, kBarStyleRunning, nullptr);
        }
    }

    // Starts one of the glows in kGmSkGlows. The index must be 0 to 2, as it is not checked before
    // it reaches the tables. A control without an icon has nowhere to put a glow and does nothing.
    void Glow(uint32_t which) {
        if (!HasIcon())
            return;
        const GmSkGlowDesc &d = kGmSkGlows[which];
        const uint32_t id = which + 1;
        // At most one glow of each kind exists. Destroying the old one first frees its child id,
        // and a repeated event restarts the effect instead of stacking a second frame on it.
        if (const HFrame old = FrGetChild(frame, int32_t(id)))
            FrDestroy(old);
        // Only the record's address is passed on. It points into the constant table kGmSkGlows,
        // which lives as long as the program.
        const HFrame g = FrCreate(frame, 0, id, GmSkGlowProc, reinterpret_cast<uintptr_t>(&d), nullptr);
        if (!g)
            return;
        static constexpr int32_t kOrder[3] = {4, 3, 2};
        FrSetOrder(g, kOrder[which]);
        const FrPoint at{iconRect[0], iconRect[1]};
        const FrSize size{iconRect[2], iconRect[3]};
        FrSetRect(g, &at, &size);
    }

    // Shared by both completion messages. The bar's range and position are left alone here, so
    // only kGmSkProgressDoneFull forces it to full.
    void Finish() {
        Glow(0);
        if (bar) {
            FrSendMsg(bar, 82, kBarStyleDone, nullptr);
            FrSendMsg(bar, 81, 0, nullptr);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmSkProgressDone:
            Finish();
            return true;
        case kGmSkProgressDoneFull:
            Finish();
            if (bar) {
                // Range and position both become 1, so the bar stands full whatever duration it
                // was given before.
                CtlMsg74Set(bar, 1);
                CtlMsg72Set(bar, 1);
            }
            return true;
        case kGmSkProgressCancel:
            // The rate goes to 0 first, so the bar stops where it is before its style changes.
            if (bar)
                CtlProgressSetRate(bar, 0);
            Glow(1);
            Glow(2);
            if (bar) {
                FrSendMsg(bar, 82, kBarStyleIdle, nullptr);
                FrSendMsg(bar, 80, 0, nullptr);
            }
            return true;
        case kGmSkProgressGetSkill: {
            ASSERTMSG(out, "GmCtlSkProgress: message 73 needs its answer word");
            *static_cast<uint32_t *>(out) = state.skill;
            return true;
        }
        case kGmSkProgressSkill:
            SetSkill(UiArg<kGmSkProgressSkill>(value));
            return true;
        // Starts a run: the bar's range is the duration in milliseconds, its position returns to 0
        // and it advances by 1000 a second. For 1.5 seconds the range is 1500, which is filled
        // after 1.5 seconds.
        case kGmSkProgressTime: {
            const float *seconds = UiArg<kGmSkProgressTime>(value);
            // A null pointer, a negative time and a NaN all fail the test and count as 0.
            const double s = seconds && *seconds > 0 ? double(*seconds) : 0;
            // Rounding up keeps a tiny positive time from becoming 0: 0.0004 seconds gives 1 ms.
            // The cap keeps the conversion to an integer defined where uintptr_t has 32 bits.
            const double ms = std::min(std::ceil(s * 1000), double(0xFFFFFFFFu));
            if (bar) {
                CtlMsg74Set(bar, uintptr_t(ms));
                CtlMsg72Set(bar, 0);
                CtlProgressSetRate(bar, 1000.0f);
                FrSendMsg(bar, 82, kBarStyleRunning, nullptr);
            }
            return true;
        }
        default:
            return false;
        }
    }

    void SetSkill(uint32_t skill) {
        // Sending the skill already shown costs nothing: icon, tip and label are not rebuilt.
        if (skill == state.skill)
            return;
        state.skill = skill;
        if (icon) {
            FrSendMsg(icon, kGmSkImageSkill, skill, nullptr);
            // The tip function is consulted only when the skill changes, so one installed later
            // reaches this icon with the next different skill.
            if (g_skillTip)
                g_skillTip(icon, skill, 1, 0);
        }
        // Skill 0 and numbers past the table clear the label with a null text; the range test also
        // keeps ConstGetSkill within its table.
        if (bar)
            CtlMsg76Set(bar, reinterpret_cast<uintptr_t>(
                                 skill && skill < kConstSkillCount ? TextEncodeId(ConstGetSkill(skill)->nameId)
                                                                   : nullptr));
    }

    // Passes child events up under this control's own codes: 5 from any child becomes 7, and 6 is
    // passed on only when the bar sent it. Other codes stop here.
    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.code == 5)
            FrNotifyParent(frame, 7, n.data, n.out);
        else if (n.code == 6 && n.childId == kChildBar)
            FrNotifyParent(frame, 6, n.data, n.out);
    }

    // Picks the bar's side from where the control's centre lies in the root frame. With a root
    // height of 600, a centre at y 200 gives 1, while 300 and 400 give 0.
    void OnMoved(const FrMovedMsg &m) {
        const FrPoint centre{m.width / 2, m.height / 2};
        FrPoint atRoot{};
        FrMapPoint(&atRoot, frame, &centre, 0);
        FrSize root{};
        FrGetRects(0, nullptr, &root, nullptr, nullptr);
        const uint32_t below = atRoot.y < root.h / 2 ? 1 : 0;
        // A new layout is requested only when the side flips, so ordinary moves within one half
        // cost no rearrangement.
        if (below != state.barBelow) {
            state.barBelow = below;
            FrInvalidateLayout(frame);
        }
    }

    void OnArranged(const FrArrangedMsg &a) {
        // The bar is measured before it is placed because the layout needs its natural height.
        // Without a bar the size is zero.
        const GmSkProgressLayout l = GmCtlSkProgressLayout(a.clientWidth, a.clientHeight, HasIcon(), state.barBelow,
                                                           bar ? MeasureBar() : FrSize{});
        std::copy(l.icon, l.icon + 4, iconRect);
        const auto place = [](HFrame f, const float r[4]) {
            const FrPoint at{r[0], r[1]};
            const FrSize size{r[2], r[3]};
            FrSetRect(f, &at, &size);
        };
        if (icon)
            place(icon, l.icon);
        if (bar) {
            // A bar in a 0-wide column is not shown (a zero size would
            // measure it instead).
            const bool shown = l.bar[2] > 0 && l.bar[3] > 0;
            FrShow(bar, shown);
            if (shown)
                place(bar, l.bar);
        }
        // Glows still running follow the icon when the control is resized; their ids are the table
        // index plus 1.
        for (int32_t id = 1; id <= 3; ++id)
            if (const HFrame g = FrGetChild(frame, id))
                place(g, l.icon);
        if (icon) {
            const FrPoint offset{l.tipOffset[0], l.tipOffset[1]};
            FrSetTipParams(icon, 3, l.tipAlignment, &offset);
        }
    }
    // Needs an existing bar; OnArranged checks for it before calling.
    FrSize MeasureBar() const {
        FrSize s{};
        FrMeasureUnbounded(&s, bar);
        return s;
    }
};

// ---------------------------------------------------------------------------
// Statistic
// ---------------------------------------------------------------------------
HFrameImageList g_statIcons = nullptr;

// One row per statistic kind: the cell in the shared image list and the text id of the tip.
struct StatRow {
    int32_t cell;
    uint32_t tip;
};
// Indexed by kind, so kind 3 shows cell 1 with tip text 907. The length 10 is repeated in the
// range tests of OnInitialize and GmCtlSkStatTipText and must change with them.
constexpr StatRow kStats[10] = {{8, 3},     {4, 905}, {5, 906}, {1, 907}, {7, 73188},
                                {2, 910},   {3, 908}, {0, 909}, {6, 3},   {10, 3}};

class CStat : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkStat";
    GmSkStat state{};
    // Copied at creation because OnInitialize reads it in a later message.
    GmSkStatDesc desc{};
    HFrame image = 0, text = 0;

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *d = word ? reinterpret_cast<const GmSkStatDesc *>(*word) : nullptr;
        ASSERTMSG(d, "GmCtlSkStat: a statistic needs its creation record");
        desc = *d;
        state = GmSkStat{frame, d->skill, d->kind};
    }
    // Icon, value and tip are built once from the creation record; a different skill or kind needs
    // a new control.
    void OnInitialize() {
        const GmSkStatDesc *d = &desc;
        image = FrCreate(frame, 768, 0, CtlImageListProc, 0, nullptr);
        // A kind outside the table selects cell -1 instead of reading past the last row.
        if (image)
            CtlImageListSetImage(image, g_statIcons, d->kind < 10 ? kStats[d->kind].cell : -1);
        const TextString value = GmCtlSkStatValueText(d->skill, d->kind);
        text = FrCreate(frame, 0x88300, 1, CtlTextProc, reinterpret_cast<uintptr_t>(value), nullptr);
        if (text)
            FrSetFont(text, 1);
        const TextString tip = GmCtlSkStatTipText(d->skill, d->kind);
        uint32_t n = 0;
        while (tip[n])
            ++n;
        // The size is in bytes and includes the terminator: a text of 5 units gives 12 bytes.
        FrSetTip(frame, 0, UiTipProcText, tip, (n + 1) * sizeof(char16_t));
    }

    void OnArranged(const FrArrangedMsg &a) {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        if (image)
            FrRectPlace(image, 138, &r, nullptr);
        // The image is placed from the full rectangle first; the same rectangle is then inset
        // before the text uses it, so these steps must keep their order.
        FrRectInset(16, &r, 4);
        if (text)
            FrRectPlace(text, 138, &r, nullptr);
    }
    // Widths add up and the larger height wins: a 16 by 16 image and a 20 by 12 text ask for 36 by
    // 16. A missing child counts as zero.
    void OnMeasure(const FrMeasureRecord &m) {
        FrSize a{}, b{};
        if (image)
            FrMeasureUnbounded(&a, image);
        if (text)
            FrMeasureUnbounded(&b, text);
        if (m.desired)
            *m.desired = FrSize{a.w + b.w, std::max(a.h, b.h)};
    }
};

}  // namespace gmctl_skprogress
}  // namespace

// Entry 0 plays on completion, entries 1 and 2 together on cancellation. The order must match the
// indices passed to CProgress::Glow and its kOrder table.
const GmSkGlowDesc kGmSkGlows[3] = {
    {155927, 16, 16, {8, 4, 8, 4}, 0.2f, 0.8f, 1.1f},
    {155929, 16, 16, {8, 4, 8, 4}, 0.2f, 1.0f, 0.7f},
    {155931, 16, 16, {8, 4, 8, 4}, 1.3f, 0.7f, 2.5f},
};

// Computes positions only and touches no frame. At 200 by 40 with an icon and a bar 20 high, the
// icon is 40 square and the bar sits at x 40, y 10, 160 wide. At 40 by 40 with a bar 10 high, the
// bar is 40 wide at y -10, or at y 40 when barBelow is set, outside the control's own height.
GmSkProgressLayout GmCtlSkProgressLayout(float w, float h, uint32_t withIcon, uint32_t barBelow, FrSize bar) {
    GmSkProgressLayout l{};
    const float e = withIcon ? std::min(w, h) : 0;
    l.icon[0] = 0;
    l.icon[1] = h - e;
    l.icon[2] = l.icon[3] = e;
    // Testing the height first avoids a division by zero. Without an icon the narrow branch yields
    // a bar of width 0, which OnArranged hides.
    if (h > 0 && w / h >= gmctl_skprogress::kWideRatio) {
        const float bh = std::min(bar.h, h);
        l.bar[0] = e;
        l.bar[1] = h / 2 - bh / 2;
        l.bar[2] = w - e;
        l.bar[3] = bh;
    } else {
        l.bar[0] = 0;
        l.bar[1] = barBelow ? h : h - e - bar.h;
        l.bar[2] = e;
        l.bar[3] = bar.h;
    }
    l.tipAlignment = barBelow ? 3 : 10;
    l.tipOffset[0] = l.bar[0] - l.icon[0];
    // The offset is relative to the icon and clears the bar. In the 40 by 40 example it is 50 with
    // barBelow set and -10 without.
    l.tipOffset[1] = l.bar[1] - l.icon[1] + (barBelow ? bar.h : 0);
    return l;
}

// Kinds without a case of their own, and skills outside the table, give text 3.
TextString GmCtlSkStatValueText(uint32_t skill, uint32_t kind) {
    const SkillDef *d = skill < kConstSkillCount ? ConstGetSkill(skill) : nullptr;
    const auto number = [](uint32_t n) { return TextEncodeIdParams(4, {{1, n}}); };
    if (!d)
        return TextEncodeId(3);
    switch (kind) {
    // An adrenaline of 100 gives 4, 110 gives 5 and 0 stays 0.
    case 1:
        // Strikes of 25 adrenaline, counted up in whole numbers.
        return number((uint32_t(d->adrenaline) + 24) / 25);
    case 2:
        return TextEncodeIdParams(858, {{10, number(5)}});
    case 3:
        // Codes from 19 up are not looked up and show 0. Negative values are raised to 0 before
        // the cast, which would otherwise turn -1 into 4294967295.
        return number(d->energyCode < 19 ? uint32_t(std::max(*ConstSkillStatValue(d->energyCode), 0)) : 0);
    case 4:
        return TextEncodeIdParams(858, {{10, number(d->sacrifice)}});
    case 5:
        return GmSkFormatSeconds(std::max(GmSkGetSeconds(skill), 0.0f));
    case 6:
        return number(d->recharge);
    case 7:
        return TextEncodeIdParams(5, {{1, 1}});
    case 9:
        return number(d->upkeepValue);
    default:
        return TextEncodeId(3);
    }
}

TextString GmCtlSkStatTipText(uint32_t skill, uint32_t kind) {
    // Kinds past the table use text 3, the same id the value text falls back to.
    const uint32_t tip = kind < 10 ? gmctl_skprogress::kStats[kind].tip : 3;
    return TextEncodeIdParams(tip, {{10, GmCtlSkStatValueText(skill, kind)}});
}

// Passing null turns the tips off for later calls.
void GmCtlSetSkillTip(void (*setTip)(HFrame frame, uint32_t skill, uint32_t mode, uint32_t agent)) {
    gmctl_skprogress::g_skillTip = setTip;
}

void GmCtlSkillTip(HFrame frame, uint32_t skill, uint32_t mode, uint32_t agent) {
    if (gmctl_skprogress::g_skillTip)
        gmctl_skprogress::g_skillTip(frame, skill, mode, agent);
}

uintptr_t GmSkGlowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gmctl_skprogress::CGlow>::Proc(msg, value, out);
}

uintptr_t GmCtlSkProgressProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gmctl_skprogress::CProgress>::Proc(msg, value, out);
}

uintptr_t GmCtlSkStatProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gmctl_skprogress;
    // The image list is shared by all statistic controls, so it is made once with the class and
    // closed with it, not per instance. Both messages still go on to CtlInstance.
    if (msg->id == kFrMsgClassInit) {
        ASSERTMSG(!g_statIcons, "GmCtlSkStat: its image list made twice");
        // Cells of 16 by 16 in a 128 by 32 image give 8 columns and 2 rows, 16 cells in all; the
        // highest cell kStats uses is 10.
        const FrCellSize cell{16, 16}, image{128, 32};
        g_statIcons = FrImgListCreateGrid(19, 7, 18, &cell, &image, FileIdName(kStatImage).name, 11);
    } else if (msg->id == kFrMsgClassShutdown) {
        ASSERTMSG(g_statIcons, "GmCtlSkStat: its image list released when absent");
        HandleCloseClear(&g_statIcons);
    }
    return CtlInstance<CStat>::Proc(msg, value, out);
}
