// Helpers of the file cache client's tests: a scratch archive, dependency
// tables, server packets and a clock the tests move.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Net/filecache/FcApi.h"
#include "Net/filecache/FcInt.h"
#include "TestSupport/TestSupport.h"

namespace fctest {

inline std::atomic<uint32_t> g_now{1000000};
inline uint32_t Clock() {
    return g_now.load();
}

inline std::string U32(uint32_t v) {
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

inline uint32_t Get32(const std::string &s, size_t at) {
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}

struct DepRecord {
    uint32_t value;
    uint32_t id;
    std::vector<uint32_t> deps;
};

inline std::string Table(const std::vector<DepRecord> &records) {
    std::string out = U32(0);
    for (const DepRecord &r : records) {
        out += U32(r.value) + U32(r.id);
        for (uint32_t d : r.deps)
            out += U32(d);
        out += U32(0);
    }
    return out;
}

// A server packet: sequence byte, type, size, payload.
inline std::string Packet(uint8_t seq, uint8_t type, const std::string &payload, uint32_t size = 0) {
    const uint16_t s = static_cast<uint16_t>(size ? size : 4 + payload.size());
    std::string out;
    out.push_back(static_cast<char>(seq));
    out.push_back(static_cast<char>(type));
    out.append(reinterpret_cast<const char *>(&s), 2);
    return out + payload;
}

// The packets a record without a socket sent, split by their size fields
// (the opening record is never among them).
struct SentPacket {
    uint8_t seq;
    uint8_t type;
    std::string payload;
};
inline std::vector<SentPacket> SplitSent(const std::string &sent) {
    std::vector<SentPacket> out;
    size_t at = 0;
    while (at + 4 <= sent.size()) {
        uint16_t size;
        memcpy(&size, sent.data() + at + 2, 2);
        if (size < 4 || at + size > sent.size())
            break;
        out.push_back({static_cast<uint8_t>(sent[at]), static_cast<uint8_t>(sent[at + 1]), sent.substr(at + 4, size - 4)});
        at += size;
    }
    return out;
}

// Every {id, version} pair of the request packets sent.
inline std::vector<std::pair<uint32_t, uint32_t>> RequestedPairs(const std::string &sent) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (const SentPacket &p : SplitSent(sent)) {
        if (p.type != kFcPktRequest)
            continue;
        for (size_t i = 0; i + 8 <= p.payload.size(); i += 8)
            pairs.push_back({Get32(p.payload, i), Get32(p.payload, i + 4)});
    }
    return pairs;
}

// A scratch archive in a temporary folder.
class ScratchArchive {
public:
    ScratchArchive() {
        const std::u16string path = ProgramPath(m_dir.Path() + "/Vd.dat");
        uint32_t error = 0;
        m_archive = ArchiveOpen(path.c_str(), kFileRead | kFileWrite, &error, nullptr);
    }
    ~ScratchArchive() {
        if (m_archive)
            HandleClose(HandleOf(m_archive));
    }
    HArchive Handle() const { return m_archive; }
    CExeArchiveFile *File() const { return static_cast<CExeArchiveFile *>(ArchiveGetEngine(HandleOf(m_archive))); }

    void Write(uint32_t id, const std::string &bytes) const {
        uint32_t ref = 0;
        ExeFileStreamWrite(File(), id, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), false, &ref);
        ExeFileStreamClose(File(), id, 0, &ref);
    }
    // Both forms of a file at a version, as the writer leaves them.
    void Put(uint32_t id, uint32_t version, const std::string &bytes) const {
        Write(version, bytes);
        ExeFileIdLink(File(), id, version);
        Write(version | 0x80000000u, bytes);
        ExeFileIdLink(File(), id | 0x80000000u, version | 0x80000000u);
    }
    std::string Read(uint32_t id) const {
        uint32_t ref = 0;
        std::string out;
        if (ExeFileStreamOpen(File(), id, 0, kExeFileRead, &ref) && ref) {
            uint32_t size = 0;
            const void *data = ExeFileStreamGetData(File(), id, 0, &size);
            out.assign(static_cast<const char *>(data), size);
            ExeFileFreeData(data);
        }
        ExeFileStreamClose(File(), id, 0, &ref);
        return out;
    }
    bool Has(uint32_t id) const {
        uint32_t lo = 0, hi = 0;
        return ExeFileIdRange(File(), id, &lo, &hi) != 0;
    }
    uint32_t Version(uint32_t id) const {
        bool found = false;
        return FcArchiveVersionOf(id, &found);
    }

private:
    TempDir m_dir;
    HArchive m_archive = nullptr;
};

// Resets the client around a test and gives it the test clock.
class ClientScope {
public:
    explicit ClientScope(HArchive archive = nullptr) {
        FcSetClockForTest(Clock);
        FcResetForTest(archive);
        const uint8_t resolved[12] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
        FcServerSetSlotStatesForTest(resolved);
    }
    ~ClientScope() {
        FcResetForTest(nullptr);
        FcSetClockForTest(nullptr);
    }
};

}  // namespace fctest
