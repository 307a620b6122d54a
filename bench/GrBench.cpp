// The command stream's cost: a frame of 10,000 small records appended to a
// device and sent to an entry that only walks them, beside copying the same
// bytes into a std::vector and walking that, side by side in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Engine/Gr/GrInt.h"

namespace {

constexpr int kRecords = 10000;

uint64_t g_walked = 0;

uint32_t Walk(const uint8_t *at, uint32_t bytes) {
    uint32_t records = 0;
    while (bytes) {
        const auto *cmd = reinterpret_cast<const DdiCommand *>(at);
        g_walked += cmd->code;
        at += cmd->size;
        bytes -= cmd->size;
        ++records;
    }
    return records;
}

DdiResult WalkingEntry(uint32_t, uint32_t byteCount, const DdiCommand *records) {
    Walk(reinterpret_cast<const uint8_t *>(records), byteCount);
    return kDdiOk;
}

void BM_DeviceFrameOfSmallRecords(benchmark::State &state) {
    GrDdiRegisterEntry(kDdiTypeDx8, WalkingEntry);
    HGrDevice device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    CGrDevice *d = GrDeviceResolve(device);
    GrDeviceApplySettings(device);
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            auto *clear = reinterpret_cast<DdiCmdClear *>(GrDeviceAppendCurrent(d, DDI_CMD_CLEAR, sizeof(DdiCmdClear)));
            clear->flags = 1;
            clear->color = uint32_t(i);
        }
        GrDeviceSendBuffers(d);
    }
    benchmark::DoNotOptimize(g_walked);
    state.SetItemsProcessed(state.iterations() * kRecords);
    HandleClose(HandleOf(device));
    GrDdiRegisterEntry(kDdiTypeDx8, nullptr);
}
BENCHMARK(BM_DeviceFrameOfSmallRecords);

void BM_VectorFrameOfSmallRecords(benchmark::State &state) {
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        buffer.clear();  // the storage stays, as the device's does
        for (int i = 0; i < kRecords; ++i) {
            DdiCmdClear clear{{sizeof(DdiCmdClear), DDI_CMD_CLEAR}, 1, uint32_t(i)};
            const size_t at = buffer.size();
            buffer.resize(at + sizeof clear);
            memcpy(buffer.data() + at, &clear, sizeof clear);
        }
        Walk(buffer.data(), uint32_t(buffer.size()));
    }
    benchmark::DoNotOptimize(g_walked);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_VectorFrameOfSmallRecords);

}  // namespace

BENCHMARK_MAIN();
