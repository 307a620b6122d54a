// The frame system's test fixture: a fake event context (registered
// handlers, playback flag, window size, the bound device), a graphics device
// over the recording back end, and scripted procedures that log every call.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "TestSupport/TestSupport.h"

struct FrCall {
    int proc;  // N of FrTestProc<N>
    HFrame frame;
    uint32_t id;
    uint32_t level;
    uint32_t flags;
    uintptr_t param;  // message 4: the query's param; 9: the param word
    bool operator==(const FrCall &) const = default;
};

// What the scripted procedures do: each logs its call; `bases` names the
// base a procedure answers to message 4; `on` may answer a message itself
// (a value) or let the procedure pass it on (nullopt).
struct FrScript {
    std::vector<FrCall> calls;
    std::map<int, FrProc> bases;
    std::map<int, uint32_t> baseFlags;
    std::function<std::optional<uintptr_t>(int proc, const FrameMsg *msg, uintptr_t value, void *out)> on;

    // The calls of one message id, as "proc:frame".
    std::vector<std::string> Of(uint32_t id) const {
        std::vector<std::string> out;
        for (const FrCall &c : calls) {
            if (c.id == id)
                out.push_back(std::to_string(c.proc) + ":" + std::to_string(c.frame));
        }
        return out;
    }
    std::vector<uint32_t> Ids(HFrame frame) const {
        std::vector<uint32_t> out;
        for (const FrCall &c : calls) {
            if (c.frame == frame)
                out.push_back(c.id);
        }
        return out;
    }
};
inline FrScript *g_frScript = nullptr;

template <int N>
uintptr_t FrTestProc(const FrameMsg *msg, uintptr_t value, void *out) {
    FrCall call{N, msg->frame, msg->id, msg->level, msg->flags, 0};
    if (msg->id == kFrMsgQueryBase)
        call.param = reinterpret_cast<const FrProcQuery *>(value)->param;
    if (msg->id == kFrMsgAttached)
        call.param = *reinterpret_cast<const uintptr_t *>(value);
    g_frScript->calls.push_back(call);
    if (g_frScript->on) {
        if (std::optional<uintptr_t> r = g_frScript->on(N, msg, value, out))
            return *r;
    }
    if (msg->id == kFrMsgQueryBase) {
        auto *query = reinterpret_cast<FrProcQuery *>(value);
        if (auto it = g_frScript->bases.find(N); it != g_frScript->bases.end())
            query->baseProc = it->second;
        if (auto it = g_frScript->baseFlags.find(N); it != g_frScript->baseFlags.end())
            query->baseFlags = it->second;
    }
    return FrDefProc(msg, value, out);
}
// The scripted procedures the tests create frames with by name.
inline constexpr FrProc kA = FrTestProc<1>;
inline constexpr FrProc kB = FrTestProc<2>;
inline constexpr FrProc kC = FrTestProc<3>;
inline constexpr FrProc kD = FrTestProc<4>;

// The fake event context.
struct FrFakeEvents {
    std::vector<std::pair<uint32_t, EvtHandlerProc>> handlers;
    uint32_t playback = 0;
    EvtWindowSize size{800, 600};
    HGrDevice bound = nullptr;
};
inline FrFakeEvents *g_frEvents = nullptr;

inline const FrEvtOps kFrFakeEvtOps = {
    [](uint32_t type, EvtHandlerProc handler, int32_t priority) {
        EXPECT_EQ(priority, 0);
        g_frEvents->handlers.push_back({type, handler});
    },
    [] { return g_frEvents->playback; },
    [](EvtWindowSize *out) { *out = g_frEvents->size; },
    [](HGrDevice device) { g_frEvents->bound = device; },
};

class FrFixture : public ::testing::Test {
protected:
    void SetUp() override {
        g_frScript = &script;
        g_frEvents = &events;
        FrSetEvtOpsForTest(&kFrFakeEvtOps);
        GrDdiResetForTest();
        backEnd.Register(kDdiTypeDx8);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        ASSERT_TRUE(device);
        GrDeviceApplySettings(device);
        backEnd.Clear();
        if (startFrames)
            FrApiInit(device);
    }
    void TearDown() override {
        script.on = nullptr;  // it may hold locals of the test
        FrShutdown();
        FrResetForTest();
        FrSetEvtOpsForTest(nullptr);
        FrSetCaptureDirForTest(nullptr);
        GrRecordedDeviceClose(device);
        g_frScript = nullptr;
        g_frEvents = nullptr;
    }

    void Send(uint32_t type, const void *payload, uint32_t size, void *extra = nullptr) {
        uint32_t handled = 0;
        EvtInfo info{kEvtInfoLive, type, size, &handled, extra};
        for (auto &[t, handler] : events.handlers) {
            if (t == type)
                handler(&info, payload);
        }
    }
    void Tick(uint32_t ms) { Send(kEvtTick, &ms, sizeof ms); }
    void Render() {
        const uint32_t ms = 0;
        Send(kEvtRender, &ms, sizeof ms, &frameRecord);
    }
    void Resize(int32_t width, int32_t height) {
        const EvtWindowSize size{width, height};
        Send(kEvtResize, &size, sizeof size);
    }
    // Tick, then render: one frame of the event context.
    void Frame(uint32_t ms) {
        Tick(ms);
        Render();
    }

    HFrame Create(HFrame parent, FrProc proc, uint32_t style = 0, uintptr_t param = 0, uint32_t childId = 0) {
        return FrCreate(parent, style, childId, proc, param, nullptr);
    }

    bool startFrames = true;
    FrScript script;
    FrFakeEvents events;
    GrRecorder backEnd;
    HGrDevice device = nullptr;
    EvtFrameRecord frameRecord{};
};
