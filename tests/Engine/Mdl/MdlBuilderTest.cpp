// The program builder over the device's capability word on the Direct3D 8
// back end: which builder each stage list takes, and that every material it
// gives (the built-in program, the built-in descriptions in both variants,
// the fixed-function layers, the translucent builders) prepares on the
// device.
#include <gtest/gtest.h>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"

namespace {

// Which builder made a material, as found by Build; kNone means that it returned no material.
enum Kind { kNone, kProgram, kDescription, kLayers };

// Runs on a windowed Direct3D device whose capability word each case overrides. Model state is
// reset before and after a test because the tests change the material variant, which is not part
// of the device.
class MdlBuilder : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        ModelResetForTest();
    }
    // The variant goes back to 0 for later tests, and the model state is released while the device
    // still exists.
    void TearDown() override {
        ModelSetMaterialVariant(0);
        ModelResetForTest();
        DxTest::TearDown();
    }
    Kind Build(uint32_t caps, uint32_t n, const uint32_t *ops, uint32_t sortOrder, bool translucent) {
        // Replaces the capability word so that one machine can go through every path; reading it
        // back makes sure the override took effect.
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, caps);
        EXPECT_EQ(GrDeviceGetParam(d, kGrParamCaps), caps);
        // The arrays always have room for three stages; n says how many of them count.
        HGrTexture textures[3] = {MdlBuiltinTexture(kMdlTexGrey160), MdlBuiltinTexture(kMdlTexRed),
                                  MdlBuiltinTexture(kMdlTexGreen)};
        uint32_t flags[3] = {0x22, 0, 0};
        const int32_t slots[3] = {0, 0, 0}, values[3] = {-1, -1, -1};
        HGrMaterial m = MdlProgramBuild(n, textures, ops, flags, slots, values, 0, sortOrder, nullptr, translucent);
        // No builder accepted the stages. This is an expected outcome for some rows, so it is not
        // a failure here.
        if (!m)
            return kNone;
        EXPECT_EQ(GrDevicePrepareMaterial(d, m), 1u) << "caps " << std::hex << caps;
        const CGrMaterial *g = GrMaterialResolve(m);
        // File-based is tested first and wins over the program flag; whatever is neither counts as
        // layers. The kind is read before the handle is closed, since g belongs to the material.
        const Kind kind = g->impl->IsFileBased() ? kDescription
                          : (g->impl->implFlags & kGrImplProgram) ? kProgram
                                                                  : kLayers;
        HandleClose(HandleOf(m));
        return kind;
    }
    HGrDevice d = nullptr;
};

TEST_F(MdlBuilder, EachCapabilityWordTakesItsBuilderAndEveryMaterialPrepares) {
    const uint32_t two[2] = {0, 13}, three[3] = {0, 13, 14}, threeOther[3] = {0, 13, 13};
    // 0x200 matters only together with 0x8000, where two stages get the program and three get
    // nothing. With 0x8000 alone descriptions are used, and three stages need both variant 1 and
    // the operations 0, 13, 14. Without 0x8000 everything becomes layers.
    const struct {
        uint32_t caps, n;
        const uint32_t *ops;
        uint32_t sort;
        bool translucent;
        uint32_t variant;
        Kind kind;
    } rows[] = {
        {0x8000 | 0x200, 2, two, 2, false, 0, kProgram},
        {0x8000 | 0x200, 2, two, 15, true, 0, kProgram},
        {0x8000 | 0x200, 3, three, 2, false, 0, kNone},
        {0x8000, 2, two, 2, false, 0, kDescription},
        {0x8000, 2, two, 2, false, 1, kDescription},
        {0x8000, 2, two, 15, true, 0, kDescription},
        {0x8000, 2, two, 11, false, 1, kDescription},
        {0x8000, 3, three, 2, false, 1, kDescription},
        {0x8000, 3, three, 2, false, 0, kNone},
        {0x8000, 3, threeOther, 2, false, 1, kNone},
        {0, 2, two, 2, false, 0, kLayers},
        {0, 3, three, 2, false, 0, kLayers},
        {0x200, 2, two, 2, false, 0, kLayers},
    };
    for (const auto &row : rows) {
        // Set before Build, since the variant decides whether a three-stage list finds a
        // description.
        ModelSetMaterialVariant(row.variant);
        EXPECT_EQ(Build(row.caps, row.n, row.ops, row.sort, row.translucent), row.kind)
            << "caps " << std::hex << row.caps << std::dec << ", " << row.n << " stages, sort " << row.sort
            << ", variant " << row.variant;
    }
}

TEST_F(MdlBuilder, TheWhiteMaterialAndTheDescriptionsPrepare) {
    EXPECT_EQ(GrDevicePrepareMaterial(d, MdlWhiteMaterial()), 1u);
    for (uint32_t which = 0; which < kMdlDescriptionCount; ++which) {
        for (uint32_t variant = 0; variant < 2; ++variant) {
            ModelSetMaterialVariant(variant);
            HGrTexture textures[3] = {MdlBuiltinTexture(kMdlTexWhite), MdlBuiltinTexture(kMdlTexShade),
                                      MdlBuiltinTexture(kMdlTexBlueGlass)};
            // Only kMdlDescriptionThree takes three textures; the others use the first two of the
            // array.
            HGrMaterial m = MdlBuiltinDescriptionMaterial(which, which == kMdlDescriptionThree ? 3 : 2, textures, 0);
            ASSERT_TRUE(m);
            // Checked apart from preparing, so that a description that did not load can be told
            // from one the device refuses.
            EXPECT_TRUE(GrMaterialResolve(m)->valid) << which << "/" << variant;
            EXPECT_EQ(GrDevicePrepareMaterial(d, m), 1u) << which << "/" << variant;
            HandleClose(HandleOf(m));
        }
    }
}

}  // namespace
