// A recording back end for the graphics core's tests: it reads every buffer
// by the reader rules of the command stream (sizes, codes, batch steps),
// keeps what it saw, and answers the queries and callbacks a back end does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"

struct GrSeen {
    uint32_t device;
    uint32_t call;  // which entry call (0, 1, ...)
    uint32_t code;
    std::vector<uint8_t> bytes;

    template <typename Record>
    Record As() const {
        Record r;
        EXPECT_GE(bytes.size(), sizeof r);
        memcpy(&r, bytes.data(), sizeof r);
        return r;
    }
};

class GrRecorder {
public:
    std::vector<GrSeen> seen;
    uint32_t calls = 0;
    const DdiCallbacks *callbacks = nullptr;
    // Answers: per code, else 0.
    std::map<uint32_t, DdiResult> results;
    uint32_t caps = 0;             // flags answered to DDI_CMD_GET_CAPS
    uint32_t videoMemory = 0;
    std::vector<std::vector<uint32_t>> modes;  // {width, height, bits, refresh}
    void *window = nullptr;        // answer to DDI_CMD_GET_WINDOW
    // The back buffer that DDI_CMD_READ_BACK hands to the conversion.
    std::vector<uint8_t> backBuffer;
    uint32_t backFormat = 0, backWidth = 0, backHeight = 0, backPitch = 0;
    // Runs for every record before it is answered (a back end calling back).
    std::function<void(const DdiCommand *)> onRecord;

    // The entry of the type this recorder is registered for.
    static GrRecorder *&ForType(uint32_t type) {
        static GrRecorder *byType[5] = {};
        return byType[type];
    }
    void Register(uint32_t type) {
        ForType(type) = this;
        GrDdiRegisterEntry(type, type == kDdiTypeDx8 ? &Entry<kDdiTypeDx8> : &Entry<kDdiTypeDx9>);
    }

    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const GrSeen &s : seen)
            codes.push_back(s.code);
        return codes;
    }
    std::vector<uint32_t> CodesOfCall(uint32_t call) const {
        std::vector<uint32_t> codes;
        for (const GrSeen &s : seen) {
            if (s.call == call)
                codes.push_back(s.code);
        }
        return codes;
    }
    void Clear() {
        seen.clear();
        calls = 0;
    }

    template <uint32_t Type>
    static DdiResult Entry(uint32_t device, uint32_t byteCount, const DdiCommand *records) {
        return ForType(Type)->Walk(device, byteCount, records);
    }

private:
    DdiResult Walk(uint32_t device, uint32_t byteCount, const DdiCommand *records) {
        EXPECT_NE(byteCount, 0u) << "a send of zero bytes is never made";
        const uint32_t call = calls++;
        const auto *at = reinterpret_cast<const uint8_t *>(records);
        uint32_t left = byteCount;
        DdiResult last = kDdiOk;
        while (left) {
            const auto *cmd = reinterpret_cast<const DdiCommand *>(at);
            EXPECT_GE(left, sizeof(DdiCommand));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(cmd) % 8, 0u) << "records stay 8-aligned";
            EXPECT_TRUE(cmd->size >= 8 && cmd->size % 8 == 0 && cmd->size <= left) << cmd->size;
            EXPECT_TRUE(DdiIsTopLevelCode(cmd->code)) << "code " << cmd->code;
            uint32_t step = cmd->size;
            if (cmd->code == DDI_CMD_DRAW_BATCH) {
                step = reinterpret_cast<const DdiCmdDrawBatch *>(cmd)->byteCount;
                EXPECT_LE(step, left);
            }
            if (step < 8 || step > left || !DdiIsTopLevelCode(cmd->code))
                return kDdiFailed;
            seen.push_back({device, call, cmd->code, std::vector<uint8_t>(at, at + step)});
            if (onRecord)
                onRecord(cmd);
            last = Answer(cmd);
            if (last == kDdiDeviceLost || last == kDdiDriverError)
                last = kDdiOk;
            at += step;
            left -= step;
        }
        return last;
    }

    DdiResult Answer(const DdiCommand *cmd) {
        const auto found = results.find(cmd->code);
        const DdiResult result = found == results.end() ? kDdiOk : found->second;
        switch (cmd->code) {
        case DDI_CMD_INIT:
            callbacks = reinterpret_cast<const DdiCmdInit *>(cmd)->callbacks;
            break;
        case DDI_CMD_GET_CAPS: {
            if (result != kDdiOk)
                break;  // a refusing back end writes nothing
            const auto *q = reinterpret_cast<const DdiCmdGetCaps *>(cmd);
            if (q->flags)
                *q->flags = caps;
            if (q->videoMemory)
                *q->videoMemory = videoMemory;
            if (q->name && q->nameCapacity >= 3)
                memcpy(q->name, u"Vd", 6);
            break;
        }
        case DDI_CMD_ENUM_MODES: {
            const auto *q = reinterpret_cast<const DdiCmdEnumModes *>(cmd);
            if (q->modeIndex >= modes.size())
                return kDdiEndOfList;
            *q->width = modes[q->modeIndex][0];
            *q->height = modes[q->modeIndex][1];
            *q->bits = modes[q->modeIndex][2];
            *q->refresh = modes[q->modeIndex][3];
            break;
        }
        case DDI_CMD_GET_WINDOW:
            *reinterpret_cast<const DdiCmdGetWindow *>(cmd)->window = window;
            break;
        case DDI_CMD_READ_BACK: {
            const auto *q = reinterpret_cast<const DdiCmdReadBack *>(cmd);
            if (!backWidth || !backHeight)
                return kDdiOk;  // no back buffer: the conversion is not called
            const DdiReadBackSize destination{q->width, q->height};
            const DdiReadBackSize source{backWidth, backHeight};
            q->convert(q->pixels, q->format, &destination, backBuffer.empty() ? nullptr : backBuffer.data(),
                       backFormat, &source, backPitch);
            break;
        }
        default:
            break;
        }
        return result;
    }
};

// Registers a recorder for one back-end type for the scope, and forgets the
// entries and the chosen type at its end.
class GrRecorderScope {
public:
    explicit GrRecorderScope(GrRecorder *recorder, uint32_t type = kDdiTypeDx8) : m_type(type) {
        recorder->Register(type);
    }
    ~GrRecorderScope() {
        GrDdiRegisterEntry(m_type, nullptr);
        GrRecorder::ForType(m_type) = nullptr;
    }

private:
    uint32_t m_type;
};

// A Direct3D 8 device over a recorder, made from clean device and id
// tables; null when the core refused it.
inline HGrDevice GrRecordedDeviceOpen(GrRecorder &backEnd) {
    GrDdiResetForTest();
    GrIdResetForTest();
    backEnd.Register(kDdiTypeDx8);
    return GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
}
// Closes the device (when there is one) and leaves the tables and the
// registration clean.
inline void GrRecordedDeviceClose(HGrDevice device) {
    if (device)
        HandleClose(HandleOf(device));
    GrDdiResetForTest();
    GrRecorder::ForType(kDdiTypeDx8) = nullptr;
    GrIdResetForTest();
}
