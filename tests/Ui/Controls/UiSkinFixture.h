// The product's skins on the software device through the Direct3D 8 back
// end, headless: the front end's event loop (input through the window
// seam, a tick and a render per Frame()), loaded preferences whose
// broadcasts reach the frames, and an archive holding solid-colour
// fixture art of distinct colours under the skins' texture ids. Models()
// reads a frame's content layer back as (texture id, rectangle, colour)
// rows; At() reads the last drawn picture.
#pragma once

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Base/rtl/Prop.h"
#include "App/PrefPriv.h"
#include "Base/files/File.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Img/ImgApi.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiEventLoop.h"
#include "Ui/UiInt.h"

// The skins' art as fixture textures: id, size and an opaque colour of
// its own. The art the picture is read at is in pure primaries, which stay
// exact through any 5-6-5 form of the texture.
struct UiSkinArt {
    uint32_t id, width, height, color;
};
inline constexpr UiSkinArt kUiSkinArt[] = {
    // Text entry and choices: edit, scroll bar, drop list, pages.
    {134716, 32, 16, 0xFF303030},   {134717, 32, 16, 0xFF0000FF},  {8959, 128, 128, 0xFF602040},
    {134723, 64, 16, 0xFF204060},   {134724, 64, 16, 0xFF206040},  {134725, 16, 16, 0xFF402060},
    {134726, 16, 16, 0xFF604020},   {134727, 16, 16, 0xFF406020},  {134728, 16, 16, 0xFF502050},
    {134713, 128, 32, 0xFF205050},  {134715, 128, 32, 0xFF505020}, {300838, 128, 32, 0xFF503030},
    {134714, 32, 32, 0xFF303050},   {134720, 32, 32, 0xFF305030},  {134721, 32, 32, 0xFF703070},
    {134722, 32, 32, 0xFF307070},
    // Art and decoration, small controls.
    {122679, 16, 16, 0xFF101010},    {122681, 16, 16, 0xFF202020},  {122683, 16, 16, 0xFF303030},
    {192402, 16, 16, 0xFF404050},    {164426, 256, 64, 0xFF505060}, {164437, 128, 128, 0xFF606070},
    {151338, 64, 32, 0xFF707080},    {143762, 128, 32, 0xFF808090}, {205455, 1024, 128, 0xFF9090A0},
    {193142, 32, 32, 0xFFA0A0B0},    {151819, 32, 32, 0xFFB0B0C0},  {344369, 32, 32, 0xFFC0C0D0},
    {151817, 32, 32, 0xFFD0D0E0},    {151820, 32, 16, 0xFFE0E0F0},  {151818, 32, 16, 0xFFF0F0F8},
    {399999, 256, 128, 0xFF182838},  // the root's rating notice
    {301200, 512, 128, 0xFF3C5A78},  // the log-in screen's logo
    {347724, 512, 512, 0xFF5A783C},  // character select's purchase picture, the wide offer
    {296984, 128, 128, 0xFF783C5A},  // character select's info backdrop
    {134737, 512, 128, 0xFF3C785A},  // the store's logo
    {200563, 256, 8, 0xFF5A3C78},    // the store's top bar
    {200548, 256, 64, 0xFF785A3C},   // the store promo's underline
    {122674, 64, 32, 0xFF3C3C78},    // the gold display's coins
    {144758, 64, 32, 0xFF406080},    // the weapon bar's slot frame
    {143032, 128, 128, 0xFF804060},  // the weapon bar's key glyphs
    {134731, 128, 32, 0xFFFF0000},   // caption band
    {134712, 128, 128, 0xFF00FF00},  // body
    {134711, 128, 128, 0xFF0000FF},  // body, both resize flags
    {293020, 128, 128, 0xFFFFFF00},  // body, width resize
    {293021, 128, 128, 0xFF00FFFF},  // body, height resize
    {158484, 128, 128, 0xFFFF00FF},  // body, resizable and tinted
    {134710, 128, 128, 0xFF808080},  // caption-less background
    {134733, 64, 16, 0xFFFFFFFF},    // close box cells
    {134699, 128, 32, 0xFF008000},   // check images
    {134707, 32, 32, 0xFF000080},   {134709, 32, 32, 0xFF800000}, {134708, 32, 32, 0xFF008080},
    {134703, 32, 32, 0xFF808000},   {134702, 32, 32, 0xFF800080}, {195338, 32, 32, 0xFF404040},
    {134705, 32, 32, 0xFF0080FF},   {134704, 32, 32, 0xFFFF8000}, {134700, 32, 32, 0xFF80FF00},
    {134698, 32, 32, 0xFF00FF80},   {134696, 32, 32, 0xFF8000FF}, {134697, 32, 32, 0xFFFF0080},
    {157942, 64, 64, 0xFFFF80FF},   {143005, 32, 32, 0xFF208020}, {284000, 32, 32, 0xFF802020},
    {164469, 512, 32, 0xFFC0C0C0},  {144524, 32, 32, 0xFF2020C0}, {156340, 32, 32, 0xFFC02020},
    {191395, 32, 32, 0xFF20C020},
    // The bars: styled (256 x 16), its frame and pulses, mission, status,
    // their frames and overlays, and the marks.
    {205419, 256, 16, 0xFF112233},  {205420, 256, 16, 0xFF113322}, {205421, 256, 16, 0xFF221133},
    {205422, 256, 16, 0xFF223311},  {205423, 32, 32, 0xFF331122},  {205424, 32, 32, 0xFF332211},
    {205425, 32, 32, 0xFF445566},   {198581, 16, 16, 0xFF446655},  {198582, 16, 16, 0xFF554466},
    {198583, 16, 16, 0xFF556644},   {205426, 16, 16, 0xFF664455},  {205427, 16, 16, 0xFF665544},
    {205428, 16, 16, 0xFF778899},   {205429, 16, 16, 0xFF779988},  {205430, 16, 16, 0xFF887799},
    {205431, 16, 16, 0xFF889977},   {205432, 16, 16, 0xFF997788},  {205433, 16, 16, 0xFF998877},
    {205434, 16, 16, 0xFFAABBCC},   {205435, 16, 16, 0xFFAACCBB},  {205436, 16, 16, 0xFFBBAACC},
    {205437, 32, 32, 0xFFBBCCAA},   {205438, 16, 16, 0xFFCCAABB},  {205439, 16, 16, 0xFFCCBBAA},
    {205440, 16, 16, 0xFF123456},   {205441, 16, 16, 0xFF654321},  {31522, 32, 16, 0xFF135790},
    // The shared controls: map picture, bullet, separators, completion
    // pop-up, slider, titled panel, selection band, tabard overlay.
    {164483, 256, 256, 0xFF00FFFF}, {108147, 32, 16, 0xFFA01010},  {294789, 32, 16, 0xFF10A010},
    {143760, 32, 4, 0xFF1010A0},    {329728, 32, 4, 0xFFA0A010},   {142998, 32, 32, 0xFFA010A0},
    {134729, 32, 16, 0xFF30A0F0},   {205451, 32, 16, 0xFF3030F0},  {134730, 32, 32, 0xFFF0A030},
    {205452, 32, 32, 0xFFF03030},   {134732, 128, 32, 0xFFFFFF00}, {164397, 64, 32, 0xFF20F020},
    {107270, 128, 128, 0xFF808020},
    // The load screen: band, loading pictures; the connection indicator's
    // levels and download image.
    {205453, 8, 32, 0xFF00C000},    {134761, 64, 32, 0xFFC00000},  {369352, 64, 32, 0xFF0000C0},
    {134773, 64, 32, 0xFFC0C000},   {8976, 64, 16, 0xFF00C0C0},    {277147, 16, 16, 0xFFC000C0},
};

// One model of a content layer: the archive id of its texture (0 for none
// of the fixture art), its rectangle (the extent of its vertices) and its
// colour.
struct UiSkinModel {
    uint32_t texture;
    float rect[4];
    uint32_t color;
    float s, t;  // the least texture coordinates
};

// A parent's record of its children's notifications (codes 6 and up): a
// test points g_uiHeard at its list and makes the parent with this proc.
inline std::vector<uint32_t> *g_uiHeard = nullptr;
inline uintptr_t UiHeardParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_uiHeard) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= kFrNotifyFirstControl)
            g_uiHeard->push_back(n->code);
    }
    return FrDefProc(msg, value, out);
}

class UiSkinFixture : public DxTest {
protected:
    static constexpr uint32_t kW = 1024, kH = 768;

    void SetUp() override {
        DxTest::SetUp();
        PlatSetScreenRect({0, 0, int32_t(kW), int32_t(kH)});
        PlatSetWorkArea({0, 0, int32_t(kW), int32_t(kH)});
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        for (const UiSkinArt &art : kUiSkinArt)
            PutArt(art);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        static constexpr PrefFrameServices kFrames = {
            [](uint32_t code, const void *data) { FrSendUiMsg(code, reinterpret_cast<uintptr_t>(data), nullptr); },
            nullptr};
        PrefSetFrameServices(&kFrames);
        loop.Begin();
        pixels.assign(size_t(kW) * kH, 0);
        device = Make(kGrModeWindowed, false);
        ASSERT_TRUE(device);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(device), 1u);
        UiFramesBegin(device);
        UiFontsDefine();
        Current() = this;
        readBack = FrCreate(0, 0, 0, ReadBackProc, 0, nullptr);
        FrRegisterMsg(readBack, kFrMsgRenderDone);
        Frame();
    }
    void TearDown() override {
        for (HGrTexture t : held)
            HandleClose(HandleOf(t));
        held.clear();
        artData.clear();
        FrDestroy(readBack);
        UiFramesEnd();
        FrResetForTest();
        loop.End();
        Current() = nullptr;
        PrefSetFrameServices(nullptr);
        PrefResetForTest();
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        DxTest::TearDown();
        DrainQuit();
    }

    // Virtual: a fixture that runs more beside the screen (the network
    // client) does so in each frame.
    virtual void Frame(uint32_t ms = 16) { loop.Frame(ms); }
    // A 1000 x 700 group at the origin to hold the frames under test.
    static HFrame MakeParent(FrProc proc = CtlDefGroupProc) {
        const HFrame parent = FrCreate(0, 0, 1, proc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(parent, &at, &whole);
        return parent;
    }
    // Places the frame and lets two frames lay it out and draw it.
    HFrame Place(HFrame f, FrPoint at, FrSize size) {
        FrSetRect(f, &at, &size);
        Frame();
        Frame();
        return f;
    }
    // Frames until the condition holds (at most a second of them).
    template <class F>
    bool FramesUntil(F done) {
        for (int i = 0; i < 60; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }

    // A point in frame units (the root's) as the window's pixel.
    float PixelX(float x) const { return x / FrGetPixelSize(); }
    float PixelY(float y) const { return float(kH) - y / FrGetPixelSize(); }
    // The window's pointer and key messages, each followed by a frame.
    void Mouse(uint32_t message, uint32_t buttons, float x, float y) {
        PlatPostToTopLevel(message, buttons,
                           PlatLParam(uint32_t(std::lround(PixelX(x))) | uint32_t(std::lround(PixelY(y))) << 16));
        Frame();
    }
    void MoveTo(float x, float y, bool held = false) { Mouse(kWmMouseMove, held ? 1 : 0, x, y); }
    void Press(float x, float y) { Mouse(kWmLButtonDown, 1, x, y); }
    void Release(float x, float y) { Mouse(kWmLButtonUp, 0, x, y); }
    // Presses at from, moves in steps to to, releases there.
    void Drag(FrPoint from, FrPoint to) {
        MoveTo(from.x, from.y);
        Press(from.x, from.y);
        for (int i = 1; i <= 4; ++i)
            MoveTo(from.x + (to.x - from.x) * float(i) / 4, from.y + (to.y - from.y) * float(i) / 4, true);
        Release(to.x, to.y);
    }
    void Escape() {
        PlatPostToTopLevel(kWmKeyDown, 0x1B, PlatLParam(1 | (1u << 16)));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, 0x1B, PlatLParam(1 | (1u << 16) | (3u << 30)));
        Frame();
    }

    // The frame's rectangle {left, bottom, right, top} in the root's units;
    // pointer positions pass through normalised coordinates, so a dragged
    // edge lands within a hundredth of a unit.
    void ExpectRect(HFrame frame, const std::vector<float> &want) {
        const float *f = FrLookup(frame)->rect.frame;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(f[i], want[i], 0.01f) << "edge " << i;
    }

    // Each colour channel within the tolerance.
    static bool ColorNear(uint32_t got, uint32_t want, int tolerance = 8) {
        for (int shift : {16, 8, 0}) {
            const int d = int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance)
                return false;
        }
        return true;
    }
    uint32_t At(float x, float y) const {
        const long px = std::lround(std::floor(PixelX(x))), py = std::lround(std::floor(PixelY(y)));
        EXPECT_TRUE(px >= 0 && py >= 0 && px < long(kW) && py < long(kH)) << px << "," << py;
        return px >= 0 && py >= 0 && px < long(kW) && py < long(kH) ? pixels[size_t(py) * kW + size_t(px)] : 0;
    }

    // The models of one content layer of a frame.
    std::vector<UiSkinModel> Models(HFrame frame, uint32_t layer) {
        std::vector<UiSkinModel> out;
        const CArray<FrContentLayer> &layers = FrLookup(frame)->content.layers;
        if (layer >= layers.count)
            return out;
        const FrContentLayer &l = layers.data[layer];
        for (uint32_t i = 0; i < l.count; ++i) {
            UiSkinModel row{0, {1e30f, 1e30f, -1e30f, -1e30f}, 0, 1e30f, 1e30f};
            const CGrModel *m = GrModelFromHandle(l.models[i]);
            if (!m || !m->partCount)
                continue;
            row.color = m->parts[0].color;
            row.texture = ArtOf(m->parts[0].material);
            for (const FrProbeVertex &v : FrModelVertices(l.models[i])) {
                row.rect[0] = std::min(row.rect[0], v.x);
                row.rect[1] = std::min(row.rect[1], v.y);
                row.rect[2] = std::max(row.rect[2], v.x);
                row.rect[3] = std::max(row.rect[3], v.y);
                row.s = std::min(row.s, v.s);
                row.t = std::min(row.t, v.t);
            }
            out.push_back(row);
        }
        return out;
    }

    HGrDevice device = nullptr;
    HFrame readBack = 0;
    UiEventLoop loop;
    std::vector<uint32_t> pixels;
    TempDir dir;
    HArchive archive = nullptr;

    // A fixture texture as a DDS file in the archive under its id.
    void PutArt(const UiSkinArt &art) {
        std::vector<uint32_t> texels(size_t(art.width) * art.height, art.color);
        const uint8_t *level = reinterpret_cast<const uint8_t *>(texels.data());
        CArray<uint8_t> bytes;
        ASSERT_EQ(
            ImgFileWriteMemory(u"art.dds", &level, nullptr, kImgFmtArgb8888, ImgSize{art.width, art.height}, 1, &bytes),
            1);
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, art.id, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr) << art.id;
        EXPECT_TRUE(FileWrite(file, bytes.data, bytes.count));
        HandleClose(HandleOf(file));
    }

private:
    static UiSkinFixture *&Current() {
        static UiSkinFixture *current = nullptr;
        return current;
    }
    // Reads every drawn frame back before it is presented.
    static uintptr_t ReadBackProc(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kFrMsgRenderDone && Current()) {
            const DdiReadBackSize size{kW, kH};
            GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, Current()->pixels.data());
        }
        return FrDefProc(msg, value, out);
    }


    // The art id whose texture data the material's first texture shares.
    uint32_t ArtOf(const CGrMaterial *material) {
        if (!material || !material->textureSet || !material->textureSet->textures.count)
            return 0;
        const CIGrTextureData *data = material->textureSet->textures.data[0]->data;
        for (const UiSkinArt &art : kUiSkinArt) {
            auto it = artData.find(art.id);
            if (it == artData.end()) {
                HGrTexture t = GrTextureCreateFromFile(FileIdName(art.id).name, 48);
                CIGrTexture *reference = GrTextureResolve(HandleOf(t));
                it = artData.emplace(art.id, reference ? reference->data : nullptr).first;
                held.push_back(t);
            }
            if (it->second == data)
                return art.id;
        }
        return 0;
    }

    static inline uint32_t s_now = 0;
    static constexpr PrefSaveHooks kSaveHooks = {
        [] { return s_now; },
        [](uint32_t, float) {},
        [](uint32_t) {},
    };
    std::map<uint32_t, const CIGrTextureData *> artData;
    std::vector<HGrTexture> held;
};

// The same with the text system's state for the frames: an interactive
// context of the test's own while they live (the archive and the device are
// set up without one).
class UiSkinTextFixture : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Its clock holds a time even once an earlier test's event context
        // has made every later context an event context.
        context = PlainContextCreate(kPropInteractive);
        PropSetContext(context);
    }
    void TearDown() override {
        PropSetContext(nullptr);
        if (context)
            PropContextDestroy(context);
        UiSkinFixture::TearDown();
    }

private:
    CPropContext *context = nullptr;
};
