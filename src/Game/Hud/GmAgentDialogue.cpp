// The NPC speech window: the speaker's name, the line and a small doll of
// the speaker in the tool-tip look, shown when its queue gives it the turn
// for the line's reading time, written into the chat log as it shows; and
// the start and finish every notice of the HUD shares with it.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliQuery.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Game/Hud/GmNoticeApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlColumn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_speech {

// Stays null until GmNoticeSetServices is called. While it is null, CreatePortrait gets neither a
// model nor a composite and makes no doll, even for a speaker who has an appearance record.
const GmNoticeServices *g_services = nullptr;

constexpr uint32_t kTextStyle = 768;
constexpr uint32_t kNameFont = 8, kSpeechFont = 7;
constexpr uint32_t kPlayerDoll = 0x28000, kNpcDoll = 0x8000;
constexpr uint32_t kRightSide = 0x1000;
// The portrait is a square of 70 with a gap of 4 to the text. kUnbounded is added to the height
// while Layout measures, so the text column is not cut short by the height on offer.
constexpr float kPortrait = 70.0f, kPortraitGap = 4.0f, kUnbounded = 10000.0f;
constexpr uint32_t kPortraitLeft = 148, kPortraitRight = 152, kInsetLeft = 132, kInsetRight = 136;
constexpr uint32_t kNamePlace = 304, kSpeechPlace = 48, kMeasureTextPlace = 276;
constexpr uint32_t kExactSize = 9;

// Server texts are checked before anything decodes them.
bool UsableText(const char16_t *text) {
    return text && *text && TextIsEncoded(text);
}

// The terminator is stored and counted, so "abc" gives a count of 4. Callers pass only texts that
// passed UsableText, which refuses empty ones, so a count of 0 means there is no text at all.
void CopyText(TextWords *to, const char16_t *text) {
    ArrayTruncate(to, 0);
    for (; *text; ++text)
        ArrayPush(to, *text);
    ArrayPush(to, char16_t(0));
}

class CGmAgentDialogue : public CUiColumnCtl {
public:
    static constexpr const char *kProcName = "GmAgentDialogue";
    static constexpr FrProc kBaseProc = UiCtlTipProc;
    static void OnQueryBase(FrProcQuery &query) { query.baseFlags |= kUiTipClose; }

    uint32_t shownAt = 0;
    uint32_t agent = 0;
    // In seconds. 0 means not known yet: the window then waits for the speech text to be decoded
    // before it can show.
    float duration = 0.0f;
    TextWords name{}, speech{};
    bool portraitTried = false;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *m = word ? reinterpret_cast<const ChCliNamedTextMsg *>(*word) : nullptr;
        ASSERTMSG(m, "GmAgentDialogue: no line to say");
        if (!m)
            return;
        agent = m->value;
        // The field holds milliseconds, so 2500 gives 2.5 s. A 0 leaves the duration open, to be
        // worked out from the decoded text in OnNotifyChild.
        duration = float(m->zero) * 0.001f;
        // The record lives for the queue's message only: the window keeps
        // its own copies of the texts.
        if (UsableText(m->name))
            CopyText(&name, m->name);
        if (UsableText(m->text))
            CopyText(&speech, m->text);
    }

    void OnInitialize() {
        const HFrame nameText = FrCreate(frame, kTextStyle, kGmSpeechNameChild, CtlTextMlProc, 0, nullptr);
        const HFrame speechText = FrCreate(frame, kTextStyle, kGmSpeechTextChild, CtlTextMlProc, 0, nullptr);
        // Clearing every mouse flag keeps the two texts out of mouse handling; clicks are dealt
        // with by the window's own OnMouseDown.
        for (const HFrame t : {nameText, speechText})
            if (t)
                FrSetMouseFlags(t, 0, ~0u);
        if (nameText) {
            FrSetFont(nameText, kNameFont);
            if (name.count)
                CtlTextMlSetText(nameText, name.data);
        }
        if (speechText) {
            FrSetFont(speechText, kSpeechFont);
            if (speech.count)
                CtlTextMlSetText(speechText, speech.data);
        }
        // The window exists before its turn comes, so it starts fully transparent and is faded in
        // by Show. This comes before CreatePortrait, which hands the current alpha on to the doll.
        FrSetAlpha(frame, 0.0f);
        CreatePortrait();
        // A line that cannot decode would never learn its duration.
        if (!speech.count && duration == 0.0f)
            duration = GmNoticeReadingSeconds(0);
    }

    // The doll is told its alpha by message, so the window's alpha is passed on each tick to keep
    // the two fading together. CreatePortrait registers the tick, and only once a doll exists.
    void OnTick(const FrTickMsg &) override {
        if (const HFrame doll = FrGetChild(frame, kGmSpeechPortraitChild)) {
            const float alpha = FrGetAlpha(frame);
            FrSendMsg(doll, kGmDollMsgAlpha, reinterpret_cast<uintptr_t>(&alpha), nullptr);
        }
    }

    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            FrDestroy(frame);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        constexpr uint32_t kDecoded = 9;
        if (n.childId != kGmSpeechTextChild || n.code != kDecoded)
            return;
        // A duration given by the message is kept. Otherwise the decoded length decides, less the
        // terminator: a count of 41 is 40 characters and gives 4.0 s.
        if (duration == 0.0f) {
            TextWords decoded{};
            CtlTextMlGetText(n.sender, &decoded);
            duration = GmNoticeReadingSeconds(decoded.count ? decoded.count - 1 : 0);
            ArrayDestroy(&decoded);
        }
        // The turn may have come before the text was decoded, in which case kUiQueuedShown did
        // nothing because the duration was still 0. This is where such a line gets shown.
        if (MayShow())
            Show();
    }

    // Show and kUiQueuedWaiting both use this one timer id, so the full and the shortened showing
    // time end in the same way.
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kGmNoticeTimer)
            GmAgentDialogueHide(frame, true);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        switch (msg->id) {
        case kUiQueuedShown:
            // With the duration still 0 the line is not decoded; OnNotifyChild calls Show later.
            if (duration != 0.0f)
                Show();
            return true;
        case kUiQueuedCloseQuery:
            if (out)
                *static_cast<uint32_t *>(out) = 0;
            // The window goes by its own fade, which also destroys it. No dequeue is sent, unlike
            // when the timer runs out.
            GmAgentDialogueHide(frame, false);
            return true;
        case kUiQueuedWaiting: {
            // Another line is waiting, so this one is cut to kGmSpeechShortSeconds counted from
            // when it appeared. If that time has passed it hides now; otherwise the timer is set
            // to the rest, so after 1 s on screen it gets the short time less 1 s. A line no
            // longer than the short time keeps its timer.
            const float shown = float(TimeGetMs() - shownAt) * 0.001f;
            if (MayShow() && shown >= kGmSpeechShortSeconds)
                GmAgentDialogueHide(frame, true);
            else if (duration > kGmSpeechShortSeconds)
                FrSetTimer(frame, kGmNoticeTimer, kGmSpeechShortSeconds - shown);
            return true;
        }
        default:
            return false;
        }
    }

    ~CGmAgentDialogue() {
        ArrayDestroy(&name);
        ArrayDestroy(&speech);
    }

protected:
    // Called both to measure (desired set) and to arrange (desired null). The doll takes its side
    // first, and the name and speech are stacked in what is left. Without a doll the texts get the
    // whole width.
    void Layout(float width, float height, FrSize *desired) override {
        const bool right = FrTestStyle(frame, kRightSide) != 0;
        UiColumn c(width, desired ? height + kUnbounded : height, desired != nullptr);
        if (const HFrame doll = FrGetChild(frame, kGmSpeechPortraitChild)) {
            FrRectPlacement p{kExactSize, kPortrait, kPortrait, 0, 0, 0, 0};
            c.Place(doll, right ? kPortraitRight : kPortraitLeft, &p);
            c.Inset(right ? kInsetRight : kInsetLeft, kPortraitGap);
        }
        const FrSize portrait = c.Size();
        // The second column works inside the rectangle the first one left over. Its height is top
        // minus bottom, as y grows upwards here.
        UiColumn t(c.rect.right - c.rect.left, c.rect.top - c.rect.bottom, desired != nullptr);
        t.rect = c.rect;
        t.Place(FrGetChild(frame, kGmSpeechNameChild), desired ? kMeasureTextPlace : kNamePlace);
        if (!desired)
            t.Inset(kFrPlaceTop, 0.0f);
        t.Place(FrGetChild(frame, kGmSpeechTextChild), desired ? kMeasureTextPlace : kSpeechPlace);
        if (desired) {
            // Portrait and text stand side by side, so widths add up and the taller one sets the
            // height: a portrait of 70 beside text of 40 gives 70.
            const FrSize text = t.Size();
            *desired = {portrait.w + text.w, std::fmax(portrait.h, text.h)};
        }
    }

private:
    bool MayShow() {
        // Starts at 1, so a parent that leaves the answer untouched lets the line show.
        uint32_t allowed = 1;
        FrNotifyParent(frame, kUiQueueIsShown, 0, &allowed);
        return allowed != 0;
    }

    void Show() {
        CreatePortrait();
        FrFadeAlpha(frame, 0, 0.0f, 1.0f, kGmNoticeFadeSeconds);
        uint32_t waiting = 0;
        FrNotifyParent(frame, kUiQueueLaterQueued, 0, &waiting);
        FrKillTimer(frame, kGmNoticeTimer);
        // With nothing waiting, a 4.0 s line stays for 5.0 s. With another line queued, one longer
        // than the short time gets only the short time.
        FrSetTimer(frame, kGmNoticeTimer,
                   waiting && duration > kGmSpeechShortSeconds ? kGmSpeechShortSeconds : duration + 1.0f);
        UiPlaySound(FileIdName(kGmSpeechSound).name, 0);
        if (speech.count) {
            const ChCliChatTextExtraMsg line{kGmSpeechChannel, speech.data, name.count ? name.data : nullptr, agent,
                                             1};
            FrPostUi<UI_MSG_CHAT_TEXT_EXTRA>(&line);
        }
        shownAt = TimeGetMs();
    }

    // The speaker's doll, once; a speaker without a model has none. A
    // character the character client keeps an appearance record for wears
    // that record; anyone else is shown as the avatar shows them.
    void CreatePortrait() {
        if (portraitTried)
            return;
        // Set before the lookup, so a speaker found without a model is not looked up again.
        portraitTried = true;
        HModel model = nullptr;
        HComposite composite = nullptr;
        if (g_services && g_services->agentPreview)
            g_services->agentPreview(agent, &model, &composite);
        if (!model && !composite)
            return;
        // With a record the avatar's model only tells that the speaker is
        // in view; without one its composite is what the doll shows.
        if (!composite && !ChCliAgentGetRecordValue(agent)) {
            HandleCloseClear(&model);
            return;
        }
        // g_services needs no null test here: a model or composite can only have come from its
        // agentPreview.
        const bool player = g_services->agentIsPlayer && g_services->agentIsPlayer(agent);
        const HFrame doll = FrCreate(frame, player ? kPlayerDoll : kNpcDoll, kGmSpeechPortraitChild, GmDollProc, 0,
                                     nullptr);
        if (doll) {
            FrPushProc(doll, UiCtlPanelProc, 1);
            const GmDollMouseRecord still{0, 0, kGmDollNoView};
            FrSendMsg(doll, kGmDollMsgMouse, reinterpret_cast<uintptr_t>(&still), nullptr);
            if (GmDollShowAgentRecord(doll, agent))
                LogPrintf(1, "Hud: agent %u speaks, its portrait in its appearance record 0x%x", agent,
                          GmDollGetAppearance(doll));
            else
                FrSendMsg(doll, kGmDollMsgShow, reinterpret_cast<uintptr_t>(&composite), nullptr);
            const GmDollViewRecord portrait{kGmDollPortraitView, 1};
            FrSendMsg(doll, kGmDollMsgView, reinterpret_cast<uintptr_t>(&portrait), nullptr);
            // Sent at once so the doll does not stand out at its own alpha until the first tick.
            const float alpha = FrGetAlpha(frame);
            FrSendMsg(doll, kGmDollMsgAlpha, reinterpret_cast<uintptr_t>(&alpha), nullptr);
            FrRegisterMsg(frame, kFrMsgTick);
        }
        // Both handles are this method's to release. The composite must stay open until the show
        // message above has been sent, since that message passes its address.
        HandleCloseClear(&composite);
        HandleCloseClear(&model);
    }
};

}  // namespace gm_speech

// Only the pointer is kept, so the structure must outlive its use by the HUD.
void GmNoticeSetServices(const GmNoticeServices *services) {
    gm_speech::g_services = services;
}

// One second plus 75 ms a character: 0 gives 1.0 s and 40 gives 4.0 s.
float GmNoticeReadingSeconds(uint32_t count) {
    return 1.0f + 0.075f * float(count);
}

// Any timer left from before is killed first, so the notice runs for the full seconds given here.
void NoticeStart(HFrame frame, float seconds) {
    FrFadeAlpha(frame, 0, 0.0f, 1.0f, kGmNoticeFadeSeconds);
    FrKillTimer(frame, kGmNoticeTimer);
    FrSetTimer(frame, kGmNoticeTimer, seconds);
}

void GmAgentDialogueHide(HFrame frame, bool notify) {
    // Passed as the fade's flags, this has the frame destroyed when the fade ends, so no caller
    // destroys it after hiding. Show and NoticeStart pass 0 because their frame must survive the
    // fade.
    constexpr uint32_t kFadeDestroys = 1;
    FrKillTimer(frame, kGmNoticeTimer);
    FrFadeAlpha(frame, kFadeDestroys, 1.0f, 0.0f, kGmNoticeFadeSeconds);
    // Sent while the fade is still running, so the queue need not wait for the window to be gone.
    if (notify)
        FrNotifyParent(frame, kUiQueueDequeue, 0, nullptr);
}

uintptr_t GmAgentDialogue(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_speech::CGmAgentDialogue, GmAgentDialogue>(msg, value, out);
}
