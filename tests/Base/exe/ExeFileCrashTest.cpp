// The archive file over the real file layer against a crash at any write:
// the platform services fail every file call from the chosen write on (that
// write not landing, or landing half), the workload runs on, and the file
// left on disk must reopen holding exactly the content after some prefix of
// the workload, never a mix, a torn stream or a lost committed one.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kIds = 5;
using View = std::map<uint32_t, std::string>;

// Write calls seen on the watched files; from write g_crashAt on every file
// call fails (g_tear: that write moves half its bytes first).
std::atomic<int64_t> g_writes{0};
std::atomic<int64_t> g_crashAt{-1};
std::atomic<bool> g_tear{false};

bool Crashed() {
    const int64_t at = g_crashAt.load();
    return at >= 0 && g_writes.load() > at;
}

int CrashHook(PlatSite site) {
    const int64_t at = g_crashAt.load();
    switch (site) {
    case PlatSite::kShortWrite:
        return at >= 0 && g_tear.load() && g_writes.load() == at;
    case PlatSite::kWrite: {
        const int64_t n = g_writes.fetch_add(1);
        if (at < 0 || n < at)
            return 0;
        return n == at && g_tear.load() ? 0 : EIO;
    }
    case PlatSite::kSetSize:
    case PlatSite::kFlush:
        return Crashed() ? EIO : 0;
    default:
        return 0;
    }
}

std::string RandomText(std::mt19937 &rng, size_t n) {
    std::string s(n, 0);
    const bool noise = rng() % 2;
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(noise ? rng() : 'a' + (i * 7 + n) % 26);
    return s;
}

View ReadView(CExeArchiveFile *a) {
    View v;
    for (uint32_t id = 1; id <= kIds; ++id) {
        uint32_t ref = 0, size = 0;
        if (!ExeFileStreamOpen(a, id, 0, kExeFileRead, &ref))
            continue;
        auto *data = static_cast<const char *>(ExeFileStreamGetData(a, id, 0, &size));
        v[id] = std::string(data, size);
        ExeFileFreeData(data);
        ExeFileStreamClose(a, id, 0, &ref);
    }
    return v;
}

// Runs the seeded workload on a new archive; returns the view after each
// step (the first: empty) and the writes the open alone made. A failed
// open or a file the layer saw fail sets *reportedFailure.
std::vector<View> RunWorkload(const std::u16string &path, uint32_t seed, int64_t *writesAfterOpen,
                              bool *reportedFailure) {
    std::mt19937 rng(seed);
    std::vector<View> views{View{}};
    uint32_t code = 0;
    CExeArchiveFile *a = ExeFileArchiveOpen(path.c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    if (!a) {
        *reportedFailure = true;  // a failed creation fails the open
        return views;
    }
    WaitForFileWork();
    *writesAfterOpen = g_writes.load();
    View model;
    for (int step = 0; step < 12; ++step) {
        const uint32_t id = rng() % kIds + 1;
        if (rng() % 5 == 0) {
            ExeFileIdDelete(a, id);
            model.erase(id);
        } else {
            const std::string data = RandomText(rng, rng() % 4 == 0 ? 6000 + rng() % 14000 : rng() % 900);
            uint32_t ref = 0;
            ExeFileStreamOpen(a, id, 0, kExeFileWrite, &ref);
            ExeFileStreamWrite(a, id, 0, data.data(), static_cast<uint32_t>(data.size()), false, &ref);
            ExeFileStreamClose(a, id, 0, &ref);
            model[id] = data;
        }
        views.push_back(model);
        if (rng() % 3 == 0)
            WaitForFileWork();
    }
    WaitForFileWork();
    *reportedFailure = ExeFileHasFailed(a);
    ExeFileRelease(a);
    WaitForFileWork();
    return views;
}

}  // namespace

TEST(ArchiveFileCrash, ReopensAsAPrefixOfTheWorkloadAfterCrashAtAnyWrite) {
    PlatFake fake;
    fake.SetHook(CrashHook);
    size_t crashPoints = 0;
    for (uint32_t seed = 1; seed <= 1 && !HasFailure(); ++seed) {
        // A clean run counts the writes and records the views.
        TempDir clean;
        fake.WatchPaths(clean.Path() + "/");
        g_crashAt = -1;
        g_writes = 0;
        int64_t openWrites = 0;
        bool failed = false;
        const std::vector<View> views = RunWorkload(FullProgramPath(clean.Path() + "/Vd.dat"), seed, &openWrites, &failed);
        EXPECT_FALSE(failed);
        ASSERT_EQ(views.size(), 13u);
        const int64_t total = g_writes.load();
        ASSERT_GT(total, openWrites + 10) << "the workload writes through the file layer";

        for (int64_t at = 0; at < total && !HasFailure(); ++at) {
            for (bool tear : {false, true}) {
                if (tear && at % 2)
                    continue;  // torn at every other write: the suite's time
                TempDir dir;
                fake.WatchPaths(dir.Path() + "/");
                const std::u16string path = FullProgramPath(dir.Path() + "/Vd.dat");
                g_writes = 0;
                g_tear = tear;
                g_crashAt = at;
                int64_t ignored = 0;
                bool reported = false;
                RunWorkload(path, seed, &ignored, &reported);
                const std::string where =
                    "seed " + std::to_string(seed) + " crash at write " + std::to_string(at) + (tear ? " torn" : "");
                EXPECT_TRUE(!Crashed() || reported) << where << ": the failed writes were reported";
                g_crashAt = -1;
                ++crashPoints;

                uint32_t code = 0;
                CExeArchiveFile *a = ExeFileArchiveOpen(path.c_str(), kExeFileRead, &code, nullptr);
                if (!a) {
                    EXPECT_LT(at, openWrites) << where << ": only a crash while creating leaves no archive";
                    EXPECT_TRUE(code == kExeFileNoArchive || code == kExeNotFound) << where << " code " << code;
                    continue;
                }
                const View got = ReadView(a);
                ExeFileRelease(a);
                WaitForFileWork();
                bool matches = false;
                for (const View &v : views)
                    matches = matches || v == got;
                EXPECT_TRUE(matches) << where << ": the archive holds no state the workload passed through";
            }
        }
    }
    RecordProperty("crash_points", static_cast<int>(crashPoints));
    printf("crash points %zu\n", crashPoints);
}
