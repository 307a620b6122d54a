// The mission status panel and its entries.
//
// The three entries come from independent server messages (the party, the
// mission's features, the game), so all three can stand at once: they are
// laid out in the order 1, 2, 3. A party between messages can have no
// player: its entry then names no one (text 3), as for an unknown name.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsCliClockApi.h"
#include "Client/Mission/MsCliTournApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Hud/GmMissionStatusApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// Spreads the low three bits of f over the entry's flags; each mask drops the higher bits that the
// shift carries along. Bit 0 gives red and button 0 together (3), bit 1 gives button 1 (8) and bit
// 2 gives button 2 (0x40). So 5 becomes 0x43, 7 becomes 0x4B, and 8 gives 0.
uint32_t GmMissionFeatureFlags(uint32_t f) {
    return (((f >> 1) << 3) & 0xF) | ((f & 1) ? 3u : 0u) | (((f >> 2) << 6) & 0x7F);
}

// The hour form begins at exactly 3600: 3599 splits into 59 minutes 59 seconds, 3600 into 1, 0, 0
// and 3725 into 1, 2, 5. Hours are not wrapped into days.
GmMissionClockParts GmMissionClockSplit(uint32_t s) {
    static constexpr uint32_t kTextMinutes = 31896, kTextHours = 31895;
    if (s < 3600)
        return {kTextMinutes, 0, s / 60, s % 60};
    return {kTextHours, s / 3600, s / 60 % 60, s % 60};
}

const char16_t *GmMissionClockText(uint32_t wholeSeconds) {
    const GmMissionClockParts p = GmMissionClockSplit(wholeSeconds);
    // Twelve characters hold any uint32_t in decimal with its terminator, so hours past 99 widen
    // the text instead of being cut.
    char16_t h[12], m[12], s[12];
    StrPrintfW(h, 12, u"%02u", p.hours);
    StrPrintfW(m, 12, u"%02u", p.minutes);
    StrPrintfW(s, 12, u"%02u", p.seconds);
    if (p.hours || wholeSeconds >= 3600)
        return TextEncodeIdParams(p.text, {{7, h}, {8, m}, {9, s}});
    return TextEncodeIdParams(p.text, {{8, m}, {9, s}});
}

namespace gm_mission {

FrProc g_scoreBoxProc = nullptr;

constexpr uint32_t kEntryStyle = 768, kButtonStyle = 0x20300, kClockStyle = 0x80300, kStatusStyle = 0x4300;
constexpr uint32_t kFont = 8, kTextFormat = 8, kMsgTextFlags = 75, kMsgFlash = 77;
// Indexed by the button's child id, so the order must follow kGmMissionButton0 to
// kGmMissionButton2.
constexpr uint32_t kButtonTexts[3] = {1210, 24, 63139};
constexpr uint32_t kTextParty = 59834, kTextUnknown = 3;
constexpr uint32_t kNotifyClicked = 6;
constexpr uint32_t kTimerClock = 0;
constexpr float kClockEvery = 0.25f, kFlashRate = 0.5f;
constexpr float kStatusMost = 300, kButtonWidth = 100, kPartGap = 4, kEntryGap = 10, kSideGap = 5;
constexpr FrInsets kPlainInsets{7, 9, 7, 9};
constexpr uint32_t kRed = 0x40FF0000u;  // A 64, R 255

const GmMissionStatusServices *g_services = nullptr;
// Falls back to a table of null entries, so callers test just the entry they want and not the
// table.
const GmMissionStatusServices &S() {
    static constexpr GmMissionStatusServices kNone{};
    return g_services ? *g_services : kNone;
}

// False for null, empty and unencoded text alike; the panel's handlers take that as a request to
// remove the entry, and Set as a request to drop the status text.
bool HasText(const char16_t *t) {
    return t && t[0] && TextIsEncoded(t);
}

// One entry of the panel. A record sent with kGmMissionEntrySet goes through Set, which makes or
// destroys the child controls; from then on the timer drives Advance, which keeps the clock and
// its text and rebuilds the buttons when flashing has to begin or end. Measuring and arranging
// both go through Parts and PartSize, so they agree on order and sizes.
class CGmMissionStatusEntry : public CCtl {
public:
    static constexpr const char *kProcName = "GmMissionStatusEntry";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // look goes from 0 to 1 once and never back, because the tip procedure is pushed on the frame
    // and not taken off again. shownSeconds is the whole second last written to the clock control;
    // its start value means that none has been written.
    uint32_t flags = 0, context = 0, look = 0, clockKind = 0, shownSeconds = uint32_t(-1);
    double clock = 0;

    void OnInitialize() {
        FrSetTimer(frame, kTimerClock, kClockEvery);
        FrRegisterMsg(frame, UI_MSG_MISSION_STATUS_LOCK);
    }

    // With the tip look these insets are left alone, so the values already in out stand.
    void OnInsets(FrInsets &out) {
        if (!look)
            out = kPlainInsets;
    }

    void OnTimer(const FrTimerMsg &t) {
        if (t.id != kTimerClock)
            return;
        // The measured time is used and not kClockEvery, so a late tick does not make the clock
        // run slow. The timer is then set again for the next tick.
        Advance(t.elapsed);
        FrSetTimer(frame, kTimerClock, kClockEvery);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.code != kNotifyClicked)
            return;
        if (n.childId == kGmMissionButton0) {
            // This post carries the address of context, whereas the one for button 2 carries the
            // number itself.
            FrPostUi<UI_MSG_MISSION_STATUS_CONFIRM>(&context);
        } else if (n.childId == kGmMissionButton1) {
            // Disabled before the request goes out, so a second click cannot repeat it. The button
            // stays that way until Buttons replaces it with a new one.
            FrEnable(n.sender, 0);
            if (S().partyRequest)
                S().partyRequest();
        } else if (n.childId == kGmMissionButton2) {
            FrPostUi<UI_MSG_TOURNAMENT_SHOW>(context);
        }
    }

    // The widest part gives the width, and each part adds its height and one gap, the last one
    // too: heights of 20, 16 and 30 need 66 + 12 = 78.
    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        float w = 0, h = 0;
        for (HFrame part : Parts()) {
            const FrSize size = PartSize(part, m.width);
            w = std::max(w, size.w);
            h += size.h + kPartGap;
        }
        *m.desired = {w, h};
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left;
        // Coordinates run upwards from the bottom edge, so the stack starts at the entry's height
        // and goes down. With a height of 78 and parts of 20, 16 and 30 the parts sit at 58, 38
        // and 4, the last 4 being the trailing gap.
        float top = a.top - a.bottom;
        for (HFrame part : Parts()) {
            const FrSize size = PartSize(part, w);
            top -= size.h;
            const FrPoint at{(w - size.w) / 2, top};
            FrSetRect(part, &at, &size);
            top -= kPartGap;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kGmMissionEntrySet) {
            // A null record changes nothing, yet the message still counts as handled.
            if (const auto *r = static_cast<const GmMissionStatusRecord *>(out))
                Set(*r);
            return true;
        }
        if (msg->id == kGmMissionEntryFlags) {
            if (out)
                *static_cast<uint32_t *>(out) = flags;
            return true;
        }
        if (msg->id == UI_MSG_MISSION_STATUS_LOCK) {
            // Button 2 may not exist, and one made later asks for the lock itself in Buttons, so
            // nothing is remembered here.
            if (const HFrame b = FrGetChild(frame, kGmMissionButton2))
                FrEnable(b, UiArg<UI_MSG_MISSION_STATUS_LOCK>(value) == 0 ? 1 : 0);
            return false;
        }
        return false;
    }

private:
    // The order of the ids is the order from top to bottom: status text, clock, then the buttons.
    // Hidden and absent parts are left out and so take no gap either.
    std::vector<HFrame> Parts() const {
        std::vector<HFrame> parts;
        for (uint32_t id : {uint32_t(kGmMissionStatusText), uint32_t(kGmMissionClock), uint32_t(kGmMissionButton0),
                            uint32_t(kGmMissionButton1), uint32_t(kGmMissionButton2)})
            if (const HFrame f = FrGetChild(frame, int32_t(id)); f && FrIsVisible(f))
                parts.push_back(f);
        return parts;
    }

    // The height is measured with practically no limit, so text wraps to the width and grows as
    // tall as it needs. The status text gets at most 300 of the width.
    static FrSize PartSize(HFrame part, float width) {
        const int32_t id = FrGetChildId(part);
        const float most = id == int32_t(kGmMissionStatusText) ? std::min(width, kStatusMost) : width;
        FrSize need{};
        const FrSize avail{most, 100000};
        FrMeasure(&need, part, &avail);
        // Buttons have the ids 0 to 2, below the clock and the text. They get a fixed width, still
        // cut to the room there is: in an entry 80 wide a button is 80, not 100.
        if (id <= int32_t(kGmMissionButton2))
            need.w = kButtonWidth;
        return {std::min(need.w, std::max(most, 0.0f)), need.h};
    }

    // Makes the control on first use and returns the same one afterwards, so the font and format
    // are set just once. Null when the creation fails.
    HFrame Text(uint32_t id, uint32_t style) {
        HFrame t = FrGetChild(frame, int32_t(id));
        if (!t && (t = FrCreate(frame, style, int32_t(id), CtlTextProc, 0, nullptr))) {
            FrSetFont(t, kFont);
            FrSendMsg(t, kMsgTextFlags, kTextFormat, nullptr);
        }
        return t;
    }

    // The order matters: the flags, the clock's values and the clock control must be in place
    // before Advance(0) writes the first clock text and settles the flash flag, and Buttons then
    // builds from the settled flags.
    void Set(const GmMissionStatusRecord &r) {
        if (r.clockStart != 0 && !r.clockKind)
            LogPrintf(2, "GmMissionStatus: a clock start without a clock kind; no clock");
        flags = r.flags;
        context = r.context;
        // The procedure must be pushed just once per frame, hence the test of look. The tint is
        // decided at the same moment, from the flags of the record that first asks for the look.
        if (!look && (flags & kGmMissionTipLook)) {
            look = 1;
            FrPushProc(frame, UiCtlTipProc, 0);
            if (flags & kGmMissionRed)
                UiCtlSetTint(frame, kRed);
        }
        // An unknown kind counts as no clock. The start value serves a countdown alone, with a
        // negative one taken as 0; counting up begins at 0, and the mission's clock is read in
        // Advance.
        clockKind = r.clockKind <= kGmMissionClockMission ? r.clockKind : kGmMissionClockNone;
        clock = clockKind == kGmMissionCountdown ? std::max(r.clockStart, 0.0) : 0;
        // Forces the next Advance to write the text. Without it a new clock control would stay
        // blank if the new record happened to start on the second shown before.
        shownSeconds = uint32_t(-1);
        if (clockKind)
            Text(kGmMissionClock, kClockStyle);
        else if (const HFrame c = FrGetChild(frame, kGmMissionClock))
            FrDestroy(c);
        if (HasText(r.text)) {
            if (const HFrame t = Text(kGmMissionStatusText, kStatusStyle))
                CtlTextSetText(t, r.text);
        } else if (const HFrame t = FrGetChild(frame, kGmMissionStatusText)) {
            FrDestroy(t);
        }
        Advance(0);
        Buttons();
        FrInvalidateLayout(frame);
    }

    // Destroys and recreates all the wanted buttons instead of changing them, since text, flashing
    // and lock are set at creation. The loop index is the child id, the index of the text and the
    // index in wanted.
    void Buttons() {
        const uint32_t wanted[3] = {flags & kGmMissionHasButton0, flags & kGmMissionHasButton1,
                                    flags & kGmMissionHasButton2};
        for (uint32_t i = 0; i < 3; ++i) {
            HFrame b = FrGetChild(frame, int32_t(i));
            if (b)
                FrDestroy(b);
            if (!wanted[i] || !(b = FrCreate(frame, kButtonStyle, int32_t(i), UiCtlBtnProc, 0, nullptr)))
                continue;
            CtlBtnSetText(b, TextEncodeId(kButtonTexts[i]));
            // The message takes the rate by address, which works because kFlashRate lives as long
            // as the program.
            if (i == 0 && (flags & kGmMissionButton0Flashes))
                FrSendMsg(b, kMsgFlash, reinterpret_cast<uintptr_t>(&kFlashRate), nullptr);
            if (i == 2) {
                // Starts at 0, so the button is enabled when nothing answers the query. Later
                // changes arrive as UI_MSG_MISSION_STATUS_LOCK.
                uint32_t locked = 0;
                FrPostUi<UI_MSG_MISSION_STATUS_QUERY_LOCK>(&locked);
                FrEnable(b, locked ? 0 : 1);
            }
        }
        FrInvalidateLayout(frame);
    }

    // Also called with 0 by Set, to show a new clock at once. The countdown stops at 0, while the
    // mission's clock is read afresh each time and not added up, so it cannot drift.
    void Advance(float elapsed) {
        if (clockKind == kGmMissionCountdown)
            clock = std::max(clock - double(elapsed), 0.0);
        else if (clockKind == kGmMissionCountUp)
            clock += double(elapsed);
        else if (clockKind == kGmMissionClockMission)
            clock = double(S().missionClockMs ? S().missionClockMs() : 0) * 0.001;
        if (!clockKind)
            return;
        // Fractions are cut off, so 29.75 shows as 29. The limit keeps the conversion in range and
        // below the start value of shownSeconds, so the two can never be mistaken for each other.
        const uint32_t whole = uint32_t(std::min(clock, 4.0e9));
        // The timer ticks several times a second; the text is set only when the whole second
        // changes.
        if (whole != shownSeconds) {
            shownSeconds = whole;
            if (const HFrame c = FrGetChild(frame, kGmMissionClock))
                CtlTextSetText(c, GmMissionClockText(whole));
        }
        if ((flags & kGmMissionHasButton0) && clockKind == kGmMissionCountdown) {
            // Compared with the exact clock and not the shown second: at 30.25 the button is
            // steady although the text says 30, at 30.0 it flashes.
            const uint32_t flash = clock <= kGmMissionFlashBelow ? uint32_t(kGmMissionButton0Flashes) : 0u;
            if ((flags & kGmMissionButton0Flashes) != flash) {
                flags = (flags & ~kGmMissionButton0Flashes) | flash;
                // Flashing is given to a button at its creation, so a change of the flag needs new
                // buttons. The test above limits that to the moment of change.
                Buttons();
            }
        }
    }
};

// The panel keeps no fields: which entries stand is read from its child frames. Each message is
// turned into Put or Remove for one entry, and both end in ScoreBox, which sets the score box's
// visibility and asks for a new layout.
class CGmMissionStatus : public CCtl {
public:
    static constexpr const char *kProcName = "GmMissionStatus";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        // The score box the program gives, else a plain frame of no size.
        FrCreate(frame, kEntryStyle, kGmMissionScoreBox, g_scoreBoxProc ? g_scoreBoxProc : CtlDefGroupProc, 0,
                 nullptr);
        for (uint32_t id : {UI_MSG_MISSION_STATUS_REFRESH, UI_MSG_PARTY_LAUNCHED, UI_MSG_PARTY_NOTICE,
                            UI_MSG_PARTY_MATCH_ACTIVE, UI_MSG_TOURNAMENT_NOTICE, UI_MSG_COUNTDOWN_REMOVED,
                            UI_MSG_COUNTDOWN_CHANGED, UI_MSG_QUEUE_FRAME_SHOWN})
            FrRegisterMsg(frame, id);
        ScoreBox();
    }

    // Asks for the room of the stacked entries, each with a gap, but never for less than was
    // offered: entries of 60 and 80 need 160, so an offered height of 100 becomes 160 and one of
    // 500 stays.
    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        float w = 0, h = 0;
        for (HFrame e : Entries()) {
            FrSize s{};
            const FrSize avail{m.width, m.height};
            FrMeasure(&s, e, &avail);
            w = std::max(w, s.w);
            h += s.h + kEntryGap;
        }
        *m.desired = {std::max(w, m.width), std::max(h, m.height)};
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom;
        const HFrame box = FrGetChild(frame, kGmMissionScoreBox);
        // Stays 0 by 0 for a hidden box, which makes the width test below fail, so the entries are
        // then stacked.
        FrSize boxSize{};
        if (box && FrIsVisible(box))
            FrMeasureUnbounded(&boxSize, box);
        const std::vector<HFrame> entries = Entries();
        std::vector<FrSize> sizes;
        for (HFrame e : entries) {
            FrSize s{};
            const FrSize avail{w, h};
            FrMeasure(&s, e, &avail);
            sizes.push_back({std::min(s.w, w), s.h});
        }
        // The upper limit for whatever is placed next. It starts at the panel's top edge and moves
        // down past each entry and its gap, and the box finally goes below it.
        float bottom = h;
        if (boxSize.w > boxSize.h && entries.size() <= 2) {
            // Side by side about the centre line.
            for (size_t i = 0; i < entries.size(); ++i) {
                // In a width of 400, entries 120 and 150 wide go to 75 and 205, leaving 5 on each
                // side of the centre at 200. A single entry is centred.
                const float x = entries.size() == 1 ? (w - sizes[i].w) / 2
                                : i == 0            ? w / 2 - kSideGap - sizes[i].w
                                                    : w / 2 + kSideGap;
                const FrPoint at{x, h - sizes[i].h};
                FrSetRect(entries[i], &at, &sizes[i]);
                // The lower of the two entries decides where the box may begin.
                bottom = std::min(bottom, at.y - kEntryGap);
            }
        } else {
            // With a height of 500, entries of 60 and 80 go to 440 and 350, and the box must end
            // at 340 or below.
            for (size_t i = 0; i < entries.size(); ++i) {
                bottom -= sizes[i].h;
                const FrPoint at{(w - sizes[i].w) / 2, bottom};
                FrSetRect(entries[i], &at, &sizes[i]);
                bottom -= kEntryGap;
            }
        }
        if (box && FrIsVisible(box)) {
            const FrPoint at{(w - boxSize.w) / 2, bottom - boxSize.h};
            FrSetRect(box, &at, &boxSize);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_PARTY_LAUNCHED:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_LAUNCHED>(value))
                Party(w[0] != 0);
            break;
        case kGmMissionEntrySet:
            // Sent to the panel itself and not to an entry, the same message number shows or
            // removes the party entry by its value.
            Party(value != 0);
            return true;
        case UI_MSG_PARTY_NOTICE:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_NOTICE>(value)) {
                const auto *text = reinterpret_cast<const char16_t *>(w[0]);
                if (!HasText(text)) {
                    Remove(kGmMissionParty);
                } else {
                    // The third word is the countdown's start in seconds; 0 means a notice without
                    // a clock. The second word decides on button 1.
                    const uint32_t start = uint32_t(w[2]);
                    Put(kGmMissionParty, {double(start), 0, w[1] ? uint32_t(kGmMissionHasButton1) : 0u, text,
                                          start ? uint32_t(kGmMissionCountdown) : 0u, 0});
                }
            }
            break;
        case UI_MSG_PARTY_MATCH_ACTIVE:
            // Acts only when the first word is 0: the old notice goes, and the plain party entry
            // takes its place if the party state still asks for it.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_MATCH_ACTIVE>(value); w && w[0] == 0) {
                Remove(kGmMissionParty);
                if (PyCliGetStateBit6())
                    Party(true);
            }
            break;
        case UI_MSG_TOURNAMENT_NOTICE:
            if (const MsCliTournNotice *n = UiArg<UI_MSG_TOURNAMENT_NOTICE>(value)) {
                if (!HasText(n->text))
                    Remove(kGmMissionFeature);
                else
                    Put(kGmMissionFeature, {double(n->seconds), 0, GmMissionFeatureFlags(n->priority), n->text,
                                            n->seconds ? uint32_t(kGmMissionCountdown) : 0u, n->tournament});
            }
            break;
        case UI_MSG_COUNTDOWN_CHANGED:
            if (const MsCliCountdownShown *c = UiArg<UI_MSG_COUNTDOWN_CHANGED>(value)) {
                uint32_t flags = c->flag0 ? uint32_t(kGmMissionTipLook) : 0u;
                if (MsCliGetInstanceType() == 0 && MsCliGetMapType() != 4 && S().partyFlagB && S().partyFlagB() &&
                    PyCliGetOwnPartyFlag())
                    flags |= kGmMissionHasButton1;
                // An entry never gives up the tip look, so the old one is destroyed first and the
                // new record can choose the look afresh.
                Remove(kGmMissionGame);
                Put(kGmMissionGame, {0, 0, flags, c->text, c->flag1 == 0 ? uint32_t(kGmMissionClockMission) : 0u, 0});
            }
            break;
        case UI_MSG_COUNTDOWN_REMOVED:
            Remove(kGmMissionGame);
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::vector<HFrame> Entries() const {
        std::vector<HFrame> out;
        for (uint32_t id : {uint32_t(kGmMissionParty), uint32_t(kGmMissionFeature), uint32_t(kGmMissionGame)})
            if (const HFrame e = FrGetChild(frame, int32_t(id)))
                out.push_back(e);
        return out;
    }

    void Party(bool shown) {
        // With this flag set neither showing nor hiding does anything, so an entry put up by a
        // notice stays as it is.
        if (PyCliGetOwnPartyFlag())
            return;
        if (!shown) {
            Remove(kGmMissionParty);
            return;
        }
        const char16_t *name = S().firstPlayerName ? S().firstPlayerName() : nullptr;
        // Without a name (or a player) the entry says text 3 in its place.
        const TextString text =
            name && name[0] ? TextEncodeIdParams(kTextParty, {{10, name}}) : TextEncodeId(kTextUnknown);
        Put(kGmMissionParty, {0, 0, kGmMissionPartyText, text, 0, 0});
    }

    // Takes the record by value because it adds the tip look for the party and feature entries. An
    // existing entry is reused and gets the whole record anew.
    void Put(uint32_t id, GmMissionStatusRecord r) {
        if (id != kGmMissionGame)
            r.flags |= kGmMissionTipLook;
        HFrame e = FrGetChild(frame, int32_t(id));
        if (!e)
            e = FrCreate(frame, kEntryStyle, int32_t(id), GmMissionStatusEntryProc, 0, nullptr);
        if (e)
            FrSendMsg(e, kGmMissionEntrySet, 0, &r);
        ScoreBox();
    }

    // Removing an entry that does not exist is allowed and merely refreshes the score box and the
    // layout.
    void Remove(uint32_t id) {
        if (const HFrame e = FrGetChild(frame, int32_t(id)))
            FrDestroy(e);
        ScoreBox();
    }

    // Must run after the entry has been made or destroyed, since it looks at the children that
    // exist at that moment.
    void ScoreBox() {
        if (const HFrame box = FrGetChild(frame, kGmMissionScoreBox))
            FrShow(box, FrGetChild(frame, kGmMissionParty) || FrGetChild(frame, kGmMissionFeature) ? 0 : 1);
        FrInvalidateLayout(frame);
    }
};

}  // namespace gm_mission

// Keeps the pointer and not a copy, so the table must live until another is set. Null brings back
// the empty table.
void GmMissionStatusSetServices(const GmMissionStatusServices *services) {
    gm_mission::g_services = services;
}

uintptr_t GmMissionStatusProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_mission::CGmMissionStatus>::Proc(msg, value, out);
}

uintptr_t GmMissionStatusEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_mission::CGmMissionStatusEntry>::Proc(msg, value, out);
}

void GmMissionStatusSetScoreBoxProc(FrProc proc) {
    gm_mission::g_scoreBoxProc = proc;
}
