// The account screens on the headless screen with the generated world's
// forms: the creation wizard walked by clicks and typed text through the
// window's messages, creating the account through the network client
// against the loopback auth server (whose record of requests shows the
// address sent once, after the creation result); the management wizard by
// account type with the web addresses it opens; the concise-skill-text
// offer's choice and measure.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlDropListInt.h"
#include "Engine/Controls/CtlListInt.h"
#include "Engine/Frame/FrPriv.h"
#include "Net/gc/GcPriv.h"
#include "TestSupport/TestPaths.h"
#include "Text/TextApi.h"
#include "LoginRoad.h"
#include "Ui/Controls/UiLoopbackFixture.h"
#include "Ui/Controls/UiNameCreatorApi.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/UiAccountApi.h"
#include "Ui/UiCharCreateApi.h"

namespace {
namespace act_account_test {

// Virtual key codes. kVkTyping is the A key, which stands under every typed character.
constexpr uint32_t kVkBack = 0x08, kVkTab = 0x09, kVkUp = 0x26, kVkDown = 0x28, kVkTyping = 0x41;

// The left list is taken by value, so chained sums build on a copy and leave the operands as they
// were.
std::vector<MsgPeerStep> operator+(std::vector<MsgPeerStep> a, const std::vector<MsgPeerStep> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The server's answer to request 3. The serial repeats the request's own; result 0 leads to the
// success box in these tests and 30 to the error box.
MsgPeerBytes Result(uint32_t serial, uint32_t result) {
    return AuthRecord(3).Int(serial).Int(result);
}

// What the screens' parent heard.
std::vector<uint32_t> *g_codes = nullptr;
std::vector<std::string> *g_urls = nullptr;
// A plain function has no fixture to write to, so it records through the two globals and records
// nothing while they are null. Every message still goes on to FrDefProc. Codes below
// kFrNotifyFirstControl are left out, so the tests can compare the whole list of codes.
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_codes) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= kFrNotifyFirstControl)
            g_codes->push_back(n->code);
    }
    if (msg->id == UI_MSG_OPEN_URL && g_urls)
        g_urls->push_back(UiArg<UI_MSG_OPEN_URL>(value));
    return FrDefProc(msg, value, out);
}

// The names the tests give the countries: a letter of either case, so that
// the order folds case, and the index.
std::u16string CountryName(uint32_t value) {
    if (value == kActCountryNone)
        return u"None chosen";
    // Odd values get a small letter, even ones a capital: 3 gives 'a' + 21, "v003", and 4 gives
    // 'A' + 28 % 26, "C004". The three digits keep names apart for values up to 999.
    std::u16string name(1, char16_t((value % 2 ? u'a' : u'A') + (value * 7) % 26));
    for (uint32_t d : {value / 100, value / 10 % 10, value % 10})
        name += char16_t(u'0' + d);
    return name;
}

// A code that is not in the table gives kActCountryNone, the value of the "none chosen" item, so a
// mistyped code does not fail here.
uint32_t CountryIndex(const std::u16string &code) {
    for (uint32_t i = 0; i < kConstCountryCount; ++i)
        if (ConstGetCountryCode(i) == code)
            return i;
    return kActCountryNone;
}

// A test opens a wizard, fills its pages, calls Serve just before the click that sends the
// request, and calls Sent last, because that takes the screens down. Helpers use ASSERT, which
// leaves only the helper: the calling test runs on after such a failure.
class ActAccount : public UiLoopbackFixture {
protected:
    void SetUp() override {
        UiLoopbackFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here. TearDown still runs afterwards and finds parent 0.
        if (HasFatalFailure())
            return;
        FrFormLoadFile(ProgramPath(std::string(VdWorldgenDir()) + "/96337").c_str());
        PlatSetHostTypesText(true);
        // Set before the parent exists, so its proc has somewhere to record from the first message
        // on.
        g_codes = &codes;
        g_urls = &urls;
        parent = FrCreate(0, 0, 1, CtlDefGroupProc, 0, nullptr);
        FrPushProc(parent, ParentProc, 0);
        FrRegisterMsg(parent, UI_MSG_OPEN_URL);
        const FrPoint at{0, 0};
        // The parent covers the whole kW by kH area, which gives the screens inside it room to be
        // laid out and clicked.
        const FrSize whole{float(kW), float(kH)};
        FrSetRect(parent, &at, &whole);
    }
    void TearDown() override {
        // Sent may already have destroyed the parent and set it to 0. The frames go while codes
        // and urls can still be written, and the globals are cleared after that.
        if (parent)
            FrDestroy(parent);
        g_codes = nullptr;
        g_urls = nullptr;
        Close();
        PlatSetHostTypesText(false);
        UiLoopbackFixture::TearDown();
        // The errors are copied out before the server is freed. Tests that never call Serve have
        // no server and compare an empty string.
        const std::string errors = auth ? auth->Errors() : std::string();
        auth.reset();
        EXPECT_EQ(errors, "");
    }

    // The auth server and the network client connected to it, once the
    // pages are filled in (a server's step waits ten seconds at most).
    void Serve(std::vector<MsgPeerStep> script) {
        // The script holds only the steps of the test itself: the opening goes before it and a
        // drain after it. Waiting for the hello makes sure the connection is up before a test
        // clicks anything that sends.
        auth = std::make_unique<AuthPeer>(Ip(1));
        auth->Add(AuthPeerOpening() + script + std::vector<MsgPeerStep>{MsgPeerDrain()});
        auth->Start();
        net.Start(auth->Port());
        ASSERT_TRUE(Until([&] { return net.Has(kGcNotifyHello); })) << auth->Errors();
    }
    // The client's messages of a code the server kept (the network client
    // closes first).
    std::vector<MsgPeerBytes> Sent(uint32_t code) {
        if (parent)
            FrDestroy(parent);
        // Zero keeps TearDown from destroying the parent a second time. No frame of the wizard may
        // be used after this.
        parent = 0;
        Close();
        std::vector<MsgPeerBytes> out;
        EXPECT_TRUE(auth->WaitDone(1));
        // A record starts with its code, low byte first, and the client's codes carry the bit
        // 0x8000: code 40 is 0x8028, the bytes 28 80. Records shorter than four bytes are passed
        // over.
        if (MsgPeer *s = auth->Session(0))
            for (const MsgPeerBytes &r : s->Records())
                if (r.size() >= 4 && (uint32_t(r[0]) | uint32_t(r[1]) << 8) == (code | 0x8000))
                    out.push_back(r);
        return out;
    }
    // Compares only the leading bytes, so a record may go on after the expected fields. The size
    // test comes first, or std::equal would read past the end of a short record.
    static bool Starts(const MsgPeerBytes &record, const MsgPeerBytes &start) {
        return record.size() >= start.size() && std::equal(start.begin(), start.end(), record.begin());
    }

    HFrame Open(FrProc proc, uint32_t id) {
        // Child, Shown and Enabled all look in the screen stored here, so they speak of the wizard
        // opened last.
        screen = FrCreate(parent, 0, id, proc, 0, nullptr);
        Frame();
        Frame();
        return screen;
    }
    HFrame Child(uint32_t id) const { return FrGetChild(screen, int32_t(id)); }
    HFrame PageChild(uint32_t page, uint32_t id) const { return FrGetChild(Child(page), int32_t(id)); }
    // False for a child that does not exist as well as for a hidden one. Where the difference
    // matters, the tests ask Child itself.
    bool Shown(uint32_t id) const { return Child(id) && FrIsVisible(Child(id)); }
    bool Enabled(uint32_t id) const { return Child(id) && FrIsEnabled(Child(id)); }

    // The middle of a frame, pressed and released.
    void Click(HFrame f) {
        ASSERT_TRUE(f);
        // The rectangle is held as x, y, x, y: elements 0 and 2 are the sides, 1 and 3 the lower
        // and upper edge.
        const float *r = FrLookup(f)->rect.frame;
        ClickAt((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    }
    void ClickAt(float x, float y) {
        // Mouse messages carry x in the low 16 bits and y in the high 16: pixel (100, 50) becomes
        // 0x00320064.
        const PlatLParam at(uint32_t(std::lround(PixelX(x))) | uint32_t(std::lround(PixelY(y))) << 16);
        // The move comes first, so the pointer is already over the target when the button goes
        // down. The 1 with the press says that the left button is held; the release carries 0.
        PlatPostToTopLevel(kWmMouseMove, 0, at);
        PlatPostToTopLevel(kWmLButtonDown, 1, at);
        PlatPostToTopLevel(kWmLButtonUp, 0, at);
        Frame();
        Frame();
    }
    void Key(uint32_t vk, char16_t typed = 0) {
        Post(vk, typed);
        Frame();
    }
    // Only queues the messages and runs no frame. Key adds a frame after each key, while Type and
    // ChooseCountry queue many keys and run a single frame for them all.
    void Post(uint32_t vk, char16_t typed) {
        static const PlatKeyLayout us = PlatLoadKeyboardLayout("00000409", 0);
        // The arrows are extended keys (else they read as the keypad's).
        const uint32_t scan = PlatMapVirtualKey(vk, kMapVkToScan, us) | (vk >= 0x25 && vk <= 0x28 ? 0x100 : 0);
        // The low word is the repeat count and the scan code starts at bit 16, which puts the
        // extended flag 0x100 at bit 24: scan 0x150 gives 0x01500001. The key-up adds bits 30 and
        // 31, for a key that was down and is now released.
        PlatPostToTopLevel(kWmKeyDown, vk, PlatLParam(1 | scan << 16));
        // Keys that type nothing, such as Tab and the arrows, pass 0 and post no character
        // message.
        if (typed)
            PlatPostToTopLevel(kWmChar, typed, PlatLParam(1 | scan << 16));
        PlatPostToTopLevel(kWmKeyUp, vk, PlatLParam(1 | scan << 16 | 3u << 30));
    }
    // Typed text as the host hands it on, the whole text in one frame.
    void Type(const std::u16string &text) {
        // The same key goes down for every character; what is typed comes from the character
        // message alone.
        for (char16_t c : text)
            Post(kVkTyping, c);
        Frame();
    }
    // A field clicked, its text selected and typed over (Backspace for
    // none).
    void TypeInto(HFrame field, const std::u16string &text) {
        Click(field);
        const uint32_t length = CtlEditGetLength(field);
        // Selects from the end back to the start, so the next input replaces the old text.
        CtlEditSetSelection(field, length, 0);
        // Typing an empty text would post nothing and leave the selected text standing, so
        // Backspace removes it, together with the '\b' character that belongs to that key.
        if (text.empty())
            Key(kVkBack, u'\b');
        else
            Type(text);
        // Reading the field back shows at once when a click missed it or a character was not
        // taken.
        EXPECT_EQ(EditText(field), text);
    }
    static std::u16string EditText(HFrame edit) {
        char16_t buffer[128] = {};
        CtlEditGetText(edit, buffer, 128);
        return buffer;
    }
    // Reads the text before it is turned into words of a language, so titles compare as numbers
    // such as "78". With no raw text the count is 0 and the data is not touched.
    static std::string Raw(HFrame text) {
        CArray<char16_t> raw;
        CtlTextGetRawText(text, &raw);
        return raw.count ? UiTextRead(raw.data) : std::string();
    }
    static int32_t Cell(HFrame icon) {
        // A start value that none of the expected cells has, so an icon without an image cannot
        // pass for met or unmet.
        int32_t cell = -9;
        CtlImageListGetImage(icon, nullptr, &cell);
        return cell;
    }

    // The shown name of the item of a value.
    static std::u16string ItemName(HFrame list, uint32_t value) {
        uint32_t count = 0;
        // Message 74 writes the number of items to the address passed as its value; 76 does the
        // same with the selected row, and 75 fills in a hit test.
        FrSendMsg(list, 74, reinterpret_cast<uintptr_t>(&count), nullptr);
        for (uint32_t i = 0; i < count; ++i) {
            if (CtlDropListGetItemValue(list, i) != value)
                continue;
            char16_t name[kActCountryChars + 1] = {};
            CtlDropListGetItemText(list, i, kActCountryChars + 1, name);
            return name;
        }
        // No country is shown under this name, so a missing value turns up as a mismatch in the
        // address record.
        return u"?";
    }
    // The country of a value chosen as a player does: the list opened with
    // a click, the arrow keys to its item (the open list follows), a click
    // on its row.
    void ChooseCountry(uint32_t value) {
        const HFrame drop = PageChild(kActCreateAddress, kActAddressCountry);
        Click(drop);
        ASSERT_TRUE(FrGetChild(drop, 0)) << "the list opened";
        uint32_t count = 0;
        FrSendMsg(drop, 74, reinterpret_cast<uintptr_t>(&count), nullptr);
        // Both are rows, not country values. The target stays -1 when no item has the value, and
        // the check below ends the choice there.
        int32_t target = -1, selected = -1;
        for (uint32_t i = 0; i < count; ++i)
            if (CtlDropListGetItemValue(drop, i) == value)
                target = int32_t(i);
        ASSERT_GE(target, 0);
        FrSendMsg(drop, 76, reinterpret_cast<uintptr_t>(&selected), nullptr);
        // One arrow key per row between the two: from row 2 to row 5 three Downs are queued, and
        // the second loop then has nothing to do. If the row is already selected neither loop
        // runs.
        for (; selected < target; ++selected)
            Post(kVkDown, 0);
        for (; selected > target; --selected)
            Post(kVkUp, 0);
        Frame();
        // Fetched again after the frame, as the arrow keys may have changed the open list.
        const HFrame list = FrGetChild(drop, 0);
        ASSERT_TRUE(list);
        const float *c = FrLookup(list)->rect.client;
        // Starts with low above high, so if no point hits the row the two stay crossed and the
        // check after the loop fails.
        float low = 1e9f, high = -1e9f;
        for (float y = c[1]; y <= c[3]; y += 0.25f) {
            // The hit test counts from the list's own corner: with a client area starting at y
            // 100, a probe at 120.5 asks about 20.5. Probing every quarter unit finds the part of
            // the row that shows, without knowing the row height or the scroll position.
            CtlListHitTest hit{(c[2] - c[0]) / 2, y - c[1], -1, -1};
            FrSendMsg(list, 75, reinterpret_cast<uintptr_t>(&hit), nullptr);
            if (hit.row == target)
                low = std::min(low, y), high = std::max(high, y);
        }
        ASSERT_LE(low, high) << "the row shows";
        // The middle of the part that was hit: rows found from 120 to 135.75 are clicked at
        // 127.875.
        ClickAt((c[0] + c[2]) / 2, (low + high) / 2);
        // Asked again after the click, which must keep the row the arrows reached and also close
        // the list.
        FrSendMsg(drop, 76, reinterpret_cast<uintptr_t>(&selected), nullptr);
        ASSERT_EQ(selected, target);
        ASSERT_FALSE(FrGetChild(drop, 0)) << "closed";
    }

    // Page 0 chosen, the address typed, a country chosen and page 2 shown.
    void WalkToTheEmailPage() {
        // Needs a wizard that was just opened and still shows its first page. The second address
        // line stays empty, as AddressRecord expects.
        Click(PageChild(kActCreateLogin, kActChoiceCreate));
        Click(Child(kActCreateNext));
        ASSERT_TRUE(Shown(kActCreateAddress));
        TypeInto(PageChild(kActCreateAddress, kActAddressFirstName), u"ada");
        TypeInto(PageChild(kActCreateAddress, kActAddressLastName), u"lovelace");
        TypeInto(PageChild(kActCreateAddress, kActAddressLine1), u"1 main st");
        TypeInto(PageChild(kActCreateAddress, kActAddressCity), u"town");
        TypeInto(PageChild(kActCreateAddress, kActAddressPostal), u"12345");
        ChooseCountry(CountryIndex(u"CA"));
        // The record sent to the server holds the country's shown name, not its code, so the name
        // is read from the list for the later comparison.
        country = ItemName(PageChild(kActCreateAddress, kActAddressCountry), CountryIndex(u"CA"));
        ASSERT_TRUE(Enabled(kActCreateNext));
        Click(Child(kActCreateNext));
        ASSERT_TRUE(Shown(kActCreateEmail));
    }
    void FillEmailPage(const std::u16string &email, const std::u16string &verify, const std::u16string &password,
                       const std::u16string &passwordVerify) {
        TypeInto(PageChild(kActCreateEmail, kActEmailEdit), email);
        TypeInto(PageChild(kActCreateEmail, kActEmailVerifyEdit), verify);
        TypeInto(PageChild(kActCreateEmail, kActEmailPasswordEdit), password);
        TypeInto(PageChild(kActCreateEmail, kActEmailPasswordVerifyEdit), passwordVerify);
    }
    // The address record the server must receive, field by field.
    static MsgPeerBytes AddressRecord(uint32_t serial, const std::u16string &country) {
        // The number after each text is its field's size, and an empty second line still takes up
        // its field of 32. The postal code comes before the city, unlike the order in which the
        // tests type them.
        return AuthRecord(40 | 0x8000)
            .Int(serial)
            .Str(u"ada", 28)
            .Str(u"lovelace", 28)
            .Str(u"1 main st", 32)
            .Str(u"", 32)
            .Str(u"12345", 12)
            .Str(u"town", 28)
            .Str(country, 28);
    }

    // Null until Serve is called.
    std::unique_ptr<AuthPeer> auth;
    HFrame parent = 0, screen = 0;
    std::vector<uint32_t> codes;
    std::vector<std::string> urls;
    std::u16string country;  // the chosen country's shown name
};

// ---------------------------------------------------------------------------
// Account creation
// ---------------------------------------------------------------------------
// The list's order: the comparison over every country of the table (with
// the test's names, a letter of either case and the index) and the "__"
// item.
TEST(ActCountryOrder, ThePreferredCountriesComeFirstThenTheRestByFoldedName) {
    // The "none chosen" item is sorted along with the countries, under its own value.
    std::vector<std::pair<std::u16string, uint32_t>> items{{CountryName(kActCountryNone), kActCountryNone}};
    for (uint32_t i = 0; i < kConstCountryCount; ++i)
        items.push_back({CountryName(i), i});
    // ActCrCountryAfter tells whether its first country comes after its second, while std::sort
    // asks whether a comes before b. Passing b first turns the one question into the other.
    std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
        return ActCrCountryAfter(b.first.c_str(), b.second, a.first.c_str(), a.second) != 0;
    });
    std::vector<std::u16string> first;
    // The "none chosen" item and the seven preferred countries, which keep a fixed order whatever
    // names the test gives them.
    for (size_t i = 0; i < 8; ++i)
        first.push_back(items[i].second == kActCountryNone ? u"__" : ConstGetCountryCode(items[i].second));
    EXPECT_EQ(first, (std::vector<std::u16string>{u"__", u"CA", u"FR", u"DE", u"IT", u"ES", u"GB", u"US"}));
    auto folded = [](const std::u16string &s) {
        std::string out;
        for (char16_t c : s)
            out += char(std::tolower(int(c)));
        return out;
    };
    // Starts after those eight, whose names need not be in order. The lower-casing above is enough
    // because the test's names are plain ASCII.
    EXPECT_TRUE(std::is_sorted(items.begin() + 8, items.end(),
                               [&](const auto &a, const auto &b) { return folded(a.first) < folded(b.first); }));
    // Folding decides: "b..." before "C..." though 'C' is below 'b'.
    const uint32_t a = CountryIndex(u"AF"), b = CountryIndex(u"AL");
    // 'C' is 0x43 and 'b' is 0x62, so without folding "C1" would come first. Folded, 'c' follows
    // 'b' and the answer is 1. The swapped call must give 0, since a sort cannot work with two
    // items that each come after the other.
    EXPECT_EQ(ActCrCountryAfter(u"C1", a, u"b2", b), 1u);
    EXPECT_EQ(ActCrCountryAfter(u"b2", b, u"C1", a), 0u);
    // Being preferred outweighs the name: "zzz" still goes before "aaa".
    EXPECT_EQ(ActCrCountryAfter(u"zzz", CountryIndex(u"US"), u"aaa", a), 0u) << "a preferred one first";
}

// The main road with its edges: each page's way on waits for its input, the
// e-mail page's four checks, and a created account whose address goes to
// the server once, after the result, before the wizard ends logged out.
TEST_F(ActAccount, TypedInputCreatesTheAccountAndSendsItsAddressOnce) {
    Open(ActCreateWizardProc, 1);
    EXPECT_TRUE(FrTestStyle(screen, 0x80)) << "the creation query's style";
    EXPECT_EQ(Raw(Child(kActCreateTitle)), "78");
    EXPECT_TRUE(Shown(kActCreateLogin) && Shown(kActCreateCancel) && Shown(kActCreateNext));
    // These do not exist at all yet, which is more than being hidden, so Child is asked and not
    // Shown.
    EXPECT_FALSE(Child(kActCreatePrev) || Child(kActCreateCreate) || Child(kActCreateAddress));
    EXPECT_FALSE(Enabled(kActCreateNext)) << "before the choice";
    Click(PageChild(kActCreateLogin, kActChoiceCreate));
    EXPECT_TRUE(Enabled(kActCreateNext));
    Click(Child(kActCreateNext));

    // Page 1: complete only with names, city, postal code, a line and a country.
    EXPECT_EQ(Raw(Child(kActCreateTitle)), "75");
    EXPECT_FALSE(Shown(kActCreateLogin));
    EXPECT_TRUE(Shown(kActCreateAddress) && Shown(kActCreatePrev));
    EXPECT_FALSE(Enabled(kActCreateNext));
    TypeInto(PageChild(kActCreateAddress, kActAddressFirstName), u"ada");
    Key(kVkTab);
    // Typed without a click: the text can reach the last name only if Tab moved the focus there
    // from the first name.
    Type(u"lovelace");
    EXPECT_EQ(EditText(PageChild(kActCreateAddress, kActAddressLastName)), u"lovelace") << "Tab goes on";
    TypeInto(PageChild(kActCreateAddress, kActAddressLine1), u"1 main st");
    TypeInto(PageChild(kActCreateAddress, kActAddressCity), u"town");
    TypeInto(PageChild(kActCreateAddress, kActAddressPostal), u"12345");
    // Everything else on the page is filled by now, so the country alone decides whether Next is
    // enabled.
    ChooseCountry(kActCountryNone);
    EXPECT_FALSE(Enabled(kActCreateNext)) << "no country";
    EXPECT_EQ(Cell(PageChild(kActCreateAddress, kActAddressIcon)), kUiNameMarkUnmet);
    ChooseCountry(CountryIndex(u"CA"));
    EXPECT_TRUE(Enabled(kActCreateNext));
    EXPECT_EQ(Cell(PageChild(kActCreateAddress, kActAddressIcon)), kUiNameMarkMet);
    // Either line is enough, but not neither: the first is emptied, the second filled in its
    // place, and then both go back to how AddressRecord expects them.
    TypeInto(PageChild(kActCreateAddress, kActAddressLine1), u"");
    EXPECT_FALSE(Enabled(kActCreateNext)) << "no address line";
    TypeInto(PageChild(kActCreateAddress, kActAddressLine2), u"1 main st");
    EXPECT_TRUE(Enabled(kActCreateNext)) << "the second line will do";
    TypeInto(PageChild(kActCreateAddress, kActAddressLine2), u"");
    TypeInto(PageChild(kActCreateAddress, kActAddressLine1), u"1 main st");
    // Canada is selected already, so no arrow key is sent and the click lands on the selected row.
    // Choosing the same country again must leave the page complete.
    ChooseCountry(CountryIndex(u"CA"));
    ASSERT_TRUE(Enabled(kActCreateNext));
    country = ItemName(PageChild(kActCreateAddress, kActAddressCountry), CountryIndex(u"CA"));
    Click(Child(kActCreateNext));

    // Page 2: the four checks in turn.
    EXPECT_EQ(Raw(Child(kActCreateTitle)), "76");
    EXPECT_TRUE(Shown(kActCreateEmail) && Shown(kActCreateCreate) && Shown(kActCreatePrev));
    EXPECT_FALSE(Shown(kActCreateNext) || Shown(kActCreateAddress));
    // The third error text with 7 as its argument. The cases below agree with it: "secret" has six
    // characters and fails, "secret7" has seven and passes.
    EXPECT_EQ(Raw(PageChild(kActCreateEmail, kActEmailFirstError + 2)), "297(7)");
    // The cells stand for the address, its repeat, the password and its repeat, with 1 for met and
    // 3 for unmet. Repeating a bad entry exactly does not count: "a@b" twice gives 3, 3. The third
    // case has good entries with wrong repeats, so only the repeats fail. The last case must stay
    // the valid one, because the rest of the test goes on with its input.
    struct Case {
        const char16_t *email, *verify, *password, *passwordVerify;
        std::vector<int32_t> cells;
    } cases[] = {
        {u"a@b", u"a@b", u"secret7", u"secret7", {3, 3, 1, 1}},
        {u"ada@vd.example", u"ada@vd.example", u"secret", u"secret", {1, 1, 3, 3}},
        {u"ada@vd.example", u"eve@vd.example", u"secret7", u"secret8", {1, 3, 1, 3}},
        {u"ada@vd.example", u"ada@vd.example", u"secret7", u"secret7", {1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.email, c.email + std::char_traits<char16_t>::length(c.email)));
        FillEmailPage(c.email, c.verify, c.password, c.passwordVerify);
        std::vector<int32_t> cells;
        for (uint32_t i = 0; i < kActEmailChecks; ++i)
            cells.push_back(Cell(PageChild(kActCreateEmail, kActEmailFirstIcon + i)));
        EXPECT_EQ(cells, c.cells);
        // Create is enabled only when all four checks are met; one unmet check is enough to keep
        // it disabled.
        EXPECT_EQ(Enabled(kActCreateCreate), c.cells == std::vector<int32_t>(4, 1));
    }
    // Back and on again keep what was typed.
    Click(Child(kActCreatePrev));
    // Back on the address page, Next is enabled without any new input, so both pages have kept
    // their fields.
    EXPECT_EQ(Raw(Child(kActCreateTitle)), "75");
    EXPECT_TRUE(Enabled(kActCreateNext));
    Click(Child(kActCreateNext));
    EXPECT_EQ(EditText(PageChild(kActCreateEmail, kActEmailEdit)), u"ada@vd.example");
    ASSERT_TRUE(Enabled(kActCreateCreate));

    // The server takes request 3 with serial 1, answers with result 0 and then waits for the
    // address, code 40. Any other order shows up in the server's errors.
    Serve({MsgPeerExpect(3, AuthRecord(3 | 0x8000).Int(1)), MsgPeerSend(Result(1, 0)),
           MsgPeerExpect(40)});
    // Set before the click, so that the wait frame and the disabled pages can be checked before
    // the answer takes them away.
    holdAnswers = true;
    Click(Child(kActCreateCreate));
    EXPECT_TRUE(Child(kActCreateNetWait));
    EXPECT_FALSE(Enabled(kActCreateEmail)) << "the pages wait";
    holdAnswers = false;
    ASSERT_TRUE(Until([&] { return Child(kActCreateSuccess) != 0; })) << auth->Errors();
    Frame();
    EXPECT_FALSE(Child(kActCreateNetWait));
    // The parent hears nothing when the account is created; the code comes only once the box is
    // clicked away.
    EXPECT_TRUE(codes.empty());
    const HFrame box = FrGetChild(Child(kActCreateSuccess), 0);
    ASSERT_TRUE(box);
    Click(FrGetChild(box, 5));
    // The parent gets 6 here as it does after Cancel, so this code alone does not tell a created
    // account from a cancelled wizard.
    EXPECT_EQ(codes, std::vector<uint32_t>{6});
    // The screen outlives its code by some frames, so its end is waited for and not checked at
    // once.
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(screen); })) << "faded out";
    const std::vector<MsgPeerBytes> address = Sent(40);
    ASSERT_EQ(address.size(), 1u) << "the address once";
    // The creation request used serial 1, so the address goes out with 2.
    EXPECT_TRUE(Starts(address[0], AddressRecord(2, country)));
}

TEST_F(ActAccount, AFailureKeepsTheFieldsAndASecondTryCreatesTheAccount) {
    Open(ActCreateWizardProc, 1);
    WalkToTheEmailPage();
    FillEmailPage(u"ada@vd.example", u"ada@vd.example", u"secret7", u"secret7");
    // The first answer fails with 30 and the second try succeeds. Each request takes the next
    // serial, so the tries use 1 and 2 and the address 3.
    Serve({MsgPeerExpect(3, AuthRecord(3 | 0x8000).Int(1)), MsgPeerSend(Result(1, 30)),
           MsgPeerExpect(3, AuthRecord(3 | 0x8000).Int(2)), MsgPeerSend(Result(2, 0)),
           MsgPeerExpect(40)});
    Click(Child(kActCreateCreate));
    ASSERT_TRUE(Until([&] { return Child(kActCreateError) != 0; })) << auth->Errors();
    Frame();
    EXPECT_FALSE(Child(kActCreateSuccess));
    const HFrame box = FrGetChild(Child(kActCreateError), 0);
    ASSERT_TRUE(box);
    Click(FrGetChild(box, 5));
    // The pages stay disabled until the error box has gone, which can take several frames.
    EXPECT_TRUE(FramesUntil([&] { return Enabled(kActCreateEmail); }));
    EXPECT_EQ(Raw(Child(kActCreateTitle)), "76") << "still on the last page";
    EXPECT_EQ(EditText(PageChild(kActCreateEmail, kActEmailEdit)), u"ada@vd.example");
    EXPECT_EQ(EditText(PageChild(kActCreateEmail, kActEmailPasswordEdit)), u"secret7");
    ASSERT_TRUE(Enabled(kActCreateCreate));
    Click(Child(kActCreateCreate));
    ASSERT_TRUE(Until([&] { return Child(kActCreateSuccess) != 0; })) << auth->Errors();
    EXPECT_TRUE(codes.empty());
    const std::vector<MsgPeerBytes> address = Sent(40);
    // Exactly one record over both tries: the failed one must not have sent the address.
    ASSERT_EQ(address.size(), 1u);
    EXPECT_TRUE(Starts(address[0], AddressRecord(3, country)));
}

TEST_F(ActAccount, CancellingTheWaitCancelsTheRequestAndEnablesThePages) {
    Open(ActCreateWizardProc, 1);
    WalkToTheEmailPage();
    FillEmailPage(u"ada@vd.example", u"ada@vd.example", u"secret7", u"secret7");
    // The request is expected but never answered, so nothing but the cancel click can end the
    // wait.
    Serve({MsgPeerExpect(3, AuthRecord(3 | 0x8000).Int(1))});
    Click(Child(kActCreateCreate));
    const HFrame wait = Child(kActCreateNetWait);
    ASSERT_TRUE(wait);
    // The wait shows after three seconds.
    for (int i = 0; i < 31; ++i)
        Frame(100);
    // The 31 frames of 100 add up to 3.1 seconds, just past the time after which the wait shows.
    // Before that its button could not be clicked.
    ASSERT_TRUE(FrIsVisible(wait));
    Click(FrGetChild(wait, 2));
    ASSERT_TRUE(Until([&] { return Enabled(kActCreateEmail); }));
    EXPECT_FALSE(Child(kActCreateNetWait));
    // A cancelled request ends in neither box; the wizard goes back to its filled page, from which
    // Create can be pressed again.
    EXPECT_FALSE(Child(kActCreateError) || Child(kActCreateSuccess));
    EXPECT_TRUE(Enabled(kActCreateCreate));
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(Sent(40).empty());
}

TEST_F(ActAccount, ALanguageChangeShowsTheCurrentPagesTitleAgainAndCancelEnds) {
    Open(ActCreateWizardProc, 1);
    const HFrame title = Child(kActCreateTitle);
    // The title is overwritten with another text first. Otherwise "78" would still stand there and
    // the test would pass even if the language message did nothing.
    CtlTextSetText(title, TextEncodeId(1));
    const FrLanguageMsg change{1, 0};
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&change), nullptr);
    Frame();
    EXPECT_EQ(Raw(title), "78");
    Click(Child(kActCreateCancel));
    EXPECT_EQ(codes, std::vector<uint32_t>{6});
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(screen); }));
}

// ---------------------------------------------------------------------------
// Account management
// ---------------------------------------------------------------------------
TEST_F(ActAccount, TheManagementMenuFollowsTheAccountType) {
    const std::vector<uint32_t> menu = {kActEditBottomBar, kActEditCancel,   kActEditNext,          kActEditTitle,
                                        kActEditExplain,   kActEditPassword, kActEditAddressOption, kActEditBorder,
                                        kActEditPortal};
    // Type 1 is the only one here that also shows the account name. Types 10 and 12 get a title
    // and Cancel, but no options and no Next.
    struct Case {
        uint32_t type;
        const char *title;
        std::vector<uint32_t> shown;
        bool accountName;
    } cases[] = {
        {8, "153", menu, false},  {9, "151", menu, false}, {4, "150", menu, false},
        {13, "150", menu, false}, {1, "149", menu, true},
        {10, "47370", {kActEditBottomBar, kActEditCancel, kActEditTitle, kActEditBorder}, false},
        {12, "47370", {kActEditBottomBar, kActEditCancel, kActEditTitle, kActEditBorder}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Set before the wizard is opened, so the wizard is created with the type already in
        // place.
        GcData()->accountType = c.type;
        Open(ActEditWizardProc, 2);
        EXPECT_EQ(Raw(Child(kActEditTitle)), c.title);
        std::vector<uint32_t> shown;
        // Looks at every id from 0 to 31 and not just the wanted ones, so a control that should
        // not show fails the test too. An id of 32 or more would go unnoticed.
        for (uint32_t id = 0; id < 32; ++id)
            if (Shown(id))
                shown.push_back(id);
        std::vector<uint32_t> want = c.shown;
        if (c.accountName)
            want.push_back(kActEditAccountName);
        // The loop collects the shown ids in rising order, so the wanted ones are sorted to match.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(shown, want);
        // Where the wizard has no Next there is nothing to ask.
        if (Child(kActEditNext)) {
            EXPECT_FALSE(Enabled(kActEditNext)) << "no option chosen";
        }
        // Each wizard goes before the next is opened under the same id on the same parent.
        FrDestroy(screen);
        Frame();
    }
}

TEST_F(ActAccount, AnOptionEnablesNextWhichOpensTheAccountPageEachTime) {
    GcData()->accountType = 1;
    Open(ActEditWizardProc, 2);
    Click(Child(kActEditPassword));
    ASSERT_TRUE(Enabled(kActEditNext));
    Click(Child(kActEditNext));
    // The second click needs no new choice: Next stays usable, and each click opens the page once
    // more.
    Click(Child(kActEditNext));
    char page[512] = {}, portal[512] = {};
    // The expected addresses come from UrlBuild as well, so the test checks which page is opened
    // and not how its address is spelled.
    UrlBuild(17, sizeof page, page);
    UrlBuild(34, sizeof portal, portal);
    // The requests reach the parent over the following frames, so their number is waited for
    // before they are compared.
    ASSERT_TRUE(FramesUntil([&] { return urls.size() >= 2; }));
    EXPECT_EQ(urls, (std::vector<std::string>{std::string(page), std::string(page)}));
    EXPECT_EQ(Raw(Child(kActEditTitle)), "149") << "the menu stays";
    // The portal explanation's link.
    FrNotifyParent(Child(kActEditPortal), 7, 1, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return urls.size() >= 3; }));
    EXPECT_EQ(urls.back(), portal);
    EXPECT_TRUE(codes.empty());
    Click(Child(kActEditCancel));
    EXPECT_EQ(codes, std::vector<uint32_t>{6});
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(screen); }));
}

// ---------------------------------------------------------------------------
// The concise-skill-text offer
// ---------------------------------------------------------------------------
TEST_F(ActAccount, EitherChoiceStoresItClearsTheOfferAndTellsOnce) {
    // The concise button stores 1 and reports 6; the full one stores 0 and reports 7.
    struct Case {
        uint32_t button, concise, code;
    } cases[] = {{kActOfferConcise, 1, 6}, {kActOfferFull, 0, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        // Both passes share the list, so the code of the first must not be counted in the second.
        codes.clear();
        PrefSetFlag(kActPrefOfferPending, 1);
        // Preset to the opposite of what the button stores (0 before the concise one, 1 before the
        // full one), so a click that stores nothing is noticed.
        PrefSetFlag(kActPrefConciseSkills, 1 - c.concise);
        const HFrame offer = FrCreate(parent, 0, 7, ActDlgConciseSkillTextOffer, 0, nullptr);
        EXPECT_TRUE(FrTestStyle(offer, 0x30));
        FrSize size{};
        const FrSize none{0, 0};
        // The dialog is measured and given that size before its buttons can be clicked, since
        // Click aims at the middle of their rectangles.
        FrMeasure(&size, offer, &none);
        const FrPoint at{200, 100};
        FrSetRect(offer, &at, &size);
        Frame();
        Frame();
        Click(FrGetChild(offer, int32_t(c.button)));
        EXPECT_EQ(PrefGetFlag(kActPrefConciseSkills), c.concise);
        EXPECT_EQ(PrefGetFlag(kActPrefOfferPending), 0u);
        EXPECT_EQ(codes, std::vector<uint32_t>{c.code});
        EXPECT_FALSE(FrIsValid(offer)) << "the dialog goes";
    }
}

TEST_F(ActAccount, TheOffersTextsAreLaidOutFourHundredWideBesideNarrowButtons) {
    const HFrame offer = FrCreate(parent, 0, 7, ActDlgConciseSkillTextOffer, 0, nullptr);
    Frame();
    std::u16string longText;
    for (int i = 0; i < 60; ++i)
        longText += u"words ";
    for (uint32_t id : {kActOfferQuestion, kActOfferConciseExample, kActOfferFullExample}) {
        // The long text is handed to the frames directly as decoded text, so the measures do not
        // hang on the real texts or their language. All three get the same one, which the height
        // below relies on.
        const FrTextDecodedMsg d{0, longText.c_str()};
        FrSendInternal(&FrLookup(FrGetChild(offer, int32_t(id)))->msg, kFrMsgTextDecoded,
                       reinterpret_cast<uintptr_t>(&d), nullptr);
    }
    const FrSize none{0, 0};
    FrSize button{};
    FrMeasure(&button, FrGetChild(offer, kActOfferConcise), &none);
    // The test means something only while the buttons are narrower than the texts; otherwise both
    // widths would wrap the text alike.
    ASSERT_LT(button.w, kActOfferTextWidth);
    // At 400 the long text wraps wider than the buttons would let it.
    FrSize at400{}, atButton{};
    const FrSize wide{kActOfferTextWidth, 0}, narrow{button.w, 0};
    FrMeasure(&at400, FrGetChild(offer, kActOfferQuestion), &wide);
    FrMeasure(&atButton, FrGetChild(offer, kActOfferQuestion), &narrow);
    // These make sure that the text wraps at both widths in different ways: wider than a button at
    // 400, and taller when squeezed to the button's width.
    ASSERT_GT(at400.w, button.w);
    ASSERT_LE(at400.w, kActOfferTextWidth);
    ASSERT_GT(atButton.h, at400.h);
    FrSize size{};
    FrMeasure(&size, offer, &none);
    const FrInsets in = FrGetInsets(offer);
    // Without its insets the dialog is as wide as the wrapped text, which may be a little under
    // 400 because lines break between words.
    EXPECT_NEAR(size.w - in.left - in.right, at400.w, 0.5f);
    const float h = FrGetFontHeight(offer);
    FrSize full{}, concise{};
    FrMeasure(&full, FrGetChild(offer, kActOfferFull), &none);
    FrMeasure(&concise, FrGetChild(offer, kActOfferConcise), &none);
    // Three equal texts, two buttons and six font heights of spacing. With texts 40 high, buttons
    // 20 and a font height of 12 that is 120 + 40 + 72 = 232.
    EXPECT_NEAR(size.h - in.top - in.bottom, 3 * at400.h + full.h + concise.h + 6 * h, 0.5f);
    const FrPoint at{100, 50};
    FrSetRect(offer, &at, &size);
    Frame();
    Frame();
    for (uint32_t id : {kActOfferQuestion, kActOfferConciseExample, kActOfferFullExample}) {
        const float *r = FrLookup(FrGetChild(offer, int32_t(id)))->rect.frame;
        // After the layout each text must really have the width that was measured for it.
        EXPECT_NEAR(r[2] - r[0], at400.w, 0.5f) << id;
    }
    // Top to bottom: the question, the full example, its button, the
    // concise example, its button.
    std::vector<float> tops;
    // Element 3 is the upper edge, and y grows upwards, so going down the dialog the values fall.
    for (uint32_t id : {kActOfferQuestion, kActOfferFullExample, kActOfferFull, kActOfferConciseExample,
                        kActOfferConcise})
        tops.push_back(FrLookup(FrGetChild(offer, int32_t(id)))->rect.frame[3]);
    // Read backwards, falling values rise: tops of 300, 200 and 150 are seen as 150, 200, 300,
    // which is sorted.
    EXPECT_TRUE(std::is_sorted(tops.rbegin(), tops.rend())) << "each below the one before";
    FrDestroy(offer);
}

}  // namespace act_account_test
}  // namespace
