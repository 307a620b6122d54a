// Generated art for the shared controls' tests: a texture of the caller's
// pixels (or one colour) written into the test archive under a file id.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/files/File.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

inline void GmCtlPutArt(uint32_t id, uint32_t width, uint32_t height, const std::vector<uint32_t> &argb) {
    ASSERT_EQ(argb.size(), size_t(width) * height);
    const uint8_t *level = reinterpret_cast<const uint8_t *>(argb.data());
    CArray<uint8_t> bytes;
    ASSERT_EQ(ImgFileWriteMemory(u"art.dds", &level, nullptr, kImgFmtArgb8888, ImgSize{width, height}, 1, &bytes), 1);
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
    ASSERT_NE(file, nullptr) << id;
    EXPECT_TRUE(FileWrite(file, bytes.data, bytes.count));
    HandleClose(HandleOf(file));
}

inline void GmCtlPutSolidArt(uint32_t id, uint32_t color, uint32_t side = 32) {
    GmCtlPutArt(id, side, side, std::vector<uint32_t>(size_t(side) * side, color));
}
