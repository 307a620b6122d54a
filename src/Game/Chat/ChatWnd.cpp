// The chat stand-in: the chat window's share of the game until the window
// itself is built.
#include "Game/Chat/ChatWndApi.h"

#include "Client/Char/ChCliApi.h"
#include "Client/Chat/CtApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Engine/Frame/FrApi.h"

namespace {

struct ChatWnd {
    HFrame frame = 0;
};
ChatWnd g_chat;

// Every chat line the game posts is kept in the chat log.
uintptr_t ChatProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_CHAT_TEXT && value) {
        const auto *line = UiArg<UI_MSG_CHAT_TEXT>(value);
        if (line->text)
            CtChatLogAddLine(line->text, line->channel);
    }
    return FrDefProc(msg, value, out);
}

}  // namespace

void ChatWndBegin() {
    if (g_chat.frame)
        return;
    g_chat.frame = FrCreate(0, 0, 0, ChatProc, 0, nullptr);
    FrRegisterMsg(g_chat.frame, UI_MSG_CHAT_TEXT);
    FriendStart();
    CtInit();
    CtChatEditEnable();
}

void ChatWndPlayBegun() {
    CtChatLogSetReady(1);
}

void ChatWndEnd() {
    if (!g_chat.frame)
        return;
    CtChatEditDisable();
    CtShutdown();
    FriendStop();
    FrDestroy(g_chat.frame);
    g_chat = ChatWnd{};
}
