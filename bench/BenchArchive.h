// A benchmark's own data archive: an empty writable archive at a scratch
// path, the file an earlier run left there removed first.
#pragma once

#include <cstdio>
#include <string>

#include "Base/files/File.h"

namespace bench_archive {

// Null when the archive cannot be opened.
inline HArchive OpenScratch(const std::string &path) {
    std::remove(path.c_str());
    const std::u16string name(path.begin(), path.end());
    uint32_t error = 0;
    return ArchiveOpen(name.c_str(), kFileRead | kFileWrite, &error, nullptr);
}

}  // namespace bench_archive
