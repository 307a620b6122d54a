// The login chain's steps on the headless screen: the end-user agreement
// over fixture texts in the archive, the message of the day over fixture
// message files, an injected clock and territory, and the matrix card
// driven through the window's mouse and key messages. The PIN pad's shuffle
// is checked for uniformity over many orders.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "App/EvtApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Net/gc/GcApi.h"
#include "Net/gc/GcPriv.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "AuthPeer.h"
#include "GcHarness.h"
#include "LoginRoad.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinEntryFixture.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/UiLoginChainInt.h"

namespace {
namespace act_chain_test {

// What the dialogs told their parent.
struct Heard {
    // The id the dialog got under the host in the fixtures' Open(): 4 the message of the day, 10
    // the agreement, 12 the matrix card, 13 the change of address, 14 the validation dialog.
    uint32_t childId, code;
    // The raw argument. Where it is a pointer, what it points at may be gone once the notification
    // has returned, so tests read the copies in text and second instead.
    uintptr_t data;
    std::u16string text;    // code 7 of the matrix card: the answer; code 6 of the change of address: the old name
    std::u16string second;  // code 6 of the change of address: the new address
};
// Recorder is a plain function without access to the fixture, so it finds the running test's list
// here. Null outside a test, which makes Recorder skip the recording.
std::vector<Heard> *g_heard = nullptr;

// The host frame's procedure. It logs child notifications whose code is at least
// kFrNotifyFirstControl and then hands every message on to FrDefProc, so recording does not change
// how the host behaves.
uintptr_t Recorder(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_heard) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= kFrNotifyFirstControl) {
            Heard h{n->childId, n->code, n->data, {}, {}};
            if (n->childId == 12 && n->code == 7 && n->data)
                h.text = reinterpret_cast<const char16_t *>(n->data);
            if (n->childId == 13 && n->code == 6 && n->data) {
                // Here the argument is a record holding two names, so both are copied out of it.
                // The matrix card's answer above is a bare zero-terminated string.
                const auto *record = reinterpret_cast<const GcNameChangeRecord *>(n->data);
                h.text = record->name;
                h.second = record->newName;
            }
            g_heard->push_back(h);
        }
    }
    return FrDefProc(msg, value, out);
}

// Base of the dialog tests. Dialogs are created as children of host, so their notifications pass
// through Recorder into heard, where a test reads codes in the order they arrived.
class ActChain : public UiSkinEntryFixture {
protected:
    void SetUp() override {
        RandomRegister();
        UiSkinEntryFixture::SetUp();
        // A failed ASSERT in the base's SetUp merely returns from that function. Without this
        // check the host would be created on a screen that was not set up.
        if (HasFatalFailure())
            return;
        g_heard = &heard;
        // Once a loopback client ran, every context is an event context
        // with a clock of its own, which starts here.
        if (auto *clock = static_cast<TimeEventRecord *>(PropGet(1)); clock && !clock->fileTime)
            TimeContextStart(1, kTime2001FileTime + 820000000ull * 10000000ull);
        host = FrCreate(parent, 0, 50, Recorder, 0, nullptr);
        Place(host, {0, 0}, {1000, 700});
    }
    // The host goes first, while g_heard still points at a live vector, in case a frame notifies
    // during its destruction. The test sources and the language are shared by the whole process,
    // so they are put back for the next test. The host may be 0 here, because TearDown also runs
    // after a SetUp that failed.
    void TearDown() override {
        if (host)
            FrDestroy(host);
        Frame();
        g_heard = nullptr;
        ActMotdSetSourcesForTest(nullptr);
        TextSetLanguage(0);
        UiSkinEntryFixture::TearDown();
    }

    // A frame's rectangle in the root's units: {left, bottom, right, top}.
    static FrRectF RootRect(HFrame frame) {
        // Y grows upward, so top is the larger number: a frame mapped to (100, 100) with size 640
        // by 420 gives {100, 100, 740, 520}. The position is in the parent's units, which is why
        // the mapping starts from the parent and not from the frame.
        FrPoint pos{}, at{};
        FrSize size{};
        FrGetRects(frame, &pos, &size, nullptr, nullptr);
        FrMapPoint(&at, FrGetParent(frame), &pos, 0);
        return {at.x, at.y, at.x + size.w, at.y + size.h};
    }
    // A click in the middle of a frame, through the window's messages.
    void Click(HFrame frame) {
        // The rectangle is read anew for every click, since frames move: the PIN pad's keys change
        // places on a layout. The click goes to a place on the screen, so the frame must have been
        // placed before.
        const FrRectF r = RootRect(frame);
        const float x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    // A failed ASSERT leaves this helper but not the test that called it; the test is marked
    // failed and runs on. The handle is closed before returning, so a dialog opened next can read
    // the file.
    void WriteFile(FileName name, const std::string &bytes) {
        uint32_t error = 0;
        HFile f = FileOpen(name, kFileWrite, &error);
        ASSERT_NE(f, nullptr) << error;
        EXPECT_TRUE(FileWrite(f, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(f));
    }
    // The error is dropped on purpose: the file may not exist, and the callers just need it gone.
    void DeleteFile(FileName name) {
        uint32_t error = 0;
        FileDelete(name, &error);
    }

    std::vector<Heard> heard;
    HFrame host = 0;
};

// The bytes of a text as UTF-16 without a terminator, low byte first unless swapped. 'A' (0x0041)
// becomes 41 00, or 00 41 when swapped. The mark goes through the same put, so it comes out as FF
// FE or FE FF and tells a reader which order follows.
std::string Utf16(const std::u16string &text, bool mark, bool swapped) {
    std::string out;
    auto put = [&](char16_t c) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        out += swapped ? hi : lo;
        out += swapped ? lo : hi;
    };
    if (mark)
        put(0xFEFF);
    for (char16_t c : text)
        put(c);
    return out;
}

// ---------------------------------------------------------------------------
// The agreement
// ---------------------------------------------------------------------------
const std::u16string kAgreement =
    u"By playing Vendral you agree to these terms. The account is yours alone; keep its password to "
    u"yourself and tell Tolvaric at once when someone else used it.\nThe game may change. Tolvaric may "
    u"end an account that breaks these rules, after a warning where one can help.\n\nThe end.";

class ActEula : public ActChain {
protected:
    // The dialog gets the address of this function's own parameter, which is valid until Open
    // returns, so it has to take the region before then. The frame at the end gives the dialog a
    // layout at its size before a test counts rows.
    HFrame Open(uint32_t region) {
        const HFrame dlg = FrCreate(host, 0, 10, ActDlgEulaProc, reinterpret_cast<uintptr_t>(&region), nullptr);
        Place(dlg, {100, 100}, {420, 360});
        Frame();
        return dlg;
    }
    static HFrame List(HFrame dlg) { return CtlViewGetContent(FrGetChild(dlg, kActEulaText)); }
    // Rows carry the ids 0, 1, 2 and so on without a gap, so the first missing id is the count. A
    // list without rows gives 0.
    static uint32_t Rows(HFrame dlg) {
        uint32_t n = 0;
        while (FrGetChild(List(dlg), int32_t(n)))
            ++n;
        return n;
    }
};

TEST_F(ActEula, EveryFormOfTheTextLaysOutIntoTheSameRows) {
    // Region 0's agreement in language 0, the pair that Open(0) shows under the default language.
    const FileName file = ConstEulaFile(ConstEulaGet(0), 0);
    // Dropping the high byte loses nothing, because kAgreement holds ASCII characters throughout.
    std::string narrow;
    for (char16_t c : kAgreement)
        narrow += char(c);
    const struct {
        const char *what;
        std::string bytes;
    } forms[] = {
        {"UTF-16 with its mark", Utf16(kAgreement, true, false)},
        {"UTF-16 byte-swapped with its mark", Utf16(kAgreement, true, true)},
        {"single-byte", narrow},
    };
    // The row count of the first form, 0 until it is known. The later forms must match it, so
    // neither the encoding nor the mark may add a character or shift a line break.
    uint32_t first = 0;
    for (const auto &form : forms) {
        SCOPED_TRACE(form.what);
        WriteFile(file, form.bytes);
        const HFrame dlg = Open(0);
        // The frame system's own measure of the text at the dialog's width
        // less 20.
        FrPoint pos{};
        FrSize size{};
        FrGetRects(dlg, &pos, &size, nullptr, nullptr);
        // Filled by FrTextMeasure through info, one entry for each line the text takes at the
        // given width.
        CArray<FrTextLine> lines;
        FrTextInfo info{kFrTextInfoLines, nullptr, nullptr, &lines, nullptr};
        // The width left for the text: a dialog 420 wide has 400 less its left and right insets.
        // The height of 100000 is far more than the text needs, so it cuts off no line.
        const float rect[4] = {0, 0, size.w - FrGetInsets(dlg).left - FrGetInsets(dlg).right - 20.0f, 100000.0f};
        FrSize measured{};
        FrTextMeasure(&measured, dlg, kAgreement.c_str(), -1, rect, 0, kFrStyleOwn, 0, &info);
        EXPECT_GT(lines.count, 3u) << "the text wraps";
        EXPECT_EQ(Rows(dlg), lines.count);
        if (!first)
            first = Rows(dlg);
        EXPECT_EQ(Rows(dlg), first);
        EXPECT_TRUE(FrIsEnabled(FrGetChild(dlg, kActEulaAccept)));
        Click(FrGetChild(dlg, kActEulaAccept));
        ASSERT_EQ(heard.size(), 1u);
        // Code 6 is the accept button's answer; the decline button gives 7, as the next test
        // shows.
        EXPECT_EQ(heard[0].code, 6u);
        EXPECT_EQ(heard[0].data, 17u) << "the region's version";
        // One answer disables both buttons, so the parent cannot hear a second or a contradicting
        // one.
        EXPECT_FALSE(FrIsEnabled(FrGetChild(dlg, kActEulaAccept)));
        EXPECT_FALSE(FrIsEnabled(FrGetChild(dlg, kActEulaDecline)));
        // The next form's check for exactly one notification counts from an empty list, and its
        // dialog takes child id 10 again, so this one has to be destroyed first.
        heard.clear();
        FrDestroy(dlg);
        Frame();
    }
}

TEST_F(ActEula, WithoutItsTextOnlyDeclineAnswers) {
    DeleteFile(ConstEulaFile(ConstEulaGet(2), 0));
    const HFrame dlg = Open(2);
    EXPECT_EQ(Rows(dlg), 0u);
    EXPECT_FALSE(FrIsEnabled(FrGetChild(dlg, kActEulaAccept)));
    // Accept is disabled, so a click on its place must reach nobody. This goes through the
    // window's messages and so tests more than the enabled flag.
    Click(FrGetChild(dlg, kActEulaAccept));
    EXPECT_TRUE(heard.empty());
    Click(FrGetChild(dlg, kActEulaDecline));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, 7u);
    Click(FrGetChild(dlg, kActEulaDecline));
    EXPECT_EQ(heard.size(), 1u) << "answered once";
}

TEST_F(ActEula, ALanguageChangeReadsThatLanguagesText) {
    // Region 2 has a text of its own for French (language 2).
    DeleteFile(ConstEulaFile(ConstEulaGet(2), 0));
    WriteFile(ConstEulaFile(ConstEulaGet(2), 2), Utf16(kAgreement, true, false));
    const HFrame dlg = Open(2);
    EXPECT_EQ(Rows(dlg), 0u);
    // The language is switched before the broadcast, so a dialog that asks the text system while
    // handling the message already gets language 2.
    TextSetLanguage(2);
    const FrLanguageMsg change{2, 0};
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&change), nullptr);
    Frame();
    Frame();
    EXPECT_GT(Rows(dlg), 3u);
    EXPECT_TRUE(FrIsEnabled(FrGetChild(dlg, kActEulaAccept)));
}

// ---------------------------------------------------------------------------
// The message of the day
// ---------------------------------------------------------------------------
struct MotdWorld {
    // What the territory source returns: 0 when the territory is known, -1 while the connection is
    // still being set up.
    int32_t status = 0;
    uint32_t territory = 0;
    // The clock, in seconds since 2001. The rotations are computed from it too, as whole minutes.
    uint32_t seconds = 0;
    uint32_t minute = 0;
    // While false, both weekly sources give 0, which stands for no entry. Tests of the file and
    // the calendar then see no extra headers.
    bool rotations = false;
};
// The sources below are lambdas without captures, so what they return has to live in a global.
// ActMotd::SetUp resets it for each test.
MotdWorld g_world;
constexpr ActMotdSources kSources = {
    [](uint32_t *value) {
        *value = g_world.territory;
        // The territory is written whatever the status says; it is up to the panel to look at the
        // status first.
        return g_world.status;
    },
    [] { return g_world.seconds; },
    [] { return g_world.rotations ? IConstRotation::A(g_world.seconds / 60) : 0u; },
    [] { return g_world.rotations ? IConstRotation::B(g_world.seconds / 60) : 0u; },
};

// Seconds since 2001 of a UTC moment.
uint32_t Utc(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute = 0, uint32_t second = 0) {
    // File times count in steps of 100 nanoseconds, hence the division by ten million: Utc(2001,
    // 1, 1, 0, 0, 1) is 1. The result fits 32 bits for about 136 years after 2001; an earlier
    // moment would wrap around.
    const OsDate d{year, month, day, 0, hour, minute, second};
    return uint32_t((OsDateToFileTime(d) - kTime2001FileTime) / 10000000ull);
}

class ActMotd : public ActChain {
protected:
    // The sources are installed after the base is up and before a test opens a panel.
    // ActChain::TearDown removes them again.
    void SetUp() override {
        ActChain::SetUp();
        g_world = {};
        g_world.seconds = Utc(2026, 3, 1, 12);  // inside no calendar window
        ActMotdSetSourcesForTest(&kSources);
    }
    void MessageFile(const std::u16string &text) {
        WriteFile(FileIdName(10).name, Utf16(text, true, false));
    }
    // No frame is run here, so a test can follow the panel's fade from its beginning. With status
    // 0 the entries can be read as soon as this returns.
    HFrame Open() {
        const HFrame panel = FrCreate(host, 0, 4, ActMotdProc, 0, nullptr);
        Place(panel, {600, 100}, {380, 500});
        return panel;
    }
    static HFrame List(HFrame panel) { return CtlViewGetContent(FrGetChild(panel, kActMotdList)); }
    // An entry's body is open: not hidden itself (the list may clip it).
    static bool IsOpen(HFrame entry) {
        return !(FrLookup(FrGetChild(entry, kActMotdEntryBody))->state & kFrStateHidden);
    }
    // The entries' headers as the encoded texts read back, in list order.
    static std::vector<std::string> Headers(HFrame panel) {
        std::vector<std::string> out;
        const HFrame list = List(panel);
        // A panel without a list gives no headers, and the first missing id ends the loop. A row
        // whose header has no text still adds an empty string, so positions in the result match
        // the rows.
        for (int32_t i = 0; const HFrame row = list ? FrGetChild(list, i) : 0; ++i) {
            CArray<char16_t> raw;
            CtlTextMlGetRawText(FrGetChild(row, kActMotdEntryHeader), &raw);
            out.push_back(raw.count ? UiTextRead(raw.data) : std::string());
        }
        return out;
    }
};

// Each section tries one rule. Without a condition it shows to everyone; partial needs one of its
// flags, exact all of them, the quoted one included. "lANGeNGLISHx" still counts as LangEnglish,
// as case and trailing letters do not matter. The bare "Lang" names no flag, so its section stays
// out and is logged, and a section called chatfilter is not shown even without a condition.
const std::u16string kMessages =
    u"[Everyone]\r\nheader=For all\r\ntext=Everybody reads this.\r\n"
    u"[GermanOrFrench]\r\npartial=LangGerman LangFrench\r\nheader=Bonjour\r\n"
    u"[GermanInEurope]\r\nexact=LangGerman \"LocEurope\"\r\nheader=Hallo Europa\r\n"
    u"[EnglishLonger]\r\nexact=lANGeNGLISHx\r\nheader=English\r\n"
    u"[Shortened]\r\nexact=Lang\r\nheader=Never\r\n"
    u"[chatfilter]\r\nheader=Never either\r\n";

TEST_F(ActMotd, TheMessageFileShowsEachSectionToItsLanguagesAndTerritories) {
    MessageFile(kMessages);
    // Language 0 is English, 2 French and 3 German; territory 2 is Europe. German in territory 2
    // meets both the partial and the exact section, while in territory 0 it loses "Hallo Europa".
    const struct {
        uint32_t language, territory;
        std::vector<std::string> headers;
    } cases[] = {
        {0, 0, {"8(For all)", "8(English)"}},
        {3, 2, {"8(For all)", "8(Bonjour)", "8(Hallo Europa)"}},
        {3, 0, {"8(For all)", "8(Bonjour)"}},
        {2, 2, {"8(For all)", "8(Bonjour)"}},
        {4, 2, {"8(For all)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << ", territory " << c.territory);
        TextSetLanguage(c.language);
        g_world.territory = c.territory;
        // A capture for each case: the section with the bare "Lang" has to be reported every time
        // the file is read, not just the first time.
        LogCapture log;
        const HFrame panel = Open();
        EXPECT_EQ(Headers(panel), c.headers);
        EXPECT_NE(log.Take().find("Unknown flag token 'Lang' in MotD file"), std::string::npos);
        FrDestroy(panel);
        Frame();
    }
}

TEST_F(ActMotd, FlagTokensCountByTheirStart) {
    // Flags are combined by OR: "langenglishUS" gives 0x1 and "LOCAMERICA" 0x10000, together
    // 0x10001. An empty text succeeds with no flags. A token cut short fails the whole text and
    // gives 0, even after a good one, as in "LangEnglish Loc".
    const struct {
        const char16_t *text;
        uint32_t ok, flags;
    } cases[] = {
        {u"", 1, 0},
        {u"LangEnglish", 1, 0x1},
        {u"langenglishUS\tLOCAMERICA", 1, 0x10001},
        {u"\"LangCHS\" LocCHN", 1, 0x400080},
        {u"LangEnglish Loc", 0, 0},
        {u"Eng", 0, 0},
    };
    for (const auto &c : cases) {
        // A start value no case expects, so the check also shows that the parser writes the result
        // when it fails.
        uint32_t flags = 77;
        EXPECT_EQ(ActMotdParseFlags(c.text, &flags), c.ok) << std::u16string(c.text).size();
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(ActMotd, CalendarWindowsHoldTheirMomentsStrictlyInside) {
    // Neither edge belongs to a window. Window 3 is still closed at 20:00:00 on 12 December and
    // open one second later; it holds at 23:59:59 on 31 December and is over at midnight. Windows
    // may overlap, in which case they are listed in ascending order.
    const struct {
        const char *what;
        uint32_t seconds;
        std::vector<uint32_t> windows;
    } cases[] = {
        {"the start of the year's end window", Utc(2026, 12, 12, 20), {}},
        {"a second later", Utc(2026, 12, 12, 20, 0, 1), {3}},
        {"new year's eve", Utc(2026, 12, 31, 23, 59, 59), {3}},
        {"new year's midnight", Utc(2027, 1, 1, 0), {}},
        {"new year's morning", Utc(2027, 1, 1, 9), {4}},
        {"the second of January's end", Utc(2027, 1, 2, 20), {}},
        {"the two April windows at once", Utc(2026, 4, 16, 12), {7, 8}},
        {"the first April window's end", Utc(2026, 4, 17, 19), {8}},
        {"a leap day", Utc(2028, 2, 29, 12), {}},
        {"the autumn windows", Utc(2026, 10, 20, 12), {2, 12}},
    };
    for (const auto &c : cases) {
        // The return value says how many entries were filled. The rest of the array stays
        // uninitialised and must not be read.
        uint32_t out[14];
        const uint32_t n = ActMotdCalendarWindows(c.seconds, out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.windows) << c.what;
    }
}

TEST_F(ActMotd, TheFileTheCalendarAndTheRotationsFillInOrderAndOnlyTheFirstOpens) {
    MessageFile(u"[Everyone]\r\nheader=First\r\ntext=<a=1>Open</a>\r\n");
    // This moment lies in calendar windows 7 and 8, so five entries are due: one from the file,
    // two from the calendar and two from the rotations.
    g_world.seconds = Utc(2026, 4, 16, 12);
    g_world.rotations = true;
    const HFrame panel = Open();
    const std::vector<std::string> headers = Headers(panel);
    ASSERT_EQ(headers.size(), 5u);
    EXPECT_EQ(headers[0], "8(First)");
    EXPECT_EQ(headers[1], "99841");
    EXPECT_EQ(headers[2], "99843");
    for (uint32_t i = 0; i < headers.size(); ++i) {
        const HFrame row = FrGetChild(List(panel), int32_t(i));
        EXPECT_EQ(IsOpen(row), i == 0) << "entry " << i;
    }
    // The panel fades in.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(FrGetAlpha(panel), 1.0f);
    // The header opens and closes its entry like the button.
    const HFrame second = FrGetChild(List(panel), 1);
    Click(FrGetChild(second, kActMotdEntryButton));
    EXPECT_TRUE(IsOpen(second));
    Click(FrGetChild(second, kActMotdEntryButton));
    EXPECT_FALSE(IsOpen(second));
}

TEST_F(ActMotd, WithNothingToShowThePanelIsNeverSeen) {
    // With the file gone, the rotations off and the clock outside the calendar windows, all three
    // suppliers of entries come up empty.
    DeleteFile(FileIdName(10).name);
    const HFrame panel = Open();
    EXPECT_TRUE(Headers(panel).empty());
    // Thirty frames are enough for a panel with entries to fade in fully, as the test before
    // shows. Checking after every frame also catches a panel that appears briefly and vanishes.
    for (int i = 0; i < 30; ++i) {
        Frame();
        ASSERT_EQ(FrGetAlpha(panel), 0.0f) << "frame " << i;
    }
}

TEST_F(ActMotd, ItWaitsForTheHelloWhileTheConnectionIsSetUp) {
    MessageFile(u"[Europe]\r\nexact=LocEurope\r\nheader=Europe\r\n");
    // The file has a section ready, yet nothing may show: whether it matches depends on a
    // territory that is not known until the status turns 0.
    g_world.status = -1;
    const HFrame panel = Open();
    EXPECT_TRUE(Headers(panel).empty());
    // The hello: territory 2.
    g_world.status = 0;
    g_world.territory = 2;
    const struct {
        EvtNotifyHead head;
        uint32_t value;
    } hello{{10, 0, 4}, 2};
    loop.Dispatch(kEvtNotify, sizeof hello, &hello);
    EXPECT_EQ(Headers(panel), std::vector<std::string>{"8(Europe)"});
    // Territory 0 would exclude the Europe section, so a panel that asked the source again on the
    // second hello would lose its entry.
    g_world.territory = 0;
    loop.Dispatch(kEvtNotify, sizeof hello, &hello);
    EXPECT_EQ(Headers(panel), std::vector<std::string>{"8(Europe)"}) << "once only";
}

TEST_F(ActMotd, AnEmptyLinkIsDroppedBeforeTheOpener) {
    LogCapture log;
    MessageFile(u"[Links]\r\nheader=Links\r\ntext=<a=1></a>\r\n");
    const HFrame panel = Open();
    const HFrame entry = FrGetChild(List(panel), 0);
    ASSERT_TRUE(entry);
    // Discards what opening the panel logged, so the search below sees the click's own output.
    log.Take();
    // The link has no text and so nothing to click on. The notification is therefore sent in the
    // body's name: code 7 for a link, 1 for its number.
    FrNotifyParent(FrGetChild(entry, kActMotdEntryBody), 7, 1, nullptr);  // the body's link was clicked
    EXPECT_NE(log.Take().find("an empty web address was not opened"), std::string::npos);
}

TEST_F(ActMotd, TheWeeklyEntriesFollowTheModelsWeek) {
    g_world.rotations = true;
    // A fixed seed gives the same minutes on every run, so a failing minute can be reproduced.
    std::mt19937 rng(143);
    // A week has 10080 minutes, so 222660 + 10079 is the last minute of the seven days counted
    // from 222660 and + 10080 the first one after them. Minute 0 is the start of 2001.
    std::vector<uint32_t> minutes = {222660, 222660 + 10079, 222660 + 10080, 0, 13649400};
    // The bound keeps the minutes usable as 32-bit seconds: 19999999 * 60 is 1199999940, well
    // below 2^32.
    for (int i = 0; i < 60; ++i)
        minutes.push_back(uint32_t(rng() % 20000000u));
    TempDir dir;
    std::ostringstream list;
    for (uint32_t m : minutes)
        list << m << "\n";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the model opens the file.
    std::ofstream(dir.Path() + "/minutes.txt") << list.str();
    // The expected values come from a separate script that reads the same rotation table as the
    // program and prints two ids for each minute, in the order of the list.
    const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                        VdSourcePath("/tests/Ui/ui_motd_model.py") + " " +
                                        VdSourcePath("/src/Const/data/WeeklyRotation.inc") + " " + dir.Path() +
                                        "/minutes.txt");
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream lines(model.output);
    for (uint32_t m : minutes) {
        uint32_t a = 0, b = 0;
        // Also fails when the model printed fewer pairs than there are minutes, instead of
        // comparing against zeros.
        ASSERT_TRUE(lines >> a >> b);
        // A minute in no calendar window: only the rotations show.
        g_world.seconds = m * 60;
        uint32_t windows[14];
        // A random minute may fall into calendar windows after all. Their headers then come first
        // in the expected list, ahead of the two rotations.
        const uint32_t n = ActMotdCalendarWindows(g_world.seconds, windows);
        const HFrame panel = Open();
        std::vector<std::string> want;
        for (uint32_t w = 0; w < n; ++w)
            want.push_back(std::to_string(ActMotdCalendarTexts(windows[w]).header));
        // An id of 0 means that rotation has no entry, so it adds no header.
        for (uint32_t id : {a, b})
            if (id)
                want.push_back(std::to_string(id));
        EXPECT_EQ(Headers(panel), want) << "minute " << m;
        FrDestroy(panel);
    }
}

// ---------------------------------------------------------------------------
// The matrix card
// ---------------------------------------------------------------------------
class ActMatrix : public ActChain {
protected:
    // The reference to an array of exactly three makes a challenge of another length a compile
    // error, since the dialog receives a bare pointer without a count.
    HFrame Open(const uint32_t (&challenge)[3]) {
        const HFrame dlg =
            FrCreate(host, 0, 12, ActMatrixCardDlgProc, reinterpret_cast<uintptr_t>(challenge), nullptr);
        Place(dlg, {100, 100}, {640, 420});
        return dlg;
    }
    // Ids run from 0 to 99. The tens digit picks the line headed by a number and the units digit
    // the line headed by a letter; 0 in either place is a header. Challenge position p, from 0 to
    // 80, is cell (p / 9 + 1) * 10 + p % 9 + 1, so position 5 is cell 16 and position 40 is cell
    // 55.
    static HFrame Cell(HFrame dlg, uint32_t id) {
        return FrGetChild(FrGetChild(FrGetChild(dlg, kActMatrixGrid), 0), int32_t(id));
    }
    // The loop stops at a zero as well as at the count, so a terminator counted as part of the
    // text does not end up in the result.
    static std::string CellText(HFrame dlg, uint32_t id) {
        CArray<char16_t> text;
        CtlTextGetText(FrGetChild(Cell(dlg, id), 0), &text);
        std::string out;
        for (uint32_t i = 0; i < text.count && text.data[i]; ++i)
            out += char(text.data[i]);
        return out;
    }
    // The buffer of 40 is longer than the 31 digits the field keeps, so an answer that grew past
    // that limit would show here.
    static std::u16string Answer(HFrame dlg) {
        char16_t text[40] = {};
        CtlEditGetText(FrGetChild(dlg, kActMatrixAnswer), text, 40);
        return text;
    }
    void Digit(HFrame dlg, uint32_t d) { Click(FrGetChild(FrGetChild(dlg, kActMatrixPinPad), int32_t(d))); }
};

TEST_F(ActMatrix, TheGridMirrorsTheCardAndMarksTheChallenge) {
    // Positions 0, 80 and 40 are the first, the last and the middle one: cells 11, 99 and 55. Each
    // shows its place in the challenge, 1 to 3. In the table below, kind 1 is a header, 2 a marked
    // cell and 0 any other, the empty corner included.
    const uint32_t challenge[3] = {0, 80, 40};
    const HFrame dlg = Open(challenge);
    const struct {
        uint32_t id, kind;
        const char *text;
    } cells[] = {
        {0, 0, ""},    {10, 1, "1"},  {90, 1, "9"},  {1, 1, "A"},  {9, 1, "I"},
        {11, 2, "1"},  {99, 2, "2"},  {55, 2, "3"},  {12, 0, ""},  {98, 0, ""},
    };
    for (const auto &c : cells) {
        EXPECT_EQ(ActMatrixCardCellKind(Cell(dlg, c.id)), c.kind) << "cell " << c.id;
        EXPECT_EQ(CellText(dlg, c.id), c.text) << "cell " << c.id;
    }
    // Row 1 lies at the top of the grid, column 1 right of the header column.
    const FrRectF a1 = RootRect(Cell(dlg, 11)), i9 = RootRect(Cell(dlg, 99)), grid = RootRect(FrGetChild(dlg, 5));
    // The headers take the first of ten equal rows, so cell 11 begins a tenth of the height below
    // the grid's top. Cell 99 ends exactly in the bottom right corner, so rounding leaves no strip
    // uncovered.
    EXPECT_NEAR(a1.top, grid.top - (grid.top - grid.bottom) / 10, 0.01f);
    EXPECT_NEAR(i9.bottom, grid.bottom, 0.01f);
    EXPECT_NEAR(i9.right, grid.right, 0.01f);
}

TEST_F(ActMatrix, EqualPositionsMarkOneCellAndPositionsOffTheCardNone) {
    // Position 30 is 3 * 9 + 3, which is cell 44. All three marks fall on it and the third one
    // stays.
    const uint32_t same[3] = {30, 30, 30};
    HFrame dlg = Open(same);
    EXPECT_EQ(CellText(dlg, 44), "3") << "the later mark replaces the earlier";
    uint32_t marked = 0;
    for (uint32_t id = 0; id < 100; ++id)
        marked += ActMatrixCardCellKind(Cell(dlg, id)) == 2;
    EXPECT_EQ(marked, 1u);
    FrDestroy(dlg);

    LogCapture log;
    // 81 is the first position past the card and 0xFFFFFFFF the largest value a position can hold.
    // The one in the middle keeps its number 2 in cell 16; skipped positions do not renumber the
    // others.
    const uint32_t off[3] = {81, 5, 0xFFFFFFFF};
    dlg = Open(off);
    EXPECT_NE(log.Take().find("challenge position 81 of 1 is off the card"), std::string::npos);
    marked = 0;
    for (uint32_t id = 0; id < 100; ++id)
        marked += ActMatrixCardCellKind(Cell(dlg, id)) == 2;
    EXPECT_EQ(marked, 1u) << "only the position on the card";
    EXPECT_EQ(CellText(dlg, 16), "2");
    EXPECT_TRUE(FrIsVisible(dlg)) << "the dialog still opens";
}

TEST_F(ActMatrix, ThePadTypesWhereItsKeysLieAndTheKeyboardCannot) {
    const uint32_t challenge[3] = {1, 2, 3};
    const HFrame dlg = Open(challenge);
    const HFrame confirm = FrGetChild(dlg, kActMatrixConfirm), answer = FrGetChild(dlg, kActMatrixAnswer);
    EXPECT_FALSE(FrIsEnabled(confirm));
    // The digits are neither sorted nor adjacent and include 0, so the answer shows both the right
    // key and the right order.
    for (uint32_t d : {4u, 0u, 9u, 7u})
        Digit(dlg, d);
    EXPECT_EQ(Answer(dlg), u"4097");
    EXPECT_TRUE(FrIsEnabled(confirm));

    // The keyboard: the field takes the focus but not the keys.
    Click(answer);
    // The virtual keys for 5, Backspace and A: one would add a digit, one would remove one and one
    // would add a letter. For the first two the character code equals the key code; A sends a
    // lower-case 'a'.
    for (uint32_t vk : {0x35u, 0x08u, 0x41u}) {
        PlatPostToTopLevel(kWmKeyDown, vk, PlatLParam(1));
        PlatPostToTopLevel(kWmChar, vk == 0x41 ? 'a' : vk, PlatLParam(1));
        // Bits 30 and 31 are set as Windows does for a key going up: the key was down before and
        // is now being released.
        PlatPostToTopLevel(kWmKeyUp, vk, PlatLParam(1 | (3u << 30)));
        Frame();
    }
    EXPECT_EQ(Answer(dlg), u"4097");

    // The keys move on the next layout; each still types its own digit.
    const FrRectF before = RootRect(FrGetChild(FrGetChild(dlg, kActMatrixPinPad), 5));
    bool moved = false;
    // A new order can leave key 5 where it was, about one time in ten, so one layout proves
    // nothing. Eight in a row without a move would be a chance of one in a hundred million.
    for (int pass = 0; pass < 8 && !moved; ++pass) {
        FrInvalidateLayout(FrGetChild(dlg, kActMatrixPinPad));
        Frame();
        const FrRectF after = RootRect(FrGetChild(FrGetChild(dlg, kActMatrixPinPad), 5));
        moved = after.left != before.left || after.bottom != before.bottom;
    }
    EXPECT_TRUE(moved);
    Digit(dlg, 5);
    EXPECT_EQ(Answer(dlg), u"40975");

    Click(confirm);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, 7u);
    EXPECT_EQ(heard[0].text, u"40975");
    // Confirming empties the field, so the answer has to be copied while the notification runs, as
    // Recorder does.
    EXPECT_EQ(Answer(dlg), u"");
    EXPECT_FALSE(FrIsEnabled(confirm));

    // The clear key, then 32 digits: 31 stay.
    Digit(dlg, 3);
    Click(FrGetChild(FrGetChild(dlg, kActMatrixPinPad), kActMatrixClearKey));
    EXPECT_EQ(Answer(dlg), u"");
    EXPECT_FALSE(FrIsEnabled(confirm));
    // The digits 0 to 9 repeat, so the thirty-second key is a 1 that must be dropped. The
    // beginning has to stay as typed, which rules out a field that drops its oldest digit instead.
    for (int i = 0; i < 32; ++i)
        Digit(dlg, uint32_t(i % 10));
    EXPECT_EQ(Answer(dlg).size(), 31u);
    EXPECT_EQ(Answer(dlg).substr(0, 12), u"012345678901");

    Click(FrGetChild(dlg, kActMatrixCancel));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].code, 6u);
}

// Pearson's chi-square of where each key lands over many orders: ten keys
// each over ten slots, 90 degrees of freedom.
template <class Shuffle>
double ChiSquare(Shuffle shuffle, uint32_t orders) {
    // Ten counters for each key: counts[key * 10 + slot]. The shuffle must fill all ten slots with
    // values from 0 to 9, because the array starts uninitialised and its values are used as an
    // index.
    std::vector<uint32_t> counts(100, 0);
    uint32_t slots[10];
    for (uint32_t n = 0; n < orders; ++n) {
        shuffle(slots);
        for (uint32_t key = 0; key < 10; ++key)
            ++counts[key * 10 + slots[key]];
    }
    // Every key should land in every slot in a tenth of the orders, so 100000 orders give 10000. A
    // counter at 10100 then adds 100 * 100 / 10000 = 1 to the sum.
    const double expected = double(orders) / 10.0;
    double chi = 0.0;
    for (uint32_t c : counts)
        chi += (double(c) - expected) * (double(c) - expected) / expected;
    return chi;
}

TEST_F(ActMatrix, EveryKeyTakesEverySlotAlike) {
    // Above this a uniform shuffle lands once in a thousand runs (90 degrees
    // of freedom).
    constexpr double kCritical = 137.2;
    constexpr uint32_t kOrders = 100000;
    // Fixed seeds make both figures the same on every run, so the one in a thousand cannot turn up
    // now and then.
    RandomSetSeeds(0x143, 0x1430);
    const double fixed = ChiSquare([](uint32_t *s) { ActMatrixCardShuffle(s, ActRandomBelowContext); }, kOrders);
    // The draw the pad must not use: j from 0..8 for every position 0..9.
    const double biased = ChiSquare(
        [](uint32_t *s) {
            // With j at most 8, slot 9 stays untouched until the last step, which then always
            // swaps its 9 away. Key 9 thus never ends in slot 9; that one counter stays 0 and adds
            // 10000 to the sum, far above the critical value.
            for (uint32_t i = 0; i < 10; ++i)
                s[i] = i;
            for (uint32_t i = 0; i < 10; ++i)
                std::swap(s[i], s[ActRandomBelowContext(9)]);
        },
        kOrders);
    RecordProperty("chi_square_fisher_yates", std::to_string(fixed));
    RecordProperty("chi_square_biased", std::to_string(biased));
    std::printf("chi-square over %u orders: Fisher-Yates %.1f, the biased draw %.1f (critical %.1f)\n", kOrders,
                fixed, biased, kCritical);
    EXPECT_LT(fixed, kCritical);
    // The counter-check: the statistic must also reject a shuffle known to be uneven, otherwise
    // passing it would mean little.
    EXPECT_GT(biased, kCritical);
    // Every order is a permutation.
    uint32_t slots[10];
    // The statistic alone would not notice two keys sharing a slot in a single order. Sorted, the
    // slots must be exactly 0 to 9.
    ActMatrixCardShuffle(slots, ActRandomBelowContext);
    std::sort(slots, slots + 10);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(slots[i], i);
}

// ---------------------------------------------------------------------------
// The validation and change-of-address dialogs against the loopback auth
// server: the dialogs' requests run in the loopback client's context, and
// its notifications reach the screen as the frame system's broadcast.
// ---------------------------------------------------------------------------
class ActMail;
// The request table below consists of lambdas without captures, so they reach the running fixture
// through this pointer. It is set before the table is installed and cleared after the table is
// removed.
ActMail *g_mail = nullptr;

// The lowest byte is the first one in memory on a little-endian machine, so Ip(1) is 0x0100007F,
// stored as 7F 00 00 01.
uint32_t Ip(uint8_t last) {
    return 0x0000007Fu | uint32_t(last) << 24;  // 127.0.0.last in network order
}
// The server's answer to the request with this serial. Result 0 is success; another value, such as
// 104, is a failure the dialog has to show.
MsgPeerBytes Ok(uint32_t serial, uint32_t result = 0) {
    return AuthRecord(3).Int(serial).Int(result);
}

// Runs the client and the screen in one thread, each in its own context. Code outside the helpers
// expects the screen's context to be current, so every helper that enters the client's puts ui
// back before it returns.
class ActMail : public ActChain {
protected:
    // The client's event context comes first: the screen's context, made
    // after it, is an event context too and goes before it.
    void SetUp() override {
        env = std::make_unique<EnvScope>(std::initializer_list<std::pair<const char *, const char *>>{
            {"VD_HOSTS", (gcDir.Path() + "/hosts").c_str()}, {"VD_RESOLVE_STRICT", "1"}});
        // The hosts file lists the auth server's name in both its plain and its fully qualified
        // form, so a lookup of either ends at 127.0.0.1. It is written before the client opens.
        char16_t plain[64], fqdn[64];
        DnsNameBuild(0, u"Auth", 1, 1, 64, plain, 0);
        DnsNameBuild(0, u"Auth", 1, 1, 64, fqdn, kDnsNameFullyQualified);
        const auto narrow = [](const char16_t *text) {
            std::string out;
            for (; *text; ++text)
                out.push_back(char(*text));
            return out;
        };
        std::ofstream(gcDir.Path() + "/hosts") << "127.0.0.1 " << narrow(plain) << " " << narrow(fqdn) << "\n";
        ASSERT_TRUE(gc.Open(gcDir.Path()));
        // Set once Open has succeeded, so that TearDown does not close a client that was not
        // opened.
        opened = true;
        ActChain::SetUp();
        if (HasFatalFailure())
            return;
        // The base's SetUp leaves the screen's context current; it is kept here so the helpers can
        // return to it.
        ui = PropGetContext();
        g_mail = this;
        ActMailSetRequestsForTest(&kLoopback);
    }
    // The screen's context goes before the client's, the last event context.
    void TearDown() override {
        // The dialogs are destroyed while the request table and g_mail are still in place, so a
        // request made on the way out still finds the fixture.
        ActChain::TearDown();
        ActMailSetRequestsForTest(nullptr);
        g_mail = nullptr;
        PropSetContext(nullptr);
        if (opened)
            gc.Close();
        // The errors are read before the server object goes and compared after it, so even a
        // failed check leaves nothing running. A test that did not call Serve has no server and
        // passes with an empty string.
        const std::string errors = auth ? auth->Errors() : std::string();
        auth.reset();
        EXPECT_EQ(errors, "");
    }

    // The loopback server with the opening and the script, and the client
    // connected to it.
    void Serve(std::vector<MsgPeerStep> script) {
        // The opening exchange comes first, then the test's own steps, then a drain. The script
        // therefore lists just what happens after the login.
        std::vector<MsgPeerStep> all = AuthPeerOpening();
        all.insert(all.end(), script.begin(), script.end());
        all.push_back(MsgPeerDrain());
        auth = std::make_unique<AuthPeer>(Ip(1));
        auth->Add(all);
        auth->Start();
        PropSetContext(nullptr);
        gc.Start(auth->Port());
        const bool up = gc.WaitFor([this] { return gc.AuthStatus() == 0; });
        // The screen's context is restored before the ASSERT, which may leave the function early.
        PropSetContext(ui);
        ASSERT_TRUE(up) << auth->Errors();
    }
    // Callers pass pointers to their own locals and expect results in them, so the code has to
    // have run by the time this returns.
    void InClient(const std::function<void()> &code) {
        gc.InContext(code);
        PropSetContext(ui);
    }
    // The client and the screen in turn until done holds (ten seconds at
    // most); the client's notifications of the dialogs reach the screen.
    template <class F>
    bool Until(F done) {
        for (int i = 0; i < 10000; ++i) {
            PropSetContext(nullptr);
            gc.Frame();
            PropSetContext(ui);
            // The index lives in the fixture and is not reset, so a notice reaches the screen once
            // even when a test calls Until several times. Notices other than 16 and 17 are passed
            // over for good.
            for (; forwarded < gc.notices.size(); ++forwarded) {
                const GcNotice &n = gc.notices[forwarded];
                if (n.code != 16 && n.code != 17)
                    continue;
                const std::vector<uint8_t> record = GcNotifyPayload(n);
                loop.Dispatch(kEvtNotify, uint32_t(record.size()), record.data());
            }
            // The condition is checked after the screen's frame, so it sees what the dialog made
            // of a notice delivered in the same turn.
            Frame();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool HeardCode(uint32_t code) const {
        return std::any_of(heard.begin(), heard.end(), [code](const auto &h) { return h.code == code; });
    }
    // The text a message dialog's box shows, read back.
    static std::string BoxText(HFrame dialog) {
        const HFrame box = FrGetChild(dialog, 0);
        const HFrame text = box ? CtlViewGetContent(FrGetChild(box, 1)) : 0;
        CArray<char16_t> raw;
        if (text)
            CtlTextMlGetRawText(text, &raw);
        return raw.count ? UiTextRead(raw.data) : std::string();
    }

    GcHarness gc;
    std::unique_ptr<AuthPeer> auth;
    // Counts the mails and address changes asked for; cancelling and reading the account name do
    // not count. Zero therefore proves that a dialog refused on its own.
    uint32_t requests = 0;

private:
    static constexpr ActMailRequests kLoopback = {
        [] {
            ++g_mail->requests;
            g_mail->InClient([] { GcValidationMail(); });
        },
        [](const char16_t *name, const char16_t *password) {
            ++g_mail->requests;
            g_mail->InClient([name, password] { GcEmailChange(name, password); });
        },
        [](uint32_t kind) { g_mail->InClient([kind] { GcCancel(kind); }); },
        [](char16_t *out, uint32_t chars) { g_mail->InClient([out, chars] { GcGetAccountName(out, chars); }); },
    };

    // Declared before env and so destroyed after it: the directory outlives the environment that
    // names a file in it.
    TempDir gcDir;
    std::unique_ptr<EnvScope> env;
    CPropContext *ui = nullptr;
    size_t forwarded = 0;
    bool opened = false;
};

class ActValidation : public ActMail {
protected:
    HFrame Open() {
        // Both the login record and the parameter are locals, so the dialog must have taken what
        // it needs before Open returns.
        GcLoginRecord login{};
        StrCopyW(login.accountName, u"player@vendral.example", 64);
        const ActValidationParam param{&login, 2};
        const HFrame dlg =
            FrCreate(host, 0, 14, ActDlgValidationErrorProc, reinterpret_cast<uintptr_t>(&param), nullptr);
        Place(dlg, {100, 100}, {500, 300});
        return dlg;
    }
    // The link of the second text: send the mail again.
    static void Resend(HFrame dlg) { FrNotifyParent(FrGetChild(dlg, kActValidationResend), 7, 1, nullptr); }
};

TEST_F(ActValidation, TheMailIsSentAgainAndTheParentHearsNine) {
    // The request's serial is 1, being the client's first after the opening, and the answer quotes
    // it. A second request in the same test expects 2.
    Serve({MsgPeerExpect(23, AuthRecord(23 | 0x8000).Int(1)), MsgPeerSend(Ok(1))});
    const HFrame dlg = Open();
    CArray<char16_t> raw;
    CtlTextGetRawText(FrGetChild(dlg, kActValidationName), &raw);
    // The encoded text reads back as its id with the argument in parentheses: text 334 holding the
    // account name.
    EXPECT_EQ(UiTextRead(raw.data), "334(player@vendral.example)");
    Resend(dlg);
    EXPECT_FALSE(FrIsEnabled(dlg));
    EXPECT_TRUE(FrGetChild(dlg, kActValidationWait)) << "the network wait";
    ASSERT_TRUE(Until([&] { return HeardCode(9); }));
    EXPECT_FALSE(FrGetChild(dlg, kActValidationWait));
    EXPECT_EQ(requests, 1u);
}

TEST_F(ActValidation, CancellingTheWaitEnablesTheDialogWithoutAMessage) {
    // The script holds no answer, so the wait can end through its button alone and not through a
    // result.
    Serve({MsgPeerExpect(23, AuthRecord(23 | 0x8000).Int(1))});
    const HFrame dlg = Open();
    Resend(dlg);
    // Cancelling is tested on a request already under way, so the test first waits until the
    // server has recorded it.
    ASSERT_TRUE(Until([&] { return auth->Session(0) && !auth->Session(0)->Records().empty(); }));
    // The wait shows after three seconds; its button answers though the
    // dialog under it is disabled.
    const HFrame wait = FrGetChild(dlg, kActValidationWait);
    ASSERT_TRUE(wait);
    // 31 frames of 100 milliseconds make 3.1 seconds, just past the moment the wait appears.
    for (int i = 0; i < 31; ++i)
        Frame(100);
    ASSERT_TRUE(FrIsVisible(wait));
    Click(FrGetChild(wait, 2));
    ASSERT_TRUE(Until([&] { return FrIsEnabled(dlg) != 0; }));
    EXPECT_FALSE(FrGetChild(dlg, kActValidationWait));
    EXPECT_FALSE(FrGetChild(dlg, kActValidationResult));
    EXPECT_TRUE(heard.empty());
}

TEST_F(ActValidation, AFailureShowsItsResultAndItsRetrySendsAgain) {
    // 104 asks whether to try again: its button 5 does.
    Serve({MsgPeerExpect(23, AuthRecord(23 | 0x8000).Int(1)), MsgPeerSend(Ok(1, 104)),
           MsgPeerExpect(23, AuthRecord(23 | 0x8000).Int(2)), MsgPeerSend(Ok(2))});
    const HFrame dlg = Open();
    Resend(dlg);
    ASSERT_TRUE(Until([&] { return FrGetChild(dlg, kActValidationResult) != 0; }));
    // A failure is the dialog's own affair at first: the parent hears nothing until a later
    // attempt succeeds.
    EXPECT_TRUE(heard.empty());
    const HFrame box = FrGetChild(FrGetChild(dlg, kActValidationResult), 0);
    ASSERT_TRUE(box);
    Click(FrGetChild(box, 5));
    ASSERT_TRUE(Until([&] { return HeardCode(9); }));
    EXPECT_EQ(requests, 2u);
}

TEST_F(ActValidation, TheTextsAndTheButtonTellTheirChoices) {
    // No server is started here; the three choices are reported to the parent without a request,
    // which the count at the end confirms.
    const HFrame dlg = Open();
    FrNotifyParent(FrGetChild(dlg, kActValidationChange), 7, 1, nullptr);
    FrNotifyParent(FrGetChild(dlg, kActValidationContinue), 7, 1, nullptr);
    Click(FrGetChild(dlg, kActValidationClose));
    std::vector<uint32_t> codes;
    for (const auto &h : heard)
        codes.push_back(h.code);
    // In the order they were made: 6 for changing the address, 8 for continuing, 7 for the close
    // button.
    EXPECT_EQ(codes, (std::vector<uint32_t>{6, 8, 7}));
    EXPECT_EQ(requests, 0u);
}

class ActChangeEmail : public ActMail {
protected:
    HFrame Open() {
        const HFrame dlg = FrCreate(host, 0, 13, ActCtlChangeEmailProc, 0, nullptr);
        Place(dlg, {100, 100}, {500, 400});
        return dlg;
    }
    // Each field's text and its change report, as typing gives both.
    void Fill(HFrame dlg, const char16_t *address, const char16_t *repeat, const char16_t *password) {
        const std::pair<uint32_t, const char16_t *> fields[] = {
            {kActEmailNew, address}, {kActEmailRepeat, repeat}, {kActEmailPassword, password}};
        for (const auto &[id, text] : fields) {
            // The dialog is told after each field, so it judges the submit button on half-filled
            // forms as well as on the full one.
            CtlEditSetText(FrGetChild(dlg, id), text);
            FrNotifyParent(FrGetChild(dlg, id), 6, 0, nullptr);
        }
        Frame();
    }
    void Account(const char16_t *name) {
        // The account data belongs to the client, so it is written in the client's context. Tests
        // call this after Serve and before Open, as the dialog's title shows this name.
        InClient([name] {
            StrCopyW(GcData()->accountName, name, 64);
            GcData()->accountState = 2;
        });
    }
};

TEST_F(ActChangeEmail, BadAddressesAreRefusedBeforeAnythingIsSent) {
    Serve({});
    Account(u"old@vendral.example");
    const HFrame dlg = Open();
    const HFrame submit = FrGetChild(dlg, kActEmailSubmit);
    Fill(dlg, u"a@b.c", u"a@b.c", u"");
    EXPECT_FALSE(FrIsEnabled(submit)) << "a field is empty";
    // One case for each refusal: an address that is not accepted as one, the address the account
    // already has, and a repeat that differs by a single final dot. The first message carries the
    // address as its argument.
    const struct {
        const char16_t *address, *repeat;
        const char *message;
    } cases[] = {
        {u"a@b", u"a@b", "1276(a@b)"},
        {u"old@vendral.example", u"old@vendral.example", "317"},
        {u"new@vendral.example", u"new@vendral.example.", "316"},
    };
    for (const auto &c : cases) {
        Fill(dlg, c.address, c.repeat, u"secret");
        ASSERT_TRUE(FrIsEnabled(submit));
        Click(submit);
        const HFrame message = FrGetChild(dlg, kActEmailMessage);
        ASSERT_TRUE(message) << c.message;
        EXPECT_EQ(BoxText(message), c.message);
        // Dismissed, it empties the password only.
        Click(FrGetChild(FrGetChild(message, 0), 5));
        Frame();
        EXPECT_FALSE(FrGetChild(dlg, kActEmailMessage));
        // The address stays for correction, while the password has to be typed again and gets the
        // focus for it.
        EXPECT_EQ(CtlEditGetLength(FrGetChild(dlg, kActEmailPassword)), 0u);
        EXPECT_NE(CtlEditGetLength(FrGetChild(dlg, kActEmailNew)), 0u);
        EXPECT_TRUE(FrHasFocus(FrGetChild(dlg, kActEmailPassword)));
    }
    EXPECT_EQ(requests, 0u);
    EXPECT_TRUE(heard.empty());
}

TEST_F(ActChangeEmail, AChangeDeliversTheOldNameAndTheNewAddress) {
    Serve({MsgPeerExpect(5, AuthRecord(5 | 0x8000).Int(1)), MsgPeerSend(Ok(1))});
    Account(u"old@vendral.example");
    const HFrame dlg = Open();
    CArray<char16_t> raw;
    CtlTextGetRawText(FrGetChild(dlg, kActEmailTitle), &raw);
    EXPECT_EQ(UiTextRead(raw.data), "310(old@vendral.example)");
    // Typed with a capital N and delivered below as "new@": the address is turned to lower case on
    // its way to the parent.
    Fill(dlg, u"New@vendral.example", u"New@vendral.example", u"secret");
    Click(FrGetChild(dlg, kActEmailSubmit));
    EXPECT_FALSE(FrIsEnabled(dlg));
    EXPECT_TRUE(FrGetChild(dlg, kActEmailWait));
    ASSERT_TRUE(Until([&] { return HeardCode(6); }));
    // Exactly one notification: a successful change is reported once, without a separate message
    // for closing.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].text, u"old@vendral.example");
    EXPECT_EQ(heard[0].second, u"new@vendral.example");
    EXPECT_FALSE(FrGetChild(dlg, kActEmailWait));
}

}  // namespace act_chain_test
}  // namespace
