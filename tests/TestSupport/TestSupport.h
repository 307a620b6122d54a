// Helpers shared by the test suites.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Thrown in place of the crash report while the test main's hook is set.
struct EdAssertError : std::runtime_error {
    EdAssertError(const std::string &what, std::string file, int line)
        : std::runtime_error(what), file(std::move(file)), line(line) {}
    std::string file;
    int line;
};

// The statement fails one of the program's assertions.
#define EXPECT_ASSERTS(statement) EXPECT_THROW(statement, EdAssertError)

// Restores the real crash path for one scope (death tests).
class RealAssertScope {
public:
    RealAssertScope();
    ~RealAssertScope();

private:
    void *m_previous;
};

// Runs a shell command line with its standard error joined to its standard
// output (a python model of a test, say) and returns its exit status
// (pclose's; -1 when it could not start) and everything it printed.
struct CommandRun {
    int status = -1;
    std::string output;
};
CommandRun RunCommand(const std::string &command);

// A fresh empty folder under the temporary folder, removed with its contents
// at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string &Path() const { return m_path; }
    // Number of entries below the folder, recursively.
    size_t CountEntries() const;

private:
    std::string m_path;
};

// The whole content of a file named by a system path ("" when unreadable),
// as text, or as bytes up to maxSize (empty when unreadable).
std::string ReadWholeFile(const std::string &path);
// Writes bytes as the whole file (made or replaced).
void WriteWholeFile(const std::string &path, const std::string &bytes);
std::vector<uint8_t> ReadFileBytes(const std::string &path, size_t maxSize = SIZE_MAX);

// Starts a program with exactly this environment and standard error thrown
// away; its process id, or -1 when it could not be started.
int StartProgramQuietly(const std::string &program, const std::vector<std::string> &args,
                        std::vector<std::string> env);
// Lets every file request issued so far complete (writes reach the disk in
// the background): stops the executive's workers and starts them again.
void WaitForFileWork();
// Test texts between UTF-16 and ASCII, one unit for one character.
std::string AsciiOf(const char16_t *text);
std::u16string WideOf(const std::string &ascii);
// A system path in the program's form: UTF-16 with "\" separators.
std::u16string ProgramPath(const std::string &native);
// The same path made full by the OS layer, as the file layer keys its files.
std::u16string FullProgramPath(const std::string &native);

// Sets environment variables for the scope's life (a null value unsets
// one) and restores what each had, or its absence, at the end.
class EnvScope {
public:
    EnvScope(const char *name, const std::string &value) : EnvScope({{name, value.c_str()}}) {}
    EnvScope(std::initializer_list<std::pair<const char *, const char *>> values);
    ~EnvScope();
    EnvScope(const EnvScope &) = delete;
    EnvScope &operator=(const EnvScope &) = delete;
    // Sets the first variable anew (it is still restored at the end).
    void Set(const std::string &value);

private:
    struct Saved {
        std::string name;
        std::string value;
        bool had;
    };
    std::vector<Saved> m_saved;
};

struct LogReader;
// Collects the lines logged while it lives, as UTF-8 text, one line each.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    // The lines logged so far (and not taken yet), each followed by "\n".
    // The rate-limited positions are forgotten too: what comes after a take
    // shows its first line of each again, as a case of its own.
    std::string Take();
    // Forgets the rate-limited positions without taking the lines (several
    // cases of one position checked in one take).
    void ForgetRated();

private:
    LogReader *m_reader;
};
