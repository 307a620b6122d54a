#include "TestSupport/TestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/RtlApi.h"

RealAssertScope::RealAssertScope() : m_previous(reinterpret_cast<void *>(EdSetAssertHook(nullptr))) {}

RealAssertScope::~RealAssertScope() {
    EdSetAssertHook(reinterpret_cast<EdAssertHook>(m_previous));
}

TempDir::TempDir() {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vdtest.XXXXXX";
    char *made = mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

size_t TempDir::CountEntries() const {
    size_t n = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(m_path); it != std::filesystem::recursive_directory_iterator(); ++it)
        ++n;
    return n;
}

LogCapture::LogCapture() : m_reader(LogReaderCreate(0)) {}

LogCapture::~LogCapture() {
    LogReaderDestroy(m_reader);
}

std::string LogCapture::Take() {
    std::string text;
    uint32_t level;
    while (const char16_t *line = LogReaderNext(m_reader, &level)) {
        char narrow[kLogLineChars * 3];
        OsWideToAnsi(narrow, line, sizeof narrow);
        text += narrow;
        text += '\n';
    }
    return text;
}
