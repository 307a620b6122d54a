// The item records' names and descriptions: the texts stored with each
// item (built with every part, level 0) and the windows' queries, which
// either hand out the stored texts or build again with their own count,
// level and parts.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/It/ItCliInt.h"
#include "Text/TextApi.h"

namespace {
namespace itnameitem {

constexpr uint32_t kAllParts = 255;
constexpr uint32_t kLineBreak = 2;
constexpr uint32_t kInscriptionText = 2503;
constexpr uint32_t kMarkText = 77462;
constexpr uint32_t kFlagMarked = 0x40000000;

// An item whose details are known, else null.
ItCliItem *Detailed(uint32_t itemId) {
    ItCliItem *item = ItCliItemFind(itemId);
    return item && (item->state & kItCliStateDetails) ? item : nullptr;
}

// The name text came from the server: the builder needs a valid encoded
// text, so an item without one gets empty texts (a name text that is not
// encoded is logged when the stored texts are built, not at every query).
bool HasBaseName(const ItCliItem *item) {
    return item->nameText && TextIsEncoded(item->nameText);
}

void Build(const ItCliItem *item, uint32_t count, uint32_t level, uint32_t flags, TextString *fullName,
           TextString *shortName, TextString *description) {
    ItemNameBuild(item->nameText, count, item->data.holdKind, level, flags, item->data.flags, item->data.word2,
                  item->price, item->codeCount ? item->codeCount - 1 : 0, item->codes, fullName, shortName,
                  description);
}

TextString Stored(const char16_t *text) {
    return text ? text : u"";
}

void StoreText(char16_t **slot, TextString text) {
    if (*slot)
        MemFree(*slot);
    *slot = nullptr;
    if (!text || !text[0])
        return;
    uint32_t n = 0;
    while (text[n] != TERM_FINAL)
        ++n;
    auto *copy = static_cast<char16_t *>(MEM_ALLOC((n + 1) * sizeof(char16_t), 0));
    for (uint32_t i = 0; i <= n; ++i)
        copy[i] = text[i];
    *slot = copy;
}

TextString AddLine(TextString text, uint32_t id, TextParams params) {
    if (!text[0])
        return TextEncodeIdParams(id, params);
    return TextAppendIdParams(TextAppendId(text, kLineBreak), id, params);
}

// The inscription (caller flag 0x4) and the marked-item line (0x10).
TextString DescriptionAdditions(const ItCliItem *item, uint32_t flags, TextString description) {
    if ((flags & 0x4) && item->inscription && item->inscription[0]) {
        // A literal argument takes characters from 10 up; the server's
        // inscription loses any below.
        char16_t inscription[kItCliInscriptionMax + 1];
        uint32_t n = 0;
        for (const char16_t *c = item->inscription; *c && n < kItCliInscriptionMax; ++c)
            if (*c >= STRING_CHAR_FIRST)
                inscription[n++] = *c;
        inscription[n] = 0;
        description = AddLine(description, kInscriptionText, {{7, static_cast<const char16_t *>(inscription)}});
    }
    if ((flags & 0x10) && (item->data.flags & kFlagMarked))
        description = AddLine(description, kMarkText, {});
    return description;
}

}  // namespace itnameitem
}  // namespace

void ItCliItemRebuildTexts(ItCliItem *item) {
    using namespace itnameitem;
    TextString fullName = nullptr, shortName = nullptr, description = nullptr;
    if (HasBaseName(item))
        Build(item, item->quantity, 0, kAllParts, &fullName, &shortName, &description);
    else if (item->nameText)
        LogRateLimited(2, __FILE__, __LINE__,
                       "ItCliItemRebuildTexts: item %u has no valid name text; its names stay empty", item->id);
    StoreText(&item->fullName, fullName);
    StoreText(&item->shortName, shortName);
    StoreText(&item->description, description);
}

const char16_t *ItCliItemGetName(uint32_t itemId, uint32_t flags, uint32_t count) {
    using namespace itnameitem;
    const ItCliItem *item = Detailed(itemId);
    if (!item)
        return u"";
    if ((flags & 3) == 3 && count == 0)
        return Stored(item->fullName);
    if (!HasBaseName(item))
        return u"";
    TextString fullName = nullptr, shortName = nullptr;
    Build(item, count ? count : item->quantity, 0, flags, &fullName, &shortName, nullptr);
    return flags & 0x2 ? fullName : shortName;
}

const char16_t *ItCliItemGetTextEx(uint32_t itemId, uint32_t flags, uint32_t count, uint32_t level,
                                   const char16_t **name, const char16_t **description) {
    using namespace itnameitem;
    ASSERTMSG(name && description, "ItCliApi: ItCliItemGetTextEx without its out arguments");
    *name = u"";
    *description = u"";
    const ItCliItem *item = Detailed(itemId);
    if (!item)
        return *name;
    if ((flags & 0xfd) == 0xfd && count == 0) {
        *name = Stored(flags & 0x2 ? item->fullName : item->shortName);
        *description = Stored(item->description);
    } else if (HasBaseName(item)) {
        TextString fullName = nullptr, shortName = nullptr;
        Build(item, count ? count : item->quantity, level, flags, &fullName, &shortName, description);
        *name = flags & 0x2 ? fullName : shortName;
    }
    *description = DescriptionAdditions(item, flags, *description);
    return *name;
}

const char16_t *ItCliItemGetText(uint32_t itemId, uint32_t flags, uint32_t count, const char16_t **name,
                                 const char16_t **description) {
    return ItCliItemGetTextEx(itemId, flags, count, 0, name, description);
}

const char16_t *ItCliItemGetDescription(uint32_t itemId, uint32_t flags, uint32_t level) {
    using namespace itnameitem;
    const ItCliItem *item = Detailed(itemId);
    if (!item)
        return u"";
    TextString description = u"";
    if (level != 0 || (flags & 0xe5) != 0xe5) {
        if (HasBaseName(item))
            Build(item, item->quantity, level, flags, nullptr, nullptr, &description);
    } else {
        description = Stored(item->description);
    }
    return DescriptionAdditions(item, flags, description);
}
