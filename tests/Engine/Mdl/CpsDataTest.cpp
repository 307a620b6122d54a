// The composite data file through a temporary archive: the generator's cases
// (tests/worldgen/composite.py, written from the file's description) answer
// as that writer expects, a corrupt file is deleted and stops the program in
// order, and look-ups outside the tables are refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "App/EvtApi.h"
#include "App/EvtContext.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using Ids = std::vector<uint32_t>;

// An empty ids list is the expectation both for a null answer and for a count of 0, so the file
// need not tell the two apart.
struct ListCase {
    uint32_t kind, race, profession;
    Ids ids;
};

// A case that does not parse is checked for its size only; the records, lists and manifests of
// such a case are never looked at.
struct DataCase {
    bool parses = false;
    uint32_t size = 0;
    std::vector<Ids> records;
    std::vector<ListCase> lists;
    Ids manifestAll;
    Ids manifestIds;
    Ids manifestFiles;
};

// Reads up to the next lone ":" or the end of the line and consumes the colon. Two calls in a row
// therefore split "2 : 11 16 17" into {2} and {11, 16, 17}. A word that does not start with a
// number makes std::stoul throw.
Ids Numbers(std::istringstream &in) {
    Ids out;
    std::string word;
    while (in >> word && word != ":")
        out.push_back(static_cast<uint32_t>(std::stoul(word)));
    return out;
}

std::string CaseDir() {
    return std::string(VdWorldgenDir()) + "/composite/";
}

// Every line starts with a keyword, and the record, list and manifest lines belong to the last
// "case" line before them, so a case line has to come first. A missing file gives an empty map,
// which the test's check on the number of cases catches.
std::map<std::string, DataCase> ReadCases() {
    std::map<std::string, DataCase> cases;
    std::ifstream in(CaseDir() + "cases.txt");
    std::string line;
    DataCase *c = nullptr;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "case") {
            std::string name;
            uint32_t parses = 0;
            words >> name >> parses;
            // A std::map leaves its elements where they are when others are inserted, so this
            // pointer stays good until the next case line replaces it.
            c = &cases[name];
            c->parses = parses != 0;
            words >> c->size;
        } else if (kind == "record") {
            c->records.push_back(Numbers(words));
        } else if (kind == "list") {
            ListCase l;
            words >> l.kind >> l.race >> l.profession;
            std::string colon;
            // The colon before the ids has to be taken off here. Numbers would otherwise stop at
            // it at once and return an empty list.
            words >> colon;
            l.ids = Numbers(words);
            c->lists.push_back(l);
        } else if (kind == "manifest_all") {
            std::string colon;
            words >> colon;
            c->manifestAll = Numbers(words);
        } else if (kind == "manifest") {
            c->manifestIds = Numbers(words);
            c->manifestFiles = Numbers(words);
        }
    }
    return cases;
}

// A file that cannot be opened gives an empty string and no error.
std::string ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Ids Of(const CArray<uint32_t> &a) {
    return Ids(a.data, a.data + a.count);
}

// Each test works on an archive of its own in a temporary directory. It is made the default one
// because the file calls below pass a null archive.
class CpsDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        CpsResetForTest();
        EvtResetForTest();
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
    }
    void TearDown() override {
        // The modules are reset while the archive is still open, and the default is cleared before
        // the handle is closed, so that no call can reach a closed archive through the default.
        CpsResetForTest();
        EvtResetForTest();
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
    }
    // A failed ASSERT here returns from Put only; the calling test records the failure and carries
    // on.
    void Put(const std::string &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, kMdlCompositeFileId, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())));
        HandleClose(HandleOf(file));
    }

    TempDir dir;
    HArchive archive = nullptr;
};

TEST_F(CpsDataTest, GeneratedFilesAnswerAsTheirWriterExpects) {
    const std::map<std::string, DataCase> cases = ReadCases();
    // Without this bound a missing or shortened case list would make the loop pass with nothing
    // tested.
    ASSERT_GE(cases.size(), 7u);
    for (const auto &[name, c] : cases) {
        SCOPED_TRACE(name);
        // Only the event state starts afresh for each case, so a stop requested in one cannot show
        // in the next. The composite data is not reset: each load has to replace what the previous
        // case left, and a corrupt file after a good one must still end with no records.
        EvtResetForTest();
        Put(ReadBytes(CaseDir() + name + ".bin"));
        // The reader has to exist before the load, since the lines read from it below are the ones
        // the load writes.
        LogReader *reader = LogReaderCreate(0);
        const uint32_t loaded = CpsDataLoad(kMdlCompositeFileId);
        EXPECT_EQ(loaded, c.parses ? 1u : 0u);
        std::vector<std::pair<uint32_t, std::string>> lines;
        uint32_t level = 0;
        // The lines come as UTF-16 and are narrowed unit by unit, which is enough for the ASCII
        // message compared below.
        while (const char16_t *line = LogReaderNext(reader, &level))
            lines.emplace_back(level, std::string(line, line + std::char_traits<char16_t>::length(line)));
        LogReaderDestroy(reader);

        // Starting at 99 shows that the call writes the count: an untouched variable could not
        // pass for the 0 expected of a corrupt file.
        uint32_t count = 99;
        const CompositeRecord *records = CpsDataGetRecords(&count);
        EXPECT_EQ(CpsDataSize(), c.size);
        if (!c.parses) {
            // Deleted so that it is fetched again: a warning, no failed
            // assertion, and the caller decides what follows.
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(records, nullptr);
            EXPECT_EQ(FileIdExists(nullptr, kMdlCompositeFileId, 0), 0u);
            EXPECT_EQ(EvtIsStopping(), 0u);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].first, 2u);
            EXPECT_EQ(lines[0].second, "Failed to parse composite data file (corrupt)");
            continue;
        }
        EXPECT_EQ(EvtIsStopping(), 0u);
        EXPECT_TRUE(lines.empty());
        ASSERT_EQ(count, c.records.size());
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(Ids(records[i].words, records[i].words + 12), c.records[i]) << "record " << i;
        // A null answer is turned into an empty list, and n must then still have been set to 0,
        // which its start value of 99 brings to light.
        for (const ListCase &l : c.lists) {
            uint32_t n = 99;
            const uint16_t *ids = CpsGetCompositeList(l.kind, l.race, l.profession, &n);
            EXPECT_EQ(ids ? Ids(ids, ids + n) : Ids{}, l.ids)
                << "kind " << l.kind << " race " << l.race << " profession " << l.profession;
            EXPECT_EQ(n, l.ids.size());
        }
        CArray<uint32_t> all, some;
        CpsManifestAddAll(&all);
        EXPECT_EQ(Of(all), c.manifestAll);
        CpsManifestAdd(static_cast<uint32_t>(c.manifestIds.size()), c.manifestIds.data(), &some);
        EXPECT_EQ(Of(some), c.manifestFiles);
        ArrayDestroy(&all);
        ArrayDestroy(&some);
    }
}

TEST_F(CpsDataTest, ClassesAndMatchesOfKnownAndUnknownIds) {
    Put(ReadBytes(CaseDir() + "tables.bin"));
    CpsDataLoad(kMdlCompositeFileId);
    uint32_t count = 0;
    CpsDataGetRecords(&count);
    ASSERT_EQ(count, 5u);
    // With a count of 5 the last valid id is 4, so 5 is the first one past the table and 70000
    // checks that a large id is refused in the same way.
    struct Case {
        uint32_t id, cls, item;
    } const table[] = {
        {0, kCpsClassNone, 0},      // id 0 is never a composite
        {1, 15, 1},                 // class 15: an item
        {2, 3, 0},                  // a body part
        {4, 20, 1},                 // class 20 from the file itself
        {5, kCpsClassNone, 0},      // past the table
        {70000, kCpsClassNone, 0},  // far past it
    };
    for (const Case &t : table) {
        EXPECT_EQ(CpsGetCompositeClass(t.id), t.cls) << t.id;
        EXPECT_EQ(CpsIsItemComposite(t.id), t.item) << t.id;
    }
    // Id 1 has class 15, as the table above shows. The next two calls change one argument each, so
    // the profession and the class are each seen to refuse a match alone.
    EXPECT_EQ(CpsCompositeMatches(1, 2, 15), 1u);
    EXPECT_EQ(CpsCompositeMatches(1, 3, 15), 0u) << "another profession";
    EXPECT_EQ(CpsCompositeMatches(1, 2, 14), 0u) << "another class";
    // The class reported for an unknown id is kCpsClassNone, so comparing classes alone would call
    // this a match.
    EXPECT_EQ(CpsCompositeMatches(9, 0, kCpsClassNone), 0u) << "unknown ids match nothing";

    // The non-item composite is logged and its files added all the same.
    LogCapture log;
    CArray<uint32_t> files;
    const uint32_t ids[] = {2};
    CpsManifestAdd(1, ids, &files);
    // The whole log is compared, so the message must come exactly once and nothing else may be
    // written.
    EXPECT_EQ(log.Take(), "Non-item composite 2 requested for manifest\n");
    EXPECT_EQ(Of(files), (Ids{11, 16, 17}));
    ArrayDestroy(&files);
}

TEST_F(CpsDataTest, LookUpsOutsideTheTablesAreRefused) {
    Put(ReadBytes(CaseDir() + "lists_only.bin"));
    CpsDataLoad(kMdlCompositeFileId);
    uint32_t count = 0;
    // A file that holds lists but no record table still loads; it answers with a null table and a
    // count of 0.
    EXPECT_EQ(CpsDataGetRecords(&count), nullptr);
    EXPECT_EQ(count, 0u);
    // The ids come from outside (the server's items, the file's lists): a
    // warning and no record, never a failed assertion.
    LogCapture log;
    EXPECT_EQ(CpsDataGetRecord(1), nullptr) << "a file of lists only has no records";
    EXPECT_EQ(CpsDataGetRecord(0), nullptr);
    EXPECT_NE(log.Take().find("Composite 1 has no record in the composite data file\n"), std::string::npos);
    // Unlike an unknown id, a bad argument is the caller's own mistake and does assert. The kind
    // and the profession are tried with their counts, which are the first values out of range.
    EXPECT_ASSERTS(CpsGetCompositeList(kCpsListKindCount, 0, 0, &count));
    EXPECT_ASSERTS(CpsGetCompositeList(1, 0, kCpsProfessionCount, &count));
    EXPECT_ASSERTS(CpsGetCompositeList(1, 0, 0, nullptr));
    EXPECT_ASSERTS(CpsManifestAdd(0, nullptr, nullptr));
    CArray<uint32_t> files;
    // A null id pointer is accepted as long as the count is 0, since nothing is read through it.
    CpsManifestAdd(0, nullptr, &files);
    EXPECT_EQ(ArrayGetCount(&files), 0u) << "no ids are needed for none";
    ArrayDestroy(&files);
}

TEST_F(CpsDataTest, WithoutTheFileTheLoadFailsWithAWarning) {
    LogCapture log;
    EXPECT_EQ(CpsDataLoad(kMdlCompositeFileId), 0u) << "a downloaded file that is missing is fetched, not asserted";
    // The message prints the value of kMdlCompositeFileId in decimal.
    EXPECT_NE(log.Take().find("Failed to open composite data file 13290"), std::string::npos);
    EXPECT_EQ(EvtIsStopping(), 0u);
}

}  // namespace
