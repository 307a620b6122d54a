// Shared by the text tests: a current context for each test, word helpers,
// the fixtures written by make_text_fixtures.py and an archive stand-in.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"
#include "Text/textint.h"

// The sanitizer runtime's allocation hooks count every allocation of the
// test build (declared here: the compiler need not ship the header).
#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));
#define VD_TEXT_COUNT_ALLOCS 1
// Counts the allocations of every thread while it lives.
class AllocCounter {
public:
    AllocCounter();
    ~AllocCounter();
    uint64_t Count() const;
};
#endif

using Words = std::vector<uint16_t>;

// The words of a string up to and including its TERM_FINAL.
inline Words WordsOf(TextString string) {
    Words words;
    do
        words.push_back(*string);
    while (*string++ != TERM_FINAL);
    return words;
}

inline Words WordsOf(const TextWords &array) {
    return Words(array.data, array.data + array.count);
}

inline std::u16string U16(const std::string &ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Parses hex words ("0100 8101"); "-" is none.
Words HexWords(const std::string &text);
std::vector<uint8_t> HexBytes(const std::string &text);
// The lines of a fixture file under tests/Text/data, comments dropped.
std::vector<std::string> FixtureLines(const char *name);
std::string FixtureBytes(const char *name);

// A context of its own for every test, destroyed at the end (the leak
// checker sees everything the text state kept).
class TextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CPropContext *m_context = nullptr;
};

// The archive as the cache sees it: files by name, each readable or held
// back, with counts of what the cache did.
class FakeFiles {
public:
    FakeFiles();
    ~FakeFiles();
    // A file that opens; readable decides whether its data can be read yet.
    void Add(FileName name, std::string data, bool readable = true);
    void SetReadable(FileName name, bool readable);
    uint32_t Opens(FileName name) const;
    uint32_t Reads(FileName name) const;
    // Times the cache asked whether the file can be read.
    uint32_t Polls(FileName name) const;
    uint32_t OpenHandles() const { return m_open; }

private:
    struct File {
        std::string data;
        bool readable;
        uint32_t opens;
        uint32_t reads;
        uint32_t polls;
    };
    static HFile Open(FileName name);
    static uint32_t IsReadable(HFile file);
    static void *ReadAll(HFile file, uint32_t *size);
    static void FreeData(HFile file, void *data);
    static void Close(HFile file);
    static FakeFiles *s_current;
    std::map<std::u16string, File> m_files;
    uint32_t m_open = 0;
};
