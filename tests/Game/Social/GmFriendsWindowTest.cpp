// The friends window on the product's skins, headless, over the landed
// friend table fed with the auth server's friend notifications (38 answers
// and list records, 40 values, 44 statuses): the sections the entries fall
// in and move between, the add boxes with their limits and answers, the
// collapsed sections kept for the run, double clicks per section, the own
// status list and the reconnect panel without the account connection. The
// table's requests to the auth server are read through its seam.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Friend/FriendInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Client/Mission/MsCliInt.h"
#include "Game/Hud/GmCharActionApi.h"
#include "Game/Social/GmSocialApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace friends_window_test {

// What the window and the table sent out during one test, plus the connection state the window is
// told. It starts at 1, so the list shows unless a test says otherwise.
struct Sent {
    std::vector<std::u16string> adds;     // "display|key|type"
    std::vector<std::u16string> changes;  // "key|type"
    std::vector<uint32_t> statuses;
    std::vector<std::u16string> whispers;
    uint32_t connected = 1;
};
// Points at the running test's record and is null between tests. The callbacks are plain functions
// and captureless lambdas, so they have no other way to it.
Sent *g_sent = nullptr;

std::u16string Number(uint32_t n) {
    std::u16string out;
    for (char c : std::to_string(n))
        out += char16_t(c);
    return out;
}

// Unlike a seam that only records, the last entry passes the table's messages on to the frames. A
// notification fed to the table therefore updates an open window, and the tests can check the
// frames straight after it.
const FriendWorld kWorld = {
    [](uint32_t) {},
    [](const char16_t *display, const char16_t *key, uint32_t type) {
        g_sent->adds.push_back(std::u16string(display) + u"|" + key + u"|" + Number(type));
    },
    [](const char16_t *key, uint32_t type) { g_sent->changes.push_back(std::u16string(key) + u"|" + Number(type)); },
    [](uint32_t status) { g_sent->statuses.push_back(status); },
    [](uint32_t, const char16_t *) {},
    // The table's UI messages reach the frames as the program sends them.
    [](uint32_t code, const uintptr_t *words) { FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr); },
};

// The parameter block is a local, so its address is good only while FrCreate runs.
void CreateAction(HFrame parent, uint32_t childId, uint32_t mask, const char16_t *name) {
    const GmCharActionParam param{mask, name};
    FrCreate(parent, 0, childId, GmCharActionProc, reinterpret_cast<uintptr_t>(&param), nullptr);
}
// The connection is read from the record at each call, so a test can change it before opening the
// window.
const FriendsWindowServices kServices = {CreateAction, [] { return g_sent->connected; }};

// Records the name carried by a whisper message, skipping a null one, then hands every message on
// to the default handler.
uintptr_t ListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_CHAT_WHISPER && g_sent)
        if (const char16_t *name = UiArg<UI_MSG_CHAT_WHISPER>(value))
            g_sent->whispers.emplace_back(name);
    return FrDefProc(msg, value, out);
}

// Writes a name as a field of fixed width: the buffer starts zeroed, so the units behind a short
// name are zero. The offset is in bytes and the vector must already be long enough.
void PutName(std::vector<uint8_t> &bytes, size_t at, const char16_t *name) {
    char16_t field[kFriendNameChars] = {};
    StrCopyW(field, name, kFriendNameChars);
    std::memcpy(bytes.data() + at, field, sizeof field);
}
// Copied bytewise, so the offset needs no alignment; the word goes in with the machine's own byte
// order.
void PutWord(std::vector<uint8_t> &bytes, size_t at, uint32_t word) {
    std::memcpy(bytes.data() + at, &word, 4);
}

class FriendsWindowTest : public UiSkinFixture {
protected:
    // A name field in bytes: two for each UTF-16 unit.
    static constexpr uint32_t kNameBytes = kFriendNameChars * 2;

    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure())
            return;
        g_sent = &sent;
        // The initialiser of a local static runs once, so the modules are registered a single time
        // however many tests use the fixture.
        static const bool registered = (MsCliModuleRegister(), ChCliModuleRegister(), true);
        (void)registered;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        // The override points into the fixture itself, so TearDown has to reset it before the
        // fixture goes away.
        ChCliGetContext()->ownNameOverride = ownName;
        FriendSetWorldForTest(&kWorld);
        FriendClear();
        FriendsWindowSetServices(&kServices);
        // A frame of its own, outside the window's tree, that registers for the whisper message
        // and so sees what a double click sends.
        listener = FrCreate(0, 0, 90, ListenerProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_CHAT_WHISPER);
        parent = MakeParent();
    }
    // Frames go first: a test may end with its window still open under the parent, and the window
    // uses the services, the table and the context that are taken away below.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        if (listener)
            FrDestroy(listener);
        Frame();
        // The expanded set lives for the program run: every test starts
        // with all sections open.
        for (uint32_t s = 0; s < kFriendsSectionCount; ++s)
            FriendsSetSectionExpanded(s, true);
        FriendsWindowSetServices(nullptr);
        FriendClear();
        FriendSetWorldForTest(nullptr);
        ChCliGetContext()->ownNameOverride = nullptr;
        PropSetContext(nullptr);
        PropContextDestroy(context);
        g_sent = nullptr;
        UiSkinFixture::TearDown();
    }

    // Notification 38: a list record or an answer.
    static void Answer(uint32_t result, uint32_t type, const char16_t *display, const char16_t *key) {
        std::vector<uint8_t> b(8 + 2 * kNameBytes);
        PutWord(b, 0, result);
        PutWord(b, 4, type);
        PutName(b, 8, display);
        PutName(b, 8 + kNameBytes, key);
        FriendOnNotify(38, b.data(), uint32_t(b.size()));
    }
    // Notification 44: a status and the character played.
    static void Status(const char16_t *key, const char16_t *character, uint32_t status) {
        std::vector<uint8_t> b(2 * kNameBytes + 4);
        PutName(b, 0, key);
        PutName(b, kNameBytes, character);
        PutWord(b, 2 * kNameBytes, status);
        FriendOnNotify(44, b.data(), uint32_t(b.size()));
    }
    // A list record carries no status, so a friend with a known one takes two notifications.
    // Without the second the entry stays never reported, which counts as offline.
    static void Friend(uint32_t type, const char16_t *key, uint32_t status = kFriendStatusUnset) {
        Answer(0, type, key, key);
        if (status != kFriendStatusUnset)
            Status(key, key, status);
    }

    // ASSERT_TRUE leaves only this function, not the test that called it. The size matters to the
    // mouse tests, which need entries that are laid out.
    void Open() {
        window = FrCreate(parent, 0, 31, FriendsWindowProc, 0, nullptr);
        ASSERT_TRUE(window);
        Place(window, {0, 0}, {400, 650});
    }
    // The handle is cleared so that no helper goes on using the destroyed window.
    void Close() {
        FrDestroy(window);
        window = 0;
        Frame();
    }
    // Zero while the reconnect panel is shown. The helpers below all start from this frame, so
    // they need the list to be there.
    HFrame List() const { return FrGetChild(window, kFriendsWindowList); }
    // The rows hang under the scroll view's content, not under the list itself.
    HFrame Rows() const { return CtlViewGetContent(FrGetChild(List(), kFriendsListView)); }
    HFrame Section(uint32_t s) const { return FrGetChild(Rows(), int32_t(kFriendsRowSection0 + s)); }
    HFrame SectionRow(uint32_t s, uint32_t row) const {
        return FrGetChild(FrGetChild(Section(s), kFriendsSectionRows), int32_t(row));
    }
    HFrame Entries(uint32_t s) const { return SectionRow(s, kFriendsSectionEntries); }
    // Only sections 0 and 2 have a box; any section other than 0 is looked up as the ignored one.
    HFrame Box(uint32_t s) const {
        return SectionRow(s, s == 0 ? kFriendsSectionFriendBox : kFriendsSectionIgnoredBox);
    }
    // Zero when the table has no such key or the section does not hold its row, so it also tells
    // whether an entry is where a test expects it.
    HFrame Entry(uint32_t s, const char16_t *key) const {
        const FriendEntry *e = FriendFindByKeyName(key);
        return e && Entries(s) ? FrGetChild(Entries(s), int32_t(FriendsEntryRowId(e->slot))) : 0;
    }
    // The key names of a section's entries, in list order.
    std::vector<std::u16string> Names(uint32_t s) const {
        std::vector<std::u16string> names;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(Entries(s), kCtlRowFirst, 0, nullptr, &id);
        while (id) {
            names.emplace_back(FriendGetBySlot(id - 1)->keyName);
            CtlFrameListGetRowRelative(Entries(s), kCtlRowNext, id, nullptr, &id);
        }
        return names;
    }
    // The entry frames of a section, however many share an id.
    uint32_t EntryFrames(uint32_t s) const {
        uint32_t n = 0;
        for (HFrame f = FrGetRelative(Entries(s), kFrRelSiblingFirst, 0); f;
             f = FrGetRelative(Entries(s), kFrRelSiblingNext, f))
            ++n;
        return n;
    }
    // A name typed into a section's box and Enter, as the edit tells it.
    void Type(uint32_t s, const char16_t *text) {
        CtlEditSetText(Box(s), text);
        FrNotifyParent(Box(s), kCtlEditNotifyEnter, 0, nullptr);
        Frame();
    }
    // The middle of the entry's name, in root units.
    static FrPoint Middle(HFrame entry) {
        FrSize size{};
        FrGetRects(entry, nullptr, &size, nullptr, nullptr);
        EXPECT_GT(size.w, 0.0f) << "the entry is laid out";
        const FrPoint mid{size.w / 2, size.h / 2};
        FrPoint at{};
        FrMapPoint(&at, entry, &mid, 0);
        return at;
    }
    // A double click through the window, as the player gives it.
    void DoubleClick(HFrame entry) {
        const FrPoint at = Middle(entry);
        Press(at.x, at.y);
        Release(at.x, at.y);
        Mouse(kWmLButtonDblClk, 1, at.x, at.y);
        Release(at.x, at.y);
    }
    // Message 71 asks the text frame for its colour, which it writes through the pointer.
    static uint32_t Colour(HFrame text) {
        uint32_t c = 0;
        FrSendMsg(text, 71, 0, &c);
        return c;
    }

    Sent sent;
    char16_t ownName[16] = u"Vendral Sage";
    CPropContext *context = nullptr;
    HFrame parent = 0, listener = 0, window = 0;
};

TEST_F(FriendsWindowTest, FriendsFallInTheirSectionsInNameOrderAndMoveWhenTheirStatusChanges) {
    // These arrive before the window exists, so opening has to build the sections from the table.
    // The later ones test the updates of an open window.
    Friend(1, u"Tolvaric", 1);
    Friend(1, u"vendral");           // never reported: status 4
    Friend(1, u"Aldo", 0);
    Friend(2, u"Brenn");
    Open();
    EXPECT_EQ(Names(0), std::vector<std::u16string>{u"Tolvaric"});
    EXPECT_EQ(Names(1), (std::vector<std::u16string>{u"Aldo", u"vendral"})) << "status 4 is offline; case ignored";
    EXPECT_EQ(Names(2), std::vector<std::u16string>{u"Brenn"});
    // Sections 3 and 4 have neither entries nor an add box. Section 2 stays visible even when
    // empty because of its box.
    for (uint32_t s : {3u, 4u})
        EXPECT_FALSE(FrIsVisible(Section(s))) << "an empty section without a box is hidden: " << s;
    EXPECT_TRUE(FrIsVisible(Section(1)));

    // Only the character's name differs from before; the key stays "vendral", so the lists and
    // Entry() still find it under that name.
    Status(u"vendral", u"Vendral Keeper", 2);  // came online, away
    EXPECT_EQ(Names(0), (std::vector<std::u16string>{u"Tolvaric", u"vendral"}));
    EXPECT_EQ(Names(1), std::vector<std::u16string>{u"Aldo"});
    const HFrame status = FrGetChild(Entry(0, u"vendral"), kFriendsEntryStatus);
    ASSERT_TRUE(status);
    // The raw text is the encoded form, so it is compared with an encoded id and does not depend
    // on the wording of the text.
    CArray<char16_t> raw{16};
    CtlTextGetRawText(status, &raw);
    EXPECT_EQ(std::u16string(raw.data), std::u16string(TextEncodeId(496)));
    EXPECT_FALSE(FrGetChild(Entry(0, u"Tolvaric"), kFriendsEntryStatus)) << "status 1 has no text";

    // The message's words are an array whose first element is the entry's address. Sending it for
    // an entry already listed must not create a second frame.
    const uintptr_t again[1] = {reinterpret_cast<uintptr_t>(FriendFindByKeyName(u"Aldo"))};
    FrSendUiMsg(UI_MSG_FRIEND_ADDED, reinterpret_cast<uintptr_t>(again), nullptr);
    EXPECT_EQ(EntryFrames(1), 1u) << "an entry announced twice is listed once";

    // Going online and back takes the entry out of section 1 and in again. A row left behind on
    // the way would show up as a second "Aldo".
    Status(u"Aldo", u"Aldo", 1);
    Status(u"Aldo", u"Aldo", 0);
    EXPECT_TRUE(Names(1) == std::vector<std::u16string>{u"Aldo"});
    Answer(0, 0, u"Brenn", u"Brenn");  // removed by the server
    EXPECT_TRUE(Names(2).empty());
    EXPECT_TRUE(FrIsVisible(Section(2))) << "the ignored box keeps its section";
}

TEST_F(FriendsWindowTest, ATypedNameIsNormalisedAndHoldsTheBoxUntilTheTableAnswers) {
    Friend(1, u"Tolvaric Keep", 1);
    Open();
    // The name becomes "Tolvaric Keep", which is already a friend, so a change is asked for and no
    // add. The seam only records it: the entry moves when the answer comes.
    Type(2, u"  tolvaric   KEEP");
    ASSERT_EQ(sent.changes.size(), 1u) << "a friend of that name moves to the ignored list";
    EXPECT_EQ(sent.changes[0], u"Tolvaric Keep|2");
    EXPECT_TRUE(sent.adds.empty());
    EXPECT_FALSE(FrIsEnabled(Box(2)));
    EXPECT_FALSE(FrIsVisible(Box(2))) << "a disabled box is hidden";

    // The same key with type 2 moves the existing entry from section 0 to section 2, and the
    // success both frees and empties the box.
    Answer(0, 2, u"Tolvaric Keep", u"Tolvaric Keep");
    EXPECT_EQ(Names(2), std::vector<std::u16string>{u"Tolvaric Keep"});
    EXPECT_TRUE(Names(0).empty());
    EXPECT_TRUE(FrIsVisible(Box(2)));
    EXPECT_EQ(CtlEditGetLength(Box(2)), 0u) << "emptied by the answer";

    Type(0, u"vendral  the  bold");
    char16_t typed[40] = {};
    // Read after Enter but before the answer, so the comparison below holds whether the box keeps
    // the raw or the normalised name.
    CtlEditGetText(Box(0), typed, 40);
    ASSERT_EQ(sent.adds.size(), 1u);
    EXPECT_EQ(sent.adds[0], u"Vendral The Bold|Vendral The Bold|1");
    Answer(7, 1, u"Vendral The Bold", u"Vendral The Bold");  // refused
    EXPECT_TRUE(FrIsVisible(Box(0)));
    char16_t kept[40] = {};
    CtlEditGetText(Box(0), kept, 40);
    EXPECT_EQ(std::u16string(kept), std::u16string(typed)) << "a failed add keeps the name to correct";
    // Two empty texts would also be equal, so the kept name must be seen to hold something.
    EXPECT_NE(kept[0], 0);

    // Nothing is left after trimming, so the count stays at the one add from before.
    Type(0, u"   ");
    EXPECT_EQ(sent.adds.size(), 1u) << "blanks ask for nothing";
}

TEST_F(FriendsWindowTest, FullListsCloseTheirAddBoxes) {
    // The lists are filled before opening, the ignored one to its limit of 20 and the friends to
    // one below theirs, so the window has to apply both limits as it is built.
    for (uint32_t i = 0; i < kFriendsMaxIgnored; ++i)
        Friend(2, (u"Ignored" + Number(i)).c_str());
    for (uint32_t i = 0; i < kFriendsMaxFriends - 1; ++i)
        Friend(1, (u"Friend" + Number(i)).c_str());
    Open();
    EXPECT_FALSE(FrIsVisible(Box(2))) << "20 ignored";
    EXPECT_TRUE(FrIsVisible(Box(0))) << "99 friends";
    // This one arrives with the window open: the limit is checked again whenever the list changes.
    Friend(1, u"Friend99");
    EXPECT_FALSE(FrIsVisible(Box(0))) << "the hundredth closes it";
    // Type 0 removes an ignored player, leaving 19, and the box comes back.
    Answer(0, 0, u"Ignored3", u"Ignored3");
    EXPECT_TRUE(FrIsVisible(Box(2)));
}

TEST_F(FriendsWindowTest, ACollapsedSectionStaysCollapsedAfterReopening) {
    Friend(1, u"Aldo", 0);
    Open();
    const HFrame header = SectionRow(1, kFriendsSectionHeader);
    // The header reports to its parent, so the notification is sent from it, as a click would
    // cause it.
    FrNotifyParent(header, 6, 0, nullptr);  // the header closed by the player
    EXPECT_FALSE(FrIsVisible(Entries(1)));
    EXPECT_TRUE(FrIsVisible(Section(1))) << "its header stays";
    Close();
    Open();
    // The window and its frames are new here, so the collapsed state can only come from the set
    // kept outside them.
    EXPECT_FALSE(FrIsVisible(Entries(1)));
    // Starts at 1, so a header that does not answer fails the check.
    uint32_t open = 1;
    FrSendMsg(SectionRow(1, kFriendsSectionHeader), kUiGroupHeaderMsgIsOpen, 0, &open);
    EXPECT_EQ(open, 0u);
    // Aldo is offline, so section 0 has no entries. Either an open list or an empty one is
    // accepted, and the box below shows that the section is open.
    EXPECT_TRUE(FrIsVisible(Entries(0)) || Names(0).empty());
    EXPECT_TRUE(FrIsVisible(Box(0))) << "the other sections stay open";
}

// A double click whispers in the sections whose action mask offers the
// whisper: the online friends and the local lists, not the offline friends
// (nobody there to hear it) nor the ignored players.
TEST_F(FriendsWindowTest, DoubleClicksWhisperOnlyWhereTheSectionOffersTheWhisper) {
    // The character's name differs from the key, so the recorded whisper tells which of the two
    // was used: it has to be the character.
    Friend(1, u"Tolvaric", 1);
    Status(u"Tolvaric", u"Tolvaric Rider", 1);
    Friend(1, u"Aldo", 0);
    Friend(2, u"Brenn");
    // Type 3 is a local list, so the entry is put into the table directly instead of through a
    // notification.
    FriendAddLocal(3, 1, u"Cato", u"Cato Recent");
    Open();
    struct Case {
        uint32_t section;
        const char16_t *key;
        const char16_t *whisper;  // null: nothing
    };
    const Case cases[] = {
        {0, u"Tolvaric", u"Tolvaric Rider"},
        {1, u"Aldo", nullptr},
        {2, u"Brenn", nullptr},
        {3, u"Cato", u"Cato Recent"},
    };
    for (const Case &c : cases) {
        // Without this a whisper from an earlier case would make the cases that expect none fail.
        sent.whispers.clear();
        const HFrame entry = Entry(c.section, c.key);
        ASSERT_TRUE(entry);
        DoubleClick(entry);
        if (c.whisper)
            EXPECT_EQ(sent.whispers, std::vector<std::u16string>{c.whisper}) << c.section;
        else
            EXPECT_TRUE(sent.whispers.empty()) << c.section;
    }
}

TEST_F(FriendsWindowTest, EntryActionsHoverAndTheActionButtonsMask) {
    Friend(1, u"Tolvaric", 1);
    Friend(2, u"Brenn");
    Open();
    const HFrame entry = Entry(0, u"Tolvaric");
    const HFrame name = FrGetChild(entry, kFriendsEntryName);
    EXPECT_EQ(Colour(name), 0xFFFFEAB8u);
    const FrPoint mid = Middle(entry);
    MoveTo(mid.x, mid.y);
    EXPECT_EQ(Colour(name), kFriendsHoverColour);
    // 690 lies beyond the 650 units of the window's height, so the mouse leaves the entry and the
    // text colour must return.
    MoveTo(mid.x, 690);
    EXPECT_EQ(Colour(name), 0xFFFFEAB8u);

    // The button's chosen action, as it tells its entry.
    FrNotifyParent(FrGetChild(entry, kFriendsEntryAction), kGmCharActionChosen, 3, nullptr);
    EXPECT_EQ(sent.changes, std::vector<std::u16string>{u"Tolvaric|2"}) << "3 ignores";
    FrNotifyParent(FrGetChild(Entry(2, u"Brenn"), kFriendsEntryAction), kGmCharActionChosen, 4, nullptr);
    EXPECT_EQ(sent.changes.back(), u"Brenn|0") << "4 removes";
    // Brenn's row is still there after the removal above, because the seam only records requests
    // and no answer has taken the entry away.
    FrNotifyParent(FrGetChild(Entry(2, u"Brenn"), kFriendsEntryAction), kGmCharActionChosen, 1, nullptr);
    EXPECT_EQ(sent.changes.back(), u"Brenn|1") << "1 makes a friend";
}

TEST_F(FriendsWindowTest, TheOwnStatusListShowsAndSetsTheStatus) {
    struct Case {
        uint32_t status;
        uint32_t index;  // 0xFFFFFFFF: none
    };
    // The list is ordered 1, 3, 2, 0, so status 3 sits at index 1 and status 0 at index 3. The
    // last case sets no status at all and must select nothing.
    const Case cases[] = {{1, 0}, {3, 1}, {2, 2}, {0, 3}, {kFriendStatusUnset, 0xFFFFFFFFu}};
    for (const Case &c : cases) {
        // Also forgets the own status. The last case relies on it, as status 0 from the case
        // before would otherwise still be selected.
        FriendClear();
        if (c.status <= 3)
            FriendSetMyStatus(c.status);
        Open();
        const HFrame list = FrGetChild(FrGetChild(Rows(), kFriendsRowStatus), kFriendsStatusList);
        ASSERT_TRUE(list);
        uint32_t selected = 0;
        // Message 76 has the list write its selected index through the pointer, with 0xFFFFFFFF
        // for none.
        FrSendMsg(list, 76, reinterpret_cast<uintptr_t>(&selected), nullptr);
        EXPECT_EQ(selected, c.index) << c.status;
        Close();
    }
    Open();
    CArray<char16_t> own{16};
    CtlTextGetRawText(FrGetChild(FrGetChild(Rows(), kFriendsRowStatus), kFriendsStatusName), &own);
    EXPECT_EQ(std::u16string(own.data), std::u16string(TextEncodeIdParams(8, {{7, u"Vendral Sage"}})));
    // The loop above set statuses of its own; emptying the record leaves only the request made by
    // the choice below.
    sent.statuses.clear();
    FrNotifyParent(FrGetChild(FrGetChild(Rows(), kFriendsRowStatus), kFriendsStatusList), kCtlDropNotifySelected, 1,
                   nullptr);
    EXPECT_EQ(sent.statuses, std::vector<uint32_t>{3u}) << "index 1 is status 3";
}

TEST_F(FriendsWindowTest, WithoutTheAccountConnectionTheReconnectPanelStandsInForTheList) {
    Friend(1, u"Tolvaric", 1);
    // Has to be set before opening, since the window decides then between the list and the panel.
    sent.connected = 0;
    Open();
    EXPECT_FALSE(List());
    EXPECT_TRUE(FrGetChild(window, kFriendsWindowReauth));
    // A window showing the panel still counts as open.
    EXPECT_EQ(FriendsWindowCount(), 1u);

    // The payload is a single word, not 0 for a session that is up. The record's connected value
    // stays 0 throughout, so the window must go by the notification and not by asking the service
    // again.
    const uint32_t up = 1;
    const FrPostedMsg posted{0, kGcNotifySessionState, sizeof up, &up};
    FrBroadcast(kFrMsgPosted, reinterpret_cast<uintptr_t>(&posted), nullptr);
    ASSERT_TRUE(List());
    EXPECT_FALSE(FrGetChild(window, kFriendsWindowReauth));
    // The friend was in the table all along; the list is built from it once the connection is
    // there.
    EXPECT_EQ(Names(0), std::vector<std::u16string>{u"Tolvaric"});

    // A lost session goes the other way: the list is taken down while the window stays open, so
    // Close() is still needed before the count is 0.
    const uint32_t down = 0;
    const FrPostedMsg lost{0, kGcNotifySessionState, sizeof down, &down};
    FrBroadcast(kFrMsgPosted, reinterpret_cast<uintptr_t>(&lost), nullptr);
    EXPECT_FALSE(List());
    Close();
    EXPECT_EQ(FriendsWindowCount(), 0u);
}

}  // namespace friends_window_test
