// The chat word filter: masks the words of the compiled list in a chat line,
// comparing a folded copy of the line with the word trie.
#include <bit>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Str.h"
#include "Const/ConstFilterChatTrie.h"
#include "Const/ConstInt.h"

namespace {

using namespace IConstFilterChat;

// Row 0 is a sentinel so that a data file of no words still makes an array.
constexpr Word kWordRows[] = {
    {u"", {0, 0, 0}},
#define CHAT_WORD(text, level1, level2, level3) {text, {level1, level2, level3}},
#include "Const/data/ChatWord.inc"
#undef CHAT_WORD
};
constexpr uint32_t kWordCount = sizeof kWordRows / sizeof kWordRows[0] - 1;
constexpr FoldedList<kWordCount> kFolded = FoldWords<kWordCount>(kWordRows + 1);
static_assert(kFolded.error != kTooLong, "data/ChatWord.inc: a word longer than 16 folded characters");
static_assert(kFolded.error != kSpaceInWord, "data/ChatWord.inc: a word with a space or punctuation once folded");
static_assert(kFolded.error != kTwice, "data/ChatWord.inc: a word listed twice (in folded form)");
static_assert(kFolded.error == kOk, "data/ChatWord.inc: an empty word or an action above 4");
constexpr uint32_t kNodeCount = NodeCount(kFolded.words);
constexpr Compiled<kNodeCount> kCompiled = Compile<kNodeCount>(kFolded.words);
constexpr Trie kTrie = {kCompiled.nodes.data(), kCompiled.rootCount};

constexpr uint32_t kSlots = kMaxWordLength + 1;
constexpr uint32_t kNone = ~0u;
// Ordinary lines fold into the stack; longer ones into a per-thread buffer
// that keeps its largest size.
constexpr uint32_t kStackUnits = 512;

struct Slot {
    uint32_t start;
    uint32_t end;    // kNone: no hit yet
    uint32_t first;
    uint32_t count;
    bool wordStart;
    bool spaced;  // a space lay between start and the current position
};

// The child of range [first, first + count) whose character is c, by
// bisection over the sorted characters; null when none is.
const Node *FindChild(const Node *nodes, uint32_t first, uint32_t count, char16_t c) {
    uint32_t lo = first, hi = first + count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (nodes[mid].character < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < first + count && nodes[lo].character == c ? &nodes[lo] : nullptr;
}

void Mask(char16_t *text, const char16_t *folded, const Slot &slot) {
    for (uint32_t i = slot.start; i < slot.end; ++i)
        if (folded[i] != u' ')
            text[i] = u'-';
}

void Filter(const Trie &trie, char16_t *text, const char16_t *folded, uint32_t length, uint32_t column) {
    Slot slots[kSlots];
    uint32_t busy = 0;  // bit i: slot i holds a candidate
    uint32_t next = 0;
    bool wordStart = true;
    for (uint32_t pos = 0; pos <= length; ++pos) {
        const char16_t c = folded[pos];  // folded[length] is the NUL
        if (c == u' ') {
            wordStart = true;
            for (uint32_t b = busy; b; b &= b - 1)
                slots[std::countr_zero(b)].spaced = true;
            continue;
        }
        // The slot is free again: its candidate, at most 16 units long, met
        // its mismatch before this 17th unit.
        slots[next] = Slot{pos, kNone, 0, trie.rootCount, wordStart, false};
        busy |= 1u << next;
        next = next + 1 == kSlots ? 0 : next + 1;
        wordStart = false;
        // Each candidate applies its own hit, so the order of the slots does
        // not change the result.
        for (uint32_t b = busy; b; b &= b - 1) {
            const uint32_t i = static_cast<uint32_t>(std::countr_zero(b));
            Slot &s = slots[i];
            const Node *node = FindChild(trie.nodes, s.first, s.count, c);
            if (!node) {
                if (s.end != kNone)
                    Mask(text, folded, s);
                busy &= ~(1u << i);
                continue;
            }
            s.first = node->firstChild;
            s.count = node->childCount;
            switch (node->action[column]) {
            case 1:
                if (!s.spaced)
                    s.end = pos + 1;
                break;
            case 2:
                s.end = pos + 1;
                break;
            case 3:
                if (!s.spaced && s.wordStart)
                    s.end = pos + 1;
                break;
            case 4:
                if (!s.spaced && s.wordStart && pos < length && (folded[pos + 1] == u' ' || folded[pos + 1] == 0))
                    s.end = pos + 1;
                break;
            default:
                break;
            }
        }
    }
}

}  // namespace

void IConstFilterChat::Apply(const Trie &trie, char16_t *text, int32_t level) {
    ASSERT(text);
    ASSERT(level >= 0);
    if (level == 0 || level > static_cast<int32_t>(kLevels) || trie.rootCount == 0)
        return;
    const uint32_t length = StrLenW(text);
    char16_t stackBuffer[kStackUnits];
    char16_t *folded = stackBuffer;
    if (length >= kStackUnits) {
        thread_local CArray<char16_t> buffer;
        if (buffer.Count() < length + 1)
            ArraySetCount(&buffer, length + 1, 0);
        folded = buffer.data;
    }
    ConstFilterChatNormalise(folded, text);
    Filter(trie, text, folded, length, static_cast<uint32_t>(level - 1));
}

void ConstFilterChatApply(char16_t *text, int32_t level) {
    IConstFilterChat::Apply(kTrie, text, level);
}

void ConstFilterChatNormalise(char16_t *destination, const char16_t *text) {
    ASSERT(destination && text);
    uint32_t i = 0;
    for (; text[i]; ++i)
        destination[i] = Fold(text[i]);
    destination[i] = 0;
}

IConst::TableStatus IConstFilterChat::Status() {
    return {"chat word list", kWordCount, kWordCount == 0 ? 1u : kWordCount};
}
