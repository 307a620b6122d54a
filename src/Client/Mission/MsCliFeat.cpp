// Feat lists: filled entry by entry by the server (0x194), completed by
// 0x195, asked for by the feat board and kept a minute after completion.
#include <cstddef>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"

struct MsnFeatEntryRec {
    MsnFeatEntry view;
    CArray<char16_t> text{64};  // the title and the items, each terminated
};

struct MsnFeatList {
    uint32_t key;  // (a << 16) | b
    uint32_t a;
    uint32_t b;
    CArray<MsnFeatEntryRec *> entries{64};  // by entry index; null slots
    uint32_t completedAt = 0;               // TimeGetMs of the last completion; 0 never
    uint32_t completed = 0;
    CHashLink link;
};

namespace {

// The largest list: entry indexes are one byte.
constexpr uint32_t kFeatMaxEntries = 256;

uint32_t FeatKey(uint32_t a, uint32_t b) {
    return (a & 0xffff) << 16 | (b & 0xff);
}

MsCliTextState &FeatState() {
    return MsCliGetContext()->feats;
}

MsnFeatList *FeatFind(uint32_t a, uint32_t b) {
    return HashFindDword(&FeatState().byKey, &MsnFeatList::key, FeatKey(a, b));
}

void FeatFreeEntries(MsnFeatList *list) {
    for (uint32_t i = 0; i < list->entries.count; ++i)
        delete list->entries.data[i];
    ArrayResize(&list->entries, 0, 0);
}

void FeatPostReady(uint32_t a, uint32_t b) {
    const uint32_t payload[2] = {a, b};
    MsCliGetContext()->world->postUi(UI_MSG_FEATS_READY, UiWord<UI_MSG_FEATS_READY>(payload));
}

// Appends a string of at most room - 1 characters (a wire string's room
// bounds the read) and its terminator; returns where it starts.
uint32_t FeatAppend(CArray<char16_t> *text, const char16_t *from, uint32_t room) {
    const uint32_t at = text->count;
    for (uint32_t i = 0; i + 1 < room && from[i]; ++i)
        ArrayPush(text, from[i]);
    ArrayPush(text, char16_t(0));
    return at;
}

}  // namespace

MsCliTextState::MsCliTextState() : seam(&MsCliTextRealSeam()), byKey(offsetof(MsnFeatList, link), 8) {}

MsCliTextState::~MsCliTextState() {
    MsCliTextClear(this);
}

void MsCliTextClear(MsCliTextState *state) {
    for (uint32_t i = 0; i < state->lists.count; ++i) {
        MsnFeatList *list = state->lists.data[i];
        HashRemove(&state->byKey, list);
        FeatFreeEntries(list);
        delete list;
    }
    ArrayResize(&state->lists, 0, 0);
    ArrayResize(&state->text, 0, 0);
}

void MsCliFeatRequest(uint32_t a, uint32_t b) {
    const MsCliTextSeam &seam = *FeatState().seam;
    const MsnFeatList *list = FeatFind(a, b);
    // Ticks wrap: the age is their difference.
    if (list && list->completedAt && seam.nowMs() - list->completedAt < kMsCliFeatCacheMs) {
        FeatPostReady(a, b);
        return;
    }
    seam.send147(a, b);
}

const MsnFeatEntry *MsCliFeatGetEntry(uint32_t a, uint32_t b, uint32_t index) {
    const MsnFeatList *list = FeatFind(a, b);
    if (!list || index >= list->entries.count || !list->entries.data[index])
        return nullptr;
    return &list->entries.data[index]->view;
}

void MsCliOnMsg194(uint32_t a, uint32_t v, uint32_t b, uint32_t index, uint32_t value, const char16_t *title,
                   const MsnMsgGroup *items) {
    constexpr uint32_t kItemWords = kMsCliFeatItemChars / 2;
    if (index >= kFeatMaxEntries || items->count > kMsCliFeatItems || (items->count && items->rowWords < kItemWords)) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg194: entry %u with %u items of %u words dropped", index,
                       items->count, items->rowWords);
        return;
    }
    MsCliTextState &state = FeatState();
    MsnFeatList *list = FeatFind(a, b);
    if (!list) {
        list = new MsnFeatList{};
        list->key = FeatKey(a, b);
        list->a = a;
        list->b = b;
        HashInsert(&state.byKey, list, HashDword(list->key));
        ArrayPush(&state.lists, list);
    } else if (list->completed) {
        // A new fill begins; the completion time stays.
        FeatFreeEntries(list);
        list->completed = 0;
    }

    auto *entry = new MsnFeatEntryRec{};
    MsnFeatEntry &view = entry->view;
    view.a = int32_t(int16_t(a));
    view.v = v;
    view.b = b;
    view.index = index;
    view.value = value;
    view.itemCount = items->count;
    // Pointers are taken once the buffer stops growing.
    uint32_t at[1 + kMsCliFeatItems] = {};
    at[0] = FeatAppend(&entry->text, title, kMsCliFeatTitleChars);
    for (uint32_t i = 0; i < items->count; ++i) {
        const auto *item = reinterpret_cast<const char16_t *>(items->rows + size_t(i) * items->rowWords);
        at[1 + i] = FeatAppend(&entry->text, item, kMsCliFeatItemChars);
    }
    view.title = entry->text.data + at[0];
    for (uint32_t i = 0; i < items->count; ++i)
        view.items[i] = entry->text.data + at[1 + i];

    if (index >= list->entries.count)
        ArraySetCount(&list->entries, index + 1, 1);
    delete list->entries.data[index];
    list->entries.data[index] = entry;
}

void MsCliOnMsg195(uint32_t a, uint32_t b) {
    MsnFeatList *list = FeatFind(a, b);
    if (!list)
        return;
    if (list->completed)
        FeatFreeEntries(list);
    list->completed = 1;
    list->completedAt = FeatState().seam->nowMs();
    FeatPostReady(a, b);
}
