// The result-code messages against an independent python model of their
// tables, and the message dialogs on a headless screen: what the parent
// hears, which box shows, what a link opens.
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlScroll.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"

namespace {

// What the messages read above the floor, per case.
int32_t g_loginRegion = -1;
// An address as text, or a dash for none. Each model row overwrites it, and kNeighbours hands it
// on when the messages ask.
std::string g_last = "-";

// Widens the text char by char, which holds for plain ASCII. A dash gives the zeroed address; a
// text that does not parse is reported with EXPECT, so the caller still carries on.
ExeNetAddr Address(const std::string &text) {
    ExeNetAddr a{};
    if (text != "-") {
        const std::u16string wide(text.begin(), text.end());
        EXPECT_EQ(ExeAddrParse(&a, wide.c_str(), 0), 1u) << text;
    }
    return a;
}

// The login region reaches the texts the services' way.
const UiCtlWorldQueries kResultWorld = {
    [] { return g_loginRegion; },
    [] { return int32_t(-1); },
    [] { return uint32_t(18); },
};
const UiResultNeighbours kNeighbours = {
    [](uint8_t out[24]) {
        const ExeNetAddr a = Address(g_last);
        // The receiving buffer is 24 bytes, so ExeNetAddr must not grow past that. For a dash the
        // zeroed address is still copied, and the 0 returned below marks it as absent.
        memcpy(out, &a, sizeof a);
        return g_last == "-" ? 0u : 1u;
    },
};

// A new line of a literal read back as "\n", as the model writes it.
std::string Escaped(const std::string &s) {
    // The model prints a row per line, so a real line break in a text has to become a backslash
    // and an n before the comparison.
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

class UiResultText : public ::testing::Test {
protected:
    void SetUp() override {
        context = PlainContextCreate(kPropInteractive);
        PropSetContext(context);
        UiResultSetNeighbours(&kNeighbours);
        UiCtlSetWorldQueries(&kResultWorld);
    }
    // Texts are released while the context is still current, and the context is detached before it
    // is destroyed, so the current pointer is not left at a dead one.
    void TearDown() override {
        UiCtlSetWorldQueries(nullptr);
        UiResultSetNeighbours(nullptr);
        TextBufferReleaseAll();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    CPropContext *context = nullptr;
};

TEST_F(UiResultText, MessagesAndShownCodesAgreeWithTheModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/Controls/ui_result_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    size_t rows = 0;
    while (std::getline(lines, line)) {
        // Three columns parted by tabs: the inputs, the shown code, the text. Checking tab2 is
        // enough: without any tab, tab1 + 1 wraps to 0 and the second search also finds nothing.
        const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        ASSERT_NE(tab2, std::string::npos) << line;
        std::istringstream f(line.substr(0, tab1));
        UiResultRecord r{};
        uint32_t kind = 0, diag1 = 0, diag2 = 0;
        // The four diag values are read as 32-bit numbers and narrowed afterwards, the first and
        // last as signed. g_loginRegion and g_last are filled straight from the row, so the
        // callbacks answer with its values when UiErrorText runs.
        int32_t diag0 = 0, diag3 = 0;
        std::string address;
        f >> kind >> r.result >> r.region >> g_loginRegion >> diag0 >> diag1 >> diag2 >> diag3 >> r.restrictMinutes >>
            r.restrictReason >> r.flags >> r.subCode >> address >> g_last;
        ASSERT_FALSE(f.fail()) << line;
        r.diag0 = int16_t(diag0), r.diag1 = uint16_t(diag1), r.diag2 = uint16_t(diag2), r.diag3 = int16_t(diag3);
        r.detail = u"Ann";
        r.serverAddress = Address(address);
        uint32_t shown = 0;
        const char16_t *text = UiErrorText(kind, &r, &shown);
        ASSERT_TRUE(TextIsEncoded(text)) << line;
        EXPECT_EQ(std::to_string(shown), line.substr(tab1 + 1, tab2 - tab1 - 1)) << line;
        EXPECT_EQ(Escaped(UiTextRead(text)), line.substr(tab2 + 1)) << line;
        // Comes after the last use of text, once per row, so encoded texts do not pile up over
        // more than 3000 rows.
        TextBufferReleaseAll();
        ++rows;
    }
    EXPECT_GT(rows, 3000u);
}

// The store's largest shown codes (seven digits and more) keep every digit.
TEST_F(UiResultText, AnyShownCodeIsWrittenWhole) {
    UiResultRecord r{};
    r.result = 179;
    r.subCode = 4000000;  // 179 x 10000 + 4,000,000: eight digits
    uint32_t shown = 0;
    UiErrorText(55, &r, &shown);
    EXPECT_EQ(shown, 5790000u);
    EXPECT_EQ(UiGetRegionNameText(-1), 100298u);
}

// The URL opener is a lambda without captures, so it reaches the fixture's list through this
// pointer, which is set for the length of a test.
std::vector<uint32_t> *g_opened = nullptr;

class UiMsgDialogs : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_uiHeard = &heard;
        g_opened = &opened;
        UiCtlSetUrlOpenerForTest([](uint32_t page) { g_opened->push_back(page); });
        parent = MakeParent(UiHeardParentProc);
        Frame();
    }
    void TearDown() override {
        // The parent goes and a frame runs while the pointers still stand, so a late notification
        // lands in heard or opened, not in null.
        FrDestroy(parent);
        Frame();
        UiCtlSetUrlOpenerForTest(nullptr);
        g_uiHeard = nullptr;
        g_opened = nullptr;
        UiSkinTextFixture::TearDown();
    }
    // A click in the middle of a frame, through the window's messages.
    void Click(HFrame frame) {
        // FrGetRects gives the position within the parent, so it is mapped from there before half
        // the size is added: a frame mapped to 100, 40 and sized 80 by 20 is clicked at 140, 50.
        FrPoint pos{}, at{};
        FrSize size{};
        FrGetRects(frame, &pos, &size, nullptr, nullptr);
        FrMapPoint(&at, FrGetParent(frame), &pos, 0);
        MoveTo(at.x + size.w / 2, at.y + size.h / 2);
        Press(at.x + size.w / 2, at.y + size.h / 2);
        Release(at.x + size.w / 2, at.y + size.h / 2);
    }
    // The text the box's view shows, read back.
    static std::string BoxText(HFrame box) {
        const HFrame text = CtlViewGetContent(FrGetChild(box, 1));
        CArray<char16_t> raw;
        CtlTextMlGetRawText(text, &raw);
        return raw.count ? UiTextRead(raw.data) : std::string();
    }

    std::vector<uint32_t> heard, opened;
    HFrame parent = 0;
};

TEST_F(UiMsgDialogs, TheButtonTellsTheParentSixAndTheDialogGoes) {
    const HFrame dlg = UiMsgDlgCreate(parent, 5, TextEncodeId(777), 0, 0);
    Frame();
    const HFrame box = FrGetChild(dlg, 0);
    ASSERT_TRUE(box);
    EXPECT_TRUE(FrHasProc(box, UiCtlMsgBoxProc));
    EXPECT_TRUE(FrHasProc(box, UiCtlDlgProc)) << "dressed as a product dialog";
    EXPECT_EQ(BoxText(box), "777");
    const HFrame ok = FrGetChild(box, 5);
    ASSERT_TRUE(ok) << "one button, number 5";
    EXPECT_FALSE(FrGetChild(box, 2));
    Click(ok);
    Frame();
    EXPECT_EQ(heard, std::vector<uint32_t>{6});
    EXPECT_FALSE(FrIsValid(dlg));
}

TEST_F(UiMsgDialogs, LinksOneToNineOpenTheirPagesAndOthersNothing) {
    const HFrame dlg = UiMsgDlgCreate(parent, 5, TextEncodeId(777), 1, 0);
    Frame();
    const HFrame box = FrGetChild(dlg, 0);
    ASSERT_TRUE(box);
    // The pages come in the order followed: 3 opens 37, 1 opens 17 and 9 opens 12, while 10 and 0,
    // just outside the range, leave no entry.
    for (uint32_t link : {3u, 10u, 0u, 1u, 9u})
        FrNotifyParent(box, 6, link, nullptr);  // the box reports a followed link
    EXPECT_EQ(opened, (std::vector<uint32_t>{37, 17, 12}));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(FrIsValid(dlg)) << "a link does not close the dialog";
}

TEST_F(UiMsgDialogs, ResultCodesChooseTheirDialog) {
    // 104: two buttons and no code line; button 5 declines.
    HFrame dlg = UiErrorDlgShowCode(parent, 16, 104);
    Frame();
    HFrame box = FrGetChild(dlg, 0);
    ASSERT_TRUE(box);
    EXPECT_TRUE(FrHasProc(dlg, UiErrorConfirmDlgProc));
    EXPECT_TRUE(FrGetChild(box, 2) && FrGetChild(box, 5));
    EXPECT_EQ(BoxText(box), "1246");
    Click(FrGetChild(box, 5));
    Frame();
    EXPECT_EQ(heard, std::vector<uint32_t>{7});
    EXPECT_FALSE(FrIsValid(dlg));
    // heard is compared whole, so it is emptied before the next dialog adds its answer.
    heard.clear();

    // 14: the re-authentication frame only; its dialog closed declines.
    dlg = UiErrorDlgShowCode(parent, 16, 14);
    Frame();
    EXPECT_TRUE(FrHasProc(dlg, UiErrorAuthDlgProc));
    const HFrame auth = FrGetChild(dlg, 0);
    ASSERT_TRUE(auth);
    EXPECT_FALSE(FrHasProc(auth, UiCtlMsgBoxProc)) << "no message shown";
    EXPECT_TRUE(FrHasProc(auth, UiCtlDlgProc));
    // The inner frame is closed, not dlg: dlg has to turn that into its own answer and then go by
    // itself.
    FrClose(auth);
    Frame();
    EXPECT_EQ(heard, std::vector<uint32_t>{6}) << "the dialog's 7 reaches the parent as 6";
    EXPECT_FALSE(FrIsValid(dlg));
    heard.clear();

    // Any other: the message with its code.
    dlg = UiErrorDlgShowCode(parent, 16, 5);
    Frame();
    EXPECT_TRUE(FrHasProc(dlg, UiMsgDlgProc));
    // Read back as text 1240 with two arguments: text 1258 and the code padded to three digits, 5
    // becoming 005.
    EXPECT_EQ(BoxText(FrGetChild(dlg, 0)), "1240([1258],005)");
    FrDestroy(dlg);

    // A code of ten digits is written whole.
    dlg = UiErrorDlgShowCode(parent, 16, 4000000000u);
    Frame();
    EXPECT_EQ(BoxText(FrGetChild(dlg, 0)), "1240([1272],4000000000)");
    FrDestroy(dlg);

    // The name of codes 25, 29, 31, always with the code.
    dlg = UiErrorCodeDlgCreate(parent, 16, 29, u"Ann");
    Frame();
    EXPECT_EQ(BoxText(FrGetChild(dlg, 0)), "1240([1274(Ann)],029)");
    FrDestroy(dlg);
    Frame();
}

}  // namespace
