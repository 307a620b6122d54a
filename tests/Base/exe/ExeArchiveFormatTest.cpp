/*
 * Opens a prebuilt archive image through a simulated file, read-only, and checks its streams, a
 * linked id, an id range and the sequence number against fixed values.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveSim.h"
#include "Base/exe/ExeApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

using namespace archive_sim;

TEST(ArchiveFormat, AnIndependentlyWrittenArchiveReadsAsWritten) {
    // three_files.bin comes from fuzz/make_archive_seeds.py.
    Bytes image = ReadFileBytes(std::string(VdSourceDir()) + "/fuzz/corpus/Archive/three_files.bin");
    ASSERT_FALSE(image.empty());
    SimFile file(image);
    ArchiveStorage s = file.Storage(false);
    // With create false, an image that can't be read as an archive gives null here instead of a
    // new, empty archive.
    ExeArchive *a = ExeArchiveOpen(image.size(), false, nullptr, &s, &file);
    ASSERT_NE(a, nullptr);
    file.archive = a;
    Content got;
    std::string why;
    ASSERT_TRUE(ReadAll(a, &file, 8, 7, &got, &why)) << why;
    Bytes alpha;
    for (int i = 0; i < 40; ++i)
        alpha.insert(alpha.end(), {'a', 'l', 'p', 'h', 'a'});
    EXPECT_EQ(got[1][0], alpha);
    EXPECT_EQ(got[2][1], (Bytes{'b', '1'}));
    // count comes first because operator[] would insert an empty entry for a missing stream and
    // the check would pass.
    EXPECT_TRUE(got[2].count(7) && got[2][7].empty());
    EXPECT_EQ(got[5], got[2]);  // linked
    uint32_t lo, hi;
    EXPECT_TRUE(ExeArchiveIdRange(a, 5, &lo, &hi));
    EXPECT_EQ(lo, 2u);
    EXPECT_EQ(hi, 5u);
    EXPECT_NE(ExeArchiveFindStream(a, 65281, 0), 0u);
    EXPECT_EQ(ExeArchiveSequence(a), 7u);
    ExeArchiveClose(a);
}
