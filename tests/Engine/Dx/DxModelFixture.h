// Models drawn on a windowed software device of a given size, over an
// archive in a temporary folder, with the model module and the transform
// and light state reset around each test. Put copies a generated file
// (tests/worldgen) into the archive under its id.
#pragma once

#include <string>

#include "Base/files/File.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrLightInt.h"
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
    HGrDevice d = nullptr;
    TempDir dir;
    HArchive archive = nullptr;

private:
    uint32_t m_width, m_height;
};
