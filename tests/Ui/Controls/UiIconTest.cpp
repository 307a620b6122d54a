// The icon caches against an independent python model of their
// least-recently-used rule, the two-part keys, and the source tips.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiIconApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTipApi.h"

namespace {

// A cache that records what it made, with no pictures behind.
class RecordingCache final : public CUiIconCache {
public:
    explicit RecordingCache(uint32_t capacity) : CUiIconCache(capacity) {}
    // Returns no texture, yet the entry must still count as held, because the tests judge the
    // cache by its keys and by this log.
    HGrTexture Create(uint32_t key) override {
        made.push_back(key);
        return nullptr;
    }
    HGrTexture Create(uint32_t first, uint32_t second) override {
        pairs.push_back({first, second});
        return nullptr;
    }
    // Keys fills a buffer of full capacity and returns how many it wrote, and the resize trims the
    // rest. The order is least recently used first, so comparing lists also checks the order of
    // use.
    std::vector<uint32_t> Held() const {
        std::vector<uint32_t> keys(Capacity());
        keys.resize(Keys(keys.data(), Capacity()));
        return keys;
    }
    std::vector<uint32_t> made;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};

// The separator is left out before the first key, so {3, 7} gives "3 7" and an empty cache gives
// an empty string, the form the model's lines are cut to.
std::string Joined(const std::vector<uint32_t> &keys) {
    std::string s;
    for (uint32_t k : keys)
        s += (s.empty() ? "" : " ") + std::to_string(k);
    return s;
}

// Replays the model's output line by line. A line holds an operation, its key, the keys held
// afterwards between two bars, and the number of pictures created.
TEST(UiIconCache, FollowsTheModelOverRandomGetsRemovalsAndClears) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/Controls/ui_icon_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    RecordingCache cache(kUiIconItemCapacity);
    std::istringstream lines(run.output);
    std::string line;
    size_t rows = 0, evictions = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string op, bar;
        uint32_t key = 0, made = 0;
        // Where no number follows the operation, the extraction fails and key stays 0, which the
        // clear branch does not use.
        f >> op >> key;
        // For "g 5 | 3 5 | 1" the bars are at 4 and 10, so want is the 3 characters from 6, "3 5".
        // An empty list needs both of its spaces between the bars, or the length would wrap below
        // zero.
        const size_t first = line.find('|'), last = line.rfind('|');
        // Equal positions mean one bar or none, and the cutting below relies on two.
        ASSERT_NE(first, last) << line;
        const std::string want = line.substr(first + 2, last - first - 3);
        made = uint32_t(std::stoul(line.substr(last + 1)));
        // Taken before the operation, so that the checks below see what this one line changed.
        const size_t before = cache.made.size(), countBefore = cache.Count();
        if (op == "g")
            UiIconCacheGet(&cache, key);
        else if (op == "r")
            UiIconCacheRemove(&cache, key);
        else
            UiIconCacheClear(&cache);
        // Stops at the first difference, since the lines after it build on the same cache state
        // and would differ too.
        ASSERT_EQ(Joined(cache.Held()), want) << "after line " << rows + 1 << ": " << line;
        ASSERT_EQ(cache.made.size() - before, made) << line;
        ASSERT_EQ(cache.Count(), cache.Held().size());
        // A picture created while the cache was already full must have pushed another key out.
        evictions += made && countBefore == kUiIconItemCapacity;
        ++rows;
    }
    // Without this, a model that printed nothing would pass, as the loop would not run.
    EXPECT_EQ(rows, 6000u);
    EXPECT_GT(evictions, 100u) << "the model's sequence fills the cache and evicts";
}

TEST(UiIconCache, TwoPartKeysKeepTheirVariantsApart) {
    RecordingCache cache(kUiIconItemCapacity);
    UiIconCacheGetPair(&cache, 3, 2);
    UiIconCacheGetPair(&cache, 3, 0);
    UiIconCacheGetPair(&cache, 3, 2);
    // The pair (3, 0) is held as 1020 and (3, 2) as 1022. The third get renewed (3, 2), so it now
    // stands last although it was created first.
    EXPECT_EQ(cache.Held(), (std::vector<uint32_t>{1020, 1022}));
    // Two creations for three gets: the repeated (3, 2) was a hit.
    EXPECT_EQ(cache.pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 2}, {3, 0}}));
    EXPECT_TRUE(cache.made.empty());
    // Key 0, a pair whose first part is 0, and a capacity of 0 are all refused by an assert.
    EXPECT_ASSERTS(UiIconCacheGet(&cache, 0));
    EXPECT_ASSERTS(UiIconCacheGetPair(&cache, 0, 1));
    EXPECT_ASSERTS(RecordingCache(0));
}

// The image-list calls that composed a cell: "set mode x y" (a picture
// from source offset x, y) and "copy cell mode" (an overlay cell).
std::vector<std::string> *g_calls = nullptr;
// These lambdas capture nothing, so they log through g_calls. They do not check it, so it must
// point to a live vector whenever a cell is composed.
const UiIconCellOps kRecordingOps = {
    [](HFrameImageList, uint32_t, HGrTexture, const GrPoint *from, uint32_t, uint32_t mode) {
        // The offsets are cut to int so that 4.0 is logged as "4".
        g_calls->push_back("set " + std::to_string(mode) + " " + std::to_string(int(from->x)) + " " +
                           std::to_string(int(from->y)));
    },
    [](HFrameImageList, uint32_t, HFrameImageList, uint32_t cell, uint32_t mode) {
        g_calls->push_back("copy " + std::to_string(cell) + " " + std::to_string(mode));
    },
    [](HFrameImageList, uint32_t, uint32_t layer) {
        // Hands back a real blank texture, so that greying has a picture to adjust and put back.
        g_calls->push_back("take " + std::to_string(layer));
        return GrTextureCreateBlank(kImgFmtArgb8888, {64, 64}, 0, 0);
    },
    [](HGrTexture, float brightness, float contrast, float hue, float saturation, float intensity) {
        char s[128];
        snprintf(s, sizeof s, "adjust %g %g %g %g %g", brightness, contrast, hue, saturation, intensity);
        g_calls->push_back(s);
    },
};

class UiIconCells : public UiSkinFixture {
protected:
    // The ops and the supplied skill rows are set outside the fixture object, so they are taken
    // back here, before the base class goes down.
    void TearDown() override {
        UiIconSetCellOpsForTest(nullptr);
        UiIconShutdown();
        ConstClearTestRowsForTest();
        UiSkinFixture::TearDown();
    }
};

TEST_F(UiIconCells, SkillCellsTakeTheirPictureAndOverlaysInOrder) {
    std::vector<std::string> calls;
    g_calls = &calls;
    UiIconSetCellOpsForTest(&kRecordingOps);
    // Two skills, one whose flag word has bit 2 (the overlay's mark).
    const uint32_t plain = 11, marked = 12;
    SkillDef row{};
    row.icon = 4001;
    ConstSupplySkillForTest(plain, row);
    // 4 is 1 << 2, the overlay's bit. The icon stays 4001, so both skills name the same picture.
    row.flags = 4;
    ConstSupplySkillForTest(marked, row);
    // Expected calls are in drawing order: the picture in mode 0, the frame in mode 2 (cell 0 with
    // a picture, 1 without), then overlays in mode 3. The skill's own mark, cell 2, comes first,
    // then kUiIconMarkB as cell 4, then kUiIconMarkA as cell 3.
    struct Case {
        uint32_t skill, flags;
        std::vector<std::string> want;
    } cases[] = {
        {0, 0, {"copy 1 2"}},  // layer 0 untouched, the empty frame
        {plain, 0, {"set 0 4 4", "copy 0 2"}},
        {marked, 0, {"set 0 4 4", "copy 0 2", "copy 2 3"}},
        {plain, kUiIconPlaceholder, {"set 0 0 0", "copy 0 2"}},  // the skill is ignored
        {marked, kUiIconMarkA | kUiIconMarkB, {"set 0 4 4", "copy 0 2", "copy 2 3", "copy 4 3", "copy 3 3"}},
        {0, kUiIconMarkA, {"copy 1 2", "copy 3 3"}},
        // Greyed: the finished cell's picture desaturated and put back.
        {plain, kUiIconGrey | kUiIconMarkA,
         {"set 0 4 4", "copy 0 2", "copy 3 3", "take 0", "adjust 0 1 0 0.25 1", "set 0 0 0"}},
    };
    for (const Case &c : cases) {
        calls.clear();
        UiIconSetSkill(nullptr, 7, c.skill, c.flags);
        EXPECT_EQ(calls, c.want) << "skill " << c.skill << " flags " << c.flags;
    }
    // Both rows share icon 4001, so a count of 2 shows that entries go by skill. The empty and
    // placeholder cases add none.
    EXPECT_EQ(UiIconSkillCache()->Count(), 2u) << "each skill's picture opened once";
    g_calls = nullptr;
}

// What the item pictures' listeners heard.
std::vector<uint32_t> *g_changed = nullptr;
uintptr_t ItemListener(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_ITEM_ICON_CHANGED && g_changed)
        g_changed->push_back(UiArg<UI_MSG_ITEM_ICON_CHANGED>(value));
    return FrDefProc(msg, value, out);
}

TEST_F(UiIconCells, AChangedItemIsForgottenAndItsWindowsTold) {
    std::vector<uint32_t> changed;
    g_changed = &changed;
    const HFrame listener = FrCreate(0, 0, 41, ItemListener, 0, nullptr);
    FrRegisterMsg(listener, UI_MSG_ITEM_ICON_CHANGED);
    // The caller closes the handle it was given, and the entry stays counted, so the cache does
    // not depend on the caller's handle.
    HandleCloseSafe(HandleOf(UiIconGetItem(42)));
    HandleCloseSafe(HandleOf(UiIconGetItem(43)));
    EXPECT_EQ(UiIconItemCache()->Count(), 2u);
    UiIconItemForget(43);
    EXPECT_EQ(UiIconItemCache()->Count(), 1u);
    EXPECT_TRUE(changed.empty()) << "forgetting tells nobody";
    // Unlike forgetting, this both drops the entry and sends the message, once, with the item's
    // id.
    UiIconItemChanged(42);
    EXPECT_EQ(UiIconItemCache()->Count(), 0u);
    EXPECT_EQ(changed, std::vector<uint32_t>{42});
    FrDestroy(listener);
    g_changed = nullptr;
}

// The width the tip's text child was measured at.
float g_measuredAt = -1;
// Sits on top of the child's own procedure and passes everything on, so noting the width does not
// alter the measuring.
uintptr_t MeasureSpy(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure)
        g_measuredAt = UiArg<kFrMsgMeasure>(value)->width;
    return FrDefProc(msg, value, out);
}

// The count includes the terminator, hence the minus 1, and a count of 0 must be caught first.
// Units are narrowed to char, as the tests do with their expected text.
std::string RawText(HFrame text) {
    CArray<char16_t> raw;
    CtlTextMlGetRawText(text, &raw);
    return raw.count ? std::string(raw.data, raw.data + raw.count - 1) : std::string();
}

// A source that counts its calls and answers OnMessage as told.
struct SourceLog {
    uint32_t answer = 0, heard = 0, deleted = 0;
    const char16_t *text = nullptr;
};
// Kept outside the source because the tip deletes the source, and the deletion count has to be
// read afterwards.
SourceLog g_source;
class CountingSource final : public CUiTipSource {
public:
    ~CountingSource() override { ++g_source.deleted; }
    const char16_t *GetText() override { return g_source.text; }
    uint32_t OnMessage(uint32_t msg, uintptr_t, void *) override {
        g_source.heard += msg == UI_MSG_TEMPLATE_ADDED;
        return msg == UI_MSG_TEMPLATE_ADDED ? g_source.answer : 0;
    }
    void GetMessages(CArray<uint32_t> *messages) override { ArrayPush(messages, uint32_t(UI_MSG_TEMPLATE_ADDED)); }
};

class UiTips : public UiSkinTextFixture {};

TEST_F(UiTips, TheStyleChoosesTheWidthLimitWithinTheWidthAvailable) {
    const std::u16string text = TextEncodeId(777);
    struct Case {
        uint32_t style;
        float available, want;  // want: the style's limit
    } cases[] = {{kUiTipNarrow, 700, 200}, {kUiTipWide, 700, 600}, {kUiTipWide, 500, 600}, {0, 700, 400},
                 {0, 300, 400}};
    for (const Case &c : cases) {
        const HFrame tip = FrCreate(0, c.style, 40, UiTipProcText, reinterpret_cast<uintptr_t>(text.c_str()), nullptr);
        const HFrame child = FrGetChild(tip, 0);
        ASSERT_TRUE(child);
        EXPECT_TRUE(FrHasProc(tip, UiCtlTipProc)) << "in the product's tip box";
        FrPushProc(child, MeasureSpy, 0);
        // No real width is negative, so a child that was not measured fails the check instead of
        // passing on the previous case's value.
        g_measuredAt = -1;
        FrSize out{};
        const FrSize available{c.available, 300};
        FrMeasure(&out, tip, &available);
        // The tip box's border comes off the width the text may take.
        const FrInsets in = FrGetInsets(tip);
        // Style 0 in 300 is held by the space, 300 less the left and right insets, as its limit of
        // 400 is larger. The wide style in 500 is held the same way.
        EXPECT_EQ(g_measuredAt, std::min(c.want, c.available - in.left - in.right)) << std::hex << c.style << std::dec << " in " << c.available;
        FrDestroy(tip);
    }
}

TEST_F(UiTips, ASourceTipRewritesItsTextOnlyWhenTheSourceSaysSo) {
    g_source = {};
    const std::u16string first = TextEncodeId(777), second = TextEncodeId(778);
    g_source.text = first.c_str();
    // The tip calls this factory for its source and owns the result, which the deletion count at
    // the end confirms.
    const UiTipSourceData data{[](const UiTipSourceData *) -> CUiTipSource * { return new CountingSource; }, 0};
    const HFrame tip = FrCreate(0, 0, 40, UiTipProcSource, reinterpret_cast<uintptr_t>(&data), nullptr);
    const HFrame child = FrGetChild(tip, 0);
    ASSERT_TRUE(child);
    EXPECT_EQ(RawText(child), std::string(first.begin(), first.end()));
    // The new text is in place before the message, so what the child shows next depends on the
    // source's answer alone.
    g_source.text = second.c_str();
    FrSendUiMsg(UI_MSG_TEMPLATE_ADDED, UiWord<UI_MSG_TEMPLATE_ADDED>(5u), nullptr);
    EXPECT_EQ(g_source.heard, 1u) << "registered for what the source named";
    EXPECT_EQ(RawText(child), std::string(first.begin(), first.end())) << "an answer of 0 keeps the text";
    g_source.answer = 1;
    FrSendUiMsg(UI_MSG_TEMPLATE_ADDED, UiWord<UI_MSG_TEMPLATE_ADDED>(5u), nullptr);
    EXPECT_EQ(RawText(child), std::string(second.begin(), second.end()));
    FrDestroy(tip);
    EXPECT_EQ(g_source.deleted, 1u);
}

}  // namespace
