// The game view's rows for texts: the error popup of the error channel and
// the NPC dialogue, which goes to its HUD panel or, where the player has no
// such panel on screen, over the speaker as a speech line the chat logs.
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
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
constexpr uint32_t kHeroLine = 1643, kLiteralText = 8, kNoNumber = 0xFFFFFFFFu;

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
    constexpr uint32_t kStates = 3, kFirstStateText = 56359;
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

// The hero hints' parts: the line in the hero's name, with the key bound
// to an action (the action's own number when no key is bound).
constexpr uint32_t kHintAttributes = 56362, kHintNoSkills = 56560, kHintNoWeapon = 56561;
constexpr uint32_t kActionSkills = 143, kActionInventory = 139;
constexpr uint32_t kHintMapHero = 16, kHintMapFlag = 0x40000, kHintMapText = 82876, kHintMapPlace = 82779;
constexpr uint32_t kChatNotes = 10, kBarSlots = 8;

TextString KeyName(uint32_t action) {
    uint32_t iterator = 0, key = 0;
    if (FrKeyFindNext(action, &iterator, &key))
        return ConstKeyGetName(key);
    char16_t digits[12];
    StrPrintfW(digits, 12, u"%u", action);
    return TextEncodeIdParams(kLiteralText, {{kTextParamFirstLiteral, digits}});
}

void HeroHint(const ActiveHero &hero, uint32_t text, uint32_t number, uint32_t action) {
    const TextString inner = number == kNoNumber
                                 ? TextEncodeIdParams(text, {{kTextParamFirstNested, KeyName(action)}})
                                 : TextEncodeIdParams(text, {{1, number}, {kTextParamFirstNested, KeyName(action)}});
    CommCliPostText(kSpeechChannel,
                    TextEncodeIdParams(kHeroLine, {{kTextParamFirstNested, ChCliAgentGetName(hero.agentId)},
                                                   {kTextParamFirstNested + 1, inner}}));
}

// (1) unspent attribute points: more than 9 and more than half the others.
void HintAttributes(const ActiveHero &hero) {
    if (!ChCliAttribHasRecord(hero.agentId))
        return;
    const uint32_t a = ChCliAttribGetFreePoints(hero.agentId), b = ChCliAttribGetSecondPoints(hero.agentId);
    if (a > 9 && a > b / 2)
        HeroHint(hero, kHintAttributes, a, kActionSkills);
}

// (2) the one hero whose map tells of a place.
void HintMap(const ActiveHero &hero) {
    if (hero.heroId == kHintMapHero && (MsCliGetMapFlags() & kHintMapFlag))
        CommCliPostText(kChatNotes,
                        TextEncodeIdParams(kHintMapText, {{kTextParamFirstNested, TextEncodeId(kHintMapPlace)}}));
}

// (3) and (4), in an instance only: no skill on the bar, no weapon.
void HintBarAndWeapon(const ActiveHero &hero) {
    if (MsCliGetInstanceType() != 1)
        return;
    bool empty = true;
    for (uint32_t slot = 0; slot < kBarSlots && empty; ++slot) {
        uint32_t skill = 0, variant = 0;
        ChCliSkillBarGetSlot(hero.agentId, slot, &skill, &variant);
        empty = skill == 0;
    }
    if (empty)
        HeroHint(hero, kHintNoSkills, kNoNumber, kActionSkills);
    uint32_t shown = 0;
    if (!ItCliAgentGetEquippedItem(hero.inventoryId, 0, &shown))
        HeroHint(hero, kHintNoWeapon, kNoNumber, kActionInventory);
}

}  // namespace gm_view_texts

void GmViewPostOutpostNotes() {
    GmViewLogCall("GmViewPostOutpostNotes");
    // Counters 2, 0 and 1, each said only when it is not 0.
    constexpr uint32_t kCounters[3] = {2, 0, 1}, kTexts[3] = {32923, 32921, 32922};
    constexpr uint32_t kChatNotes = 10;
    for (uint32_t i = 0; i < 3; ++i) {
        if (const uint32_t value = GmViewHook().outpostCounter(kCounters[i]))
            CommCliPostText(kChatNotes, TextEncodeIdParams(kTexts[i], {{1, value}}));
    }
}

void GmViewPostHeroHints(uint32_t heroAgent, uint32_t atCreation) {
    using namespace gm_view_texts;
    GmViewLogCall("GmViewPostHeroHints");
    const ActiveHero *hero = ChCliHeroFindActive(heroAgent);
    if (!hero)
        return;
    HintAttributes(*hero);
    if (atCreation)
        HintBarAndWeapon(*hero);
    HintMap(*hero);
}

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
    case UI_MSG_HERO_ACTIVATED:
        if (const ActiveHero *hero = UiArg<UI_MSG_HERO_ACTIVATED>(value))
            GmViewPostHeroHints(hero->agentId, 0);
        return 1;
    case UI_MSG_HERO_AI_MODE_CHANGED:
        if (const ActiveHero *hero = UiArg<UI_MSG_HERO_AI_MODE_CHANGED>(value))
            OnHeroState(*hero);
        return 1;
    default:
        return 0;
    }
}
