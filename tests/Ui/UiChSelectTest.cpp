// Character select on the headless screen over a scripted account: the
// roster in the three orders, selection by the strip's cards, Play for the
// current and for another character, delete with the typed name, the last
// character deleted, creation at once and when full, the stored slot order
// repaired; the orders and the stored slot order against a Python model
// over random lists; the purchase panel's choice against the same model;
// the info panel as a table of summaries.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/Char/CharData.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/Controls/UiNameCreatorApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/Controls/UiTypeKeys.h"
#include "Ui/UiChSelectInt.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiPregameApi.h"

namespace ui_chselect_test {

// ---------------------------------------------------------------------------
// Summaries written from the blob's layout, apart from the product's coder.
// ---------------------------------------------------------------------------
struct Look {
    // The defaults make a summary that decodes, belongs to campaign 1 (the one the default account
    // owns) and names a map for which the info panel's location line stays empty. A test changes
    // just the fields it is about.
    uint32_t profession = 1, gender = 0, campaign = 1, level = 20, kind = 0, secondary = 0;
    uint32_t map = 877, hall = 0;
};
// Fields go in little-endian order and the sizes add up to 2 + 2 + 4 + 4 + 16 + 4 + 1 + 4 = 37
// bytes. That 37 is the summary length the play notifications report, so a change of layout here
// also changes the strings expected there.
std::vector<uint8_t> SummaryBlob(const Look &l) {
    std::vector<uint8_t> b;
    auto u16 = [&b](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u16(6);
    u16(l.map);
    u32(0x6E657762);
    // Profession and gender share one 32-bit word, each placed by its field index.
    u32(CharAppearanceEncodeField(3, l.profession) | CharAppearanceEncodeField(6, l.gender));
    // Four words are written, and just the first carries the hall; the other three stay zero.
    for (int i = 0; i < 4; ++i)
        u32(i == 0 ? l.hall : 0);
    // The shifts bind tighter than the ors: campaign starts at bit 0, level at 4, kind at 9 and
    // secondary at 10. The default is 1 | 20 << 4 = 0x141, and a secondary of 3 makes it 0xD41. A
    // level above 31 would run into the kind bit, since nothing is masked here.
    u32(l.campaign | l.level << 4 | l.kind << 9 | l.secondary << 10);
    b.push_back(0);
    for (int i = 0; i < 4; ++i)
        b.push_back(0);
    EXPECT_EQ(b.size(), 37u);
    return b;
}

// The entry starts zeroed, so a name shorter than 20 units is terminated, while one of exactly 20
// has no terminator and its readers must stop at the count. The size field holds the blob's real
// length although at most 64 bytes are copied; the blobs in these tests are 37 bytes or less.
GcCharacterEntry Character(const std::u16string &name, const std::vector<uint8_t> &blob, uint32_t value = 0) {
    GcCharacterEntry e{};
    memcpy(e.name, name.data(), std::min<size_t>(name.size(), 20) * 2);
    e.appearanceSize = uint32_t(blob.size());
    memcpy(e.appearance, blob.data(), std::min<size_t>(blob.size(), 64));
    // Just the low byte of the first letter is stored, so names with the same initial share a key.
    // The model test relies on byte 15 being left free.
    e.key[0] = uint8_t(name[0]);
    e.value = value;
    return e;
}

// ---------------------------------------------------------------------------
// The scripted account
// ---------------------------------------------------------------------------
struct Account {
    // Listed in the order the account reports them, which need not be sorted; tests index into it
    // directly, so after ThreeCharacters index 1 is Ardo Venn and index 2 Cela Mor.
    std::vector<GcCharacterEntry> characters;
    // The character returned when a lookup passes a null name.
    std::u16string current;
    // An id that is absent reads as 0 through the callback.
    std::map<uint16_t, uint32_t> counts;
    uint64_t content = 1, contentAlt = 0;
    // Bit n of the chapter masks stands for campaign n, so 0x2 grants campaign 1 and a character
    // of campaign 2 (bit 0x4) is restricted.
    uint32_t chapterMask = 0x2, chapterMaskD = 0x2, type = 0, used = 0;
    int32_t region = 0;
    // Requests are logged, not carried out: a test that needs a deletion or a play to succeed
    // changes the roster itself and posts the answer. In the renamed list ">" marks the first
    // rename callback and ">>" the second.
    std::vector<std::u16string> removed, played, renamed;
    int slotRequests = 0;
    std::vector<uint32_t> cancels;
};
// It has to be global because the callbacks below are lambdas without captures, which is what lets
// them convert to plain function pointers. SetUp resets it for each test of the fixture.
Account g;

// Stops at 20 units or at the terminator, whichever comes first, so a full-length name without a
// terminator is read correctly. Null gives the empty string.
std::u16string Name(const char16_t *units) {
    std::u16string s;
    for (uint32_t i = 0; i < 20 && units && units[i]; ++i)
        s += units[i];
    return s;
}

// The callbacks are matched to the fields of UiChAccount by position, so an entry added or moved
// there must be added or moved here too.
constexpr UiChAccount kAccount = {
    [](uint32_t i, GcCharacterEntry *out) -> uint32_t {
        *out = GcCharacterEntry{};
        // An index past the end returns 0 and leaves the output zeroed, which tells a caller
        // counting upwards where the roster stops.
        if (i >= g.characters.size())
            return 0;
        *out = g.characters[i];
        return 1;
    },
    [](const char16_t *name, GcCharacterEntry *out) {
        *out = GcCharacterEntry{};
        // The comparison is exact, including case. When no name matches, the output stays zeroed,
        // as it does for an account without a current character.
        const std::u16string want = name ? Name(name) : g.current;
        for (const GcCharacterEntry &e : g.characters)
            if (Name(e.name) == want)
                *out = e;
    },
    [](const char16_t *name) { g.removed.push_back(Name(name)); },
    [](const char16_t *name) { g.played.push_back(Name(name)); },
    [](const char16_t *o, const char16_t *n) { g.renamed.push_back(Name(o) + u">" + Name(n)); },
    [](const char16_t *o, const char16_t *n) { g.renamed.push_back(Name(o) + u">>" + Name(n)); },
    [] { return g.used; },
    [] { ++g.used; },
    [](uint16_t id) -> uint32_t { return g.counts.count(id) ? g.counts[id] : 0; },
    [] { return g.type; },
    [] { return g.region; },
    [](uint32_t) { return g.content; },
    [](uint32_t) { return g.contentAlt; },
    [] { ++g.slotRequests; },
    [](uint32_t kind) { g.cancels.push_back(kind); },
    [] { return g.chapterMask; },
    [] { return g.chapterMaskD; },
};

// What the parent and the selector strip heard, one line each.
std::vector<std::string> g_parent, g_selector;
// The answer to the strip's query for its selected slot; -1 means none.
int32_t g_selectorSlot = -1;

// Keeps the low byte of each unit, which is enough for the ASCII names used here. Null becomes the
// empty string, so callers that must show a missing name write "-" themselves.
std::string Narrow(const char16_t *s) {
    std::string out;
    for (uint32_t i = 0; s && i < 20 && s[i]; ++i)
        out += char(s[i]);
    return out;
}

// Turns each notification into one text line, "code arguments", so that a test can compare whole
// sequences as strings. It passes every message on to the default procedure afterwards, so
// recording does not replace the normal handling.
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        std::string line = std::to_string(n->code);
        switch (n->code) {
        case kUiPregameSelectAdd: {
            const auto *add = reinterpret_cast<const UiPregameCharAdd *>(n->data);
            // A "?" after the name marks a summary that did not parse, and "-" stands for an empty
            // slot, which comes without data. "7 Eon?" is therefore an add with a name but no
            // parsed summary.
            line += " " + (add ? Narrow(add->name) + (add->parsed ? "" : "?") : std::string("-"));
            // Taking and dropping a reference leaves the count as it was, but needs the model to
            // be alive while the notification is delivered.
            if (add)
                UiChModelAddRef(add->model), UiChModelRelease(add->model);
            break;
        }
        case kUiPregameSelectShow:
        case kUiPregameSelectRemove:
            line += " " + (n->data ? Narrow(reinterpret_cast<const char16_t *>(n->data)) : std::string("-"));
            break;
        case kUiPregameSelectCreate:
            line += " " + std::to_string(n->data);
            break;
        case kUiPregameSelectPlay: {
            const auto *p = reinterpret_cast<const UiPlayCharacter *>(n->data);
            line += " " + Narrow(p->name) + " " + std::to_string(p->status) + " " + std::to_string(p->summaryLength);
            break;
        }
        case kUiPregameSelectRename: {
            const auto *r = reinterpret_cast<const UiPregameRename *>(n->data);
            line += " " + Narrow(r->oldName) + ">" + Narrow(r->newName);
            break;
        }
        default:
            break;
        }
        // Codes below the first control code are left out, so they cannot disturb the expected
        // sequences.
        if (n->code >= kFrNotifyFirstControl)
            g_parent.push_back(line);
    }
    return FrDefProc(msg, value, out);
}

// Takes the place of the strip's own procedure and logs what the screen tells it. The messages it
// handles return 0 and go no further, so no real cards are built.
uintptr_t SelectorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kUiSelectorMsgAppend: {
        const auto *e = UiArg<kUiSelectorMsgAppend>(value);
        g_selector.push_back("append " + (e && e->name ? Narrow(e->name) : std::string("-")));
        // Both sides are reduced to true or false, so a named card without a model fails and so
        // does an unnamed card with one.
        EXPECT_EQ(e && e->name, e && e->model != nullptr) << "a model with every named card";
        return 0;
    }
    case kUiSelectorMsgClear:
        g_selector.push_back("clear");
        return 0;
    case kUiSelectorMsgSelect: {
        const char16_t *name = UiArg<kUiSelectorMsgSelect>(value);
        g_selector.push_back("select " + (name ? Narrow(name) : std::string("-")));
        return 0;
    }
    case kUiSelectorMsgSelected:
        if (out)
            *static_cast<int32_t *>(out) = g_selectorSlot;
        return 0;
    case kUiSelectorMsgEmpty:
        g_selector.push_back("empty " + Narrow(UiArg<kUiSelectorMsgEmpty>(value)));
        return 0;
    case kUiSelectorMsgRename: {
        const UiChRenamePair *p = UiArg<kUiSelectorMsgRename>(value);
        g_selector.push_back("rename " + Narrow(p->oldName) + ">" + Narrow(p->newName));
        return 0;
    }
    default:
        return FrDefProc(msg, value, out);
    }
}

// Delivers a record the way an answer from the game arrives, by broadcast to the frames. The
// message sits on this function's stack and the data belongs to the caller, so neither may be used
// once the broadcast has returned.
void Post(uint32_t code, const void *data, uint32_t size) {
    const FrPostedMsg msg{0, code, size, data};
    FrBroadcast(kFrMsgPosted, reinterpret_cast<uintptr_t>(&msg), nullptr);
}

// The slot order preference's bytes.
std::vector<int> StoredOrder() {
    // Read back as plain integers so that expectations can be written as lists such as {1, 3}.
    // Each byte is a slot plus one, in the order of the characters' names.
    uint8_t bytes[kUiChSlotOrderBytes + 2];
    const uint32_t n = UiChSlotOrderLoad(bytes);
    return std::vector<int>(bytes, bytes + n);
}
// Packs two bytes into each wide character, low byte first: {1, 2, 3} becomes 0x0201, 0x0003. An
// odd count leaves the last high byte zero, and a pair of zeros would end the string early.
void StoreOrder(const std::vector<uint8_t> &bytes) {
    std::u16string text;
    for (size_t i = 0; i < bytes.size(); i += 2)
        text += char16_t(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0));
    PrefSetString(kPrefStringSlotOrder, text.c_str());
}

// Opens the screen under a parent that records notifications, with the scripted account and the
// scripted strip installed. A test sets up g and the preferences first and then calls Open,
// because creating the screen is what reads the roster and announces it.
class UiChSelect : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so this one has to check
        // for itself before it builds frames.
        if (HasFatalFailure())
            return;
        g = Account{};
        g_parent.clear();
        g_selector.clear();
        g_selectorSlot = -1;
        // Both hooks must be in place before a screen is created, since the screen asks the
        // account and makes its strip during Open.
        UiChSetAccountForTest(&kAccount);
        UiChSelectSetSelectorProcForTest(SelectorProc);
        parent = MakeParent();
        FrPushProc(parent, ParentProc, 0);
    }
    void TearDown() override {
        // The parent takes the screen with it, and the frame after it runs while the scripted
        // hooks are still installed. Removing the hooks first would let the closing screen reach
        // the real account.
        FrDestroy(parent);
        Frame();
        UiChSelectSetSelectorProcForTest(nullptr);
        UiChSetAccountForTest(nullptr);
        UiSkinTextFixture::TearDown();
    }
    // Three characters: a kind-flagged one, one with only its appearance
    // (a blob of 8) and one with the empty summary (a blob of one zero), in
    // four slots.
    void ThreeCharacters() {
        Look kindLook;
        kindLook.kind = 1;
        // The list is deliberately not in name order, so a roster that comes out sorted shows that
        // the screen sorted it.
        g.characters = {Character(u"bria Holt", SummaryBlob(kindLook)),
                        Character(u"Ardo Venn", SummaryBlob(Look{})),
                        Character(u"Cela Mor", {7, 0, 0, 0, 1, 2, 3, 4}),
                        Character(u"Dux Pel", {0})};
        // An account without extra slots has two, so 3 here makes five: four characters and one
        // empty card, unless the test adds or drops a character.
        g.counts[kUiChCountExtraSlots] = 3;
    }
    HFrame Open() {
        // The notifications sent while the screen is built are already in g_parent when this
        // returns, so a test that wants a clean log clears it before calling Open or right after.
        screen = FrCreate(parent, 128, kUiPregameChildSelect, UiChSelectFrameProc, 0, nullptr);
        Place(screen, {0, 0}, {1000, 700});
        Frame(300);  // the fade in
        return screen;
    }
    HFrame Child(int32_t id) const { return FrGetChild(screen, id); }
    // Places the button (the form places it in the program) and clicks it
    // through the window's messages.
    void Click(HFrame frame) {
        // The form keeps the info panel clear of the buttons.
        if (const HFrame info = Child(14)) {
            // From (700, 400) to (950, 650), well away from the button's place at the top left, so
            // the panel cannot take the click.
            const FrPoint infoAt{700, 400};
            const FrSize infoSize{250, 250};
            FrSetRect(info, &infoAt, &infoSize);
        }
        // With size 140 by 30 the button spans 20 to 160 and 20 to 50, which puts its centre at
        // (90, 35). Changing one of these numbers means changing the centre below.
        const FrPoint at{20, 20};
        const FrSize size{140, 30};
        FrSetRect(frame, &at, &size);
        // The new rectangle has to take effect before the pointer is tested against it.
        Frame();
        FrPoint root{};
        const FrPoint centre{90, 35};
        // The centre is in the coordinates of the button's parent, which may be a dialog instead
        // of the screen, while the mouse helpers expect root coordinates.
        FrMapPoint(&root, FrGetParent(frame), &centre, 0);
        MoveTo(root.x, root.y);
        Press(root.x, root.y);
        Release(root.x, root.y);
    }
    // Gives the dialog a place so that its buttons can be clicked. Returns 0 when it is not open,
    // so callers assert on the result before using its children.
    HFrame Dialog(int32_t id) {
        const HFrame dlg = Child(id);
        if (dlg)
            Place(dlg, {250, 100}, {450, 500});
        return dlg;
    }
    // Sends the notification a card click would cause, from the strip to the screen. A null name
    // is an empty card, and a repeat of 1 is a second click on the same card.
    void Pick(const char16_t *name, uint32_t repeat, uint32_t slot) {
        const UiSelectorChoice pick{name, repeat, slot};
        FrNotifyParent(Child(21), kUiSelectorChosen, reinterpret_cast<uintptr_t>(&pick), nullptr);
        Frame();
    }
    std::vector<std::string> Heard(uint32_t code) const {
        std::vector<std::string> out;
        // The space after the code keeps 1 from matching "10 Cela Mor"; the exact comparison
        // catches lines that carry no argument.
        for (const std::string &l : g_parent)
            if (l.rfind(std::to_string(code) + " ", 0) == 0 || l == std::to_string(code))
                out.push_back(l);
        return out;
    }
    static std::string Text(HFrame f) {
        CArray<char16_t> raw;
        CtlTextGetRawText(f, &raw);
        // A count of 1 or less is treated as no text, so a label that was never filled gives the
        // empty string.
        return raw.count > 1 ? UiTextRead(raw.data) : std::string();
    }
    void Type(HFrame edit, const char16_t *text) {
        // The keys go to whichever frame holds the focus, so it has to move, and a frame has to
        // pass, before the first key. The text is added to what the edit already holds.
        FrSetFocus(edit);
        Frame();
        UiTypeKeys(text, [this] { Frame(); });
    }

    HFrame parent = 0, screen = 0;
};

// "bria Holt" is the telling entry. By name it comes last, because a lower-case b (0x62) sorts
// after the capitals, and by kind it comes first, as the one flagged character, with the rest
// still in name order.
TEST_F(UiChSelect, TheRosterFollowsTheSortOrders) {
    ThreeCharacters();
    g.characters.push_back(Character(u"Eon", {9, 9, 9}));  // a summary that does not decode
    struct Case {
        uint32_t order;
        std::vector<std::string> adds;
    } const table[] = {
        {kUiChSortNames, {"7 Ardo Venn", "7 Cela Mor", "7 Dux Pel", "7 Eon?", "7 bria Holt"}},
        {kUiChSortKind, {"7 bria Holt", "7 Ardo Venn", "7 Cela Mor", "7 Dux Pel", "7 Eon?"}},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.order);
        // Each pass builds a new screen, so the preference must be set before Open.
        PrefSetValue(kPrefValueCharSortOrder, c.order);
        g_parent.clear();
        g_selector.clear();
        Open();
        std::vector<std::string> want = c.adds;
        EXPECT_EQ(Heard(kUiPregameSelectAdd), want) << "five characters in five slots";
        EXPECT_EQ(g_selector.front(), "clear");
        // Drops the leading "7 " and a trailing "?" to get the bare name: "7 Ardo Venn" has 11
        // characters, and taking 11 - 2 = 9 from position 2 leaves "Ardo Venn".
        EXPECT_EQ(g_selector[1], "append " + want[0].substr(2, want[0].size() - 2 - (want[0].back() == '?')));
        // Two basic slots and three extra ones against the four scripted characters and Eon.
        EXPECT_EQ(Text(Child(22)), "41843(5,5)") << "slots and characters";
        FrDestroy(screen);
        Frame();
    }
}

TEST_F(UiChSelect, CardsSelectAndASecondClickPlaysTheCurrentCharacterAtOnce) {
    ThreeCharacters();
    g.current = u"Ardo Venn";
    Open();
    EXPECT_EQ(Heard(kUiPregameSelectShow).back(), "15 Ardo Venn") << "the current character is selected";
    EXPECT_TRUE(FrIsVisible(Child(7)) && !FrIsVisible(Child(8))) << "Play, not PlayNoChar";
    EXPECT_TRUE(FrIsEnabled(Child(7)));
    // A card: the selection and the info panel follow it.
    Pick(u"Cela Mor", 0, 2);
    EXPECT_EQ(Heard(kUiPregameSelectShow).back(), "15 Cela Mor");
    EXPECT_EQ(Text(FrGetChild(Child(14), 3)), "8(Cela Mor)");
    int32_t slot = -1;
    // The screen answers with the slot the strip reported in the choice, here 2.
    FrSendMsg(screen, kUiChSelectMsgSlot, 0, &slot);
    EXPECT_EQ(slot, 2);
    // An empty card shows PlayNoChar (disabled) and CharCreateNoChar.
    Pick(nullptr, 0, 3);
    EXPECT_TRUE(FrIsVisible(Child(8)) && !FrIsEnabled(Child(8)));
    EXPECT_TRUE(FrIsVisible(Child(11)) && !FrIsVisible(Child(10)));
    EXPECT_EQ(Heard(kUiPregameSelectShow).back(), "15 -");
    // The current character's card twice: play at once, with the status
    // override's first item (value 1).
    Pick(u"Ardo Venn", 0, 0);
    // The first pick just selects; the repeat of 1 is what starts play. No request goes to the
    // account, because the character is already the current one.
    Pick(u"Ardo Venn", 1, 0);
    EXPECT_EQ(Heard(kUiPregameSelectPlay), (std::vector<std::string>{"14 Ardo Venn 1 37"}));
    EXPECT_TRUE(g.played.empty());
}

TEST_F(UiChSelect, PlayForAnotherCharacterWaitsForTheChange) {
    ThreeCharacters();
    g.current = u"Ardo Venn";
    Open();
    Pick(u"bria Holt", 0, 1);
    // bria Holt is not the current character, so Play first asks the account to change and tells
    // the parent nothing until the answer arrives.
    Click(Child(7));
    EXPECT_EQ(g.played, std::vector<std::u16string>{u"bria Holt"});
    EXPECT_TRUE(Heard(kUiPregameSelectPlay).empty()) << "not before the answer";
    EXPECT_TRUE(Child(25)) << "the network wait";
    EXPECT_FALSE(FrIsEnabled(screen));
    const HFrame wait = Child(25);
    // The scripted account only logs the cancel, so the wait stays up until the record below is
    // posted.
    FrNotifyParent(wait, kCtlNotifyChecked, 0, nullptr);
    EXPECT_EQ(g.cancels, std::vector<uint32_t>{17}) << "the wait's cancel cancels the request";
    // A zeroed record has result 0, which counts as success.
    GcCharacterPlayRecord r{};
    Post(kGcNotifyCharacterPlay, &r, sizeof r);
    Frame();
    EXPECT_FALSE(Child(25));
    EXPECT_TRUE(FrIsEnabled(screen));
    EXPECT_EQ(Heard(kUiPregameSelectPlay), (std::vector<std::string>{"14 bria Holt 1 37"}));
    // A refusal is shown and nothing plays.
    g_parent.clear();
    // The message starts play by name, without a selection or a click. The result set below is not
    // zero, so the answer is a refusal.
    FrSendMsg(screen, kUiChSelectMsgPlay, UiWord<kUiChSelectMsgPlay>(u"Cela Mor"), nullptr);
    r.result = 17;
    Post(kGcNotifyCharacterPlay, &r, sizeof r);
    Frame();
    EXPECT_TRUE(Child(26)) << "the result's message";
    EXPECT_TRUE(Heard(kUiPregameSelectPlay).empty());
}

TEST_F(UiChSelect, AStatusAsksForANameOrBlocksPlay) {
    ThreeCharacters();
    // The status travels in the entry's value: 107 leads to the rename dialog, while 42 shows a
    // message instead. Neither lets the play notification out.
    g.characters[1].value = 107;  // Ardo Venn must be renamed
    g.characters[2].value = 42;   // Cela Mor is blocked
    g.current = u"Ardo Venn";
    Open();
    FrSendMsg(screen, kUiChSelectMsgPlay, UiWord<kUiChSelectMsgPlay>(u"Ardo Venn"), nullptr);
    Frame();
    EXPECT_TRUE(Child(20)) << "the rename dialog";
    EXPECT_FALSE(FrIsEnabled(screen));
    // Closing the dialog without a new name must give the screen back, or the account would be
    // stuck behind it.
    FrDestroy(Child(20));
    Frame();
    EXPECT_TRUE(FrIsEnabled(screen));
    FrSendMsg(screen, kUiChSelectMsgPlay, UiWord<kUiChSelectMsgPlay>(u"Cela Mor"), nullptr);
    Frame();
    EXPECT_TRUE(Child(26));
    EXPECT_TRUE(Heard(kUiPregameSelectPlay).empty());
}

TEST_F(UiChSelect, DeleteWithTheTypedNameKeepsTheOtherSlots) {
    ThreeCharacters();
    // Two extra slots make four, and dropping Dux Pel leaves three characters, so slot 3 is empty
    // from the start.
    g.counts[kUiChCountExtraSlots] = 2;
    g.characters.pop_back();  // three characters in four slots
    PrefSetValue(kPrefValueCharSortOrder, kUiChSortSlots);
    StoreOrder({1, 2, 3});  // by name: Ardo 0, Cela 1, bria 2
    Open();
    EXPECT_EQ(Heard(kUiPregameSelectAdd),
              (std::vector<std::string>{"7 Ardo Venn", "7 Cela Mor", "7 bria Holt", "7 -"}));
    // The card's slot must agree with the stored order, where Cela Mor's byte 2 means slot 1.
    Pick(u"Cela Mor", 0, 1);
    Click(Child(12));
    const HFrame dlg = Dialog(15);
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(FrIsEnabled(screen));
    const HFrame remove = FrGetChild(dlg, 2);
    EXPECT_FALSE(FrIsEnabled(remove));
    // Case and surplus spaces are deliberately wrong: "  cela   mor " has to normalise to "Cela
    // Mor" before the button is enabled. The request then carries the roster's spelling, not the
    // typed one.
    Type(FrGetChild(dlg, 1), u"  cela   mor ");
    EXPECT_TRUE(FrIsEnabled(remove)) << "the normalised text is the name";
    Click(remove);
    EXPECT_EQ(g.removed, std::vector<std::u16string>{u"Cela Mor"});
    EXPECT_TRUE(Child(24));
    // The server deleted it.
    g.characters.erase(g.characters.begin() + 2);
    g_parent.clear();
    GcCharacterNameRecord r{};
    // 16 bytes are the eight units of the name; the zeroed record supplies the terminator.
    memcpy(r.name, u"Cela Mor", 16);
    Post(kGcNotifyCharacterDelete, &r, sizeof r);
    Frame();
    EXPECT_FALSE(Child(24));
    EXPECT_EQ(Heard(kUiPregameSelectRemove), std::vector<std::string>{"10 Cela Mor"});
    EXPECT_EQ(Heard(kUiPregameSelectAdd), (std::vector<std::string>{"7 Ardo Venn", "7 -", "7 bria Holt", "7 -"}))
        << "slot 1 stays empty between the others";
    // Ardo Venn keeps byte 1 and bria Holt byte 3. Slot 1 simply has no byte, so the gap is not
    // closed up.
    EXPECT_EQ(StoredOrder(), (std::vector<int>{1, 3}));
    EXPECT_NE(std::find(g_selector.begin(), g_selector.end(), "empty Cela Mor"), g_selector.end());
    EXPECT_TRUE(Heard(kUiPregameSelectCreate).empty());
}

TEST_F(UiChSelect, TheLastCharacterDeletedAsksForCreationInSlotZero) {
    g.characters = {Character(u"Ardo Venn", SummaryBlob(Look{}))};
    g.current = u"Ardo Venn";
    Open();
    // The button's notification is sent directly, so no placing or mouse messages are needed to
    // open the dialog.
    FrNotifyParent(Child(12), kCtlNotifyClicked, 0, nullptr);
    Frame();
    ASSERT_TRUE(Child(15));
    const char16_t *name = u"Ardo Venn";
    // Reports the confirmed name as the dialog would, without typing it.
    FrNotifyParent(Child(15), kUiChDialogDone, reinterpret_cast<uintptr_t>(name), nullptr);
    FrDestroy(Child(15));
    // Emptied before the answer, so that the screen finds no characters left when it reads the
    // roster again.
    g.characters.clear();
    g_parent.clear();
    GcCharacterNameRecord r{};
    memcpy(r.name, name, 18);
    Post(kGcNotifyCharacterDelete, &r, sizeof r);
    Frame();
    // Notification 8 asks for creation and its argument is the slot, 0 for an empty roster.
    EXPECT_EQ(Heard(kUiPregameSelectCreate), std::vector<std::string>{"8 0"});
}

TEST_F(UiChSelect, CreationOpensAtOnceOrIsRefusedWhenFull) {
    // No character, some content: creation at once.
    Open();
    EXPECT_EQ(Heard(kUiPregameSelectCreate), std::vector<std::string>{"8 0"});
    FrDestroy(screen);
    Frame();
    // As many characters as slots: both Create buttons disabled.
    g_parent.clear();
    // Without extra slots the account has two, so two characters fill it.
    g.characters = {Character(u"Ardo Venn", SummaryBlob(Look{})), Character(u"Bo Li", SummaryBlob(Look{}))};
    Open();
    EXPECT_TRUE(Heard(kUiPregameSelectCreate).empty());
    EXPECT_FALSE(FrIsEnabled(Child(10)));
    EXPECT_FALSE(FrIsEnabled(Child(11)));
    EXPECT_EQ(Text(Child(22)), "41843(2,2)");
    FrDestroy(screen);
    Frame();
    // An account without campaign content: the restriction text, no
    // creation, no Play.
    g.characters.clear();
    // Both masks are cleared, so no campaign is owned and the creation that an empty roster would
    // otherwise start at once must not happen.
    g.chapterMask = g.chapterMaskD = 0;
    g.counts[68] = 1;
    g_parent.clear();
    Open();
    EXPECT_TRUE(Heard(kUiPregameSelectCreate).empty());
    ASSERT_TRUE(Child(1));
    CArray<char16_t> raw;
    CtlTextMlGetRawText(Child(1), &raw);
    EXPECT_EQ(UiTextRead(raw.data), "82857");
    // The restriction text is child 1, and child 0 must not exist beside it.
    EXPECT_FALSE(Child(0));
    EXPECT_FALSE(FrIsEnabled(Child(11)));
}

TEST_F(UiChSelect, AStoredOrderRepeatingASlotIsRepaired) {
    g.characters = {Character(u"Ardo Venn", SummaryBlob(Look{})), Character(u"Bo Li", SummaryBlob(Look{}))};
    g.counts[kUiChCountExtraSlots] = 1;
    PrefSetValue(kPrefValueCharSortOrder, kUiChSortSlots);
    // Both bytes claim slot 1. Ardo Venn comes first by name and keeps it, and Bo Li moves to the
    // first free slot, 0. The repaired order is therefore {2, 1}.
    StoreOrder({2, 2});
    Open();
    EXPECT_EQ(Heard(kUiPregameSelectAdd), (std::vector<std::string>{"7 Bo Li", "7 Ardo Venn", "7 -"}));
    EXPECT_EQ(StoredOrder(), (std::vector<int>{2, 1})) << "rewritten";
    // A shorter order is completed, not written.
    FrDestroy(screen);
    Frame();
    // The one byte puts Ardo Venn in slot 2. Bo Li has none and takes the first free slot, 0,
    // leaving slot 1 empty.
    StoreOrder({3});
    g_parent.clear();
    Open();
    EXPECT_EQ(Heard(kUiPregameSelectAdd), (std::vector<std::string>{"7 Bo Li", "7 -", "7 Ardo Venn"}));
    EXPECT_EQ(StoredOrder(), (std::vector<int>{3}));
}

TEST_F(UiChSelect, TheSlotOrderStopsAtThePreferencesCapacity) {
    // 300 slots: the stored order keeps the first 255 wide characters.
    CArray<CharListEntry> list{8};
    // 600 entries at one byte each need 300 wide characters, more than the preference keeps. The
    // slot stays below 100, so slot plus one is never zero and cannot end the string early, and
    // the two letters make each name non-empty and different.
    for (int32_t i = 0; i < 600; ++i) {
        CharListEntry e{};
        e.slot = i % 100;
        e.record.name[0] = char16_t(u'A' + i % 26);
        e.record.name[1] = char16_t(u'a' + i / 26);
        ArrayPush(&list, e);
    }
    UiChSlotOrderStore(list.data, list.count);
    const char16_t *text = PrefGetString(kPrefStringSlotOrder);
    EXPECT_EQ(StrLenW(text), 255u);
    // 255 wide characters of two bytes each, 510 bytes, which must be exactly what the loader's
    // limit allows.
    EXPECT_EQ(StoredOrder().size(), kUiChSlotOrderBytes);
}

TEST_F(UiChSelect, RenamesReachTheRosterAndMismatchedResultsAreIgnored) {
    ThreeCharacters();
    g.current = u"Ardo Venn";
    g.counts[kUiChCountPaidRenames] = 1;
    Open();
    EXPECT_EQ(FrGetAlpha(Child(16)), 1.0f) << "a paid rename is left";
    Click(Child(16));
    const HFrame dlg = Dialog(19);
    ASSERT_TRUE(dlg);
    const HFrame confirm = FrGetChild(dlg, 1);
    EXPECT_FALSE(FrIsEnabled(confirm));
    Type(FrGetChild(dlg, 4), u"  ardo  venn");
    // Both edits normalise to "Ardo Venn", so the old name is right but the new one is no change,
    // and the button has to stay disabled.
    Type(FrGetChild(FrGetChild(dlg, 5), kUiNameChildEdit), u"ardo venn");
    EXPECT_FALSE(FrIsEnabled(confirm)) << "the same name stays disabled";
    // Cleared first, because typing would add to the text already there.
    CtlEditSetText(FrGetChild(FrGetChild(dlg, 5), kUiNameChildEdit), u"");
    Type(FrGetChild(FrGetChild(dlg, 5), kUiNameChildEdit), u"ardo vale");
    EXPECT_TRUE(FrIsEnabled(confirm));
    Click(confirm);
    ASSERT_TRUE(FrGetChild(dlg, 13)) << "the confirmation";
    // Notification 11 from the confirmation is what lets the request out; before it, nothing has
    // been sent.
    FrNotifyParent(FrGetChild(dlg, 13), 11, 0, nullptr);
    Frame();
    EXPECT_EQ(g.renamed, std::vector<std::u16string>{u"Ardo Venn>>Ardo Vale"});
    EXPECT_TRUE(FrGetChild(dlg, 2)) << "waiting";
    // A result for other names is not this dialog's.
    GcCharacterRenameRecord r{};
    // The old name matches and the new one does not, so this shows that both are compared. 10
    // bytes are the five units of "Other".
    memcpy(r.newName, u"Other", 10);
    memcpy(r.oldName, u"Ardo Venn", 18);
    Post(kGcNotifyCharacterRenamePaid, &r, sizeof r);
    Frame();
    EXPECT_TRUE(FrGetChild(dlg, 2)) << "still waiting";
    // The 18 bytes of the longer name cover all of "Other", so nothing of it is left behind.
    memcpy(r.newName, u"Ardo Vale", 18);
    Post(kGcNotifyCharacterRenamePaid, &r, sizeof r);
    Frame();
    EXPECT_FALSE(Child(19)) << "done";
    // Counted once, for the matching answer; the mismatched one must not use up a paid rename.
    EXPECT_EQ(g.used, 1u);
    EXPECT_EQ(Heard(kUiPregameSelectRename), std::vector<std::string>{"13 Ardo Venn>Ardo Vale"});
    EXPECT_EQ(g_selector.back(), "rename Ardo Venn>Ardo Vale");
}

TEST_F(UiChSelect, TheRestrictionInformsAndEnterStillPlays) {
    // The account owns campaign 1 only; a character of campaign 2 is
    // restricted, one of a profession past the tables (13) is not.
    Look other;
    other.campaign = 2;
    Look odd;
    odd.kind = 1;
    odd.profession = 13;
    g.characters = {Character(u"Ardo Venn", SummaryBlob(other)), Character(u"Bo Li", SummaryBlob(odd))};
    g.counts[kUiChCountExtraSlots] = 1;
    g.current = u"Ardo Venn";
    Open();
    ASSERT_TRUE(Child(2)) << "TxtCharRestrict";
    CArray<char16_t> raw;
    CtlTextMlGetRawText(Child(2), &raw);
    EXPECT_EQ(UiTextRead(raw.data), "459([" + std::to_string(ConstChapterGetNameId(2)) + "])");
    EXPECT_TRUE(FrIsEnabled(Child(7))) << "the restriction only informs";
    Pick(u"Bo Li", 0, 1);
    // Long enough for the fade to finish. The text frame still exists afterwards, so the test
    // reads its alpha and not its presence.
    Frame(300);
    EXPECT_EQ(FrGetAlpha(Child(2)), 0.0f) << "faded out: no restriction";
    // Enter presses Play.
    Pick(u"Ardo Venn", 0, 0);
    // The keys go through the window's own messages, so the test covers the path from the keyboard
    // to the Play button and not just the button.
    PlatPostToTopLevel(kWmKeyDown, kVkReturn, UiKeyParam(kWmKeyDown, kVkReturn));
    PlatPostToTopLevel(kWmKeyUp, kVkReturn, UiKeyParam(kWmKeyUp, kVkReturn));
    Frame();
    Frame();
    EXPECT_EQ(Heard(kUiPregameSelectPlay), (std::vector<std::string>{"14 Ardo Venn 1 37"}));
}

TEST_F(UiChSelect, ThePurchasePanelComesWithTheOfferFlags) {
    g.characters = {Character(u"Ardo Venn", SummaryBlob(Look{}))};
    g.content = 0x7;
    Open();
    EXPECT_EQ(g.slotRequests, 1) << "asked in login regions 0 to 3";
    EXPECT_FALSE(Child(9)) << "nothing before the answer";
    // The second word holds the offer flags. Both 0x4 and 0x20 are set, to show which of them
    // decides the look.
    const uint32_t answer[2] = {0, 0x4 | 0x20};
    Post(kGcNotifyCharSlots, answer, sizeof answer);
    Frame();
    const HFrame panel = Child(9);
    ASSERT_TRUE(panel);
    FrSize size{};
    FrMeasureUnbounded(&size, panel);
    EXPECT_EQ(size.w, 263.0f) << "the 0x4 promotion before 0x20";
    EXPECT_EQ(size.h, 392.0f);
    EXPECT_EQ(Text(FrGetChild(panel, 1)), "78771");
    EXPECT_EQ(Text(FrGetChild(panel, 2)), "78769");
    // A short answer is no answer.
    FrDestroy(panel);
    // Four bytes cover the first word but not the flags, so the record must be dropped and no
    // panel created.
    Post(kGcNotifyCharSlots, answer, 4);
    Frame();
    EXPECT_FALSE(Child(9));
}

// The purchase picture and the info panel's backdrop show on the picture in
// their art's own colour while neither panel holds the focus: they lie under
// the caret layer, and the picture takes the frame system's texture material
// as it is (its stage word added twice drew it black).
TEST_F(UiChSelect, ThePurchasePictureAndTheInfoBackdropShowInTheirArtsColour) {
    g.characters = {Character(u"Ardo Venn", SummaryBlob(Look{}))};
    g.current = u"Ardo Venn";  // selected, so the info panel shows
    g.content = 0x7;
    Open();
    const uint32_t answer[2] = {0, 0x4};
    Post(kGcNotifyCharSlots, answer, sizeof answer);
    Frame();
    struct Case {
        const char *what;
        int32_t child;
        FrPoint at;
        FrSize size;
        uint32_t art, colour;
        // The purchase probe lies 10 by 6 inside that panel's corner. The info probe at y 382 is
        // outside the panel's rectangle, which runs from y 400 to 650, so it sees just the part of
        // the backdrop that reaches past it.
        FrPoint probe;  // clear of the panel's children
    };
    const Case table[] = {
        {"purchase picture", 9, {300, 100}, {263, 392}, 347724, 0xFF5A783C, {310, 106}},
        {"info backdrop below the panel", 14, {700, 400}, {250, 250}, 296984, 0xFF783C5A, {710, 382}},
    };
    for (const Case &c : table) {
        const HFrame f = Child(c.child);
        ASSERT_TRUE(f) << c.what;
        FrSetRect(f, &c.at, &c.size);
    }
    Frame();
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        const HFrame f = Child(c.child);
        EXPECT_FALSE(FrHasFocus(f));
        // The art must be the one model in layer 6, and layer 7 must stay empty.
        const std::vector<UiSkinModel> art = Models(f, 6);
        ASSERT_EQ(art.size(), 1u);
        EXPECT_EQ(art[0].texture, c.art);
        EXPECT_TRUE(Models(f, 7).empty());
        // Tries over several frames, so a picture that appears a little late does not fail the
        // test.
        EXPECT_TRUE(FramesUntil([&] { return ColorNear(At(c.probe.x, c.probe.y), c.colour); }))
            << std::hex << At(c.probe.x, c.probe.y);
    }
}

// ---------------------------------------------------------------------------
// The info panel
// ---------------------------------------------------------------------------
TEST_F(UiChSelect, TheInfoPanelSpellsOutTheSummary) {
    // In the expected lines the number after the text follows the gender: 10 for gender 1, as in
    // the guild hall row, and 11 for gender 0.
    struct Case {
        const char *what;
        std::vector<uint8_t> blob;
        std::vector<std::string> lines;  // children 0, 1, 2, 4, 5, 6 ("hidden" when not shown)
        uint32_t has, kind, primary;
    };
    Look hall;
    hall.hall = 7;
    hall.gender = 1;
    Look map;
    // Map 2 has a mission entry whose name fills the location line, unlike the default map, which
    // leaves it empty.
    map.map = 2;
    Look kind;
    // The kind flag with campaign 0 hides the campaign line and changes the last line from 456 to
    // 457.
    kind.kind = 1;
    kind.campaign = 0;
    Look two;
    two.profession = 2;
    two.secondary = 3;
    Look none;
    none.profession = 0;
    // The name ids come from the game's tables, so the expectations follow the data when the texts
    // are renumbered.
    const uint32_t name2 = ConstGetMission(2)->nameId;
    const std::string p1 = std::to_string(ConstProfessionGetNameId(1)), p2 = std::to_string(ConstProfessionGetNameId(2));
    const std::string p3 = std::to_string(ConstProfessionGetNameId(3)), c1 = std::to_string(ConstChapterGetTitleId(1));
    const Case table[] = {
        {"guild hall", SummaryBlob(hall), {c1 + " 10", "458(20) 10", "455([511])", p1 + " 10", "hidden", "456 10"}, 1, 0, 1},
        {"map", SummaryBlob(map), {c1 + " 11", "458(20) 11", "455([" + std::to_string(name2) + "])", p1 + " 11", "hidden", "456 11"}, 1, 0, 1},
        {"kind", SummaryBlob(kind), {"hidden", "458(20) 11", "", p1 + " 11", "hidden", "457 11"}, 1, 1, 1},
        {"two professions", SummaryBlob(two), {c1 + " 11", "458(20) 11", "", "767([" + p2 + "],[" + p3 + "]) 11", "hidden", "456 11"}, 1, 0, 2},
        {"no profession", SummaryBlob(none), {c1 + " 11", "458(20) 11", "", "3 11", "hidden", "456 11"}, 1, 0, 0},
        {"undecodable", {9, 9, 9}, {"hidden", "hidden", "hidden", "hidden", "460 11", "hidden"}, 0, 0, 11},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        g.characters = {Character(u"Ardo Venn", c.blob)};
        // The panel is created directly under the parent, without the screen, and gets the
        // character's name as its creation argument. It looks the entry up in the account, so g
        // must be filled first.
        const HFrame info = FrCreate(parent, 0, 14, UiChInfoProc, reinterpret_cast<uintptr_t>(u"Ardo Venn"), nullptr);
        Place(info, {100, 100}, {300, 300});
        EXPECT_EQ(Text(FrGetChild(info, 3)), "8(Ardo Venn)");
        std::vector<std::string> got;
        for (int32_t id : {0, 1, 2, 4, 5, 6}) {
            const HFrame line = FrGetChild(info, id);
            got.push_back(FrIsVisible(line) ? Text(line) : "hidden");
        }
        EXPECT_EQ(got, c.lines);
        // No row expects 9, so a query that goes unanswered fails the comparison.
        uint32_t has = 9, k = 9, primary = 9;
        FrSendMsg(info, kUiChInfoHasSummary, 0, &has);
        FrSendMsg(info, kUiChInfoKind, 0, &k);
        FrSendMsg(info, kUiChInfoPrimary, 0, &primary);
        EXPECT_EQ(has, c.has);
        EXPECT_EQ(k, c.kind);
        EXPECT_EQ(primary, c.primary);
        FrSize size{};
        FrMeasureUnbounded(&size, info);
        EXPECT_GE(size.w, 256.0f);
        EXPECT_GE(size.h, 140.0f);
        // The same child id is used for the next row, so this panel must be gone first.
        FrDestroy(info);
        Frame();
    }
}

// ---------------------------------------------------------------------------
// The orders and the purchase choice against the model
// ---------------------------------------------------------------------------
std::string Hex(const uint8_t *b, uint32_t n) {
    static const char *digits = "0123456789abcdef";
    std::string s;
    for (uint32_t i = 0; i < n; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

// Random cases are written to a text file, the Python model prints one line for each, and the
// product's functions are then run on the same cases and compared line by line. The two loops
// below must consume the output in the order the cases were written: 300 lists, then 400 offers.
TEST(UiChSelectModel, OrdersAndTheStoredOrderFollowTheModel) {
    // The fixed seed makes a failing case come back on the next run.
    std::mt19937 rng(144);
    // Mixed case, a space and units beyond ASCII, so that the name order is tested where plain
    // letters would not show a difference.
    const char16_t alphabet[] = {u'a', u'B', u'c', u'Z', u' ', 0x00E9, 0x4E00, 0x00C4, u'b'};
    std::ostringstream cases;
    std::vector<std::vector<CharListEntry>> lists;
    std::vector<uint32_t> orders;
    std::vector<std::vector<uint8_t>> storedAll;
    for (int c = 0; c < 300; ++c) {
        const uint32_t named = rng() % 7, empty = rng() % 4;
        std::vector<CharListEntry> list;
        std::vector<std::u16string> names;
        while (names.size() < named) {
            std::u16string n;
            for (uint32_t k = 0, len = 1 + rng() % 6; k < len; ++k)
                n += alphabet[rng() % 9];
            // Names are kept distinct, since two equal ones would have no defined order between
            // them.
            if (std::find(names.begin(), names.end(), n) == names.end())
                names.push_back(n);
        }
        for (const std::u16string &n : names) {
            Look l;
            l.kind = rng() % 2;
            // About one summary in five is two bytes that do not decode, so the sort by kind also
            // meets entries without a usable kind.
            const bool bad = rng() % 5 == 0;
            CharListEntry e{};
            e.slot = -1;
            e.record = Character(n, bad ? std::vector<uint8_t>{1, 2} : SummaryBlob(l));
            list.push_back(e);
        }
        // The stored order pairs its bytes with the characters in name order, so the named entries
        // are sorted before the empty ones are added behind them.
        UiChSortByName(list.data(), uint32_t(list.size()));
        for (uint32_t k = 0; k < empty; ++k) {
            CharListEntry e{};
            e.slot = -1;
            list.push_back(e);
        }
        std::vector<uint8_t> stored;
        // Up to eight bytes: two in three are 1 to 9, near the real slots and often repeated, and
        // the rest are arbitrary, so values far out of range occur as well.
        for (uint32_t k = 0, len = rng() % 9; k < len; ++k)
            stored.push_back(uint8_t(rng() % 3 == 0 ? rng() % 256 : 1 + rng() % 9));
        // A zero byte ends a stored order, so {3, 0, 5} is handed on as {3}.
        if (!stored.empty() && std::find(stored.begin(), stored.end(), 0) != stored.end())
            stored.resize(size_t(std::find(stored.begin(), stored.end(), 0) - stored.begin()));
        const uint32_t order = rng() % 3;
        // Empty fields are written as "-" so that the number of words in a line stays the same for
        // the model.
        cases << "sort " << order << " " << (stored.empty() ? "-" : Hex(stored.data(), uint32_t(stored.size())));
        for (const CharListEntry &e : list) {
            // A name is written as hexadecimal units joined by dots, "aB" as 61.42, which keeps
            // spaces and non-ASCII letters from breaking the line apart.
            std::ostringstream units;
            for (uint32_t k = 0; k < 20 && e.record.name[k]; ++k)
                units << (k ? "." : "") << std::hex << uint32_t(e.record.name[k]);
            UiChSummary s{};
            uint32_t error = 0;
            // An empty slot counts as good. A decode is good only when it succeeds and also
            // reports no error; the last field is then 0, and otherwise 1.
            const bool ok = UiChEntryEmpty(e) ||
                            (UiChSummaryDecode(&s, e.record.appearanceSize, e.record.appearance, &error) && !error);
            cases << " " << (units.str().empty() ? "-" : units.str()) << "/" << s.kindFlag << "/" << (ok ? 0 : 1);
        }
        cases << "\n";
        lists.push_back(list);
        orders.push_back(order);
        storedAll.push_back(stored);
    }
    for (int c = 0; c < 400; ++c) {
        // The masks are weighted towards particular bits: 0x20000 and 0x200000000 each appear
        // about half the time, and the whole group 0x3F80 about two times in three, with random
        // low bits otherwise.
        const uint64_t content = rng() % 8, extra = (rng() % 2 ? 0x20000 : 0) | (rng() % 3 ? 0x3F80 : rng() % 0x4000) |
                                                     (rng() % 2 ? 0x200000000ull : 0);
        uint32_t flags = 0;
        // Gives no flag, one or two, so that the order of precedence between flags is exercised.
        if (rng() % 2)
            flags = 1u << (rng() % 18);
        if (rng() % 4 == 0)
            flags |= 1u << (rng() % 18);
        cases << "offer " << std::hex << content << " " << extra << " " << flags << std::dec << " ";
        std::string counts;
        // Each id appears in about a quarter of the cases, with a count of 0 to 5, so a listed
        // zero and an absent id both occur.
        for (uint16_t id : {1, 15, 17, 18, 27, 28, 29, 30, 31, 32, 90, 91, 93})
            if (rng() % 4 == 0)
                counts += (counts.empty() ? "" : ",") + std::to_string(id) + ":" + std::to_string(rng() % 6);
        cases << (counts.empty() ? "-" : counts) << "\n";
    }
    TempDir dir;
    const std::string path = dir.Path() + "/cases.txt";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the model opens it.
    std::ofstream(path) << cases.str();
    const CommandRun model =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/ui_chselect_model.py") + " " + path);
    ASSERT_EQ(model.status, 0) << model.output;
    // The input is read alongside the output just to show the failing case in the trace.
    std::istringstream lines(model.output), input(cases.str());
    for (size_t c = 0; c < lists.size(); ++c) {
        std::string want, in;
        ASSERT_TRUE(std::getline(lines, want));
        std::getline(input, in);
        SCOPED_TRACE(in);
        std::vector<CharListEntry> work = lists[c];
        // Each entry's index rides in its key's last byte.
        for (size_t i = 0; i < work.size(); ++i)
            work[i].record.key[15] = uint8_t(i);
        std::string rewritten = "-";
        const std::vector<uint8_t> &stored = storedAll[c];
        if (orders[c] == kUiChSortKind) {
            UiChSortByKind(work.data(), uint32_t(work.size()));
        } else if (orders[c] == kUiChSortSlots) {
            // A true result means the stored bytes needed repair, and the repaired order is then
            // encoded as it would be saved. Without a repair the "-" stays. Sorting by slot comes
            // last because applying the order is what gives the entries their slots.
            if (UiChSlotOrderApply(work.data(), uint32_t(work.size()), stored.data(), uint32_t(stored.size()))) {
                uint8_t bytes[kUiChSlotOrderBytes];
                const uint32_t n = UiChSlotOrderEncode(work.data(), uint32_t(work.size()), bytes, kUiChSlotOrderBytes);
                rewritten = n ? Hex(bytes, n) : "00";
            }
            UiChSortBySlot(work.data(), uint32_t(work.size()));
        }
        std::string got;
        // Under the name order no branch ran, so the indices come out as 0 1 2 and so on, followed
        // by "| -".
        for (const CharListEntry &e : work)
            got += std::to_string(e.record.key[15]) + " ";
        got += "| " + rewritten;
        EXPECT_EQ(got, want);
    }
    for (int c = 0; c < 400; ++c) {
        std::string want, in;
        ASSERT_TRUE(std::getline(lines, want));
        std::getline(input, in);
        SCOPED_TRACE(in);
        std::istringstream words(in);
        std::string word, countText;
        uint64_t content = 0, extra = 0;
        uint32_t flags = 0;
        // The bases switch exactly as they did when the line was written: content, extra and flags
        // in hexadecimal, the counts in decimal.
        words >> word >> std::hex >> content >> extra >> flags >> std::dec >> countText;
        // Static so that the lambda below can use it without a capture and still convert to a
        // function pointer. It therefore keeps its contents between cases and has to be cleared
        // each time.
        static std::map<uint16_t, uint32_t> counts;
        counts.clear();
        if (countText != "-") {
            std::istringstream pairs(countText);
            std::string pair;
            // The list has the form "15:3,91:0".
            while (std::getline(pairs, pair, ',')) {
                const size_t colon = pair.find(':');
                counts[uint16_t(std::stoi(pair.substr(0, colon)))] = uint32_t(std::stoi(pair.substr(colon + 1)));
            }
        }
        const uint32_t offer = UiChOfferChoose(
            {content, extra, [](uint16_t id) -> uint32_t { return counts.count(id) ? counts[id] : 0; }});
        const UiChOfferLook look = UiChOfferLookFor(offer, flags, extra);
        std::ostringstream got;
        // The sizes are floats but print without decimals when whole, 263 and not 263.0, and the
        // model's lines have to match that.
        got << offer << " " << look.title << " " << look.other << " " << look.picture << " " << look.sourceX << " "
            << look.sourceWidth << " " << look.measureWidth << " " << look.measureHeight;
        EXPECT_EQ(got.str(), want);
    }
}

TEST(UiChSelectModel, TheNamedOfferEdges) {
    const auto none = [](uint16_t) -> uint32_t { return 0; };
    EXPECT_EQ(UiChOfferChoose({0x6, 0x80, none}), 31u) << "lacking 0x1 and one of 0x3F80";
    // A count of 2 for id 91 alone, with the rest at 0, isolates the rows that this count rules
    // out.
    const auto many91 = [](uint16_t id) -> uint32_t { return id == 91 ? 2 : 0; };
    EXPECT_EQ(UiChOfferChoose({0x7, 0x20000, many91}), 61u) << "rows 7 and 13 skipped";
    const UiChOfferLook both = UiChOfferLookFor(61, 0x4 | 0x20, 0);
    EXPECT_EQ(both.title, 78771u) << "0x4 before 0x20";
    EXPECT_EQ(both.measureWidth, 263.0f);
    const auto all = [](uint16_t) -> uint32_t { return 9; };
    // With 34 bits set and each count at 9 the choice ends at 100, and without flags that offer
    // gets the plain look checked below.
    const uint32_t offer = UiChOfferChoose({0x7, 0x3FFFFFFFFull, all});
    EXPECT_EQ(offer, 100u);
    const UiChOfferLook plain = UiChOfferLookFor(offer, 0, 0);
    EXPECT_EQ(plain.title, 33141u);
    EXPECT_EQ(plain.picture, 344384u);
    EXPECT_EQ(plain.sourceWidth, 216.0f);
}

}  // namespace ui_chselect_test
