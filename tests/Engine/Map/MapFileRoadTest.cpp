// The file road with a map: a test file server serves the synthetic world's
// terrain map 900002 in its compact form; the archive writer hands it to the client
// map expander, which writes the full form as stream 1; the map then opens
// from stream 1 without another expansion.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Base/files/Profile.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/Url.h"
#include "Engine/Map/MapTestUtil.h"
#include "Engine/Map/ZnApi.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"
#include "FcPeer.h"
#include "FcTestUtil.h"
#include "Net/download/DnBloat.h"

using namespace fctest;

namespace {

constexpr uint32_t kMapId = 900002;  // the world's map with a terrain
constexpr uint32_t kAnnounced = 0x5000;
constexpr uint32_t kVersion = 0x10000000u + kMapId;

uint32_t Crc(const std::string &bytes) {
    return CrcCompute(0, bytes.data(), bytes.size());
}

// The program registers this expander for client maps at start-up.
int ClientMap(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *output, void **) {
    return MapBloatFile(fileId, size, data, output, nullptr, 0);
}

TEST(MapFileRoad, AFetchedCompactMapIsExpandedAndOpensFromStreamOne) {
    const Bytes compactBytes = Generated("900002");
    const Bytes fullBytes = Generated("900002.bloated");
    ASSERT_FALSE(compactBytes.empty());
    const std::string compact(compactBytes.begin(), compactBytes.end());

    TempDir dir;
    ScratchArchive archive;
    FileSetDefaultArchive(archive.Handle());
    DnBloatSetExpanderForTest(kDnBloatClientMap, ClientMap);
    FcResetForTest(nullptr);
    FcPeer peer(0x0100007F);
    peer.AddFile(kMapId, kVersion, compact, CrcCompute(Crc(compact), &kMapId, 4));
    const std::string table = Table({DepRecord{kVersion, kMapId, {}}});
    peer.Announce(kAnnounced, 2, 3);
    peer.SetTable(table, CrcCompute(Crc(table), &kAnnounced, 4));
    {
        HProfile profile = ProfileCreate();
        ProfileSetUint(profile, u"File", u"ClientPort", peer.Port(), 0);
        CArray<char16_t> text;
        ProfileWriteText(profile, &text);
        HandleClose(HandleOf(profile));
        archive.Write(kFcProfileFileId, std::string(reinterpret_cast<const char *>(text.data), text.count * 2));
    }
    const std::string hosts = dir.Path() + "/hosts";
    {
        std::ofstream f(hosts);
        for (uint32_t slot = 1; slot <= 12; ++slot) {
            char16_t plain[64], fqdn[64];
            DnsNameBuild(0, u"File", slot, 1, 64, plain, 0);
            DnsNameBuild(0, u"File", slot, 1, 64, fqdn, kDnsNameFullyQualified);
            f << "127.0.0.1 " << AsciiOf(plain) << " " << AsciiOf(fqdn) << "\n";
        }
    }
    EnvScope env({{"VD_HOSTS", hosts.c_str()}, {"VD_RESOLVE_STRICT", "1"}});

    FcStart(archive.Handle(), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    uint32_t dep = 0;
    while (FcGetServerState(&dep) != kFcStatusDone && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint32_t batch = FcQueueFiles(&kMapId, 1, kFcQueueDependencies);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < until) {
        FcFlush();
        done = FcBatchState(batch) == kFcStatusDone;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FcStop();
    ASSERT_TRUE(done);
    EXPECT_EQ(archive.Read(kMapId), compact);

    // Stream 1 holds the full form; opening the map expands nothing.
    char16_t name[3];
    FileIdToName(kMapId, name);
    EXPECT_TRUE(FileIdExists(nullptr, kMapId, 1));
    {
        LogCapture log;
        ASSERT_EQ(MapOpen(name, 0, nullptr, 0), 1);
        const std::string lines = log.Take();
        EXPECT_EQ(lines.find("re-bloat"), std::string::npos) << lines;
        EXPECT_EQ(lines.find("default map"), std::string::npos) << lines;
    }
    // The map's terrain is the chunk's own (64 x 64 generated samples, not
    // the flat -100 of a created map), and the zones follow it.
    CMap *map = MapGetCurrent();
    ASSERT_TRUE(map && map->terrain);
    const CTerrain *terrain = TrnGetTerrainObject(map->terrain);
    ASSERT_TRUE(terrain);
    EXPECT_EQ(terrain->width, 64u);
    EXPECT_EQ(ZnGetTerrain(map->zones), map->terrain);
    const std::map<uint32_t, Bytes> chunks = SplitRiff(fullBytes);
    const Bytes &payload = chunks.at(2 | 2u << 28);
    float first = 0;
    memcpy(&first, payload.data() + 8 + 5 + 26 + 5, 4);  // after the magic and the header record
    EXPECT_EQ(*TrnTiledMapAt(&terrain->maps.heights, 0, 0), first);
    EXPECT_NE(first, -100.0f);
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, kMapId, 1, kFileRead, &error);
    ASSERT_NE(file, nullptr);
    uint32_t size = 0;
    auto *data = static_cast<uint8_t *>(FileReadAll(file, &size));
    EXPECT_EQ(Bytes(data, data + size), fullBytes);
    FileFreeData(file, data);
    HandleClose(HandleOf(file));

    MapUnload();
    FcResetForTest(nullptr);
    DnBloatSetExpanderForTest(kDnBloatClientMap, nullptr);
    FileSetDefaultArchive(nullptr);
}

}  // namespace
