// What the character scenes share: a scratch archive holding the generated
// world's composites, the device, the event loop and the frame system, torn
// down in the order they were made. A scene holds one and adds its frames;
// its own destructor (run first) takes its frames and models away.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "BenchArchive.h"
#include "BenchCompositeWorld.h"
#include "BenchUiFrame.h"
#include "Base/files/File.h"
#include "Client/Char/CharData.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Net/download/DnInt.h"
#include "Ui/UiInt.h"

namespace bench_world {

struct CompositeScene {
    std::string path;
    HArchive archive = nullptr;
    HGrDevice device = nullptr;
    DnSeams seams = DnDefaultSeams();
    bool quietDownloads;
    bool ok = false;

    // quietDownloads: the downloader queues nothing (every file is in the
    // archive already), for scenes that reach it through the front end.
    CompositeScene(std::string scratch, uint32_t width, uint32_t height, bool quiet)
        : path(std::move(scratch)), quietDownloads(quiet) {
        archive = bench_archive::OpenScratch(path);
        if (!archive)
            return;
        FileSetDefaultArchive(archive);
        if (quietDownloads) {
            seams.fcQueueFiles = [](const uint32_t *, uint32_t, uint32_t) { return 1u; };
            DnSetSeamsForTest(&seams);
        }
        device = bench_ui::MakeDevice(width, height);
        if (!device)
            return;
        ModelSetKeepCaches(1);
        CpsSetClientQueries(CpsClientQueries{.appearanceDecodeField = CharAppearanceDecodeField});
        ok = PutCompositeWorld();
        bench_ui::BeginEvents();
        UiFramesBegin(device);
    }
    ~CompositeScene() {
        if (device) {
            UiFramesEnd();
            bench_ui::EndEvents();
        }
        CpsResetForTest();
        ModelFlushCaches();
        if (quietDownloads) {
            DnQueueResetForTest();
            DnSetSeamsForTest(nullptr);
        }
        if (device)
            bench_ui::EndDevice(device);
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        remove(path.c_str());
    }
    CompositeScene(const CompositeScene &) = delete;
    CompositeScene &operator=(const CompositeScene &) = delete;
};

}  // namespace bench_world
