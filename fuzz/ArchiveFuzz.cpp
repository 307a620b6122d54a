// Fuzz target of the archive engine: open and repair over the in-memory
// storage (tests/Base/exe/ArchiveSim.h) from arbitrary bytes, read-only and
// then writable with create, checking every invariant and that a stream
// written afterwards survives a reopen. Seeds: fuzz/make_archive_seeds.py
// (an independent writer of the format) plus findings of earlier runs.
// The program replaces the global new and delete; libFuzzer's own nothrow
// new is not replaced, so run it with ASAN_OPTIONS=alloc_dealloc_mismatch=0.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <algorithm>
#include <vector>

#include "ArchiveSim.h"
#include "Base/exe/ExeApi.h"
#include "Base/rtl/Array.h"
#include "Base/files/RtlApi.h"

using namespace archive_sim;

namespace {

void NoProgress(uint32_t, uint32_t) {}

// Reads every exported stream; a checksum mismatch is allowed (stream bytes
// are not verified at open) but must be reported, never crash.
void ReadExported(ExeArchive *a, SimFile *file) {
    CArray<ArchiveExportRecord> records;
    ExeArchiveExport(a, &records);
    for (const ArchiveExportRecord &r : records) {
        uint32_t idx, size, trailer;
        if (!ExeArchiveStreamInfo(a, r.highestId, r.stream, &idx, &size, &trailer) || size == 0 || size > (1u << 24))
            continue;
        Bytes buffer(size);
        uint32_t crc;
        ExeArchiveReadStream(a, idx, buffer.data(), &crc);
        file->Pump();
        uint32_t expanded;
        (void)ArchiveTrailerParse(buffer.data(), size, trailer, &expanded);
    }
}

std::string ArchiveFuzzOne(const uint8_t *data, size_t size) {
    const Bytes image(data, data + size);
    {
        SimFile file(image);
        ArchiveStorage s = file.Storage(false);
        ExeArchive *a = ExeArchiveOpen(image.size(), false, NoProgress, &s, &file);
        if (a) {
            file.archive = a;
            if (!ExeArchiveCheck(a))
                return "read-only open broke an invariant";
            ReadExported(a, &file);
            ExeArchiveClose(a);
        }
        if (file.current != image)
            return "a read-only open wrote to the file";
    }
    SimFile file(image);
    ArchiveStorage s = file.Storage(true);
    uint32_t error = 0;
    ExeArchive *a = ExeArchiveOpen(image.size(), true, NoProgress, &s, &file, &error);
    if (!a)
        return "a writable open with create failed (error " + std::to_string(error) + ")";
    file.archive = a;
    file.Pump();
    if (!ExeArchiveCheck(a))
        return "writable open broke an invariant";
    CArray<ArchiveExportRecord> records;
    ExeArchiveExport(a, &records);
    const uint8_t payload[700] = {1, 2, 3};
    ExeArchiveWriteStream(a, 0xFEED, 3, payload, sizeof payload, 0);
    if (records.Count() > 0)
        ExeArchiveDeleteId(a, records[0].lowestId);
    file.Pump();
    if (!ExeArchiveCheck(a))
        return "changes broke an invariant";
    ExeArchiveClose(a);
    SimFile again(file.current);
    ArchiveStorage r = again.Storage(false);
    ExeArchive *b = ExeArchiveOpen(again.current.size(), false, nullptr, &r, &again);
    if (!b)
        return "the archive written after the fuzz input does not open";
    again.archive = b;
    uint32_t idx, got, trailer;
    const bool found = ExeArchiveStreamInfo(b, 0xFEED, 3, &idx, &got, &trailer) && got == sizeof payload;
    ExeArchiveClose(b);
    return found ? "" : "a committed stream went missing";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Inputs beyond a few MiB only slow the scan down.
    if (size > (4u << 20))
        return 0;
    const std::string problem = ArchiveFuzzOne(data, size);
    if (!problem.empty()) {
        fprintf(stderr, "archive fuzz: %s\n", problem.c_str());
        abort();
    }
    return 0;
}
