// The chat edit line: the command-name parser, whisper partners, the
// completion list from partners, party, friends and guild, history and
// drafts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtInt.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Party/PyCliApi.h"
#include "Text/TextApi.h"
#include "TestSupport/PlainContext.h"

namespace {

// Tests the chat edit line against a fake world. The functions in kEditFake work on the EditRec
// that g_editRec points to, and EditScope ties one record to the module's life: it installs the
// fake, starts the module and undoes both. A test fills the record or the friend list, acts
// through the CtChat calls, then compares the completions in their encoded form or counts the
// announced changes. The parser test needs none of this and works on plain buffers.
struct EditRec {
    std::u16string own;
    std::vector<PartyPlayer> party;
    uint32_t ownNumber = 1;
    std::vector<std::u16string> playerNames;  // by player number
    std::vector<std::pair<std::u16string, uint32_t>> guild;
    uint32_t changes = 0;  // UI_MSG_CHAT_NAMES_CHANGED posts
    uint32_t listening = 0;
};
// The fake's lambdas capture nothing and reach the record through this pointer without a null
// check. It is set only while an EditScope lives, so there can be one scope at a time.
EditRec *g_editRec = nullptr;

const CtChatEditWorld kEditFake = {
    .listen = [](uint32_t on) { g_editRec->listening = on; },
    .ownName =
        [](char16_t *out, uint32_t chars) {
            // Cut to leave room for the terminator, so chars must be at least 1: at 0 the
            // subtraction wraps and nothing is cut.
            const std::u16string s = g_editRec->own.substr(0, chars - 1);
            std::copy(s.begin(), s.end(), out);
            out[s.size()] = 0;
        },
    .partyPlayerCount = [] { return uint32_t(g_editRec->party.size()); },
    .partyPlayer = [](uint32_t i) -> const PartyPlayer * { return &g_editRec->party.at(i); },
    .ownPlayerNumber = [] { return g_editRec->ownNumber; },
    .playerName = [](uint32_t n) -> const char16_t * {
        return n < g_editRec->playerNames.size() ? g_editRec->playerNames[n].c_str() : nullptr;
    },
    .guildNextMember = [](uint32_t *cursor, uint32_t *status) -> const char16_t * {
        if (*cursor >= g_editRec->guild.size())
            return nullptr;
        // The cursor is the index of the next member and moves on before the name is returned.
        // Past the end the walk yields null and leaves status untouched.
        const auto &m = g_editRec->guild[(*cursor)++];
        *status = m.second;
        return m.first.c_str();
    },
    .postUi =
        [](uint32_t code, uintptr_t value) {
            EXPECT_EQ(code, UI_MSG_CHAT_NAMES_CHANGED);
            EXPECT_NE(value, 0u);
            ++g_editRec->changes;
        },
};

class EditScope {
    PlainContextScope m_context;  // the text buffers' context, first in and last out

public:
    EditScope() {
        g_editRec = &rec;
        CtChatEditSetWorldForTest(&kEditFake);
        CtChatEditInit();
        CtChatEditEnable();
    }
    ~EditScope() {
        // Shutdown switches listening off through the world, so the fake and the record must still
        // be in place. Some tests have already shut down or disabled the module, so both calls
        // must bear repeating.
        CtChatEditShutdown();
        CtChatEditDisable();
        // The friend list lives outside the scope; friends left in it would show up in the next
        // test's completions.
        FriendClear();
        CtChatEditSetWorldForTest(nullptr);
        g_editRec = nullptr;
    }
    EditRec rec;
};

// The completion list split at its terminators.
std::vector<std::u16string> Completions() {
    CArray<char16_t> list;
    CtChatGetCompletions(&list);
    std::vector<std::u16string> entries;
    // The count covers the terminators: for the entries "ab" and "c" it is 5, and the offset goes
    // 0, 3, 5.
    for (uint32_t at = 0; at < list.count;) {
        entries.emplace_back(list.data + at);
        at += uint32_t(entries.back().size()) + 1;
    }
    return entries;
}

std::u16string Encoded(const std::u16string &name) {
    return TextEncodeIdParams(kCtCompletionTextId, {{7, name.c_str()}});
}

std::vector<std::u16string> EncodedAll(std::initializer_list<const char16_t *> names) {
    std::vector<std::u16string> out;
    for (const char16_t *n : names)
        out.push_back(Encoded(n));
    return out;
}

std::u16string Parse(const char16_t *line, uint32_t maxChars, uint32_t *stop) {
    std::vector<char16_t> out(maxChars, u'#');
    *stop = CtParseCommandName(out.data(), line, maxChars);
    return out.data();
}

}  // namespace

// The room includes the terminator, so 4 leaves 3 characters. The result is the bracket that ended
// the name, 1 when the room ran out, or 0 at the line's end. A bracket ends the name only at the
// start of a word, so abc(def) passes whole.
TEST(ChatEdit, CommandNameStopsAtABracketWordOrTheRoom) {
    struct Case {
        const char16_t *line;
        uint32_t maxChars;
        std::u16string out;
        uint32_t stop;
    } cases[] = {
        {u"  Anna Smith [Guild]", 64, u"  Anna Smith", u'['},
        {u"abc(def)", 64, u"abc(def)", 0},
        {u"hello", 4, u"hel", 1},
        {u"abc", 4, u"abc", 1},  // the room is full even at the line's end
        {u"abc", 5, u"abc", 0},
        {u"Mira (away)", 64, u"Mira", u'('},
        {u"(x", 64, u"", u'('},
        {u"", 64, u"", 0},
        {u" \t\r\n", 64, u"", 0},  // white space alone is not copied
        {u"a\tb\vc [d", 64, u"a\tb\vc", u'['},
        {u"Anna   Smith", 8, u"Anna   ", 1},  // a word's leading blanks count towards the room
        {u"x", 1, u"", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
        uint32_t stop = 99;
        EXPECT_EQ(Parse(c.line, c.maxChars, &stop), c.out);
        EXPECT_EQ(stop, c.stop);
    }
}

TEST(ChatEdit, PartnersKeepTheEightMostRecent) {
    EditScope scope;
    EXPECT_EQ(CtChatGetLastName(), nullptr);
    const char16_t *names[] = {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6", u"p7", u"p8", u"p9"};
    for (const char16_t *n : names)
        CtChatRememberName(n);
    // The ninth replaced the least recent (p1).
    EXPECT_EQ(Completions(), EncodedAll({u"p9", u"p8", u"p7", u"p6", u"p5", u"p4", u"p3", u"p2"}));
    const uint32_t changes = scope.rec.changes;
    // A known name moves to the front without a rebuild; the first 20
    // characters decide.
    CtChatRememberName(u"p5");
    EXPECT_EQ(std::u16string(CtChatGetLastName()), u"p5");
    EXPECT_EQ(scope.rec.changes, changes);
    CtChatRememberName(u"ABCDEFGHIJKLMNOPQRST-one");
    CtChatRememberName(u"ABCDEFGHIJKLMNOPQRST-two");
    // Both names share their first 20 characters, so the second counts as known and the stored
    // spelling stays.
    EXPECT_EQ(std::u16string(CtChatGetLastName()), u"ABCDEFGHIJKLMNOPQRST-one");
    // While disabled nothing is remembered and the list stays.
    const std::vector<std::u16string> before = Completions();
    CtChatEditDisable();
    CtChatRememberName(u"late");
    CtChatNamesRefresh();
    EXPECT_EQ(std::u16string(CtChatGetLastName()), u"ABCDEFGHIJKLMNOPQRST-one");
    EXPECT_EQ(Completions(), before);
}

TEST(ChatEdit, CompletionsComeFromPartnersPartyFriendsAndGuild) {
    EditScope scope;
    EditRec &r = scope.rec;
    // The player's own name turns up as a partner, a friend and a guild member and, by number, in
    // the party; none of these may reach the list.
    r.own = u"Me";
    r.ownNumber = 2;
    r.playerNames = {u"", u"Anna Smith [Guild]", u"Me", u"Quiet"};
    r.party = {{1, 0, 1}, {2, 0, 1}, {3, 0, 2}};  // 3's bit 0 is clear; 2 is the player
    r.guild = {{u"Gil", 1}, {u"Off", 0}, {u"Me", 1}};
    FriendAddLocal(1, 1, u"vendral", u"Vendral");
    FriendAddLocal(1, 0, u"tolvaric", u"Tolvaric");  // offline
    FriendAddLocal(3, 2, u"me", u"Me");
    CtChatRememberName(u"Me");
    CtChatRememberName(u"Wren");
    // Remembering Wren, a new name, already rebuilt the list from the party, friends and guild set
    // above, so the refresh below finds nothing new.
    const uint32_t changes = r.changes;
    CtChatNamesRefresh();
    EXPECT_EQ(Completions(), EncodedAll({u"Wren", u"Anna Smith", u"Vendral", u"Gil"}));
    EXPECT_EQ(r.changes, changes) << "an unchanged list is not announced again";
    r.guild.clear();
    CtChatNamesRefresh();
    EXPECT_EQ(Completions(), EncodedAll({u"Wren", u"Anna Smith", u"Vendral"}));
    EXPECT_EQ(r.changes, changes + 1);
    // Shutdown forgets the partners; the completions follow.
    CtChatEditShutdown();
    EXPECT_EQ(r.listening, 0u);
    EXPECT_EQ(Completions(), EncodedAll({u"Anna Smith", u"Vendral"}));
}

TEST(ChatEdit, HistoryBrowsesFromTheNewestLine) {
    EditScope scope;
    EXPECT_EQ(CtChatHistoryPrev(), nullptr);
    for (const char16_t *line : {u"one", u"two", u"two", u"three"})
        CtChatHistoryAdd(line);
    const auto text = [](const char16_t *s) { return s ? std::u16string(s) : u"(none)"; };
    EXPECT_EQ(text(CtChatHistoryPrev()), u"three");
    EXPECT_EQ(text(CtChatHistoryPrev()), u"two");
    EXPECT_EQ(text(CtChatHistoryPrev()), u"one") << "a repeated line is kept once";
    EXPECT_EQ(text(CtChatHistoryPrev()), u"(none)");
    // The failed step back stayed on "one", so a step forward gives "two". Stepping past "three"
    // gives null, and the next step back returns to "three".
    EXPECT_EQ(text(CtChatHistoryNext()), u"two");
    EXPECT_EQ(text(CtChatHistoryNext()), u"three");
    EXPECT_EQ(text(CtChatHistoryNext()), u"(none)");
    EXPECT_EQ(text(CtChatHistoryPrev()), u"three");
    // Browsing stands on "three" here; without the reset the next step back would give "two".
    CtChatHistoryReset();
    EXPECT_EQ(text(CtChatHistoryPrev()), u"three");
    // Fifty lines at most: the oldest go.
    for (int i = 0; i < 60; ++i)
        CtChatHistoryAdd((u"line" + std::u16string(1, char16_t(u'A' + i))).c_str());
    // The 60 lines all differ, so none is dropped as a repeat. With 50 kept, the oldest has index
    // 10, 'A' + 10 = 'K'. Nothing here resets browsing, so adding a line must itself restart it
    // for the count to come out full.
    const char16_t *oldest = nullptr;
    uint32_t n = 0;
    while (const char16_t *l = CtChatHistoryPrev()) {
        oldest = l;
        ++n;
    }
    EXPECT_EQ(n, kCtHistoryLines);
    EXPECT_EQ(text(oldest), u"line" + std::u16string(1, char16_t(u'A' + 10)));
}

TEST(ChatEdit, DraftsKeepTextAndValue) {
    EditScope scope;
    CArray<char16_t> out;
    uint32_t value = 7;
    EXPECT_EQ(CtChatGetDraftA(&out, &value), 0u);
    EXPECT_EQ(std::u16string(out.data), u"");
    CtChatSetDraftA(u"to the gate", 3);
    CtChatSetDraftB(u"/w Vendral", 9);
    // The number given to the setter comes back twice, as the result and through value. Setting
    // draft B in between must not disturb draft A.
    EXPECT_EQ(CtChatGetDraftA(&out, &value), 3u);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(std::u16string(out.data), u"to the gate");
    EXPECT_EQ(CtChatGetDraftB(&out, &value), 9u);
    EXPECT_EQ(std::u16string(out.data), u"/w Vendral");
    // A second init, with no shutdown before it, empties the drafts.
    CtChatEditInit();
    EXPECT_EQ(CtChatGetDraftB(&out, &value), 0u);
    EXPECT_EQ(std::u16string(out.data), u"");
}
