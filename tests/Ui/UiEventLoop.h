// The event loop as the front end's tests run it on the software device:
// the frame system registers its handlers here (FrSetEvtOpsForTest), and
// Frame() turns the window's input records into events (tracked as the
// context tracks them), then sends a tick and a render.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "App/EvtContext.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"

class UiEventLoop {
public:
    // Before the frame system starts; one loop at a time.
    void Begin() {
        EvtOsResetForTest();
        EvtQueueInit(&queue);
        Current() = this;
        FrSetEvtOpsForTest(&kOps);
    }
    // After the frame system ended.
    void End() {
        FrSetEvtOpsForTest(nullptr);
        EvtQueueDestroy(&queue);
        EvtOsResetForTest();
        Current() = nullptr;
        handlers.clear();
    }
    void Dispatch(uint32_t type, uint32_t size, const void *payload, void *extra = nullptr) {
        uint32_t handled = 0;
        EvtInfo info{kEvtInfoLive, type, size, &handled, extra};
        // A handler may register or unregister others: walk a copy.
        const std::vector<Handler> now = handlers;
        for (const Handler &h : now)
            if (h.type == type && !handled)
                h.handler(&info, payload);
    }
    // As the event system does: descending priority, equal ones in
    // registration order; unregistering removes the first registration.
    void Register(uint32_t type, EvtHandlerProc handler, int32_t priority) {
        auto at = handlers.begin();
        while (at != handlers.end() && at->priority >= priority)
            ++at;
        handlers.insert(at, Handler{type, handler, priority});
    }
    void Unregister(uint32_t type, EvtHandlerProc handler) {
        for (auto at = handlers.begin(); at != handlers.end(); ++at) {
            if (at->type == type && at->handler == handler) {
                handlers.erase(at);
                return;
            }
        }
    }
    // The loop of the running test, for tables of plain functions.
    static UiEventLoop *Running() { return Current(); }
    // One frame: the window's records (its size report starts the frame
    // system's drawing), then a tick and a render of ms milliseconds.
    void Frame(uint32_t ms = 16) {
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
        Dispatch(kEvtTick, sizeof ms, &ms);
        EvtFrameRecord record{};
        Dispatch(kEvtRender, sizeof ms, &ms, &record);
    }

private:
    static UiEventLoop *&Current() {
        static UiEventLoop *current = nullptr;
        return current;
    }

    struct Handler {
        uint32_t type;
        EvtHandlerProc handler;
        int32_t priority;
    };
    EvtQueue queue;
    std::vector<Handler> handlers;
    static constexpr FrEvtOps kOps = {
        [](uint32_t type, EvtHandlerProc handler, int32_t priority) { Current()->Register(type, handler, priority); },
        [] { return uint32_t(0); },
        EvtGetWindowSize,
        [](HGrDevice) {},
    };
};
