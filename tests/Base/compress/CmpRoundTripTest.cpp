#include <cstring>

#include "Base/compress/CmpApi.h"
#include "CmpTestData.h"
#include "TestSupport/TestSupport.h"

namespace {

// Compresses, checks the block's shape, expands and compares.
void ExpectRoundTrip(const Bytes &source, const Bytes *reference, const std::string &what) {
    Bytes block = Compress(source, reference);
    ASSERT_LE(block.size(), source.size()) << what;
    if (block.size() != source.size()) {
        EXPECT_EQ(block.size() % 4, 0u) << what;
        EXPECT_LE(block.size() + 4, source.size()) << what;
    } else {
        EXPECT_EQ(block, source) << what << ": a stored block holds the data";
    }
    Bytes out(source.size() + 1, 0xCC);  // one guard byte past the end
    ASSERT_EQ(CmpDecompress(out.data(), static_cast<uint32_t>(source.size()), block.data(),
                            static_cast<uint32_t>(block.size()), reference ? reference->data() : nullptr,
                            reference ? static_cast<uint32_t>(reference->size()) : 0),
              1u)
        << what;
    EXPECT_EQ(out.back(), 0xCC) << what;
    out.pop_back();
    ASSERT_TRUE(out == source) << what;
}

}  // namespace

TEST(CmpRoundTrip, GeneratedDataOfEveryKind) {
    const size_t sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 64, 1000, 4095, 4096, 4097, 32767, 32768, 32769, 65536, 100000};
    for (size_t size : sizes) {
        ExpectRoundTrip(Bytes(size, 0), nullptr, "zeros " + std::to_string(size));
        ExpectRoundTrip(RandomBytes(size, 1), nullptr, "random " + std::to_string(size));
        ExpectRoundTrip(TextLike(size, 2), nullptr, "text " + std::to_string(size));
    }
}
