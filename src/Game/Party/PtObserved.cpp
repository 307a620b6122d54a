// The observed-parties display of a watched match: a HUD element that holds
// one compact roster per team the character client ranks nearest to what is
// watched, side by side in the HUD's corner nearest the screen's corner.
// The list keeps only the team entries it shows; the rosters read their
// parties from the party client themselves.
#include <algorithm>

#include "Base/rtl/Array.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Math.h"
#include "Client/Char/ChCliObserver.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Client/Party/PyCliApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_observed {

constexpr uint32_t kListStyle = 0x300;
constexpr uint32_t kListBorder = kUiPanelB | kUiPanelFaded;  // 36
constexpr uint32_t kNoMouse = 0xFFFFFFFFu;
constexpr uint32_t kEntryGrowth = 64;
// An arrange pass marks each child it has not given a place with bit 0 of
// its user word.
constexpr uint32_t kUnclaimed = 0x1;
constexpr uint32_t kPlaceRoster = kFrPlaceConsumeWidth | kFrPlaceTop | kFrPlaceLeft;  // 148
constexpr uint32_t kExactWidth = 0x1;
// 1 / 220 as the layout has always rounded it.
constexpr float kPerColumn = 0.0045454544f;

// How many rosters a width shows: as many as fit one column each, never
// more than there are entries (none at all for no width).
uint32_t ShownCount(uint32_t entries, float width) {
    if (!(width > 0))
        return 0;
    const float columns = std::min(width * kPerColumn, float(kMathRoundULimit));
    return std::min(entries, MathCeilToUint(columns));
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------
class PtObservedParties : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtObservedParties";

    void OnInitialize() {
        FrShow(frame, 0);
        FrRegisterMsg(frame, kFrMsgHoverFrame);
        FrRegisterMsg(frame, UI_MSG_OBSERVER_RANKING);
        // The character client answers with its ranking at once.
        ChCliObserverRefresh();
    }
    void OnHoverFrame(const FrHoverMsg &h) {
        m_hovered = h.hover && FrIsValid(h.hover) && FrIsAncestor(frame, h.hover) ? 1 : 0;
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_OBSERVER_RANKING)
            Refresh(UiArg<UI_MSG_OBSERVER_RANKING>(value));
        return false;
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth;
        const uint32_t n = ShownCount(m_entries.count, w);
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
            FrSetUserData(c, kUnclaimed);
        for (uint32_t i = 0; i < n; ++i)
            if (const HFrame roster = Roster(m_entries[i]))
                FrSetUserData(roster, FrGetUserData(roster) & ~kUnclaimed);
        bool changed = false;
        for (uint32_t i = 0; i < n; ++i) {
            HFrame roster = Roster(m_entries[i]);
            if (roster && FrIsVisible(roster))
                continue;
            if (!roster) {
                roster = FrCreate(frame, kPtObservedRosterStyle, int32_t(m_entries[i] + kPtObservedRosterBase),
                                  PtRosterProc, reinterpret_cast<uintptr_t>(&m_entries[i]), nullptr);
                if (!roster)
                    continue;
                FrSetUserData(roster, 0);
                changed = true;
            }
            FrSetSiblingPos(roster, 1, FirstUnclaimed());
        }
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c)) {
            const uint32_t claimed = (FrGetUserData(c) & kUnclaimed) ? 0 : 1;
            if (FrIsVisible(c) != claimed) {
                FrShow(c, claimed);
                changed = true;
            }
        }
        if (changed)
            FrInvalidateSize(frame);
        if (!n)
            return;
        FrRectF r{0, 0, w, a.clientHeight};
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c)) {
            if (!FrIsVisible(c))
                continue;
            FrRectPlacement place{kExactWidth, w / float(n), 0, 0, 0, 0, 0};
            FrRectPlace(c, kPlaceRoster, &r, &place);
            FrRectInset(kFrPlaceLeft, &r, kPtObservedGap);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float w = std::min(m.width, float(m_entries.count) * kPtObservedRosterMax);
        const uint32_t n = ShownCount(m_entries.count, w);
        float h = 0;
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); n && c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
            if (FrIsVisible(c))
                h = std::max(h, GmCtlMeasuredIn(c, w / float(n)).h);
        *m.desired = {std::max(w, 0.0f), h};
    }

private:
    HFrame Roster(uint32_t entry) const { return FrGetChild(frame, int32_t(entry + kPtObservedRosterBase)); }
    HFrame FirstUnclaimed() const {
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
            if (FrGetUserData(c) & kUnclaimed)
                return c;
        return 0;
    }
    // The ranking's keys as team entries, in its order; a key without an
    // entry is dropped, and so is a second key of an entry already listed.
    void Refresh(const ChCliObserverRankingMsg *ranking) {
        if (m_hovered)
            return;
        if (!ranking || (ranking->count && !ranking->groupKeys)) {
            LogRateLimited(2, __FILE__, __LINE__, "PtObservedParties: a ranking without its keys: dropped");
            return;
        }
        CArray<uint32_t> entries(kEntryGrowth);
        for (uint32_t i = 0; i < ranking->count; ++i) {
            const uint32_t entry = MsCliTeamFindEntry(ranking->groupKeys[i], 0);
            if (!entry)
                continue;
            if (std::find(entries.data, entries.data + entries.count, entry) != entries.data + entries.count) {
                LogRateLimited(2, __FILE__, __LINE__, "PtObservedParties: team entry %u ranked twice", entry);
                continue;
            }
            // A roster's child id carries the entry.
            if (entry > uint32_t(INT32_MAX) - kPtObservedRosterBase) {
                LogRateLimited(2, __FILE__, __LINE__, "PtObservedParties: team entry %u out of range", entry);
                continue;
            }
            ArrayPush(&entries, entry);
        }
        FrShow(frame, entries.count ? 1 : 0);
        if (entries.count == m_entries.count && std::equal(entries.data, entries.data + entries.count, m_entries.data))
            return;
        m_entries = std::move(entries);
        FrInvalidateLayout(frame);
        FrInvalidateSize(frame);
    }

    CArray<uint32_t> m_entries{kEntryGrowth};
    uint32_t m_hovered = 0;
};

// ---------------------------------------------------------------------------
// The HUD element
// ---------------------------------------------------------------------------
class PtObservedPartiesHud : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtObservedPartiesHud";

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, kNoMouse);
        FrRegisterMsg(frame, UI_MSG_PARTY_STATE_BIT8);
        // A HUD made again after the announcement (the game view rebuilt
        // while watching) has its list at once.
        if (PyCliGetStateBit8())
            CreateList();
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == UI_MSG_PARTY_STATE_BIT8)
            CreateList();
        return false;
    }
    // The halves of the parent the HUD's centre lies in.
    void OnMoved(const FrMovedMsg &m) override {
        const uint32_t lower = m.parentHeight * 0.5f > m.y + m.height * 0.5f ? 1 : 0;
        const uint32_t left = m.parentWidth * 0.5f > m.x + m.width * 0.5f ? 1 : 0;
        if (lower == inLowerHalf && left == inLeftHalf)
            return;
        inLowerHalf = lower;
        inLeftHalf = left;
        FrInvalidateLayout(frame);
    }
    // The list in the HUD's corner on the screen's corner's side (y grows
    // upward).
    void OnArranged(const FrArrangedMsg &a) override {
        const HFrame list = FrGetChild(frame, kPtObservedList);
        if (!list)
            return;
        const FrSize size = GmCtlMeasuredIn(list, a.clientWidth);
        const FrPoint at{inLeftHalf ? 0 : a.clientWidth - size.w, inLowerHalf ? 0 : a.clientHeight - size.h};
        FrSetRect(list, &at, &size);
    }

private:
    void CreateList() {
        if (FrGetChild(frame, kPtObservedList))
            return;
        if (const HFrame list = FrCreate(frame, kListStyle, kPtObservedList, PtObservedPartiesProc, 0, nullptr))
            FrPushProc(list, UiCtlPanelProc, kListBorder);
        FrInvalidateLayout(frame);
    }

    uint32_t inLowerHalf = 0;
    uint32_t inLeftHalf = 0;
};

}  // namespace pt_observed

uintptr_t PtObservedPartiesHudProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_observed::PtObservedPartiesHud, PtObservedPartiesHudProc>(msg, value, out);
}

uintptr_t PtObservedPartiesProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_observed::PtObservedParties, PtObservedPartiesProc>(msg, value, out);
}
