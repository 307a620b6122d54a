// The selector strip headless on the software device over an archive of
// fixture pictures (the card frame, backdrops of two regions): slots of
// characters whose summaries name maps of supplied regions, an empty slot,
// the portraits read back at the cards' projected centres, the messages of
// character select and a click through the window's messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "App/EvtContext.h"
#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Const/ConstTestRows.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Platform/PlatWindowHost.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/UiCardSelectApi.h"
#include "Ui/UiCardSelectInt.h"
#include "Ui/UiEventLoop.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiInt.h"

namespace selector_test {

constexpr uint32_t kW = 640, kH = 480;
// The colours are ARGB and differ from each other by far more than Near's tolerance in at least
// one channel, so a pixel can match only one of them.
constexpr uint32_t kFrameColor = 0xFF2040E0, kRegion3Color = 0xFFE02020, kRegion7Color = 0xFFE0E020;
constexpr uint32_t kBandColor = 0xFF20C020;
constexpr uint32_t kMapRegion3 = 100, kMapRegion30 = 101;

// Points at the running fixture's pixel buffer, and is null outside a test so that ReadBackProc
// writes nothing. It is global because a frame procedure carries no fixture pointer.
std::vector<uint32_t> *g_pixels = nullptr;
// One choice reported by the strip, copied out of the notification. The flag "named" keeps a null
// name apart from an empty one, as both leave the string empty.
struct Told {
    std::u16string name;
    bool named;
    uint32_t repeat, slot;
};
std::vector<Told> g_told;

// Copies the device's picture after each finished render, so the buffer holds the latest frame
// whenever a test looks at it.
uintptr_t ReadBackProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgRenderDone && g_pixels) {
        const DdiReadBackSize size{kW, kH};
        GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, g_pixels->data());
    }
    return FrDefProc(msg, value, out);
}

// Stands in for character select as the strip's parent and records each choice in g_told. Other
// notifications go only to the default procedure.
uintptr_t SelectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n && n->code == kUiSelectorChosen) {
            const auto *c = reinterpret_cast<const UiSelectorChoice *>(n->data);
            std::u16string name;
            // A name that fills its field has no terminator, so the loop stops at the field's
            // length as well as at a zero.
            for (uint32_t i = 0; c->name && i < kUiSelectorNameUnits && c->name[i]; ++i)
                name += c->name[i];
            g_told.push_back({name, c->name != nullptr, c->repeat, c->slot});
        }
    }
    return FrDefProc(msg, value, out);
}

// An uncompressed 8 x 8 DDS picture of one colour.
std::vector<uint8_t> Dds(uint32_t color) {
    // The header takes 128 bytes, 4 of magic and 124 of description, and the 64 pixels take 256,
    // so the file is 384 bytes long.
    std::vector<uint8_t> b(128 + 8 * 8 * 4, 0);
    // Writes the value low byte first, as DDS stores it, whatever the byte order of the machine.
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, 0x20534444);  // "DDS "
    put(4, 124);
    put(8, 0x100F);  // caps, height, width, pitch, pixel format
    put(12, 8);
    put(16, 8);
    // The pitch is one row in bytes: 8 pixels of 4 bytes.
    put(20, 32);
    put(76, 32);
    put(80, 0x41);  // RGB with alpha
    put(88, 32);
    // The red, green, blue and alpha masks match the 0xAARRGGBB layout of the colour constants, so
    // a colour can be written unchanged as a pixel.
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(104, 0xFF000000);
    put(108, 0x1000);
    for (size_t i = 128; i < b.size(); i += 4)
        put(i, color);
    return b;
}

// Compares red, green and blue with a tolerance of 24 each and ignores alpha: 0xE0 against 0xC9
// differs by 23 and passes, against 0xC7 by 25 and fails.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 24 || d < -24)
            return false;
    }
    return true;
}

// Builds a windowed device, an archive of one-colour pictures and the frames, in that order. Tests
// add slots with Append, let frames pass with Run, then look at pixels through At and Centre or at
// the choices in g_told.
class UiSelectorStrip : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        PlatSetScreenRect({0, 0, int32_t(kW), int32_t(kH)});
        PlatSetWorkArea({0, 0, int32_t(kW), int32_t(kH)});
        loop.Begin();
        g_pixels = &pixels;
        g_told.clear();
        pixels.assign(size_t(kW) * kH, 0);
        device = Make(kGrModeWindowed, false);
        ASSERT_TRUE(device);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(device), 1u);
        MdlCacheResetForTest();
        ModelResetForTest();
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        // Put opens its streams without naming an archive, so the default has to be set before the
        // first picture is written.
        FileSetDefaultArchive(archive);
        Put(kUiSelectorFrameTexture, Dds(kFrameColor));
        Put(164418, Dds(kRegion3Color));  // region 3
        Put(164404, Dds(kRegion7Color));  // region 7
        Put(kUiSelectorBandTexture, Dds(kBandColor));
        MissionDef row{};
        row.region = 3;
        ConstSupplyMissionForTest(kMapRegion3, row);
        row.region = 30;
        ConstSupplyMissionForTest(kMapRegion30, row);
        UiFramesBegin(device);
        readBack = FrCreate(0, 0, 0, ReadBackProc, 0, nullptr);
        // ReadBackProc depends on this registration to be told of finished renders.
        FrRegisterMsg(readBack, kFrMsgRenderDone);
        select = FrCreate(0, kFrStyleFillParent, 0, SelectProc, 0, nullptr);
        // The strip is a child of "select", which is how its choices arrive at SelectProc.
        strip = FrCreate(select, kFrStyleFillParent, 21, UiSelectorStripProc, 0, u"Selector");
        ASSERT_TRUE(strip);
    }
    void TearDown() override {
        // The frames go before the models, so the strip is gone when the fixture gives up its
        // references.
        FrDestroy(select);
        FrDestroy(readBack);
        for (UiChModel *m : models)
            UiChModelRelease(m);
        UiFramesEnd();
        FrResetForTest();
        loop.End();
        g_pixels = nullptr;
        ConstClearTestRowsForTest();
        ModelResetForTest();
        MdlCacheResetForTest();
        FileSetDefaultArchive(nullptr);
        // GoogleTest runs TearDown even when an assertion in SetUp has failed, so the archive may
        // still be null here.
        if (archive)
            HandleClose(HandleOf(archive));
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
        DrainQuit();
    }
    static void Put(uint32_t id, const std::vector<uint8_t> &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // Encodes a character summary in which only the map differs between calls, so the map alone
    // accounts for a different backdrop.
    static std::vector<uint8_t> Summary(uint32_t mapId) {
        UiChSummary s{};
        UiChSummaryReset(&s, 0);
        const uint32_t key[4] = {};
        UiChSummaryUpdate(&s, 0, 1, mapId, 0, key, 0x1234, 1, 0, nullptr, nullptr, nullptr, 0, 10, 0);
        CArray<uint8_t> out;
        UiChSummaryEncode(&s, &out);
        return std::vector<uint8_t>(out.data, out.data + out.count);
    }
    // Adds one slot; a null name makes an empty slot without a model. The reference taken here
    // keeps each model alive until TearDown releases it. The slot record is a local, valid only
    // while the message is sent.
    void Append(const char16_t *name, const std::vector<uint8_t> &summary) {
        UiChModel *m = nullptr;
        if (name) {
            m = UiChModelCreate();
            UiChModelAddRef(m);
            models.push_back(m);
        }
        const UiSelectorSlot slot{name, uint32_t(summary.size()), summary.data(), m};
        FrSendMsg(strip, kUiSelectorMsgAppend, UiWord<kUiSelectorMsgAppend>(&slot), nullptr);
        // Centre needs the number of cards, so slots must be added through this method.
        ++slots;
    }
    void Run(float seconds) {
        // Steps in frames of 16 ms, rounded up: 1.5 seconds gives 94 frames and 0.2 seconds gives
        // 13.
        for (float t = 0.0f; t < seconds; t += 0.016f)
            loop.Frame(16);
    }
    uint32_t At(Vec2 p) const {
        const uint32_t x = uint32_t(p.x), y = uint32_t(p.y);
        // A point outside the window reads as 0, which is near none of the fixture's colours.
        return x < kW && y < kH ? pixels[size_t(y) * kW + x] : 0;
    }
    // Card i's centre in pixels, the strip at rest and filling the window.
    Vec2 Centre(uint32_t i) const {
        float pathWidth = 0.0f, fov = 0.0f;
        CArray<Vec3> points;
        // Asks the strip's own layout code for the path, at the window's aspect of 640 / 480, so
        // the expected places follow a change of layout.
        UiCardPathLayout(float(kW) / float(kH), 0.4f, 0.4f, 0.0f, 1.0f, 8, &pathWidth, &fov, &points);
        Vec3 pos{}, tangent{};
        // A card's place depends on the count of slots, so call this only after the last Append.
        UiCardCurve(points.data, points.count, UiCardPathPosition(i, slots, 8, 0.0f), &pos, &tangent);
        // Perspective projection: x is divided by its distance from the eye and by the tangent of
        // half the angle of view, giving -1 to 1 across the window. A result of 0 lands on pixel
        // 320, and 0.5 on pixel 480.
        const float x = pos.x / (pos.z + 1.3032253f) / std::tan(fov / 2.0f);
        return Vec2{(x + 1.0f) / 2.0f * float(kW), float(kH) / 2.0f};
    }
    int32_t Selected() const {
        // Starts at -2 so that a message nobody answers can't pass for -1, no selection.
        int32_t s = -2;
        FrSendMsg(strip, kUiSelectorMsgSelected, 0, &s);
        return s;
    }
    void Select(const char16_t *name) {
        FrSendMsg(strip, kUiSelectorMsgSelect, UiWord<kUiSelectorMsgSelect>(name), nullptr);
    }

    HGrDevice device = nullptr;
    UiEventLoop loop;
    TempDir dir;
    HArchive archive = nullptr;
    std::vector<uint32_t> pixels;
    std::vector<UiChModel *> models;
    HFrame readBack = 0, select = 0, strip = 0;
    uint32_t slots = 0;
};

TEST_F(UiSelectorStrip, PortraitsFillTheCardsAndAnEmptiedCardShowsItsFrame) {
    Append(u"Aria", Summary(kMapRegion3));
    Append(nullptr, {});
    Append(u"Bren", Summary(kMapRegion30));
    Append(u"Cole", {1, 2, 3});  // does not decode
    // Gives the cards and portraits time to settle, as Centre assumes a strip at rest.
    Run(1.5f);
    // The models have no head: each portrait frames (0, 0, -60), and the
    // backdrop fills the target behind it.
    EXPECT_TRUE(Near(At(Centre(0)), kRegion3Color)) << std::hex << At(Centre(0));
    EXPECT_TRUE(Near(At(Centre(1)), kFrameColor)) << std::hex << At(Centre(1)) << ": an empty slot";
    EXPECT_TRUE(Near(At(Centre(2)), kRegion7Color)) << std::hex << At(Centre(2)) << ": region 30 is out of the table";
    // A summary that can't be decoded falls back to region 7, like a region outside the table.
    EXPECT_TRUE(Near(At(Centre(3)), kRegion7Color)) << std::hex << At(Centre(3));
    // The band along the strip's upper 256 units, under the cards.
    for (float x : {4.0f, float(kW) / 2.0f, float(kW) - 4.0f})
        EXPECT_TRUE(Near(At(Vec2{x, 8.0f}), kBandColor)) << x << ": " << std::hex << At(Vec2{x, 8.0f});
    // Row 300 lies below the band's 256 units, so the band must not show there.
    EXPECT_FALSE(Near(At(Vec2{4.0f, 300.0f}), kBandColor));
    // A deleted character's card stays, with the frame.
    FrSendMsg(strip, kUiSelectorMsgEmpty, UiWord<kUiSelectorMsgEmpty>(u"Aria"), nullptr);
    Run(0.2f);
    EXPECT_TRUE(Near(At(Centre(0)), kFrameColor)) << std::hex << At(Centre(0));
    // The card count is unchanged after the emptying, so Centre still finds the third card in its
    // old place.
    EXPECT_TRUE(Near(At(Centre(2)), kRegion7Color));
}

TEST_F(UiSelectorStrip, SelectionByNameAndTheChoiceReported) {
    Append(u"Aria", Summary(kMapRegion3));
    Append(nullptr, {});
    Append(u"Bren", Summary(kMapRegion3));
    Run(1.0f);
    EXPECT_EQ(Selected(), -1);
    Select(u"Bren");
    EXPECT_EQ(Selected(), 2);
    Select(u"Nobody");
    EXPECT_EQ(Selected(), 2) << "a name not in the strip changes nothing";
    Select(nullptr);
    EXPECT_EQ(Selected(), -1);
    // Zeroed first because copy adds no terminator: the old name ends after its 4 letters only
    // thanks to the zeros.
    UiSelectorRename rename{};
    std::u16string(u"Aria").copy(rename.oldName, 4);
    std::u16string(u"Aurelianabcdefghijkl").copy(rename.newName, 20);  // full: no terminator
    FrSendMsg(strip, kUiSelectorMsgRename, UiWord<kUiSelectorMsgRename>(&rename), nullptr);
    // A click on the renamed card through the window's messages.
    const Vec2 at = Centre(0);
    for (uint32_t m : {kWmMouseMove, kWmLButtonDown, kWmLButtonUp}) {
        // The position is packed with x in the low word and y in the high word; the 1 sent with
        // the press is the flag for a held left button. A frame after each message lets the loop
        // handle them one by one.
        PlatPostToTopLevel(m, m == kWmLButtonDown ? 1 : 0, PlatLParam(uint32_t(at.x) | uint32_t(at.y) << 16));
        loop.Frame(16);
    }
    ASSERT_EQ(g_told.size(), 1u);
    // Shows that the rename reached slot 0 and that all 20 units came through, although no
    // terminator follows them.
    EXPECT_EQ(g_told[0].name, u"Aurelianabcdefghijkl");
    EXPECT_EQ(g_told[0].repeat, 0u);
    EXPECT_EQ(g_told[0].slot, 0u);
    // The click also selects the card, not just reports it.
    EXPECT_EQ(Selected(), 0);
    // Emptied so that the next size check counts the second click alone.
    g_told.clear();
    const Vec2 empty = Centre(1);
    for (uint32_t m : {kWmMouseMove, kWmLButtonDown, kWmLButtonUp}) {
        PlatPostToTopLevel(m, m == kWmLButtonDown ? 1 : 0, PlatLParam(uint32_t(empty.x) | uint32_t(empty.y) << 16));
        loop.Frame(16);
    }
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_FALSE(g_told[0].named) << "an empty slot is chosen without a name";
    EXPECT_EQ(g_told[0].slot, 1u);
    // Clearing empties the strip.
    FrSendMsg(strip, kUiSelectorMsgClear, 0, nullptr);
    EXPECT_EQ(Selected(), -1);
}

TEST_F(UiSelectorStrip, TheBackdropFollowsTheRegionOfTheLastMap) {
    EXPECT_EQ(UiSelectorBackdropFile(0, nullptr), 164404u) << "no summary: region 7";
    // The three summaries cover a region with its own backdrop, a region outside the table and a
    // map number past the known maps; the last two end at region 7's file.
    const std::vector<uint8_t> r3 = Summary(kMapRegion3), r30 = Summary(kMapRegion30), none = Summary(900);
    EXPECT_EQ(UiSelectorBackdropFile(uint32_t(r3.size()), r3.data()), 164418u);
    EXPECT_EQ(UiSelectorBackdropFile(uint32_t(r30.size()), r30.data()), 164404u);
    EXPECT_EQ(UiSelectorBackdropFile(uint32_t(none.size()), none.data()), 164404u) << "map 877 and above";
}

}  // namespace selector_test
