// The pet commander: one pet's portrait, status and effects and its three
// behaviour buttons. The window keeps the pet's behaviour and target as
// the server last reported them; its buttons ask it (notifications 6..9)
// and GmCommandRules decides what a click sends.
#include <algorithm>

#include "Avatar/AvatarApi.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliPet.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Hud/GmAgentDollApi.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Game/Hud/GmEffectApi.h"
#include "Game/Npc/GmCommandRules.h"
#include "Game/Npc/GmCommanderApi.h"
#include "Game/Npc/GmCommanderInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace gm_pet_commander {

// Shows one pet in a small window and turns clicks on its three buttons into commands for the
// server. CPetCommander holds the state (pet, mode and target) and updates it from server
// messages; a CPetModeBtn holds only its own mode number and asks its parent for the rest by
// notification when it draws or is clicked. A click stores the new target in the window at once
// and then sends the target and the mode, while the window's mode changes only when a message
// reports it. The button pictures are shared by the whole class, from class init to class
// shutdown.
constexpr uint32_t kPetButtonStyle = 0x100, kPetPortraitStyle = 0x2000;
constexpr uint32_t kPetEffectStyle = 0x4100, kPetUpkeepStyle = 0x6100, kPetStatusStyle = 0xa0100;
constexpr uint32_t kPetSheet = 283999, kPetTextTitle = 63271, kPetTextNoName = 704, kPetTipFallback = 58774;
constexpr FrCellSize kPetImage{128, 64};
constexpr uint32_t kNoMode = 0xFFFFFFFFu;
constexpr float kPetStripLimit = 400;
// The buttons' questions to their window; the answer goes to the out word.
enum : uint32_t { kAskPet = 6, kAskMode = 7, kAskTarget = 8, kTellTarget = 9 };

gm_commander::Art g_petArt;

class CPetCommander : public CUiCtl {
public:
    static constexpr const char *kProcName = "PetCommander";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    // Pet 0 means that no pet was given and target 0 that the pet has none. kNoMode lies outside
    // the buttons' modes and stays until a pet record or a mode message supplies one.
    uint32_t pet = 0, mode = kNoMode, target = 0;

    void OnCreate(uintptr_t param) override {
        if (const auto *word = reinterpret_cast<const uintptr_t *>(param))
            pet = uint32_t(*word);
    }

    void OnInitialize() {
        // The mode is both the button's creation word and its offset from kGmPetChildMode0; Redraw
        // and Arrange find the buttons by that same sum.
        for (uint32_t m = 0; m < kGmCmdModeCount; ++m)
            FrCreate(frame, kPetButtonStyle, kGmPetChildMode0 + m, PetModeBtnProc, m, nullptr);
        if (const HFrame portrait =
                FrCreate(frame, kPetPortraitStyle, kGmPetChildPortrait, GmAgentDollProc, 0, nullptr)) {
            const GmDollMouseRecord mouse{0, 0, 14};
            FrSendMsg(portrait, kGmAgentDollMsgMouse, reinterpret_cast<uintptr_t>(&mouse), nullptr);
        }
        FrCreate(frame, kPetEffectStyle, kGmPetChildEffects, GmEffectProc, 0, nullptr);
        FrCreate(frame, kPetStatusStyle, kGmPetChildStatus, GmAgentStatusProc, 0, nullptr);
        FrCreate(frame, kPetUpkeepStyle, kGmPetChildUpkeep, GmEffectProc, 0, nullptr);
        for (const uint32_t child :
             {uint32_t(kGmPetChildEffects), uint32_t(kGmPetChildStatus), uint32_t(kGmPetChildUpkeep)})
            Send(child, kGmCmdMsgAgent, pet);
        Send(kGmPetChildPortrait, kGmAgentDollMsgAgent, pet);
        const GmDollViewRecord view{3, 1};
        Send(kGmPetChildPortrait, kGmAgentDollMsgView, reinterpret_cast<uintptr_t>(&view));
        Title();
        // A pet without a record does not stop the window: the mode stays kNoMode, the title falls
        // back to its no-name text and the messages registered below can still bring the state.
        PetRecord record{};
        if (ChCliPetGet(pet, &record))
            mode = record.aiMode;
        else
            LogPrintf(1, "PetCommander: pet %u is not known", pet);
        for (const uint32_t code :
             {uint32_t(UI_MSG_PET_NAME_CHANGED), uint32_t(UI_MSG_PET_REMOVED), uint32_t(UI_MSG_PET_AI_MODE_CHANGED),
              uint32_t(UI_MSG_PET_VALUE_CHANGED), uint32_t(UI_MSG_PET_COMMANDER_QUERY)})
            FrRegisterMsg(frame, code);
        FrPostUi<UI_MSG_PET_COMMANDER_OPENED>(pet);
    }

    // Tells listeners the same pet id that the opened message carried. The reference argument is
    // left alone, so this handler does not alter the close decision.
    void OnCloseQuery(uint32_t &) override { FrPostUi<UI_MSG_PET_COMMANDER_CLOSED>(pet); }

    void OnNotifyChild(FrNotifyRecord &r) override {
        // The out pointer may be null, as it is for kTellTarget, so each question tests it before
        // writing.
        auto *answer = static_cast<uint32_t *>(r.out);
        switch (r.code) {
        case kAskPet:
            if (answer)
                *answer = pet;
            break;
        case kAskMode:
            if (answer)
                *answer = GmPetDisplayMode(mode, target, uint32_t(r.data));
            break;
        case kAskTarget:
            if (answer)
                *answer = target;
            break;
        case kTellTarget:
            // Set by the button before the server has answered; a later UI_MSG_PET_VALUE_CHANGED
            // for this pet overwrites it.
            target = uint32_t(r.data);
            Redraw();
            break;
        default:
            break;
        }
    }

    void OnArranged(const FrArrangedMsg &a) override { Arrange(a.right - a.left, a.top - a.bottom); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        // Sent to the window, this code reads the pet id back; sent to a mode button, the same
        // code acts as a click.
        case kGmCmdMsgAgent:
            if (out)
                *static_cast<uint32_t *>(out) = pet;
            return true;
        case UI_MSG_PET_NAME_CHANGED:
            if (UiArg<UI_MSG_PET_NAME_CHANGED>(value) == pet)
                Title();
            return false;
        case UI_MSG_PET_REMOVED:
            // Nothing of this object is touched after FrDestroy, only a constant is returned.
            if (UiArg<UI_MSG_PET_REMOVED>(value) == pet)
                FrDestroy(frame);
            return false;
        case UI_MSG_PET_AI_MODE_CHANGED:
            // The payload is {pet, mode}. With a target set, a reported mode is dropped rather
            // than kept for later: if the mode is 1 and the report says 2, it is still 1 when the
            // target goes back to 0.
            if (const uint32_t *w = UiArg<UI_MSG_PET_AI_MODE_CHANGED>(value); w && w[0] == pet) {
                // While the pet has a target, button 0 stays its behaviour.
                if (!target)
                    mode = w[1];
                Redraw();
            }
            return false;
        case UI_MSG_PET_VALUE_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_PET_VALUE_CHANGED>(value); w && w[0] == pet) {
                target = w[1];
                Redraw();
            }
            return false;
        case UI_MSG_PET_COMMANDER_QUERY:
            // A window without a pet never claims a query, not even one for pet 0. A window for
            // another pet leaves the out word as it was, so several windows can be asked with one
            // word.
            if (out && pet && UiArg<UI_MSG_PET_COMMANDER_QUERY>(value) == pet)
                *static_cast<uint32_t *>(out) = 1;
            return false;
        default:
            return false;
        }
    }

private:
    void Send(uint32_t child, uint32_t code, uintptr_t value) { gm_commander::SendToChild(frame, child, code, value); }
    // Invalidating is enough to bring a button up to date, because drawing asks for the mode again
    // and rebuilds the tip. Buttons that do not exist are skipped.
    void Redraw() {
        for (uint32_t m = 0; m < kGmCmdModeCount; ++m)
            if (const HFrame b = FrGetChild(frame, int32_t(kGmPetChildMode0 + m)))
                FrInvalidate(b);
    }
    void Title() {
        PetRecord record{};
        const char16_t *name = nullptr;
        // The name comes from the server: only a valid encoded text is shown.
        if (ChCliPetGet(pet, &record) && record.name && TextIsEncoded(record.name))
            name = record.name;
        // Starts at 0 so that the title has a defined number when nobody answers the message.
        uint32_t number = 0;
        FrSendUiMsg(UI_MSG_PET_COMMANDER_NUMBER, UiWord<UI_MSG_PET_COMMANDER_NUMBER>(pet), &number);
        FrSetNonclientText(
            frame,
            TextEncodeIdParams(kPetTextTitle,
                               {{1, number}, {kTextParamFirstNested, name ? name : TextEncodeId(kPetTextNoName)}}));
    }
    void Place(uint32_t child, float x, float y, float w, float h) {
        gm_commander::PlaceChild(frame, child, x, y, w, h);
    }
    float StripHeight(uint32_t child, float w) { return gm_commander::ChildHeight(frame, child, w, kPetStripLimit); }
    // Layout coordinates grow upwards from the bottom-left corner.
    void Arrange(float w, float h) {
        // With w 300 and h 64 the portrait covers x 3 to 67, the buttons are (62 - 2) - 20 = 40
        // wide and start at x 67, 107 and 147 with their lower edge at y 22, and the status bar
        // fills y 2 to 20. At a height of 24 or less the buttons shrink to nothing.
        const float left = 3, side = std::max(0.0f, h);
        Place(kGmPetChildPortrait, left, 0, side, side);
        const float x = left + side, bottom = 2, top = h - 2;
        const float button = std::max(0.0f, (top - bottom) - 20);
        for (uint32_t m = 0; m < kGmCmdModeCount; ++m)
            Place(kGmPetChildMode0 + m, x + m * button, top - button, button, button);
        const float statusTop = top - button - 2;
        Place(kGmPetChildStatus, x, bottom, w - x, statusTop - bottom);
        // Both strips hang below the window's lower edge, hence the negative y. An upkeep strip 30
        // high spans y -39 to -9; an effects strip 20 high then spans -62 to -42, which leaves a
        // gap of 3. The upkeep height must therefore be known before the effects are placed.
        const float upkeep = StripHeight(kGmPetChildUpkeep, w);
        Place(kGmPetChildUpkeep, 0, -9 - upkeep, w, upkeep);
        const float effects = StripHeight(kGmPetChildEffects, w);
        Place(kGmPetChildEffects, 0, -9 - upkeep - 3 - effects, w, effects);
    }
};

class CPetModeBtn : public CUiCtl {
public:
    static constexpr const char *kProcName = "PetModeBtn";
    // kGmCmdModeCount marks a button without a valid mode; drawing, refreshing and clicking all
    // stop on it.
    uint32_t mode = kGmCmdModeCount;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const uintptr_t m = word ? *word : kGmCmdModeCount;
        // The whole word is compared before it is narrowed to 32 bits, so a large value cannot be
        // cut down to a valid mode.
        if (m >= kGmCmdModeCount) {
            LogPrintf(1, "PetModeBtn: mode %u is none of the three", uint32_t(m));
            return;
        }
        mode = uint32_t(m);
    }
    void OnInitialize() {
        // Only button 0 follows the player's selection; the other two work out their enabled state
        // here.
        if (mode == 0)
            FrRegisterMsg(frame, UI_MSG_SELECTION_CHANGED);
        Refresh();
    }

    // The sheet holds two cells per mode, plain and then active: mode 1 draws cell 2, or cell 3
    // while it is the displayed mode. An unanswered question gives kNoMode, which leads to the
    // plain cell.
    uint32_t Cell() { return 2 * mode + (Ask(kAskMode, 1) == mode ? 1 : 0); }

    void OnDraw(const FrDrawParams &d) override {
        if (mode >= kGmCmdModeCount)
            return;
        g_petArt.Draw(frame, d, Cell());
        Tip();
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {gm_commander::kIcon, gm_commander::kIcon};
    }
    void OnHover(uintptr_t) override { FrInvalidate(frame); }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            Click();
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == kGmCmdMsgAgent) {
            Click();
            return true;
        }
        if (msg->id == UI_MSG_SELECTION_CHANGED)
            Refresh();
        return false;
    }

private:
    uint32_t Ask(uint32_t code, uintptr_t data) {
        // Preset so that a parent that does not answer can be told apart from one that answers 0;
        // callers that need a pet test for both.
        uint32_t answer = kNoMode;
        FrNotifyParent(frame, code, data, &answer);
        return answer;
    }
    GmCmdFacts Facts() {
        GmCmdFacts f{};
        f.agent = Ask(kAskPet, 0);
        PetRecord record{};
        // The pet counts only if its record can be found. The target is asked for after this test,
        // so a pet that is gone never brings one along.
        f.isHero = f.agent && f.agent != kNoMode && ChCliPetGet(f.agent, &record);
        f.target = f.isHero ? Ask(kAskTarget, 0) : 0;
        f.selected = AvGetSelectedAgent();
        f.selectedQualifies = gm_commander::SelectedQualifies(f.selected);
        return f;
    }
    void Refresh() {
        if (mode >= kGmCmdModeCount)
            return;
        FrEnable(frame, GmPetBtnEnabled(mode, Facts()));
        Tip();
        FrInvalidate(frame);
    }
    // The rule may name a text, a text with a second agent, or none. Without a text, button 0 of a
    // known pet shows the fallback and any other case clears the tip, so no old tip stays behind.
    void Tip() {
        const GmCmdFacts f = Facts();
        uint32_t second = 0;
        const uint32_t id = GmPetBtnTip(mode, f, &second);
        if (!id && mode == 0 && f.isHero) {
            gm_commander::SetTextTip(frame, TextEncodeId(kPetTipFallback));
            return;
        }
        if (!id) {
            gm_commander::SetTextTip(frame, nullptr);
            return;
        }
        const char16_t *petName = gm_commander::NameOf(f.agent);
        if (second)
            gm_commander::SetTextTip(
                frame, TextEncodeIdParams(id, {{kTextParamFirstNested, petName},
                                               {kTextParamFirstNested + 1, gm_commander::NameOf(second)}}));
        else
            gm_commander::SetTextTip(frame, TextEncodeIdParams(id, {{kTextParamFirstNested, petName}}));
    }
    void Click() {
        if (mode >= kGmCmdModeCount)
            return;
        const uint32_t pet = Ask(kAskPet, 0);
        if (!pet || pet == kNoMode)
            return;
        // The current mode is asked for with data 0 here, unlike in Cell. The rule may refuse, and
        // then neither the window's target nor the server is touched.
        const GmPetClick c = GmPetClickRule(mode, Ask(kAskMode, 0), Ask(kAskTarget, 0), AvGetSelectedAgent());
        if (!c.send) {
            LogPrintf(1, "PetModeBtn: pet %u keeps a behaviour the client does not know; nothing sent", pet);
            return;
        }
        // The window learns the target first, so its buttons redraw without waiting for the
        // server. The commands follow with the target before the mode.
        FrNotifyParent(frame, kTellTarget, c.target, nullptr);
        ChCliSendCmd24(pet, c.target);
        ChCliSendCmd23(pet, c.mode);
    }
};

}  // namespace gm_pet_commander

uintptr_t PetCommanderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_pet_commander::CPetCommander, PetCommanderProc>(msg, value, out);
}

uintptr_t PetModeBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_pet_commander;
    // Class init must open the pictures before a button draws. The count of 6 is three modes times
    // the two cells that Cell chooses between.
    if (msg->id == kFrMsgClassInit)
        g_petArt.Open(kPetSheet, kPetImage, 6);
    else if (msg->id == kFrMsgClassShutdown)
        g_petArt.Close();
    return UiCtlNamedProc<CPetModeBtn, PetModeBtnProc>(msg, value, out);
}

uint32_t GmPetModeCell(HFrame button) {
    auto *b = CtlInstanceOf<gm_pet_commander::CPetModeBtn>(button);
    // A frame that is no mode button gives 0, which is also the plain cell of mode 0.
    return b ? b->Cell() : 0;
}
