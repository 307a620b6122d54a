// Models drawn on a windowed software device of a given size, over an
// archive in a temporary folder, with the model module and the transform
// and light state reset around each test. Put copies a generated file
// (tests/worldgen) into the archive under its id.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

class DxModelTest : public DxTest {
protected:
    DxModelTest(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, m_width);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, m_height);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        MdlCacheResetForTest();
        ModelResetForTest();
    }
    void TearDown() override {
        ModelResetForTest();
        MdlCacheResetForTest();
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }
    void Put(uint32_t id) {
        const std::string bytes = ReadWholeFile(std::string(VdWorldgenDir()) + "/" + std::to_string(id));
        ASSERT_FALSE(bytes.empty()) << id;
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // A texture's pixels (ARGB) as the device holds them, w x h from (x, y).
    std::vector<uint32_t> TargetPixels(HGrTexture texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
        std::vector<uint32_t> out;
        DxTexture *t = DxTexFind(Dx(d), GrTexture2dResolve(texture, nullptr)->id);
        EXPECT_NE(t, nullptr);
        if (!t)
            return out;
        IDirect3DSurface8 *s = nullptr;
        EXPECT_EQ(DxTexSurface(t, 1, &s), 0u);
        if (!s)
            return out;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (uint32_t row = 0; row < h; ++row) {
            const auto *p = static_cast<const uint8_t *>(locked.pBits) + (y + row) * uint64_t(locked.Pitch) + 4 * x;
            for (uint32_t col = 0; col < w; ++col) {
                uint32_t v;
                memcpy(&v, p + 4 * col, 4);
                out.push_back(v);
            }
        }
        s->UnlockRect();
        s->Release();
        return out;
    }
    HGrDevice d = nullptr;
    TempDir dir;
    HArchive archive = nullptr;

private:
    uint32_t m_width, m_height;
};
