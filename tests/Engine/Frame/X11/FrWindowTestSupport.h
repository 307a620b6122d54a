// The frame system over the game window of a windowed device on a real X
// server (Xvfb): the fixture starts the host and the event system's window
// input, gives the frame system a recording event context, and pumps the
// window's input records to the frame system's own handlers as the event
// loop would. Each test file keeps its own record of what its frames heard.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../Dx/DxTestSupport.h"
#include "App/EvtContext.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Platform/Host/PlatHost.h"

inline bool FrWindowShell(const std::string &command) {
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class FrWindowTest : public DxTest {
protected:
    void SetUp() override {
        const char *display = getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "the display tests run on a virtual X server (scripts/with_xvfb)";
        setenv("SDL_RENDER_DRIVER", "software", 0);
        DxTest::SetUp();
        PlatHostStart();
        EvtOsResetForTest();
        EvtQueueInit(&queue);
        s_handlers = &handlers;
        FrSetEvtOpsForTest(&kOps);
        device = MakeWindowed();
        ASSERT_TRUE(device);
        FrApiInit(device);
    }
    void TearDown() override {
        FrShutdown();
        FrResetForTest();
        FrSetEvtOpsForTest(nullptr);
        EvtQueueDestroy(&queue);
        EvtOsResetForTest();
        for (HGrDevice d : devices)
            HandleClose(HandleOf(d));
        devices.clear();
        DrainQuit();
        PlatHostStop();
        DxTest::TearDown();
        s_handlers = nullptr;
    }
    // Hands one event to the frame system's handlers of its type, as the
    // event context dispatches it.
    void Dispatch(uint32_t type, uint32_t size, const void *payload, void *extra = nullptr) {
        uint32_t handled = 0;
        EvtInfo info{kEvtInfoLive, type, size, &handled, extra};
        for (auto &[t, handler] : handlers) {
            if (t == type && !handled)
                handler(&info, payload);
        }
    }
    // One tick and render of the event context: lays the frames out and
    // draws them.
    void RenderPass(uint32_t ms = 16) {
        Dispatch(kEvtTick, sizeof ms, &ms);
        EvtFrameRecord record{};
        Dispatch(kEvtRender, sizeof ms, &ms, &record);
    }
    // The event loop's input step: the window's messages become events,
    // dispatched until `done` holds or ms have passed.
    void Pump(int ms, const std::function<bool()> &done = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end && !(done && done())) {
            EvtOsPump(&queue);
            for (EvtQueueBlock *b = ListFirst(&queue.blocks); b; b = ListNext(&queue.blocks, b)) {
                for (const uint8_t *at = b->read; at < b->write;) {
                    uint16_t header[2];
                    memcpy(header, at, sizeof header);
                    const uint32_t type = header[0] & 0x7FFFu, size = header[1];
                    EvtOsTrack(type, size, at + 4);
                    Dispatch(type, size, at + 4);
                    at += (4 + size + 3) & ~3u;
                }
            }
            EvtQueueDestroy(&queue);
            EvtQueueInit(&queue);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    HGrDevice device = nullptr;
    EvtQueue queue;
    std::vector<std::pair<uint32_t, EvtHandlerProc>> handlers;

private:
    static inline std::vector<std::pair<uint32_t, EvtHandlerProc>> *s_handlers = nullptr;
    static constexpr FrEvtOps kOps = {
        [](uint32_t type, EvtHandlerProc handler, int32_t) { s_handlers->push_back({type, handler}); },
        [] { return uint32_t(0); },
        [](EvtWindowSize *out) { *out = {320, 240}; },
        [](HGrDevice) {},
    };
};
