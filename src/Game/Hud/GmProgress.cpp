// The mission progress panel with its objective entries and bars, and the
// level progress panel.
#include <algorithm>
#include <cmath>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/CharData.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Mission/MsCliClockApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Hud/GmProgressApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlProgressApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

// Holds two separate panels. The mission panel makes an entry for each bar id it is told of, and
// an entry owns a label and a bar; entry and bar both listen for the changed message, the one for
// its texts, the other for its values. Orientation goes down from panel to entry to bar during
// arranging, while each panel's place in its parent decides from which edge things are laid. The
// level panel shows experience within the present level, and a preference flag, not the click
// itself, makes and removes its button.
std::vector<FrPoint> GmMissionProgressArrange(float w, float h, bool lower, bool left,
                                              const std::vector<FrSize> &sizes) {
    std::vector<FrPoint> at;
    // A tall or square panel sets its entries side by side, a wide one stacks them. Coordinates
    // rise upwards, so y 0 is the bottom edge.
    const bool vertical = w <= h;
    float run = 0;
    for (const FrSize &s : sizes) {
        if (vertical) {
            // In a panel 200 wide, two entries 20 wide stand at x 0 and 22 from the left, or at
            // 180 and 158 from the right.
            const float x = left ? run : w - run - s.w;
            at.push_back({x, lower ? 0 : h - s.h});
            run += s.w + 2;
        } else {
            // Stacks away from the nearer edge with a gap of 3: entries 16 high start at 0 and 19
            // in a lower panel, and at h - 16 and h - 35 in an upper one.
            const float y = lower ? run : h - run - s.h;
            at.push_back({left ? 0 : w - s.w, y});
            run += s.h + 3;
        }
    }
    return at;
}

FrSize GmLevelProgressMeasure(float aw, float ah) {
    // The thickness is 8% of the long side, limited by the room and then raised to at least 4: 500
    // by 100 gives 500 by 40, and 300 by 10 keeps 10. The minimum is applied last, so it wins even
    // where less than 4 is offered.
    if (ah > aw)
        return {std::max(std::min(0.08f * ah, aw), 4.0f), ah};
    return {aw, std::max(std::min(0.08f * aw, ah), 4.0f)};
}

GmLevelButtonPlace GmLevelProgressButton(float w, float h, FrSize b, bool lower, bool right) {
    const bool vertical = w < h;
    // Over a horizontal bar a narrower button is widened to the bar: 60 becomes 200 on a bar 200
    // wide. A wider one keeps its width and lines up with the bar's left or right edge.
    if (!vertical && b.w < w)
        b.w = w;
    const float x = vertical ? (w - b.w) / 2 : right ? w - b.w : 0;
    // The button lies outside the bar with a gap of 1, towards the middle of the parent. For a bar
    // 16 high and a button 20 high, y is 17 in the lower half and -21 in the upper.
    const float y = lower ? h + 1 : -b.h - 1;
    return {{x, y}, b};
}

namespace gm_progress {

constexpr uint32_t kEntryStyle = 256, kLabelStyle = 0x80300;
constexpr uint32_t kMsgPips = 82, kMsgWord81 = 81, kMsgWord80 = 80, kMsgLabel = 76;
constexpr uint32_t kMsgMaximum = 74, kMsgValue = 72, kMsgStatusType = 84;
constexpr uint32_t kButtonStyle = 0x20120, kBarStyle = 0x10080, kBarKind = 4;
constexpr uint32_t kTextLevelUp = 822, kTextLevelLabel = 821;
constexpr uint32_t kPointsXp = 0, kPointsLevelUp = 9;
constexpr uint32_t kNotifyClicked = 6, kNotifyBarClick = 5, kAnnounceLevel = 2;
constexpr uint32_t kMouseBar = 17;
constexpr float kFadeIn = 0.2f, kFadeOut = 0.4f;
constexpr float kBarThickness = 16, kBarLeast = 150;
constexpr FrInsets kLabelInsets{5, 2, 5, 5};

const GmProgressServices *g_services = nullptr;
// Without a registered table this gives one whose pointers are all null, so callers test each
// function pointer but not the table.
const GmProgressServices &S() {
    static constexpr GmProgressServices kNone{};
    return g_services ? *g_services : kNone;
}

uint32_t Fraction(float level) {
    // Turns a level, where 1.0 is full, into the bar's whole units, rounded to the nearest. A
    // negative level becomes 0, since it could not be converted to an unsigned value.
    return uint32_t(std::lround(std::max(level, 0.0f) * float(kGmProgressMaximum)));
}

class CGmProgressBar : public CCtl {
public:
    static constexpr const char *kProcName = "GmProgressBar";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t id = 0, vertical = 0;
    UiCtlProgressSpring spring{};
    // Chosen once, at initialization: a smooth bar follows its spring at each tick, any other is
    // sent its value and rate when the progress changes.
    bool smooth = false;

    void OnCreate(uintptr_t value) {
        if (const uintptr_t *word = UiArg<kFrMsgAttached>(value))
            id = uint32_t(*word);
    }

    void OnInitialize() {
        // The inner bar comes first and gets its maximum at once, because SetValues below needs
        // child 0 and sends values in units of that maximum.
        if (const HFrame bar = FrCreate(frame, 0, 0, UiCtlProgressMissionProc, 0, nullptr))
            FrSendMsg(bar, kMsgMaximum, kGmProgressMaximum, nullptr);
        FrRegisterMsg(frame, UI_MSG_PROGRESS_CHANGED);
        smooth = MsCliGetMapId() == kGmProgressSmoothMap;
        MsCliProgressInfo info{};
        MsCliProgressGet(id, &info);
        // Level and target start equal, so the bar opens at its present level instead of running
        // up to it. An id without progress leaves the zeros of info.
        spring = {info.level, info.level, 0};
        SetValues();
        if (smooth)
            FrRegisterMsg(frame, kFrMsgTick);
    }

    void OnTick(const FrTickMsg &t) {
        // Moves the level towards the target by the tick's smoothed time; SetValues changes the
        // target, and the level shown is sent from here.
        UiCtlProgressSpringStep(&spring, kGmProgressSmoothSeconds, t.smoothed);
        if (const HFrame bar = Bar())
            FrSendMsg(bar, kMsgValue, Fraction(spring.level), nullptr);
    }

    void OnArranged(const FrArrangedMsg &a) {
        if (const HFrame bar = Bar()) {
            const FrPoint at{0, 0};
            const FrSize size{a.right - a.left, a.top - a.bottom};
            FrSetRect(bar, &at, &size);
        }
    }

    void OnMeasure(const FrMeasureRecord &m) {
        // The bar is 16 thick and takes the length offered, but at least 150; vertical swaps the
        // two sides.
        if (m.desired)
            *m.desired = vertical ? FrSize{kBarThickness, std::max(m.height, kBarLeast)}
                                  : FrSize{std::max(m.width, kBarLeast), kBarThickness};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kGmProgressOrient) {
            // The panel tells its entries at every arrange; only a change
            // lays anything out again.
            if (vertical != (value ? 1u : 0u)) {
                vertical = value ? 1 : 0;
                FrInvalidateSize(frame);
            }
            return true;
        }
        if (msg->id == UI_MSG_PROGRESS_CHANGED)
            if (const uint32_t *words = UiArg<UI_MSG_PROGRESS_CHANGED>(value); words && words[0] == id)
                SetValues();
        return false;
    }

private:
    HFrame Bar() const { return FrGetChild(frame, 0); }

    void SetValues() {
        const HFrame bar = Bar();
        MsCliProgressInfo info{};
        // When the id has no progress the bar keeps what it last showed.
        if (!bar || !MsCliProgressGet(id, &info))
            return;
        if (smooth) {
            // Just the target changes here; sending the value as well would make the bar jump
            // ahead of its spring.
            spring.target = info.level;
        } else {
            FrSendMsg(bar, kMsgValue, Fraction(info.level), nullptr);
            // The rate is scaled by the same maximum as the level, so both reach the bar in the
            // same units.
            CtlProgressSetRate(bar, std::round(info.rate * float(kGmProgressMaximum)));
        }
        FrSendMsg(bar, kMsgPips, uintptr_t(uint32_t(info.value)), nullptr);
        // Both words are sent as addresses inside the local info, so they hold for the length of
        // the send and no longer.
        FrSendMsg(bar, kMsgWord81, reinterpret_cast<uintptr_t>(&info.word1), nullptr);
        FrSendMsg(bar, kMsgWord80, reinterpret_cast<uintptr_t>(&info.word2), nullptr);
    }
};

class CGmProgressEntry : public CCtl {
public:
    static constexpr const char *kProcName = "GmProgressEntry";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t id = 0, vertical = 0;
    bool lower = false, right = false;

    void OnCreate(uintptr_t value) {
        if (const uintptr_t *word = UiArg<kFrMsgAttached>(value))
            id = uint32_t(*word);
    }

    void OnInitialize() {
        // The id goes on as the bar's creation value, so entry and bar answer to the same progress
        // messages.
        FrCreate(frame, 0, kGmProgressEntryBar, GmProgressBarProc, id, nullptr);
        FrCreate(frame, kLabelStyle, kGmProgressEntryLabel, CtlTextProc, 0, nullptr);
        FrRegisterMsg(frame, UI_MSG_PROGRESS_CHANGED);
        TipPlace();
        Texts();
    }

    void OnDraw(const FrDrawParams &p) {
        static constexpr FrTexSize kTexture{32, 32};
        static constexpr uint32_t kNineGridMode = 7, kLayerBit = 1;
        if (!(p.layers & kLayerBit) || p.width <= 0 || p.height <= 0)
            return;
        const FrQuadRect rect{0, 0, p.width, p.height};
        FrAddNineGridThirds(frame, &rect, kGmProgressFrameImage, &kTexture, kNineGridMode, 0, 0, nullptr);
    }

    void OnMoved(const FrMovedMsg &m) {
        // Compares the entry's centre with its parent's: at x 600 and width 100 in a parent 1000
        // wide, 500 < 650 puts it on the right. As y rises upwards, a centre under half the height
        // is the lower half.
        const bool r = m.parentWidth / 2 < m.x + m.width / 2, l = m.parentHeight / 2 > m.y + m.height / 2;
        // A move within the same quarter changes neither the tip nor the layout, so it costs
        // nothing more.
        if (r == right && l == lower)
            return;
        right = r;
        lower = l;
        TipPlace();
        FrInvalidateLayout(frame);
    }

    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        FrSize bar{}, label{};
        const FrSize avail{m.width, m.height};
        FrMeasure(&bar, FrGetChild(frame, kGmProgressEntryBar), &avail);
        // A vertical entry hides its label, so the label stays unmeasured and adds no size.
        if (!vertical)
            FrMeasure(&label, FrGetChild(frame, kGmProgressEntryLabel), &avail);
        // The insets are added just for a label that has a size; an empty one leaves the entry as
        // large as its bar.
        const float lw = label.w ? label.w + kLabelInsets.left + kLabelInsets.right : 0;
        const float lh = label.h ? label.h + kLabelInsets.bottom + kLabelInsets.top : 0;
        *m.desired = {std::max(bar.w, lw), bar.h + lh};
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom;
        const HFrame bar = FrGetChild(frame, kGmProgressEntryBar), label = FrGetChild(frame, kGmProgressEntryLabel);
        float barH = h;
        if (label && !vertical) {
            FrSize need{};
            const FrSize avail{w, h};
            FrMeasure(&need, label, &avail);
            // The label takes its strip at the top and the bar gets the rest: of 40, a label that
            // needs 18 with its insets leaves 22. The strip is limited to the entry's height, so
            // the bar shrinks to 0 at worst.
            const float lh = std::min(h, need.h + kLabelInsets.bottom + kLabelInsets.top);
            barH = std::max(h - lh, 0.0f);
            const FrPoint at{kLabelInsets.left, barH + kLabelInsets.bottom};
            const FrSize size{std::max(w - kLabelInsets.left - kLabelInsets.right, 0.0f), need.h};
            FrSetRect(label, &at, &size);
        }
        if (bar) {
            const FrPoint at{0, 0};
            const FrSize size{w, barH};
            FrSetRect(bar, &at, &size);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kGmProgressOrient) {
            // The panel sends this from its own arranging, so an unchanged value must end here;
            // invalidating the size each time would ask for another arrange without end.
            if (vertical == (value ? 1u : 0u))
                return true;
            vertical = value ? 1 : 0;
            // The bar is told before the entry's size is invalidated, so the next measure finds
            // bar and label both in the new orientation.
            if (const HFrame bar = FrGetChild(frame, kGmProgressEntryBar))
                FrSendMsg(bar, kGmProgressOrient, vertical, nullptr);
            if (const HFrame label = FrGetChild(frame, kGmProgressEntryLabel))
                FrShow(label, vertical ? 0 : 1);
            FrInvalidateSize(frame);
            return true;
        }
        if (msg->id == UI_MSG_PROGRESS_CHANGED)
            if (const uint32_t *words = UiArg<UI_MSG_PROGRESS_CHANGED>(value); words && words[0] == id)
                Texts();
        return false;
    }

private:
    void TipPlace() {
        const FrPoint none{0, 0};
        // The same two values change places with the side, which mirrors the tip for entries in
        // the right half.
        FrSetTipParams(frame, right ? 12 : 10, right ? 10 : 12, &none);
    }

    void Texts() {
        MsCliProgressInfo info{};
        MsCliProgressGet(id, &info);
        // Text that isn't encoded is treated as none, and so is an id without progress, whose info
        // stays zeroed; the label is then cleared.
        const char16_t *label = info.text1 && TextIsEncoded(info.text1) ? info.text1 : nullptr;
        if (const HFrame text = FrGetChild(frame, kGmProgressEntryLabel))
            CtlTextSetText(text, label);
        if (info.text2 && TextIsEncoded(info.text2))
            FrSetTip(frame, 0, UiTipProcText, info.text2, (StrLenW(info.text2) + 1) * sizeof(char16_t));
        else
            FrClearTip(frame);
    }
};

class CGmMissionProgress : public CCtl {
public:
    static constexpr const char *kProcName = "GmMissionProgress";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    bool lower = false, left = false;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        FrRegisterMsg(frame, UI_MSG_PROGRESS_ADDED);
        FrRegisterMsg(frame, UI_MSG_PROGRESS_REMOVED);
    }

    void OnMeasure(const FrMeasureRecord &m) {
        // The panel takes all the room it is offered; its entries are then placed within it.
        if (m.desired)
            *m.desired = {m.width, m.height};
    }

    void OnMoved(const FrMovedMsg &m) {
        const bool l = m.parentHeight / 2 > m.y + m.height / 2, lf = m.parentWidth / 2 > m.x + m.width / 2;
        // The layout depends on which half of the parent the panel lies in, so a new layout is
        // needed only when it crosses a middle line.
        if (l == lower && lf == left)
            return;
        lower = l;
        left = lf;
        FrInvalidateLayout(frame);
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom;
        const uint32_t vertical = w <= h ? 1 : 0;
        std::vector<HFrame> entries;
        std::vector<FrSize> sizes;
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c;
             c = FrGetRelative(frame, kFrRelSiblingNext, c)) {
            // Orientation must be sent before the measure below, because it decides whether the
            // entry counts its label and which way its bar runs.
            FrSendMsg(c, kGmProgressOrient, vertical, nullptr);
            FrSize s{};
            const FrSize avail{w, h};
            FrMeasure(&s, c, &avail);
            entries.push_back(c);
            sizes.push_back(s);
        }
        const std::vector<FrPoint> at = GmMissionProgressArrange(w, h, lower, left, sizes);
        // The entries, sizes and points were built in the same sibling order, so one index serves
        // all three.
        for (size_t i = 0; i < entries.size(); ++i)
            FrSetRect(entries[i], &at[i], &sizes[i]);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_PROGRESS_ADDED) {
            const uint32_t *words = UiArg<UI_MSG_PROGRESS_ADDED>(value);
            // The id becomes a child id and a progress index, so one past the table is refused
            // before a frame is made for it.
            if (!words || words[0] >= kMsCliProgressBars)
                return false;
            // A second report for an id that already has its entry makes no duplicate.
            if (!FrGetChild(frame, int32_t(words[0]))) {
                if (const HFrame e = FrCreate(frame, kEntryStyle, int32_t(words[0]), GmProgressEntryProc, words[0], nullptr)) {
                    // Made invisible before the fade starts, so the entry isn't seen at full
                    // strength first.
                    FrSetAlpha(e, 0);
                    FrFadeAlpha(e, 0, 0, 1, kFadeIn);
                }
                FrInvalidateLayout(frame);
            }
        } else if (msg->id == UI_MSG_PROGRESS_REMOVED) {
            const uint32_t *words = UiArg<UI_MSG_PROGRESS_REMOVED>(value);
            if (const HFrame e = words && words[0] < kMsCliProgressBars ? FrGetChild(frame, int32_t(words[0])) : 0)
                FrFadeAlpha(e, 1, 1, 0, kFadeOut);
        }
        return false;
    }
};

class CGmLevelProgress : public CCtl {
public:
    static constexpr const char *kProcName = "GmLevelProgress";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    bool vertical = false, lower = false, right = false;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        if (const HFrame bar = FrCreate(frame, kBarStyle, kGmLevelBar, UiCtlProgressStatusProc, 0, nullptr)) {
            // The panel's own mouse flags are changed separately above; the bar gets flag 17
            // because its clicks are answered in OnNotifyChild.
            FrSetMouseFlags(bar, 1u << kMouseBar, 0);
            FrSendMsg(bar, kMsgStatusType, kBarKind, nullptr);
        }
        // The flag is a preference, not a field of the panel, so a level-up still waiting shows
        // its button again when the panel is made anew.
        if (PrefGetFlag(kGmLevelUpPref))
            MakeButton();
        SetValues(true);
        FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_POINTS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
    }

    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = GmLevelProgressMeasure(m.width, m.height);
    }

    void OnMoved(const FrMovedMsg &m) {
        const bool v = m.width < m.height, l = m.parentHeight / 2 > m.y + m.height / 2,
                   r = m.parentWidth / 2 < m.x + m.width / 2;
        if (v == vertical && l == lower && r == right)
            return;
        vertical = v;
        lower = l;
        right = r;
        // All three values steer where the button goes, so a change in one of them asks for a new
        // arrange.
        FrInvalidateLayout(frame);
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom;
        if (const HFrame bar = FrGetChild(frame, kGmLevelBar)) {
            const FrPoint at{0, 0};
            const FrSize size{w, h};
            FrSetRect(bar, &at, &size);
        }
        if (const HFrame button = FrGetChild(frame, kGmLevelButton)) {
            FrSize b{};
            // Measured without bounds, since the button is placed outside the panel's rectangle
            // and may be wider than a thin vertical bar.
            FrMeasureUnbounded(&b, button);
            const GmLevelButtonPlace p = GmLevelProgressButton(w, h, b, lower, right);
            FrSetRect(button, &p.at, &p.size);
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId == kGmLevelButton && n.code == kNotifyClicked) {
            FrNotifyParent(frame, kNotifyClicked, 0, nullptr);
            // The parent hears of the click first. The button isn't destroyed from its own
            // notification; it goes when the preference message reports the flag as 0.
            PrefSetFlag(kGmLevelUpPref, 0);
        } else if (n.childId == kGmLevelBar && n.code == kNotifyBarClick && n.data == 0) {
            // Without the service, or without an agent of one's own, a click on the bar does
            // nothing.
            const uint32_t own = S().ownAgent ? S().ownAgent() : 0;
            if (!own)
                return;
            if (S().setTarget)
                S().setTarget(own);
            // Selecting oneself happens on the plain click already; the announcement needs the key
            // held as well, and both services present.
            if (S().announceKeyHeld && S().announceKeyHeld() && S().announce)
                S().announce(kAnnounceLevel, own);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_POINTS_CHANGED: {
            const uint32_t kind = UiArg<UI_MSG_POINTS_CHANGED>(value);
            if (kind == kPointsXp) {
                // Experience alone moves the bar but not the level in its label, so the text isn't
                // built again for each gain.
                SetValues(false);
            } else if (kind == kPointsLevelUp) {
                SetValues(true);
                // Raises the flag instead of making the button here, so the button has one path,
                // through the preference message below.
                PrefSetFlag(kGmLevelUpPref, 1);
            }
            return false;
        }
        case UI_MSG_ATTRIBUTE_POINTS_CHANGED:
            if (const uint32_t *words = UiArg<UI_MSG_ATTRIBUTE_POINTS_CHANGED>(value); words && words[1] == 0)
                PrefSetFlag(kGmLevelUpPref, 0);
            return false;
        case UI_MSG_PREF_FLAG:
            if (const uint32_t *words = UiArg<UI_MSG_PREF_FLAG>(value); words && words[0] == kGmLevelUpPref) {
                const HFrame button = FrGetChild(frame, kGmLevelButton);
                // Acts just where flag and button disagree, so a repeated message neither makes a
                // second button nor destroys a missing one.
                if (words[1] && !button)
                    MakeButton();
                else if (!words[1] && button)
                    FrDestroy(button);
                // A new button has no rectangle until OnArranged places it, so an arrange must
                // follow.
                FrInvalidateLayout(frame);
            }
            return false;
        default:
            return false;
        }
    }

private:
    void MakeButton() {
        if (const HFrame b = FrCreate(frame, kButtonStyle, kGmLevelButton, UiCtlBtnProc, 0, nullptr))
            CtlBtnSetText(b, TextEncodeId(kTextLevelUp));
    }

    void SetValues(bool label) {
        const HFrame bar = FrGetChild(frame, kGmLevelBar);
        if (!bar)
            return;
        const uint32_t xp = ChCliGetPoints(kPointsXp);
        uint32_t start = 0, next = 0;
        CharXpLevelBounds(xp, &start, &next);
        // The bracket holds xp by its definition; a table that says
        // otherwise shows an empty bar rather than a wrapped one.
        const uint32_t maximum = next > start ? next - start : 1;
        const uint32_t now = xp >= start ? std::min(xp - start, maximum) : 0;
        // The maximum goes before the value, so after a level-up the new value is set against the
        // new level's range.
        FrSendMsg(bar, kMsgMaximum, maximum, nullptr);
        FrSendMsg(bar, kMsgValue, now, nullptr);
        if (label)
            FrSendMsg(bar, kMsgLabel,
                      reinterpret_cast<uintptr_t>(TextEncodeIdParams(kTextLevelLabel, {{1, ChCliGetPoints(kPointsLevelUp)}})),
                      nullptr);
    }
};

}  // namespace gm_progress

void GmProgressSetServices(const GmProgressServices *services) {
    // Only the pointer is kept, so the caller's table must outlive its use here; null goes back to
    // the empty table.
    gm_progress::g_services = services;
}

uintptr_t GmMissionProgressProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_progress::CGmMissionProgress>::Proc(msg, value, out);
}

uintptr_t GmProgressEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_progress::CGmProgressEntry>::Proc(msg, value, out);
}

uintptr_t GmProgressBarProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_progress::CGmProgressBar>::Proc(msg, value, out);
}

uintptr_t GmLevelProgressProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_progress::CGmLevelProgress>::Proc(msg, value, out);
}
