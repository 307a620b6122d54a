// The ground-cover clusters' built-in programs pass the shader model 1.1
// checks the software device applies to every shader it creates, and their
// material files read back as two layers over the light texture and the
// atlas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Map/ZnCoverInt.h"
#include "Platform/D3d/PlatD3dCore.h"

namespace {

TEST(MdlClusterProgram, ThePixelProgramIsValidShaderModel11) {
    uint32_t count = 0;
    const uint32_t *tokens = ZnClusterPixelProgram(&count);
    IPlatD3d::ShaderInfo info;
    std::string why;
    EXPECT_TRUE(IPlatD3d::ValidatePixelShader(reinterpret_cast<const DWORD *>(tokens), count, &info, &why)) << why;
    EXPECT_EQ(info.textureOps, 2u);
    EXPECT_EQ(info.arithmeticOps, 2u);
    EXPECT_EQ(info.tokens, count);
}

TEST(MdlClusterProgram, TheVertexProgramIsValidOnceTheBackEndTakesItsMacro) {
    uint32_t count = 0;
    const uint32_t *tokens = ZnClusterVertexProgram(&count);
    // The coordinate macro and its word are the back end's to expand.
    std::vector<DWORD> plain;
    for (uint32_t i = 0; i < count; ++i) {
        if (tokens[i] == 0xF001u) {
            ++i;
            continue;
        }
        plain.push_back(tokens[i]);
    }
    IPlatD3d::ShaderInfo info;
    std::string why;
    EXPECT_TRUE(IPlatD3d::ValidateVertexShader(plain.data(), plain.size(), 96, &info, &why)) << why;
    EXPECT_EQ(info.inputsRead, 0x1u) << "the position alone";
}

TEST(MdlClusterProgram, MaterialFilesHoldTwoLayersOverTheLightAndTheAtlas) {
    for (uint32_t translucent : {0u, 1u}) {
        for (uint32_t doubled : {0u, 1u}) {
            uint32_t size = 0;
            const uint8_t *file = ZnClusterMaterialFile(translucent, doubled, &size);
            ASSERT_EQ(size, 112u);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(file), 4), "QMAT");
            EXPECT_EQ(file[8 + 8 + 1], 2u) << "two textures";
            EXPECT_EQ(file[8 + 8 + 4] & 0x80u, translucent ? 0x80u : 0u);
            const uint8_t *grsn = file + 8 + 32 + 8;
            auto word = [&](uint32_t at) {
                return uint32_t(grsn[at] | grsn[at + 1] << 8 | grsn[at + 2] << 16 | grsn[at + 3] << 24);
            };
            ASSERT_EQ(word(0), 2u);
            const uint32_t ops = 4 + word(4);
            EXPECT_EQ(word(ops), translucent ? 6u : 0u);
            // The light texture's colour is the shadow colour and its alpha
            // the darkness: it is laid over the tufts by its alpha, with or
            // without the doubled-light flag.
            EXPECT_EQ(word(ops + 4), 6u);
            uint32_t plainSize = 0;
            const uint8_t *plain = ZnClusterMaterialFile(translucent, 0, &plainSize);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(file), size),
                      std::string(reinterpret_cast<const char *>(plain), plainSize));
        }
    }
}

}  // namespace
