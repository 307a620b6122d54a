// The synthetic world's files in an archive of a benchmark's own: a fresh
// folder under the temporary one with a "Vd.dat" made the default archive,
// each named file copied in from the world generator's output. The archive
// is closed and the folder removed when it goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>

#include "Base/files/File.h"
#include "Base/os/OsApi.h"

namespace bench_world {

class Archive {
public:
    // False when the archive cannot be made or a file is missing or empty
    // (the world generator has not run).
    bool Open(const char *tag, std::initializer_list<uint32_t> ids) {
        m_dir = std::filesystem::temp_directory_path() /
                (std::string("vd-") + tag + "-bench." + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_dir);
        char16_t path[kOsMaxPath];
        uint32_t length = 0, error = 0;
        if (!OsPathFromNative((m_dir / "Vd.dat").c_str(), path, kOsMaxPath, &length))
            return false;
        m_archive = ArchiveOpen(path, kFileRead | kFileWrite, &error, nullptr);
        if (!m_archive)
            return false;
        FileSetDefaultArchive(m_archive);
        for (uint32_t id : ids) {
            std::ifstream in(std::string(VD_WORLDGEN_DIR) + "/" + std::to_string(id), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
            if (bytes.empty() || !file)
                return false;
            const bool written = FileWrite(file, bytes.data(), uint32_t(bytes.size()));
            HandleClose(HandleOf(file));
            if (!written)
                return false;
        }
        return true;
    }
    ~Archive() {
        FileSetDefaultArchive(nullptr);
        if (m_archive)
            HandleClose(HandleOf(m_archive));
        std::error_code ignored;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }

private:
    std::filesystem::path m_dir;
    HArchive m_archive = nullptr;
};

} // namespace bench_world
