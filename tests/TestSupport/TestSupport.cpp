/*
 * Wraps host file, environment and process calls, and the program's own OS, log and executive
 * layers, for use by tests. The scope types take something over in their constructor and give it
 * back in their destructor, so scopes that touch the same thing must nest like a stack. The assert
 * hook, the environment, the file workers and the rate-limited log positions belong to the whole
 * process, so a change to them reaches code outside the calling test. The program and command
 * runners report a failed start as -1, while TempDir throws when it cannot make its folder.
 */
#include "TestSupport/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Base/exe/ExeApi.h"
#include "Base/exe/ExePriv.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"

RealAssertScope::RealAssertScope() : m_previous(reinterpret_cast<void *>(EdSetAssertHook(nullptr))) {}

RealAssertScope::~RealAssertScope() {
    EdSetAssertHook(reinterpret_cast<EdAssertHook>(m_previous));
}

std::string ReadWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<uint8_t> ReadFileBytes(const std::string &path, size_t maxSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::vector<uint8_t> data;
    char buffer[65536];
    while (data.size() < maxSize && in.read(buffer, sizeof buffer), in.gcount() > 0)
        data.insert(data.end(), buffer, buffer + in.gcount());
    if (data.size() > maxSize)
        data.resize(maxSize);
    return data;
}

void WaitForFileWork() {
    ExeIoStopWorkers(kPlatInfinite);
    ExeIoStart();
}

std::u16string ProgramPath(const std::string &native) {
    // One unit per byte plus the terminator is enough: a UTF-8 character of two bytes becomes one
    // UTF-16 unit, and one of four bytes becomes two.
    std::vector<char16_t> out(native.size() + 1);
    uint32_t length = 0;
    if (!OsPathFromNative(native.c_str(), out.data(), static_cast<uint32_t>(out.size()), &length))
        return u"";
    return std::u16string(out.data(), length);
}

std::u16string FullProgramPath(const std::string &native) {
    const std::u16string p = ProgramPath(native);
    char16_t full[kOsMaxPath];
    const uint32_t n = OsPathGetFullName(p.c_str(), kOsMaxPath, full, nullptr);
    EXPECT_TRUE(n > 0 && n < kOsMaxPath);
    return full;
}

// Names must differ within one list: the restore runs in list order, so a repeated name would end
// with the value its first entry set.
EnvScope::EnvScope(std::initializer_list<std::pair<const char *, const char *>> values) {
    for (auto [name, value] : values) {
        const char *old = getenv(name);
        // The old value is copied before setenv, which may invalidate getenv's pointer; the flag
        // tells an empty variable from an absent one.
        m_saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
}

EnvScope::~EnvScope() {
    for (const Saved &s : m_saved) {
        if (s.had)
            setenv(s.name.c_str(), s.value.c_str(), 1);
        else
            unsetenv(s.name.c_str());
    }
}

void EnvScope::Set(const std::string &value) {
    // Nothing is saved again here, so the destructor still restores the value from before the
    // scope. The list must not have been empty.
    setenv(m_saved.front().name.c_str(), value.c_str(), 1);
}

TempDir::TempDir() {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vdtest.XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and its result
    // points into that string.
    char *made = mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

size_t TempDir::CountEntries() const {
    size_t n = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(m_path); it != std::filesystem::recursive_directory_iterator(); ++it)
        ++n;
    return n;
}

// A capture starts with the rate-limited positions forgotten: the first
// line of each shows, whatever earlier tests logged.
LogCapture::LogCapture() : m_reader(LogReaderCreate(0)) {
    LogRateLimitedResetForTest();
}

LogCapture::~LogCapture() {
    LogReaderDestroy(m_reader);
}

std::string LogCapture::Take() {
    std::string text;
    uint32_t level;
    while (const char16_t *line = LogReaderNext(m_reader, &level)) {
        // A UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair needs four for its two
        // units.
        char narrow[kLogLineChars * 3];
        OsWideToAnsi(narrow, line, sizeof narrow);
        text += narrow;
        text += '\n';
    }
    LogRateLimitedResetForTest();
    return text;
}

void LogCapture::ForgetRated() {
    LogRateLimitedResetForTest();
}

int StartProgramQuietly(const std::string &program, const std::vector<std::string> &args,
                        std::vector<std::string> env) {
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    // Pointers are taken once argv is complete, since growing the vector would move the strings.
    std::vector<char *> raw;
    for (auto &a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, raw.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

CommandRun RunCommand(const std::string &command) {
    CommandRun run;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    // On Linux this is a wait status, not the bare exit code: exit 3 reads as 768.
    run.status = pclose(pipe);
    return run;
}

std::string AsciiOf(const char16_t *text) {
    std::string out;
    // The cast drops the high byte, so U+0141 would come out as "A".
    for (; *text; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

std::u16string WideOf(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }
