// Text string files: queueing, polling, loading whole blocks, eviction and
// the decode requests they serve. The blocks come from
// make_text_fixtures.py.
#include "TextTestSupport.h"

#include <string>

namespace {

constexpr uint32_t kFile0 = 5000;  // archive ids of the fixture files
constexpr uint32_t kFile1 = 5001;

// The entries of row point into file0 and file1 of the same object, so a copied Names would still
// refer to the arrays of its source.
struct Names {
    char16_t file0[3];
    char16_t file1[3];
    FileName row[2];
    Names() {
        FileIdToName(kFile0, file0);
        FileIdToName(kFile1, file1);
        row[0] = file0;
        row[1] = file1;
    }
};

std::vector<uint32_t> g_fetched;
void Fetch(uint32_t fileId) {
    g_fetched.push_back(fileId);
}

struct Delivery {
    std::vector<std::u16string> texts;
};

// Builds a std::u16string from the text, so the expectations hold no pointer into the decoder's
// buffers. The order of texts is the order of the callbacks.
void Deliver(void *param, const char16_t *text) {
    static_cast<Delivery *>(param)->texts.emplace_back(text);
}

uint32_t EntryCount() {
    uint32_t count = 0;
    const CList<TextCacheEntry> *all = &TextGetContext()->cache.entries.all;
    for (TextCacheEntry *e = ListFirst(all); e; e = ListNext(all, e))
        ++count;
    return count;
}

class TextCacheTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        g_fetched.clear();
        // The second argument is the number of strings per file: id 1023 falls in file 0 and id
        // 1024 in file 1. It must be set before RegisterRow, as files are refused without it.
        TextSetFetchCallback(Fetch, 1024);
    }
    // Row 0 with the two fixture files.
    void RegisterRow(bool readable = true) {
        m_files.Add(m_names.file0, FixtureBytes("lang0_file0.bin"), readable);
        m_files.Add(m_names.file1, FixtureBytes("lang0_file1.bin"), readable);
        TextSetLanguageFiles(0, 2, m_names.row);
    }
    FakeFiles m_files;
    Names m_names;
};

}  // namespace

TEST_F(TextCacheTest, TheLastIdOfAFileAndTheFirstOfTheNextComeFromTheirOwnFiles) {
    RegisterRow();
    Delivery got;
    // 1023 is record 1023 of file 0 and 1024 is record 0 of file 1. Both files can be read, so
    // each request is served by its own pump and no TextPump is needed.
    TextDecodeRequest(TextEncodeId(1023), Deliver, &got);
    TextDecodeRequest(TextEncodeId(1024), Deliver, &got);
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"Last of the first file", u"First of the second file"}));
    EXPECT_EQ(g_fetched, (std::vector<uint32_t>{kFile0, kFile1}));
    EXPECT_EQ(m_files.OpenHandles(), 0u) << "closed after loading";
}

TEST_F(TextCacheTest, TwoRequestsOfOneBlockLoadItOnce) {
    RegisterRow(false);
    Delivery got;
    TextDecodeRequest(TextEncodeId(0), Deliver, &got);
    // 700 / 1024 is 0, the block id 0 already waits for, so this request joins that load instead
    // of opening the file again.
    TextDecodeRequest(TextEncodeId(700), Deliver, &got);
    EXPECT_TRUE(got.texts.empty());
    EXPECT_EQ(m_files.Opens(m_names.file0), 1u);
    m_files.SetReadable(m_names.file0, true);
    TextPump(32);
    EXPECT_EQ(m_files.Reads(m_names.file0), 1u);
    EXPECT_EQ(g_fetched, (std::vector<uint32_t>{kFile0}));
    // Waiters are served from the last to the first, each entry once.
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"Zero", u"Seven hundred"}));
    // A cached string is served by the request's own pump; no new read.
    TextDecodeRequest(TextEncodeId(5), Deliver, &got);
    EXPECT_EQ(got.texts.size(), 3u);
    EXPECT_EQ(m_files.Reads(m_names.file0), 1u);
}

TEST_F(TextCacheTest, AFileIsPolledAtOnceThenEvery32ThenEvery128Ms) {
    RegisterRow(false);
    Delivery got;
    TextDecodeRequest(TextEncodeId(0), Deliver, &got);
    std::vector<uint32_t> pollTimes;
    uint32_t polls = m_files.Polls(m_names.file0);
    EXPECT_EQ(polls, 1u) << "tried at once";
    // The request's own pump ran with 0 ms: the clock still reads 0, so the
    // next pump polls as well.
    for (uint32_t now = 1; now <= 1000; ++now) {
        TextPump(1);
        if (m_files.Polls(m_names.file0) != polls) {
            polls = m_files.Polls(m_names.file0);
            pollTimes.push_back(now);
        }
    }
    // Due times are multiples of the interval, not offsets from the last poll: after the poll at 1
    // comes 32, not 33. Up to 256 the step is 32, then 128; the next would be 1024, past the
    // loop's end.
    EXPECT_EQ(pollTimes, (std::vector<uint32_t>{1, 32, 64, 96, 128, 160, 192, 224, 256, 384, 512, 640, 768, 896}));
    EXPECT_EQ(m_files.Opens(m_names.file0), 1u) << "one open, polled until readable";
    EXPECT_EQ(g_fetched.size(), 1u);
    // The same schedule in one large step: one poll per pump.
    m_files.SetReadable(m_names.file0, true);
    // The clock goes from 1000 to 1500, past the poll due at 1024.
    TextPump(500);
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"Zero"}));
}

TEST_F(TextCacheTest, LoadingCachesEveryNonEmptyRecordAndEvictsIdleOnes) {
    RegisterRow();
    m_files.SetReadable(m_names.file1, false);
    Delivery got;
    TextDecodeRequest(TextEncodeId(1024), Deliver, &got);  // waits: its file cannot be read
    TextDecodeRequest(TextEncodeId(1), Deliver, &got);     // an empty record, requested
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u""}));
    // 1024 without its record, then ids 0, 1, 5, 700 and 1023; the other
    // empty records of the block made no entry.
    EXPECT_EQ(EntryCount(), 6u);
    // The waiting entry is the least recently used: it stops the walk.
    TextPump(60001);
    EXPECT_EQ(EntryCount(), 6u);
    m_files.SetReadable(m_names.file1, true);
    // A step of 128 ms always crosses a multiple of 128: the clock goes from 60001 to 60129, past
    // 60032, so the file is polled and read and its waiter served.
    TextPump(128);
    EXPECT_EQ(got.texts.back(), u"First of the second file");
    // Block 0 was idle for over 60 s: evicted, and loaded anew for id 0;
    // then block 1 is idle too.
    TextPump(30000);
    EXPECT_EQ(EntryCount(), 3u);
    TextDecodeRequest(TextEncodeId(0), Deliver, &got);
    EXPECT_EQ(got.texts.back(), u"Zero");
    EXPECT_EQ(m_files.Reads(m_names.file0), 2u);
    // Block 1 has now been idle for 30000 + 30001 = 60001 ms and its 3 entries leave. The 4 that
    // stay are ids 0, 5, 700 and 1023 of the reloaded block 0; the empty record 1 was not
    // requested this time and made no entry.
    TextPump(30001);
    EXPECT_EQ(EntryCount(), 4u);
    TextPump(60001);
    EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(TextCacheTest, EvictionFreesAtMost128EntriesAPump) {
    m_files.Add(m_names.file0, FixtureBytes("full.bin"));
    TextSetLanguageFiles(0, 1, m_names.row);
    Delivery got;
    TextDecodeRequest(TextEncodeId(77), Deliver, &got);
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"s77"}));
    EXPECT_EQ(EntryCount(), 1024u);
    // 1024 entries are idle, but a pump frees 128 of them. The next pump goes on with the rest
    // although it adds no time: 1024, 896, 768.
    TextPump(60001);
    EXPECT_EQ(EntryCount(), 1024u - 128u);
    TextPump(0);
    EXPECT_EQ(EntryCount(), 1024u - 256u);
}

TEST_F(TextCacheTest, AnInvalidBlockKeepsTheRecordsBeforeTheFaultAndServesNobody) {
    struct Case {
        const char *fixture;
        uint32_t badId;
        uint32_t entriesKept;
    };
    // A record running past the end; a size below 6; 0 bits per character.
    const Case cases[] = {{"truncated.bin", 2, 2}, {"short_size.bin", 1, 1}, {"zero_bits.bin", 1, 1}};
    // Each case takes a row of its own, from 1 to 3, because a row can be registered once and the
    // entries of earlier cases stay in the cache.
    uint32_t row = 1;
    for (const Case &c : cases) {
        char16_t name[3];
        FileIdToName(6000 + row, name);
        const FileName names[] = {name};
        m_files.Add(name, FixtureBytes(c.fixture));
        TextSetLanguageFiles(row, 1, names);
        TextSetLanguage(row);
        LogCapture log;
        Delivery got;
        // Id 0 lies before the fault in each case and its record is kept, yet its request gets no
        // text. The load runs inside this call, so the log capture has to exist before it.
        TextDecodeRequest(TextEncodeId(0), Deliver, &got);
        EXPECT_TRUE(got.texts.empty()) << c.fixture;
        EXPECT_NE(log.Take().find("Invalid text string file data at language " + std::to_string(row) + " string " +
                                  std::to_string(c.badId)),
                  std::string::npos)
            << c.fixture;
        uint32_t kept = 0;
        for (uint32_t id = 0; id < 3; ++id) {
            const CHashTable<TextCacheEntry> *entries = &TextGetContext()->cache.entries;
            // The ids repeat from row to row, so the id alone would also match an entry of an
            // earlier case; the language tells them apart.
            TextCacheEntry *e = HashFind(entries, id, [&](const TextCacheEntry *x) {
                return x->id == id && x->language == row;
            });
            kept += e && e->record;
        }
        EXPECT_EQ(kept, c.entriesKept) << c.fixture;
        // Not tried again until requested anew.
        TextPump(1000);
        EXPECT_EQ(m_files.Reads(name), 1u) << c.fixture;
        ++row;
    }
}

TEST_F(TextCacheTest, IdsBeyondTheFilesAndUnsuppliedFilesNeverEndTheProgram) {
    RegisterRow();
    const FileName unsupplied[] = {nullptr};
    TextSetLanguageFiles(2, 1, unsupplied);
    Delivery got;
    LogCapture log;
    // 101376 / 1024 is 99, while the row has 2 files. The request ends at once with an empty text
    // instead of waiting.
    TextDecodeRequest(TextEncodeId(101376), Deliver, &got);
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u""}));
    TextSetLanguage(2);
    // Ids 3 and 4 share file 0 of row 2, so the second request must not log the missing file
    // again.
    TextDecodeRequest(TextEncodeId(3), Deliver, &got);
    TextDecodeRequest(TextEncodeId(4), Deliver, &got);
    TextPump(5000);
    EXPECT_EQ(got.texts.size(), 1u) << "requests of an unsupplied file stay pending";
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Text: string 101376 of language 0 lies beyond its files"), std::string::npos);
    const std::string missing = "Text: no file supplied for language 2 strings 0..1023";
    EXPECT_NE(lines.find(missing), std::string::npos);
    EXPECT_EQ(lines.find(missing), lines.rfind(missing)) << "one line per file";
    EXPECT_TRUE(g_fetched.empty());
}

TEST_F(TextCacheTest, RowSetupOutOfOrderIsRefused) {
    RegisterRow();
    EXPECT_ASSERTS(TextSetLanguageFiles(0, 2, m_names.row)) << "registered twice";
    EXPECT_ASSERTS(TextSetLanguageFiles(18, 2, m_names.row));
    TextSetLanguage(18);
    Delivery got;
    EXPECT_ASSERTS(TextDecodeRequest(TextEncodeId(1), Deliver, &got));
}

TEST_F(TextTest, FilesBeforeTheStringsPerFileAreRefused) {
    // This test uses TextTest directly, so the SetUp above has not given the 1024 strings per
    // file.
    const FileName names[] = {nullptr};
    EXPECT_ASSERTS(TextSetLanguageFiles(0, 1, names));
}

TEST_F(TextCacheTest, AFailedReadIsTriedAgainAtTheNextPoll) {
    m_files.Add(m_names.file0, "");
    TextSetLanguageFiles(0, 1, m_names.row);
    Delivery got;
    TextDecodeRequest(TextEncodeId(0), Deliver, &got);
    // The request itself made the first failed read, this pump the second; no handle is left open
    // afterwards.
    TextPump(32);
    EXPECT_EQ(m_files.Reads(m_names.file0), 2u);
    EXPECT_EQ(m_files.OpenHandles(), 0u);
    // Adding the name again replaces the empty contents. The row keeps its registration, and the
    // pending request is served at 64 ms.
    m_files.Add(m_names.file0, FixtureBytes("lang0_file0.bin"));
    TextPump(32);
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"Zero"}));
}
