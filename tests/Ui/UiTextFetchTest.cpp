// The front end's text string files: a text whose file the archive lacks
// asks the content downloader for that file, once, as urgent.
#include <vector>

#include "Base/files/File.h"
#include "Const/ConstApi.h"
#include "Net/download/DnApi.h"
#include "Net/download/DnInt.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"
#include "Text/textint.h"
#include "Ui/UiInt.h"

namespace {

struct UiFetchBatch {
    std::vector<uint32_t> ids;
    uint32_t flags;
    bool operator==(const UiFetchBatch &) const = default;
};
std::vector<UiFetchBatch> g_uiFetched;

uint32_t UiFetchQueue(const uint32_t *ids, uint32_t count, uint32_t flags) {
    g_uiFetched.push_back({std::vector<uint32_t>(ids, ids + count), flags});
    return uint32_t(g_uiFetched.size());
}

void UiFetchIgnore(void *, const char16_t *) {}

}  // namespace

TEST(UiTextFiles, AMissingOneIsQueuedWithTheDownloaderOnceAsUrgent) {
    PlainContextScope context;
    TextSetFileIoForTest(&kTextNeverArrivesForTest);
    g_uiFetched.clear();
    DnSeams seams = DnDefaultSeams();
    seams.fcQueueFiles = UiFetchQueue;
    DnSetSeamsForTest(&seams);
    DnQueueResetForTest();

    UiTextBegin();
    TextSetLanguage(2);
    // Two texts of the fourth file of language 2, one of its fifth.
    TextDecodeRequest(TextEncodeId(3 * 1024 + 5), UiFetchIgnore, nullptr);
    TextDecodeRequest(TextEncodeId(3 * 1024 + 900), UiFetchIgnore, nullptr);
    TextDecodeRequest(TextEncodeId(4 * 1024), UiFetchIgnore, nullptr);
    TextPump(32);

    const FileName *files = ConstTextGetLanguageFiles(2);
    const uint32_t fourth = FileIdFromName(files[3]), fifth = FileIdFromName(files[4]);
    ASSERT_NE(fourth, 0u);
    ASSERT_NE(fifth, 0u);
    // The file cache client's priority class 2 is the downloader's urgent.
    EXPECT_EQ(g_uiFetched, (std::vector<UiFetchBatch>{{{fourth}, 2}, {{fifth}, 2}}));

    DnQueueResetForTest();
    DnSetSeamsForTest(nullptr);
    TextSetFileIoForTest(nullptr);
}
