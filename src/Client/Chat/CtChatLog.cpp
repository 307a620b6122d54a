// The chat log: the last 512 chat lines with their channel and time, the
// numbered dump files, and the whispers and notices that the auth server
// posts, filtered and turned into chat lines.
#include <cstring>

#include "App/EvtApi.h"
#include "App/InApi.h"
#include "App/PrefApi.h"
#include "App/UiMsgApi.h"
#include "Base/files/File.h"
#include "Base/os/OsPath.h"
#include "Base/os/Path.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtInt.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Sound/SndApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kChatNameChars = kGcNameChars;
constexpr uint32_t kChatWhisperSoundId = 152357;
constexpr uint32_t kChatSoundOneShot = 0x40;
constexpr uint32_t kChatPrefKnownSendersOnly = 85;

// One stored line. The struct and its text are separate heap blocks, both owned by the slot that
// points to them and released together by ChatFreeLine.
struct ChatLogLine {
    uint32_t channel;
    uint64_t time;
    char16_t *text;
};

// A received whisper. The text is a heap block that plain struct copies share, so exactly one
// holder may free it: ChatOnWhisper, or the queue once the whisper is pushed there.
struct ChatWhisper {
    uint32_t value;
    char16_t name[kChatNameChars];
    char16_t *text;
};

struct ChatSender {
    char16_t name[kChatNameChars];
    uint32_t lastMs;
};

// Everything the log keeps between calls. Notifications enter through CtChatLogOnNotify and leave
// as posted text, with whispers waiting in the queue until the log is ready; the lines ring is
// filled separately through CtChatLogAddLine and read back by CtChatLogGetLine and the dump.
struct ChatLogState {
    // A ring: a null slot has not been written yet, which happens only before the first wrap.
    ChatLogLine *lines[kCtLogLines] = {};
    // The slot the next line goes to, always below kCtLogLines. Once the ring is full it is also
    // the slot of the oldest line.
    uint32_t next = 0;
    // While 0, whispers are queued instead of delivered; CtChatLogSetReady changes it.
    uint32_t ready = 0;
    CArray<ChatWhisper> queue;
    // Ordered by the time of the last whisper, oldest first; entries older
    // than kCtSenderQuietMs are dropped before each look-up, so it stays short.
    CArray<ChatSender> senders;
};

// Null until CtChatLogCreate and again after CtChatLogDestroy. The public functions that use the
// log test it; the whisper helpers rely on their callers having done so.
ChatLogState *g_chatLog = nullptr;

// ---- the outside world ----------------------------------------------------


void ChatLogNotifyHandler(EvtInfo *info, const void *payload);

void ChatRealListen(uint32_t on) {
    if (on)
        EvtRegister(kEvtNotify, ChatLogNotifyHandler, 0);
    else
        EvtUnregister(kEvtNotify, ChatLogNotifyHandler);
}

void ChatRealWhisperSound() {
    SndPlay(FileIdName(kChatWhisperSoundId).name, kChatSoundOneShot);
}

uint32_t ChatRealInOwnParty(const char16_t *name) {
    const uint32_t player = ChCliPlayerFindByName(name);
    return player && PyCliPartyFindPlayer(0, player) ? 1 : 0;
}

void ChatRealDecode(const char16_t *encoded, void (*done)(void *, const char16_t *), void *param) {
    TextDecodeRequest(encoded, done, param);
}

const CtChatLogWorld kChatLogRealWorld = {
    ChatRealListen,      InGetUserFolder, TimeGetMs,      TimeGetFileTime,      PrefGetFlag,      PrefGetChatFilterLevel,
    CtFilterText,    CommCliPostText, ChatRealWhisperSound, CtChatRememberName, ChatRealDecode,
    ChatRealInOwnParty, TrdCliIsPartnerName,
};
// Calls made through ChatWorld() follow this pointer. The friend look-up, the channel text ids,
// the portal login and the UI message are called directly and are not replaced with it.
const CtChatLogWorld *g_chatLogWorld = &kChatLogRealWorld;

const CtChatLogWorld &ChatWorld() {
    return *g_chatLogWorld;
}

// ---- lines ----------------------------------------------------------------

void ChatFreeLine(ChatLogLine *line) {
    if (!line)
        return;
    MemFree(line->text);
    MemFree(line);
}

// ---- dump files -----------------------------------------------------------

// The decimal number of three digits right before ".txt", or kCtDumpMaxNumber
// + 1 when the name is not of that form.
uint32_t ChatDumpNumberOf(const char16_t *path) {
    // Only the three digits are tested; the ".txt" after them is taken for granted, because the
    // search pattern in ChatDumpNextNumber already demands it. For a path ending in "vd042.txt"
    // the value goes 0, 4, 42.
    const uint32_t n = StrLenW(path);
    // Seven characters are the three digits plus ".txt"; anything shorter would put digits before
    // the start of the path.
    if (n < 7)
        return kCtDumpMaxNumber + 1;
    const char16_t *digits = path + n - 7;
    uint32_t value = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        if (digits[i] < u'0' || digits[i] > u'9')
            return kCtDumpMaxNumber + 1;
        value = value * 10 + uint32_t(digits[i] - u'0');
    }
    return value;
}

// The number of the next dump in folder: one past the highest used, else
// the lowest free; 0 when 1..999 are all used.
uint32_t ChatDumpNextNumber(const char16_t *folder) {
    bool used[kCtDumpMaxNumber + 1] = {};
    used[0] = true;
    char16_t pattern[kOsMaxPath];
    StrPrintfW(pattern, kOsMaxPath, u"%s\\vd???.txt", folder);
    CArray<PathFindEntry> found;
    PathFindFiles(&found, pattern, kPathFindFiles);
    uint32_t highest = 0;
    for (const PathFindEntry &entry : found) {
        const uint32_t number = ChatDumpNumberOf(entry.path);
        if (number <= kCtDumpMaxNumber) {
            used[number] = true;
            highest = number > highest ? number : highest;
        }
    }
    // With 001, 002 and 005 on disk the result is 6, so the gaps at 3 and 4 stay and numbers
    // follow the order of writing. Gaps are filled only once 999 exists: with 001 and 999 the
    // result is 2.
    if (highest < kCtDumpMaxNumber)
        return highest + 1;
    for (uint32_t number = 1; number <= kCtDumpMaxNumber; ++number)
        if (!used[number])
            return number;
    return 0;
}

// The file's bytes: 16-bit little-endian characters, each line feed as
// carriage return and line feed, one final 0 character.
void ChatDumpEncode(const char16_t *text, CArray<uint8_t> *out) {
    // Writes the low byte first whatever the machine's byte order. The text "a\n" becomes 61 00 0D
    // 00 0A 00 00 00.
    auto put = [out](char16_t c) {
        const uint8_t bytes[2] = {uint8_t(c & 0xff), uint8_t(c >> 8)};
        ArrayAppendBytes(out, bytes, 2);
    };
    for (const char16_t *p = text; *p; ++p) {
        if (*p == u'\n')
            put(u'\r');
        put(*p);
    }
    put(0);
}

// The path holds only the user folder and the number: nothing a server or a
// player sent reaches it.
void ChatDumpWrite(const char16_t *text) {
    char16_t folder[kOsMaxPath];
    ChatWorld().userFolder(folder, kOsMaxPath);
    if (!folder[0])
        return;
    StrAppendW(folder, u"\\ChatDumps", kOsMaxPath);
    if (PathCreateDirectory(folder, kPathCreateChain) != kPathCreateOk)
        return;
    const uint32_t number = ChatDumpNextNumber(folder);
    // Every number is taken: the player is told which folder is full and no existing dump is
    // overwritten.
    if (!number) {
        ChatWorld().postText(kCommChannelNotice, TextEncodeIdParams(37651, {{7, folder}}));
        return;
    }
    char16_t path[kOsMaxPath];
    // A result that fills the buffer may have been cut, and a cut path would name a different
    // file, so the dump is given up.
    if (StrPrintfW(path, kOsMaxPath, u"%s\\vd%03u.txt", folder, number) >= kOsMaxPath - 1)
        return;
    uint32_t error = 0;
    HFile file = FileOpen(path, kFileWrite, &error);
    if (!file)
        return;
    CArray<uint8_t> bytes;
    ChatDumpEncode(text, &bytes);
    const bool ok = FileWrite(file, bytes.data, bytes.count);
    // The handle is closed whether or not the write worked; the notice with the path follows only
    // a successful write.
    HandleClose(HandleOf(file));
    if (ok)
        ChatWorld().postText(kCommChannelNotice, TextEncodeIdParams(37650, {{7, path}}));
}

// Uses nothing from g_chatLog, so an answer that arrives after the log is destroyed still writes
// its dump.
void ChatDumpDecoded(void *, const char16_t *text) {
    if (text)
        ChatDumpWrite(text);
}

// ---- whispers -------------------------------------------------------------

// With "known senders only" set: players of the own party, friends (list
// types 1 and 3) and, from the other local list, only the trade partner.
bool ChatSenderPasses(const char16_t *name) {
    // The party comes first, so a party member passes without any entry in the friend list.
    if (ChatWorld().inOwnParty(name))
        return true;
    const FriendEntry *entry = FriendFindByDisplayName(name);
    if (!entry)
        return false;
    if (entry->type == 1 || entry->type == 3)
        return true;
    return entry->type == 4 && ChatWorld().isTradePartner(name);
}

// Sounds the whisper tone for a sender not heard from in three minutes.
void ChatNoteSender(const char16_t *name) {
    ChatLogState &log = *g_chatLog;
    const uint32_t now = ChatWorld().nowMs();
    uint32_t quiet = 0;
    // The list is ordered by age, so the scan can stop at the first recent sender. The unsigned
    // difference stays right when the millisecond clock wraps: a last time of 0xFFFFFF00 and a now
    // of 0x100 are 512 ms apart.
    while (quiet < log.senders.count && now - log.senders[quiet].lastMs >= kCtSenderQuietMs)
        ++quiet;
    // Closes the gap left by the quiet senders. With five entries and two quiet, entries 2 to 4
    // move to 0 to 2 and the count becomes 3.
    ArrayMoveElements(&log.senders, 0, quiet, log.senders.count - quiet);
    ArrayTruncate(&log.senders, log.senders.count - quiet);
    uint32_t at = 0;
    while (at < log.senders.count && StrCompareW(log.senders[at].name, name, kChatNameChars) != 0)
        ++at;
    // Not in the list means new or dropped as quiet, and both sound the tone. A sender who keeps
    // writing is refreshed below and stays silent.
    if (at == log.senders.count) {
        ChatSender fresh = {};
        StrCopyW(fresh.name, name, kChatNameChars);
        ArrayPush(&log.senders, fresh);
        ChatWorld().playWhisperSound();
    }
    // Moves the sender to the end to keep the oldest-first order. The entry is copied out first
    // because the shift overwrites its slot: with four entries and at = 1, entries 2 and 3 move to
    // 1 and 2, and the copy lands in 3.
    ChatSender entry = log.senders[at];
    entry.lastMs = now;
    ArrayMoveElements(&log.senders, at, at + 1, log.senders.count - at - 1);
    log.senders[log.senders.count - 1] = entry;
}

void ChatDeliver(const ChatWhisper &w) {
    // The preference is read at delivery, so a queued whisper is judged by the setting and friend
    // list of that later moment. A rejected sender makes no sound and is not remembered.
    if (ChatWorld().flag(kChatPrefKnownSendersOnly) && !ChatSenderPasses(w.name))
        return;
    ChatNoteSender(w.name);
    ChatWorld().rememberName(w.name);
    ChatWorld().postText(kCommChannelWhisper, TextEncodeIdParams(1645, {{7, w.name}, {8, w.text}}));
}

// ChatWhisper record: u32, the name's 20 characters, the text up to its end.
void ChatOnWhisper(const uint8_t *data, uint32_t size) {
    constexpr uint32_t kHead = 4 + kChatNameChars * 2;
    if (size < kHead)
        return;
    ChatWhisper w = {};
    memcpy(&w.value, data, 4);
    memcpy(w.name, data + 4, sizeof w.name);
    // The sender may fill all the characters, so the last one is forced to 0 before the name is
    // used as a string.
    w.name[kChatNameChars - 1] = 0;
    // The text length comes from the record size alone. The head is 44 bytes, so a record of 54 or
    // 55 bytes holds 5 characters; an odd last byte is ignored.
    const uint32_t textChars = (size - kHead) / 2;
    w.text = static_cast<char16_t *>(MemAlloc((textChars + 1) * 2, 0, "CtChatLog", __LINE__));
    memcpy(w.text, data + kHead, textChars * 2);
    w.text[textChars] = 0;
    const uint32_t level = ChatWorld().filterLevel();
    // The filter changes text in place, so the name is tested on a copy. The look-ups, the
    // remembered name and the posted line need the name as it was sent.
    char16_t filteredName[kChatNameChars];
    StrCopyW(filteredName, w.name, kChatNameChars);
    ChatWorld().filter(filteredName, level);
    ChatWorld().filter(w.text, level);
    // The filter suppresses by emptying the string, so this one test drops suppressed whispers and
    // ones that arrived empty.
    if (!filteredName[0] || !w.text[0]) {
        MemFree(w.text);
        return;
    }
    if (!g_chatLog->ready) {
        // The queue now owns w.text, so it must not be freed here; CtChatLogSetReady or
        // CtChatLogDestroy does that.
        ArrayPush(&g_chatLog->queue, w);
        return;
    }
    ChatDeliver(w);
    MemFree(w.text);
}

// A string field of room chars inside a record, cut at the record's end and
// always terminated.
void ChatCopyField(char16_t *out, uint32_t room, const uint8_t *data, uint32_t size, uint32_t offset) {
    out[0] = 0;
    if (offset >= size)
        return;
    uint32_t chars = (size - offset) / 2;
    // One character of room is kept for the terminator. With room 20, size 48 and offset 44, two
    // characters are copied and out[2] is set to 0.
    chars = chars < room - 1 ? chars : room - 1;
    memcpy(out, data + offset, chars * 2);
    out[chars] = 0;
}

void ChatOnChannelNotice(const uint8_t *data, uint32_t size) {
    constexpr uint32_t kRoom = 512;
    if (size < 8)
        return;
    uint32_t code = 0, number = 0;
    memcpy(&code, data, 4);
    memcpy(&number, data + 4, 4);
    const uint32_t textId = CommChannelGetTextId(code);
    // A code without a text id is dropped here, before the switch, so its special case would not
    // run either.
    if (!textId)
        return;
    // Both buffers are shared by all calls and overwritten by the next notice.
    static char16_t name[kRoom], text[kRoom];
    ChatCopyField(name, kRoom, data, size, 8);
    // The name field takes 1024 bytes, so the text starts at byte 1032. A record that ends earlier
    // gives an empty text, not a rejected notice.
    ChatCopyField(text, kRoom, data, size, 8 + kRoom * 2);
    switch (code) {
    case 2:
        ChatWorld().rememberName(name);
        break;
    // This code posts two lines: 1917 here, then its own text after the switch.
    case 118:
        ChatWorld().postText(kCommChannelNotice, TextEncodeIdParams(1917, {{7, name}}));
        ChatWorld().rememberName(name);
        break;
    case 123:
        GcPortalLogin(nullptr, nullptr, nullptr, nullptr);
        // Returns instead of breaking, so this code starts the login and posts no line.
        return;
    case 231: {
        static const uint32_t kNotice[3] = {0, 0, 1};
        FrPostUi<UI_MSG_CHAT_NOTICE>(kNotice);
        break;
    }
    default:
        break;
    }
    ChatWorld().postText(kCommChannelNotice, TextEncodeIdParams(textId, {{1, number}, {7, name}, {8, text}}));
}

// A short record gives 0, which is also a valid value, so callers have to look at ok before
// trusting the result.
uint32_t ChatReadU32(const uint8_t *data, uint32_t size, bool *ok) {
    uint32_t value = 0;
    *ok = size >= 4;
    if (*ok)
        memcpy(&value, data, 4);
    return value;
}

void ChatLogNotifyHandler(EvtInfo *info, const void *payload) {
    EvtNotifyView view;
    if (EvtNotifyRead(info, payload, &view))
        CtChatLogOnNotify(view.code, view.data, view.size);
}

}  // namespace

// ---------------------------------------------------------------------------

void CtChatLogCreate() {
    // A second create starts from an empty log and does not register the handler twice.
    CtChatLogDestroy();
    g_chatLog = new ChatLogState;
    ChatWorld().listen(1);
}

void CtChatLogDestroy() {
    if (!g_chatLog)
        return;
    // Stops the notifications before the state they work on is freed.
    ChatWorld().listen(0);
    for (ChatLogLine *&line : g_chatLog->lines)
        ChatFreeLine(line);
    for (ChatWhisper &w : g_chatLog->queue)
        MemFree(w.text);
    delete g_chatLog;
    g_chatLog = nullptr;
}

void CtChatLogAddLine(const char16_t *text, uint32_t channel) {
    ASSERT(text);
    if (!g_chatLog || channel == kCtChannelUnstored)
        return;
    auto *line = static_cast<ChatLogLine *>(MemAlloc(sizeof(ChatLogLine), 0, "CtChatLog", __LINE__));
    line->channel = channel;
    line->time = ChatWorld().fileTime();
    // The text is copied before the old line is freed, so a caller may pass text that belongs to
    // the line being replaced.
    line->text = StrDupW(text);
    ChatFreeLine(g_chatLog->lines[g_chatLog->next]);
    g_chatLog->lines[g_chatLog->next] = line;
    // After slot 511 the index returns to 0, so the 513th line replaces the first.
    g_chatLog->next = (g_chatLog->next + 1) % kCtLogLines;
}

// The caller starts with *iterator at 0 and passes it back unchanged; lines come oldest first
// until null. The returned text still belongs to the log and is gone once its line is replaced.
const char16_t *CtChatLogGetLine(uint32_t *iterator, uint32_t *channel, uint64_t *time) {
    ASSERT(iterator && channel && time);
    *channel = kCtChannelEnd;
    *time = 0;
    if (!g_chatLog)
        return nullptr;
    // The oldest line sits in the next slot to write (or the first used one).
    while (*iterator < kCtLogLines) {
        // With three lines stored, next is 3: slots 3 to 511 are empty and skipped, then 0, 1 and
        // 2 follow. When full with next at 5, slot 5 is the oldest and slot 4 comes last.
        const ChatLogLine *line = g_chatLog->lines[(g_chatLog->next + *iterator) % kCtLogLines];
        ++*iterator;
        if (line) {
            *channel = line->channel;
            *time = line->time;
            return line->text;
        }
    }
    return nullptr;
}

// Types 1 and 11 share preference 9, so one switch hides both. Types that map to kCtPrefNone
// cannot be hidden.
uint32_t CtChatChannelPref(uint32_t type) {
    ASSERT(type <= 14);
    switch (type) {
    case 0: return 4;
    case 1: return 9;
    case 3: return 8;
    case 6: return 6;
    case 9: return 7;
    case 11: return 9;
    case 12: return 10;
    default: return kCtPrefNone;
    }
}

uint32_t CtChatChannelIsHidden(uint32_t type) {
    const uint32_t pref = CtChatChannelPref(type);
    return pref == kCtPrefNone ? 0 : ChatWorld().flag(pref);
}

void CtChatLogDump() {
    if (!g_chatLog)
        return;
    TextWords all;
    uint32_t it = 0, channel = 0;
    uint64_t time = 0;
    while (const char16_t *text = CtChatLogGetLine(&it, &channel, &time)) {
        // The range test must come first, since CtChatChannelPref asserts on types above 14. Lines
        // of such channels are always dumped.
        if (channel <= 14 && CtChatChannelIsHidden(channel))
            continue;
        TextArrayConcat(&all, text);
        TextArrayAppendId(&all, 2);
        TextArrayAppendId(&all, 2);
    }
    // The lines are joined while still encoded and decoded in one request. If all are hidden or
    // the log is empty, no file is written.
    if (all.count)
        ChatWorld().decode(all.data, ChatDumpDecoded, nullptr);
}

void CtChatLogSetReady(uint32_t value) {
    if (!g_chatLog)
        return;
    // Set before the queue is emptied, so a whisper that arrives during a delivery is delivered
    // directly. Setting 0 makes whispers wait again.
    g_chatLog->ready = value;
    if (!value)
        return;
    // A delivery may queue nothing (ready is set), so the queue is taken whole.
    CArray<ChatWhisper> waiting = static_cast<CArray<ChatWhisper> &&>(g_chatLog->queue);
    for (ChatWhisper &w : waiting) {
        // A delivery calls out of this module, which may destroy the log. The remaining whispers
        // are then not delivered, but their texts are still freed.
        if (g_chatLog)
            ChatDeliver(w);
        MemFree(w.text);
    }
}

void CtChatLogOnNotify(uint32_t code, const void *data, uint32_t size) {
    // Null data is accepted with size 0; each case checks the size before it reads.
    if (!g_chatLog || (!data && size))
        return;
    const auto *bytes = static_cast<const uint8_t *>(data);
    bool ok = false;
    switch (code) {
    case 45:
        ChatOnWhisper(bytes, size);
        break;
    case 46:
        ChatOnChannelNotice(bytes, size);
        break;
    case 47:
        if (ChatReadU32(bytes, size, &ok) && ok)
            ChatWorld().postText(kCommChannelSystem, TextEncodeId(1925));
        break;
    case 49: {
        constexpr uint32_t kNameAt = 4 * 11;
        const uint32_t channelCode = ChatReadU32(bytes, size, &ok);
        // Code 0 has its own text and is not looked up. A record too short to hold a code also
        // reads as 0, which is why ok is tested before anything is posted.
        const uint32_t textId = channelCode == 0 ? 1890 : CommChannelGetTextId(channelCode);
        if (!ok || !textId)
            break;
        char16_t name[kChatNameChars];
        ChatCopyField(name, kChatNameChars, bytes, size, kNameAt);
        ChatWorld().postText(kCommChannelNotice, TextEncodeIdParams(textId, {{7, name}}));
        break;
    }
    case 50: {
        const uint32_t count = ChatReadU32(bytes, size, &ok);
        if (!ok)
            break;
        ChatWorld().postText(kCommChannelNotice, TextEncodeIdParams(1892, {{1, count}}));
        // A count of 29 posts one line, a count of 30 posts both.
        if (count >= 30)
            ChatWorld().postText(kCommChannelNotice, TextEncodeId(1926));
        break;
    }
    default:
        break;
    }
}

#if VD_TEST_BUILD
void CtChatLogSetWorldForTest(const CtChatLogWorld *world) {
    g_chatLogWorld = world ? world : &kChatLogRealWorld;
}
#endif
