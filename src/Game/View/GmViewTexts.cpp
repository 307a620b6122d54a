// The game view's rows for texts: the error popup of the error channel and
// the NPC dialogue, which goes to its HUD panel or, where the player has no
// such panel on screen, over the speaker as a speech line the chat logs.
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Comm/CommCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Sound/SndApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlQueueApi.h"

namespace gm_view_texts {

constexpr uint32_t kErrorChannel = 7, kSpeechChannel = 11;
constexpr uint32_t kPopupStyle = 0x24020, kPopupFont = 8, kPopupTextFlags = 8;
// Bytes {59, 66, 252, 255} in the colour word: a strong red.
constexpr uint32_t kPopupColour = 0xFFFC423B;
constexpr uint32_t kTextMsgColour = 74, kTextMsgFlags = 75;
constexpr int32_t kPopupOrder = 1;
constexpr float kPopupSeconds = 1.5f;
const char16_t kPopupSound[] = {0x8731, 0x0103, 0};
constexpr uint32_t kLayoutReason = 3;
constexpr uint32_t kDialogueOfNpc = 0;

void ShowErrorPopup(HFrame view, const char16_t *text) {
    if (const HFrame old = FrGetChild(view, kGmViewErrorPopup)) {
        FrDestroy(old);
        FrKillTimer(view, kGmViewTimerErrorFade);
    }
    const HFrame popup =
        FrCreate(view, kPopupStyle, kGmViewErrorPopup, CtlTextProc, reinterpret_cast<uintptr_t>(text), u"TxtError");
    if (!popup)
        return;
    FrSetOrder(popup, kPopupOrder);
    FrSetFont(popup, kPopupFont);
    FrSendMsg(popup, kTextMsgColour, reinterpret_cast<uintptr_t>(&kPopupColour), nullptr);
    FrSendMsg(popup, kTextMsgFlags, kPopupTextFlags, nullptr);
    FrSetTimer(view, kGmViewTimerErrorFade, kPopupSeconds);
    SndPlay(kPopupSound, 0);
    FrSetForm(view, u"GmView-Popup");
}

// A panel the player's layout hides, or one this HUD does not have (the
// observer's), counts as hidden.
bool PanelOnScreen(HFrame view, uint32_t panel) {
    return FrGetChild(view, int32_t(panel)) && GmViewIsShownFor(panel, kLayoutReason);
}

void OnNpcDialogue(HFrame view, const ChCliNamedTextMsg &m) {
    const uint32_t panel = m.byteValue == kDialogueOfNpc ? kGmHudNpcDialogue2 : kGmHudNpcDialogue1;
    if (PanelOnScreen(view, panel)) {
        // The panel's entries come with the dialogue's own procedure.
        constexpr uint32_t kNpcEntryStyle = 4096;
        if (!GmViewHook().agentDialogueProc) {
            GmViewNoteUnregistered("GmAgentDialogue");
            return;
        }
        const UiPlacementChildDef entry{m.byteValue == kDialogueOfNpc ? kNpcEntryStyle : 0, m.value,
                                        GmViewHook().agentDialogueProc, UiWord<UI_MSG_NAMED_TEXT>(&m)};
        FrSendMsg(FrGetChild(view, int32_t(panel)), kUiFrameQueueAdd, UiWord<kUiFrameQueueAdd>(&entry), nullptr);
        return;
    }
    const ChCliChatTextExtraMsg line{kSpeechChannel, m.text, m.name, m.value, 0};
    FrPostUi<UI_MSG_CHAT_TEXT_EXTRA>(&line);
}

// A hero's behaviour changed: one of three states, said in the chat.
void OnHeroState(const ActiveHero &hero) {
    constexpr uint32_t kStates = 3, kFirstStateText = 56359, kHeroLine = 1643;
    // The state is the server's word.
    if (hero.aiMode >= kStates) {
        LogPrintf(1, "GmView: hero %u reports state %u, past the three known; ignored", hero.agentId, hero.aiMode);
        return;
    }
    const TextString line =
        TextEncodeIdParams(kHeroLine, {{kTextParamFirstNested, ChCliAgentGetName(hero.agentId)},
                                       {kTextParamFirstNested + 1, TextEncodeId(kFirstStateText + hero.aiMode)}});
    CommCliPostText(kSpeechChannel, line);
}

}  // namespace gm_view_texts

uint32_t GmViewTextsOnUiMessage(HFrame view, uint32_t id, uintptr_t value) {
    using namespace gm_view_texts;
    switch (id) {
    case UI_MSG_CHAT_TEXT:
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value); m && m->channel == kErrorChannel)
            ShowErrorPopup(view, m->text);
        return 1;
    case UI_MSG_NAMED_TEXT:
        if (const ChCliNamedTextMsg *m = UiArg<UI_MSG_NAMED_TEXT>(value))
            OnNpcDialogue(view, *m);
        return 1;
    case UI_MSG_HERO_AI_MODE_CHANGED:
        if (const ActiveHero *hero = UiArg<UI_MSG_HERO_AI_MODE_CHANGED>(value))
            OnHeroState(*hero);
        return 1;
    default:
        return 0;
    }
}
