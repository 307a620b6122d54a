// The quest log, the damage list and the objectives: the server's messages
// through the character unit's stubs (encoded by the test game server's own
// table), what the windows read back, what the quest log sends, and the
// messages a hostile server cannot make change anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChCliFakeWorld.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharMsgUnit.h"
#include "Net/Msg/MsgPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Plays the server against the quest log, the damage list and the objectives. Small builders make
// the records, and DeliverQuest encodes them and feeds the bytes to the registered handlers.
// QuestScope catches the broadcasts in its list and the client's own messages in the send buffer
// of a connection without a socket. TakeUi and TakeSent hand over what has gathered and empty it,
// so a test first takes away what its set-up caused. One test replays a Python model's random
// messages and compares broadcasts and log after each.
constexpr float kQuestInf = kChCliNoCoordinate;

// Coordinates are compared as bit patterns, so they fit in a list of words and need no rounding
// rule: 1.0f becomes 0x3F800000. Copying the bytes avoids reading a float through an integer
// pointer.
uint32_t QuestBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A broadcast copied while it lives: its code and its record's words, with
// a text pointer replaced by the text.
struct QuestUi {
    uint32_t code;
    std::vector<uint32_t> words;
    std::u16string text;
    bool operator==(const QuestUi &) const = default;
};
// Lets a failed comparison print the broadcasts. Characters are narrowed one by one, which suits
// the plain letters used in these tests, and the stream goes back to decimal at the end.
std::ostream &operator<<(std::ostream &out, const QuestUi &m) {
    out << std::hex << "{0x" << m.code << ":";
    for (uint32_t w : m.words)
        out << " " << w;
    return out << " '" << std::string(m.text.begin(), m.text.end()) << "'}" << std::dec;
}
using QuestUis = std::vector<QuestUi>;

// The post hook receives only a code and its data, so it finds the current list here. QuestScope
// sets and clears it: a broadcast needs a living scope, and two scopes at once would share one
// list.
QuestUis *g_questUi = nullptr;

void QuestRecordUi(uint32_t code, uintptr_t data) {
    QuestUi m{code, {}, {}};
    const auto *words = reinterpret_cast<const uint32_t *>(data);
    // The code decides what the data points at, so nothing is read from it before the case is
    // known.
    switch (code) {
    case UI_MSG_QUEST_ADD:
    case UI_MSG_QUEST_DETAILS:
    case UI_MSG_QUEST_ACTIVE_MOVED:
    case UI_MSG_QUEST_ACTIVE_SET:
    case UI_MSG_QUEST_MARKER:
        // Seven words are copied out of the record. A change of its size stops the build here
        // instead of reading too little or too much.
        static_assert(sizeof(ChCliQuestMsg) == 28, "seven words");
        m.words.assign(words, words + 7);
        break;
    case UI_MSG_QUEST_REMOVED:
    case UI_MSG_OBJECTIVE_DONE:
    case UI_MSG_OBJECTIVE_TEXT:
        m.words = {words[0]};
        break;
    case UI_MSG_QUEST_VALUES: {
        const auto *list = reinterpret_cast<const ChCliEntryList *>(data);
        // The address of the entries changes from run to run, so only its presence is noted, as 0
        // or 1. A 0x4e message with 1, 2 and 0xFFFFFFFF gives {0, 1, 1, 4, 1, 0xFFFFFFFF, 2}: the
        // header, then kind 4 with the last two values swapped.
        m.words = {list->zero, list->count, uint32_t(list->entries != nullptr)};
        for (uint32_t i = 0; i < list->count; ++i)
            m.words.insert(m.words.end(), {list->entries[i].kind, list->entries[i].value1, list->entries[i].value2,
                                           list->entries[i].value3});
        break;
    }
    case UI_MSG_DAMAGE_LINE: {
        const auto *line = reinterpret_cast<const ChCliDamageLineMsg *>(data);
        m.words = {line->value};
        // Copies the characters, because the record's text need not outlive the broadcast. The
        // pointer must not be null.
        m.text = line->text;
        break;
    }
    case UI_MSG_OBJECTIVE_ADDED: {
        const auto *added = reinterpret_cast<const ChCliObjectiveMsg *>(data);
        m.words = {added->id, added->flags};
        m.text = added->text;
        break;
    }
    default:
        // A code without a case must come without data. A broadcast that gains a record fails here
        // until its shape is added above.
        EXPECT_EQ(data, 0u) << std::hex << code;
        break;  // no data
    }
    g_questUi->push_back(m);
}

// The record of a quest broadcast: {id, x, y, plane, 0, map, flags}.
QuestUi QuestMsg(uint32_t code, uint32_t id, float x, float y, uint32_t plane, uint32_t map, uint32_t flags) {
    return {code, {id, QuestBits(x), QuestBits(y), plane, 0, map, flags}, {}};
}
QuestUi QuestIdMsg(uint32_t code, uint32_t id) {
    return {code, {id}, {}};
}
QuestUi QuestBare(uint32_t code) {
    return {code, {}, {}};
}

// Client messages go to a keyed game connection without a socket; the test
// server's codec reads them back.
struct QuestSent {
    uint32_t code;
    std::vector<uint32_t> words;  // fields after the code
    bool operator==(const QuestSent &) const = default;
};

class QuestScope : public ChCliScope {
public:
    QuestScope() {
        g_questUi = &ui;
        // Copied before the hook is replaced, so everything but the posting behaves as in the base
        // scope.
        m_world = *context->world;
        m_world.postUi = QuestRecordUi;
        context->world = &m_world;
        CharMsgRegisterChannel();
        const uint8_t seed[20] = {9};
        m_conn = MsgConnCreate(nullptr, kCharMsgProtocol, nullptr, 0, nullptr, 20, seed);
        uint8_t reply[22] = {1, 22};
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(MsgConnReceive(m_conn, reply, 22, nullptr), 1);
        CharMsgSetConnForTest(m_conn);
    }
    ~QuestScope() {
        // Unhooked before it is destroyed, so that no later send can reach a freed connection.
        CharMsgSetConnForTest(nullptr);
        MsgConnDestroy(m_conn, 0, 0);
        // The list is a member and dies with the scope, so the global must not go on pointing at
        // it.
        g_questUi = nullptr;
    }

    QuestUis TakeUi() {
        QuestUis out;
        // The swap leaves the scope's list empty, so the next call returns only what was posted in
        // between.
        out.swap(ui);
        return out;
    }
    std::vector<QuestSent> TakeSent() {
        std::vector<QuestSent> out;
        size_t at = 0;
        // A message starts with a two-byte code, so both bytes must lie inside what was sent.
        while (at + 1 < m_conn->sendPos) {
            const uint8_t *in = m_conn->sendBuffer + at;
            const uint32_t code = in[0] | (in[1] & 0x7F) << 8;
            const GamePeerLayout *layout = GamePeerCharLayout(true, code);
            // Without a layout the message's length is unknown and the next one cannot be found,
            // so the walk ends. ADD_FAILURE is used because a function that returns a value cannot
            // contain ASSERT.
            if (!layout) {
                ADD_FAILURE() << "client message " << code << " has no layout";
                break;
            }
            size_t used = 0;
            std::vector<uint8_t> record;
            std::string why;
            if (!layout->Decode(in, m_conn->sendPos - at, &used, &record, &why)) {
                ADD_FAILURE() << why;
                break;
            }
            QuestSent sent{code, {}};
            // Starts at byte 4 to leave out the code, which has its own field. Choosing quest 7
            // decodes to 12 bytes, and the words at 4 and 8 give {7, 0}.
            for (size_t i = 4; i + 4 <= record.size(); i += 4) {
                uint32_t w;
                std::memcpy(&w, &record[i], 4);
                sent.words.push_back(w);
            }
            out.push_back(sent);
            // Advances by the bytes taken from the wire, not by the record's size: the code alone
            // takes two bytes there and four in the record.
            at += used;
        }
        // Rewinds the buffer, so the next message is written at its start and is read only once.
        m_conn->sendPos = 0;
        return out;
    }
    ChCliQuestLog &Log() { return context->questLog; }
    // Null when the quest is not held. The pointer leads into the sorted table, so it is fetched
    // again after a message that may add or remove quests.
    const ChCliQuestRecord *Quest(uint32_t id) { return ChCliSortedFind(&Log().quests, id); }

    QuestUis ui;

private:
    ChCliWorld m_world{};
    MsgConn *m_conn = nullptr;
};

// The test server's records, encoded by its own table and decoded by the
// unit's registered layouts, whose stubs call the handlers. 1 while the
// connection stays.
int DeliverQuest(const std::vector<GamePeerRecord> &records) {
    std::vector<uint8_t> wire;
    // All records are joined into one run of bytes, so a later message is read only if the earlier
    // ones were consumed at the right length.
    for (const GamePeerRecord &record : records) {
        uint32_t code;
        std::memcpy(&code, record.bytes.data(), 4);
        std::string why;
        // False picks the server's side of the table; TakeSent passes true for the client's
        // messages.
        const std::vector<uint8_t> one = GamePeerCharLayout(false, code)->Encode(record.bytes, &why);
        // Even a message without fields has its code on the wire, so an empty result means that
        // the encoding failed.
        EXPECT_FALSE(one.empty()) << why;
        wire.insert(wire.end(), one.begin(), one.end());
    }
    CharMsgRegisterChannel();
    return GamePeerDeliver(wire);
}

// 0x49 and the three position messages: {quest, x, y, plane, map}.
GamePeerRecord QuestAdd49(uint32_t quest, float x, float y, uint32_t plane, uint32_t map, uint32_t flags,
                          const std::u16string &text1, const std::u16string &text2, const std::u16string &detail,
                          uint32_t value) {
    GamePeerRecord r(0x49);
    r.U32(quest).F32(x).F32(y).U32(plane).U32(map).U32(flags);
    // The number is the field's room and includes the end mark: as the 127 characters for a room
    // of 128 show, 8 leaves seven for the text.
    r.Wstr(text1, 8).Wstr(text2, 8).Wstr(detail, 8).U32(value);
    return r;
}
GamePeerRecord QuestPlace(uint32_t code, uint32_t quest, float x, float y, uint32_t plane, uint32_t map) {
    GamePeerRecord r(code);
    r.U32(quest).F32(x).F32(y).U32(plane).U32(map);
    return r;
}
GamePeerRecord QuestAdd50(uint32_t quest, uint32_t flags, const std::u16string &text1, uint32_t value) {
    GamePeerRecord r(0x50);
    // This message has no place and no map, and the last two texts are left empty because the
    // tests that use it look at the first.
    r.U32(quest).U32(flags).Wstr(text1, 8).Wstr(u"", 8).Wstr(u"", 8).U32(value);
    return r;
}
GamePeerRecord QuestDescribe(uint32_t quest, const std::u16string &d1, const std::u16string &d2) {
    GamePeerRecord r(0x4c);
    r.U32(quest).Wstr(d1, 128).Wstr(d2, 128);
    return r;
}
GamePeerRecord QuestRedescribe(uint32_t quest, const std::u16string &d2) {
    GamePeerRecord r(0x54);
    r.U32(quest).Wstr(d2, 128);
    return r;
}
// For messages made of 32-bit fields alone. An empty list gives a bare code, as for 0xac and 0xbb.
GamePeerRecord QuestWords(uint32_t code, std::initializer_list<uint32_t> words) {
    GamePeerRecord r(code);
    for (uint32_t w : words)
        r.U32(w);
    return r;
}

std::u16string QuestInfo1(uint32_t quest) {
    ChCliQuestInfo info{};
    ChCliQuestGetInfo(quest, &info);
    // Copied into a string before returning, since the info holds only a pointer to the text.
    return info.text1;
}

TEST(ChCliQuestLog, AddedQuestsAreKeptByIdAndTheLastAddedIsActive) {
    QuestScope s;
    // Arrives as 7, 3, 9, so the broadcasts, in order of arrival, differ from the enumeration, in
    // order of id.
    ASSERT_EQ(DeliverQuest({QuestAdd49(7, 10.5f, -20.0f, 2, 33, 0x40, u"a7", u"b7", u"c7", 65535),
                            QuestAdd49(3, 1.0f, 2.0f, 0, 44, 0x80, u"a3", u"", u"", 5),
                            QuestAdd49(9, 3.0f, 4.0f, 1, 55, 0, u"a9", u"b9", u"", 0)}),
              1);
    EXPECT_EQ(s.TakeUi(), (QuestUis{QuestMsg(UI_MSG_QUEST_ADD, 7, 10.5f, -20.0f, 2, 33, 0x40),
                                    QuestMsg(UI_MSG_QUEST_ADD, 3, 1.0f, 2.0f, 0, 44, 0x80),
                                    QuestMsg(UI_MSG_QUEST_ADD, 9, 3.0f, 4.0f, 1, 55, 0)}));
    uint32_t cursor = 0;
    std::vector<uint32_t> ids;
    // The quest walk ends with all bits set, not with 0 as the walks over agents do.
    for (uint32_t id; (id = ChCliQuestEnum(&cursor)) != 0xFFFFFFFFu;)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{3, 7, 9}));

    ChCliQuestInfo info{};
    ChCliQuestGetInfo(7, &info);
    EXPECT_EQ(std::u16string(info.text1), u"a7");
    EXPECT_EQ(std::u16string(info.text2), u"b7");
    EXPECT_EQ(info.flags, 0x40u);
    ChCliQuestGetInfo(3, &info);
    EXPECT_EQ(std::u16string(info.text2), u"") << "an empty text, not a null";
    EXPECT_EQ(s.Quest(7)->detailValue, 65535u) << "the int16 detail value widened";

    uint32_t active = 0, map = 0;
    AgentPosition where{};
    EXPECT_EQ(ChCliQuestGetActive(&active, &where, &map), 1u);
    EXPECT_EQ(active, 9u);
    EXPECT_EQ(where.x, 3.0f);
    EXPECT_EQ(where.y, 4.0f);
    EXPECT_EQ(where.plane, 1u);
    EXPECT_EQ(map, 55u);
    EXPECT_EQ(ChCliQuestGetActive(nullptr, nullptr, nullptr), 1u) << "every out may be null";

    // 0x50 adds without a marker or a map and leaves the active quest.
    ASSERT_EQ(DeliverQuest({QuestAdd50(5, 0x10, u"a5", 8)}), 1);
    // With no place in the message, the broadcast carries kQuestInf for both coordinates and map
    // 877, the same map that is answered when no quest is active.
    EXPECT_EQ(s.TakeUi(), (QuestUis{QuestMsg(UI_MSG_QUEST_ADD, 5, kQuestInf, kQuestInf, 0, 877, 0x10)}));
    EXPECT_EQ(s.Log().activeQuest, 9u);
    EXPECT_EQ(QuestInfo1(5), u"a5");
}

// One case a server message whose effect the quest log's windows rely on:
// the broadcasts it makes and the state it leaves.
TEST(ChCliQuestLog, MessagesChangeTheLogAndAnnounceIt) {
    struct Case {
        const char *what;
        std::vector<GamePeerRecord> before;  // not checked
        std::vector<GamePeerRecord> records;
        QuestUis posted;
        uint32_t flags7;  // quest 7's flags afterwards (0xdead: no quest 7)
        uint32_t active;
    };
    // Starts with flag 0x100 so that bits set by later messages stand out beside it: 0x101 after a
    // description and 0x102 after a marker.
    const GamePeerRecord add7 = QuestAdd49(7, 1.0f, 2.0f, 0, 10, 0x100, u"x", u"y", u"z", 3);
    const GamePeerRecord add8 = QuestAdd49(8, 5.0f, 6.0f, 0, 11, 0, u"x", u"y", u"z", 3);
    // The last quest added by 0x49 is the active one, so {add7, add8} starts with 8 active and
    // {add8, add7} with 7. A description sets bit 0 and a marker bit 1. A repeated 0x49 posts the
    // message's 0x300 while the log keeps 0x101, whereas 0x50 really replaces the flags: 0x102
    // becomes 0x20.
    const Case cases[] = {
        {"0x49 for a quest already held keeps its flags but posts the message's",
         {add7, QuestDescribe(7, u"d1", u"d2")},
         {QuestAdd49(7, 1.0f, 2.0f, 0, 10, 0x300, u"x", u"y", u"z", 3)},
         {QuestMsg(UI_MSG_QUEST_ADD, 7, 1.0f, 2.0f, 0, 10, 0x300)},
         0x101,
         7},
        {"0x50 for a quest held replaces its flags and takes its marker",
         {add7, QuestPlace(0x4d, 7, 8, 9, 1, 12)},
         {QuestAdd50(7, 0x20, u"n", 1)},
         {QuestMsg(UI_MSG_QUEST_ADD, 7, kQuestInf, kQuestInf, 0, 877, 0x20)},
         0x20,
         7},
        {"0x4c marks the quest described",
         {add7},
         {QuestDescribe(7, u"one", u"two")},
         {QuestMsg(UI_MSG_QUEST_DETAILS, 7, 1.0f, 2.0f, 0, 10, 0x101)},
         0x101,
         7},
        {"0x54 before the description changes and posts nothing", {add7}, {QuestRedescribe(7, u"late")}, {}, 0x100, 7},
        {"0x54 after the description replaces the second text",
         {add7, QuestDescribe(7, u"one", u"two")},
         {QuestRedescribe(7, u"three")},
         {QuestMsg(UI_MSG_QUEST_DETAILS, 7, 1.0f, 2.0f, 0, 10, 0x101)},
         0x101,
         7},
        {"0x4d places a marker",
         {add7},
         {QuestPlace(0x4d, 7, 30.0f, 40.0f, 2, 99)},
         {QuestMsg(UI_MSG_QUEST_MARKER, 7, 30.0f, 40.0f, 2, 99, 0x102)},
         0x102,
         7},
        {"0x51 moves the active quest and says so",
         {add7},
         {QuestPlace(0x51, 7, 30.0f, 40.0f, 2, 99)},
         {QuestMsg(UI_MSG_QUEST_ACTIVE_MOVED, 7, 30.0f, 40.0f, 2, 99, 0x100)},
         0x100,
         7},
        {"0x51 moves a quest that is not active silently",
         {add7, add8},
         {QuestPlace(0x51, 7, 30.0f, 40.0f, 2, 99)},
         {},
         0x100,
         8},
        {"0x53 makes a quest active",
         {add7, add8},
         {QuestPlace(0x53, 7, 30.0f, 40.0f, 2, 99)},
         {QuestMsg(UI_MSG_QUEST_ACTIVE_SET, 7, 30.0f, 40.0f, 2, 99, 0x100)},
         0x100,
         7},
        {"0x52 removes the active quest: none is active",
         {add8, add7},
         {QuestWords(0x52, {7})},
         {QuestIdMsg(UI_MSG_QUEST_REMOVED, 7)},
         0xdead,
         0},
        {"0x52 for a quest not held still announces it",
         {add7, add8},
         {QuestWords(0x52, {70})},
         {QuestIdMsg(UI_MSG_QUEST_REMOVED, 70)},
         0x100,
         8},
        {"0x4a reports a quest done and removes it",
         {add8, add7},
         {QuestWords(0x4a, {7})},
         {QuestIdMsg(UI_MSG_QUEST_REMOVED, 7)},
         0xdead,
         0},
        {"0x4e with three zeros posts an empty list",
         {add7},
         {QuestWords(0x4e, {0, 0, 0})},
         {{UI_MSG_QUEST_VALUES, {0, 0, 0}, {}}},
         0x100,
         7},
        {"0x4e posts one entry {4, a, c, b}",
         {add7},
         {QuestWords(0x4e, {1, 2, 0xFFFFFFFFu})},
         {{UI_MSG_QUEST_VALUES, {0, 1, 1, 4, 1, 0xFFFFFFFFu, 2}, {}}},
         0x100,
         7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuestScope s;
        ASSERT_EQ(DeliverQuest(c.before), 1);
        // Drops the broadcasts of the preparing messages, so the comparison sees those of the
        // tested message alone.
        s.TakeUi();
        ASSERT_EQ(DeliverQuest(c.records), 1);
        EXPECT_EQ(s.TakeUi(), c.posted);
        // Looked up only after the delivery, because the message may have removed the record.
        const ChCliQuestRecord *quest = s.Quest(7);
        EXPECT_EQ(quest ? quest->flags : 0xdeadu, c.flags7);
        EXPECT_EQ(s.Log().activeQuest, c.active);
        EXPECT_TRUE(s.TakeSent().empty()) << "server messages send nothing";
    }
}

// The model's text token: "-" is the empty text.
std::u16string QuestModelText(const std::string &token) {
    // The stream operator skips blanks and can never yield an empty token, so the model has to
    // write an empty text as a dash.
    return token == "-" ? std::u16string() : std::u16string(token.begin(), token.end());
}
std::string QuestModelToken(const char16_t *text) {
    std::string out;
    // Null and empty texts both come out as a dash, so a state line does not tell them apart.
    for (const char16_t *c = ChCliTextOrEmpty(text); *c; ++c)
        out += char(*c);
    return out.empty() ? "-" : out;
}

// The model's message line as the test server's record.
GamePeerRecord QuestModelRecord(std::istringstream &in, uint32_t code) {
    GamePeerRecord r(code);
    auto word = [&] {
        // Read through 64 bits and then cut to 32, so the whole unsigned range fits. A failed read
        // gives 0.
        uint64_t w = 0;
        in >> w;
        return uint32_t(w);
    };
    auto text = [&](uint32_t room) {
        std::string token;
        in >> token;
        r.Wstr(QuestModelText(token), room);
    };
    switch (code) {
    case 0x49:
        // Six words: quest, x, y, plane, map and flags. The model writes coordinates as bit
        // patterns, so they go in as plain words and not through F32.
        for (int i = 0; i < 6; ++i)
            r.U32(word());
        // The comma operator runs the calls from left to right, so the tokens are consumed in the
        // order they stand on the line.
        text(8), text(8), text(8);
        r.U32(word());
        break;
    case 0x50:
        // Chained calls are evaluated in order since C++17, so the quest is read before the flags.
        r.U32(word()).U32(word());
        text(8), text(8), text(8);
        r.U32(word());
        break;
    case 0x4c:
        r.U32(word()), text(128), text(128);
        break;
    case 0x54:
        r.U32(word()), text(128);
        break;
    case 0x4b: {
        // The line gives the number of words first; that sizes the list, and the loop then fills
        // it.
        std::vector<uint32_t> words(word());
        for (uint32_t &w : words)
            w = word();
        r.Array4(words, 64);
        break;
    }
    default:
        // The remaining messages consist of words alone, so the rest of the line is read to its
        // end.
        for (uint32_t w; in >> w;)
            r.U32(w);
        break;
    }
    return r;
}

std::string QuestModelState(const ChCliQuestLog &log) {
    std::ostringstream out;
    // The result is compared with the model's line character by character, so labels, blanks and
    // order have to match the Python script. Each list is preceded by its count, and coordinates
    // are written as bits.
    out << "s " << log.activeQuest << " D " << log.doneBits.count;
    for (uint32_t w : log.doneBits)
        out << " " << w;
    out << " Q " << log.quests.count;
    for (const ChCliQuestRecord &q : log.quests)
        out << " " << q.questId << " " << q.flags << " " << q.mapId << " " << QuestBits(q.marker.x) << " "
            << QuestBits(q.marker.y) << " " << q.marker.plane << " " << QuestModelToken(q.infoText1) << " "
            << QuestModelToken(q.infoText2) << " " << QuestModelToken(q.detailText) << " " << q.detailValue << " "
            << QuestModelToken(q.description1) << " " << QuestModelToken(q.description2);
    return out.str();
}

// Random message runs of a model written from the quest log's rules: each
// message's broadcasts and the log it leaves, dropped messages included.
TEST(ChCliQuestLog, RandomMessagesFollowThePythonModel) {
    TempDir dir;
    const std::string vectors = dir.Path() + "/quests.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Char/quest_log_model.py") + " " + vectors);
    // Checked before the file is opened, so a script that failed is reported with its output and
    // not as an empty run.
    ASSERT_EQ(run.status, 0) << run.output;
    // One scope serves the whole run, because each message acts on the log the earlier ones left.
    QuestScope s;
    std::ifstream file(vectors);
    std::string line, message;
    QuestUis expected;
    uint32_t messages = 0, failures = 0;
    // Stops after five failing steps: once the log has drifted from the model, later steps would
    // mostly repeat the same difference.
    while (std::getline(file, line) && failures < 5) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        // An "m" line is a message to deliver, the "u" lines after it are the broadcasts expected,
        // and an "s" line closes the step with the log's state.
        if (op == "m") {
            message = line;
            uint32_t code = 0;
            in >> code;
            // Messages that the log drops must also answer 1: a broken rule costs the message and
            // not the connection.
            ASSERT_EQ(DeliverQuest({QuestModelRecord(in, code)}), 1) << line;
            ++messages;
        } else if (op == "u") {
            QuestUi m{0, {}, {}};
            in >> m.code;
            for (uint32_t w; in >> w;)
                m.words.push_back(w);
            expected.push_back(m);
        } else {
            ASSERT_EQ(op, "s");
            // Kept in a variable because taking empties the list, and the result is needed both
            // for the check and for the failure count.
            const QuestUis posted = s.TakeUi();
            const std::string state = QuestModelState(s.Log());
            EXPECT_EQ(posted, expected) << message;
            EXPECT_EQ(state, line) << message;
            // The || joins both comparisons into one 0 or 1, so a step counts once even when
            // broadcasts and state both differ.
            failures += posted != expected || state != line;
            expected.clear();
        }
    }
    // Also catches a file that was cut short and a loop that stopped early.
    EXPECT_EQ(messages, 3000u);
}

TEST(ChCliQuestLog, DescriptionsAndMarkersReadBack) {
    QuestScope s;
    ASSERT_EQ(DeliverQuest({QuestAdd50(7, 0, u"i", 42)}), 1);
    // The preset text shows that a refused request leaves the caller's struct alone.
    ChCliQuestDescription d{u"untouched", nullptr, nullptr, 0};
    EXPECT_EQ(ChCliQuestGetDescription(7, &d), 0u) << "no description yet";
    EXPECT_EQ(std::u16string(d.description1), u"untouched");
    // The order matters: a 0x54 that arrives before the 0x4c would change nothing.
    ASSERT_EQ(DeliverQuest({QuestDescribe(7, u"first", u"second"), QuestRedescribe(7, u"third")}), 1);
    ASSERT_EQ(ChCliQuestGetDescription(7, &d), 1u);
    EXPECT_EQ(std::u16string(d.description1), u"first");
    EXPECT_EQ(std::u16string(d.description2), u"third");
    EXPECT_EQ(std::u16string(d.detail), u"");
    // The value comes from the message that added the quest, and the two descriptions have not
    // touched it.
    EXPECT_EQ(d.value, 42u);
    // A text at the layout's full room less one survives whole.
    const std::u16string longest(127, u'q');
    // 127 characters and the end mark fill the room of 128. The empty second text also replaces
    // "third", so a new description overwrites both.
    ASSERT_EQ(DeliverQuest({QuestDescribe(7, longest, u"")}), 1);
    ASSERT_EQ(ChCliQuestGetDescription(7, &d), 1u);
    EXPECT_EQ(std::u16string(d.description1), longest);
    EXPECT_EQ(std::u16string(d.description2), u"");
}

TEST(ChCliQuestLog, DoneBitsGrowBySetAndAreReplacedWhole) {
    QuestScope s;
    // Quest 70 is bit 6 of word 2, since 70 = 2 * 32 + 6, so the set grows to three words. The
    // quest was never held, yet it is marked done and its removal is announced.
    ASSERT_EQ(DeliverQuest({QuestWords(0x4a, {70})}), 1);
    const CBitArray *done = ChCliGetQuestDoneBits();
    ASSERT_EQ(done->count, 3u);
    EXPECT_EQ(done->data[0], 0u);
    EXPECT_EQ(done->data[1], 0u);
    EXPECT_EQ(done->data[2], 1u << 6);
    EXPECT_EQ(s.TakeUi(), (QuestUis{QuestIdMsg(UI_MSG_QUEST_REMOVED, 70)}));

    // 0x4b replaces the set; trailing zero words go; nothing is posted.
    GamePeerRecord assign(0x4b);
    // Four words arrive and two are kept: 0x80000000 is the last that is not zero.
    assign.Array4({0x5, 0x80000000u, 0, 0}, 64);
    ASSERT_EQ(DeliverQuest({assign}), 1);
    // Read through the pointer fetched at the start, so a new set has to fill the same array
    // object.
    ASSERT_EQ(done->count, 2u);
    EXPECT_EQ(done->data[0], 0x5u);
    EXPECT_EQ(done->data[1], 0x80000000u);
    GamePeerRecord none(0x4b);
    none.Array4({}, 64);
    ASSERT_EQ(DeliverQuest({none}), 1);
    EXPECT_EQ(done->count, 0u);
    EXPECT_TRUE(s.TakeUi().empty());

    // Leaving a map (the reset) empties the log but keeps the done bits.
    ASSERT_EQ(DeliverQuest({QuestWords(0x4a, {33}), QuestAdd49(1, 0, 0, 0, 0, 0, u"", u"", u"", 0)}), 1);
    ChCliReset();
    EXPECT_EQ(s.Log().quests.count, 0u);
    EXPECT_EQ(s.Log().activeQuest, 0u);
    // Quest 33 is bit 1 of word 1. It survives the reset, which has just emptied the quests and
    // the active id.
    EXPECT_EQ(ChCliBitSetTest(done, 33), 1u);
}

// Messages that break the quest log's rules are dropped whole: logged with
// the handler's name, nothing posted, the log as it was; the connection
// stays and the next message is handled.
TEST(ChCliQuestLog, MessagesForQuestsNotHeldAreDropped) {
    struct Case {
        const char *what;
        GamePeerRecord record;
        const char *handler;
    };
    // The two last rows carry 0x3 and 0x1. Both contain bit 0, the mark a description leaves, and
    // an add with it is refused even for quest 7, which is held.
    const Case cases[] = {
        {"description of an unknown quest", QuestDescribe(70, u"a", u"b"), "ChCliOnMsg4c"},
        {"second description of an unknown quest", QuestRedescribe(70, u"a"), "ChCliOnMsg54"},
        {"marker of an unknown quest", QuestPlace(0x4d, 70, 1, 2, 0, 3), "ChCliOnMsg4d"},
        {"move of an unknown quest", QuestPlace(0x51, 70, 1, 2, 0, 3), "ChCliOnMsg51"},
        {"activation of an unknown quest", QuestPlace(0x53, 70, 1, 2, 0, 3), "ChCliOnMsg53"},
        {"an add claiming a description", QuestAdd50(70, 0x3, u"a", 1), "ChCliOnMsg50"},
        {"an add claiming a description for a quest held", QuestAdd50(7, 0x1, u"a", 1), "ChCliOnMsg50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuestScope s;
        // Quest 7 is there to be found unchanged, and quest 8 to be removed by the message that
        // follows the dropped one.
        ASSERT_EQ(DeliverQuest({QuestAdd49(7, 1, 2, 0, 10, 0x100, u"x", u"", u"", 3),
                                QuestAdd49(8, 0, 0, 0, 0, 0, u"", u"", u"", 0)}),
                  1);
        s.TakeUi();
        LogCapture log;
        // Both records travel in one delivery, so the second is handled only if the dropped one
        // was still consumed at its full length.
        ASSERT_EQ(DeliverQuest({c.record, QuestWords(0x52, {8})}), 1) << "the connection stays";
        EXPECT_NE(log.Take().find(c.handler), std::string::npos);
        EXPECT_EQ(s.TakeUi(), (QuestUis{QuestIdMsg(UI_MSG_QUEST_REMOVED, 8)})) << "the next message alone";
        ASSERT_EQ(s.Log().quests.count, 1u);
        const ChCliQuestRecord *quest = s.Quest(7);
        ASSERT_NE(quest, nullptr);
        EXPECT_EQ(quest->flags, 0x100u);
        EXPECT_EQ(quest->mapId, 10u);
        EXPECT_EQ(quest->marker.x, 1.0f);
        EXPECT_EQ(std::u16string(ChCliTextOrEmpty(quest->infoText1)), u"x");
        EXPECT_EQ(std::u16string(ChCliTextOrEmpty(quest->description2)), u"");
        EXPECT_EQ(s.Log().activeQuest, 0u) << "quest 8, active, went";
    }
}

TEST(ChCliQuestLog, FarQuestIdsDoNotGrowTheDoneSet) {
    QuestScope s;
    // As a bit number this id would need 134,217,728 words, half a gibibyte, so the done set has
    // to refuse it instead of growing.
    ASSERT_EQ(DeliverQuest({QuestAdd49(0xFFFFFFF0u, 0, 0, 0, 0, 0, u"", u"", u"", 0)}), 1);
    s.TakeUi();
    LogCapture log;
    ASSERT_EQ(DeliverQuest({QuestWords(0x4a, {0xFFFFFFF0u})}), 1);
    EXPECT_NE(log.Take().find("ChCliOnMsg4a"), std::string::npos);
    EXPECT_EQ(ChCliGetQuestDoneBits()->count, 0u);
    EXPECT_EQ(s.Log().quests.count, 0u) << "the quest still leaves the log";
    EXPECT_EQ(s.TakeUi(), (QuestUis{QuestIdMsg(UI_MSG_QUEST_REMOVED, 0xFFFFFFF0u)}));
    // A done set longer than the message allows, handed in directly.
    std::vector<uint32_t> words(65, 1);
    // The layout has room for 64 words, so the handler is called directly with a length of 65 * 4
    // = 260 bytes. The set stays empty.
    ChCliOnMsg4b(65 * 4, words.data());
    EXPECT_EQ(ChCliGetQuestDoneBits()->count, 0u);
}

TEST(ChCliQuestActive, WithoutAnActiveQuestTheAnswerIsNone) {
    struct Case {
        const char *what;
        std::vector<GamePeerRecord> records;
        bool clear;
    };
    const Case cases[] = {
        {"an empty log", {}, false},
        {"the active quest removed", {QuestAdd49(4, 1, 1, 0, 3, 0, u"", u"", u"", 0), QuestWords(0x52, {4})}, false},
        {"the player cleared it", {QuestAdd49(4, 1, 1, 0, 3, 0, u"", u"", u"", 0)}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuestScope s;
        ASSERT_EQ(DeliverQuest(c.records), 1);
        // Clearing stores 0xFFFFFFFF as the active id where a removal leaves 0, yet both must give
        // the same answer below.
        if (c.clear)
            ChCliQuestClearActive();
        uint32_t id = 5, map = 5;
        // All the outputs start with other values, so the ones checked below must have been
        // written although the answer is 0.
        AgentPosition where{1, 1, 1, 1};
        EXPECT_EQ(ChCliQuestGetActive(&id, &where, &map), 0u);
        EXPECT_EQ(id, 0u);
        EXPECT_TRUE(std::isinf(where.x) && std::isinf(where.y) && where.x > 0 && where.y > 0);
        EXPECT_EQ(where.plane, 0u);
        EXPECT_EQ(where.trapezoid, 0u);
        EXPECT_EQ(map, 877u);
    }
}

TEST(ChCliQuestActive, ChoicesGoToTheServer) {
    QuestScope s;
    // The two ways of adding give one quest without a marker, 3, and one with, 7, which are the
    // two paths through choosing a quest.
    ASSERT_EQ(DeliverQuest({QuestAdd50(3, 0x8, u"", 0), QuestAdd49(7, 6.0f, 7.0f, 1, 20, 0x40, u"", u"", u"", 0)}), 1);
    s.TakeUi();

    // Without a marker only the server hears of it.
    ChCliQuestSetActive(3);
    EXPECT_EQ(s.Log().activeQuest, 3u);
    EXPECT_TRUE(s.TakeUi().empty());
    // The second word of message 22 is 1 for the quest without a marker and 0 for the one with it.
    EXPECT_EQ(s.TakeSent(), (std::vector<QuestSent>{{22, {3, 1}}}));
    // With one the windows move to it first.
    ChCliQuestSetActive(7);
    EXPECT_EQ(s.TakeUi(), (QuestUis{QuestMsg(UI_MSG_QUEST_ACTIVE_MOVED, 7, 6.0f, 7.0f, 1, 20, 0x40)}));
    EXPECT_EQ(s.TakeSent(), (std::vector<QuestSent>{{22, {7, 0}}}));

    // Clearing twice sends twice.
    ChCliQuestClearActive();
    ChCliQuestClearActive();
    // Not 0 but all bits set, so a cleared choice differs from a log that never had an active
    // quest.
    EXPECT_EQ(s.Log().activeQuest, 0xFFFFFFFFu);
    EXPECT_EQ(s.TakeUi(), (QuestUis{QuestBare(UI_MSG_QUEST_ACTIVE_CLEARED), QuestBare(UI_MSG_QUEST_ACTIVE_CLEARED)}));
    EXPECT_EQ(s.TakeSent(), (std::vector<QuestSent>{{20, {}}, {20, {}}}));
    // The server removing the cleared id, which no quest holds, still
    // announces it and leaves no active quest.
    ASSERT_EQ(DeliverQuest({QuestWords(0x52, {0xFFFFFFFFu})}), 1);
    EXPECT_EQ(s.TakeUi(), (QuestUis{QuestIdMsg(UI_MSG_QUEST_REMOVED, 0xFFFFFFFFu)}));
    EXPECT_EQ(s.Log().activeQuest, 0u);

    // Both only send: the windows hear nothing until the server answers.
    ChCliQuestSendAbandon(7);
    ChCliQuestSendChallenge(3);
    EXPECT_EQ(s.TakeSent(), (std::vector<QuestSent>{{18, {7}}, {19, {3}}}));
    EXPECT_TRUE(s.TakeUi().empty());

    // The windows ask only for quests that exist.
    ChCliQuestInfo info{};
    ChCliQuestDescription description{};
    EXPECT_ASSERTS(ChCliQuestGetInfo(70, &info));
    EXPECT_ASSERTS(ChCliQuestGetDescription(70, &description));
    EXPECT_ASSERTS(ChCliQuestSetActive(70));
    // The refused choice of quest 70 stopped before its message went out.
    EXPECT_TRUE(s.TakeSent().empty());
}

// ---------------------------------------------------------------------------
// Damage list and objectives
// ---------------------------------------------------------------------------
GamePeerRecord QuestDamage(const std::u16string &text, uint32_t value) {
    GamePeerRecord r(0xba);
    r.Wstr(text, 128).U32(value);
    return r;
}
GamePeerRecord QuestObjective(uint32_t id, uint32_t flags, const std::u16string &text) {
    GamePeerRecord r(0xbc);
    r.U32(id).U32(flags).Wstr(text, 128);
    return r;
}
GamePeerRecord QuestObjectiveText(uint32_t id, const std::u16string &text) {
    GamePeerRecord r(0xbe);
    r.U32(id).Wstr(text, 128);
    return r;
}

std::vector<uint32_t> QuestObjectiveIds() {
    std::vector<uint32_t> ids;
    uint32_t cursor = 0;
    // Like the quests, objectives end with all bits set.
    for (uint32_t id; (id = ChCliObjectiveEnum(&cursor)) != 0xFFFFFFFFu;)
        ids.push_back(id);
    return ids;
}

TEST(ChCliDamageList, LinesArriveInOrderAndClearToNothing) {
    QuestScope s;
    // The middle line has an empty text and the largest value, and it is kept and announced like
    // the others.
    ASSERT_EQ(DeliverQuest({QuestDamage(u"Vendral", 12), QuestDamage(u"", 0xFFFFFFFFu), QuestDamage(u"Tolvaric", 3)}),
              1);
    EXPECT_EQ(s.TakeUi(), (QuestUis{{UI_MSG_DAMAGE_LINE, {12}, u"Vendral"},
                                    {UI_MSG_DAMAGE_LINE, {0xFFFFFFFFu}, u""},
                                    {UI_MSG_DAMAGE_LINE, {3}, u"Tolvaric"}}));
    // A reference to the context's own array, so the checks below see what the later messages do
    // to it.
    const CArray<ChCliDamageEntry> &damage = s.context->damage;
    ASSERT_EQ(damage.count, 3u);
    EXPECT_EQ(std::u16string(damage[2].text), u"Tolvaric");
    EXPECT_EQ(damage[1].value, 0xFFFFFFFFu);

    ASSERT_EQ(DeliverQuest({QuestWords(0xbb, {})}), 1);
    EXPECT_EQ(s.TakeUi(), (QuestUis{QuestBare(UI_MSG_DAMAGE_CLEARED)}));
    EXPECT_EQ(damage.count, 0u);
    // Clearing gives the storage back and does not just set the count to 0. The line added
    // afterwards has to start from a null array.
    EXPECT_EQ(damage.capacity, 0u);
    EXPECT_EQ(damage.data, nullptr);
    ASSERT_EQ(DeliverQuest({QuestDamage(u"again", 1)}), 1);
    ASSERT_EQ(damage.count, 1u);
    EXPECT_EQ(std::u16string(damage[0].text), u"again");
}

TEST(ChCliObjectives, MessagesKeepTheTableAndAnnounceChanges) {
    struct Case {
        const char *what;
        std::vector<GamePeerRecord> records;
        QuestUis posted;
        std::vector<uint32_t> ids;
        uint32_t flags5;  // objective 5's flags afterwards
        std::u16string text5;
    };
    // Flag 4 is set from the start, so the done message must add its bit: 4 | 2 = 6.
    const GamePeerRecord add5 = QuestObjective(5, 0x4, u"five");
    // A second message for an objective already held is ignored altogether, flags and text, and
    // posts nothing. Quests differ: adding one again is announced again.
    const Case cases[] = {
        {"two objectives, sorted by id",
         {add5, QuestObjective(2, 0, u"two")},
         {{UI_MSG_OBJECTIVE_ADDED, {5, 4}, u"five"}, {UI_MSG_OBJECTIVE_ADDED, {2, 0}, u"two"}},
         {2, 5},
         4,
         u"five"},
        {"the same id twice keeps the first and posts once",
         {add5, QuestObjective(5, 0x1, u"other")},
         {{UI_MSG_OBJECTIVE_ADDED, {5, 4}, u"five"}},
         {5},
         4,
         u"five"},
        {"done sets bit 1",
         {add5, QuestWords(0xbd, {5})},
         {{UI_MSG_OBJECTIVE_ADDED, {5, 4}, u"five"}, QuestIdMsg(UI_MSG_OBJECTIVE_DONE, 5)},
         {5},
         6,
         u"five"},
        {"done for an unknown id posts nothing",
         {add5, QuestWords(0xbd, {6})},
         {{UI_MSG_OBJECTIVE_ADDED, {5, 4}, u"five"}},
         {5},
         4,
         u"five"},
        {"a new text",
         {add5, QuestObjectiveText(5, u"neu")},
         {{UI_MSG_OBJECTIVE_ADDED, {5, 4}, u"five"}, QuestIdMsg(UI_MSG_OBJECTIVE_TEXT, 5)},
         {5},
         4,
         u"neu"},
        {"a new text for an unknown id posts nothing",
         {add5, QuestObjectiveText(6, u"neu")},
         {{UI_MSG_OBJECTIVE_ADDED, {5, 4}, u"five"}},
         {5},
         4,
         u"five"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuestScope s;
        ASSERT_EQ(DeliverQuest(c.records), 1);
        EXPECT_EQ(s.TakeUi(), c.posted);
        EXPECT_EQ(QuestObjectiveIds(), c.ids);
        ChCliObjectiveInfo info{};
        ChCliObjectiveGet(5, &info);
        EXPECT_EQ(info.flags, c.flags5);
        EXPECT_EQ(std::u16string(info.text), c.text5);
    }
    // A new scope without objectives: asking for one that is missing is the caller's mistake and
    // asserts, while a message naming one is passed over.
    QuestScope s;
    ChCliObjectiveInfo info{};
    EXPECT_ASSERTS(ChCliObjectiveGet(5, &info));
}

TEST(ChCliObjectives, ReportingStartEmptiesBothLists) {
    // Run with empty lists too, because the message must also cope with arrays that never had
    // storage.
    for (bool filled : {true, false}) {
        SCOPED_TRACE(filled ? "filled lists" : "empty lists");
        QuestScope s;
        if (filled) {
            ASSERT_EQ(DeliverQuest({QuestDamage(u"d", 1), QuestObjective(5, 0, u"o"), QuestObjective(1, 0, u"p")}), 1);
        }
        // Finite values first, so that the infinities at the end can only come from the message.
        s.context->lastStopPosition[0] = 3.0f;
        s.context->lastStopPosition[1] = 4.0f;
        s.TakeUi();
        ASSERT_EQ(DeliverQuest({QuestWords(0xac, {})}), 1);
        EXPECT_EQ(s.TakeUi(), (QuestUis{QuestBare(UI_MSG_AGENT_INIT_REPORTING)}));
        EXPECT_EQ(s.context->damage.count, 0u);
        EXPECT_EQ(s.context->damage.data, nullptr);
        EXPECT_TRUE(QuestObjectiveIds().empty());
        EXPECT_EQ(s.context->objectives.data, nullptr);
        EXPECT_TRUE(std::isinf(s.context->lastStopPosition[0]) && std::isinf(s.context->lastStopPosition[1]));
    }
}

TEST(ChCliObjectives, AvailableAgentsAndAgentValuesEnumerate) {
    QuestScope s;
    uint32_t cursor = 0;
    EXPECT_EQ(ChCliAvailableEnum(&cursor), 0u);
    for (AgentId id : {4u, 9u, 12u})
        ArrayPush(&s.context->availableAgents, id);
    std::vector<uint32_t> ids;
    // The cursor is still the one from the empty call. All three ids are found, so that call did
    // not move it.
    for (uint32_t id; (id = ChCliAvailableEnum(&cursor)) != 0;)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{4, 9, 12}));
    EXPECT_EQ(ChCliAvailableEnum(&cursor), 0u) << "stays at the end";

    // Stored as 7 before 3, so the find cannot rely on sorted ids. An agent without an entry
    // answers 0, which is also what a stored 0 would give.
    ArrayPush(&s.context->agentValues, ChCliAgentValue{7, 70});
    ArrayPush(&s.context->agentValues, ChCliAgentValue{3, 30});
    EXPECT_EQ(ChCliAgentValueFind(3), 30u);
    EXPECT_EQ(ChCliAgentValueFind(7), 70u);
    EXPECT_EQ(ChCliAgentValueFind(8), 0u);
}

}  // namespace
