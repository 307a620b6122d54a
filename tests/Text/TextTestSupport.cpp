/*
 * Turns hex text and fixture files into words, bytes and lines, and keeps a context current from a
 * test's SetUp to its TearDown. FakeFiles answers the text code's file calls from memory: its
 * constructor installs a table of static functions, which find the instance through s_current. A
 * handle holds only a file name, so a call on it looks the file up in the map again. In sanitizer
 * builds AllocCounter zeroes a shared count and switches the hooks on, and its destructor switches
 * them off.
 */
#include "TextTestSupport.h"

#include <atomic>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include "TestSupport/TestPaths.h"

Words HexWords(const std::string &text) {
    Words words;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        // The value is cut to 16 bits ("12345" gives 0x2345), and an item that does not start as a
        // number makes stoul throw.
        if (item != "-")
            words.push_back(uint16_t(std::stoul(item, nullptr, 16)));
    }
    return words;
}

std::vector<uint8_t> HexBytes(const std::string &text) {
    std::vector<uint8_t> bytes;
    // Pairs follow each other without separators: "0a1b" gives 0x0a, 0x1b. An odd last digit is
    // dropped, and n + 1 cannot wrap on empty text as size() - 1 would.
    for (size_t n = 0; n + 1 < text.size(); n += 2)
        bytes.push_back(uint8_t(std::stoul(text.substr(n, 2), nullptr, 16)));
    return bytes;
}

std::string FixtureBytes(const char *name) {
    return ReadWholeFile(std::string(VdSourceDir()) + "/tests/Text/data/" + name);
}

std::vector<std::string> FixtureLines(const char *name) {
    std::vector<std::string> lines;
    std::istringstream in(FixtureBytes(name));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

void TextTest::SetUp() {
    m_context = PropContextCreate(kPropInteractive);
    PropSetContext(m_context);
}

void TextTest::TearDown() {
    // Cleared first, so the current context never points at a destroyed one.
    PropSetContext(nullptr);
    PropContextDestroy(m_context);
}

FakeFiles *FakeFiles::s_current = nullptr;

namespace {

// A handle points at a record naming its file.
struct OpenFile {
    std::u16string name;
};

}  // namespace

FakeFiles::FakeFiles() {
    s_current = this;
    // Static, because the installed pointer is used after this constructor returns.
    static const TextFileIo io = {Open, IsReadable, ReadAll, FreeData, Close};
    TextSetFileIoForTest(&io);
}

FakeFiles::~FakeFiles() {
    TextSetFileIoForTest(nullptr);
    s_current = nullptr;
}

void FakeFiles::Add(FileName name, std::string data, bool readable) {
    // Adding a name again replaces its data and sets its counts back to zero.
    m_files[name] = File{std::move(data), readable, 0, 0, 0};
}

void FakeFiles::SetReadable(FileName name, bool readable) {
    m_files.at(name).readable = readable;
}

uint32_t FakeFiles::Opens(FileName name) const {
    auto found = m_files.find(name);
    return found == m_files.end() ? 0 : found->second.opens;
}

uint32_t FakeFiles::Polls(FileName name) const {
    auto found = m_files.find(name);
    return found == m_files.end() ? 0 : found->second.polls;
}

uint32_t FakeFiles::Reads(FileName name) const {
    auto found = m_files.find(name);
    return found == m_files.end() ? 0 : found->second.reads;
}

HFile FakeFiles::Open(FileName name) {
    auto found = s_current->m_files.find(name);
    if (found == s_current->m_files.end())
        return nullptr;
    ++found->second.opens;
    ++s_current->m_open;
    return reinterpret_cast<HFile>(new OpenFile{name});
}

uint32_t FakeFiles::IsReadable(HFile file) {
    File &f = s_current->m_files.at(reinterpret_cast<OpenFile *>(file)->name);
    ++f.polls;
    return f.readable;
}

void *FakeFiles::ReadAll(HFile file, uint32_t *size) {
    File &f = s_current->m_files.at(reinterpret_cast<OpenFile *>(file)->name);
    ++f.reads;
    // An exact-size copy, so a read past the end shows under the sanitizer.
    void *data = malloc(f.data.size() ? f.data.size() : 1);
    // An empty file still gets one byte, since malloc(0) may return null; the size reported is 0.
    memcpy(data, f.data.data(), f.data.size());
    *size = uint32_t(f.data.size());
    return data;
}

void FakeFiles::FreeData(HFile, void *data) {
    free(data);
}

void FakeFiles::Close(HFile file) {
    --s_current->m_open;
    delete reinterpret_cast<OpenFile *>(file);
}

#ifdef VD_TEXT_COUNT_ALLOCS
namespace {
// The hooks stay installed once set (the runtime keeps a list of them); they
// count only while a counter lives.
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocs{0};
void CountMalloc(const volatile void *, size_t) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocs.fetch_add(1, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void *) {}
}  // namespace

AllocCounter::AllocCounter() {
    // A static local, so later counters do not install the hooks a second time.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree);
    EXPECT_NE(installed, 0);
    g_allocs = 0;
    g_counting = true;
}

AllocCounter::~AllocCounter() {
    g_counting = false;
}

uint64_t AllocCounter::Count() const {
    return g_allocs;
}
#endif
