// The invite box of the guild roster and the alliance page: an edit for the
// name and the "+" button. Inviting costs gold the server takes: the box says
// what is missing before anything is sent, and asks first otherwise.
#include "Base/rtl/ExeBase.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace guild_invite {

// Takes a typed name and sends one of three invitation requests for it, with cost, length limit,
// texts and request type read from the kKinds row that m_kind selects. The plus button, or Enter
// in the edit while that button is enabled, runs Invite. Invite shows the missing sum when the
// character has too little gold, and otherwise opens a confirmation box whose confirming answer
// runs Submit. Submit sends the request and empties the edit. GuildSetGoldProc supplies the
// control that shows the cost.
constexpr uint32_t kTextNone = 100298;
constexpr uint32_t kTextYes = 25, kTextNo = 26;
constexpr uint32_t kEditStyle = 0x92E000, kGoldStyle = 0x21000, kConfirmStyle = 0x254030;
constexpr uint32_t kEditMaxChars = 74, kEditHint = 76;
constexpr uint32_t kGoldSetValue = 70;
constexpr uint32_t kBoxFirstButton = 78, kBoxSecondButton = 76;
constexpr uint32_t kNotifyClicked = 6, kNotifyEditChanged = 6, kNotifyConfirmed = 11;
constexpr uint32_t kParamAmount = 10, kParamName = 8;

struct KindRow {
    uint32_t cost;
    uint32_t shortText;
    uint32_t maxChars;
    uint32_t hint;
    uint32_t request;
    uint32_t confirmText;
};
// Indexed by m_kind. maxChars must not exceed 32, because Invite and Submit read the name into 33
// characters, the last for the terminator. kTextNone in hint means that no hint is sent, and in
// confirmText it would skip the question.
constexpr KindRow kKinds[] = {
    {1000, 28231, 32, kTextNone, kGuildTxInviteGuild, 523},
    {100, 28232, 20, kTextNone, kGuildTxInviteGuest, 524},
    {100, 28233, 20, kTextNone, kGuildTxInviteMember, 525},
};

FrProc g_goldProc = nullptr;

class CGuildInviteEdit : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildInviteEdit";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // A missing creation value becomes 3, fails the range check like a wrong one, and ends as kind
    // 2, so kKinds is never indexed past its end.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const uintptr_t param = word ? *word : 3;
        ASSERTMSG(param <= 2, "GuildInviteEdit: kind out of range");
        m_kind = param <= 2 ? uint32_t(param) : 2;
    }
    void OnInitialize() {
        const KindRow &row = kKinds[m_kind];
        // Starts disabled to match the empty edit; the edit's change notification turns it on.
        if (const HFrame btn = FrCreate(frame, 0, kGuildInviteBtn, GmPlusBtnProc, 0, nullptr))
            FrEnable(btn, 0);
        if (const HFrame edit = FrCreate(frame, kEditStyle, kGuildInviteEdit, GmEditBoxProc, 0, nullptr)) {
            FrSendMsg(edit, kEditMaxChars, row.maxChars, nullptr);
            if (row.hint != kTextNone)
                FrSendMsg(edit, kEditHint, reinterpret_cast<uintptr_t>(TextEncodeId(row.hint)), nullptr);
        }
        if (row.cost && g_goldProc) {
            if (const HFrame gold = FrCreate(frame, kGoldStyle, kGuildInviteGold, g_goldProc, 0, nullptr))
                FrSendMsg(gold, kGoldSetValue, row.cost, nullptr);
        }
        GuildBindForm(frame, row.cost ? u"GuildInviteEdit" : u"GuildInviteEdit-NoGold");
        FrSetMouseFlags(frame, 0, ~0u);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kGuildInviteEdit:
            if (n.code == kNotifyEditChanged) {
                if (const HFrame btn = FrGetChild(frame, kGuildInviteBtn))
                    FrEnable(btn, CtlEditGetLength(FrGetChild(frame, kGuildInviteEdit)) != 0);
            } else if (n.code == kCtlEditNotifyEnter) {
                // Enter follows the button's state, so an empty name goes no further.
                const HFrame btn = FrGetChild(frame, kGuildInviteBtn);
                if (btn && FrIsEnabled(btn))
                    Invite();
            }
            break;
        case kGuildInviteBtn:
            if (n.code == kNotifyClicked)
                Invite();
            break;
        case kGuildInviteConfirm:
            if (n.code == kNotifyConfirmed)
                Submit();
            break;
        default:
            break;
        }
    }

private:
    // The buffer holds an empty string when the edit is missing. The capacity counts the
    // terminator: for a limit of 20 the callers pass 21.
    void Typed(char16_t *buffer, uint32_t capacity) const {
        buffer[0] = 0;
        if (const HFrame edit = FrGetChild(frame, kGuildInviteEdit))
            CtlEditGetText(edit, buffer, capacity);
    }
    void Invite() {
        // Either box may be left from an earlier press; removing both frees their child ids and
        // keeps one question open at a time.
        for (uint32_t child : {kGuildInviteNoGold, kGuildInviteConfirm}) {
            if (const HFrame old = FrGetChild(frame, child))
                FrDestroy(old);
        }
        const KindRow &row = kKinds[m_kind];
        char16_t name[33];
        Typed(name, row.maxChars + 1);
        const uint32_t gold = ItCliGetGoldCharacter();
        if (gold < row.cost) {
            // The subtraction cannot wrap, since gold is below the cost here: 850 gold against a
            // cost of 1000 leaves 150 missing.
            const char16_t *missing = ItCliFormatMoney(row.cost - gold, 0);
            UiMsgDlgCreate(frame, kGuildInviteNoGold,
                           TextEncodeIdParams(row.shortText, {{kParamAmount, missing}, {kParamName, name}}), 0, 0);
            return;
        }
        if (!row.cost || row.confirmText == kTextNone) {
            Submit();
            return;
        }
        const HFrame box = FrCreate(frame, kConfirmStyle, kGuildInviteConfirm, UiCtlMsgBoxProc, 0, nullptr);
        if (!box)
            return;
        FrPushProc(box, UiCtlDlgProc, 0);
        const char16_t *cost = ItCliFormatMoney(row.cost, 0);
        FrSetNonclientText(box, TextEncodeIdParams(row.confirmText, {{kParamAmount, cost}, {kParamName, name}}));
        FrSendMsg(box, kBoxFirstButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextYes)), nullptr);
        FrSendMsg(box, kBoxSecondButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNo)), nullptr);
    }
    // The name sits in a local buffer before the edit is emptied. The button is turned off here
    // directly, without waiting for a change notification from the edit.
    void Submit() {
        const KindRow &row = kKinds[m_kind];
        char16_t name[33];
        Typed(name, row.maxChars + 1);
        GuildTransactionRequest(row.request, {.text = name}, name);
        if (const HFrame edit = FrGetChild(frame, kGuildInviteEdit))
            CtlEditSetText(edit, u"");
        if (const HFrame btn = FrGetChild(frame, kGuildInviteBtn))
            FrEnable(btn, 0);
    }

    uint32_t m_kind = 3;
};

}  // namespace guild_invite

uintptr_t GuildInviteEditProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_invite::CGuildInviteEdit>::Proc(msg, value, out);
}

// Takes effect for boxes initialised afterwards; one that exists already does not look at the
// procedure again. While it is null, no cost control is made.
void GuildSetGoldProc(FrProc proc) {
    guild_invite::g_goldProc = proc;
}
