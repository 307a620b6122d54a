// The markup text control over the frame fixture: texts decoded by the text
// system, link buttons per line piece, reported links, link clicks from
// buttons and images, and images that go with their text.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrFixture.h"
#include "Text/TextApi.h"
#include "CtlTestProcs.h"
#include "TestSupport/TestPaths.h"

namespace {

// One notification as the parent heard it. What data means depends on the code: the link id for
// code 7, the broadcast's flag word for code 9. For code 6 it is the address of a list, and the
// entries are copied to links while the message is being handled.
struct MlHeard {
    uint32_t code;
    uintptr_t data;
    std::vector<std::pair<int32_t, std::u16string>> links;  // code 6
};

// A scripted parent frame records what the control under test reports to it, and can answer with a
// rewritten text. The property context is made current before the base fixture starts and stays so
// until that fixture is torn down.
class CtlTextMlTest : public FrFixture {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();
        const FrCellSize line{16, 16};
        FrFontDefine(0, 0, 0, 0, &line, 0, nullptr, nullptr);
        script.on = [this](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->id == kFrMsgNotifyChild) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                MlHeard h{n->code, n->data, {}};
                if (n->code == 6) {
                    const auto *list = reinterpret_cast<const CtlTextMlLinkList *>(n->data);
                    for (uint32_t i = 0; i < list->count; ++i)
                        h.links.emplace_back(list->links[i].linkId, list->links[i].text);
                    // An empty report must carry a null pointer, and a report with links must not.
                    EXPECT_EQ(list->links == nullptr, list->count == 0);
                }
                // An empty rewrite means that the parent leaves the text as decoded, so this hook
                // cannot be used to rewrite a text to nothing.
                if (n->code == 8 && !rewrite.empty()) {
                    auto *array = static_cast<CArray<char16_t> *>(n->out);
                    // The array arrives with the decoded text in it. It is emptied first and given
                    // its own terminator at the end, as the array's count includes the terminator.
                    ArrayTruncate(array, 0);
                    for (char16_t c : rewrite)
                        ArrayPush(array, c);
                    ArrayPush(array, char16_t(0));
                }
                heard.push_back(h);
            }
            return std::nullopt;
        };
        parent = Create(0, kParent);
        const FrPoint at{0, 0};
        const FrSize size{800, 600};
        FrSetRect(parent, &at, &size);
        LogAddSink(Sink);
        g_logs = &logs;
    }
    void TearDown() override {
        LogRemoveSink(Sink);
        g_logs = nullptr;
        // The frames go while the context is still current. It is then unset before it is
        // destroyed, so that no destroyed context is left as the current one.
        FrFixture::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    static void Sink(uint32_t, const char16_t *text) {
        if (g_logs && std::u16string(text).rfind(u"CtlTextMl", 0) == 0)
            g_logs->push_back(text);
    }
    HFrame Make(uint32_t style, const std::u16string &markup, float width) {
        // The text system decodes what the control is given, so the markup is wrapped as an
        // encoded literal that decodes back to itself. The local string stays alive until the
        // layout has run.
        const std::u16string encoded = EncodedLiteral(markup);
        const HFrame f = Create(parent, CtlTextMlProc, style, reinterpret_cast<uintptr_t>(encoded.c_str()));
        const FrPoint at{10, 10};
        const FrSize size{width, 300};
        FrSetRect(f, &at, &size);
        // Children such as link buttons are looked up right after this returns, so the layout is
        // run here and not left to the tests.
        FrLayoutRun();
        return f;
    }
    // The markup with one image file for image index 0 (message 82).
    HFrame MakeWithImage(const std::u16string &markup) {
        const HFrame f = Create(parent, CtlTextMlProc, 0);
        const FrPoint at{10, 10};
        const FrSize size{400, 300};
        FrSetRect(f, &at, &size);
        const std::u16string encoded = EncodedLiteral(markup);
        const char16_t *names[] = {u"icon.tga"};
        // Text and image names go to the control in one message, which ties the image index in a
        // tag to this list of one: index 0 is valid, index 1 is not.
        const CtlTextMlImages images{encoded.c_str(), 1, names};
        FrSendMsg(f, 82, reinterpret_cast<uintptr_t>(&images), nullptr);
        FrLayoutRun();
        return f;
    }
    // Goes through the siblings because several children can share an id: each piece of a link is
    // a button with id 2. In these tests an image inside a link has id 1 and an image outside one
    // has id 0.
    static std::vector<HFrame> Children(HFrame f, int32_t id) {
        std::vector<HFrame> out;
        for (HFrame c = FrGetRelative(f, kFrRelSiblingFirst, 0); c; c = FrGetRelative(f, kFrRelSiblingNext, c)) {
            if (FrGetChildId(c) == id)
                out.push_back(c);
        }
        return out;
    }
    static std::u16string Text(HFrame f) {
        CArray<char16_t> text;
        CtlTextMlGetText(f, &text);
        // An empty text still has a count of 1 for its terminator. A count of 0 gives this marker,
        // so the two are told apart and data is not read when there is nothing in it.
        return text.count ? std::u16string(text.data) : u"<no terminator>";
    }
    // Measured with the parent's own style, so a test can choose a width by the text that should
    // fit and need not know the font's character widths. The rectangle is wide enough that the
    // short texts used here do not wrap.
    float Width(const char16_t *text) {
        FrSize size{};
        const float rect[4] = {0, 0, 1000, 1000};
        FrTextMeasure(&size, parent, text, kFrTextToEnd, rect, 0, kFrStyleOwn, 0, nullptr);
        return size.w;
    }
    uintptr_t Deliver(HFrame frame, uint32_t id, const void *value) {
        return FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(value), nullptr);
    }
    // Returns the notifications with one code but clears the whole list, so those with other codes
    // are lost. A test that needs two codes, or their order, has to read heard itself.
    std::vector<MlHeard> Take(uint32_t code) {
        std::vector<MlHeard> out;
        for (const MlHeard &h : heard) {
            if (h.code == code)
                out.push_back(h);
        }
        heard.clear();
        return out;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
    std::vector<MlHeard> heard;
    std::vector<std::u16string> logs;
    std::u16string rewrite;  // the parent's answer to code 8
    // The log sink is a plain function without a user pointer and reaches the current test's list
    // through this. It is null outside a test, which Sink checks.
    static inline std::vector<std::u16string> *g_logs = nullptr;
};

TEST_F(CtlTextMlTest, UndecodedTextsLinkPiecesReportedLinksClicksAndImagesThatGoWithTheirText) {
    struct Case {
        const char *what;
        std::function<void()> run;
    };
    // A failed ASSERT returns from its own lambda, so the later cases still run. They share one
    // fixture, with the notifications and log lines of the cases before, and clear those lists
    // where that matters.
    const Case cases[] = {
        {"a text never decoded is empty and measures nothing",
         [&] {
             const HFrame f = Create(parent, CtlTextMlProc, 0);
             EXPECT_EQ(Text(f), u"");
             CArray<char16_t> raw;
             CtlTextMlGetRawText(f, &raw);
             EXPECT_EQ(raw.count, 1u) << "only the terminator";
             // Starts at -1, so a measure that writes nothing cannot pass for a size of zero.
             FrSize size{-1, -1};
             FrMeasureUnbounded(&size, f);
             EXPECT_EQ(size.w, 0.0f);
             EXPECT_EQ(size.h, 0.0f);
         }},
        {"a link over two lines makes two buttons whose texts join",
         [&] {
             // The width holds the first word, the space and one more letter, so "bbbb" has to
             // move to a second line as a whole. The space at the break belongs to neither button,
             // which is why the joined text is "aaaabbbb".
             const HFrame f = Make(0, u"<a=5>aaaa bbbb</a>", Width(u"aaaa b"));
             EXPECT_EQ(Text(f), u"<a=5>aaaa bbbb</a>") << "decoded by the text system";
             const std::vector<HFrame> buttons = Children(f, 2);
             ASSERT_EQ(buttons.size(), 2u);
             for (HFrame b : buttons)
                 EXPECT_EQ(FrGetUserData(b), 5u);
             // The leading '#' shows up in the comparison if the buffer is not written.
             char16_t joined[32] = {u'#'};
             CtlTextMlGetLinkText(f, 5, joined, 32);
             EXPECT_EQ(std::u16string(joined), u"aaaabbbb");
             // Room for five characters and the terminator, so "aaaabbbb" is cut to "aaaab".
             char16_t small[6] = {u'#'};
             CtlTextMlGetLinkText(f, 5, small, 6);
             EXPECT_EQ(std::u16string(small), u"aaaab") << "cut to the buffer";
         }},
        {"reported links make no buttons, take no room and reach the parent",
         [&] {
             heard.clear();
             const HFrame f = Make(kCtlTextMlReportLinks, u"x<a=5>aaaa</a>y<a=6>bb</a>", 400);
             EXPECT_TRUE(Children(f, 2).empty());
             const std::vector<MlHeard> six = Take(6);
             ASSERT_EQ(six.size(), 1u);
             const std::vector<std::pair<int32_t, std::u16string>> links = {{5, u"aaaa"}, {6, u"bb"}};
             EXPECT_EQ(six[0].links, links);
             FrSize with{}, without{};
             FrMeasureUnbounded(&with, f);
             // The same runs without the links.
             const HFrame plain = Make(kCtlTextMlReportLinks, u"x<b></b>y", 400);
             FrMeasureUnbounded(&without, plain);
             EXPECT_EQ(with.w, without.w);
             EXPECT_EQ(with.h, without.h);
         }},
        {"a link's button or image reports the link id",
         [&] {
             const HFrame f = MakeWithImage(u"<a=9>go <img=0 size=(8,8)></a>");
             const std::vector<HFrame> buttons = Children(f, 2), pictures = Children(f, 1);
             ASSERT_EQ(buttons.size(), 1u);
             ASSERT_EQ(pictures.size(), 1u);
             EXPECT_TRUE(Children(f, 0).empty());
             // Drops what was reported while the control was being built, so that just the clicks
             // are counted.
             heard.clear();
             const FrMouseMsg m{0, 0, 1.0f, 1.0f, 1, 0, 0};
             Deliver(buttons[0], kFrMsgMouseDown, &m);
             Deliver(buttons[0], kFrMsgMouseUp, &m);
             Deliver(pictures[0], kFrMsgMouseDown, &m);
             // Two reports from three messages: the button gives one for its press and release
             // together, the image one for the press alone.
             const std::vector<MlHeard> seven = Take(7);
             ASSERT_EQ(seven.size(), 2u);
             EXPECT_EQ(seven[0].data, 9u);
             EXPECT_EQ(seven[1].data, 9u);
         }},
        {"a text set after images leaves image tags without images",
         [&] {
             const HFrame f = MakeWithImage(u"<img=0 size=(8,8)>");
             EXPECT_EQ(Children(f, 0).size(), 1u);
             FrSize measured{};
             FrMeasureUnbounded(&measured, f);
             EXPECT_EQ(measured.w, 8.0f) << "the image is measured";
             EXPECT_EQ(measured.h, 8.0f);
             logs.clear();
             // The new text comes without image names, so index 0, valid a moment ago, now lies
             // past an empty list. The child image must go, and the log has to name a count of 0.
             CtlTextMlSetText(f, EncodedLiteral(u"<img=0 size=(8,8)>").c_str());
             FrLayoutRun();
             EXPECT_TRUE(Children(f, 0).empty());
             ASSERT_FALSE(logs.empty());
             EXPECT_EQ(logs[0].rfind(u"CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is 0,", 0),
                       0u);
             EXPECT_NE(logs[0].find(u"only 0 image filenames"), std::u16string::npos);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

// The markup fuzz target's corpus (outside texts, malformed ones among them)
// through all four passes of controls with and without reported links and
// single lines; under the sanitizers nothing is read or written astray.
TEST_F(CtlTextMlTest, TheMarkupCorpusGoesThroughEveryPass) {
    size_t texts = 0;
    for (const auto &entry : std::filesystem::directory_iterator(VdSourcePath("/fuzz/corpus/Markup"))) {
        const std::string bytes = ReadWholeFile(entry.path().string());
        ASSERT_GE(bytes.size(), 3u);
        std::u16string text;
        // The first three bytes of a corpus file are not text. The rest is read as UTF-16 with the
        // low byte first, so 41 00 gives 'A', and an odd byte at the end is dropped.
        for (size_t i = 3; i + 1 < bytes.size(); i += 2)
            text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        for (uint32_t style : {0u, kCtlTextMlReportLinks | kCtlTextMlSingleLine, kCtlTextMlLinkClickOnPress}) {
            const HFrame f = Create(parent, CtlTextMlProc, style);
            const FrPoint at{10, 10};
            const FrSize size{120, 200};
            FrSetRect(f, &at, &size);
            // The decoded message is delivered straight to the control. Malformed text thus
            // arrives as it is, without passing through the text system's decoder.
            const FrTextDecodedMsg decoded{0, text.c_str()};
            Deliver(f, kFrMsgTextDecoded, &decoded);
            FrLayoutRun();
            FrSize measured{-1, -1};
            FrMeasureUnbounded(&measured, f);
            EXPECT_GE(measured.w, 0.0f);
            EXPECT_GE(measured.h, 0.0f);
            // Layout and measuring have gone over the text by now. Marking the layer and running a
            // content tick makes the control go over it once more to produce its content.
            FrInvalidateLayers(f, 1u << 6);
            FrContentTick(0.0f);
            if (style & kCtlTextMlReportLinks) {
                EXPECT_TRUE(Children(f, 2).empty());
            }
            FrDestroy(f);
        }
        ++texts;
    }
    // Keeps the test from passing when the directory holds few files or none.
    EXPECT_GE(texts, 10u);
}

TEST_F(CtlTextMlTest, TheParentHearsEachDecodedTextAndMayRewriteIt) {
    const HFrame f = Create(parent, CtlTextMlProc, 0);
    FrSendMsg(f, 78, 1, nullptr);
    rewrite = u"<b>rewritten</b>";
    const std::u16string encoded = EncodedLiteral(u"<a=1>first</a>");
    CtlTextMlSetText(f, encoded.c_str());
    std::vector<uint32_t> codes;
    // Take would throw away one of the two codes, so the list is read directly. Notifications
    // below kCtlNotifyClicked are left out, and what remains must be 8, the offer to rewrite, and
    // then 9.
    for (const MlHeard &h : heard) {
        if (h.code >= kCtlNotifyClicked)
            codes.push_back(h.code);
    }
    EXPECT_EQ(codes, (std::vector<uint32_t>{8, 9}));
    EXPECT_EQ(Text(f), rewrite);
    CArray<char16_t> raw;
    CtlTextMlGetRawText(f, &raw);
    // The raw text is compared by its count, terminator included. It has to be the encoded
    // original and not the parent's version, since the steps below decode from it again.
    EXPECT_EQ(std::u16string(raw.data, raw.count), encoded + char16_t(0)) << "the encoded text kept apart";
    heard.clear();
    // Message 70 asks for the text again; the parent rewrites it anew.
    rewrite = u"again";
    FrSendMsg(f, 70, 0, nullptr);
    EXPECT_EQ(Text(f), u"again");
    EXPECT_EQ(Take(9).size(), 1u);
    // A language change decodes again in the broadcast's slot.
    rewrite.clear();
    FrSetLanguage(0, 3);  // bit 1: the broadcast's flag word is 1
    const std::vector<MlHeard> nine = Take(9);
    ASSERT_EQ(nine.size(), 1u);
    EXPECT_EQ(nine[0].data, 1u);
    EXPECT_EQ(Text(f), u"<a=1>first</a>");
}

}  // namespace
