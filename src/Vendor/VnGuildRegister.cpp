// The guild register page (page kind 8): a player outside a guild types
// the new guild's name and tag and pays the fee; a member sees only the
// guild's name. The mode follows the membership while the page is open.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/Controls/UiNameCreatorApi.h"
#include "Vendor/VendorInt.h"
#include "Vendor/VnGuildApi.h"

namespace vn_register {

// The two modes use separate text ids and styles; the cancel button's style and text are common to
// both.
constexpr uint32_t kMemberStyle = 0x100, kMemberText = 1032;
constexpr uint32_t kButtonStyle = 0x20100, kRegisterText = 35, kCancelText = 967;
constexpr uint32_t kFormViewStyle = 0x20100, kGoldStyle = 0x20100;
constexpr uint32_t kFormChildStyle = 0x300, kNameText = 1025, kTagText = 1026, kCaptionFont = 7;
constexpr uint32_t kCaptionColor = 0xFFFFEAB8;  // 184, 234, 255
// The one refusal code whose text takes the entered guild name as a parameter; Refused handles it
// apart from the others.
constexpr uint32_t kNameRejected = 14;
// Set by Send and cleared by the server's answer, either the dialog close or a refusal. While it
// is set, UpdateAccept keeps the register button off.
constexpr uint32_t kPending = 0x1;
// EnterMember and EnterForm both assert kModeNone, so a change of mode has to pass through Leave
// first.
constexpr uint32_t kModeNone = 0, kModeMember = 1, kModeForm = 2;
constexpr float kButtonWidth = 137.0f, kButtonMinWidth = 100.0f;

// The content of the page's scroll view: two captions, each above its text entry. It holds no
// state of its own; the page asks it for the name, the tag and their validity by message, and it
// asks the entries in turn.
class Form : public CCtl {
public:
    static constexpr const char *kProcName = "VnGuildRegisterForm";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        Caption(kVnFormNameText, kNameText, u"TxtName");
        // The entries receive the addresses of these locals as creation values, so the words are
        // valid only until this method returns.
        const uint32_t nameKind = kUiNameKindGuild, tagKind = kUiNameKindTag;
        const HFrame name = FrCreate(frame, kFormChildStyle, kVnFormName, UiNameCreatorProc,
                                     reinterpret_cast<uintptr_t>(&nameKind), u"Name");
        Caption(kVnFormTagText, kTagText, u"TxtTag");
        FrCreate(frame, kFormChildStyle, kVnFormTag, UiNameCreatorProc, reinterpret_cast<uintptr_t>(&tagKind),
                 u"Tag");
        // Typing starts in the name entry; the focus is set last, when all four children exist.
        FrSetFocus(name);
    }

    // Passes a finished check of either entry upwards without saying which one it was. The page
    // then asks for the joint verdict through kVnFormMsgValid.
    void OnNotifyChild(FrNotifyRecord &n) {
        if ((n.childId == kVnFormName || n.childId == kVnFormTag) && n.code == kUiNameNotifyChecked)
            FrNotifyParent(frame, kUiNameNotifyChecked, 0, nullptr);
    }

    // Stacks the children downwards from the top edge, with y counted from the bottom. For a
    // client height of 200, a font height of 16, captions 16 high and entries 24 high, the y
    // values are 184, 152, 104 and 72.
    void OnArranged(const FrArrangedMsg &a) {
        const float h = FrGetFontHeight(frame);
        const FrSize avail{a.clientWidth, a.clientHeight};
        float top = a.clientHeight;
        // The gap below each child, in the order of the array that follows: half a line between a
        // caption and its entry, two lines between the name and the tag. The sum must equal the
        // fixed part of the height in OnMeasure, or the stack no longer fits the measured size.
        const float gaps[4] = {h / 2, 2 * h, h / 2, 0};
        const uint32_t order[4] = {kVnFormNameText, kVnFormName, kVnFormTagText, kVnFormTag};
        for (uint32_t i = 0; i < 4; ++i) {
            const HFrame f = FrGetChild(frame, order[i]);
            FrSize size{};
            FrMeasure(&size, f, &avail);
            VnGuildPlace(f, 0, top - size.h, a.clientWidth, size.h);
            top -= size.h + gaps[i];
        }
    }

    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        const float h = FrGetFontHeight(frame);
        const FrSize avail{m.width, m.height};
        // The three gaps of OnArranged, three font heights together: 48 for a font height of 16.
        // With captions of 16 and entries of 24 the desired height is 48 + 80 = 128.
        float width = 0, height = h / 2 + 2 * h + h / 2;
        for (const uint32_t id : {kVnFormNameText, kVnFormName, kVnFormTagText, kVnFormTag}) {
            FrSize size{};
            FrMeasure(&size, FrGetChild(frame, id), &avail);
            width = std::max(width, size.w);
            height += size.h;
        }
        m.desired->w = width;
        m.desired->h = height;
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnFormMsgName:
        case kVnFormMsgTag: {
            ASSERTMSG(out, "VnGuildRegisterForm: no buffer");
            if (!out)
                return true;
            // The entry's message counts the terminator.
            const uint32_t chars = msg->id == kVnFormMsgName ? UiArg<kVnFormMsgName>(value) : UiArg<kVnFormMsgTag>(value);
            auto *buffer = static_cast<char16_t *>(out);
            // Leaves the caller with an empty string if the entry writes nothing.
            buffer[0] = 0;
            // A request for 32 characters becomes 33 here, which is why the caller's buffer must
            // hold one more than the count it sends.
            FrSendMsg(FrGetChild(frame, msg->id == kVnFormMsgName ? kVnFormName : kVnFormTag), kUiNameMsgText,
                      chars + 1, buffer);
            return true;
        }
        case kVnFormMsgValid: {
            ASSERTMSG(out, "VnGuildRegisterForm: no answer word");
            if (!out)
                return true;
            // Both start at 0, so an entry that gives no answer counts as not valid, and the form
            // is valid only when both entries are.
            uint32_t name = 0, tag = 0;
            FrSendMsg(FrGetChild(frame, kVnFormName), kUiNameMsgValid, 0, &name);
            FrSendMsg(FrGetChild(frame, kVnFormTag), kUiNameMsgValid, 0, &tag);
            *static_cast<uint32_t *>(out) = name && tag ? 1 : 0;
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Creates one caption label; the text comes from the string table by id, while the name
    // argument is the frame's own name.
    void Caption(uint32_t id, uint32_t text, const char16_t *name) {
        const HFrame f =
            FrCreate(frame, kFormChildStyle, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
        FrSetFont(f, kCaptionFont);
        // The text's colour message takes the colour word's address.
        FrSendMsg(f, 74, reinterpret_cast<uintptr_t>(&kCaptionColor), nullptr);
    }
};

// The page itself. It is in one mode at a time, member or form, each with its own children. In
// form mode a registration runs from Send to one of the answers in OnMessage, and UpdateAccept
// decides throughout whether the register button can be pressed.
class Register : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnGuildRegister";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The creation parameter points to a word that in turn holds the record's address, hence the
    // two steps. The fee must be stored before EnterForm runs, as that shows it and compares the
    // gold with it. Without a record it stays 0.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *record = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(record, "VnGuildRegister: no page record");
        ASSERTMSG(!record || record->kind == kVnPageGuildRegister, "VnGuildRegister: another page's record");
        if (record)
            fee = record->value;
    }

    void OnInitialize() {
        if (GuCliGetOwnGuildId())
            EnterMember();
        else
            EnterForm();
    }

    // Works for both modes, since children that the current mode lacks are skipped. The member
    // text takes the top, the buttons the bottom edge, the gold line sits above the buttons and
    // the form gets the height left between.
    void OnArranged(const FrArrangedMsg &a) override {
        const FrSize avail{a.clientWidth, a.clientHeight};
        float top = a.clientHeight;
        if (const HFrame text = FrGetChild(frame, kVnRegisterMemberText)) {
            FrSize size{};
            FrMeasure(&size, text, &avail);
            VnGuildPlace(text, 0, top - size.h, a.clientWidth, size.h);
            top -= size.h;
        }
        float right = a.clientWidth, buttons = 0;
        // Cancel comes first and so ends up rightmost. In a client width of 400, with both buttons
        // measuring less than 137, cancel starts at 263 and register at 126; in member mode cancel
        // alone keeps its place at the right edge.
        for (const uint32_t id : {kVnRegisterBtnCancel, kVnRegisterBtnRegister}) {
            const HFrame b = FrGetChild(frame, id);
            if (!b)
                continue;
            FrSize size{};
            FrMeasure(&size, b, &avail);
            const float w = std::max({size.w, kButtonWidth, kButtonMinWidth});
            VnGuildPlace(b, right - w, 0, w, size.h);
            right -= w;
            buttons = std::max(buttons, size.h);
        }
        // One unit of space above the taller button; with buttons 24 high the gold line starts at
        // 25.
        float bottom = buttons + 1;
        if (const HFrame gold = FrGetChild(frame, kVnRegisterGold)) {
            FrSize size{};
            FrMeasure(&size, gold, &avail);
            VnGuildPlace(gold, 0, bottom, a.clientWidth, size.h);
            bottom += size.h;
        }
        // In member mode there is no form; VnGuildPlace skips the null frame.
        VnGuildPlace(FrGetChild(frame, kVnRegisterForm), 0, bottom, a.clientWidth, top - bottom);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnRegisterBtnRegister:
            if (n.code == kCtlNotifyClicked && mode == kModeForm)
                Send();
            break;
        case kVnRegisterBtnCancel:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        case kVnRegisterForm:
            if (n.code == kUiNameNotifyChecked)
                UpdateAccept();
            break;
        default:
            break;
        }
    }

    // Every case returns false, including those that acted on the message. The mode tests matter
    // because the messages stay registered for the frame, not for a mode.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_GUILD_LEFT:
            // Leaving the guild turns the open page into the registration form. Leave must come
            // first, as EnterForm asserts that no mode is active.
            if (mode == kModeMember) {
                Leave();
                EnterForm();
            }
            return false;
        case UI_MSG_GUILD_JOINED:
            // Membership gained while the form is open, by this registration or otherwise, leaves
            // nothing to register, so the page asks its parent to close it.
            if (mode == kModeForm)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            return false;
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            // The first word names the page kind the answer is for. Answers for other kinds, or
            // without a registration under way, are ignored.
            if (mode == kModeForm && done && done[0] == kVnPageGuildRegister && (flags & kPending)) {
                flags &= ~kPending;
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // Here the first word is again the page kind and the second the refusal code.
            if (mode == kModeForm && error && error[0] == kVnPageGuildRegister && (flags & kPending))
                Refused(error[1]);
            return false;
        }
        case UI_MSG_ITEM_GOLD_CHARACTER:
            // The gold may cross the fee in either direction while the page is open, so the button
            // is judged again.
            if (mode == kModeForm)
                UpdateAccept();
            return false;
        default:
            return false;
        }
    }

    // The price from the page record: shown in the gold line, compared with the character's gold
    // and sent with the registration.
    uint32_t fee = 0;
    uint32_t flags = 0;
    uint32_t mode = kModeNone;

private:
    // The form is the content of the scroll view, not the page's direct child, so its messages
    // have to be sent to this frame and not to the view.
    HFrame FormFrame() const { return CtlViewGetContent(FrGetChild(frame, kVnRegisterForm)); }

    void EnterMember() {
        ASSERTMSG(mode == kModeNone, "VnGuildRegister: member mode over another");
        mode = kModeMember;
        // The name may be null, for which the text below takes an empty string.
        const char16_t *name = GuCliGuildGetName(GuCliGetOwnGuildId());
        FrCreate(frame, kMemberStyle, kVnRegisterMemberText, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeIdParams(kMemberText, {{7, name ? name : u""}})),
                 u"TxtMember");
        FrCreate(frame, kButtonStyle, kVnRegisterBtnCancel, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kCancelText)), u"BtnCancel");
        // The one event member mode reacts to; the registration's messages are first registered in
        // EnterForm.
        FrRegisterMsg(frame, UI_MSG_GUILD_LEFT);
    }

    void EnterForm() {
        ASSERTMSG(mode == kModeNone, "VnGuildRegister: form mode over another");
        mode = kModeForm;
        FrRegisterMsg(frame, UI_MSG_GUILD_JOINED);
        FrRegisterMsg(frame, UI_MSG_GUILD_LEFT);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
        FrCreate(frame, kButtonStyle, kVnRegisterBtnRegister, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kRegisterText)), u"BtnRegister");
        FrCreate(frame, kButtonStyle, kVnRegisterBtnCancel, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kCancelText)), u"BtnCancel");
        const CtlViewChildDesc content{0, CtlInstanceProc<Form>, 0};
        FrCreate(frame, kFormViewStyle, kVnRegisterForm, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content),
                 u"Form");
        VnShowGold(VnCreateGold(frame, kGoldStyle, kVnRegisterGold, u"Gold"), fee);
        // Must stay last: it reads the form's validity and enables the button, so both have to
        // exist by now.
        UpdateAccept();
    }

    // Returns the frame to the state before EnterMember. The children must go because both modes
    // use the id of the cancel button, and the message is unregistered because EnterForm registers
    // it again.
    void Leave() {
        FrDestroyChildren(frame);
        FrUnregisterMsg(frame, UI_MSG_GUILD_LEFT);
        mode = kModeNone;
    }

    void UpdateAccept() {
        // Stays 0 when there is no form, which keeps the button off.
        uint32_t valid = 0;
        if (const HFrame form = FormFrame())
            FrSendMsg(form, kVnFormMsgValid, 0, &valid);
        // Needs all four: no request waiting, no guild, enough gold and two valid entries. Gold
        // equal to the fee is enough: a fee of 100 passes with 100 and fails with 99.
        const bool enable = !(flags & kPending) && !GuCliGetOwnGuildId() && ItCliGetGoldCharacter() >= fee && valid;
        FrEnable(FrGetChild(frame, kVnRegisterBtnRegister), enable ? 1 : 0);
    }

    // The button goes off at once and the pending flag then keeps it off, even if a gold change or
    // a new name check calls UpdateAccept before the answer arrives.
    void Send() {
        FrEnable(FrGetChild(frame, kVnRegisterBtnRegister), 0);
        // One element more than the character count sent with the message, for the terminator: 33
        // for the name and 6 for the tag.
        char16_t name[kVnGuildNameChars + 1] = {};
        char16_t tag[kVnGuildTagChars + 1] = {};
        FrSendMsg(FormFrame(), kVnFormMsgName, UiWord<kVnFormMsgName>(kVnGuildNameChars), name);
        FrSendMsg(FormFrame(), kVnFormMsgTag, UiWord<kVnFormMsgTag>(kVnGuildTagChars), tag);
        ChCliGuildRegister(fee, name, tag);
        flags |= kPending;
    }

    // The page stays open after a refusal, with the typed texts kept, so the player can change
    // them and try again.
    void Refused(uint32_t code) {
        // Has to be cleared before UpdateAccept, which would otherwise leave the button disabled.
        flags &= ~kPending;
        UpdateAccept();
        const uint32_t id = VnErrorTextId(kVnPageGuildRegister, code);
        const char16_t *text = TextEncodeId(id);
        // Declared outside the branch so that it is still alive when the dialog is created from
        // the text that was built with it.
        char16_t name[kVnGuildNameChars + 1] = {};
        if (code == kNameRejected) {
            FrSendMsg(FormFrame(), kVnFormMsgName, UiWord<kVnFormMsgName>(kVnGuildNameChars), name);
            text = TextEncodeIdParams(id, {{7, name}});
        }
        // A second refusal replaces the first one's dialog, as both use the same child id.
        if (const HFrame old = FrGetChild(frame, kVnRegisterDialog))
            FrDestroy(old);
        UiMsgDlgCreate(frame, kVnRegisterDialog, text, 0, 0);
    }
};

}  // namespace vn_register

// Leads to the same CtlInstanceProc<Form> that EnterForm hands to the scroll view, so a form made
// through either behaves alike.
uintptr_t VnGuildRegisterForm(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<vn_register::Form>(msg, value, out);
}

uintptr_t VnGuildRegisterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_register::Register>::Proc(msg, value, out);
}
