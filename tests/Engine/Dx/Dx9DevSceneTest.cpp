// The pixels of the Direct3D 9 device on the software device (layer 1): a
// viewport too large for the device (its placement runs over both back ends
// in DxSceneTest.cpp), read back of the display formats against a model
// written in python, the multisampled read back, the copy of the back
// buffer into a texture, render targets (their depth surfaces run over both
// back ends in DxSceneTest.cpp), and the read back of a display format
// outside the eight.
#include <cstring>

#include "Base/rtl/Log.h"
#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/DxBothFaces.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

// What the read back hands to the core's callback.
struct Handed {
    uint32_t calls = 0;
    bool pixels = false;
    uint32_t format = 99;
    uint32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> bytes;
};
Handed *g_handed = nullptr;
void Capture(void *, uint32_t, const DdiReadBackSize *, const void *source, uint32_t sourceFormat,
             const DdiReadBackSize *sourceSize, uint32_t sourcePitch) {
    Handed &h = *g_handed;
    ++h.calls;
    h.pixels = source != nullptr;
    h.format = sourceFormat;
    h.width = sourceSize->width;
    h.height = sourceSize->height;
    h.pitch = sourcePitch;
    if (source)
        h.bytes.assign(static_cast<const uint8_t *>(source),
                       static_cast<const uint8_t *>(source) + size_t(sourcePitch) * sourceSize->height);
}

struct ColourVertex {
    float x, y, z, rhw;
    uint32_t colour;
};
struct TexVertex {
    float x, y, z, rhw;
    float u, v;
};
constexpr DWORD kFvfColour = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kFvfTex = D3DFVF_XYZRHW | D3DFVF_TEX1;

class Dx9DevScene : public Dx9DevTest {
  protected:
    void TearDown() override {
        for (HGrTexture t : textures)
            HandleClose(HandleOf(t));
        textures.clear();
        g_handed = nullptr;
        Dx9DevTest::TearDown();
    }
    // The raw pixels, format and pitch the read back hands over.
    static Handed ReadRaw(Dx9Device *x, DdiResult *result) {
        Handed h;
        g_handed = &h;
        DdiCmdReadBack c{};
        c.convert = &Capture;
        *result = Send(x, c, DDI_CMD_READ_BACK);
        return h;
    }
    // The picture as 0xAARRGGBB through the core's conversion.
    static std::vector<uint32_t> ReadBack(Dx9Device *x, uint32_t width, uint32_t height, DdiResult *result = nullptr) {
        return DxReadBack<Dx9Face>(x, width, height, result);
    }
    uint32_t TargetTexture(ImgSize size) { return DxTargetTexture(textures, size); }
    static DdiResult Target(Dx9Device *x, uint32_t id, uint32_t withDepth) {
        DdiCmdSetRenderTarget c{};
        c.textureId = id;
        c.withDepth = withDepth;
        return Send(x, c, DDI_CMD_SET_RENDER_TARGET);
    }
    // Four horizontal bands of the colours, top first, each cleared through
    // the viewport.
    static void Bands(Dx9Device *x, const uint32_t colours[4]) {
        for (int i = 0; i < 4; ++i) {
            // The core's {left, bottom, right, top} by position.
            ASSERT_EQ(Viewport(x, 0, 1.0f - 0.25f * float(i + 1), 1, 1.0f - 0.25f * float(i)), kDdiOk);
            ASSERT_EQ(Clear(x, 1, colours[i]), kDdiOk);
        }
        ASSERT_EQ(Viewport(x, 0, 0, 1, 1), kDdiOk);
    }
    // A triangle of three colours over a grey background.
    static void Scene(Dx9Device *x) {
        ASSERT_EQ(Clear(x, 3, 0xFF404040u), kDdiOk);
        IDirect3DDevice9 *d = x->d3dDevice;
        const ColourVertex tri[3] = {{10.5f, 5.25f, 0.5f, 1, 0xFFFF0000u},
                                     {60.75f, 30.5f, 0.5f, 1, 0xFF00FF00u},
                                     {20.25f, 58.0f, 0.5f, 1, 0xFF0000FFu}};
        ASSERT_EQ(d->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
        ASSERT_EQ(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(d->SetFVF(kFvfColour), D3D_OK);
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof tri[0]), D3D_OK);
    }

    std::vector<HGrTexture> textures;
};

TEST_F(Dx9DevScene, AViewportOfASizeBeyondASignedWordIsLoggedThenAsserted) {
    // The upper half and the rounding run over both back ends in
    // DxSceneTest.cpp.
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    LogCapture log;
    x->backBufferDesc.Width = 0x80000000u;
    EXPECT_ASSERTS(Dx9DeviceApplyViewport(x));
    x->backBufferDesc.Width = 320;
    EXPECT_NE(log.Take().find("rt 0xffffffff, width 2147483648, height 240, bb width 2147483648, bb height 240"),
              std::string::npos);
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
}

TEST_F(Dx9DevScene, ReadBackHandsTheCoreTheDisplaysPixels) {
    // Model: tests/Engine/Dx/make_dx9dev_readback_ref.py.
    struct Ref {
        uint32_t colour;
        uint32_t x8r8g8b8;
        uint16_t r5g6b5;
    } refs[4] = {{0xFF123456u, 0xFF123456u, 0x11AA},
                 {0x80FF8001u, 0xFFFF8001u, 0xFC00},
                 {0xFF0F1F2Fu, 0xFF0F1F2Fu, 0x08E5},
                 {0x00FEFDFCu, 0xFFFEFDFCu, 0xFFFF}};
    const uint32_t colours[4] = {refs[0].colour, refs[1].colour, refs[2].colour, refs[3].colour};

    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    ASSERT_EQ(x->displayMode.Format, D3DFMT_X8R8G8B8);
    Bands(x, colours);
    DdiResult result = 99;
    Handed h = ReadRaw(x, &result);
    EXPECT_EQ(result, kDdiOk);
    ASSERT_TRUE(h.pixels);
    EXPECT_EQ(h.format, uint32_t(kImgFmtArgb8888));
    EXPECT_EQ(h.width, 320u);
    EXPECT_EQ(h.height, 240u);
    ASSERT_GE(h.pitch, 320u * 4);
    for (int band = 0; band < 4; ++band) {
        for (uint32_t row : {uint32_t(band * 60), uint32_t(band * 60 + 59)}) {
            uint32_t word;
            memcpy(&word, &h.bytes[size_t(row) * h.pitch + 4 * 77], 4);
            EXPECT_EQ(word, refs[band].x8r8g8b8) << "row " << row;
        }
    }
    EXPECT_TRUE(x->resolveSurface) << "kept for the next read back";
    IDirect3DSurface9 *kept = x->resolveSurface;
    ReadRaw(x, &result);
    EXPECT_EQ(x->resolveSurface, kept);

    // Full screen at 16 bits: an R5G6B5 display.
    GrDeviceSetMode(d, kGrModeFullScreen);
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamColorDepth, 16);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    ASSERT_EQ(x->displayMode.Format, D3DFMT_R5G6B5);
    Bands(x, colours);
    h = ReadRaw(x, &result);
    EXPECT_EQ(result, kDdiOk);
    ASSERT_TRUE(h.pixels);
    EXPECT_EQ(h.format, uint32_t(kImgFmtRgb565));
    EXPECT_EQ(h.width, x->backBufferDesc.Width);
    const uint32_t quarter = h.height / 4;
    for (int band = 0; band < 4; ++band) {
        const uint32_t row = uint32_t(band) * quarter + quarter / 2;
        uint16_t word;
        memcpy(&word, &h.bytes[size_t(row) * h.pitch + 2 * 9], 2);
        EXPECT_EQ(word, refs[band].r5g6b5) << "band " << band;
    }
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
}

TEST_F(Dx9DevScene, ReadBackOfADisplayFormatOutsideTheEightIsUnavailable) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    ASSERT_EQ(Clear(x, 1, 0xFF00FF00u), kDdiOk);
    const D3DFORMAT real = x->displayMode.Format;
    x->displayMode.Format = D3DFMT_A8;  // no image format
    DdiResult result = 99;
    const Handed h = ReadRaw(x, &result);
    x->displayMode.Format = real;
    EXPECT_EQ(result, kDdiUnavailable);
    EXPECT_EQ(h.calls, 1u) << "the callback still hears of the read back";
    EXPECT_FALSE(h.pixels);
    EXPECT_EQ(h.pitch, 0u);
    EXPECT_EQ(h.format, kDxNoImageFormat);
    EXPECT_EQ(x->inScene, 0u) << "the scene was closed first";
    // The entry turns a last record's 7 into nothing else.
    EXPECT_EQ(Dx9DdiEntry(x->deviceId, 0, nullptr), kDdiOk);
}

TEST_F(Dx9DevScene, MultisampledReadBackEqualsTheSingleSamplePicture) {
    HGrDevice single = Make(kGrModeWindowed, false);
    GrDeviceSetModeParam(single, kGrModeWindowed, kGrParamWidth, 64);
    GrDeviceSetModeParam(single, kGrModeWindowed, kGrParamHeight, 64);
    ASSERT_EQ(GrDeviceApplySettings(single), 1u);
    Scene(X(single));
    const std::vector<uint32_t> expected = ReadBack(X(single), 64, 64);
    ASSERT_NE(expected[30 * 64 + 30], 0xFF404040u) << "the triangle was drawn";
    Close(single);
    DrainQuit();

    Open("msaa");
    HGrDevice d = Make(kGrModeWindowed, false);
    Dx9Device *x = X(d);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 64);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 64);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamMultiSample, 1);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    ASSERT_NE(x->msType, 0u);
    Scene(x);
    PlatD3dRecordStart();
    DdiResult result = 99;
    const std::vector<uint32_t> got = ReadBack(x, 64, 64, &result);
    PlatD3dRecordStop();
    EXPECT_EQ(result, kDdiOk);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(Calls("StretchRect").size(), 1u) << "resolved through a plain target";
    EXPECT_EQ(Calls("CreateRenderTarget").size(), 1u);

    // The resolving target refused twice: the log line, and the back buffer
    // is read instead (this device keeps one sample, so the picture holds).
    LogCapture log;
    PlatD3dInject("CreateRenderTarget", 0, D3DERR_OUTOFVIDEOMEMORY);
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    Handed h = ReadRaw(x, &result);
    PlatD3dRecordStop();
    PlatD3dInjectClear();
    EXPECT_EQ(Calls("CreateRenderTarget").size(), 2u);
    EXPECT_EQ(Calls("EvictManagedResources").size(), 1u) << "between the two tries";
    EXPECT_TRUE(Calls("StretchRect").empty());
    std::string lines = log.Take();
    EXPECT_NE(lines.find("Unable to create temp resolving surface for anti-aliased back buffer. (64, 64) 22 0x8876017c"),
              std::string::npos)
        << lines;
    EXPECT_EQ(result, kDdiOk);
    ASSERT_TRUE(h.pixels);
    uint32_t word;
    memcpy(&word, &h.bytes[size_t(30) * h.pitch + 4 * 30], 4);
    EXPECT_EQ(word, expected[30 * 64 + 30]);
    // The copy into it refused: its own line, the back buffer read instead.
    PlatD3dInject("StretchRect", 1, D3DERR_INVALIDCALL);
    h = ReadRaw(x, &result);
    PlatD3dInjectClear();
    lines = log.Take();
    EXPECT_NE(lines.find("StretchRect to resolve surface failed. (64, 64) 22 0x8876086c"), std::string::npos)
        << lines;
    EXPECT_EQ(result, kDdiOk);
    EXPECT_TRUE(h.pixels);
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
}

TEST_F(Dx9DevScene, CopiedBackBufferEqualsTheTextureSampledAtTexelCentres) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    IDirect3DDevice9 *dev = x->d3dDevice;
    Scene(x);
    const uint32_t bands[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    ASSERT_EQ(Viewport(x, 0.5f, 0, 1, 1), kDdiOk);  // the right half in bands
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Viewport(x, 0.5f, 1.0f - 0.25f * float(i + 1), 1, 1.0f - 0.25f * float(i)), kDdiOk);
        ASSERT_EQ(Clear(x, 1, bands[i]), kDdiOk);
    }
    ASSERT_EQ(Viewport(x, 0, 0, 1, 1), kDdiOk);
    const std::vector<uint32_t> before = ReadBack(x, 320, 240);

    const uint32_t other = TargetTexture({256, 256});
    DdiCmdCopy c{};
    c.textureId = other;
    EXPECT_EQ(Send(x, c, DDI_CMD_COPY), kDdiUnavailable) << "sizes differ";
    const uint32_t same = TargetTexture({320, 240});
    c.textureId = same;
    ASSERT_EQ(Send(x, c, DDI_CMD_COPY), kDdiOk);

    // Draw the texture over the whole back buffer with texels on pixel
    // centres and nearest sampling.
    ASSERT_EQ(Clear(x, 3, 0xFF000000u), kDdiOk);  // depth too: the triangle's would hide the quad
    Dx9TextureBindStages(x, 1, &same, 0.0f);
    ASSERT_EQ(dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
    ASSERT_EQ(dev->SetFVF(kFvfTex), D3D_OK);
    const TexVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                               {319.5f, -0.5f, 0.5f, 1, 1, 0},
                               {-0.5f, 239.5f, 0.5f, 1, 0, 1},
                               {319.5f, 239.5f, 0.5f, 1, 1, 1}};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    Dx9TextureUnbindAll(x);
    const std::vector<uint32_t> after = ReadBack(x, 320, 240);
    size_t differing = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differing += (after[i] & 0xFFFFFF) != (before[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
}

TEST_F(Dx9DevScene, ADriverErrorAtTheTargetsBindingMarksTheDeviceAndTheBackBufferComesBackWhole) {
    // Which depth surface a target takes runs over both back ends in
    // DxSceneTest.cpp.
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    const uint32_t small = TargetTexture({128, 128});
    // A driver's internal error at the binding: 3 and the driver-error flag.
    PlatD3dInject("SetRenderTarget", 1, D3DERR_DRIVERINTERNALERROR);
    DdiCmdSetRenderTarget c{};
    c.textureId = small;
    c.withDepth = 1;
    EXPECT_EQ(Dx9DevSetRenderTarget(x, &c), kDdiDriverError);
    EXPECT_EQ(x->driverError, 1u);
    PlatD3dInjectClear();
    // The back buffer again: its depth and the viewport of its size.
    ASSERT_EQ(Target(x, kDx9None, 1), kDdiOk);
    EXPECT_EQ(x->targetWithoutDepth, 0u);
    EXPECT_EQ(x->renderTargetId, kDx9None);
    IDirect3DSurface9 *depth = nullptr;
    x->d3dDevice->GetDepthStencilSurface(&depth);
    EXPECT_EQ(depth, x->depthSurface);
    ComRelease(depth);
    D3DVIEWPORT9 vp{};
    x->d3dDevice->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 320u);
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
}

TEST_F(Dx9DevScene, ReadBackOfATargetTextureGoesThroughItsCopy) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    const uint32_t target = TargetTexture({64, 32});
    ASSERT_EQ(Target(x, target, 0), kDdiOk);
    ASSERT_EQ(Clear(x, 1, 0xFF336699u), kDdiOk);
    DdiResult result = 99;
    const std::vector<uint32_t> pixels = ReadBack(x, 64, 32, &result);
    EXPECT_EQ(result, kDdiOk);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(pixels[31 * 64 + 63] & 0xFFFFFF, 0x336699u);
    ASSERT_EQ(Target(x, kDx9None, 1), kDdiOk);
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
}

TEST_F(Dx9DevScene, LossAndResetBringTheTargetTexturesBack) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    const uint32_t target = TargetTexture({64, 64});
    ASSERT_EQ(Target(x, target, 1), kDdiOk);
    ASSERT_EQ(Clear(x, 3, 0xFF112233u), kDdiOk);
    ASSERT_EQ(Target(x, kDx9None, 1), kDdiOk);
    ASSERT_TRUE(target < x->textures.count && x->textures.data[target]);
    ASSERT_TRUE(x->textures.data[target]->texture);
    PlatD3dLoseDevice9(x->d3dDevice, 1);
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
    ASSERT_EQ(x->lost, 1u);
    // The next scene start resets: the default-pool target is made again.
    ASSERT_EQ(Clear(x, 1, 0xFF000000u), kDdiOk);
    EXPECT_EQ(x->lost, 0u);
    ASSERT_TRUE(target < x->textures.count && x->textures.data[target]);
    EXPECT_TRUE(x->textures.data[target]->texture) << "restored after the reset";
    ASSERT_EQ(Target(x, target, 1), kDdiOk);
    ASSERT_EQ(Clear(x, 1, 0xFF445566u), kDdiOk);
    DdiResult result = 99;
    const std::vector<uint32_t> pixels = ReadBack(x, 64, 64, &result);
    EXPECT_EQ(result, kDdiOk);
    EXPECT_EQ(pixels[63 * 64 + 63] & 0xFFFFFF, 0x445566u);
    ASSERT_EQ(Target(x, kDx9None, 1), kDdiOk);
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
}

}  // namespace
