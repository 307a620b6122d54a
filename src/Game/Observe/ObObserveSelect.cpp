// Watching other players' games: the observer context, game window 44
// "ObserveSelect" that lists the observable games and asks to watch one,
// and the auto-observe control that picks a game after a countdown.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "App/PrefApi.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Observe/ObApi.h"
#include "Game/Observe/ObInt.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace ob_select {

constexpr uint32_t kTextExplain = 831, kTextNoGames = 832, kTextClose = 40, kTextObserve = 827;
constexpr uint32_t kTextAutoCheck = 50512, kTextAutoLead = 50511, kTextSpace = 8, kTextClock = 1130;
constexpr uint32_t kPrefAutoObserve = 26;
// The countdown starts below zero and is raised by elapsed time until it reaches 0, so -15.0 means
// fifteen seconds left. kRequestSeconds is the wait between two refreshes of the game list.
constexpr float kRequestSeconds = 15.0f, kCountdownSeconds = -15.0f, kButtonMinWidth = 120.0f;
constexpr uint32_t kStack = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;  // 304
constexpr uint32_t kMsgRestart = 70;

// Holds no data: the one thing it tells is whether g_context is null, which the ObContext
// functions at the end of the file set and test.
struct ObContext {};
ObContext *g_context = nullptr;

// ---------------------------------------------------------------------------
// The auto-observe control: a check box, and while it counts the time left.
// ---------------------------------------------------------------------------
class CObAutoObserve : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The stored preference decides whether the count begins at once. Start() returns early when
    // the time text exists, so it does no harm if ticking the box here also leads to a
    // kCtlNotifyChecked.
    void OnCreate(uintptr_t) override {
        const HFrame check = FrCreate(frame, 0x8300, kObAutoCheck, UiCtlBtnProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(kTextAutoCheck)), nullptr);
        if (check && PrefGetFlag(kPrefAutoObserve)) {
            FrSendMsg(check, 71, 1, nullptr);
            Start();
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kObAutoCheck)
            return;
        if (n.code == kCtlNotifyChecked)
            Start();
        else if (n.code == kCtlNotifyUnchecked)
            Stop();
    }
    // Redraws the text only when the whole second changes. From -15.0 a tick of 0.25 gives -14.75,
    // whose floor is still -15, so nothing is rebuilt; the tick that reaches -14.0 changes it. The
    // floor first becomes 0 when the countdown reaches 0, and that ends the count.
    void OnTick(const FrTickMsg &t) override {
        if (!m_counting)
            return;
        const int32_t before = int32_t(std::floor(countdown));
        countdown += t.raw;
        const int32_t now = int32_t(std::floor(countdown));
        if (now != before)
            Text();
        if (now >= 0) {
            // Counting is ended before the parent is told, because the parent may answer with
            // kMsgRestart. Cleared afterwards, the flag and the registration would undo that
            // restart. The time text stays, so the control still counts as switched on.
            m_counting = false;
            FrUnregisterMsg(frame, kFrMsgTick);
            FrNotifyParent(frame, kObAutoNotifyExpired, 0, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != kMsgRestart)
            return false;
        // A restart during a running count only resets the time. After an expiry m_counting is
        // false, so the tick message has to be registered again; the test keeps it from being
        // registered twice.
        countdown = kCountdownSeconds;
        if (!m_counting) {
            m_counting = true;
            FrRegisterMsg(frame, kFrMsgTick);
        }
        Text();
        return true;
    }
    void OnArranged(const FrArrangedMsg &a) override { Stack(FrRectF{0, 0, a.clientWidth, a.clientHeight}, nullptr); }
    // Runs the same stacking as OnArranged but with a size to fill in, so the measured height and
    // the later layout can't drift apart.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        Stack(FrRectF{0, 0, m.width, m.height}, &grown);
        *m.desired = grown;
    }

    // Seconds relative to the expiry: negative while time remains, 0 or more once it has run out.
    float countdown = 0;

private:
    // The time text's existence is the on/off state; m_counting only says whether ticks are
    // wanted. The two differ after an expiry, when the text is still there but no ticks arrive.
    void Start() {
        if (FrGetChild(frame, kObAutoTime))
            return;
        countdown = kCountdownSeconds;
        m_counting = true;
        FrRegisterMsg(frame, kFrMsgTick);
        if (const HFrame time = FrCreate(frame, 0x24300, kObAutoTime, CtlTextProc, 0, nullptr))
            FrSetFont(time, 7);
        Text();
        PrefSetFlag(kPrefAutoObserve, 1);
    }
    void Stop() {
        const HFrame time = FrGetChild(frame, kObAutoTime);
        if (!time)
            return;
        // Ticks are unregistered only if the count still runs, since OnTick has already done so at
        // expiry. The size is invalidated at the end because the control loses the time text and
        // the gap above it.
        FrDestroy(time);
        if (m_counting)
            FrUnregisterMsg(frame, kFrMsgTick);
        m_counting = false;
        PrefSetFlag(kPrefAutoObserve, 0);
        FrInvalidateSize(frame);
    }
    void Text() {
        const HFrame time = FrGetChild(frame, kObAutoTime);
        if (!time)
            return;
        CtlTextSetText(time, ObCountdownText(countdown));
        FrInvalidateSize(frame);
    }
    // Places the children top down when grown is null, otherwise only measures them. Each child
    // eats height from the top of r, so the distance top has moved is the total height. With a
    // check box 20 high, a font height of 16 and a time text 16 high, that is 20 + 16 + 16 = 52.
    // Without the time text the gap is left out too, giving 20.
    void Stack(FrRectF r, FrSize *grown) {
        const float top = r.top;
        for (uint32_t c : {kObAutoCheck, kObAutoTime}) {
            const HFrame f = FrGetChild(frame, int32_t(c));
            if (!f)
                continue;
            if (c == kObAutoTime)
                FrRectInset(kFrPlaceTop, &r, FrGetFontHeight(frame));
            if (grown) {
                FrSize size{0, 0};
                FrRectPlaceGrow(f, kStack, &r, &size, nullptr);
                grown->w = std::max(grown->w, size.w);
            } else {
                FrRectPlace(f, kStack, &r, nullptr);
            }
        }
        if (grown)
            grown->h = top - r.top;
    }

    bool m_counting = false;
};

// ---------------------------------------------------------------------------
// Window 44.
// ---------------------------------------------------------------------------
class CObserveSelect : public CUiCtl {
public:
    static constexpr const char *kProcName = "ObserveSelectProc";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The list starts hidden until Rebuild() finds games. Both messages are registered and the
    // selection cleared before the first refresh is asked for, so an answer finds the window ready
    // to handle it.
    void OnInitialize() {
        FrCreate(frame, 0x100, kObSelectExplain, CtlTextProc, 0, nullptr);
        CtlTextSetText(FrGetChild(frame, kObSelectExplain), TextEncodeId(kTextExplain));
        const CtlViewChildDesc none{0, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNoGames))};
        if (const HFrame view =
                FrCreate(frame, 0x20000, kObSelectNoGames, UiCtlViewProc, reinterpret_cast<uintptr_t>(&none), nullptr)) {
            FrPushProc(view, UiCtlPanelProc, 0);
            if (const HFrame text = CtlViewGetContent(view))
                CtlTextSetText(text, TextEncodeId(kTextNoGames));
        }
        FrCreate(frame, 0x100, kObSelectAuto, ObAutoObserveProc, 0, nullptr);
        if (const HFrame list = FrCreate(frame, 0, kObSelectList, ObGameListProc, 0, nullptr))
            FrShow(list, false);
        FrCreate(frame, 0x20100, kObSelectClose, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextClose)),
                 nullptr);
        FrCreate(frame, 0x20100, kObSelectObserve, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTextObserve)), nullptr);
        FrRegisterMsg(frame, UI_MSG_OBSERVE_REQUEST_DONE);
        FrRegisterMsg(frame, UI_MSG_OBSERVE_LIST_READY);
        selectedGame = 0;
        Button();
        FrSetTimer(frame, 0, kRequestSeconds);
        MsCliObserveRefresh();
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id != 0)
            return;
        MsCliObserveRefresh();
        // The timer is set anew on each firing, which keeps the refreshes going for as long as the
        // window lives.
        FrSetTimer(frame, 0, kRequestSeconds);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == UI_MSG_OBSERVE_REQUEST_DONE) {
            // The end of a request reopens the button whatever its outcome; Button() still keeps
            // it disabled when no game is selected.
            flags &= ~kPending;
            Button();
        } else if (msg->id == UI_MSG_OBSERVE_LIST_READY) {
            Rebuild();
        }
        return false;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kObSelectList:
            // Expanding or collapsing a category changes which ids are collapsed but not which
            // games exist, so a partial pool refresh is enough here.
            if (n.code == kObListNotifyExpanded)
                RefreshPools(false);
            else if (n.code == kObListNotifyDouble) {
                // Only an enabled button is clicked: a pending request
                // already went for this window.
                const HFrame observe = FrGetChild(frame, kObSelectObserve);
                if (observe && FrIsEnabled(observe))
                    CtlMsg70(observe);
            } else if (n.code == kObListNotifySelected)
                Select(uint32_t(n.data));
            break;
        case kObSelectClose:
            if (n.code == kCtlNotifyClicked)
                FrClose(frame);
            break;
        case kObSelectObserve:
            if (n.code == kCtlNotifyClicked)
                Observe();
            break;
        case kObSelectAuto:
            if (n.code == kObAutoNotifyExpired)
                AutoPick();
            break;
        default:
            break;
        }
    }
    // Works inwards from the edges: the explanation and the auto control from the top, the buttons
    // along the bottom, and the rest for the list.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        const float line = FrGetFontHeight(frame);
        for (uint32_t c : {kObSelectExplain, kObSelectAuto})
            if (const HFrame f = FrGetChild(frame, int32_t(c))) {
                FrRectPlace(f, kStack, &r, nullptr);
                FrRectInset(kFrPlaceTop, &r, line);
            }
        float lower = 0;
        for (uint32_t c : {kObSelectObserve, kObSelectClose})
            if (const HFrame f = FrGetChild(frame, int32_t(c))) {
                // Each button is placed in a copy of r, and only the right edge is carried back,
                // so both sit on the same bottom line. If Observe takes 120 of a width of 400,
                // Close is placed against 280. The taller button sets the height reserved below.
                FrRectF row = r;
                FrRectPlacement p{4, kButtonMinWidth, 0, 0, 0, 0, 0};
                FrRectPlace(f, kFrPlaceBottom | kFrPlaceRight | kFrPlaceConsumeWidth, &row, &p);
                r.right = row.right;
                lower = std::max(lower, p.outHeight);
            }
        r.right = a.clientWidth;
        FrRectInset(kFrPlaceBottom, &r, lower);
        // Both get the same rectangle, since Rebuild() shows one and hides the other.
        for (uint32_t c : {kObSelectList, kObSelectNoGames})
            if (const HFrame f = FrGetChild(frame, int32_t(c)))
                FrRectPlace(f, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
    }

    uint32_t flags = 0;
    // Id of the game to watch; 0 means none, and keeps the Observe button disabled.
    uint32_t selectedGame = 0;

private:
    // Bit in flags, set while an observe request is unanswered; it blocks both the button and
    // Observe().
    static constexpr uint32_t kPending = 1;

    HFrame List() const { return FrGetChild(frame, kObSelectList); }
    void Button() {
        if (const HFrame observe = FrGetChild(frame, kObSelectObserve))
            FrEnable(observe, !(flags & kPending) && selectedGame != 0);
    }
    void Select(uint32_t id) {
        if (id == selectedGame)
            return;
        selectedGame = id;
        Button();
    }
    void Observe() {
        if (!selectedGame || (flags & kPending))
            return;
        // Set before the request is sent: if the done message came during the call, setting the
        // bit afterwards would leave the button disabled.
        flags |= kPending;
        Button();
        MsCliObserveGame(selectedGame);
    }
    // Asks the list for the ids of one kind. Without a list the result is empty, which callers
    // treat as no games.
    CArray<uint32_t> Ids(uint32_t kind) const {
        CArray<uint32_t> ids(64);
        if (const HFrame list = List())
            FrSendMsg(list, kObListMsgIds, kind, &ids);
        return ids;
    }
    // The expanded ids are gathered only for a full refresh; a partial one passes an empty array
    // along with full = false.
    void RefreshPools(bool full) {
        const CArray<uint32_t> collapsed = Ids(kObIdsCollapsed);
        const CArray<uint32_t> expanded = full ? Ids(kObIdsExpanded) : CArray<uint32_t>(64);
        ObPoolsRefresh(collapsed.data, collapsed.count, expanded.data, expanded.count, full);
    }
    // Brings the list in line with the client's games by sending only the differences. With old
    // ids 3, 5, 5, 9 and games 5 and 7, it removes 3 and 9, adds 7 and leaves 5 alone. Both arrays
    // are sorted first because the binary searches depend on it.
    void Rebuild() {
        const HFrame list = List();
        if (!list)
            return;
        CArray<uint32_t> old = Ids(kObIdsAll);
        std::sort(old.data, old.data + old.count);
        CArray<const MsnObsGameView *> games(64);
        const uint32_t count = MsCliObserveGetCount();
        for (uint32_t i = 0; i < count; ++i)
            if (const MsnObsGameView *g = MsCliObserveGetGame(i))
                ArrayPush(&games, g);
        std::sort(games.data, games.data + games.count,
                  [](const MsnObsGameView *a, const MsnObsGameView *b) { return a->id < b->id; });
        const auto known = [&](uint32_t id) {
            return std::binary_search(games.data, games.data + games.count, id,
                                      [](const auto &x, const auto &y) { return IdOf(x) < IdOf(y); });
        };
        // Sorting puts equal ids side by side, so comparing with the previous one sends a single
        // removal per id.
        for (uint32_t i = 0; i < old.count; ++i)
            if ((i == 0 || old.data[i] != old.data[i - 1]) && !known(old.data[i]))
                FrSendMsg(list, kObListMsgRemove, old.data[i], nullptr);
        for (uint32_t i = 0; i < games.count; ++i)
            if (!std::binary_search(old.data, old.data + old.count, games.data[i]->id))
                FrSendMsg(list, kObListMsgAdd, reinterpret_cast<uintptr_t>(games.data[i]), nullptr);
        // Must follow the removals and additions, because the ids are read back from the list.
        RefreshPools(true);
        // An existing selection is kept. If the list has nothing to offer, first stays 0 and
        // Select() returns without change.
        if (!selectedGame) {
            uint32_t first = 0;
            FrSendMsg(list, kObListMsgSelected, 0, &first);
            Select(first);
        }
        FrShow(list, games.count != 0);
        if (const HFrame none = FrGetChild(frame, kObSelectNoGames))
            FrShow(none, games.count == 0);
    }
    // The two overloads let the search in Rebuild() compare an id with a game view in either
    // argument order, as std::binary_search calls its comparison both ways round.
    static uint32_t IdOf(uint32_t id) { return id; }
    static uint32_t IdOf(const MsnObsGameView *g) { return g->id; }
    // Runs when the countdown expires. If the pools offer nothing, or the client no longer knows
    // the picked game, the auto control is sent back to fifteen seconds to try again. Otherwise
    // the game is selected first, because Observe() takes its id from selectedGame.
    void AutoPick() {
        uint32_t game = 0;
        const bool found = ObPoolsPick(&game);
        const HFrame automatic = FrGetChild(frame, kObSelectAuto);
        if (!found || !MsCliObserveFindGame(game)) {
            if (automatic)
                FrSendMsg(automatic, kMsgRestart, 0, nullptr);
            return;
        }
        Select(game);
        flags &= ~kPending;  // the rotation asks again whatever the last request did
        Observe();
    }
};

}  // namespace ob_select

// Rounds down before dropping the sign, so the last second reads 1 until it is over: -14.2 gives
// 15, and -75.5 gives 76, that is "01" and "16". Minutes wrap at 100 to stay within two digits.
TextString ObCountdownText(float countdown) {
    using namespace ob_select;
    const int32_t whole = int32_t(std::floor(countdown));
    // Widened to 64 bits before negating, since the lowest int32_t has no positive counterpart in
    // 32 bits.
    const uint32_t seconds = uint32_t(whole < 0 ? -int64_t(whole) : whole);
    char16_t mm[8], ss[8];
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u", seconds / 60 % 100);
    // Copies the ASCII digits one by one into UTF-16 and stops after the terminating zero has been
    // copied.
    for (uint32_t i = 0; i < 8; ++i)
        if (!(mm[i] = char16_t(buffer[i])))
            break;
    std::snprintf(buffer, sizeof buffer, "%02u", seconds % 60);
    for (uint32_t i = 0; i < 8; ++i)
        if (!(ss[i] = char16_t(buffer[i])))
            break;
    const TextString lead = TextAppendIdParams(TextEncodeId(kTextAutoLead), kTextSpace, {{7, u" "}});
    return TextConcat(lead, TextEncodeIdParams(kTextClock, {{7, mm}, {8, ss}}));
}

void ObContextCreate() {
    ASSERTMSG(!ob_select::g_context, "ObContext: made twice");
    // Where the assertion doesn't halt the program, a second call keeps the existing context and
    // doesn't leak it.
    if (!ob_select::g_context)
        ob_select::g_context = new ob_select::ObContext;
}

// May be called without a context, as deleting null does nothing. Resetting the pointer lets
// ObContextCreate() run again.
void ObContextDestroy() {
    delete ob_select::g_context;
    ob_select::g_context = nullptr;
}

void ObContextCheck() {
    ASSERTMSG(ob_select::g_context, "ObContext: none");
}

bool ObContextExists() {
    return ob_select::g_context != nullptr;
}

uintptr_t ObAutoObserveProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ob_select::CObAutoObserve>::Proc(msg, value, out);
}

uintptr_t ObserveSelectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<ob_select::CObserveSelect, ObserveSelectProc>(msg, value, out);
}
