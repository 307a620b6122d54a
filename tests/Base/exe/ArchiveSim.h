// An archive file in memory behind the six storage callbacks, with the
// failure modes of a real disk: async requests run in issue order when the
// test pumps them; writes are volatile until a flush; a crash keeps the
// durable bytes plus any prefix of the volatile writes (optionally tearing the
// last one at a sector boundary); any call can be made to fail.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"

// Test files define the same alias for themselves: one unnamed-namespace
// alias for all keeps it one name when files are compiled together.
namespace {
using Bytes = std::vector<uint8_t>;
}  // namespace

namespace archive_sim {

struct SimWrite {
    uint64_t offset;
    Bytes bytes;
};

class SimFile {
public:
    enum OpKind : uint32_t { kFlush = 0, kRead = 1, kBarrier = 2, kWrite = 3 };
    struct Op {
        uint32_t kind;
        uint64_t offset;
        Bytes bytes;      // write
        void *buffer;     // read
        uint32_t size;    // read
    };

    explicit SimFile(Bytes image = {}) : durable(image), current(std::move(image)) {}

    Bytes durable;   // survives any crash
    Bytes current;   // what reads see
    std::vector<SimWrite> unsynced;  // applied to current since the last flush, oldest first
    std::deque<Op> queue;            // async requests not yet run
    ExeArchive *archive = nullptr;
    uint32_t recordedError = 0;      // a failed write, reported by the next flush or barrier

    // Fault injection: the n-th call of a kind (counted from 1) fails; 0 = never.
    uint32_t failWriteAsyncAt = 0, failWriteSyncAt = 0, failReadSyncAt = 0, failFlushAt = 0;
    uint32_t writeAsyncCalls = 0, writeSyncCalls = 0, readSyncCalls = 0, flushCalls = 0, barrierCalls = 0;
    // Called before every queued request runs (the crash points).
    std::function<void(const Op &)> beforeOp;

    ArchiveStorage Storage(bool writable = true) {
        ArchiveStorage s{};
        s.readAsync = [](void *u, void *buffer, uint64_t offset, uint32_t size) {
            static_cast<SimFile *>(u)->queue.push_back(Op{kRead, offset, {}, buffer, size});
        };
        s.readSync = [](void *u, void *buffer, uint64_t offset, uint32_t size) -> uint32_t {
            auto *f = static_cast<SimFile *>(u);
            if (++f->readSyncCalls == f->failReadSyncAt)
                return kExeBadPath;
            f->ReadInto(buffer, offset, size);
            return 0;
        };
        if (writable) {
            s.writeAsync = [](void *u, const void *data, uint64_t offset, uint32_t size) {
                auto *f = static_cast<SimFile *>(u);
                auto *p = static_cast<const uint8_t *>(data);
                f->queue.push_back(Op{kWrite, offset, Bytes(p, p + size), nullptr, size});
            };
            s.writeSync = [](void *u, const void *data, uint64_t offset, uint32_t size) -> uint32_t {
                auto *f = static_cast<SimFile *>(u);
                if (++f->writeSyncCalls == f->failWriteSyncAt)
                    return kExeBadPath;
                auto *p = static_cast<const uint8_t *>(data);
                f->Apply(offset, Bytes(p, p + size));
                return 0;
            };
            s.flush = [](void *u) { static_cast<SimFile *>(u)->queue.push_back(Op{kFlush, 0, {}, nullptr, 0}); };
            s.barrier = [](void *u) { static_cast<SimFile *>(u)->queue.push_back(Op{kBarrier, 0, {}, nullptr, 0}); };
        }
        return s;
    }

    void ReadInto(void *buffer, uint64_t offset, uint32_t size) const {
        auto *out = static_cast<uint8_t *>(buffer);
        memset(out, 0, size);
        if (offset < current.size())
            memcpy(out, current.data() + offset, std::min<uint64_t>(size, current.size() - offset));
    }

    void Apply(uint64_t offset, const Bytes &bytes) {
        ApplyTo(&current, offset, bytes);
        unsynced.push_back(SimWrite{offset, bytes});
    }

    static void ApplyTo(Bytes *image, uint64_t offset, const Bytes &bytes, size_t keep = SIZE_MAX) {
        size_t n = std::min(keep, bytes.size());
        if (image->size() < offset + n)
            image->resize(offset + n);
        memcpy(image->data() + offset, bytes.data(), n);
    }

    // Runs one queued request; false when none is queued.
    bool Step() {
        if (queue.empty())
            return false;
        Op op = std::move(queue.front());
        queue.pop_front();
        if (beforeOp)
            beforeOp(op);
        switch (op.kind) {
        case kWrite:
            if (++writeAsyncCalls == failWriteAsyncAt)
                recordedError = recordedError ? recordedError : kExeBadPath;
            else
                Apply(op.offset, op.bytes);
            break;
        case kRead:
            ReadInto(op.buffer, op.offset, op.size);
            break;
        case kFlush: {
            uint32_t result = recordedError;
            recordedError = 0;
            if (++flushCalls == failFlushAt && result == 0)
                result = kExeBadPath;
            if (result == 0) {
                durable = current;
                unsynced.clear();
            }
            if (archive)
                ExeArchiveIoDone(archive, kFlush, result);
            break;
        }
        case kBarrier: {
            ++barrierCalls;
            uint32_t result = recordedError;
            recordedError = 0;
            if (archive)
                ExeArchiveIoDone(archive, kBarrier, result);
            break;
        }
        }
        return true;
    }

    void Pump() {
        while (Step()) {
        }
    }

    // The image after a crash that kept `keep` of the unsynced writes, the
    // last of them cut after tearBytes bytes when tearBytes is given.
    Bytes CrashImage(size_t keep, size_t tearBytes = SIZE_MAX) const {
        Bytes image = durable;
        for (size_t i = 0; i < keep; ++i)
            ApplyTo(&image, unsynced[i].offset, unsynced[i].bytes, i + 1 == keep ? tearBytes : SIZE_MAX);
        return image;
    }
};

// Logical content: id -> stream -> bytes.
using Content = std::map<uint32_t, std::map<uint8_t, Bytes>>;

// Reads every stream (0..maxStream) of ids 1..maxId through the engine's
// async read, checking each against its stored checksum. Returns false (and
// says why) when a stream's bytes do not match its checksum.
inline bool ReadAll(ExeArchive *archive, SimFile *file, uint32_t maxId, uint8_t maxStream, Content *out,
                    std::string *why) {
    for (uint32_t id = 1; id <= maxId; ++id) {
        for (uint32_t s = 0; s <= maxStream; ++s) {
            uint32_t idx, size, trailer;
            if (!ExeArchiveStreamInfo(archive, id, static_cast<uint8_t>(s), &idx, &size, &trailer))
                continue;
            Bytes data(size);
            if (size) {
                uint32_t crc = 0;
                ExeArchiveReadStream(archive, idx, data.data(), &crc);
                file->Pump();
                if (CrcCompute(0, data.data(), size) != crc) {
                    *why = "stream " + std::to_string(id) + ":" + std::to_string(s) + " fails its checksum";
                    return false;
                }
            }
            (*out)[id][static_cast<uint8_t>(s)] = std::move(data);
        }
    }
    return true;
}

}  // namespace archive_sim
