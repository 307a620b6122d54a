// The page-turning book's frame while a leaf turns (the fold moved by the
// pointer every frame: both leaves laid out again, their pages and the two
// shadow strips drawn) in a book of 18 pages, beside a book lying still on
// a spread whose two pages are drawn again each frame, on the same
// software device in one run. Milliseconds per frame are reported and the
// turning frame's time over the still one's ("ratio"; goal within 3x).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchArchive.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Base/files/File.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstTestRows.h"
#include "Game/Books/BkApi.h"
#include "Img/ImgApi.h"

namespace {

constexpr uint32_t kBook = 1, kPages = 18;
struct Art {
    uint32_t id, width, height;
};
constexpr Art kArt[] = {{329742, 256, 512}, {329744, 256, 512}, {329746, 256, 512}, {329765, 128, 128},
                        {332766, 128, 512}, {332768, 128, 512}, {332770, 64, 64},   {329741, 256, 64},
                        {329767, 64, 128},  {332772, 64, 128},  {7002, 64, 64}};
BookPage g_pages[kPages];

void PutArt(const Art &art) {
    std::vector<uint32_t> texels(size_t(art.width) * art.height, 0xFF806040u + art.id % 64);
    const uint8_t *level = reinterpret_cast<const uint8_t *>(texels.data());
    CArray<uint8_t> bytes;
    if (ImgFileWriteMemory(u"art.dds", &level, nullptr, kImgFmtArgb8888, ImgSize{art.width, art.height}, 1, &bytes) != 1)
        return;
    uint32_t error = 0;
    if (HFile file = FileOpenStream(nullptr, art.id, 0, kFileWrite, &error)) {
        FileWrite(file, bytes.data, bytes.count);
        HandleClose(HandleOf(file));
    }
}

struct Books {
    Books() {
        ItCliModuleRegister();
        // The archive is the process's, set while no context is current.
        archive = bench_archive::OpenScratch("/tmp/vd_bench_books.dat");
        FileSetDefaultArchive(archive);
        for (const Art &a : kArt)
            PutArt(a);
        screen = new bench_ui::Screen(1024, 768);
        for (uint32_t i = 0; i < kPages; ++i)
            g_pages[i] = {-1, i, i % 3 == 0 ? kBookPictureSmall : 0u, i % 3 == 0 ? 7002u : 0u};
        ConstSupplyBookForTest(kBook, {kBook, 0, 0, kConstTextNone, 0, kPages, g_pages});
        *BkContextCreate() = {0, kBook, 0, 0, kConstTextNone, BOOK_KIND_PAGES, kPages + 1, (1u << kPages) - 1};
        turning = Make({0, 0});
        still = Make({512, 0});
        for (int i = 0; i < 200; ++i)
            bench_ui::Frame(16);
        // Both lie on spread 4; the turning one's right page is held by
        // the pointer, its fold brought to the middle of the spread.
        Send(turning, kFrMsgMouseDown, 400, 200, 0);
        for (int i = 0; i < 60; ++i)
            Turn();
    }
    ~Books() {
        FrDestroy(turning);
        FrDestroy(still);
        bench_ui::Frame(16);
        BkArtDestroy();
        BkContextDestroy();
        ConstClearTestRowsForTest();
        delete screen;
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
    }
    static HFrame Make(FrPoint at) {
        const HFrame book = FrCreate(0, 0, 0, BkBookProc, 0, nullptr);
        const FrSize size{kBkSpreadWidth, kBkSpreadHeight};
        FrSetRect(book, &at, &size);
        FrSendMsg(book, kBkMsgOpen, 0, nullptr);
        // A contents entry of spread 4, as a leaf reports it.
        FrNotifyParent(FrGetChild(book, 0), 13, 4, nullptr);
        return book;
    }
    static void Send(HFrame book, uint32_t message, float x, float y, uint32_t held) {
        const FrMouseMsg m{0, 0, x, y, 1, held, 0};
        FrSendInternal(&FrLookup(book)->msg, message, reinterpret_cast<uintptr_t>(&m), nullptr);
    }
    // One frame with the fold moved: it swings between two points of the
    // spread, never settling.
    void Turn() {
        swing = !swing;
        Send(turning, kFrMsgMouseMove, swing ? 180.0f : 320.0f, 200, 1);
        bench_ui::Frame(16);
    }
    void Still() {
        for (uint32_t i = 0; i < 2; ++i)
            if (const HFrame leaf = FrGetChild(still, int32_t(i)))
                for (int32_t holder : {0, 1})
                    if (const HFrame h = FrGetChild(leaf, holder); h && FrGetChild(h, 0))
                        FrInvalidate(FrGetChild(h, 0));
        bench_ui::Frame(16);
    }
    // Both leaves of the turning book show a page and a shadow strip.
    bool TurningShows() const {
        uint32_t pages = 0, strips = 0;
        for (int32_t i = 0; i < 2; ++i) {
            const HFrame leaf = FrGetChild(turning, i);
            for (int32_t c : {0, 1, 4, 5})
                pages += FrGetChild(leaf, c) && FrIsVisible(FrGetChild(leaf, c)) ? 1 : 0;
            for (int32_t c : {2, 3})
                strips += FrIsVisible(FrGetChild(leaf, c)) ? 1 : 0;
        }
        return pages == 4 && strips == 2;
    }

    bench_ui::Screen *screen = nullptr;
    HArchive archive = nullptr;
    HFrame turning = 0, still = 0;
    bool swing = false;
};

Books &TheBooks() {
    static Books books;
    return books;
}

void BM_BookFrameWhileTurning(benchmark::State &state) {
    Books &b = TheBooks();
    for (auto _ : state)
        b.Turn();
    if (!b.TurningShows())
        state.SkipWithError("the turning book does not show two leaves with their shadows");
}
BENCHMARK(BM_BookFrameWhileTurning)->Unit(benchmark::kMillisecond);

void BM_BookFrameStill(benchmark::State &state) {
    Books &b = TheBooks();
    for (auto _ : state)
        b.Still();
}
BENCHMARK(BM_BookFrameStill)->Unit(benchmark::kMillisecond);

void BM_BookTurningOverStill(benchmark::State &state) {
    Books &b = TheBooks();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { b.Turn(); }, [&] { b.Still(); }, 7, 20);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 3.0;
}
BENCHMARK(BM_BookTurningOverStill)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
