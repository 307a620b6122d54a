// Passes of solid texture stages over the operation table and the blend
// modes, set up by the texture stage set-up from the core's descriptions
// and drawn on the software device with the generated vertex shader of each
// pass, on the default profile and on "twotextures"; every pixel of the
// 32x32 target equals the numpy composite of the stage equations and the
// blends (make_dx9stage_ref.py writes data/dx9stage_cases.txt) within 2 per
// channel.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Dx9DevTestSupport.h"
#include "Engine/Gr/GrMat.h"
#include "TestSupport/TestPaths.h"

namespace {

// The edge of the square target. Each case in the data file lists 32 x 32 = 1024 pixels, so a
// change here needs a new data file as well.
constexpr uint32_t kSize = 32;
// The background under the first blend. The expected pixels were composited over this colour, so
// it must agree with the data file.
constexpr uint32_t kClear = 0xFF203040;

// One texture stage: the colour and alpha operations, and the ARGB colour that fills its texture.
struct VisualStage {
    uint32_t op, alphaOp, colour;
};
struct VisualPass {
    uint32_t mode;
    std::vector<VisualStage> stages;
};
struct VisualCase {
    std::string profiles;
    uint32_t factor;
    std::vector<VisualPass> passes;
    std::vector<uint32_t> expected;  // RGB, row by row from the top
    std::string text;
};

// Reads one case per line as profiles|factor|passes|pixels, for example
// dt|80FF4020|0:4.4.FF102030,7.2.80FFFFFF|... for one pass of mode 0 with two stages. A line short
// of the four fields is skipped. A file that cannot be opened gives an empty list, which the count
// check in the test turns into a failure.
std::vector<VisualCase> LoadVisualCases() {
    std::vector<VisualCase> cases;
    std::ifstream in(VdSourcePath("/tests/Engine/Dx/data/dx9stage_cases.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string profiles, factor, passes, pixels;
        if (!std::getline(fields, profiles, '|') || !std::getline(fields, factor, '|') ||
            !std::getline(fields, passes, '|') || !std::getline(fields, pixels))
            continue;
        // The factor is hexadecimal. The raw pass text is kept so that a failure can name its
        // case.
        VisualCase c{profiles, uint32_t(std::stoul(factor, nullptr, 16)), {}, {}, passes};
        std::stringstream passList(passes);
        std::string pass;
        while (std::getline(passList, pass, ';')) {
            // A pass is its blend mode in decimal, a colon, then its stages separated by commas.
            const size_t colon = pass.find(':');
            VisualPass p{uint32_t(std::stoul(pass.substr(0, colon))), {}};
            std::stringstream stageList(pass.substr(colon + 1));
            std::string stage;
            while (std::getline(stageList, stage, ',')) {
                // A stage is op.alphaOp.colour. The two operations are decimal and the colour is
                // hexadecimal, so 7.2.80FFFFFF gives 7, 2 and 0x80FFFFFF.
                const size_t a = stage.find('.'), b = stage.find('.', a + 1);
                p.stages.push_back(VisualStage{uint32_t(std::stoul(stage.substr(0, a))),
                                         uint32_t(std::stoul(stage.substr(a + 1, b - a - 1))),
                                         uint32_t(std::stoul(stage.substr(b + 1), nullptr, 16))});
            }
            c.passes.push_back(std::move(p));
        }
        std::stringstream words(pixels);
        std::string word;
        while (words >> word)
            c.expected.push_back(uint32_t(std::stoul(word, nullptr, 16)));
        cases.push_back(std::move(c));
    }
    return cases;
}

// The core's descriptions of the case drawn now: pass p as it stands, its
// stages reading the texture factor on stage 0 and the current colour after.
const VisualCase *g_case = nullptr;
// Answers the set-up's question for one pass from g_case. On entry counts[pass] is the room in
// out, on return the number of records written. A pass number past the end of the case throws from
// at().
uint32_t DescribePass(uint32_t, uint32_t pass, uint32_t *counts, void *out, uint32_t *flags, uint32_t *last) {
    const VisualPass &p = g_case->passes.at(pass);
    // One record more than there are stages, because the blend mode travels in a record of its
    // own.
    const uint32_t n = uint32_t(p.stages.size()) + 1;
    if (counts[pass] < n)
        return 0;  // the case is made for devices with room for it
    auto *records = static_cast<GrStageRecord *>(out);
    // Texture ids run on through the passes in the order in which Draw makes the textures. With
    // two stages in pass 0 and three in pass 1, pass 1 gets ids 2, 3 and 4.
    uint32_t texture = 0;
    for (uint32_t q = 0; q < pass; ++q)
        texture += uint32_t(g_case->passes[q].stages.size());
    for (uint32_t k = 0; k + 1 < n; ++k) {
        const VisualStage &s = p.stages[k];
        const uint32_t second = k == 0 ? 0x100 | 0x200 : 0;  // texture factor, else current
        records[k] = GrStageRecord{0x1 | 0x2 | second, s.op, s.alphaOp, 0, texture + k, 0, 0xFFFFFFFFu,
                                   0xFFFFFFFFu, 0xFFFFFFFFu};
    }
    // The closing record names no texture and holds the blend mode in the field where a stage
    // record holds its colour operation.
    records[n - 1] = GrStageRecord{0x7FFFFFFF, p.mode, kGrOpNone, 0, kGrNoSlot, kGrNoTexArray, 0x7FFFFFFF,
                                   0xFFFFFFFFu, 0xFFFFFFFFu};
    counts[pass] = n;
    *flags = 0;  // cull none
    *last = pass + 1 == g_case->passes.size();
    return 1;
}
// Takes the place of the core's idCreated, since the ids used here are made up and the core has no
// objects for them.
void IgnoreHeld(uint32_t, uint32_t, uint32_t) {}

// The layout must match kFvf: three position floats, then one pair of texture coordinates. Its
// size is also the stride given to the draw call.
struct Vertex {
    float x, y, z;
    float u, v;
};
constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_TEX1;

class Dx9StageVisual : public Dx9DevTest, public testing::WithParamInterface<const char *> {
  protected:
    // The size is set before the settings are applied, so that the device is created with a 32x32
    // target. The callbacks are saved before three of them are replaced.
    void SetUp() override {
        Open(GetParam());
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kSize);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kSize);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        x = X(d);
        ASSERT_TRUE(x && x->d3dDevice);
        saved = Dx9Global().callbacks;
        Dx9Global().callbacks.getMaterialPass = &DescribePass;
        // The stand-in's program ids are none of the core's: none carries shaders.
        Dx9Global().callbacks.isMaterialFileBased = [](uint32_t) -> uint32_t { return 0; };
        Dx9Global().callbacks.idCreated = &IgnoreHeld;
    }
    // The core's callbacks go back before the base class tears down, so that closing the device
    // reaches the core again. g_case would otherwise point into a case list that the test has
    // already destroyed.
    void TearDown() override {
        Dx9Global().callbacks = saved;
        g_case = nullptr;
        Dx9DevTest::TearDown();
    }

    // Makes a 4x4 texture of one level with the same colour in every texel, so neither filtering
    // nor the exact texture coordinates can change the result. The caller owns the returned
    // reference.
    IDirect3DTexture9 *SolidTexture(uint32_t argb) {
        IDirect3DTexture9 *t = nullptr;
        EXPECT_EQ(x->d3dDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Filled row by row, because the pitch may be larger than the 16 bytes of a row.
        for (uint32_t y = 0; y < 4; ++y)
            std::fill_n(reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.pBits) + y * locked.Pitch), 4,
                        argb);
        t->UnlockRect(0);
        return t;
    }

    // Draws every pass of the case as a quad over the whole target.
    std::vector<uint32_t> Draw(const VisualCase &c, uint32_t programId) {
        // Must be set before the first Dx9SetupPass, which reaches DescribePass and through it
        // this pointer.
        g_case = &c;
        IDirect3DDevice9 *dev = x->d3dDevice;
        // The index in this list is the texture id that DescribePass hands out, so both must walk
        // passes and stages in the same order.
        std::vector<IDirect3DTexture9 *> textures;
        for (const VisualPass &p : c.passes)
            for (const VisualStage &s : p.stages)
                textures.push_back(SolidTexture(s.colour));
        EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
        EXPECT_EQ(Dx9DeviceBeginScene(x), kDdiOk);
        EXPECT_EQ(dev->SetRenderState(D3DRS_TEXTUREFACTOR, c.factor), D3D_OK);
        // With the identity transform these positions are already clip coordinates, and the
        // strip's two triangles cover the whole target.
        const Vertex quad[4] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (uint32_t pass = 0; pass < c.passes.size(); ++pass) {
            Dx9PassOutputs out{};
            if (!Dx9SetupPass(x, programId, pass, &out)) {
                ADD_FAILURE() << "pass " << pass << " was not set up";
                break;
            }
            EXPECT_EQ(out.stageCount, c.passes[pass].stages.size());
            EXPECT_EQ(out.last, pass + 1 == c.passes.size());
            // Binds what the set-up reported and not what the case lists, so a wrong id shows up
            // as wrong pixels or throws from at().
            for (uint32_t k = 0; k < out.stageCount; ++k)
                dev->SetTexture(k, textures.at(out.textureIds[k]));
            // Each entry packs a register count in the high 16 bits and the first register in the
            // low 16. 0x00040008 would mean four registers from register 8, and 0xFFFFFFFF means
            // that the shader does not use the constant.
            uint32_t map[kDx9ConstBuiltInCount];
            Dx9SelectVertexShader(x, programId, 0, pass, kFvf, 0, 0, nullptr, 0, map);
            const uint32_t transform = map[kDx9ConstWorldViewProj];
            EXPECT_EQ(transform >> 16, 4u) << "the shader reads its transform from four registers";
            if (transform != 0xFFFFFFFFu)
                dev->SetVertexShaderConstantF(transform & 0xFFFF, identity, 4);
            EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
            // Unbound after each pass, so that a following pass with fewer stages does not inherit
            // a texture.
            for (uint32_t k = 0; k < out.stageCount; ++k)
                dev->SetTexture(k, nullptr);
        }
        // The fill makes a read back that wrote nothing easy to recognise in the failure message.
        std::vector<uint32_t> pixels(kSize * kSize, 0xDEADBEEF);
        DdiCmdReadBack r{};
        r.convert = &GrDeviceReadBackConvert;
        r.width = kSize;
        r.height = kSize;
        r.pixels = pixels.data();
        EXPECT_EQ(Send(x, r, DDI_CMD_READ_BACK), kDdiOk);
        for (IDirect3DTexture9 *t : textures)
            t->Release();
        return pixels;
    }

    HGrDevice d = nullptr;
    Dx9Device *x = nullptr;
    DdiCallbacks saved{};
};

TEST_P(Dx9StageVisual, EveryPassEqualsTheCompositeOfItsStageAndBlendEquations) {
    const std::vector<VisualCase> cases = LoadVisualCases();
    ASSERT_EQ(cases.size(), 10u) << "data/dx9stage_cases.txt";
    // The letter looked for in a case's profiles field: d for the default profile, t for
    // twotextures.
    const char profile = std::string(GetParam()) == "default" ? 'd' : 't';
    uint32_t programId = 1, drawn = 0;
    for (const VisualCase &c : cases) {
        if (c.profiles.find(profile) == std::string::npos)
            continue;
        SCOPED_TRACE(c.text);
        ASSERT_EQ(c.expected.size(), size_t(kSize * kSize));
        // Each case gets a program id of its own, because pass 0 of one case differs from pass 0
        // of the next.
        const std::vector<uint32_t> p = Draw(c, programId++);
        ++drawn;
        uint32_t worst = 0, bad = 0, first = 0;
        for (uint32_t i = 0; i < kSize * kSize; ++i) {
            uint32_t diff = 0;
            // Shifts 0, 8 and 16 compare blue, green and red; alpha is left out. Got 204080
            // against wanted 224183 differs by 2, 1 and 3, so diff is 3 and the pixel counts as
            // bad.
            for (int shift = 0; shift <= 16; shift += 8)
                diff = std::max(diff, uint32_t(std::abs(int((p[i] >> shift) & 0xFF) -
                                                         int((c.expected[i] >> shift) & 0xFF))));
            worst = std::max(worst, diff);
            // The count rises only for pixels beyond the tolerance, and the first of them is kept
            // for the message. Index 70 is reported as (6, 2).
            if (diff > 2 && bad++ == 0)
                first = i;
        }
        EXPECT_EQ(bad, 0u) << "worst difference " << worst << "; first at (" << first % kSize << ", "
                           << first / kSize << "): got " << std::hex << p[first] << " want " << c.expected[first];
    }
    // Keeps the profile filter from quietly skipping cases: at most one of the ten may be left out
    // on a profile.
    EXPECT_GE(drawn, 9u);
}

INSTANTIATE_TEST_SUITE_P(Profiles, Dx9StageVisual, testing::Values("default", "twotextures"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "default" ? "Default" : "TwoTextures";
                         });

}  // namespace
