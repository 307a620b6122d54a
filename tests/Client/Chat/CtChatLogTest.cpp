// The chat log: the 512-line ring, the dump files' bytes and numbers, the
// whisper queue, filter and new-sender sound, and the auth server's notices.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Prop.h"
#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtInt.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Net/gc/GcApi.h"
#include "Platform/PlatApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// State behind the fake world. A test sets the inputs (folder, clock, flags, filtered texts,
// decoded answer, party and trade names) and reads back what the log posted, played, remembered or
// asked to decode. The callbacks in kChatLogFake capture nothing, so they find this record through
// g_chatLogRec, which ChatLogScope sets before it creates the log and clears after destroying it.
// Messages go in through CtChatLogOnNotify, lines through CtChatLogAddLine, and CtChatLogDump
// writes to files in the background, so a test waits for the file work before it looks at the
// folder.
struct ChatLogRecord {
    std::u16string folder;
    uint32_t now = 0;
    // Returned and then raised by one per call, so two readings differ and a later line gets a
    // greater time. The ring test's check of rising times rests on this.
    uint64_t fileTime = 1000;
    // Indexed by preference number, not by channel: CtChatChannelPref gives the number for a
    // channel, and a non-zero flag there hides it. Index 85 is the known-senders-only switch.
    uint32_t flags[128] = {};
    std::vector<std::u16string> suppressed;  // texts the filter empties
    std::vector<std::pair<uint32_t, std::u16string>> posted;
    std::vector<std::u16string> remembered;
    std::vector<std::u16string> decoded;  // what the dump asked to decode
    std::u16string plain;                 // the decoding's answer
    uint32_t sounds = 0;
    uint32_t listening = 0;
    std::u16string partyMember;   // the one name in the own party
    std::u16string tradePartner;
};
// Points into the live ChatLogScope and owns nothing. The fake callbacks use it without a check,
// so the fake world may be called only while a scope exists.
ChatLogRecord *g_chatLogRec = nullptr;

const CtChatLogWorld kChatLogFake = {
    .listen = [](uint32_t on) { g_chatLogRec->listening = on; },
    .userFolder =
        [](char16_t *out, uint32_t outChars) {
            // Cut to leave one unit for the terminator, which the copy below includes: size plus
            // one units of two bytes.
            std::u16string f = g_chatLogRec->folder.substr(0, outChars - 1);
            std::memcpy(out, f.c_str(), (f.size() + 1) * 2);
        },
    .nowMs = [] { return g_chatLogRec->now; },
    .fileTime = [] { return g_chatLogRec->fileTime++; },
    .flag = [](uint32_t index) { return index < 128 ? g_chatLogRec->flags[index] : 0u; },
    .filterLevel = [] { return 1u; },
    .filter =
        [](char16_t *text, uint32_t) -> uint32_t {
            // The whole text must match, not a part of it. The same callback is asked about sender
            // names, which is why a test can list a name such as "Rude" here.
            for (const std::u16string &s : g_chatLogRec->suppressed)
                if (s == text) {
                    // Suppression shows in two ways, the emptied buffer and the answer 1, and both
                    // are given here.
                    text[0] = 0;
                    return 1;
                }
            return 0;
        },
    .postText = [](uint32_t channel, const char16_t *encoded) { g_chatLogRec->posted.push_back({channel, encoded}); },
    .playWhisperSound = [] { ++g_chatLogRec->sounds; },
    .rememberName = [](const char16_t *name) { g_chatLogRec->remembered.push_back(name); },
    .decode =
        [](const char16_t *encoded, void (*done)(void *, const char16_t *), void *param) {
            // The request is recorded before the answer, and the answer is given inside this call.
            // The dump therefore has its text without a message loop, and only the file write is
            // left to wait for.
            g_chatLogRec->decoded.push_back(encoded);
            done(param, g_chatLogRec->plain.c_str());
        },
    .inOwnParty = [](const char16_t *name) { return uint32_t(g_chatLogRec->partyMember == name); },
    .isTradePartner = [](const char16_t *name) { return uint32_t(g_chatLogRec->tradePartner == name); },
};

// Sets up one chat log in its own property context, over the fake world and a scratch folder. The
// record and the folder are members, so they exist before the constructor's body runs and outlive
// the destructor's body.
class ChatLogScope {
public:
    ChatLogScope() {
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        // Set before the log is created, because the fake callbacks write through this pointer.
        g_chatLogRec = &rec;
        rec.folder = ProgramPath(dir.Path());
        CtChatLogSetWorldForTest(&kChatLogFake);
        CtChatLogCreate();
    }
    ~ChatLogScope() {
        // The log goes first, while the fake world and the record can still answer its calls.
        CtChatLogDestroy();
        // Waits for the workers before the members are destroyed. A dump still being written would
        // otherwise meet a scratch folder that is being removed.
        ExeIoStopWorkers(kPlatInfinite);
        CtChatLogSetWorldForTest(nullptr);
        g_chatLogRec = nullptr;
        // The earlier context becomes current again before this one is destroyed, so the current
        // context is not left pointing at freed memory.
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    std::string Dumps() const { return dir.Path() + "/ChatDumps"; }
    // The dump files' names, sorted.
    std::vector<std::string> DumpNames() const {
        std::vector<std::string> names;
        // A log that has written nothing may have no folder, and the directory iterator throws on
        // a missing one. The result is then an empty list.
        if (std::filesystem::exists(Dumps()))
            for (const auto &e : std::filesystem::directory_iterator(Dumps()))
                names.push_back(e.path().filename().string());
        // The iterator gives names in no fixed order, so they are sorted for comparison with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Puts a one-byte file in the dump folder in place of an earlier dump, creating the folder if
    // needed.
    void Touch(const std::string &name) const {
        std::filesystem::create_directories(Dumps());
        std::ofstream(Dumps() + "/" + name) << "x";
    }
    void Dump() {
        // Channel 2 has no hiding preference, so this line is visible whatever the flags say and
        // the dump has something to write.
        CtChatLogAddLine(TextEncodeIdParams(8, {{7, u"line"}}), 2);
        CtChatLogDump();
        WaitForFileWork();
    }

    ChatLogRecord rec;
    TempDir dir;

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};

std::u16string ChatLineNamed(uint32_t n) {
    return u"L" + WideOf(std::to_string(n));
}

// Builds a whisper record and delivers it as a notification. The zeroed record terminates a
// shorter name, but a name of kGcNameChars characters fills its field and leaves no terminator,
// which one test uses on purpose. The text must fit its array together with its terminator.
void SendChatWhisper(const std::u16string &name, const std::u16string &text) {
    GcWhisperRecord r = {};
    r.value = 3;
    std::memcpy(r.name, name.c_str(), std::min<size_t>(name.size(), kGcNameChars) * 2);
    std::memcpy(r.text, text.c_str(), text.size() * 2);
    // Cut after the text's terminator, as the auth server layer posts it.
    const uint32_t size = uint32_t(offsetof(GcWhisperRecord, text) + (text.size() + 1) * 2);
    CtChatLogOnNotify(kGcNotifyWhisper, &r, size);
}

// The line a shown whisper is expected to post: parameter 7 carries the sender, parameter 8 the
// text.
std::u16string ChatWhisperLine(const std::u16string &name, const std::u16string &text) {
    return TextEncodeIdParams(1645, {{7, name.c_str()}, {8, text.c_str()}});
}

}  // namespace

TEST(CtChatLog, RingKeepsTheNewest512LinesOldestFirst) {
    uint32_t it = 0, channel = 99;
    uint64_t time = 99;
    EXPECT_EQ(CtChatLogGetLine(&it, &channel, &time), nullptr) << "no chat log yet";
    ChatLogScope scope;
    CtChatLogAddLine(u"unstored", kCtChannelUnstored);
    // The loop bound is inclusive, so one line more than the ring holds is added and the oldest
    // has to go.
    for (uint32_t i = 0; i <= kCtLogLines; ++i)  // 513 lines: L0 falls out
        CtChatLogAddLine(ChatLineNamed(i).c_str(), i % 5);
    std::vector<std::u16string> got;
    it = 0;
    uint64_t lastTime = 0;
    while (const char16_t *text = CtChatLogGetLine(&it, &channel, &time)) {
        // L0 is gone, so the first line returned is L1 and the line at position k is L(k+1). Its
        // channel is that number modulo 5, for example L7 on channel 2.
        const uint32_t n = uint32_t(got.size()) + 1;
        EXPECT_EQ(channel, n % 5) << n;
        EXPECT_GT(time, lastTime);
        lastTime = time;
        got.push_back(text);
    }
    ASSERT_EQ(got.size(), kCtLogLines);
    EXPECT_EQ(got.front(), u"L1");
    EXPECT_EQ(got.back(), u"L512");
    // The call that returns null still writes its outputs: the end channel and a zero time.
    EXPECT_EQ(channel, kCtChannelEnd);
    EXPECT_EQ(time, 0u);
}

TEST(CtChatLog, ChannelsHideByTheirFlagPreference) {
    ChatLogScope scope;
    const std::pair<uint32_t, uint32_t> rows[] = {{0, 4},   {1, 9},  {2, kCtPrefNone}, {3, 8},  {6, 6},
                                                  {9, 7},   {11, 9}, {12, 10},         {14, kCtPrefNone}};
    for (auto [type, pref] : rows)
        EXPECT_EQ(CtChatChannelPref(type), pref) << type;
    // Preference 9 covers channels 1 and 11, so setting it hides channel 11. Channel 2 has no
    // preference and stays visible.
    scope.rec.flags[9] = 1;
    EXPECT_EQ(CtChatChannelIsHidden(11), 1u);
    EXPECT_EQ(CtChatChannelIsHidden(2), 0u);
    EXPECT_ASSERTS(CtChatChannelPref(15));
}

TEST(CtChatLog, DumpWritesVisibleLinesInTheFileFormat) {
    ChatLogScope scope;
    // Channel 0 maps to preference 4, channel 3 to preference 8, so only the first of the two
    // lines is hidden.
    scope.rec.flags[4] = 1;  // channel 0 hidden
    CtChatLogAddLine(TextEncodeIdParams(8, {{7, u"hidden words"}}), 0);
    CtChatLogAddLine(TextEncodeIdParams(8, {{7, u"shown words"}}), 3);
    // The fake decoder returns this text whatever it is asked, so the file's content is checked
    // apart from the choice of lines. It has characters outside ASCII and an empty line to
    // exercise the file format.
    scope.rec.plain = u"Anna: hello \u00e9\u4e16\n\nBea: bye\n";
    CtChatLogDump();
    WaitForFileWork();
    // The visible lines go to the decoder in one request, so a single entry holds all that the
    // dump chose.
    ASSERT_EQ(scope.rec.decoded.size(), 1u);
    EXPECT_NE(scope.rec.decoded[0].find(u"shown words"), std::u16string::npos);
    EXPECT_EQ(scope.rec.decoded[0].find(u"hidden words"), std::u16string::npos);
    ASSERT_EQ(scope.DumpNames(), std::vector<std::string>{"vd001.txt"});
    const std::string expected = scope.dir.Path() + "/expected.txt";
    std::ofstream(expected) << "Anna: hello \u00e9\u4e16\n\nBea: bye\n";
    // The comparison of the dump with the expected text is left to the script; exit status 0 means
    // they agree, and its output is shown if they do not.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Chat/chat_dump_check.py") + " " + scope.Dumps() +
                                      "/vd001.txt " + expected);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::u16string path = ProgramPath(scope.Dumps() + "/vd001.txt");
    ASSERT_EQ(scope.rec.posted.size(), 1u);
    // The posted message names the full path of the file written.
    EXPECT_EQ(scope.rec.posted[0].second, std::u16string(TextEncodeIdParams(37650, {{7, path.c_str()}})));
}

TEST(CtChatLog, EmptyOrAllHiddenLogWritesNothing) {
    ChatLogScope scope;
    // Two cases in one test: this dump finds no lines, and the next finds only a line on channel
    // 1, hidden by preference 9. Neither gets as far as the decoder.
    CtChatLogDump();
    scope.rec.flags[9] = 1;
    CtChatLogAddLine(TextEncodeIdParams(8, {{7, u"x"}}), 1);
    CtChatLogDump();
    // Waits even though no file is expected, so that a write still under way would be seen.
    WaitForFileWork();
    EXPECT_TRUE(scope.rec.decoded.empty());
    EXPECT_TRUE(scope.DumpNames().empty());
}

TEST(CtChatLog, DumpNumberFollowsTheHighestAndWrapsToTheFirstGap) {
    // The next number is the highest present plus one, leaving lower gaps alone: 1 and 7 give 8.
    // Once 999 is present the search starts from 1 and takes the first free number: 999 and 1 give
    // 2. Names that are not three digits, and number 000, do not count.
    struct Row {
        std::vector<std::string> present;
        std::string made;
    } rows[] = {
        {{}, "vd001.txt"},
        {{"vd001.txt", "vd007.txt"}, "vd008.txt"},
        {{"vd999.txt", "vd001.txt"}, "vd002.txt"},
        {{"vd998.txt"}, "vd999.txt"},
        {{"vd000.txt", "vdabc.txt", "vd12.txt"}, "vd001.txt"},
    };
    for (const Row &row : rows) {
        ChatLogScope scope;
        scope.rec.plain = u"a\n";
        for (const std::string &name : row.present)
            scope.Touch(name);
        scope.Dump();
        // The files already present must still be there beside the new one, so the whole folder is
        // compared.
        std::vector<std::string> want = row.present;
        want.push_back(row.made);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(scope.DumpNames(), want) << row.made;
    }
}

TEST(CtChatLog, AllNumbersTakenWritesNothingAndSaysSo) {
    ChatLogScope scope;
    scope.rec.plain = u"a\n";
    char name[16];
    for (uint32_t n = 1; n <= kCtDumpMaxNumber; ++n) {
        std::snprintf(name, sizeof name, "vd%03u.txt", n);
        scope.Touch(name);
    }
    scope.Dump();
    EXPECT_EQ(scope.DumpNames().size(), kCtDumpMaxNumber);
    const std::u16string folder = ProgramPath(scope.Dumps());
    ASSERT_EQ(scope.rec.posted.size(), 1u);
    // The message for a full range of numbers carries the folder, not a file path.
    EXPECT_EQ(scope.rec.posted[0].second, std::u16string(TextEncodeIdParams(37651, {{7, folder.c_str()}})));
}

TEST(CtChatLog, SenderNamesNeverReachTheDumpPath) {
    ChatLogScope scope;
    CtChatLogSetReady(1);
    // Both names hold path separators, and one climbs out of the folder. The dump's name must
    // still come from its number alone.
    SendChatWhisper(u"../../evil", u"hi");
    SendChatWhisper(u"a/b\\c", u"there");
    scope.rec.plain = u"../../evil: hi\n";
    scope.Dump();
    EXPECT_EQ(scope.DumpNames(), std::vector<std::string>{"vd001.txt"});
    EXPECT_EQ(scope.dir.CountEntries(), 2u) << "only the folder and its one dump";
}

TEST(CtChatLog, WhispersWaitUntilReadyAndPassTheFilter) {
    ChatLogScope scope;
    scope.rec.suppressed = {u"bad words", u"Rude"};
    SendChatWhisper(u"Anna", u"first");
    SendChatWhisper(u"Anna", u"bad words");  // text emptied: dropped
    SendChatWhisper(u"Rude", u"hello");      // name emptied: dropped
    SendChatWhisper(u"Bea", u"second");
    EXPECT_TRUE(scope.rec.posted.empty()) << "held while not ready";
    // Becoming ready posts the held whispers at once, in the order they came. The two suppressed
    // ones are neither posted nor remembered as names.
    CtChatLogSetReady(1);
    const std::vector<std::pair<uint32_t, std::u16string>> want = {
        {kCommChannelWhisper, ChatWhisperLine(u"Anna", u"first")},
        {kCommChannelWhisper, ChatWhisperLine(u"Bea", u"second")},
    };
    EXPECT_EQ(scope.rec.posted, want);
    EXPECT_EQ(scope.rec.remembered, (std::vector<std::u16string>{u"Anna", u"Bea"}));
    CtChatLogSetReady(0);
    SendChatWhisper(u"Cid", u"later");
    EXPECT_EQ(scope.rec.posted.size(), 2u) << "held again";
    CtChatLogSetReady(1);
    EXPECT_EQ(scope.rec.posted.back().second, ChatWhisperLine(u"Cid", u"later"));
}

TEST(CtChatLog, NewSenderSoundPlaysOncePerThreeQuietMinutes) {
    // (ms since the previous whisper of the same sender, sound played)
    struct Row {
        // The quiet time is counted from the sender's last whisper, not from the last sound. The
        // two gaps of 179000 ms add up to 358 seconds since the sound, yet both are silent. A gap
        // of exactly 180000 ms already sounds.
        uint32_t gap;
        uint32_t sounds;
    } rows[] = {{0, 1}, {179000, 0}, {179000, 0}, {181000, 1}, {180000, 1}, {1, 0}};
    ChatLogScope scope;
    CtChatLogSetReady(1);
    // This is 131072 ms before the 32-bit clock wraps, so the first 179000 ms gap crosses zero and
    // the difference must be taken in unsigned arithmetic.
    scope.rec.now = 0xfffe0000u;  // the tick wraps on the way
    for (const Row &row : rows) {
        scope.rec.now += row.gap;
        const uint32_t before = scope.rec.sounds;
        SendChatWhisper(u"Anna", u"hi");
        EXPECT_EQ(scope.rec.sounds - before, row.sounds) << row.gap;
    }
    const uint32_t before = scope.rec.sounds;
    SendChatWhisper(u"Bea", u"hi");  // another new sender sounds at once
    EXPECT_EQ(scope.rec.sounds - before, 1u);
}

TEST(CtChatLog, NoticesPostTheirTexts) {
    ChatLogScope scope;
    const uint32_t zero = 0, one = 1, thirty = 30;
    CtChatLogOnNotify(47, &zero, 4);
    CtChatLogOnNotify(47, &one, 4);
    CtChatLogOnNotify(50, &thirty, 4);
    // Two bytes cannot hold the 32-bit value, so no second 1892 line is expected.
    CtChatLogOnNotify(50, &one, 2);  // too short: dropped
    uint32_t joined[11] = {};  // the channel code 0 and ten further words
    char16_t name[kGcNameChars] = u"Dara";
    std::vector<uint8_t> r49(sizeof joined + sizeof name);
    std::memcpy(r49.data() + sizeof joined, name, sizeof name);
    // The record is 44 bytes of words and 40 of name, 84 in all. Less 36, it ends after 4 bytes of
    // the name, which leaves "Da".
    CtChatLogOnNotify(49, r49.data(), uint32_t(r49.size()) - 36);  // name cut by the record's end
    CtChatLogOnNotify(49, r49.data(), uint32_t(r49.size()));
    GcServerTextRecord notice = {};
    // The channel code picks the text through CommChannelGetTextId, and b becomes its parameter 1.
    // This one notice gives two lines, 1917 and the channel's own text.
    notice.a = 118;
    notice.b = 5;
    std::memcpy(notice.text, u"Eve", 8);
    std::memcpy(notice.secondText, u"joined", 14);
    CtChatLogOnNotify(46, &notice, sizeof notice);
    notice.a = 9999;  // a channel without a text: nothing
    CtChatLogOnNotify(46, &notice, sizeof notice);
    const std::vector<std::pair<uint32_t, std::u16string>> want = {
        {kCommChannelSystem, TextEncodeId(1925)},
        {kCommChannelNotice, TextEncodeIdParams(1892, {{1, 30}})},
        {kCommChannelNotice, TextEncodeId(1926)},
        {kCommChannelNotice, TextEncodeIdParams(1890, {{7, u"Da"}})},
        {kCommChannelNotice, TextEncodeIdParams(1890, {{7, u"Dara"}})},
        {kCommChannelNotice, TextEncodeIdParams(1917, {{7, u"Eve"}})},
        {kCommChannelNotice,
         TextEncodeIdParams(CommChannelGetTextId(118), {{1, 5}, {7, u"Eve"}, {8, u"joined"}})},
    };
    EXPECT_EQ(scope.rec.posted, want);
    // Only the sender of the server notice is remembered; the name in the 49 records is not.
    EXPECT_EQ(scope.rec.remembered, std::vector<std::u16string>{u"Eve"});
    EXPECT_EQ(scope.rec.listening, 1u);
}

TEST(CtChatLog, ShortOrUnterminatedRecordsAreCutOrDropped) {
    ChatLogScope scope;
    CtChatLogSetReady(1);
    // Non-zero bytes fill the start of the buffer, so a handler that ignored the given size would
    // find values to act on.
    const uint8_t junk[64] = {45, 0, 0, 0, 1, 1, 1, 1};
    CtChatLogOnNotify(45, junk, 10);  // shorter than a whisper's head
    CtChatLogOnNotify(46, junk, 6);
    CtChatLogOnNotify(49, junk, 3);
    CtChatLogOnNotify(45, nullptr, 0);
    EXPECT_TRUE(scope.rec.posted.empty());
    // A sender name filling all 20 characters keeps 19; a notice cut inside
    // its name keeps what arrived.
    SendChatWhisper(u"ABCDEFGHIJKLMNOPQRST", u"hi");
    GcServerTextRecord notice = {};
    notice.a = 2;
    std::memcpy(notice.text, u"Evelyn", 12);
    // Eight bytes for the two leading words and six for the text, so three characters of "Evelyn"
    // arrive without a terminator.
    CtChatLogOnNotify(46, &notice, 8 + 6);
    EXPECT_EQ(scope.rec.remembered, (std::vector<std::u16string>{u"ABCDEFGHIJKLMNOPQRS", u"Eve"}));
}

TEST(CtChatLog, KnownSendersOnlyLetsPartyFriendsAndTheTradePartnerThrough) {
    ChatLogScope scope;
    scope.rec.partyMember = u"Mate";
    scope.rec.tradePartner = u"Trader";
    // The first argument decides the result: entries added with 1 or 3 pass, those with 0, 2 or 4
    // do not. "Trader" is added with 4 and passes only because it is also the trade partner.
    FriendAddLocal(1, 1, u"pal", u"Pal");
    FriendAddLocal(3, 1, u"local-pal", u"LocalPal");
    FriendAddLocal(2, 1, u"foe", u"Foe");
    FriendAddLocal(0, 1, u"zero", u"Zero");
    FriendAddLocal(4, 1, u"trader", u"Trader");
    FriendAddLocal(4, 1, u"other", u"Other");
    FriendAddLocal(1, 1, u"bykey", u"ByDisplay");
    struct Case {
        const char16_t *sender;
        bool shown;
    } cases[] = {
        {u"Mate", true},     {u"Pal", true},     {u"LocalPal", true}, {u"Foe", false},
        {u"Zero", false},    {u"Trader", true},  {u"Other", false},   {u"Stranger", false},
        {u"bykey", false},  // found by the shown name only
    };
    CtChatLogSetReady(1);
    for (bool onlyKnown : {false, true}) {
        // With the flag off all the senders are shown, so the second pass proves that the flag
        // causes the difference.
        scope.rec.flags[85] = onlyKnown;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.sender, c.sender + std::char_traits<char16_t>::length(c.sender)) +
                         (onlyKnown ? " known only" : " anyone"));
            // Cleared for every case, so the count below is 0 or 1 for this whisper alone.
            scope.rec.posted.clear();
            SendChatWhisper(c.sender, u"hi");
            EXPECT_EQ(scope.rec.posted.size(), !onlyKnown || c.shown ? 1u : 0u);
        }
    }
    // Empties the friend list while the scope's context is still current.
    FriendClear();
}
