// The tournament window: the list page and the parties page, the round
// shown, and the round's request every 5 seconds while the parties show.
#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsCliTournApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Tourn/AtnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace atn_main {

constexpr uint32_t kTitleText = 63120, kRequestTimer = 0;
constexpr float kRequestSeconds = 5.0f;
constexpr uint32_t kWordRounds = 13;

// The window's state is mode, tournament and round, and the two pages are told about it by
// messages. Opening a tournament or picking a round ends in Show, which checks the table, passes
// tournament, round and view to the parties page in that order, and then calls Switch. Switch
// changes the visible page, requests matches and redraws. The answer comes back as
// UI_MSG_TOURNAMENT_MATCHES and leads to Refresh.
class CAtnMain : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnMain";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    uint32_t round = 0, tournament = 0, mode = kAtnModeInitial;

    // The attached word is itself a pointer, to an agent id. Either pointer may be null, which
    // leaves id 0 and makes OnInitialize use the fixed title.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *agent = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        m_agent = agent ? *agent : 0;
    }
    void OnInitialize() {
        // Both pages must exist before the Switch below, which shows and messages them.
        FrCreate(frame, 0, kAtnMainChildList, AtnListViewProc, 0, nullptr);
        FrCreate(frame, 0, kAtnMainChildParties, AtnPartiesViewProc, 0, nullptr);
        if (m_agent && AgAgentTestFlag(m_agent))
            FrSetNonclientText(frame, ChCliAgentGetName(m_agent));
        else
            FrSetNonclientText(frame, TextEncodeId(kTitleText));
        FrRegisterMsg(frame, UI_MSG_TOURNAMENTS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_TOURNAMENT_TABLE_READY);
        FrRegisterMsg(frame, UI_MSG_TOURNAMENT_MATCHES);
        FrRegisterMsg(frame, UI_MSG_MISSION_STATUS_QUERY_LOCK);
        // Paired with the post of 0 in OnDestroy; without that one the lock would outlast the
        // window.
        FrPostUi<UI_MSG_MISSION_STATUS_LOCK>(1);
        Switch(kAtnModeList);
    }
    void OnDestroy() override { FrPostUi<UI_MSG_MISSION_STATUS_LOCK>(0); }

    HFrame Parties() const { return FrGetChild(frame, kAtnMainChildParties); }
    HFrame List() const { return FrGetChild(frame, kAtnMainChildList); }

    // A page that finds its tournament gone may close the window while
    // it handles a message: every step after a page's message goes on only
    // while the window lives. true while it does.
    bool Send(HFrame page, uint32_t id, uintptr_t value) {
        // The handle is copied first because the message may destroy this object, and reading the
        // member afterwards would touch freed memory.
        const HFrame self = frame;
        FrSendMsg(page, id, value, nullptr);
        return FrIsValid(self) != 0;
    }
    void Show(uint32_t t, uint32_t r) {
        if (!t) {
            Switch(kAtnModeList);
            return;
        }
        // The table may have been replaced since the id was chosen, and a
        // show message names any id: a tournament not in it shows the list.
        const MsnTourn *record = MsCliTournGet(t);
        if (!record) {
            tournament = 0;
            Switch(kAtnModeList);
            return;
        }
        tournament = t;
        // Read before the first Send, so that record is not used after a page has run code of its
        // own.
        const uint32_t rounds = record->words[kWordRounds];
        // The tournament goes first: the page fills its round list from it and sends it on
        // together with the round.
        if (!Send(Parties(), kAtnPartiesTournament, t))
            return;
        // r is 0 when a tournament is being opened and the picked round, counted from 1, when the
        // user chose one.
        round = AtnChooseRound(t, r, rounds, MsCliTournGetRegistrationId(t));
        if (!Send(Parties(), kAtnPartiesRound, round) ||
            !Send(Parties(), kAtnPartiesView, PrefGetEnum(kPrefEnumAutoTournPartySort)))
            return;
        Switch(kAtnModeParties);
    }
    void Switch(uint32_t m) {
        // Set before the calls below, since Request, Update and Refresh all branch on it.
        mode = m;
        FrShow(Parties(), m != kAtnModeList ? 1 : 0);
        FrShow(List(), m == kAtnModeList ? 1 : 0);
        Request();
        if (Update())
            Refresh();
    }
    void Request() {
        if (mode == kAtnModeParties && tournament && round)
            MsCliTournRequestMatches(tournament, round);
        Restart();
    }
    // Starts the full wait again. If the matches arrive 2 seconds after a request, Refresh comes
    // here and the next request follows 5 seconds after that answer, 7 after the first request.
    void Restart() {
        FrKillTimer(frame, kRequestTimer);
        FrSetTimer(frame, kRequestTimer, kRequestSeconds);
    }
    // Returns false only when the parties page's message ended the window; the caller must then
    // leave without touching a member.
    bool Update() {
        if (mode == kAtnModeParties && !Send(Parties(), kAtnPartiesChanged, 0))
            return false;
        if (mode == kAtnModeList)
            FrSendMsg(List(), kAtnPageRefresh, 0, nullptr);
        Markers();
        return true;
    }
    void Markers() {
        if (mode == kAtnModeList)
            FrSendMsg(List(), kAtnPageMarkers, 0, nullptr);
    }
    void Refresh() {
        if (mode == kAtnModeParties && !Send(Parties(), kAtnPartiesRefresh, 0))
            return;
        Restart();
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kAtnMainShowTournament:
            // Opened by message and not from the list, so the back button is hidden. The page also
            // reads that button when its tournament disappears, and then closes the window.
            FrSendMsg(Parties(), kAtnPartiesBack, 0, nullptr);
            Show(uint32_t(value), 0);
            return true;
        case UI_MSG_TOURNAMENTS_CHANGED:
            Markers();
            return false;
        case UI_MSG_TOURNAMENT_TABLE_READY:
            if (Update())
                Refresh();
            return false;
        case UI_MSG_TOURNAMENT_MATCHES:
            // An answer for another round is ignored: with round 3 shown, a late answer for round
            // 2 redraws nothing.
            if (const uint32_t *w = UiArg<UI_MSG_TOURNAMENT_MATCHES>(value); w && w[0] == tournament && w[1] == round)
                Refresh();
            return false;
        case UI_MSG_MISSION_STATUS_QUERY_LOCK: {
            uint32_t *answer = UiArg<UI_MSG_MISSION_STATUS_QUERY_LOCK>(value);
            ASSERTMSG(answer, "AtnMain: no answer word");
            if (answer)
                *answer = 1;
            return false;
        }
        default:
            return false;
        }
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kRequestTimer)
            Request();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kAtnMainChildList) {
            if (n.code == kAtnPageNotifyClose) {
                FrClose(frame);
            } else if (n.code == kAtnPageNotifyOpen) {
                FrSendMsg(Parties(), kAtnPartiesBack, 1, nullptr);
                Show(uint32_t(n.data), 0);
            }
        } else if (n.childId == kAtnMainChildParties) {
            switch (n.code) {
            case kAtnPartiesNotifyBack:
                Switch(kAtnModeList);
                break;
            case kAtnPartiesNotifyClose:
                FrClose(frame);
                break;
            case kAtnPartiesNotifyRound:
                Show(tournament, uint32_t(n.data));
                break;
            case kAtnPartiesNotifyView:
                // The view message only stores the choice in the list, so a refresh has to follow
                // to regroup the rows.
                if (Send(Parties(), kAtnPartiesView, n.data))
                    FrSendMsg(Parties(), kAtnPartiesRefresh, 0, nullptr);
                break;
            default:
                break;
            }
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        // The hidden page is sized as well, so Switch needs to change visibility only.
        for (HFrame c : {Parties(), List()})
            if (c)
                FrSetRect(c, &at, &size);
    }

private:
    uint32_t m_agent = 0;
};

}  // namespace atn_main

uintptr_t AtnMainProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_main::CAtnMain, AtnMainProc>(msg, value, out);
}
