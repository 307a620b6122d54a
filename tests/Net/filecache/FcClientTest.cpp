// Batches, the wanted list and the announced id, against a current server
// without a socket; and the archive writer over a scratch archive.
#include "App/EvtContext.h"
#include "Base/compress/CmpApi.h"
#include "Base/rtl/Crc.h"
#include "Base/files/Riff.h"
#include "Base/rtl/Array.h"
#include "Net/download/DnBloat.h"
#include <set>

#include "FcTestUtil.h"

using namespace fctest;

namespace {

// One id names two things in these tests: the dependency table and the program file are both kept
// under it, told apart by the stored version (kFcVersionTable or kFcVersionProgram).
constexpr uint32_t kAnnounced = 0x5000;
// Set on an id, this selects the compact copy that the archive holds beside the plain one. The
// version stored with that copy carries the bit too.
constexpr uint32_t kBit31 = 0x80000000u;

// The version a file has in the test tables. It differs per id (0x61000 gives 0x10061000), so a
// test gets a stale copy by storing a slightly lower or higher number.
uint32_t Value(uint32_t id) {
    return 0x10000000u + id;
}

// A client connected to a current server with the dependency table of ids
// first..first+count-1 in the archive at version 4097.
struct Connected {
    // Declared before the scope, which is built from its handle. Members are destroyed in reverse
    // order, so the client scope ends while the archive still exists.
    ScratchArchive archive;
    ClientScope scope{archive.Handle()};
    FcServer *srv = nullptr;

    // With the defaults the archive gets a table of no records. Pass storeTable as false when the
    // test needs the announced id absent or wants to store its own bytes there.
    explicit Connected(uint32_t first = 0, uint32_t count = 0, bool storeTable = true) {
        if (storeTable) {
            std::vector<DepRecord> records;
            for (uint32_t i = 0; i < count; ++i)
                records.push_back({Value(first + i), first + i, {}});
            archive.Put(kAnnounced, kFcVersionTable, Table(records));
        }
        Connect(0x0100007F);
    }
    // For tables whose files depend on each other: the third field of a record lists the ids that
    // the file needs.
    explicit Connected(const std::vector<DepRecord> &records) {
        archive.Put(kAnnounced, kFcVersionTable, Table(records));
        Connect(0x0100007F);
    }
    // Can be called again after a server was lost. srv then points to the new server, so
    // Requested() lists what that one was sent and nothing from the one before. Use another
    // address for the second server.
    void Connect(uint32_t ip) {
        srv = FcServerAddForTest(ip, 6112, 0);
        FcServerMakeCurrentForTest(srv);
        FcOnServer(kAnnounced, 2, 3);
    }
    std::vector<std::pair<uint32_t, uint32_t>> Requested() const { return RequestedPairs(srv->sentForTest); }
};

// With a reference the result is a delta, which decodes correctly against the same reference
// bytes. An empty reference is passed as null and gives a self-contained stream.
std::string Compress(const std::string &bytes, const std::string &reference = "") {
    std::string out(bytes.size(), '\0');
    uint32_t size = 0;
    CmpCompress(out.data(), &size, bytes.data(), static_cast<uint32_t>(bytes.size()),
                reference.empty() ? nullptr : reference.data(), static_cast<uint32_t>(reference.size()), 0);
    // The buffer starts at the size of the input; cut it to the length the compressor reported.
    out.resize(size);
    return out;
}

// The CRC of the content is carried on over the four bytes of the id, so equal content under two
// ids has two checksums. Tests flip its lowest bit to stand for a damaged file.
uint32_t Checksum(const std::string &bytes, uint32_t id) {
    return CrcCompute(CrcCompute(0, bytes.data(), bytes.size()), &id, 4);
}

// Hands a file to the client as the protocol does.
uint32_t Deliver(uint32_t id, const std::string &content, uint32_t checksum, const std::string &base = "") {
    // base must equal the copy the client holds when the file is sent as a delta. Leave it empty
    // for a file sent in full.
    const std::string wire = Compress(content, base);
    // The block is not released here after the call: it belongs to the receiving side from then
    // on.
    void *data = MEM_ALLOC(wire.size(), 0);
    memcpy(data, wire.data(), wire.size());
    // The result says whether the file was wanted, not whether it is intact: a wrong checksum
    // still returns 1 here and shows up when FcFlush runs the writer.
    return FcFileReceived(id, checksum, static_cast<uint32_t>(content.size()), static_cast<uint32_t>(wire.size()), data);
}

// The text depends on nothing but the id and the size, so a test can build the same body again to
// compare, and different ids give different bodies.
std::string FileContent(uint32_t id, size_t size) {
    std::string s;
    while (s.size() < size)
        s += "file " + std::to_string(id) + " line " + std::to_string(s.size()) + "\n";
    s.resize(size);
    return s;
}

}  // namespace

TEST(FileCache, WantedListLimits) {
    constexpr uint32_t kFirst = 0x20000;
    Connected c(kFirst, 40);
    // Connecting alone does not load the table, although it is already in the archive.
    ASSERT_TRUE(FcTableLoadedForTest() == 0);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 40; ++i)
        ids.push_back(kFirst + i);
    // 40 files against a limit of 32 wanted ones: two packets of 16 go out and 8 files stay
    // behind.
    FcQueueFiles(ids.data(), 40, 0);
    ASSERT_EQ(FcTableLoadedForTest(), 1u) << "the queue loads the table from the archive";
    auto packets = [&] {
        std::vector<size_t> sizes;
        for (const SentPacket &p : SplitSent(c.srv->sentForTest)) {
            // A request holds 8 bytes per file, an id and a version, so the payload size divided
            // by 8 is the number of files asked for.
            if (p.type == kFcPktRequest)
                sizes.push_back(p.payload.size() / 8);
        }
        return sizes;
    };
    EXPECT_EQ(packets(), (std::vector<size_t>{16, 16}));
    EXPECT_EQ(FcWantedCountForTest(), 32u) << "the 33rd file waits";

    // The refill waits for 16 free places, not for 16 waiting files. After 15 arrivals the 8
    // remaining files still wait; the 16th arrival lets them go as one packet of 8.
    for (uint32_t i = 0; i < 15; ++i)
        ASSERT_EQ(Deliver(kFirst + i, "x", 0), 1u);
    EXPECT_EQ(packets(), (std::vector<size_t>{16, 16})) << "15 free places start no packet";
    ASSERT_EQ(Deliver(kFirst + 15, "x", 0), 1u);
    EXPECT_EQ(packets(), (std::vector<size_t>{16, 16, 8}));
    EXPECT_EQ(Deliver(kFirst + 15, "x", 0), 0u) << "a file sent twice is refused";
    EXPECT_EQ(Deliver(0x999999, "x", 0), 0u) << "a file nobody asked for is refused";

    // Losing the server: the next one is asked for every wanted file.
    FcOnServer(0, 0, 0);
    // The wanted list belongs to the connection. The files stay queued in their batches, which is
    // how the next server comes to be asked for them.
    EXPECT_EQ(FcWantedCountForTest(), 0u);
    c.Connect(0x0200007F);
    // A set, since neither the order of the files nor the versions sent with them matter here.
    std::set<uint32_t> asked;
    for (const auto &[id, version] : c.Requested())
        asked.insert(id);
    std::set<uint32_t> expected;
    // Files 0 to 15 were delivered before the loss, so 24 of the 40 are left to ask for.
    for (uint32_t i = 16; i < 40; ++i)
        expected.insert(kFirst + i);
    EXPECT_EQ(asked, expected);
}

TEST(FileCache, SyncAnswerReleasesWhatWasAskedAfterIt) {
    constexpr uint32_t kFirst = 0x30000;
    Connected c(kFirst, 4);
    std::vector<uint32_t> ids{kFirst, kFirst + 1, kFirst + 2, kFirst + 3};
    const uint32_t batch = FcQueueFiles(ids.data(), 4, 0);
    ASSERT_EQ(FcWantedCountForTest(), 4u);
    // Cancelling does not take the four files off the wanted list, because the server has already
    // been asked for them. The marker joins them as a fifth entry.
    FcCancelBatch(batch);
    EXPECT_EQ(SplitSent(c.srv->sentForTest).back().type, kFcPktSync) << "no batch left: the marker goes";
    EXPECT_EQ(FcWantedCountForTest(), 5u);
    // The answer names the second file. The third, the fourth and the marker are released, 5 - 3 =
    // 2, and the first two remain.
    FcOnSync(kFirst + 1);
    EXPECT_EQ(FcWantedCountForTest(), 2u) << "entries up to the answered id stay wanted";
    // A cancelled batch reports done, even with two of its files still on the wanted list.
    EXPECT_EQ(FcBatchState(batch), kFcStatusDone);
}

TEST(FileCache, ProgramFetchNeverWaitsForTable) {
    // No table is stored, so anything that depended on one would have to fetch it first and would
    // show up as another request.
    Connected c(0, 0, false);
    const uint32_t batch = FcRequestDependencyFile();
    // For the announced id the version in a request says which of its two contents is wanted. For
    // an ordinary file it is the version held as delta base, or 0 for a full copy.
    EXPECT_EQ(c.Requested(), (std::vector<std::pair<uint32_t, uint32_t>>{{kAnnounced, kFcVersionProgram}}));
    EXPECT_EQ(FcBatchState(batch), kFcStatusConnected);
    const std::string program = FileContent(1, 3000);
    ASSERT_EQ(Deliver(kAnnounced, program, Checksum(program, kAnnounced)), 1u);
    // FcFlush returns how many files it stored in this run. Delivery alone leaves the batch
    // unfinished until then.
    EXPECT_EQ(FcFlush(), 1u);
    EXPECT_EQ(c.archive.Version(kAnnounced), kFcVersionProgram);
    EXPECT_EQ(c.archive.Read(kAnnounced), program);
    EXPECT_EQ(FcBatchState(batch), kFcStatusDone);
    EXPECT_EQ(FcTableLoadedForTest(), 0u) << "no table load was started";
}

// A start whose files the archive holds already: the table loads after the
// server was seen, the pump finds nothing to ask, and the batch is done
// without any file arriving to finish it.
TEST(FileCache, BatchOfHeldFilesIsDoneWhenTheTableLoads) {
    constexpr uint32_t kFirst = 0x70000;
    Connected c(kFirst, 2);
    // Stored with exactly the version the table gives. Any other version would make the file a
    // candidate for a download with this copy as its delta base.
    c.archive.Put(kFirst, Value(kFirst), "held");
    c.archive.Put(kFirst + 1, Value(kFirst + 1), "held too");
    const uint32_t ids[2] = {kFirst, kFirst + 1};
    const uint32_t batch = FcQueueFiles(ids, 2, 0x02);
    EXPECT_EQ(FcTableLoadedForTest(), 1u);
    EXPECT_EQ(FcWantedCountForTest(), 0u) << "nothing to ask";
    EXPECT_EQ(FcBatchState(batch), kFcStatusDone);
}

TEST(FileCache, TableRefetchedWhenIdHoldsProgram) {
    Connected c(0, 0, false);
    // The id is present but with the wrong kind of content, so a check for presence alone would
    // take the program for a table.
    c.archive.Put(kAnnounced, kFcVersionProgram, "program bytes");
    const uint32_t id = 0x40000;
    FcQueueFiles(&id, 1, 0);
    EXPECT_EQ(c.Requested(), (std::vector<std::pair<uint32_t, uint32_t>>{{kAnnounced, kFcVersionTable}}));
    const std::string table = Table({{Value(id), id, {}}});
    ASSERT_EQ(Deliver(kAnnounced, table, Checksum(table, kAnnounced)), 1u);
    // Storing the table also loads it, and that in turn lets the pump ask for the file that was
    // queued before its version was known.
    FcFlush();
    EXPECT_EQ(c.archive.Version(kAnnounced), kFcVersionTable);
    EXPECT_EQ(FcTableLoadedForTest(), 1u);
    EXPECT_EQ(c.Requested().back(), (std::pair<uint32_t, uint32_t>{id, 0})) << "the queued file is asked next";
}

TEST(FileCache, CorruptStoredTableFailsTheClientAndGoes) {
    Connected c(0, 0, false);
    // These eight bytes do not parse as a table, though they are stored under the right id and
    // version.
    c.archive.Put(kAnnounced, kFcVersionTable, U32(0) + U32(5));
    const uint32_t id = 0x40000;
    LogCapture log;
    const uint32_t batch = FcQueueFiles(&id, 1, 0);
    // The message gives the id and the version in hexadecimal: 0x1001 is 4097, the table's
    // version.
    EXPECT_NE(log.Take().find("File 0x5000:0x1001 corrupt (1)"), std::string::npos);
    EXPECT_EQ(FcBatchState(batch), kFcStatusFailed);
    uint32_t dep = 0;
    EXPECT_EQ(FcGetServerState(&dep), kFcStatusFailed);
    // Both copies are removed, so a later start finds no table and does not load the same bad one
    // again.
    EXPECT_FALSE(c.archive.Has(kAnnounced));
    EXPECT_FALSE(c.archive.Has(kAnnounced | kBit31));
}

TEST(FileArchiveWriter, PresentFileMakesNoJob) {
    Connected c;
    c.archive.Put(0x60000, Value(0x60000), "held");
    FcArchiveWorkspace *ws = nullptr;
    // Start values that the calls cannot produce by accident, so the checks below show that both
    // outputs were written.
    uint32_t base = 9, pending = 9;
    EXPECT_EQ(FcArchiveCheck(&ws, 1, 0x60000, Value(0x60000), &base, &pending), 1u);
    EXPECT_EQ(FcArchiveJobCountForTest(), 0u);
    // One version further on, the held file no longer satisfies the check. The result is 0, the
    // held version comes back as the base, and a job is created.
    EXPECT_EQ(FcArchiveCheck(&ws, 1, 0x60000, Value(0x60000) + 1, &base, &pending), 0u);
    EXPECT_EQ(base, Value(0x60000)) << "the compact form is the delta base";
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(FcArchiveJobCountForTest(), 1u);
    // Each call breaks one rule: a second argument of 3, an id of 0, a version of 0.
    EXPECT_ASSERTS(FcArchiveCheck(&ws, 3, 0x60000, 1, &base, &pending));
    EXPECT_ASSERTS(FcArchiveCheck(&ws, 0, 0, 1, &base, &pending));
    EXPECT_ASSERTS(FcArchiveCheck(&ws, 0, 1, 0, &base, &pending));
}

TEST(FileArchiveWriter, DeltaStoredInBothFormsAndOldVersionDeleted) {
    const uint32_t id = 0x61000;
    Connected c(id, 1);
    const std::string old = FileContent(id, 20000);
    c.archive.Put(id, Value(id) - 5, old);
    FcQueueFiles(&id, 1, 0);
    // The request carries the version held, which tells the server what to build the delta
    // against.
    ASSERT_EQ(c.Requested().back(), (std::pair<uint32_t, uint32_t>{id, Value(id) - 5}));
    std::string next = old;
    // Five bytes replace five, so old and new have the same length and a comparison of sizes could
    // not tell them apart.
    next.replace(100, 5, "DELTA");
    ASSERT_EQ(Deliver(id, next, Checksum(next, id), old), 1u);
    EXPECT_EQ(FcFlush(), 1u);
    EXPECT_EQ(c.archive.Read(id), next);
    EXPECT_EQ(c.archive.Read(id | kBit31), next);
    EXPECT_EQ(c.archive.Version(id), Value(id));
    EXPECT_EQ(c.archive.Version(id | kBit31), Value(id) | kBit31);
    // Looked up by the version number rather than by the file id: the old entry must be gone under
    // that number too, in both forms.
    EXPECT_FALSE(c.archive.Has(Value(id) - 5)) << "the older version is gone";
    EXPECT_FALSE(c.archive.Has((Value(id) - 5) | kBit31));
}

TEST(FileArchiveWriter, BadChecksumAsksFullFileThenChangesServer) {
    const uint32_t id = 0x62000;
    Connected c(id, 1);
    c.archive.Put(id, Value(id) - 1, "old");
    FcQueueFiles(&id, 1, 0);
    ASSERT_EQ(c.Requested().back(), (std::pair<uint32_t, uint32_t>{id, Value(id) - 1}));
    const std::string body = FileContent(id, 500);
    // The first failure is a delta. It may be the base that is at fault, so the file is asked for
    // again with version 0, which needs no base.
    ASSERT_EQ(Deliver(id, body, Checksum(body, id) ^ 1, "old"), 1u);
    EXPECT_EQ(FcFlush(), 0u);
    EXPECT_EQ(c.Requested().back(), (std::pair<uint32_t, uint32_t>{id, 0})) << "asked again in full";
    EXPECT_EQ(c.archive.Read(id | kBit31), "old") << "the bad copy never reaches the archive";
    // Now a full copy fails as well. No base can be blamed this time, and the server is given up.
    ASSERT_EQ(Deliver(id, body, Checksum(body, id) ^ 1), 1u);
    FcFlush();
    EXPECT_EQ(FcServerCurrentForTest(), nullptr) << "a second failure drops the server";
    c.Connect(0x0200007F);
    // The new server is asked for the full file at once, although an old copy is still held: the
    // failed delta is remembered across servers.
    EXPECT_EQ(c.Requested().back(), (std::pair<uint32_t, uint32_t>{id, 0}));
    ASSERT_EQ(Deliver(id, body, Checksum(body, id)), 1u);
    EXPECT_EQ(FcFlush(), 1u);
    EXPECT_EQ(c.archive.Read(id), body);
}

// The second failure drops the server from the archive writer's thread; a
// pump on another thread may run between that decision and the drop.
TEST(FileArchiveWriter, ServerBeingDroppedIsNotAskedForTheFileAgain) {
    const uint32_t id = 0x63000;
    Connected c(id, 1);
    FcQueueFiles(&id, 1, 0);
    const std::string body = FileContent(id, 500);
    ASSERT_EQ(Deliver(id, body, Checksum(body, id) ^ 1), 1u);
    FcFlush();
    // The first request and the repeat after the bad checksum. The count must stay at 2 through
    // the drop below.
    ASSERT_EQ(c.Requested().size(), 2u);
    ASSERT_EQ(Deliver(id, body, Checksum(body, id) ^ 1), 1u);
    // The hook runs a pump exactly in the gap between the decision and the drop, so the test meets
    // that moment on every run instead of by chance of timing.
    FcSetBeforeDropForTest([] { FcRequestUpdateBatches(); });
    FcFlush();
    // The hook is global, so it is taken out before the next server connects and before other
    // tests run.
    FcSetBeforeDropForTest(nullptr);
    EXPECT_EQ(FcServerCurrentForTest(), nullptr);
    EXPECT_EQ(c.Requested().size(), 2u) << "a copy sent down the dying connection would never be checked";
    EXPECT_EQ(FcWantedCountForTest(), 0u);
    c.Connect(0x0200007F);
    EXPECT_EQ(c.Requested(), (std::vector<std::pair<uint32_t, uint32_t>>{{id, 0}})) << "the next server is asked";
}

TEST(FileArchiveWriter, NewTableDeletesExactlyTheChangedFiles) {
    Connected c(0, 0, false);
    // The old and new tables differ in one version: 0x9002 goes from 0x200 to 0x201.
    const std::string oldTable = Table({{0x100, 0x9001, {}}, {0x200, 0x9002, {}}, {0x300, 0x9003, {}}});
    c.archive.Put(kAnnounced, kFcVersionTable, oldTable);
    for (uint32_t id : {0x9001u, 0x9002u, 0x9003u})
        c.archive.Put(id, id == 0x9001 ? 0x100 : id == 0x9002 ? 0x200 : 0x300, "data");
    const std::string newTable = Table({{0x100, 0x9001, {}}, {0x201, 0x9002, {}}, {0x300, 0x9003, {}}});
    void *data = MEM_ALLOC(newTable.size(), 0);
    memcpy(data, newTable.data(), newTable.size());
    // Handed straight to the writer, without a request or a wanted entry. Both sizes are the same
    // because the block holds the plain table, not a compressed one.
    FcArchiveStore(kAnnounced, kFcVersionTable, Checksum(newTable, kAnnounced), static_cast<uint32_t>(newTable.size()),
                   static_cast<uint32_t>(newTable.size()), data);
    EXPECT_EQ(FcFlush(), 1u);
    EXPECT_TRUE(c.archive.Has(0x9001));
    // Both forms go here, unlike in FcArchiveReconcile, which leaves the compact copy as a delta
    // base.
    EXPECT_FALSE(c.archive.Has(0x9002));
    EXPECT_FALSE(c.archive.Has(0x9002 | kBit31));
    EXPECT_TRUE(c.archive.Has(0x9003));
    EXPECT_TRUE(c.archive.Has(0x9003 | kBit31));
    EXPECT_EQ(c.archive.Read(kAnnounced), newTable);
}

TEST(FileArchiveWriter, OldTableThatDoesNotParseSkipsTheComparison) {
    Connected c(0, 0, false);
    c.archive.Put(kAnnounced, kFcVersionTable, U32(7));  // a bad format word
    c.archive.Put(0x9001, 0x100, "data");
    // 0x9001 changes from 0x100 to 0x101, but with no readable old table there is nothing to
    // compare it with.
    const std::string newTable = Table({{0x101, 0x9001, {}}});
    void *data = MEM_ALLOC(newTable.size(), 0);
    memcpy(data, newTable.data(), newTable.size());
    LogCapture log;
    FcArchiveStore(kAnnounced, kFcVersionTable, Checksum(newTable, kAnnounced), static_cast<uint32_t>(newTable.size()),
                   static_cast<uint32_t>(newTable.size()), data);
    EXPECT_EQ(FcFlush(), 1u);
    // The failure is logged and the store goes on: the new table is written and loaded all the
    // same.
    EXPECT_NE(log.Take().find("previous dependency table does not parse"), std::string::npos);
    EXPECT_EQ(c.archive.Read(kAnnounced), newTable);
    EXPECT_EQ(FcDepCount(), 1u);
}

TEST(FileArchiveWriter, ReconciliationKeepsReservedIdsAndCurrentValues) {
    Connected c(0, 0, false);
    // 0x1000 (below 8192) and 0x9001 hold stale values; 0x9002 is current.
    c.archive.Put(0x1000, 0x7000000, "reserved");
    c.archive.Put(0x9001, 0x7000001, "stale");
    c.archive.Put(0x9002, 0x7000002, "current");
    const std::string table = Table({{0x1, 0x1000, {}}, {0x7000009, 0x9001, {}}, {0x7000002, 0x9002, {}}});
    // Loaded directly from memory, so the writer's own comparison of old and new tables plays no
    // part in what is deleted.
    ASSERT_EQ(FcDepLoad(static_cast<uint32_t>(table.size()), table.data()), kFcDepOk);
    FcArchiveReconcile();
    // Its version differs from the table's just as that of 0x9001 does. It stays because its id,
    // 4096, lies below 8192.
    EXPECT_TRUE(c.archive.Has(0x1000));
    EXPECT_EQ(c.archive.Version(0x1000), 0x7000000u);
    EXPECT_FALSE(c.archive.Has(0x9001)) << "retired";
    EXPECT_EQ(c.archive.Read(0x9001 | kBit31), "stale") << "kept as a delta base";
    EXPECT_EQ(c.archive.Read(0x9002), "current");
    EXPECT_EQ(c.archive.Version(0x9002), 0x7000002u);
}

namespace {

int g_steps = 0;
// An expander that needs three calls. An empty slot marks the first one, which fills it; the third
// empties it again. Each step returns 1, so the caller learns from the slot alone whether work is
// left. It writes no output, which keeps the file as fetched.
int SteppedTexture(uint32_t, uint32_t, const void *, CArray<uint8_t> *, void **pending) {
    static int record;
    if (!*pending) {
        *pending = &record;
        g_steps = 1;
        return 1;
    }
    if (++g_steps == 3)
        *pending = nullptr;
    return 1;
}

// A container of the given type with no chunks in it, enough for the type check to recognise.
std::string Riff(uint32_t type) {
    HRiff riff = RiffCreate(type);
    CArray<uint8_t> out;
    RiffWrite(riff, &out);
    HandleClose(HandleOf(riff));
    return std::string(reinterpret_cast<const char *>(out.data), out.count);
}

}  // namespace

// The network registers no expander of its own: with none registered, a
// kind that needs one fails to expand, and the others keep their rule.
TEST(FileExpansion, TypeTable) {
    std::string unknownRiff = Riff(3);
    // The byte at offset 4 carries the type; changing it from 3 to 9 gives a well-formed container
    // of a type nobody knows.
    unknownRiff[4] = 9;
    struct Case {
        const char *what;
        std::string bytes;
        uint32_t type;
        int failed;
    } cases[] = {
        {"under 4 bytes", "QTE", kDnBloatNone, 0},
        {"plain data", "hello world", kDnBloatNone, 0},
        {"texture", "QTEX....", kDnBloatTexture, 1},
        {"terrain texture", "QTTX....", kDnBloatTerrainTexture, 1},
        {"server map", Riff(1), kDnBloatServerMap, 1},
        {"model 2", Riff(2), kDnBloatModel2, 1},
        {"client map", Riff(3), kDnBloatClientMap, 1},
        {"chunk type 4", Riff(4), kDnBloatInvalid, 1},
        {"model 5", Riff(5), kDnBloatModel5, 1},
        {"chunk type 7", Riff(7), kDnBloatInvalid, 1},
        {"sound", Riff(8), kDnBloatSound, 0},
        {"chunk type 9", unknownRiff, kDnBloatInvalid, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DnBloatType(static_cast<uint32_t>(c.bytes.size()), c.bytes.data()), c.type) << c.what;
        // Neither 0 nor 1, so the check below fails if DnBloat leaves the flag untouched.
        int failed = 7;
        CArray<uint8_t> out;
        DnBloat(0x77, static_cast<uint32_t>(c.bytes.size()), c.bytes.data(), &failed, &out, nullptr);
        EXPECT_EQ(failed, c.failed) << c.what;
        EXPECT_EQ(out.count, 0u) << c.what << ": kept as fetched";
    }
    // The result is the container's type, 3, and not merely a yes.
    EXPECT_EQ(DnIsClientMap(static_cast<uint32_t>(Riff(3).size()), Riff(3).data()), 3u);
}

TEST(FileExpansion, ARegisteredExpanderTakesOnlyItsKind) {
    // Static because the lambda must convert to a plain function pointer and so cannot capture a
    // local. It is set to 0 separately since a static keeps its value when the test is repeated.
    static uint32_t seen;
    seen = 0;
    DnBloatRegister(kDnBloatModel2, [](uint32_t fileId, uint32_t, const void *, CArray<uint8_t> *, void **) {
        seen = fileId;
        return 1;
    });
    const std::string model2 = Riff(2), model5 = Riff(5);
    int failed = 7;
    DnBloat(0x51, static_cast<uint32_t>(model2.size()), model2.data(), &failed, nullptr, nullptr);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(seen, 0x51u);
    DnBloat(0x52, static_cast<uint32_t>(model5.size()), model5.data(), &failed, nullptr, nullptr);
    EXPECT_EQ(failed, 1) << "the other model kind has no expander yet";
    // Still the id of the first file: the expander was not called for the other kind.
    EXPECT_EQ(seen, 0x51u);
    // Registrations are global. Left in place, this one would change the result TypeTable expects
    // for the same kind.
    DnBloatRegister(kDnBloatModel2, nullptr);
}

TEST(FileExpansion, SteppedTextureRunsUntilItsSlotEmpties) {
    DnBloatSetExpanderForTest(kDnBloatTexture, SteppedTexture);
    void *pending = nullptr;
    int failed = 7;
    CArray<uint8_t> out;
    DnBloat(1, 8, "QTEXdata", &failed, &out, &pending);
    EXPECT_EQ(failed, 0);
    EXPECT_NE(pending, nullptr);
    // Counts the call above. The limit of 10 ends the loop if the slot is never emptied.
    int calls = 1;
    while (pending && calls < 10) {
        DnBloat(1, 8, "QTEXdata", &failed, &out, &pending);
        ++calls;
    }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(failed, 0);
    DnBloatSetExpanderForTest(kDnBloatTexture, nullptr);
}

TEST(FileExpansion, MismatchedOutputIsLogged) {
    // Reports success but turns a texture into a single byte, which is too short to have a kind at
    // all.
    DnBloatSetExpanderForTest(kDnBloatTexture, [](uint32_t, uint32_t, const void *, CArray<uint8_t> *out, void **) {
        ArrayPush(out, uint8_t{'Z'});
        return 1;
    });
    LogCapture log;
    int failed = 0;
    CArray<uint8_t> out;
    DnBloat(0x42, 8, "QTEXdata", &failed, &out, nullptr);
    EXPECT_NE(log.Take().find("Bloating mismatch 0x42 type 1"), std::string::npos);
    DnBloatSetExpanderForTest(kDnBloatTexture, nullptr);
}

TEST(FileArchiveWriter, SteppedExpansionFinishesOverSeveralRuns) {
    const uint32_t id = 0x63000;
    Connected c(id, 1);
    FcQueueFiles(&id, 1, 0);
    DnBloatSetExpanderForTest(kDnBloatTexture, SteppedTexture);
    const std::string texture = "QTEX" + FileContent(id, 3000);
    ASSERT_EQ(Deliver(id, texture, Checksum(texture, id)), 1u);
    // A flush takes a pending expansion one step further, not to its end. The three flushes here
    // match the three steps of SteppedTexture.
    EXPECT_EQ(FcFlush(), 0u) << "the first step leaves work pending";
    EXPECT_FALSE(c.archive.Has(id));
    EXPECT_EQ(FcFlush(), 0u);
    EXPECT_EQ(FcFlush(), 1u) << "the third step finishes and the file is stored";
    EXPECT_EQ(g_steps, 3);
    // The expander produced no output, so what is stored is the file as it was fetched.
    EXPECT_EQ(c.archive.Read(id), texture);
    DnBloatSetExpanderForTest(kDnBloatTexture, nullptr);
}

namespace {

// An expansion that reads another file (as a map reads its models): it
// fails while the file it reads is not stored.
uint32_t g_readsId = 0;
int g_readerCalls = 0;
int ReadsAnotherFile(uint32_t, uint32_t, const void *, CArray<uint8_t> *, void **) {
    ++g_readerCalls;
    // The test for 0 and the archive lookup are joined before the choice is made: with no file set
    // it succeeds, otherwise the file must be stored in its current version.
    return g_readsId == 0 || FcArchiveHas(g_readsId, Value(g_readsId)) ? 1 : 0;
}

}  // namespace

TEST(FileArchiveWriter, ExpansionWaitsForTheFilesItReadsAndTheirFailuresAreTheirOwn) {
    const uint32_t map = 0x64000, model = 0x64001;
    Connected c({{Value(map), map, {model}}, {Value(model), model, {}}});
    DnBloatSetExpanderForTest(kDnBloatTexture, ReadsAnotherFile);
    g_readsId = model;
    g_readerCalls = 0;
    // With this flag, queuing the map alone also asks for the model listed in its record, hence
    // two requests.
    FcQueueFiles(&map, 1, kFcQueueDependencies);
    ASSERT_EQ(c.Requested().size(), 2u);
    const std::string mapBody = "QTEX" + FileContent(map, 2000);
    // Without the texture mark at its start the model needs no expander, so g_readerCalls counts
    // runs for the map alone.
    const std::string modelBody = FileContent(model, 900);
    ASSERT_EQ(Deliver(map, mapBody, Checksum(mapBody, map)), 1u);
    EXPECT_EQ(FcFlush(), 0u);
    EXPECT_EQ(g_readerCalls, 0) << "the map is not expanded before its model arrives";
    // A damaged model is asked for again; the map goes on waiting and
    // spends none of its attempts.
    ASSERT_EQ(Deliver(model, modelBody, Checksum(modelBody, model) ^ 1), 1u);
    EXPECT_EQ(FcFlush(), 0u);
    EXPECT_EQ(g_readerCalls, 0);
    // Map, model, and the model once more; the map's place in the wait costs no request.
    EXPECT_EQ(c.Requested().size(), 3u);
    EXPECT_EQ(c.Requested().back(), (std::pair<uint32_t, uint32_t>{model, 0}));
    ASSERT_EQ(Deliver(model, modelBody, Checksum(modelBody, model)), 1u);
    // One flush is enough for both: once the model is stored, the waiting map is tried again in
    // the same run.
    EXPECT_EQ(FcFlush(), 2u) << "the model, then the map that waited for it";
    EXPECT_EQ(g_readerCalls, 1);
    EXPECT_EQ(c.archive.Read(map), mapBody);
    EXPECT_EQ(c.Requested().size(), 3u) << "the map was fetched once";
    FcStats stats;
    EXPECT_EQ(FcGetStats(&stats), kFcStatusDone);
    // The repeat must raise the created count along with the received one, or the progress figures
    // would show more files arrived than asked for.
    EXPECT_LE(stats.entriesReceived, stats.entriesCreated) << "the model fetched again was requested again";
    g_readsId = 0;
    DnBloatSetExpanderForTest(kDnBloatTexture, nullptr);
}

TEST(FileArchiveWriter, FilesThatNeedEachOtherStillExpand) {
    const uint32_t a = 0x65000, b = 0x65001;
    // Each file lists the other. Waiting strictly for stored dependencies would block both for
    // good, so arrival of the pair has to be enough.
    Connected c({{Value(a), a, {b}}, {Value(b), b, {a}}});
    DnBloatSetExpanderForTest(kDnBloatTexture, ReadsAnotherFile);
    g_readsId = 0;
    FcQueueFiles(&a, 1, kFcQueueDependencies);
    const std::string bodyA = "QTEX" + FileContent(a, 700), bodyB = "QTEX" + FileContent(b, 800);
    ASSERT_EQ(Deliver(a, bodyA, Checksum(bodyA, a)), 1u);
    ASSERT_EQ(Deliver(b, bodyB, Checksum(bodyB, b)), 1u);
    EXPECT_EQ(FcFlush(), 2u);
    EXPECT_TRUE(c.archive.Has(a) && c.archive.Has(b));
    DnBloatSetExpanderForTest(kDnBloatTexture, nullptr);
}

// Batches finishing into their owner's event context, and the writer's
// drain on the quit event, with a context driven by hand.
namespace {

// In milliseconds. Atomic because the test moves it on while contexts may read it from their own
// threads.
std::atomic<uint32_t> g_evtNow{5000};
uint64_t EvtPerf() {
    // Ten thousand counts to the millisecond, so a pump's step of 20 ms appears as 200000.
    return uint64_t(g_evtNow.load()) * 10000;
}
uint32_t EvtTick() {
    return g_evtNow.load();
}
uint64_t EvtFileTime() {
    return 130000000000000000ull;
}
// Sleeping and the pump registration do nothing: time moves, and frames run, when a test calls
// Pump().
void EvtSleep(uint32_t) {}
void EvtPumpAdd(ExePumpProc) {}
void EvtPumpRemove(ExePumpProc) {}
void EvtRunStop() {}
// Filled by position, so the order must follow the fields of EvtPlatform.
const EvtPlatform kEvtHost = {EvtPerf, EvtTick, EvtFileTime, EvtSleep, EvtSleep, EvtPumpAdd, EvtPumpRemove, EvtRunStop};

// One normal context whose entry runs a test's work on its own thread.
class HandContext {
public:
    // The callbacks are plain functions without a user pointer, so entry and object travel through
    // statics, which must be set before the context starts. For the same reason one HandContext
    // may exist at a time.
    explicit HandContext(void (*entry)()) {
        EvtResetForTest();
        EvtSetPlatformForTest(&kEvtHost);
        s_entry = entry;
        s_self = this;
        EvtRunContext(
            [](EvtInfo *, const void *) {
                s_self->context = EvtGetContext();
                EvtRegister(kEvtNotify, OnNotify, 0);
                s_entry();
            },
            1, "");
        // Runs the first frame, so that context is set and the entry's work is done when the
        // constructor returns; tests read both right away.
        Pump();
    }
    // The contexts must be gone before the platform is taken away, as they still read its clock. A
    // test may already have called EvtStop itself.
    ~HandContext() {
        EvtStop();
        RunToEnd();
        EXPECT_EQ(EvtContextCountForTest(), 0u);
        EvtSetPlatformForTest(nullptr);
        EvtResetForTest();
    }
    void RunToEnd() {
        // Bounded, so a context that refuses to end fails the count check instead of hanging the
        // test run.
        for (int i = 0; i < 1000 && EvtContextCountForTest() != 0; ++i)
            Pump();
    }
    void Pump() {
        g_evtNow += 20;
        EvtSchedulerPump(g_evtNow.load(), 1);
    }
    // The records waiting in the context's queue: {type, payload}.
    std::vector<std::pair<uint32_t, std::string>> Queued() const {
        std::vector<std::pair<uint32_t, std::string>> out;
        EvtQueue &q = context->queue;
        // Held for the whole walk, since other threads may post to the queue. The read position is
        // not moved, so the next frame still delivers these records.
        OsCritLock lock(&q.lock);
        for (EvtQueueBlock *b = ListFirst(&q.blocks); b; b = ListNext(&q.blocks, b)) {
            for (const uint8_t *p = b->read; p < b->write;) {
                uint16_t head[2];
                memcpy(head, p, 4);
                out.push_back({head[0] & 0x7FFFu, std::string(reinterpret_cast<const char *>(p) + 4, head[1])});
                // A record is a 4-byte head plus its payload, rounded up to a multiple of 4: a
                // payload of 5 bytes takes (4 + 5 + 3) & ~3 = 12.
                p += (4u + head[1] + 3u) & ~3u;
            }
        }
        return out;
    }

    EvtContext *context = nullptr;
    std::vector<std::pair<uint32_t, std::string>> notified;  // {code, data}

private:
    static void OnNotify(EvtInfo *, const void *payload) {
        EvtNotifyHead head;
        memcpy(&head, payload, sizeof head);
        // The payload is the head followed by head.size bytes of data; both are copied, so the
        // list outlives the event.
        s_self->notified.push_back(
            {head.code, std::string(static_cast<const char *>(payload) + sizeof head, head.size)});
    }
    static inline void (*s_entry)();
    static inline HandContext *s_self;
};

uint32_t g_notifyBatch, g_quietBatch;

}  // namespace

TEST(FileCache, FinishedBatchPostsMarkerAndNotifiesOnlyWhenAsked) {
    constexpr uint32_t kFirst = 0x64000;
    Connected c(kFirst, 3);
    // Queued from inside the context, which makes it the owner the results are posted to. The
    // lambda captures nothing, so the batch ids leave through globals.
    HandContext owner([] {
        const uint32_t a = kFirst, b = kFirst + 1, both[2] = {kFirst + 1, kFirst + 2};
        g_notifyBatch = FcQueueFiles(&a, 1, 0x10);
        g_quietBatch = FcQueueFiles(&b, 1, 0);
        // Shares kFirst + 1 with the quiet batch but also needs kFirst + 2, which is not
        // delivered. One arrived file therefore finishes one batch and not the other.
        FcQueueFiles(both, 2, 0x10);  // stays unfinished
    });
    ASSERT_NE(owner.context, nullptr);
    ASSERT_NE(g_notifyBatch, g_quietBatch);
    for (uint32_t id : {kFirst, kFirst + 1}) {
        const std::string content = FileContent(id, 500);
        ASSERT_EQ(Deliver(id, content, Checksum(content, id)), 1u);
    }
    EXPECT_EQ(FcFlush(), 2u);

    // A multiset, so that a marker posted twice for one batch would be noticed.
    std::multiset<uint32_t> markers;
    std::vector<std::pair<uint32_t, std::string>> notifies;
    for (const auto &[type, payload] : owner.Queued()) {
        if (type == kEvtMarker)
            markers.insert(Get32(payload, 0));
        else if (type == kEvtNotify)
            notifies.push_back({Get32(payload, 0), payload.substr(sizeof(EvtNotifyHead))});
    }
    EXPECT_EQ(markers, (std::multiset<uint32_t>{g_notifyBatch, g_quietBatch})) << "one marker per finished batch";
    const std::vector<std::pair<uint32_t, std::string>> expected{{0u, U32(g_notifyBatch)}};
    EXPECT_EQ(notifies, expected) << "code 0 with the id, only for the batch queued with 0x10";
    owner.Pump();
    EXPECT_EQ(owner.notified, expected) << "the owner's handlers get it at its next frame";
}

TEST(FileArchiveWriter, QuitEventDrainsWhatArrived) {
    const uint32_t id = 0x65000;
    Connected c(id, 1);
    FcQueueFiles(&id, 1, 0);
    DnBloatSetExpanderForTest(kDnBloatTexture, SteppedTexture);
    {
        // The writer is started inside the context, so the quit event of that context reaches it.
        // The inner block ends the context before FcArchiveStop is called.
        HandContext writer([] { FcArchiveInit(); });
        const std::string texture = "QTEX" + FileContent(id, 3000);
        ASSERT_EQ(Deliver(id, texture, Checksum(texture, id)), 1u);
        EXPECT_EQ(FcArchiveJobCountForTest(), 1u) << "a stepwise expansion keeps its job over one run";
        EvtStop();
        // No FcFlush is called in this test: the remaining steps run because the context is
        // ending.
        writer.RunToEnd();
        EXPECT_EQ(FcArchiveJobCountForTest(), 0u) << "the quit event ran the writer until nothing was left";
        EXPECT_EQ(g_steps, 3);
        EXPECT_EQ(c.archive.Read(id), texture);
    }
    FcArchiveStop();
    DnBloatSetExpanderForTest(kDnBloatTexture, nullptr);
}
