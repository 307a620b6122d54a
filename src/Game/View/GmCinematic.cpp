// The cinematic effects layer: the game view's child 1 over the world and
// under the HUD's dialogs. The cinematic client and the scripts' commands
// drive it with UI messages; it keeps no state of the cinematic beyond the
// start's data word, so every message is taken as it comes: a start while
// a skip button stands (the server began a second cinematic without ending
// the first) makes the button and caption afresh, an end without them does
// the rest of its work.
#include <cmath>

#include "Base/rtl/Log.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_cinematic {

// Draws the layer shown over the world during a cinematic: black bars, a skip button, a vote
// caption, subtitles, a title card and a colour fade. UI messages reach OnMessage, which passes
// each to a small method that creates, changes or removes child frames. Those children, looked up
// by id, are the layer's state, so the methods tolerate a child that is not there. OnArranged
// alone places the bars, button, caption and subtitle, and methods that add one ask for a new
// layout. Keys, button clicks and the subtitle timer arrive through handlers of their own.
constexpr uint32_t kSkipStyle = 0x222100, kBarStyle = 256, kFadeStyle = 128, kVotesStyle = 0x101,
                   kSubtitleStyle = 256;
constexpr uint32_t kTextSkip = 755, kTextVotes = 756, kTextUntitled = 47340, kTextUntitledSecond = 47341;
// Stacking orders: the fade has the lowest, then the title card, then the bars, then the button
// and texts. A black fade therefore does not hide the title card shown with it.
constexpr int32_t kOrderSkip = 2, kOrderBar = 1, kOrderFade = -1, kOrderTitle = 0, kOrderText = 2;
constexpr uint32_t kSubtitleFont = 11, kMsgTextMlFlags = 79, kSubtitleFlags = 16;
constexpr uint32_t kLetterboxKey = 66, kLetterboxKeyFlags = 41, kLetterboxKeyState = 6;
constexpr uint32_t kMaterialFlags = 992, kFadeStage = 18, kBlendBlack = 7, kBlendLast = 15;
constexpr uint32_t kBlack = 0xFF000000u, kTitleWhite = 0xFFFFFFFFu;
constexpr uint32_t kNotifyClicked = 6;
constexpr uint32_t kTimerSubtitle = 0;
constexpr float kUntitledHoldSeconds = 5000, kEndFadeSeconds = 0.5f, kSubtitleWidth = 0.8f;

void SkipToServer() {
    CiCliRequestSkip();
}
// The skip request goes through this pointer so that test builds can replace it. It is not null,
// because the test setter puts SkipToServer back when given null.
void (*g_sendSkip)() = SkipToServer;

// Seconds from a message's float: what no clock can run (negative, not a
// number) is none.
float Seconds(float s) {
    // A zero result has a meaning of its own: FadeIn then covers the view at once.
    return std::isfinite(s) && s > 0 ? s : 0.0f;
}

bool Readable(const char16_t *t) {
    return t && TextIsEncoded(t);
}

// The skip button's own name over the shared button's: readers of the frame
// tree (the captures and their triggers) find the running cinematic by it,
// as every other frame of the layer is shown between cinematics too.
uintptr_t SkipNameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(SkipNameProc, kGmCinematicSkipName);
    return FrDefProc(msg, value, out);
}

class CGmCinematicEffects : public CCtl {
public:
    static constexpr const char *kProcName = "GmCinematicEffects";

    uint32_t data = 0;  // the last start's data word

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        RegisterKey();
        // A layer created with this style is black from its first moment, without waiting for a
        // message, until FadeOut clears it.
        if (FrTestStyle(frame, kGmCinematicStyleBlack))
            FadeIn(kBlack, kBlendBlack, 0);
        // These ids match the cases in OnMessage one for one. A new case needs its id registered
        // here as well.
        for (uint32_t id : {UI_MSG_CINEMATIC_SIGNAL, UI_MSG_CINEMATIC_START, UI_MSG_CINEMATIC_SUBTITLE,
                            UI_MSG_CINEMATIC_TITLE, UI_MSG_CINEMATIC_LETTERBOX, UI_MSG_CINEMATIC_QUICK_START,
                            UI_MSG_CINEMATIC_END, UI_MSG_CINEMATIC_OVERLAY_CLEAR, UI_MSG_CINEMATIC_OVERLAY,
                            UI_MSG_INSTANCE_FLAGS_CHANGED})
            FrRegisterMsg(frame, id);
    }

    // Toggles the bars by hand. The bottom bar's presence tells whether they are on, and the
    // modifiers must match exactly. The instance flag is tested again at the key press, although
    // RegisterKey has already tested it.
    void OnKeyDown(const FrKeyMsg &k) {
        if (k.key == kLetterboxKey && k.modifiers == kLetterboxKeyState && MsCliGetInstanceFlagB())
            Letterbox(Child(kGmCinematicBarBottom) ? 0 : 1);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        // Other children and other notifications pass without effect; only a click on the skip
        // button asks the server to skip.
        if (n.childId != kGmCinematicSkip || n.code != kNotifyClicked)
            return;
        // Disabled first: the click cannot send a second request.
        FrEnable(n.sender, 0);
        g_sendSkip();
    }

    void OnTimer(const FrTimerMsg &t) {
        if (t.id == kTimerSubtitle)
            RemoveSubtitle();
    }

    void OnMeasure(const FrMeasureRecord &m) { UiMeasureTakeAll(m); }

    // Coordinates start at the lower left corner, with y growing upward. Positions depend on the
    // layer's size and the computed bar heights, not on whether the bars exist, so captions keep
    // their places when the bars are removed.
    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom;
        const FrRectF bars = GmCinematicBarHeights(w, h);
        // Here t is the height of the bottom bar and b that of the top bar, despite the letters.
        const float t = bars.bottom, b = bars.top;
        if (const HFrame bar = Child(kGmCinematicBarBottom)) {
            const FrPoint at{0, 0};
            const FrSize size{w, t};
            FrSetRect(bar, &at, &size);
        }
        if (const HFrame bar = Child(kGmCinematicBarTop)) {
            const FrPoint at{0, h - b};
            const FrSize size{w, b};
            FrSetRect(bar, &at, &size);
        }
        // Sits in the lower right corner, measured against the bottom bar's height.
        if (const HFrame skip = Child(kGmCinematicSkip)) {
            const FrSize s = Measure(skip, w, t);
            const FrPoint at{w - s.w, 0};
            FrSetRect(skip, &at, &s);
        }
        if (const HFrame votes = Child(kGmCinematicVotes)) {
            const FrSize s = Measure(votes, w, b);
            // Centred in the top bar. In a layer 900 high with a bar of 100, a caption 20 high
            // starts at 900 - 50 - 10 = 840.
            const FrPoint at{w / 2 - s.w / 2, h - b / 2 - s.h / 2};
            FrSetRect(votes, &at, &s);
        }
        if (const HFrame sub = Child(kGmCinematicSubtitle)) {
            // Measured against 80 percent of the width, which leaves a margin at both sides, then
            // centred in the bottom bar.
            const FrSize s = Measure(sub, kSubtitleWidth * w, t);
            const FrPoint at{w / 2 - s.w / 2, t / 2 - s.h / 2};
            FrSetRect(sub, &at, &s);
        }
    }

    // Returns true for each message it knows, even when the payload is null and nothing is done.
    // The start message is the exception in form: its data word is passed to Begin without a null
    // check, because zero is a valid value there.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_CINEMATIC_SIGNAL:
            if (const CiCliMsgSignal *v = UiArg<UI_MSG_CINEMATIC_SIGNAL>(value))
                Votes(v->a, v->b);
            return true;
        case UI_MSG_CINEMATIC_START:
            Begin(UiArg<UI_MSG_CINEMATIC_START>(value));
            return true;
        case UI_MSG_CINEMATIC_SUBTITLE:
            if (const CiCliMsgSubtitle *s = UiArg<UI_MSG_CINEMATIC_SUBTITLE>(value))
                Subtitle(s->text, s->milliseconds);
            return true;
        case UI_MSG_CINEMATIC_TITLE:
            if (const CiCliMsgTitle *t = UiArg<UI_MSG_CINEMATIC_TITLE>(value))
                Title(t->title, t->subtitle, float(t->value) * 0.001f);
            return true;
        case UI_MSG_CINEMATIC_LETTERBOX:
            if (const uint32_t *on = UiArg<UI_MSG_CINEMATIC_LETTERBOX>(value))
                Letterbox(*on ? 1 : 0);
            return true;
        case UI_MSG_CINEMATIC_END:
            End();
            return true;
        case UI_MSG_CINEMATIC_QUICK_START:
            // Only disables the button and leaves the rest of the layer as it is.
            if (const HFrame skip = Child(kGmCinematicSkip))
                FrEnable(skip, 0);
            return true;
        case UI_MSG_CINEMATIC_OVERLAY_CLEAR:
            if (const float *s = UiArg<UI_MSG_CINEMATIC_OVERLAY_CLEAR>(value))
                FadeOut(Seconds(*s));
            return true;
        case UI_MSG_CINEMATIC_OVERLAY:
            if (const CiCliMsgOverlay *o = UiArg<UI_MSG_CINEMATIC_OVERLAY>(value))
                FadeIn(o->color, o->blendKind, Seconds(o->seconds));
            return true;
        case UI_MSG_INSTANCE_FLAGS_CHANGED:
            // The old hotkey goes first, so a cleared flag withdraws the key and a flag still set
            // does not register it twice.
            FrRemoveAllHotkeys(frame);
            RegisterKey();
            return true;
        default:
            return false;
        }
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void Remove(uint32_t id) {
        if (const HFrame f = Child(id))
            FrDestroy(f);
    }

    static FrSize Measure(HFrame f, float w, float h) {
        FrSize s{};
        const FrSize avail{w, h};
        FrMeasure(&s, f, &avail);
        return s;
    }

    void RegisterKey() {
        if (MsCliGetInstanceFlagB())
            FrAddHotkey(frame, kLetterboxKey, kLetterboxKeyFlags);
    }

    // Builds the button and the caption, puts up the bars, and for a start without data adds the
    // black cover and the untitled card.
    void Begin(uint32_t startData) {
        // A start while the last one's button stands replaces it.
        Remove(kGmCinematicSkip);
        Remove(kGmCinematicVotes);
        if (const HFrame skip = FrCreate(frame, kSkipStyle, kGmCinematicSkip, UiCtlBtnProc, 0, nullptr)) {
            FrPushProc(skip, SkipNameProc, 0);
            CtlBtnSetText(skip, TextEncodeId(kTextSkip));
            FrSetOrder(skip, kOrderSkip);
        }
        if (const HFrame votes = FrCreate(frame, kVotesStyle, kGmCinematicVotes, CtlTextProc, 0, nullptr)) {
            // The caption is created hidden and appears when Votes reports a count above zero.
            FrShow(votes, 0);
            FrSetOrder(votes, kOrderText);
        }
        // Does nothing if the bars already stand, so a second start does not rebuild them.
        Letterbox(1);
        // Zero means there is nothing to show, so the view is covered at once and the untitled
        // card is held for 5000 seconds. End takes the card away long before that.
        if (!startData) {
            FadeIn(kBlack, kBlendBlack, 0);
            Title(TextEncodeId(kTextUntitled), TextEncodeId(kTextUntitledSecond), kUntitledHoldSeconds);
        }
        // Kept for End, which uses it to decide whether the title card has to be removed.
        data = startData;
        FrInvalidateLayout(frame);
    }

    // Each step accepts a missing child, so this works without a start before it and can run
    // twice.
    void End() {
        Remove(kGmCinematicSkip);
        Remove(kGmCinematicVotes);
        Letterbox(0);
        RemoveSubtitle();
        FadeOut(kEndFadeSeconds);
        // The untitled card lasts the whole cinematic; a scripted one runs
        // out on its own.
        if (!data)
            Remove(kGmCinematicTitle);
    }

    // With no votes the caption is hidden, not destroyed, so it can return during the same
    // cinematic. Text parameter 1 is the votes cast and 2 the total, as in 2 of 5.
    void Votes(uint32_t votes, uint32_t total) {
        const HFrame caption = Child(kGmCinematicVotes);
        if (!caption)
            return;
        FrShow(caption, votes ? 1 : 0);
        if (votes)
            CtlTextSetText(caption, TextEncodeIdParams(kTextVotes, {{1, votes}, {2, total}}));
        // New text can change the caption's width, so it has to be centred again.
        FrInvalidateLayout(frame);
    }

    // The bottom bar alone decides whether the bars count as up. Switching on twice changes
    // nothing, and switching off removes whichever bars exist.
    void Letterbox(uint32_t on) {
        const HFrame bottom = Child(kGmCinematicBarBottom);
        if (!on) {
            Remove(kGmCinematicBarBottom);
            Remove(kGmCinematicBarTop);
            return;
        }
        if (bottom)
            return;
        Remove(kGmCinematicBarTop);  // a lone top bar is made again with its pair
        const HGrMaterial black = GrBuildColorMaterial(kBlack, kMaterialFlags, 0);
        const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {0, 0};
        for (uint32_t id : {uint32_t(kGmCinematicBarBottom), uint32_t(kGmCinematicBarTop)}) {
            if (const HFrame bar = FrCreate(frame, kBarStyle, id, CtlImgProc, 0, nullptr)) {
                FrSetMouseFlags(bar, 0, ~0u);
                CtlImgSetImage(bar, black, extent, origin, natural);
                FrSetOrder(bar, kOrderBar);
            }
        }
        // Closed only after the loop, since both bars are given the same material.
        if (black)
            HandleClose(HandleOf(black));
        FrInvalidateLayout(frame);
    }

    void RemoveSubtitle() {
        // The timer goes with its subtitle. If it kept running, the time left from an old line
        // would cut the next one short.
        FrKillTimer(frame, kTimerSubtitle);
        Remove(kGmCinematicSubtitle);
    }

    void Subtitle(const char16_t *text, uint32_t ms) {
        // The old line goes even when the new text is rejected, so a bad message leaves the screen
        // without a subtitle.
        RemoveSubtitle();
        if (!Readable(text)) {
            LogPrintf(1, "GmCinematic: a subtitle that is no text; none shown");
            return;
        }
        const HFrame sub = FrCreate(frame, kSubtitleStyle, kGmCinematicSubtitle, CtlTextMlProc, 0, nullptr);
        if (!sub)
            return;
        FrSetOrder(sub, kOrderText);
        FrSetFont(sub, kSubtitleFont);
        FrSendMsg(sub, kMsgTextMlFlags, kSubtitleFlags, nullptr);
        CtlTextMlSetText(sub, text);
        // Milliseconds become seconds, so 2500 keeps the line for 2.5 seconds until OnTimer
        // removes it. The timer belongs to the layer's frame, not to the subtitle.
        FrSetTimer(frame, kTimerSubtitle, float(ms) * 0.001f);
        FrInvalidateLayout(frame);
    }

    void Title(const char16_t *title, const char16_t *second, float holdSeconds) {
        // The second line may be null or empty, but if it has content it must be encoded text. The
        // check comes before the removal, so a rejected card leaves the present one standing.
        if (!Readable(title) || (second && second[0] && !TextIsEncoded(second))) {
            LogPrintf(1, "GmCinematic: a title card that is no text; none shown");
            return;
        }
        Remove(kGmCinematicTitle);
        GmLabelShow(frame, kGmCinematicTitle, {title, second, 0, holdSeconds, kTitleWhite});
        if (const HFrame card = Child(kGmCinematicTitle))
            FrSetOrder(card, kOrderTitle);
    }

    // Covers the view with a colour. An existing fade frame is used again with a new material, so
    // a change of colour starts from the opacity already reached, while a new frame starts at 0.
    void FadeIn(uint32_t colour, uint32_t blend, float seconds) {
        if (blend > kBlendLast) {
            LogPrintf(1, "GmCinematic: fade blend %u past the blends; blended as alpha", blend);
            blend = kBlendBlack;
        }
        HFrame fade = Child(kGmCinematicFade);
        if (!fade) {
            if (!(fade = FrCreate(frame, kFadeStyle, kGmCinematicFade, CtlImgProc, 0, nullptr)))
                return;
            FrSetMouseFlags(fade, 0, ~0u);
            FrSetAlpha(fade, 0);
            FrSetOrder(fade, kOrderFade);
        }
        HGrTexture texture = GrBuildColorTexture(colour);
        const HGrMaterial material =
            GrMaterialCreate(1, &texture, &blend, &kFadeStage, nullptr, nullptr, kMaterialFlags, 0);
        if (texture)
            HandleClose(HandleOf(texture));
        const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {0, 0};
        CtlImgSetImage(fade, material, extent, origin, natural);
        if (material)
            HandleClose(HandleOf(material));
        // A timed fade runs from the present opacity to full. Without a time the opacity is set to
        // full directly.
        if (seconds > 0) {
            FrFadeAlpha(fade, 0, FrGetAlpha(fade), 1, seconds);
        } else {
            FrSetAlpha(fade, 1);
            FrFadeAlpha(fade, 4, 1, 1, 0);
        }
    }

    void FadeOut(float seconds) {
        // Does nothing when no fade was ever put up, as with an end message that had no cover
        // before it.
        if (const HFrame fade = Child(kGmCinematicFade))
            FrFadeAlpha(fade, 1, 1, 0, seconds);
    }
};

}  // namespace gm_cinematic

uintptr_t GmCinematicEffectsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The frame tree names the layer by this procedure, the one its frame
    // holds.
    if (msg->id == kFrMsgClassInit)
        FrNameProc(GmCinematicEffectsProc, gm_cinematic::CGmCinematicEffects::kProcName);
    // The class-init message is passed on too, after the naming above, so the control still gets
    // to handle it.
    return CtlInstance<gm_cinematic::CGmCinematicEffects>::Proc(msg, value, out);
}

#if VD_TEST_BUILD
// Passing null restores the real request to the server, so a test can undo its replacement without
// knowing the default.
void GmCinematicSetSkipForTest(void (*send)()) {
    gm_cinematic::g_sendSkip = send ? send : gm_cinematic::SkipToServer;
}
#endif
