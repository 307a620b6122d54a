// The text edit and the input method: a scripted input-method backend
// under the IME layer of a game window on the window seam; the layer's
// records travel through the event system's translation to the frame
// system's handlers, and the edit's device IME commands are carried out on
// the layer as the back end does.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "App/EvtContext.h"
#include "Base/os/OsIme.h"
#include "EditTestSupport.h"
#include "ImeScript.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrDdi.h"

namespace {

ImeScript &g = g_imeScript;

class CtlEditIme : public CtlEditTest {
protected:
    void SetUp() override {
        g = ImeScript();
        CtlEditTest::SetUp();
        window = new GameWindow();
        OsImeSetBackend(&kScriptedIme);
        OsImeCreate();
        OsImeSetWindow(window->window);
        Forward(window->Drain());
        EvtQueueInit(&queue);
    }
    void TearDown() override {
        FrSetFocus(0);
        EvtQueueDestroy(&queue);
        OsImeDestroy(window->window);
        OsImeSetBackend(nullptr);
        delete window;
        CtlEditTest::TearDown();
    }
    // The records become events (which frees their data) and reach the
    // frame system's handlers.
    void Forward(const std::vector<OsInputEvent> &records) {
        for (const OsInputEvent &r : records)
            EvtOsTranslate(&r, &queue);
        for (EvtQueueBlock *b = ListFirst(&queue.blocks); b; b = ListNext(&queue.blocks, b)) {
            for (const uint8_t *at = b->read; at < b->write;) {
                uint16_t header[2];
                memcpy(header, at, sizeof header);
                Send(header[0] & 0x7FFFu, at + 4, header[1]);
                at += (4 + header[1] + 3) & ~3u;
            }
        }
        EvtQueueDestroy(&queue);
        EvtQueueInit(&queue);
    }
    void Message(uint32_t message, PlatWParam wparam, PlatLParam lparam) {
        PlatSendMessage(window->window, message, wparam, lparam);
        Forward(window->Drain());
    }
    // The device IME commands since the last call, carried out on the IME
    // layer as the back end does.
    std::vector<uint32_t> Commands() {
        std::vector<uint32_t> ops;
        for (const GrSeen &s : backEnd.seen) {
            if (s.code != DDI_CMD_IME)
                continue;
            const DdiCmdIme c = s.As<DdiCmdIme>();
            ops.push_back(c.operation);
            OsImeCommand(c.operation, c.a, c.b);
        }
        backEnd.seen.clear();
        Forward(window->Drain());
        return ops;
    }
    // A focused edit under a Japanese input method, composing comp with
    // the caret at its end.
    HFrame Composing(const std::u16string &comp) {
        const HFrame e = Edit(kCtlEditIme);
        FrSetFocus(e);
        Message(kWmInputLangChange, 0, PlatLParam(0x04110411));
        g.comp = comp;
        g.cursor = int32_t(comp.size());
        Message(kWmImeComposition, 0, kGcsCompStr | kGcsCursorPos);
        return e;
    }
    static std::u16string Mirror(uint32_t *cursor, uint32_t *start, uint32_t *end) {
        const ImeEditState *state = OsImeGetEditState();
        return state ? std::u16string(OsImeEditText(state, start, end, cursor)) : u"<no mirror>";
    }

    GameWindow *window = nullptr;
    EvtQueue queue;
};

TEST_F(CtlEditIme, ACompositionShowsItsClausesAndItsCompletionTypesTheResult) {
    const HFrame e = Edit(kCtlEditIme);
    FrPushProc(e, kAbove, 0);
    CtlEditSetText(e, u"abcd");
    FrSetFocus(e);
    EXPECT_EQ(Commands(), std::vector<uint32_t>{1}) << "input on";
    EXPECT_EQ(CtlEditImeOwnerForTest(), e);
    uint32_t cursor = 0, start = 0, end = 0;
    EXPECT_EQ(Mirror(&cursor, &start, &end), u"abcd") << "the text handed over on focus";
    EXPECT_EQ(cursor, 4u);
    EXPECT_EQ(end, 0u) << "the whole text selected: anchor 0";
    CtlEditSetSelection(e, 2, 2);
    EXPECT_EQ(Mirror(&cursor, &start, &end), u"abcd");
    EXPECT_EQ(cursor, 2u);
    EXPECT_EQ(end, 2u);

    // The language's input mode shows the indicator; only then compositions
    // are taken.
    Message(kWmInputLangChange, 0, PlatLParam(0x04110411));
    ASSERT_NE(Obj(e)->imeStateB, 0u);
    heard.clear();
    g.comp = u"\x304B\x3093\x3058";
    g.cursor = 2;
    g.clauses = {0, 2, 3};
    g.attrs = {1, 1, 0};
    Message(kWmImeComposition, 0, kGcsCompStr | kGcsCursorPos | kGcsCompAttr | kGcsCompClause);
    EXPECT_EQ(std::u16string(Obj(e)->text.data),
              u"ab\x304B\x3093\x3058"
              u"cd");
    EXPECT_EQ(Obj(e)->composing, 1u);
    EXPECT_EQ(Codes(e), std::vector<uint32_t>{6});
    DrawnText(e);
    std::vector<uint32_t> clauseKinds;
    float selection[2] = {-1, -1};
    for (const FrElementParams &el : elements) {
        if (el.layer == 4)
            clauseKinds.push_back(el.kind);
        if (el.kind == kKindSelection)
            selection[0] = el.rect[0], selection[1] = el.rect[2];
    }
    EXPECT_EQ(clauseKinds, (std::vector<uint32_t>{5 + 1, 5 + 0})) << "one rectangle per clause, kind 5 + attribute";
    EXPECT_EQ(Elements(e, 1), 0u) << "no caret while the composition is the selection";
    // With the indicator shown the drawing places the composition window:
    // from the composition's start to the edit's right edge, in screen
    // pixels counted from the top (one unit a pixel here).
    FrPoint origin{0, 0}, corner{0, 0};
    const FrPoint zero{0, 0}, far{Obj(e)->imeAnchorX, 0};
    FrMapPoint(&origin, e, &zero, 0);
    FrMapPoint(&corner, e, &far, 0);
    ASSERT_EQ(g.caretRect.size(), 4u);
    EXPECT_EQ(g.caretRect[0], int32_t(std::lround(corner.x)));
    EXPECT_EQ(g.caretRect[3], 1200 - int32_t(std::lround(origin.y))) << "the bottom: the anchor's height";
    EXPECT_GT(g.caretRect[2], g.caretRect[0]);
    EXPECT_LT(g.caretRect[1], g.caretRect[3]);
    EXPECT_GT(Obj(e)->imeAnchorX, Width(e, u"a")) << "the anchor follows the composition's start";
    // The target clause (attribute 1) is drawn selected: characters 2 to 4.
    EXPECT_FLOAT_EQ(selection[0], Width(e, u"ab") + drawnLeft);
    EXPECT_FLOAT_EQ(selection[1], Width(e, u"ab\x304B\x3093") + drawnLeft);

    // A press while composing asks the input method to complete; its
    // result replaces the composition.
    Press(e, 0.0f, 0);
    EXPECT_EQ(Commands(), std::vector<uint32_t>{6});
    EXPECT_EQ(g.completions, std::vector<uint32_t>{kCpsComplete});
    g.result = u"\x611F";
    g.comp.clear();
    g.clauses.clear();
    g.attrs.clear();
    Message(kWmImeComposition, 0, kGcsResultStr);
    EXPECT_EQ(Text(e),
              u"ab\x611F"
              u"cd");
    EXPECT_EQ(Obj(e)->composing, 0u);
    EXPECT_EQ(Obj(e)->caret, 3u);
    EXPECT_EQ(Mirror(&cursor, &start, &end),
              u"ab\x611F"
              u"cd");
    KeyTo(e, kKeyHome, 0);
    Mirror(&cursor, &start, &end);
    EXPECT_EQ(cursor, 0u) << "caret moves are reported";
}

TEST_F(CtlEditIme, LosingTheFocusCancelsTheCompositionAndClosesTheWindows) {
    static std::vector<std::pair<int, uint32_t>> windowMsgs;
    windowMsgs.clear();
    imeProcs = {FrTestProc<3>, FrTestProc<4>, nullptr};
    const HFrame e = Edit(kCtlEditIme);
    FrPushProc(e, kAbove, 0);
    FrSetFocus(e);
    Message(kWmInputLangChange, 0, PlatLParam(0x04110411));
    g.comp = u"\x304B";
    g.cursor = 1;
    Message(kWmImeComposition, 0, kGcsCompStr | kGcsCursorPos);
    EXPECT_EQ(Text(e), u"\x304B");

    // The reading and candidate reports open the windows as children 2 and 1.
    const FrImeReadingMsg reading{{0, 1, 0, 0}, nullptr, 0};
    Deliver(e, kFrMsgImeReading, &reading);
    const FrImeCandidateMsg list{{0, 0, 0, 0, 0, 0, 0, 0}, nullptr, 0};
    Deliver(e, kFrMsgImeCandidatesOpened, &list);
    const HFrame candidates = FrGetChild(e, 1), readingWindow = FrGetChild(e, 2);
    ASSERT_NE(candidates, 0u);
    ASSERT_NE(readingWindow, 0u);
    EXPECT_TRUE(FrHasProc(candidates, FrTestProc<3>));
    EXPECT_TRUE(FrHasProc(readingWindow, FrTestProc<4>));
    EXPECT_EQ(script.Of(70),
              (std::vector<std::string>{"4:" + std::to_string(readingWindow), "3:" + std::to_string(candidates)}))
        << "each report goes on as message 70";
    Commands();

    heard.clear();
    FrSetFocus(parent);
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{5, 2, 0})) << "cancel, close the list, input off";
    EXPECT_EQ(g.completions, std::vector<uint32_t>{kCpsCancel});
    EXPECT_FALSE(FrIsValid(candidates));
    EXPECT_FALSE(FrIsValid(readingWindow));
    EXPECT_EQ(Text(e), u"") << "an untyped composition leaves with the input method";
    EXPECT_EQ(Codes(e), (std::vector<uint32_t>{6, 8}));
    EXPECT_EQ(Obj(e)->imeStateB, 0u);
    EXPECT_EQ(CtlEditImeOwnerForTest(), 0u);

    // Without the focus the edit takes no composition.
    Message(kWmImeComposition, 0, kGcsCompStr | kGcsCursorPos);
    EXPECT_EQ(Text(e), u"");
}

TEST_F(CtlEditIme, DestroyingTheFocusedEditGivesTheInputMethodBack) {
    const HFrame e = Composing(u"\x304B");
    Commands();
    FrDestroy(e);
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{5, 0})) << "cancel, input off";
    EXPECT_EQ(CtlEditImeOwnerForTest(), 0u);
    EXPECT_EQ(EvtGetImeLanguageKind(), 0u) << "the event system's state shows the input method released";
}

TEST_F(CtlEditIme, ACandidateListOpensTheCandidateWindowAndAPressedRowSelectsItsCandidate) {
    const HFrame e = Composing(u"\x304B\x3093\x3058");
    for (char16_t c = 0x611F; c < 0x611F + 9; ++c)
        g.candidates.push_back(std::u16string(1, c) + u"\x3058");
    g.info = PlatImeCandidateInfo{9, 1, 0, 9};
    Message(kWmImeNotify, kImnOpenCandidate, 1);
    const HFrame list = FrGetChild(e, 1);
    ASSERT_NE(list, 0u);
    ASSERT_TRUE(FrHasProc(list, CtlImeCandProc));
    for (int p = 0; p < 9; ++p) {
        const HFrame item = FrGetChild(list, 2 + p);
        CArray<char16_t> text{8};
        CtlTextSelectableGetText(item, &text);
        EXPECT_EQ(std::u16string(text.data), g.candidates[p]) << p;
        EXPECT_EQ(CtlMsg74GetOut(item), p == 1 ? 1u : 0u) << "the input method's selection is highlighted";
    }
    EXPECT_FALSE(FrIsVisible(FrGetChild(list, 2 + 9))) << "a page of nine";
    EXPECT_TRUE(FrIsVisible(FrGetChild(list, 13))) << "a Japanese list stands in a column with a scroll bar";
    Commands();
    g.notes.clear();

    // A press on the third row through the pointer.
    Frame(16);
    const HFrame third = FrGetChild(list, 4);
    FrSize size{0, 0};
    FrGetRects(third, nullptr, &size, nullptr, nullptr);
    const FrPoint centre{size.w / 2, size.h / 2};
    FrPoint at{0, 0};
    FrMapPoint(&at, third, &centre, 0);
    float screenW = 0, screenH = 0;
    FrGetScreenSize(&screenW, &screenH);
    for (const uint32_t type : {kEvtMouseDown, kEvtMouseUp}) {
        const EvtMouseRecord r{0, 0, at.x / screenW, at.y / screenH, type == kEvtMouseDown ? 1u : 0u, 0};
        Send(type, &r, sizeof r);
    }
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{3, 2})) << "select, then close the list";
    EXPECT_EQ(g.notes, (std::vector<std::vector<uint32_t>>{{kNiSelectCandidateStr, 0, 2}, {kNiCloseCandidate, 0, 0}}));

    // A row page's next button presses Page Down through the input seam.
    const std::vector<char16_t> page = {u'a', 0, u'b', 0};
    const FrImeCandidateMsg row{{0, 12, 1, 1, 0, 2, 2, 8}, page.data(), 8};
    Deliver(e, kFrMsgImeCandidates, &row);
    FrNotifyParent(FrGetChild(list, 0), kCtlNotifyClicked, 0, nullptr);
    std::vector<uint32_t> keys;
    for (const OsInputEvent &r : window->Drain()) {
        if (r.type == kOsInputKeyDown || r.type == kOsInputKeyUp)
            keys.push_back(r.type == kOsInputKeyDown ? r.value : 1000 + r.value);
        MemFree(r.data);
    }
    EXPECT_EQ(keys, std::vector<uint32_t>{kKeyPageDown}) << "pressed, not released";
}

}  // namespace
