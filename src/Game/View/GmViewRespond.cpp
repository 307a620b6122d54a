// The game view's answers to the game's announcements: the registration of
// every UI message the view hears, and the small responses that did not
// find a home beside the camera, the texts and the party: the frames that
// follow agents, the overlay, the banner, the notices and hints, the
// windows the server and the other windows open, the pets' commanders, the
// item moves, upgrades and salvage, and the trade with a player.
//
// A response whose frame procedure belongs to later work (a floating text,
// a speech bubble, the credits, ...) creates nothing until its owner
// registers the procedure (GmViewSetHooks), and says so once a run.
#include <cstring>

#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliPet.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Guild/GuCliAllyApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/View/GmViewInt.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiIconApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace gm_respond {

// The agent-anchored families: base + agent.
constexpr uint32_t kFloatBase = 0x1000000, kSpeechBase = 0x2000000, kPlateBase = 0x3000000;
// The agent frames made by CreateAnchored (floating texts, speech bubbles, name plates) share this
// order value, the lowest that the responses set; the overlay, redirect, score and quest frames
// get 1, 2, 3 and 6.
constexpr int32_t kAnchoredOrder = -7;
constexpr uint32_t kPlateStyle = 256;
constexpr uint32_t kOverlayChild = 9, kOverlayStyle = 128, kOverlayFadeFlags = 5;
constexpr int32_t kOverlayOrder = 1;
constexpr uint32_t kBannerChild = 0;
constexpr uint32_t kCreditsListChild = 2, kCreditsDialogChild = 3, kCreditsStyle = 128;
constexpr int32_t kCreditsListOrder = -4;
constexpr uint32_t kCreditsDialogStyle = 0x1020, kCreditsDialogFlags = 89, kCreditsDialogValue = 5;
constexpr uint32_t kQuestCompleteChild = 8, kQuestCompleteStyle = 128;
constexpr int32_t kQuestCompleteOrder = 6;
constexpr uint32_t kBookChild = 10, kBookStyle = 32;
constexpr uint32_t kRedirectChild = 90;
constexpr uint32_t kFriendListFriends = 1, kFriendOffline = 0;
constexpr uint32_t kRefusalChild = 6, kRefusalKind = 8, kServerSaid = 80;
constexpr int32_t kRedirectOrder = 2;
constexpr uint32_t kScoreStyle = 256;
constexpr int32_t kScoreOrder = 3;
constexpr uint32_t kConfirmSalvage = 98, kConfirmSalvageGoOn = 99, kConfirmStyle = 0x254030;
// Message numbers mean what the receiving frame makes of them. 70 hands a value to the credits,
// the book, the district and the score, but asks a pet window which pet it shows; 72 asks the
// trade window for its partner. The queue numbers go to queue panels, and 75 sent to the chat is
// kChatPutName instead.
constexpr uint32_t kCtlFirst = 70, kCtlSecond = 71, kCtlThird = 72, kQueueAdd = 75, kQueueClose = 74, kQueueHas = 77;
constexpr uint32_t kLayoutReason = 3;
constexpr uint32_t kChatPutName = 75;
constexpr uint32_t kNoticeStyle = 4096;
// The 0x40000 flag has two uses here: OnDeckPoints does not open the deck builder on such a map,
// and SpeechOverHeads keeps speech bubbles off it when the instance type is 1.
constexpr uint32_t kMapFlagNoDeck = 0x40000, kMapNoDeck = 212, kMapFlagPartyHidden = 0x80000;
constexpr uint32_t kPromotionChild = 270, kPromotionOfferStyle = 816, kPromotionTimedStyle = 800;
constexpr uint32_t kPromotionOfferHint = 4, kPromotionTimedHint = 5, kPromotionMouseFlags = 17;
constexpr uint32_t kPromotionFadeFlags = 4;
constexpr float kPromotionFadeSeconds = 0.5f, kPromotionOfferWidth = 350, kPromotionOfferHeight = 128;
// A timed promotion is placed by its top edge, measured up from the bottom of the screen: 128 + 70
// = 198, so on a screen 768 high it starts at y = 570.
constexpr float kPromotionTimedLeft = 25, kPromotionTimedBelowTop = 128 + 70;
constexpr uint32_t kPointsDeck = 9, kDeckReady = 2;
constexpr uint32_t kChatNotes = 10, kChatErrors = 7;
constexpr uint32_t kFriendsRecentParty = 3;
constexpr uint32_t kFeatureLast = 131, kFeatureUncounted = 5, kFeatureText = 1728;
constexpr uint32_t kQuestText = 1735, kSearchText = 57793, kSalvageRefused = 2516;
// Indexed by the invitation record's kind, 0 to 2. The middle text takes two names and the outer
// two take one, so the order is tied to the switch in OnAllianceNotice.
constexpr uint32_t kAllianceTexts[3] = {32919, 1844, 32920};
constexpr uint32_t kToggleKeyHeld = 0x10000;

// Child ids of the registered windows. Child takes them as they are, while GmViewShowWindow wants
// them counted from kGmWindowFirstId, which Index works out; passing an id where an index belongs
// addresses a different window.
enum : uint32_t {
    kIdAnnouncement = 25,
    kIdAutoTourn = 27,
    kIdDeckBuilder = 28,
    kIdDye = 29,
    kIdFeatBoard = 30,
    kIdHairStyle = 33,
    kIdHelpGuide = 34,
    kIdInventory = 35,
    kIdInvAccount = 36,
    kIdInvUpgrade = 40,
    kIdMercenaryRoster = 42,
    kIdNpcInteract = 43,
    kIdPartyBattle = 45,
    kIdPartySearch = 47,
    kIdPetPlayer = 48,
    // A hero's pet window is this id plus the hero's commander slot: slot 0 gives 49 and slot 6
    // gives 55, the last id that ClosePetWindows looks at. Widening the slots means moving
    // kIdPetLast and the ids after it.
    kIdPetHeroFirst = 49,
    kIdPetLast = 55,
    kIdSalvage = 58,
    kIdSkillCapture = 61,
    kIdSkillPlace = 62,
    kIdSkillTome = 63,
    kIdTemplateFirst = 64,  // kind k: 64 + k
    kIdTemplateLast = 70,
    kIdTrade = 71,
    kIdVote = 74,
};
// These values are added to kIdTemplateFirst, so they must stay in step with ids 64 to 70:
// kTemplateManage, 4, is window 68. They are not the 0 or 1 that the messages carry; OnTemplate
// translates those.
enum : uint32_t {
    kTemplateCodeEquip = 0,
    kTemplateCodeSkill = 1,
    kTemplateLoadEquip = 2,
    kTemplateLoadSkill = 3,
    kTemplateManage = 4,
    kTemplateSaveEquip = 5,
    kTemplateSaveSkill = 6,
};

// What the responses keep between messages; the view's creation clears it.
struct Kept {
    // Several windows are given the address of one of these arrays as their parameter, so the
    // words must outlive the message that brought them. That is why they are copied here and not
    // passed from the payload or from the stack.
    uint32_t vote[2];
    uint32_t skillTome[3];
    // Filled in two steps: UI_MSG_ITEM_UPGRADE_START writes words 0, 1 and 3, and
    // UI_MSG_ITEM_UPGRADE_OFFER writes word 2. Until the offer comes, word 2 still holds what an
    // earlier upgrade left, or zero after a reset.
    uint32_t upgrade[4];  // {item, word, slot, word}
    uint32_t salvageKit[2];
    uint32_t salvageRequest[6];  // {item, three components, target, kit}: the salvage window's record
    // The agent of the last deck builder request. The window gets the address of this field, not
    // the number itself.
    uint32_t deckAgent;
};
// One record for the whole process, not one for each view, so GmViewRespondReset has to clear it
// before a new view could read words of the last one.
Kept g_kept;

HFrame Child(HFrame view, uint32_t id) {
    return FrGetChild(view, int32_t(id));
}

// Unsigned subtraction: an id below kGmWindowFirstId would wrap to a huge index, so pass
// registered window ids and not the small child numbers such as kBookChild.
uint32_t Index(uint32_t id) {
    return id - kGmWindowFirstId;
}

HFrame Show(HFrame view, uint32_t id, uintptr_t param = 0) {
    return GmViewShowWindow(view, Index(id), 1, param);
}

void Hide(HFrame view, uint32_t id) {
    GmViewShowWindow(view, Index(id), 0, 0);
}

// Used where a new message must replace what an open window shows: the window is hidden before
// Show passes the new parameter.
HFrame Reopen(HFrame view, uint32_t id, uintptr_t param) {
    Hide(view, id);
    return Show(view, id, param);
}

void Toggle(HFrame view, uint32_t id, uintptr_t param = 0) {
    // The choice rests on whether the child exists, not on whether it is visible.
    if (Child(view, id))
        Hide(view, id);
    else
        Show(view, id, param);
}

// A text from outside (the server's strings ride in these records) that a
// frame would decode: null, or one that is not a valid encoded string, is
// not shown.
bool Showable(const char16_t *text) {
    // The null test comes first, so TextIsEncoded is not handed a null pointer. Optional texts
    // need their own null test at the caller, as OnBanner does for the second line.
    return text && TextIsEncoded(text);
}

// The procedure of later work, or null with its line once a run.
FrProc Landed(FrProc proc, const char *owner) {
    // The procedure is handed back unchanged, so a caller can fetch it, have a missing one noted
    // and test it in one expression. Call this when the frame is really wanted, or the note names
    // an owner for nothing.
    if (!proc)
        GmViewNoteUnregistered(owner);
    return proc;
}

// Every child of the view with that id (several floating texts can follow
// one agent).
void DestroyAll(HFrame view, uint32_t id) {
    // Id 0 stands for an agent that got no child id, which CreateAnchored refuses as well; without
    // this test a bad agent number would remove children whose id is 0, such as the banner.
    if (!id)
        return;
    // The matches are gathered first and destroyed afterwards, because the walk needs the current
    // child to find the next sibling, and a destroyed one could no longer lead on. The count test
    // keeps the array within its 32 places.
    HFrame doomed[32];
    uint32_t count = 0;
    for (HFrame c = FrGetRelative(view, kFrRelSiblingFirst, 0); c && count < 32; c = FrGetRelative(view, kFrRelSiblingNext, c))
        if (uint32_t(FrGetChildId(c)) == id)
            doomed[count++] = c;
    for (uint32_t i = 0; i < count; ++i)
        FrDestroy(doomed[i]);
}

HFrame CreateAnchored(HFrame view, uint32_t base, uint32_t agent, uint32_t style, FrProc proc, const char *owner,
                      uintptr_t value) {
    // The id joins the family and the agent, so the end message can find the frame again from the
    // agent number alone: agent 37 with a speech bubble gives 0x2000000 + 0x25 = 0x2000025. The id
    // is tested before the procedure, so a refused agent leaves no note about a missing owner.
    const uint32_t id = GmViewChildIdAdd(base, agent);
    if (!id || !Landed(proc, owner))
        return 0;
    // The frame gets the message's value as its creation parameter. Nothing is copied here, so a
    // procedure that needs the words later must take them while it is being created.
    const HFrame frame = FrCreate(view, style, id, proc, value, nullptr);
    if (frame)
        FrSetOrder(frame, kAnchoredOrder);
    return frame;
}

// A speech text over an agent: the bubble replaces the one it had.
void Speak(HFrame view, uint32_t agent, uintptr_t value) {
    // The old bubble goes before the new one is tried, so it is gone even when no bubble procedure
    // is registered or the creation fails.
    DestroyAll(view, GmViewChildIdAdd(kSpeechBase, agent));
    CreateAnchored(view, kSpeechBase, agent, 0, GmViewHook().speechBubbleProc, "AtMonologProc", value);
}

// A speech line's bubble, unless the map is an arena's that keeps speech
// in the chat (instance type 1, map flag 0x40000).
bool SpeechOverHeads() {
    return !(MsCliGetInstanceType() == 1 && (MsCliGetMapFlags() & kMapFlagNoDeck));
}

// Turns a chat line into the same record that UI_MSG_AGENT_MESSAGE carries, so that one bubble
// procedure serves both. A line without an agent, without a valid encoded text, or on a map that
// keeps speech in the chat makes no bubble.
void SpeechLine(HFrame view, uint32_t agent, const char16_t *text, uint32_t fromPlayer) {
    constexpr uint32_t kSpeechMs = 3000;
    if (!agent || !Showable(text) || !SpeechOverHeads())
        return;
    // The record lives on this stack until Speak returns, so the bubble has to read it during its
    // creation. Chat lines bring no duration of their own and get the fixed 3000.
    const ChCliAgentMessageMsg m{agent, text, {kSpeechMs, fromPlayer}};
    Speak(view, agent, UiWord<UI_MSG_AGENT_MESSAGE>(&m));
}

void OnOverlay(HFrame view, uintptr_t value) {
    const FrProc proc = Landed(GmViewHook().overlayProc, "GmColourOverlayProc");
    if (!proc)
        return;
    const HFrame frame = FrCreate(view, kOverlayStyle, kOverlayChild, proc, value, nullptr);
    if (!frame)
        return;
    FrSetOrder(frame, kOverlayOrder);
    // With the arguments in the order the promotion's fade uses, the overlay goes from half
    // strength to nothing in a quarter of a second.
    FrFadeAlpha(frame, kOverlayFadeFlags, 0.5f, 0.0f, 0.25f);
}

void OnBanner(HFrame view, const ChCliScreenMessageMsg &m) {
    // The first text is required and the second may be null. A second text that is present but not
    // valid drops the whole banner and not just its second line.
    if (!Showable(m.first) || (m.second && !Showable(m.second))) {
        LogPrintf(1, "GmView: a banner whose text is not a valid string; not shown");
        return;
    }
    const GmLabelRequest request{m.first, m.second, m.byteValue, m.value, m.word};
    GmLabelShow(view, kBannerChild, request);
}

// Shows the map title that was held back at the start of a map. Both the guild joined and the
// guild left message lead here, and whichever comes first does the work.
void OnStartSequenceEnded(HFrame view) {
    GmViewState &s = GmViewS();
    if (!(s.flags & kGmViewBannerHeld))
        return;
    // The flag is cleared before the title is shown, so a second message finds nothing held. While
    // the intro flag is set the title is not shown, yet the hold is still given up.
    s.flags &= ~uint32_t(kGmViewBannerHeld);
    if (!(s.flags & kGmViewIntro))
        GmViewHook().mapTitleShow(view);
}

void OnCredits(HFrame view, uintptr_t value) {
    const FrProc proc = Landed(GmViewHook().creditsProc, "CreditsProc");
    if (!proc)
        return;
    // The list is made on the first line and kept; later messages reuse it. The line itself goes
    // by message in both cases, so the creation parameter is 0.
    HFrame list = Child(view, kCreditsListChild);
    if (!list) {
        list = FrCreate(view, kCreditsStyle, kCreditsListChild, proc, 0, nullptr);
        if (!list)
            return;
        FrSetOrder(list, kCreditsListOrder);
    }
    FrSendMsg(list, kCtlFirst, value, nullptr);
}

void OnCreditsDialog(HFrame view) {
    // A dialog that is already up is left as it is, so asking twice neither makes a second one nor
    // starts the first again.
    if (Child(view, kCreditsDialogChild))
        return;
    const FrProc proc = Landed(GmViewHook().creditsProc, "CreditsProc");
    if (!proc)
        return;
    const HFrame dialog = FrCreate(view, kCreditsDialogStyle, kCreditsDialogChild, proc, 0, nullptr);
    if (!dialog)
        return;
    // The dialog behaviour is pushed onto a frame made with the credits procedure, so one
    // procedure serves both the plain list and this dialog. The minimum size below equals the
    // starting size, 300 by 300.
    FrPushProc(dialog, UiCtlDlgProc, kCreditsDialogFlags);
    const FrSizeInt minimum{300, 300};
    FrSetMinSize(dialog, &minimum);
    const FrPoint offset{362, 234};
    const FrSize size{300, 300};
    FrSetRect(dialog, &offset, &size);
    FrSendMsg(dialog, kCtlFirst, kCreditsDialogValue, nullptr);
}

// The account unlocked a feature: a note with its count, unless it is the
// one kind the notes leave out. The feature is the account server's word.
void OnFeature(const uint32_t *w) {
    if (!w)
        return;
    // The number is checked before it is used for a lookup: 131 is the last one accepted, 132 is
    // logged and dropped.
    if (w[0] > kFeatureLast) {
        LogPrintf(1, "GmView: account feature %u past %u; ignored", w[0], kFeatureLast);
        return;
    }
    const uint32_t kind = UiAccountFeatureKindOf(w[0]);
    // The second test keeps the kind within the table that the count and the name are read from. A
    // count of zero posts no note either.
    if (kind == kFeatureUncounted || kind >= kUiAccountFeatureKinds)
        return;
    if (const uint32_t count = UiAccountFeatureGetCount(kind))
        CommCliPostText(kChatNotes,
                        TextEncodeIdParams(kFeatureText, {{1, count},
                                                          {kTextParamFirstNested,
                                                           TextEncodeId(UiAccountFeatureGetName(kind))}}));
}

// A queue panel of the HUD on screen: one the layout hides, or one this
// HUD lacks (the observer's), takes nothing.
HFrame QueuePanel(HFrame view, uint32_t panel) {
    const HFrame frame = Child(view, panel);
    // Both tests are needed: the child may be missing, or it may exist while the layout hides it.
    // Callers treat 0 as a reason to drop the message.
    return frame && GmViewIsShownFor(panel, kLayoutReason) ? frame : 0;
}

void QueueEntry(HFrame panel, uint32_t style, uint32_t childId, FrProc proc, uintptr_t value) {
    // The definition is a local, so the queue has to use it within this send. A caller that passes
    // a local as the value, as OnUnlockBlurb does, relies on the same thing.
    const UiPlacementChildDef def{style, childId, proc, value};
    FrSendMsg(panel, kQueueAdd, UiWord<kUiFrameQueueAdd>(&def), nullptr);
}

// Shows a dialog text as an entry of the notice panel. The value is the address of a text pointer
// and is passed on as it came. OnQuest posts its notice as this same message, so quest notices
// take this path too.
void OnNotice(HFrame view, uintptr_t value) {
    const char16_t *const *text = UiArg<UI_MSG_DIALOG_TEXT>(value);
    if (!text || !Showable(*text))
        return;
    // The panel is taken by Child and not by QueuePanel, so a notice is queued even while the
    // layout hides the panel. Entries go in with child id 0 and are not compared with those
    // already waiting.
    const HFrame panel = Child(view, kGmHudNotifyText);
    const FrProc proc = Landed(GmViewHook().notifyTextProc, "GmNotifyTextProc");
    if (panel && proc)
        QueueEntry(panel, 0, 0, proc, value);
}

// The observer's HUD has no hint panel: its notices are dropped.
void OnHint(HFrame view, const ChCliTimedNotice *m, uintptr_t value) {
    const HFrame panel = QueuePanel(view, kGmHudHint);
    if (!m || !panel || !Showable(m->text))
        return;
    HFrame queued = 0;
    // The notice's flags double as the entry's child id in the queue. The queue is asked for that
    // id first, so a hint that is still there is not queued a second time, and OnHintEnd can close
    // it by the same number. queued starts at 0, which also covers a queue that does not answer.
    FrSendMsg(panel, kQueueHas, UiWord<kUiFrameQueueGetChild>(m->flags), &queued);
    const FrProc proc = Landed(GmViewHook().hintProc, "GmHintProc");
    if (!queued && proc)
        QueueEntry(panel, 0, m->flags, proc, value);
}

void OnHintEnd(HFrame view, const uint32_t *w) {
    if (const HFrame panel = QueuePanel(view, kGmHudHint); panel && w)
        FrSendMsg(panel, kQueueClose, UiWord<kUiFrameQueueClose>(w[0]), nullptr);
}

// The unlock blurbs' queue (child 97) is made on first use. A blurb gets
// its kind and the message's words, widened to one size; the frame reads
// them while the queue makes it.
void OnUnlockBlurb(HFrame view, uint32_t kind, const uintptr_t *words) {
    // Static because the queue is given its address and not its value, so the number must still be
    // there after this function returns.
    static const int32_t kQueueValue = 1;
    const FrProc proc = Landed(GmViewHook().unlockBlurbProc, "GmUnlockBlurbProc");
    if (!proc || !words)
        return;
    HFrame queue = Child(view, kGmHudUnlockBlurb);
    if (!queue) {
        queue = FrCreate(view, kNoticeStyle, kGmHudUnlockBlurb, UiFrameQueueProc,
                         reinterpret_cast<uintptr_t>(&kQueueValue), u"UnlockBlurb");
        if (!queue)
            return;
        // The form is set just after the queue is made, not for each blurb; an existing queue
        // skips the whole block.
        FrSetForm(view, u"GmView-Popup");
    }
    const uintptr_t request[2] = {kind, reinterpret_cast<uintptr_t>(words)};
    QueueEntry(queue, 0, 0, proc, reinterpret_cast<uintptr_t>(request));
}

// Widens N words of 32 bits to pointer size, so that the blurb procedure reads one layout for
// every kind. N must not exceed the number of words the message carries, or the loop reads past
// its end. The PvP item message goes straight to OnUnlockBlurb because its words already have
// pointer size.
template <size_t N>
void OnUnlockWords(HFrame view, uint32_t kind, const uint32_t *w) {
    if (!w)
        return;
    uintptr_t words[N];
    for (size_t i = 0; i < N; ++i)
        words[i] = w[i];
    OnUnlockBlurb(view, kind, words);
}

// Walks the client's quest list from the start until the id turns up or the list ends with
// 0xFFFFFFFF. Calling ChCliQuestEnum again moves the cursor on, so the cursor must start at 0 for
// each search.
bool QuestKnown(uint32_t questId) {
    uint32_t cursor = 0;
    for (uint32_t quest = ChCliQuestEnum(&cursor); quest != 0xFFFFFFFFu; quest = ChCliQuestEnum(&cursor))
        if (quest == questId)
            return true;
    return false;
}

// An alliance notice: the invitation's kind says which.
void OnAllianceNotice(const uintptr_t *w) {
    const auto *record = w ? reinterpret_cast<const GuildInviteRecord *>(w[0]) : nullptr;
    if (!record)
        return;
    // Kinds 0 and 2 name one party, kind 1 names the inviter first and then the other guild; other
    // kinds post nothing. The names go in as literal parameters, unlike the quest text in OnQuest,
    // which is nested and must be an encoded string.
    switch (record->kind) {
    case 0:
    case 2:
        CommCliPostText(kChatNotes, TextEncodeIdParams(kAllianceTexts[record->kind],
                                                       {{kTextParamFirstLiteral, record->name}}));
        break;
    case 1:
        CommCliPostText(kChatNotes, TextEncodeIdParams(kAllianceTexts[1], {{kTextParamFirstLiteral, record->inviterName},
                                                                          {kTextParamFirstLiteral + 1, record->name}}));
        break;
    default:
        break;
    }
}

void OnQuest(const ChCliQuestMsg *m) {
    if (!m || !QuestKnown(m->questId))
        return;
    // Zeroed first, so a quest without details reads as having no text and ends quietly at the
    // next test.
    ChCliQuestInfo info{};
    ChCliQuestGetInfo(m->questId, &info);
    if (!info.text1 || !*info.text1)
        return;
    // The quest's text came from the server: nested only when it is an
    // encoded text, as the notice's text format needs.
    if (!Showable(info.text1)) {
        LogPrintf(2, "GmViewRespond: quest %u's text is not an encoded text; no notice", m->questId);
        return;
    }
    const TextString text = TextEncodeIdParams(kQuestText, {{kTextParamFirstNested, info.text1}});
    // Posted as a message and not shown directly, so the notice goes through OnNotice with its own
    // checks and into the same queue as other notices.
    FrPostUi<UI_MSG_DIALOG_TEXT>(&text);
}

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------
void OnDeckPoints(HFrame view, uint32_t kind) {
    if ((MsCliGetMapFlags() & kMapFlagNoDeck) || MsCliGetMapId() == kMapNoDeck)
        return;
    // An exact match: the builder opens when kind 9 stands at 2, not at 1 and not at 3. Changes of
    // other point kinds end here.
    if (kind == kPointsDeck && ChCliGetPoints(kPointsDeck) == kDeckReady)
        Show(view, kIdDeckBuilder);
}

void OnBook(HFrame view, uintptr_t value) {
    // Runs before anything about the book is known, so the NPC windows close even when no book
    // procedure is registered.
    GmViewCloseNpcWindows(view);
    HFrame book = Child(view, kBookChild);
    if (!book) {
        const FrProc proc = Landed(GmViewHook().bookProc, "BookProc");
        if (!proc)
            return;
        book = FrCreate(view, kBookStyle, kBookChild, proc, 0, u"Book");
        if (!book)
            return;
        FrSetForm(view, u"GmView");
    }
    FrSendMsg(book, kCtlFirst, value, nullptr);
}

void OnSkillTome(HFrame view, const uint32_t *w) {
    // The old window goes first, whatever the new offer holds, so an empty offer or one for an
    // item that no longer exists also closes the tome shown before.
    Hide(view, kIdSkillTome);
    if (!w || !ItCliItemExists(w[0]))
        return;
    // The window gets the address of this copy, so the three words stay readable after the message
    // is gone.
    memcpy(g_kept.skillTome, w, sizeof g_kept.skillTome);
    if (const HFrame tome = Show(view, kIdSkillTome, reinterpret_cast<uintptr_t>(g_kept.skillTome)))
        FrSetNonclientText(tome, ItCliItemGetName(w[0], 0, 0));
}

// A trade with a player the menus ask for: a trade already open with that
// player is brought up, one with another player ends first.
void OnTradeWith(HFrame view, uint32_t agent) {
    if (!agent || !AvIsAgentValid(agent)) {
        LogPrintf(1, "GmView: a trade with agent %u, which has no avatar; ignored", agent);
        return;
    }
    if (const HFrame trade = Child(view, kIdTrade)) {
        // Stays 0 if the window gives no partner. The agent was checked to be nonzero above, so an
        // unanswered question cannot pass for a match.
        uint32_t partner = 0;
        FrSendMsg(trade, kCtlThird, 0, &partner);
        if (partner == agent) {
            FrSendMsg(trade, kCtlFirst, 0, nullptr);
            return;
        }
        // The window and the running trade are both ended before the new request goes out;
        // otherwise the request for the new partner would follow a trade still open with the old
        // one.
        FrDestroy(trade);
        TrdCliCancel();
    }
    ChCliSendCmd79(agent);
}

// A template window of kind 0..6 (registry 64 + kind).
uint32_t TemplateId(uint32_t kind) {
    return kIdTemplateFirst + kind;
}

bool TemplateKind(uint32_t kind) {
    // 70 - 64 = 6, so kinds 0 to 6 pass. Test a kind from a message before TemplateId adds it:
    // kind 7 would give 71, which is the trade window.
    return kind <= kIdTemplateLast - kIdTemplateFirst;
}

// Serves the six template messages. The out pointer is used by the is-open question alone, and a
// null one is allowed there. Kinds out of range are ignored, or answered with 0.
void OnTemplate(HFrame view, uint32_t id, uintptr_t value, void *out) {
    switch (id) {
    case UI_MSG_TEMPLATE_CLOSE: {
        const uint32_t kind = UiArg<UI_MSG_TEMPLATE_CLOSE>(value);
        if (TemplateKind(kind))
            Hide(view, TemplateId(kind));
        break;
    }
    case UI_MSG_TEMPLATE_IS_OPEN: {
        const uint32_t kind = UiArg<UI_MSG_TEMPLATE_IS_OPEN>(value);
        if (auto *answer = static_cast<uint32_t *>(out))
            *answer = TemplateKind(kind) && Child(view, TemplateId(kind)) ? 1 : 0;
        break;
    }
    case UI_MSG_TEMPLATE_LOAD:
    case UI_MSG_TEMPLATE_SAVE_OPEN: {
        // Load and save share this case and are read in the same shape: the first word is 0 for
        // skills and 1 for equipment, and anything higher is dropped.
        const uint32_t *w = UiArg<UI_MSG_TEMPLATE_LOAD>(value);
        if (!w || w[0] > 1)
            break;
        // Loading is refused in an instance of type 1; saving is still allowed there.
        if (id == UI_MSG_TEMPLATE_LOAD && MsCliGetInstanceType() == 1)
            break;
        // Worked through: a load with word 0 gives kind 3, window 67; a save with word 1 gives
        // kind 5, window 69. A window that is already open is left alone and does not get the new
        // value.
        const uint32_t kind = id == UI_MSG_TEMPLATE_LOAD ? (w[0] ? kTemplateLoadEquip : kTemplateLoadSkill)
                                                         : (w[0] ? kTemplateSaveEquip : kTemplateSaveSkill);
        if (!Child(view, TemplateId(kind)))
            Show(view, TemplateId(kind), value);
        break;
    }
    case UI_MSG_TEMPLATE_MANAGE:
        // The template storage menu asks without looking: an open window
        // is only brought up.
        Show(view, TemplateId(kTemplateManage), Child(view, TemplateId(kTemplateManage)) ? 0 : value);
        break;
    case UI_MSG_TEMPLATE_CODE_OPEN: {
        const TemplatesCodeParam *m = UiArg<UI_MSG_TEMPLATE_CODE_OPEN>(value);
        if (!m || m->kind > 1) {
            LogPrintf(1, "GmView: a template code of kind %u; ignored", m ? m->kind : 0);
            break;
        }
        // The message counts the other way round from the window kinds: its kind 0 is a skill code
        // and opens window 65, its kind 1 is an equipment code and opens window 64. Reopen is used
        // so that a new code replaces the one shown.
        const uint32_t window = TemplateId(m->kind == 0 ? kTemplateCodeSkill : kTemplateCodeEquip);
        Reopen(view, window, value);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Party and pets
// ---------------------------------------------------------------------------
void AddRecentPartyMember(uint32_t player) {
    // Player number 0 and the own player are left out. A player whose name is missing or empty is
    // passed over without a log line.
    if (!player || player == MsCliGetOwnPlayerNumber())
        return;
    if (const char16_t *name = ChCliPlayerGetName(player); name && *name)
        FriendAdd(name, name, kFriendsRecentParty);
}

// Adds the players of a whole party, as GmViewAddRecentParty asks when the own party is set;
// OnPlayerJoined handles those who come later, one by one. Places that return null are skipped.
void OnPartyChanged(uint32_t party) {
    const uint32_t count = PyCliPartyGetPlayerCount(party);
    for (uint32_t i = 0; i < count; ++i)
        if (const PartyPlayer *p = PyCliPartyGetPlayer(party, i))
            AddRecentPartyMember(p->playerNumber);
}

void OnPlayerJoined(const uintptr_t *w) {
    if (!w)
        return;
    const auto *player = reinterpret_cast<const PartyPlayer *>(w[1]);
    // A player who has no agent yet is not added from here.
    if (player && ChCliPlayerGetAgentId(player->playerNumber))
        AddRecentPartyMember(player->playerNumber);
}

void OnSearchEntry(const uintptr_t *w) {
    const PyCliSearchEntry *entry = w ? PyCliSearchGetEntry(uint32_t(w[0])) : nullptr;
    if (!entry) {
        LogPrintf(1, "GmView: a party search entry that is not listed; ignored");
        return;
    }
    const char16_t *name = ChCliPlayerGetName(entry->number);
    if (name && *name)
        CommCliPostText(kChatNotes, TextEncodeIdParams(kSearchText, {{kTextParamFirstLiteral, name}}));
}

void OnRedirect(HFrame view, uintptr_t value) {
    // The earlier redirect is removed before the procedure is looked up, so a new message clears
    // the old box even if no new one can be made.
    DestroyAll(view, kRedirectChild);
    const FrProc proc = Landed(GmViewHook().redirectProc, "DlgRedirectProc");
    if (!proc)
        return;
    const HFrame frame = FrCreate(view, 0, kRedirectChild, proc, value, u"DlgRedirect");
    if (!frame)
        return;
    FrPushProc(frame, UiCtlTipProc, 0);
    FrSetOrder(frame, kRedirectOrder);
    FrSetForm(view, u"GmView-Popup");
}

// A promotion (mode 0 offer, 1 offer with expiry, 2 countdown) replaces the
// one shown; only a first one fades in.
void OnPromotion(HFrame view, uint32_t mode, const uint32_t *data) {
    if (!data)
        return;
    // Has to be asked before DestroyAll removes the old panel; asked afterwards, a replacement
    // would look like a first promotion and fade in again.
    const bool replaced = FrGetChild(view, kPromotionChild) != 0;
    DestroyAll(view, kPromotionChild);
    const FrProc proc = Landed(GmViewHook().promotionProc, "GmPromotionProc");
    if (!proc)
        return;
    // A local record handed over by address: the panel must read it during FrCreate, as it is gone
    // when this function returns.
    const GmPromotionParam param{mode, data};
    const HFrame frame = FrCreate(view, mode == 0 ? kPromotionOfferStyle : kPromotionTimedStyle, kPromotionChild,
                                  proc, reinterpret_cast<uintptr_t>(&param), nullptr);
    // The panel refuses a promotion it cannot show and is gone already.
    if (!frame || !FrIsValid(frame) || FrIsDestroying(frame))
        return;
    FrPushProc(frame, UiCtlHintProc, mode == 0 ? kPromotionOfferHint : kPromotionTimedHint);
    FrSetMouseFlags(frame, kPromotionMouseFlags, 0);
    if (!replaced)
        FrFadeAlpha(frame, kPromotionFadeFlags, 0, 1, kPromotionFadeSeconds);
    float width = 0, height = 0;
    FrGetScreenSize(&width, &height);
    // On a screen of 1024 by 768 an offer of 350 by 128 is centred at (337, 320), while a timed
    // promotion sits at (25, 570). The offer is given a fixed size below; a timed one is only
    // moved and keeps its own size.
    const FrPoint at = mode == 0 ? FrPoint{(width - kPromotionOfferWidth) * 0.5f, (height - kPromotionOfferHeight) * 0.5f}
                                 : FrPoint{kPromotionTimedLeft, height - kPromotionTimedBelowTop};
    if (mode == 0) {
        const FrSize box{kPromotionOfferWidth, kPromotionOfferHeight};
        FrSetRect(frame, &at, &box);
    } else {
        FrSetPos(frame, &at);
    }
}

// The answer to a battle or mission request of the player's own party that
// carries no success sub-code: a refusal's text, or the server's own words
// (code 80), which hold the screen until read. The box is child 6, which
// also keeps the battle window from reopening while it is up. Answers of
// other kinds are the mission page's.
void OnBattleResult(HFrame view, const uintptr_t *w) {
    if (!w || w[1] != kRefusalKind || !PyCliGetOwnPartyFlag())
        return;
    const char16_t *text = reinterpret_cast<const char16_t *>(w[2]);
    // Checked before the old box is touched, so an answer without a valid text leaves the refusal
    // on screen in place.
    if (!Showable(text)) {
        LogPrintf(1, "GmView: party refusal %u without a valid text; ignored", unsigned(w[0]));
        return;
    }
    if (const HFrame old = Child(view, kRefusalChild))
        FrDestroy(old);
    // The fourth argument is 1 for code 80 alone. The child number matters beyond this function:
    // UI_MSG_PARTY_MATCH_ACTIVE looks for this child before it reopens the battle window.
    UiMsgDlgCreate(view, kRefusalChild, text, w[0] == kServerSaid ? 1 : 0, 0);
}

// A friend of the friends list whose character came online or went
// offline: the person list gathers it. A friend never reported before
// (status unset) going offline says nothing.
void OnFriendChanged(const uintptr_t *w) {
    const auto *entry = w ? reinterpret_cast<const FriendEntry *>(w[0]) : nullptr;
    if (!entry || entry->type != kFriendListFriends)
        return;
    const uint32_t previous = uint32_t(w[2]);
    // What counts is crossing between offline, 0, and the other statuses. A move between two
    // statuses that are both not offline matches neither branch and reports nothing.
    if (previous == kFriendOffline && entry->status != kFriendOffline)
        GmViewHook().personFriendOnline(entry->keyName, entry->displayName);
    else if (previous != kFriendOffline && previous != kFriendStatusUnset &&
             entry->status == kFriendOffline)
        GmViewHook().personFriendOffline(entry->keyName, entry->displayName);
}

// A guild member whose character came online or went offline, unless it is
// the player's own character.
void OnMemberChanged(const uintptr_t *w) {
    const auto *member = w ? reinterpret_cast<const GuildMemberView *>(w[0]) : nullptr;
    if (!member)
        return;
    const char16_t *own = GuCliGetPlayerName();
    if (own && StrCompareW(member->displayName, own) == 0)
        return;
    // Status 0 is offline and the other values are online: 0 to 2 reports online, 2 to 0 reports
    // offline, 1 to 2 reports nothing.
    const uint32_t previous = uint32_t(w[2]);
    if (!previous && member->status)
        GmViewHook().personMemberOnline(member->name, member->displayName);
    else if (previous && !member->status)
        GmViewHook().personMemberOffline(member->name, member->displayName);
}

// The pet windows 48..55 that show the pet.
void ClosePetWindows(HFrame view, uint32_t pet) {
    for (uint32_t id = kIdPetPlayer; id <= kIdPetLast; ++id) {
        const HFrame w = Child(view, id);
        uint32_t shown = 0;
        // The comma makes the question go out before the comparison: the window writes its pet
        // into shown, and that answer is tested. shown is set to 0 again for each window, so one
        // window's answer is not taken for the next one's.
        if (w && (FrSendMsg(w, kCtlFirst, 0, &shown), shown == pet))
            FrClose(w);
    }
}

void OpenPetWindow(HFrame view, uint32_t pet) {
    PetRecord record{};
    if (!pet || !ChCliPetGet(pet, &record)) {
        LogPrintf(1, "GmView: pet %u is not known; no commander", pet);
        return;
    }
    // A pet of the controlled agent uses window 48. A pet of another owner needs that owner to be
    // a hero with a commander, and the slot picks the window: slot 2 gives 49 + 2 = 51.
    uint32_t id = kIdPetPlayer;
    if (record.owner != ChCliGetControlledAgentId()) {
        const GmCommanderEntry *e = GmHeroCommanderFind(record.owner);
        if (!e) {
            LogPrintf(1, "GmView: pet %u of agent %u, who has no commander", pet, record.owner);
            return;
        }
        id = kIdPetHeroFirst + e->slot;
    }
    Show(view, id, pet);
}

void OnPetToggle(HFrame view, uint32_t pet) {
    uint32_t open = 0;
    // The question goes out as a UI message and whoever shows this pet can answer through the last
    // argument. Without an answer open stays 0 and the pet's window is opened.
    FrSendUiMsg(UI_MSG_PET_COMMANDER_QUERY, UiWord<UI_MSG_PET_COMMANDER_QUERY>(pet), &open);
    if (open)
        ClosePetWindows(view, pet);
    else
        OpenPetWindow(view, pet);
}

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------
void OnPickedUp(HFrame view, const uint32_t *w) {
    // Opens the inventory at the player's first pick-up. The flag in the preferences says that
    // this is still to come; once it is off, later pick-ups end at the first test.
    constexpr uint32_t kPrefFirstPickUp = 48, kFirstMapWord = 1;
    constexpr uint32_t kTypeKey = 6, kTypeBundle = 20;
    if (!w || !PrefGetFlag(kPrefFirstPickUp))
        return;
    const ItCliItemData *data = ItCliItemGetData(w[0]);
    if (MsCliGetMapWord1() == kFirstMapWord && data && data->holdKind != kTypeKey && data->holdKind != kTypeBundle) {
        if (const HFrame inventory = Show(view, kIdInventory))
            FrSendMsg(inventory, kCtlThird, 0, nullptr);
    }
    // Cleared after the first pick-up that gets this far, even if it was a key or a bundle, or
    // happened on another map, and so opened nothing.
    PrefSetFlag(kPrefFirstPickUp, 0);
}

void OnItemMove(HFrame view, const uint32_t *w) {
    if (!w || !ItCliItemExists(w[0]))
        return;
    // A nonzero fourth word asks for part of a stack, and the split window takes over. Otherwise
    // the full quantity goes straight to the bag and place in words 1 and 2.
    if (w[3]) {
        GmViewHook().itemMoveSplitOpen(view, w[0], w[1], w[2]);
        return;
    }
    GmItemMoveToBag(w[0], ItCliItemGetQuantity(w[0]), int32_t(w[1]), w[2]);
}

void OnUpgradeStart(const uint32_t *w) {
    if (!w)
        return;
    // Mind the order: the message carries the item in its third word, the kept record in its
    // first. Word 2 of the record is left alone until the offer message brings it.
    g_kept.upgrade[0] = w[2];
    g_kept.upgrade[1] = w[1];
    g_kept.upgrade[3] = w[3];
    if (const uint32_t inventory = ItCliItemGetInventory(w[2]))
        GmViewHook().itemUpgradeRequest(inventory, w[2]);
}

void Confirm(HFrame view, uint32_t child, uint32_t textId, uint32_t item) {
    const FrProc proc = Landed(GmViewHook().messageBoxProc, "UiMsgBoxProc");
    // One box for each child id: while a question is up, another of the same kind is dropped and
    // the text keeps naming the first item. The two kinds of question have ids of their own and
    // can stand side by side.
    if (!proc || Child(view, child))
        return;
    const HFrame box = FrCreate(view, kConfirmStyle, child, proc, 0, nullptr);
    if (!box)
        return;
    FrPushProc(box, UiCtlDlgProc, 0);
    FrSetNonclientText(box,
                       TextEncodeIdParams(textId, {{kTextParamFirstNested, ItCliItemGetName(item, 255, 0)}}));
}

void OnSalvage(HFrame view, const uint32_t *w) {
    if (!w)
        return;
    const uint32_t item = w[1];
    const ItCliItemData *data = ItCliItemGetData(item);
    if (!data)
        return;
    // Joins the offer (item and three components) with the two kit words from the last
    // UI_MSG_ITEM_SALVAGE_KIT, so that message has to come first. The layout is the one the
    // salvage window reads, and it is kept before the decision because the window gets its
    // address.
    const uint32_t request[6] = {item, w[2], w[3], w[4], g_kept.salvageKit[0], g_kept.salvageKit[1]};
    memcpy(g_kept.salvageRequest, request, sizeof g_kept.salvageRequest);
    switch (GmViewSalvageDecide(data->flags, ItCliItemGetExtraId(item), ItCliItemGetModifier606(g_kept.salvageKit[0]))) {
    case kGmSalvageRefuse:
        // A refusal also cancels the salvage under way, so that it does not stay open waiting for
        // a choice the player is not offered.
        CommCliPostText(kChatErrors, TextEncodeId(kSalvageRefused));
        ItCliSalvageCancel();
        break;
    case kGmSalvageNow:
        ItCliSalvageAccept();
        break;
    case kGmSalvageConfirm:
        Confirm(view, kConfirmSalvage, 31618, item);
        break;
    case kGmSalvageConfirmGoOn:
        Confirm(view, kConfirmSalvageGoOn, 44178, item);
        break;
    default:
        Show(view, kIdSalvage, reinterpret_cast<uintptr_t>(g_kept.salvageRequest));
        break;
    }
}

// The messages about items differ in layout: a removal has the item in its second word, the others
// handled here in their first. A missing payload gives 0, which the callers take as no item.
uint32_t ItemOf(uint32_t id, uintptr_t value) {
    const uint32_t *w = UiArg<UI_MSG_ITEM_CHANGED>(value);
    if (!w)
        return 0;
    return id == UI_MSG_ITEM_REMOVED ? w[1] : w[0];
}

}  // namespace gm_respond

void GmViewShowPartyBattle(HFrame view, uint32_t show) {
    using namespace gm_respond;
    const uint32_t type = MsCliGetMapType();
    // Hiding has no conditions, so the window can be closed wherever the player is. Showing needs
    // the own party flag, an instance of type 0 and a map of type 4 or 15; if one is missing, the
    // call does nothing.
    if (!show)
        Hide(view, kIdPartyBattle);
    else if (PyCliGetOwnPartyFlag() && MsCliGetInstanceType() == 0 && (type == 4 || type == 15))
        Show(view, kIdPartyBattle);
}

// Decides from the item's flags, its extra id and the kit what an offer leads to. It changes
// nothing itself; OnSalvage carries the answer out. The order of the tests matters: refusal first,
// then the kit of kind 3, then other kits.
uint32_t GmViewSalvageDecide(uint32_t flags, uint32_t extraId, uint32_t kitKind) {
    constexpr uint32_t kNoExtra = 1498, kNotMaterial = 0x1100;
    constexpr uint32_t kSalvageable = 0x4110000, kRare = 0x800000, kRisky = 0x420000;
    constexpr uint32_t kExpertKit = 3;
    // An item gives material when its extra id is not 1498 and neither bit of 0x1100 is set. Extra
    // id 1498 with flags 0 is therefore refused below, while extra id 1498 with flag 0x10000
    // passes because of the salvageable bit.
    const bool material = extraId != kNoExtra && !(flags & kNotMaterial);
    if (!material && !(flags & kSalvageable))
        return kGmSalvageRefuse;
    if (kitKind == kExpertKit)
        return flags & kRisky ? kGmSalvageConfirm : kGmSalvageNow;
    // With another kit, an item goes through at once if it gives material and has none of the
    // three groups of bits. Flags 0x10000 open the salvage window, flags 0x810000 ask to go on
    // first, and a risky bit without the rare one also opens the window.
    if (!material || (flags & (kSalvageable | kRare | kRisky)))
        return flags & kRare ? kGmSalvageConfirmGoOn : kGmSalvageWindow;
    return kGmSalvageNow;
}

// Call this when a view is created, before its first message. It forgets the kit, upgrade and
// agent words that later messages would otherwise combine with their own.
void GmViewRespondReset() {
    gm_respond::g_kept = {};
}

// Signs the view up for the messages it handles. A new case in a message handler also needs its id
// in one of these lists, or the message will not reach the view by this registration.
void GmViewRegisterUiMessages(HFrame view) {
    GmViewLogCall("GmViewRegisterUiMessages");
    // In the order the game's modules expect to reach the view.
    static const uint32_t kFirst[] = {
        UI_MSG_ACCOUNT_FEATURE, UI_MSG_CONTROLLED_LOOK, UI_MSG_CHAR_AVATAR_REMOVED, UI_MSG_CHAR_STATE_BITS,
        UI_MSG_NAMED_TEXT, UI_MSG_AGENT_FLOAT_TEXT, UI_MSG_AGENT_FLOAT_TEXT_END, UI_MSG_AGENT_FLOAT_NUMBER,
        UI_MSG_AGENT_FLOAT_NUMBER_END, UI_MSG_AGENT_FLOAT_LABEL, UI_MSG_AGENT_FLOAT_LABEL_END, UI_MSG_AGENT_MESSAGE,
        UI_MSG_AGENT_MESSAGE_END, UI_MSG_NAME_PLATE_SHOW, UI_MSG_NAME_PLATE_HIDE, UI_MSG_NAME_PLATE_UPDATE,
        UI_MSG_SCREEN_FLASH, UI_MSG_SELECTION_CHANGED, UI_MSG_OWN_CHARACTER_ASSIGNED, UI_MSG_PLAYER_AGENT_SET,
        UI_MSG_SERVER_TEXT, UI_MSG_SCREEN_MESSAGE, UI_MSG_CINEMATIC_CAMERA_QUERY, UI_MSG_OBSERVED_AGENT_SET,
        UI_MSG_SERVER_PAIR, UI_MSG_VIEW_EFFECT_B, UI_MSG_SERVER_TRIPLE, UI_MSG_SERVER_POSITION,
        UI_MSG_ATTRIBUTE_REMOVED, UI_MSG_ATTRIBUTE_CHANGED, UI_MSG_SERVER_SCALED, UI_MSG_HERO_ACTIVATED,
        UI_MSG_HERO_AI_MODE_CHANGED, UI_MSG_AGENT_EVENT_1, UI_MSG_AGENT_EVENT_0, UI_MSG_AGENT_EVENT_2,
        UI_MSG_AGENT_EVENT_3, UI_MSG_AGENT_EVENT_4, UI_MSG_AGENT_EVENT_5, UI_MSG_PLAYER_LINK_CHANGED,
        UI_MSG_CONTROLLED_MOVE_CANCELLED, UI_MSG_OFFER_LISTS, UI_MSG_BUFF_TARGET_ADDED, UI_MSG_BUFF_TARGET_REMOVED,
        UI_MSG_POINTS_CHANGED, UI_MSG_NAME_NOTICE, UI_MSG_CINEMATIC_START, UI_MSG_CINEMATIC_END,
        UI_MSG_DIALOG_PLACED, UI_MSG_CHAT_TEXT_EXTRA, UI_MSG_CHAT_TEXT, UI_MSG_CHAT_TEXT_PLAYER,
        UI_MSG_FRIEND_CHANGED, UI_MSG_INSTANCE_FLAGS_CHANGED, UI_MSG_PLAYER_DIED, UI_MSG_PLAYER_RESURRECTED,
        UI_MSG_CHAT_WHISPER, UI_MSG_COUNTDOWN_REMOVED, UI_MSG_COUNTDOWN_CHANGED, UI_MSG_GAME_VIEW_NOTICE,
        UI_MSG_GADGET_TEXT, UI_MSG_SKILL_BIT, UI_MSG_AGENT_SPEECH, UI_MSG_DIALOG_TEXT, UI_MSG_PROMOTION_ENDED,
        UI_MSG_PROMOTION, UI_MSG_CHAT_NOTICE, UI_MSG_AGENT_SELECT, UI_MSG_PLAYER_SELECT, UI_MSG_NPC_DIALOG,
        UI_MSG_UNLOCK_SET, UI_MSG_PVP_ITEM_UNLOCK, UI_MSG_LOCATION_BIT_SET, UI_MSG_SKILL_UNLOCK,
        UI_MSG_DISTRICT_CHANGED, UI_MSG_GUILD_JOINED, UI_MSG_GUILD_LEFT, UI_MSG_GUILD_INVITE_ADD,
        UI_MSG_GUILD_MEMBER_UPDATE, UI_MSG_TIMED_NOTICE, UI_MSG_TIMED_NOTICE_END, UI_MSG_ITEM_VIEW_NOTICE,
        UI_MSG_ITEM_PICKED_UP, UI_MSG_ITEM_SALVAGE_OFFER, UI_MSG_ITEM_SALVAGE_CLOSE, UI_MSG_ITEM_SALVAGE_DONE,
        UI_MSG_ITEM_SALVAGE_STEP, UI_MSG_ITEM_SALVAGE_RESULT, UI_MSG_ITEM_SALVAGE_KIT, UI_MSG_ITEM_SKILL_TOME_OFFER,
        UI_MSG_ITEM_UPGRADE_OPEN, UI_MSG_ITEM_UPGRADE_OFFER, UI_MSG_ITEM_UPGRADE_CLOSE, UI_MSG_ITEM_UPGRADE_RESULT,
        UI_MSG_ITEM_CHANGED, UI_MSG_ITEM_FILES_READY, UI_MSG_ITEM_BAG_ADDED, UI_MSG_ITEM_REMOVED,
    };
    static const uint32_t kSecond[] = {
        UI_MSG_PARTY_LAUNCHED, UI_MSG_PARTY_REFUSED, UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED,
        UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PARTY_NOTICE, UI_MSG_PARTY_STATE_BIT5,
        UI_MSG_PARTY_MATCH_ACTIVE, UI_MSG_PARTY_SEARCH_INCOMING_ADDED, UI_MSG_PARTY_BATTLE_RESULT, UI_MSG_PREF_FLAG,
        UI_MSG_PREF_WINDOW, UI_MSG_ITEM_DESTROYED, UI_MSG_QUEST_ADD, UI_MSG_QUEST_VALUES, UI_MSG_GAIN_VALUES,
        UI_MSG_LOCATION_LIST, UI_MSG_LOCATION_VALUES, UI_MSG_SERVER_BIT_SET, UI_MSG_TEXT_PAIR_NOTICE,
        UI_MSG_TRADE_STARTED, UI_MSG_AUTO_TOURN_TOGGLE, UI_MSG_CREDITS_SHOW, UI_MSG_HUD_LAYOUT_QUERY,
        UI_MSG_AGENT_TEXT_HOVER, UI_MSG_TOURNAMENT_SHOW, UI_MSG_SKILLBAR_OPEN_DECK_BUILDER, UI_MSG_DYE_OPEN,
        UI_MSG_CHAT_EXAMINE_TARGET, UI_MSG_CHAT_TOGGLE_EXAMINE, UI_MSG_HAIR_STYLE_OPEN, UI_MSG_CHAT_HELP,
        UI_MSG_HERO_COMMANDER_CLOSE, UI_MSG_HERO_COMMANDER_OPEN, UI_MSG_HERO_COMMANDER_TOGGLE,
        UI_MSG_SKILLBAR_QUERY_TOGGLE_KEY, UI_MSG_ITEM_EQUIP, UI_MSG_ITEM_MOVE, UI_MSG_ITEM_MOVE_ENDED,
        UI_MSG_CORE_ACTION_PLAYER, UI_MSG_ITEM_UPGRADE_START, UI_MSG_PARTY_BATTLE_SHOW, UI_MSG_PARTY_SEARCH_TOGGLE,
        UI_MSG_PET_COMMANDER_CLOSE, UI_MSG_PET_COMMANDER_OPEN, UI_MSG_PET_COMMANDER_TOGGLE, UI_MSG_TEMPLATE_CODE_OPEN,
        UI_MSG_TEMPLATE_CLOSE, UI_MSG_TEMPLATE_IS_OPEN, UI_MSG_TEMPLATE_LOAD, UI_MSG_TEMPLATE_MANAGE,
        UI_MSG_TEMPLATE_SAVE_OPEN,
    };
    for (uint32_t id : kFirst)
        FrRegisterMsg(view, id);
    // Stands between the two lists to keep its place in the order. An observer hears the state bit
    // and a player hears that the own party was set, matching the observing tests in
    // GmViewPartyOnUiMessage.
    FrRegisterMsg(view, MsCliIsObserving() ? uint32_t(UI_MSG_PARTY_STATE_BIT8) : uint32_t(UI_MSG_PARTY_OWN_SET));
    for (uint32_t id : kSecond)
        FrRegisterMsg(view, id);
    // The player's gold and carried items, which the view writes as state
    // lines for whoever follows the game from its log.
    FrRegisterMsg(view, UI_MSG_ITEM_GOLD_CHARACTER);
    FrRegisterMsg(view, UI_MSG_ITEM_PLACED);
    // The world's 3D draw, then the frame broadcasts.
    for (uint32_t id : {uint32_t(kFrMsgCachedDraw), uint32_t(kFrMsgTick), uint32_t(kFrMsgUpdate),
                        uint32_t(kFrMsgRender), uint32_t(kFrMsgKeyMapChanged)})
        FrRegisterMsg(view, id);
}

// Turns one UI message into its response. It returns 1 for every id that has a case here, even
// when the payload is missing or the response declines, and 0 for the rest. value must be read by
// the message's own type, since it may be a pointer, a number or the address for an answer.
uint32_t GmViewRespondOnUiMessage(HFrame view, uint32_t id, uintptr_t value, void *out) {
    using namespace gm_respond;
    const GmViewHooks &h = GmViewHook();
    switch (id) {
    // Agents and their frames.
    case UI_MSG_CHAR_STATE_BITS:
        // The signed reading tests the top bit of the third word: 0x80000000 is passed on to the
        // agent's name plate, 0x00000001 is not. An agent without a plate is skipped.
        if (const uint32_t *w = UiArg<UI_MSG_CHAR_STATE_BITS>(value); w && int32_t(w[2]) < 0) {
            if (const HFrame plate = Child(view, GmViewChildIdAdd(kPlateBase, w[0])))
                FrSendMsg(plate, UI_MSG_CHAR_STATE_BITS, value, nullptr);
        }
        return 1;
    case UI_MSG_AGENT_FLOAT_TEXT:
        if (const uintptr_t *w = UiArg<UI_MSG_AGENT_FLOAT_TEXT>(value))
            CreateAnchored(view, kFloatBase, uint32_t(w[0]), 0, h.floatTextProc, "AtFloatProc", value);
        return 1;
    case UI_MSG_AGENT_FLOAT_NUMBER:
        if (const uintptr_t *w = UiArg<UI_MSG_AGENT_FLOAT_NUMBER>(value))
            CreateAnchored(view, kFloatBase, uint32_t(w[0]), 0, h.floatNumberProc, "AtModelNumberProc", value);
        return 1;
    case UI_MSG_AGENT_FLOAT_LABEL:
        if (const uintptr_t *w = UiArg<UI_MSG_AGENT_FLOAT_LABEL>(value))
            CreateAnchored(view, kFloatBase, uint32_t(w[0]), 0, h.floatLabelProc, "AtModelTextProc", value);
        return 1;
    case UI_MSG_AGENT_FLOAT_TEXT_END:
    case UI_MSG_AGENT_FLOAT_NUMBER_END:
    case UI_MSG_AGENT_FLOAT_LABEL_END:
        // The three end messages are read alike. Texts, numbers and labels share kFloatBase, so
        // the end of one kind removes the agent's floating frames of the other two as well.
        if (const uint32_t *w = UiArg<UI_MSG_AGENT_FLOAT_TEXT_END>(value))
            DestroyAll(view, GmViewChildIdAdd(kFloatBase, w[0]));
        return 1;
    case UI_MSG_AGENT_MESSAGE:
        if (const ChCliAgentMessageMsg *m = UiArg<UI_MSG_AGENT_MESSAGE>(value); m && Showable(m->text))
            Speak(view, m->agentId, value);
        return 1;
    case UI_MSG_AGENT_MESSAGE_END:
        if (const uint32_t *w = UiArg<UI_MSG_AGENT_MESSAGE_END>(value))
            DestroyAll(view, GmViewChildIdAdd(kSpeechBase, w[0]));
        return 1;
    case UI_MSG_NAME_PLATE_SHOW:
        if (const AvNamePlateMsg *m = UiArg<UI_MSG_NAME_PLATE_SHOW>(value))
            CreateAnchored(view, kPlateBase, uint32_t(m->agent), kPlateStyle, h.namePlateProc, "AtNameProc", value);
        return 1;
    case UI_MSG_NAME_PLATE_HIDE:
        DestroyAll(view, GmViewChildIdAdd(kPlateBase, UiArg<UI_MSG_NAME_PLATE_HIDE>(value)));
        return 1;
    case UI_MSG_NAME_PLATE_UPDATE:
        if (const AvNamePlateMsg *m = UiArg<UI_MSG_NAME_PLATE_UPDATE>(value)) {
            // The plate is told under another message id than the one the view received. Without a
            // plate for the agent the update is dropped and no plate is made.
            if (const HFrame plate = Child(view, GmViewChildIdAdd(kPlateBase, uint32_t(m->agent))))
                FrSendMsg(plate, UI_MSG_NAME_PLATE_REFRESH, UiWord<UI_MSG_NAME_PLATE_REFRESH>(m), nullptr);
        }
        return 1;
    case UI_MSG_SCREEN_FLASH:
        OnOverlay(view, value);
        return 1;
    case UI_MSG_OWN_CHARACTER_ASSIGNED:
        h.walkSetPlayer(UiArg<UI_MSG_OWN_CHARACTER_ASSIGNED>(value));
        return 1;
    case UI_MSG_CONTROLLED_MOVE_CANCELLED:
        // The NPC windows stay open while the agent they belong to is still selected. npcAgent is
        // set where such a window opens, in the skill and speech cases below.
        if (AvGetSelectedAgent() != GmViewS().npcAgent)
            GmViewCloseNpcWindows(view);
        h.walkStop();
        return 1;
    case UI_MSG_AGENT_TEXT_HOVER: {
        GmViewState &s = GmViewS();
        // Agent 0 means the pointer left the text: the flag goes off, but the hover itself is not
        // reset from here.
        if (const uint32_t agent = UiArg<UI_MSG_AGENT_TEXT_HOVER>(value)) {
            s.flags |= kGmViewHoverFromText;
            h.avatarSetHover(agent);
        } else {
            s.flags &= ~uint32_t(kGmViewHoverFromText);
        }
        return 1;
    }
    // Map start and banners.
    case UI_MSG_GUILD_JOINED:
    case UI_MSG_GUILD_LEFT:
        OnStartSequenceEnded(view);
        return 1;
    case UI_MSG_SCREEN_MESSAGE:
        if (const ChCliScreenMessageMsg *m = UiArg<UI_MSG_SCREEN_MESSAGE>(value))
            OnBanner(view, *m);
        return 1;
    case UI_MSG_DISTRICT_CHANGED:
        if (const HFrame district = Child(view, kGmHudDistrict)) {
            // A local array sent by address, so the district panel must read the four words during
            // the send.
            const int32_t words[4] = {int32_t(MsCliGetMapId()), GcGetRegion(), MsCliGetDistrictRegion(),
                                      int32_t(UiArg<UI_MSG_DISTRICT_CHANGED>(value))};
            FrSendMsg(district, kCtlFirst, reinterpret_cast<uintptr_t>(words), nullptr);
        }
        return 1;
    case UI_MSG_GAME_VIEW_NOTICE:
        OnCredits(view, value);
        return 1;
    // Texts, chat and notices.
    case UI_MSG_ACCOUNT_FEATURE:
        OnFeature(UiArg<UI_MSG_ACCOUNT_FEATURE>(value));
        return 1;
    case UI_MSG_CHAT_TEXT_EXTRA:
        // Channels 1 and 11 give a bubble here. The player case below accepts channel 3 as well
        // and has to find the agent from the player number first.
        if (const ChCliChatTextExtraMsg *m = UiArg<UI_MSG_CHAT_TEXT_EXTRA>(value);
            m && !m->zero && (m->channel == 1 || m->channel == 11))
            SpeechLine(view, m->value, m->text, 0);
        return 1;
    case UI_MSG_CHAT_TEXT_PLAYER:
        if (const ChCliChatTextPlayerMsg *m = UiArg<UI_MSG_CHAT_TEXT_PLAYER>(value);
            m && (m->channel == 1 || m->channel == 3 || m->channel == 11)) {
            const uint32_t agent = ChCliPlayerGetAgentId(m->playerNumber);
            // The player may be known without having an avatar in this map, and then there is no
            // one for the bubble to follow.
            if (agent && AvIsAgentValid(agent))
                SpeechLine(view, agent, m->text, 1);
        }
        return 1;
    case UI_MSG_CHAT_WHISPER:
        if (const HFrame chat = Child(view, kGmHudChat))
            FrSendMsg(chat, kChatPutName, value, nullptr);
        return 1;
    case UI_MSG_DIALOG_TEXT:
        OnNotice(view, value);
        return 1;
    case UI_MSG_PROMOTION_ENDED:
        OnPromotion(view, 0, UiArg<UI_MSG_PROMOTION_ENDED>(value));
        return 1;
    case UI_MSG_PROMOTION:
        OnPromotion(view, 1, UiArg<UI_MSG_PROMOTION>(value));
        return 1;
    case UI_MSG_CHAT_NOTICE:
        OnPromotion(view, 2, UiArg<UI_MSG_CHAT_NOTICE>(value));
        return 1;
    case UI_MSG_QUEST_ADD:
        OnQuest(UiArg<UI_MSG_QUEST_ADD>(value));
        return 1;
    case UI_MSG_GUILD_INVITE_ADD:
        OnAllianceNotice(UiArg<UI_MSG_GUILD_INVITE_ADD>(value));
        return 1;
    case UI_MSG_TIMED_NOTICE:
        OnHint(view, UiArg<UI_MSG_TIMED_NOTICE>(value), value);
        return 1;
    case UI_MSG_TIMED_NOTICE_END:
        OnHintEnd(view, UiArg<UI_MSG_TIMED_NOTICE_END>(value));
        return 1;
    case UI_MSG_UNLOCK_SET:
        // The second argument is the blurb's kind, 0 to 3 over these four cases, and the template
        // argument is the number of words sent along with it.
        OnUnlockWords<4>(view, 0, UiArg<UI_MSG_UNLOCK_SET>(value));
        return 1;
    case UI_MSG_PVP_ITEM_UNLOCK:
        OnUnlockBlurb(view, 1, UiArg<UI_MSG_PVP_ITEM_UNLOCK>(value));
        return 1;
    case UI_MSG_LOCATION_BIT_SET:
        // A zero second word makes no blurb.
        if (const uint32_t *w = UiArg<UI_MSG_LOCATION_BIT_SET>(value); w && w[1])
            OnUnlockWords<2>(view, 2, w);
        return 1;
    case UI_MSG_SKILL_UNLOCK:
        OnUnlockWords<1>(view, 3, UiArg<UI_MSG_SKILL_UNLOCK>(value));
        return 1;
    // Windows.
    case UI_MSG_SERVER_TEXT:
        Reopen(view, kIdAnnouncement, value);
        return 1;
    case UI_MSG_AGENT_EVENT_0:
        Reopen(view, kIdInvAccount, value);
        return 1;
    case UI_MSG_AGENT_EVENT_1:
        Show(view, kIdAutoTourn, value);
        return 1;
    case UI_MSG_AGENT_EVENT_2:
        // A board made by this message is handed the event, since it did not exist when the event
        // was sent. A board already open gets nothing from here.
        if (!Child(view, kIdFeatBoard)) {
            if (const HFrame board = Show(view, kIdFeatBoard))
                FrSendMsg(board, UI_MSG_AGENT_EVENT_2, value, nullptr);
        }
        return 1;
    case UI_MSG_AGENT_EVENT_3:
    case UI_MSG_HAIR_STYLE_OPEN:
        Show(view, kIdHairStyle);
        return 1;
    case UI_MSG_AGENT_EVENT_4:
        Show(view, kIdMercenaryRoster);
        return 1;
    case UI_MSG_OFFER_LISTS:
        Hide(view, kIdSkillCapture);
        Show(view, kIdSkillCapture, value);
        return 1;
    case UI_MSG_POINTS_CHANGED:
        OnDeckPoints(view, UiArg<UI_MSG_POINTS_CHANGED>(value));
        return 1;
    case UI_MSG_ATTRIBUTE_REMOVED:
        if (const uint32_t *w = UiArg<UI_MSG_ATTRIBUTE_REMOVED>(value))
            h.skillListRefresh(w[0], w[1]);
        return 1;
    case UI_MSG_ATTRIBUTE_CHANGED:
        if (const ChCliAttribChangedMsg *m = UiArg<UI_MSG_ATTRIBUTE_CHANGED>(value); m && m->entry)
            h.skillListRefresh(m->agentId, m->entry->attributeId);
        return 1;
    case UI_MSG_NAME_NOTICE:
        if (const ChCliNameNotice *m = UiArg<UI_MSG_NAME_NOTICE>(value)) {
            memcpy(g_kept.vote, m, sizeof g_kept.vote);
            Show(view, kIdVote, reinterpret_cast<uintptr_t>(g_kept.vote));
        }
        return 1;
    case UI_MSG_SKILL_BIT:
        if (const uint32_t *w = UiArg<UI_MSG_SKILL_BIT>(value)) {
            GmViewCloseNpcWindows(view);
            Show(view, kIdSkillPlace, value);
            // Set after the old NPC windows are closed, so that it names the agent of the window
            // just opened. The cancelled move case compares it with the selection.
            GmViewS().npcAgent = w[1];
        }
        return 1;
    case UI_MSG_AGENT_SPEECH:
        if (const ChCliAgentSpeechMsg *m = UiArg<UI_MSG_AGENT_SPEECH>(value)) {
            // An empty speech is the sign that the talk is over and hides the window.
            if (!m->text || !*m->text) {
                Hide(view, kIdNpcInteract);
            } else {
                GmViewCloseNpcWindows(view);
                Show(view, kIdNpcInteract, value);
                GmViewS().npcAgent = m->agentId;
            }
        }
        return 1;
    case UI_MSG_ITEM_VIEW_NOTICE:
        OnBook(view, value);
        return 1;
    case UI_MSG_ITEM_SKILL_TOME_OFFER:
        OnSkillTome(view, UiArg<UI_MSG_ITEM_SKILL_TOME_OFFER>(value));
        return 1;
    case UI_MSG_ITEM_UPGRADE_OPEN:
        Show(view, kIdInvUpgrade, reinterpret_cast<uintptr_t>(g_kept.upgrade));
        return 1;
    case UI_MSG_ITEM_UPGRADE_CLOSE:
        if (const HFrame upgrade = Child(view, kIdInvUpgrade); upgrade && FrIsVisible(upgrade))
            FrDestroy(upgrade);
        return 1;
    case UI_MSG_ITEM_UPGRADE_START:
        OnUpgradeStart(UiArg<UI_MSG_ITEM_UPGRADE_START>(value));
        return 1;
    case UI_MSG_ITEM_UPGRADE_OFFER:
        if (const uint32_t *w = UiArg<UI_MSG_ITEM_UPGRADE_OFFER>(value)) {
            // The offer brings the last missing word, and the move follows at once with all three.
            // The first two come from UI_MSG_ITEM_UPGRADE_START.
            g_kept.upgrade[2] = w[1];
            h.itemContainerMove(g_kept.upgrade[0], g_kept.upgrade[1], g_kept.upgrade[2]);
        }
        return 1;
    case UI_MSG_CORE_ACTION_PLAYER:
        OnTradeWith(view, UiArg<UI_MSG_CORE_ACTION_PLAYER>(value));
        return 1;
    case UI_MSG_AUTO_TOURN_TOGGLE:
        Toggle(view, kIdAutoTourn);
        return 1;
    case UI_MSG_TOURNAMENT_SHOW:
        if (const HFrame tourn = Show(view, kIdAutoTourn))
            FrSendMsg(tourn, kCtlFirst, value, nullptr);
        return 1;
    case UI_MSG_CREDITS_SHOW:
        OnCreditsDialog(view);
        return 1;
    case UI_MSG_SKILLBAR_OPEN_DECK_BUILDER:
        // Stored before the toggle, because a window opened by it reads the agent through the
        // address. If the toggle closes the window, the new agent is stored all the same.
        g_kept.deckAgent = UiArg<UI_MSG_SKILLBAR_OPEN_DECK_BUILDER>(value);
        Toggle(view, kIdDeckBuilder, reinterpret_cast<uintptr_t>(&g_kept.deckAgent));
        return 1;
    case UI_MSG_DYE_OPEN:
        Show(view, kIdDye, value);
        return 1;
    case UI_MSG_CHAT_HELP:
        Show(view, kIdHelpGuide);
        return 1;
    case UI_MSG_PARTY_SEARCH_TOGGLE:
        Toggle(view, kIdPartySearch);
        return 1;
    case UI_MSG_TEMPLATE_CLOSE:
    case UI_MSG_TEMPLATE_IS_OPEN:
    case UI_MSG_TEMPLATE_LOAD:
    case UI_MSG_TEMPLATE_MANAGE:
    case UI_MSG_TEMPLATE_SAVE_OPEN:
    case UI_MSG_TEMPLATE_CODE_OPEN:
        OnTemplate(view, id, value, out);
        return 1;
    case UI_MSG_TEXT_PAIR_NOTICE:
        if (const HFrame score = Child(view, kGmViewScoreSummary)) {
            // An open summary gets the new values by message; a new one gets them as its creation
            // parameter, so nothing is sent to it a second time.
            FrSendMsg(score, kCtlFirst, value, nullptr);
        } else if (const FrProc proc = Landed(h.scoreSummaryProc, "ScoreSummaryProc")) {
            if (const HFrame made = FrCreate(view, kScoreStyle, kGmViewScoreSummary, proc, value, nullptr))
                FrSetOrder(made, kScoreOrder);
        }
        return 1;
    case UI_MSG_QUEST_VALUES:
    case UI_MSG_GAIN_VALUES:
    case UI_MSG_LOCATION_LIST:
    case UI_MSG_LOCATION_VALUES:
    case UI_MSG_SERVER_BIT_SET: {
        // The panel hears these codes by its own registration; only the one
        // that made it, already under way, is handed on (twice would print
        // every line into the chat twice).
        if (Child(view, kQuestCompleteChild))
            return 1;
        const FrProc proc = Landed(h.questCompleteProc, "GmQuestCompleteProc");
        const HFrame panel = proc ? FrCreate(view, kQuestCompleteStyle, kQuestCompleteChild, proc, 0, nullptr) : 0;
        if (!panel)
            return 1;
        FrSetOrder(panel, kQuestCompleteOrder);
        FrSendMsg(panel, id, value, nullptr);
        return 1;
    }
    case UI_MSG_SKILLBAR_QUERY_TOGGLE_KEY:
        // Here the value is the address for the answer, not data for the view.
        if (uint32_t *answer = UiArg<UI_MSG_SKILLBAR_QUERY_TOGGLE_KEY>(value))
            *answer = GmViewS().flags & kToggleKeyHeld ? 1 : 0;
        return 1;
    // Party, heroes and pets.
    case UI_MSG_PARTY_PLAYER_ADDED:
        OnPlayerJoined(UiArg<UI_MSG_PARTY_PLAYER_ADDED>(value));
        return 1;
    case UI_MSG_PARTY_LOCK_CHANGED:
        if (const uintptr_t *w = UiArg<UI_MSG_PARTY_LOCK_CHANGED>(value); w && w[0])
            Hide(view, kIdPartySearch);
        return 1;
    case UI_MSG_PARTY_STATE_BIT5:
        OnRedirect(view, value);
        return 1;
    case UI_MSG_PARTY_SEARCH_INCOMING_ADDED:
        OnSearchEntry(UiArg<UI_MSG_PARTY_SEARCH_INCOMING_ADDED>(value));
        return 1;
    case UI_MSG_PARTY_BATTLE_SHOW:
        if (const uint32_t *w = UiArg<UI_MSG_PARTY_BATTLE_SHOW>(value))
            GmViewShowPartyBattle(view, w[0]);
        return 1;
    case UI_MSG_PARTY_LAUNCHED:
        if (const uintptr_t *w = UiArg<UI_MSG_PARTY_LAUNCHED>(value); w && !w[0] && PyCliGetOwnPartyFlag())
            Hide(view, kIdPartyBattle);
        return 1;
    case UI_MSG_FRIEND_CHANGED:
        OnFriendChanged(UiArg<UI_MSG_FRIEND_CHANGED>(value));
        return 1;
    case UI_MSG_GUILD_MEMBER_UPDATE:
        OnMemberChanged(UiArg<UI_MSG_GUILD_MEMBER_UPDATE>(value));
        return 1;
    case UI_MSG_PARTY_BATTLE_RESULT:
        OnBattleResult(view, UiArg<UI_MSG_PARTY_BATTLE_RESULT>(value));
        return 1;
    case UI_MSG_PARTY_MATCH_ACTIVE:
        if (const uintptr_t *w = UiArg<UI_MSG_PARTY_MATCH_ACTIVE>(value)) {
            // The party window follows the match on maps with this flag in an instance of type 0;
            // elsewhere it is left as it is.
            if (MsCliGetInstanceType() == 0 && (MsCliGetMapFlags() & kMapFlagPartyHidden))
                GmViewSetHidden(view, kGmViewPartyWindow, w[0] ? 1 : 0, 0);
            // When the match is no longer active the battle window comes back, unless a refusal
            // box is still up, which the player should read first.
            if (!w[0] && PyCliGetStateBit6() && !Child(view, kRefusalChild))
                GmViewShowPartyBattle(view, 1);
        }
        return 1;
    case UI_MSG_PET_COMMANDER_TOGGLE:
        OnPetToggle(view, UiArg<UI_MSG_PET_COMMANDER_TOGGLE>(value));
        return 1;
    case UI_MSG_PET_COMMANDER_CLOSE:
        ClosePetWindows(view, UiArg<UI_MSG_PET_COMMANDER_CLOSE>(value));
        return 1;
    case UI_MSG_PET_COMMANDER_OPEN:
        OpenPetWindow(view, UiArg<UI_MSG_PET_COMMANDER_OPEN>(value));
        return 1;
    // Items.
    case UI_MSG_ITEM_EQUIP:
        if (const uint32_t *w = UiArg<UI_MSG_ITEM_EQUIP>(value))
            GmItemUseOnAgent(w[0], w[1]);
        return 1;
    case UI_MSG_ITEM_MOVE:
        OnItemMove(view, UiArg<UI_MSG_ITEM_MOVE>(value));
        return 1;
    case UI_MSG_ITEM_PICKED_UP:
        OnPickedUp(view, UiArg<UI_MSG_ITEM_PICKED_UP>(value));
        return 1;
    case UI_MSG_ITEM_REMOVED:
    case UI_MSG_ITEM_DESTROYED:
        // Removed and destroyed items drop their icon, changed ones and those whose files arrived
        // refresh it. Item 0 reaches neither call.
        if (const uint32_t item = ItemOf(id, value))
            UiIconItemForget(item);
        return 1;
    case UI_MSG_ITEM_CHANGED:
    case UI_MSG_ITEM_FILES_READY:
        if (const uint32_t item = ItemOf(id, value))
            UiIconItemChanged(item);
        return 1;
    case UI_MSG_ITEM_SALVAGE_KIT:
        // Kept for the offer that follows: OnSalvage takes the kit's kind from the first word and
        // puts both into the window's record.
        if (const uint32_t *w = UiArg<UI_MSG_ITEM_SALVAGE_KIT>(value))
            memcpy(g_kept.salvageKit, w, sizeof g_kept.salvageKit);
        return 1;
    case UI_MSG_ITEM_SALVAGE_OFFER:
        OnSalvage(view, UiArg<UI_MSG_ITEM_SALVAGE_OFFER>(value));
        return 1;
    case UI_MSG_ITEM_SALVAGE_CLOSE:
        // A salvage window that is hidden is left alone; one on screen is destroyed, not just
        // hidden.
        if (const HFrame salvage = Child(view, kIdSalvage); salvage && FrIsVisible(salvage))
            FrDestroy(salvage);
        return 1;
    case UI_MSG_ITEM_SALVAGE_STEP:
    case UI_MSG_ITEM_SALVAGE_RESULT:
        ItCliSalvageAck();
        return 1;
    default:
        return 0;
    }
}

// Lets code outside the namespace reach OnPartyChanged; the party rows call it when the own party
// is set.
void GmViewAddRecentParty(uint32_t party) {
    gm_respond::OnPartyChanged(party);
}
