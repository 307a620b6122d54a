// The chat stand-in: the chat window's share of the game until the window
// itself is built. A window class bound to its frame, as every window is:
// the friend table and the chat live while the frame does.
#include "Game/Chat/ChatWndApi.h"

#include "Client/Char/ChCliApi.h"
#include "Client/Chat/CtApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Engine/Frame/FrApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

struct ChatWnd : CUiCtl {
    static constexpr const char *kProcName = "ChatWnd";

    // The friend table first, so that its notification handler runs before
    // the chat's.
    void OnInitialize() {
        FriendStart();
        CtInit();
        CtChatEditEnable();
        FrRegisterMsg(frame, UI_MSG_CHAT_TEXT);
    }
    ~ChatWnd() {
        CtChatEditDisable();
        CtShutdown();
        FriendStop();
    }
    // Every chat line the game posts is kept in the chat log; nothing below
    // the window hears it.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != UI_MSG_CHAT_TEXT)
            return false;
        const auto *line = UiArg<UI_MSG_CHAT_TEXT>(value);
        if (line && line->text)
            CtChatLogAddLine(line->text, line->channel);
        return true;
    }
};

}  // namespace

uint32_t ChatWndBegin() {
    return FrCreate(0, 0, 0, UiCtlInstance<ChatWnd>::Proc, 0, nullptr);
}

void ChatWndPlayBegun() {
    CtChatLogSetReady(1);
}

void ChatWndEnd(uint32_t chat) {
    if (CtlInstanceOf<ChatWnd>(chat))
        FrDestroy(chat);
}
