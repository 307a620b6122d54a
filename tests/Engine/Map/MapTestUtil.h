// Helpers of the map tests: map images built chunk by chunk, the generator's
// files, and rows that record what the map did with them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapTestFiles.h"
#include "TestSupport/TestSupport.h"

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes *out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline Bytes HeaderBytes(uint32_t version = kMapHeaderVersion) {
    Bytes b;
    PutU32(&b, kMapHeaderMagic);
    PutU32(&b, version);
    return b;
}

// A dependency chunk of the given names (UTF-16, each terminated).
inline Bytes DependencyBytes(const std::vector<std::u16string> &names, uint32_t signature = kMapPathSignature) {
    Bytes b;
    PutU32(&b, signature);
    b.push_back(1);
    for (const std::u16string &n : names) {
        for (char16_t c : n) {
            b.push_back(static_cast<uint8_t>(c));
            b.push_back(static_cast<uint8_t>(c >> 8));
        }
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

// A container image: chunks by id in the order given.
inline Bytes RiffImage(uint32_t type, const std::vector<std::pair<uint32_t, Bytes>> &chunks) {
    Bytes b{'f', 'f', 'v', 'r', static_cast<uint8_t>(type)};
    for (const auto &[id, data] : chunks) {
        PutU32(&b, id);
        PutU32(&b, static_cast<uint32_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

using maptest::Generated;
using maptest::HexFixture;

// A scratch archive made the default one, holding the world map's models
// (the props' expansion reads each one's collision stream from it); no
// longer the default and closed on destruction.
class WorldModelArchive {
public:
    WorldModelArchive() {
        uint32_t error = 0;
        m_archive =
            ArchiveOpen(ProgramPath(m_dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        EXPECT_NE(m_archive, nullptr);
        FileSetDefaultArchive(m_archive);
        for (uint32_t id : {900010u, 900011u, 900012u, 900013u, 900035u}) {
            const Bytes bytes = Generated(std::to_string(id));
            HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
            EXPECT_NE(file, nullptr);
            if (!file)
                continue;
            EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
            HandleClose(HandleOf(file));
        }
    }
    ~WorldModelArchive() {
        FileSetDefaultArchive(nullptr);
        if (m_archive)
            HandleClose(HandleOf(m_archive));
    }
    WorldModelArchive(const WorldModelArchive &) = delete;
    WorldModelArchive &operator=(const WorldModelArchive &) = delete;

private:
    TempDir m_dir;
    HArchive m_archive = nullptr;
};

// The container image without its full-form Path data chunk, the other
// chunks in their order. The expansion builds the pathing maps itself; the
// generator's full form holds a Path chunk that loads, not the one the
// build writes (the path module's tests check that one).
inline Bytes WithoutPathData(const Bytes &image) {
    if (image.size() < 5)
        return image;
    Bytes out(image.begin(), image.begin() + 5);
    size_t at = 5;
    while (at + 8 <= image.size()) {
        const uint32_t id = image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t(image[at + 3]) << 24;
        const uint32_t size =
            image[at + 4] | image[at + 5] << 8 | image[at + 6] << 16 | uint32_t(image[at + 7]) << 24;
        const size_t next = std::min(image.size(), at + 8 + size_t(size));
        if (id != MapChunkMakeId(kMapChunkPath, kMapFormBloated))
            out.insert(out.end(), image.begin() + long(at), image.begin() + long(next));
        at = next;
    }
    out.insert(out.end(), image.begin() + long(at), image.end());
    return out;
}

// The chunks of a container image by id (a test's view, independent of the
// container reader).
std::map<uint32_t, Bytes> SplitRiff(const Bytes &image);

// Replaces every row by one that records each operation ("create 12",
// "load 4", "destroy 3", "bloat 2") around the table's own, and fails the
// load or bloat of one type when asked. Restores the table on destruction.
class RecordingRows {
public:
    RecordingRows();
    ~RecordingRows();
    RecordingRows(const RecordingRows &) = delete;
    RecordingRows &operator=(const RecordingRows &) = delete;
    void FailLoad(uint32_t type) { m_failLoad = type; }
    void FailBloat(uint32_t type) { m_failBloat = type; }
    std::vector<std::string> Take();

    static RecordingRows *s_current;
    std::vector<std::string> calls;
    std::vector<MapSize> createSizes;
    uint32_t m_failLoad = ~0u;
    uint32_t m_failBloat = ~0u;
    MapChunkType rows[kMapChunkTypes];
    MapChunkType own[kMapChunkTypes];
};

// The types of the client kind in loading order.
std::vector<uint32_t> ClientTypes();
