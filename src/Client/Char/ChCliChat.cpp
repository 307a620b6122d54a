// Chat lines, speech and on-screen texts: the server sends a chat line in
// fragments collected in the context's chat line buffer and releases it
// with the message that names the channel and the speaker. A released line
// is shown only when it is a valid encoded string from someone the player
// does not ignore, with player numbers replaced by display names.
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliAgentRec.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/CharData.h"
#include "Client/Friend/FriendApi.h"
#include "Text/TextApi.h"

namespace {

// Player numbers from 0x10000000 up are no player's (the queries assert
// below it); a coded line may carry any number.
constexpr uint32_t kChatPlayerBound = 0x10000000;
// The grammatical suffix of a 0x5e line, by appearance field 6.
constexpr uint32_t kChatSuffixField = 6;
constexpr uint32_t kChatSuffixTextOne = 10;   // field 6 is 1
constexpr uint32_t kChatSuffixTextZero = 11;  // field 6 is 0

void ChatPost(uint32_t code, const void *record) {
    ChCliGetContext()->world->postUi(code, reinterpret_cast<uintptr_t>(record));
}

// The fragment is written over the terminator of the text collected so far
// (at 0 on an empty buffer), so fragments join without separators. A
// fragment past the bound is dropped with a line rate-limited at the
// handler's own position (line): a server may send nothing else.
void ChatAppend(CArray<char16_t> *buffer, const char16_t *fragment, const char *handler, uint32_t line) {
    const uint32_t at = buffer->count ? buffer->count - 1 : 0;
    const uint32_t length = StrLenW(fragment);
    if (at + length + 1 > kChCliChatTextMax) {
        LogRateLimited(2, __FILE__, line, "%s: a fragment of %u characters would take the text past %u, dropped",
                       handler, length, kChCliChatTextMax);
        return;
    }
    ArraySetCount(buffer, at + length + 1, 0);
    std::memcpy(&(*buffer)[at], fragment, (length + 1) * sizeof(char16_t));
}

// The raw name of player number n, or null (no record, no name, or a
// number no player has).
const char16_t *ChatPlayerName(ChCliContext *context, uint32_t playerNumber) {
    const PlayerRecord *player = ChCliPlayerFind(context, playerNumber);
    return player ? player->rawName : nullptr;
}

TextString ChatDisplayName(uint32_t playerNumber) {
    return playerNumber < kChatPlayerBound ? ChCliPlayerGetDisplayName(playerNumber) : nullptr;
}

// Takes the collected chat line: the text to show, or null when it is not
// an encoded string (logged; a release with nothing collected counts as
// such) or its sender is ignored. The buffer is empty afterwards, its
// storage kept.
TextString ChatRelease(ChCliContext *context, const char16_t *sender) {
    CArray<char16_t> &line = context->chatLine;
    TextString shown = nullptr;
    if (!line.count || !TextIsEncoded(line.data))
        LogRateLimited(2, __FILE__, __LINE__, "Invalid coded string received from server");
    else if (!(sender && *sender && FriendIsIgnored(sender)))
        shown = TextSubstitute(line.data, kTextParamFirstReference, kTextParamLast, ChatDisplayName);
    ArrayTruncate(&line, 0);
    return shown;
}

// The sender of a line released by player number: none for 0.
const char16_t *ChatSender(ChCliContext *context, uint32_t playerNumber) {
    return playerNumber ? ChatPlayerName(context, playerNumber) : nullptr;
}

const char16_t *ChatNullIfEmpty(const char16_t *text) {
    return text && *text ? text : nullptr;
}

}  // namespace

void ChCliOnMsg5d(const char16_t *text) {
    ChatAppend(&ChCliGetContext()->chatLine, text, "ChCliOnMsg5d", __LINE__);
}

void ChCliOnMsg80(const char16_t *text) {
    ChatAppend(&ChCliGetContext()->speechText, text, "ChCliOnMsg80", __LINE__);
}

// A line from a player, with the grammatical suffix of the player's
// appearance (the own player's for number 0).
void ChCliOnMsg5e(uint32_t number, uint32_t byte) {
    ChCliContext *context = ChCliGetContext();
    TextString text = ChatRelease(context, ChatSender(context, number));
    if (!text)
        return;
    const uint32_t player = number ? number : context->ownPlayerNumber;
    if (player && player < context->players.count) {
        const uint32_t word = context->players[player].appearance[kChCliPlayerAppearanceWord];
        const uint32_t field = CharAppearanceDecodeField(kChatSuffixField, word);
        if (field == 1)
            text = TextAppendId(text, kChatSuffixTextOne);
        else if (field == 0)
            text = TextAppendId(text, kChatSuffixTextZero);
    }
    const ChCliChatTextMsg msg{byte, text};
    ChatPost(UI_MSG_CHAT_TEXT, &msg);
}

void ChCliOnMsg5f(uint32_t id, uint32_t byte, const char16_t *text) {
    if (TextString line = ChatRelease(ChCliGetContext(), nullptr)) {
        const ChCliChatTextExtraMsg msg{byte, line, text, id, 0};
        ChatPost(UI_MSG_CHAT_TEXT_EXTRA, &msg);
    }
}

void ChCliOnMsg60(uint32_t byte, const char16_t *text1, const char16_t *text2) {
    if (TextString line = ChatRelease(ChCliGetContext(), text1)) {
        const ChCliChatTextNamedMsg msg{byte, line, text1, text2};
        ChatPost(UI_MSG_CHAT_TEXT_NAMED, &msg);
    }
}

void ChCliOnMsg61(uint32_t number, uint32_t byte) {
    ChCliContext *context = ChCliGetContext();
    if (TextString line = ChatRelease(context, ChatSender(context, number))) {
        const ChCliChatTextPlayerMsg msg{byte, line, number};
        ChatPost(UI_MSG_CHAT_TEXT_PLAYER, &msg);
    }
}

// The collected speech of an agent; the controlled character turns to the
// speaker.
void ChCliOnMsg81(uint32_t id) {
    ChCliContext *context = ChCliGetContext();
    if (context->controlled)
        ChCliFaceAgent(context->controlled, id);
    CArray<char16_t> &speech = context->speechText;
    const ChCliAgentSpeechMsg msg{kChCliSpeechKindCharacter, id, speech.count ? speech.data : nullptr};
    ChatPost(UI_MSG_AGENT_SPEECH, &msg);
    ArrayTruncate(&speech, 0);
}

void ChCliOnMsg3d(const char16_t *text1, const char16_t *text2, uint32_t byte, uint32_t value) {
    const ChCliScreenMessageMsg msg{ChatNullIfEmpty(text1), ChatNullIfEmpty(text2), byte, -1.0f, value};
    ChatPost(UI_MSG_SCREEN_MESSAGE, &msg);
}

void ChCliOnMsga6(uint32_t id, const char16_t *text) {
    const ChCliAgentMessageMsg msg{id, text, {0, 0}};
    ChatPost(UI_MSG_AGENT_MESSAGE, &msg);
}

void ChCliOnMsg9f(uint32_t id, const char16_t *text1, uint32_t byte, const char16_t *text2) {
    const ChCliNamedTextMsg msg{id, text1, text2, 0, byte};
    ChatPost(UI_MSG_NAMED_TEXT, &msg);
}
