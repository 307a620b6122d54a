// The chat word filter over any chat line: a fixture word list with every
// action, and the program's own list.
//
// Input: one byte that selects the level (mod 6: 0..5), then the line as
// little-endian UTF-16 code units (a NUL unit becomes 1, so that the line is
// one text). The filter must stay inside the line (the sanitizers watch),
// keep its length, and change only units whose folded form is not a space,
// each into a hyphen.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Const/ConstApi.h"
#include "Const/ConstFilterChatTrie.h"

namespace {

using namespace IConstFilterChat;

constexpr Word kWords[] = {
    {u"ab", {1, 1, 1}},   {u"abcd", {2, 2, 2}},  {u"bcde", {3, 3, 3}},    {u"cd", {4, 4, 4}},
    {u"\u306D\u3053", {1, 2, 3}}, {u"xyzxyzxyzxyzxyzx", {2, 2, 2}}, {u"q", {4, 0, 1}},
};
constexpr uint32_t kCount = sizeof kWords / sizeof kWords[0];
constexpr FoldedList<kCount> kFolded = FoldWords<kCount>(kWords);
static_assert(kFolded.error == kOk);
constexpr Compiled<NodeCount(kFolded.words)> kCompiled = Compile<NodeCount(kFolded.words)>(kFolded.words);
constexpr Trie kTrie = {kCompiled.nodes.data(), kCompiled.rootCount};

void Check(bool ok) {
    if (!ok)
        abort();
}

void CheckFiltered(const std::vector<char16_t> &before, const std::vector<char16_t> &after) {
    Check(before.size() == after.size() && after.back() == 0);
    for (size_t i = 0; i + 1 < before.size(); ++i) {
        if (after[i] == before[i])
            continue;
        Check(after[i] == u'-' && Fold(before[i]) != u' ');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const int32_t level = data[0] % 6;
    const size_t n = (size - 1) / 2;
    std::vector<char16_t> line(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        line[i] = static_cast<char16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
        if (line[i] == 0)
            line[i] = 1;
    }
    std::vector<char16_t> fixture = line;
    Apply(kTrie, fixture.data(), level);
    CheckFiltered(line, fixture);
    if (level == 0 || level > 3)
        Check(fixture == line);
    std::vector<char16_t> own = line;
    ConstFilterChatApply(own.data(), level);
    CheckFiltered(line, own);
    return 0;
}
