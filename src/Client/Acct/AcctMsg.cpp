// The account unit: the layouts of the account client's fifteen server
// messages (codes 16 to 30), their receive stubs and the channel
// registration. The account channel has no client messages.
#include <iterator>
#include <utility>

#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"
#include "Client/Msg/CharMsg.h"

namespace {

// ---------------------------------------------------------------------------
// Layouts, each checked at compile time against the record its stub reads.
// ---------------------------------------------------------------------------
constexpr MsgFieldDesc kAcctRecv16[] = {16, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16};
// The first element is the message code and the rest follow the parameter order of the handler.
// The stubs pass fields by position, so swapping two fields here would swap arguments without a
// compile error.
constexpr MsgFieldDesc kAcctRecv17[] = {17, kCharMsgInt8};
constexpr MsgFieldDesc kAcctRecv18[] = {18, kCharMsgInt16};
constexpr MsgFieldDesc kAcctRecv19[] = {19, kCharMsgInt16};
constexpr MsgFieldDesc kAcctRecv20[] = {20, kCharMsgInt8};
constexpr MsgFieldDesc kAcctRecv21[] = {21, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32};
constexpr MsgFieldDesc kAcctRecv22[] = {22, kCharMsgInt8, kCharMsgInt32};
// The 122 must match the one AcctStub23 reads with; the text takes 122 * 2 = 244 bytes.
constexpr MsgFieldDesc kAcctRecv23[] = {23, CharMsgWstr(122)};
constexpr MsgFieldDesc kAcctRecv24[] = {24, kCharMsgInt8, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8};
// Code, count and data make three elements, the number AcctStubWords fixes for its view.
constexpr MsgFieldDesc kAcctRecv25[] = {25, CharMsgCount4(kAcctCliUnlockWordsMax), kCharMsgData};
constexpr MsgFieldDesc kAcctRecv26[] = {26, kCharMsgInt16, kCharMsgInt8, CharMsgGroup(kAcctCliPvpValuesMax),
                                        kCharMsgInt32};
// Like 26 but without the quiet field, since a batched item posts nothing until the commit.
constexpr MsgFieldDesc kAcctRecv27[] = {27, kCharMsgInt16, CharMsgGroup(kAcctCliPvpValuesMax), kCharMsgInt32};
constexpr MsgFieldDesc kAcctRecv28[] = {28};
constexpr MsgFieldDesc kAcctRecv29[] = {29, kCharMsgInt16, kCharMsgInt8};
constexpr MsgFieldDesc kAcctRecv30[] = {30, CharMsgCount4(kAcctCliSkillWordsMax), kCharMsgData};

// Each scalar takes a full word in the record, whatever its width in the layout: the code and
// three 16-bit fields make 4 * 4 = 16 bytes.
static_assert(CharMsgFixedBytes(kAcctRecv16) == 16 && CharMsgFixedBytes(kAcctRecv17) == 8);
static_assert(CharMsgFixedBytes(kAcctRecv21) == 16 && CharMsgFixedBytes(kAcctRecv22) == 12);
static_assert(CharMsgFixedBytes(kAcctRecv23) == 4 + 244, "the text's room of 122 characters");
static_assert(CharMsgFixedBytes(kAcctRecv24) == 24);
// Code and count take 8 bytes. Then 32 bytes are 8 words, or 256 account bits, and 512 bytes are
// 128 words, or 4096 skill bits.
static_assert(CharMsgFixedBytes(kAcctRecv25) == 8 + 32 && CharMsgFixedBytes(kAcctRecv30) == 8 + 512);
// The second argument is the number of layout elements, 5 here and 4 for 27. The full record adds
// room for 64 values of 4 bytes to the fixed part.
static_assert(CharMsgFixedBytes(kAcctRecv26) == 16 && CharMsgRecordBytes(kAcctRecv26, 5) == 16 + 64 * 4);
static_assert(CharMsgFixedBytes(kAcctRecv27) == 12 && CharMsgRecordBytes(kAcctRecv27, 4) == 12 + 64 * 4);
static_assert(CharMsgFixedBytes(kAcctRecv28) == 4, "no fields: the code word only");

// ---------------------------------------------------------------------------
// Receive stubs: the fields in layout order to the handler; 1 always.
// ---------------------------------------------------------------------------
template <const MsgFieldDesc *Layout, uint32_t Count>
CharMsgRecord AcctView(const void *record) {
    // The length comes from the layout and not from the record, so layout and record must agree.
    // Reading the code moves the cursor on, and each stub starts at its first field.
    CharMsgRecord r(record, CharMsgRecordBytes(Layout, Count));
    r.U32();  // the code
    return r;
}
// Uses the name record directly, so it works only inside a function with a parameter of that name.
#define ACCT_MSG_VIEW(layout) AcctView<layout, uint32_t(std::size(layout))>(record)

// Scalar fields only: every field a word, passed in order.
template <const MsgFieldDesc *Layout, uint32_t Count, auto Handler>
int AcctStubScalars(const void *record, void *) {
    // Element 0 of the layout is the code, which the view has already passed, so Count - 1 fields
    // remain. A layout with the code alone would ask for an array of no elements, which is why 28
    // has a stub of its own.
    CharMsgRecord r = AcctView<Layout, Count>(record);
    uint32_t w[Count - 1];
    r.Words(Count - 1, w);
    // Spreads the array into arguments: layout 24 has six elements, so its handler is called with
    // w[0] to w[4]. A handler that cannot take that many words does not compile.
    [&]<size_t... I>(std::index_sequence<I...>) { Handler(w[I]...); }(std::make_index_sequence<Count - 1>());
    return 1;
}
#define ACCT_MSG_SCALARS(layout, handler) AcctStubScalars<layout, uint32_t(std::size(layout)), handler>

// A word array: 25 and 30.
template <const MsgFieldDesc *Layout, uint32_t Max, void (*Handler)(uint32_t, const uint32_t *)>
int AcctStubWords(const void *record, void *) {
    CharMsgRecord r = AcctView<Layout, 3>(record);
    uint32_t count;
    // The count is filled in by this call, so it must come before the handler. Both handlers copy
    // the words into their own set and keep no pointer to them.
    const uint32_t *words = r.Array4(Max, &count);
    Handler(count, words);
    return 1;
}

int AcctStub23(const void *record, void *) {
    CharMsgRecord r = ACCT_MSG_VIEW(kAcctRecv23);
    AcctCliRecvText(r.Wstr(122));
    return 1;
}

// The group of 26 and 27 is one int32 repeated: its values as a word list.
int AcctStub26(const void *record, void *) {
    CharMsgRecord r = ACCT_MSG_VIEW(kAcctRecv26);
    // The reads advance one shared cursor, so they must follow the layout: item id, quiet, and
    // then the group, which goes on from there.
    const uint32_t itemId = r.U32();
    const uint32_t quiet = r.U32();
    // The first function reads one element of the group, the second receives the finished list
    // with its count.
    CharMsgExpandGroup<uint32_t>(
        r, [](CharMsgRecord &v, uint32_t *value) { *value = v.U32(); },
        [&](uint32_t count, const uint32_t *values) { AcctCliRecvPvpItemUnlock(itemId, quiet, count, values); });
    return 1;
}

int AcctStub27(const void *record, void *) {
    CharMsgRecord r = ACCT_MSG_VIEW(kAcctRecv27);
    const uint32_t itemId = r.U32();
    // Same expansion as for 26, but the values go into the pending batch and show only after
    // message 28.
    CharMsgExpandGroup<uint32_t>(
        r, [](CharMsgRecord &v, uint32_t *value) { *value = v.U32(); },
        [&](uint32_t count, const uint32_t *values) { AcctCliRecvPvpItemBatch(itemId, count, values); });
    return 1;
}

// There are no fields, so the record is not looked at.
int AcctStub28(const void *, void *) {
    AcctCliRecvPvpItemCommit();
    return 1;
}
#undef ACCT_MSG_VIEW

// The rows that name AcctStubWords need their extra parentheses: without them the commas of the
// template list would split the macro argument.
#define ACCT_MSG_LAYOUT(layout, stub) {layout, uint32_t(std::size(layout)), stub}
// Each row ties a layout to the stub built for it. Pairing a stub with another row's layout would
// read the fields at wrong places.
const MsgLayout kAcctRecvTable[] = {
    ACCT_MSG_LAYOUT(kAcctRecv16, (ACCT_MSG_SCALARS(kAcctRecv16, AcctCliRecvFeature))),
    ACCT_MSG_LAYOUT(kAcctRecv17, (ACCT_MSG_SCALARS(kAcctRecv17, AcctCliRecvUnlockClear))),
    ACCT_MSG_LAYOUT(kAcctRecv18, (ACCT_MSG_SCALARS(kAcctRecv18, AcctCliRecvPvpItemRemove))),
    ACCT_MSG_LAYOUT(kAcctRecv19, (ACCT_MSG_SCALARS(kAcctRecv19, AcctCliRecvSkillUnlockClear))),
    ACCT_MSG_LAYOUT(kAcctRecv20, (ACCT_MSG_SCALARS(kAcctRecv20, AcctCliRecvPromotionEnd))),
    ACCT_MSG_LAYOUT(kAcctRecv21, (ACCT_MSG_SCALARS(kAcctRecv21, AcctCliRecvPromotionStart))),
    ACCT_MSG_LAYOUT(kAcctRecv22, (ACCT_MSG_SCALARS(kAcctRecv22, AcctCliRecvPromotionUpdate))),
    ACCT_MSG_LAYOUT(kAcctRecv23, AcctStub23),
    ACCT_MSG_LAYOUT(kAcctRecv24, (ACCT_MSG_SCALARS(kAcctRecv24, AcctCliRecvUnlockSet))),
    ACCT_MSG_LAYOUT(kAcctRecv25, (AcctStubWords<kAcctRecv25, kAcctCliUnlockWordsMax, AcctCliRecvUnlocks>)),
    ACCT_MSG_LAYOUT(kAcctRecv26, AcctStub26),
    ACCT_MSG_LAYOUT(kAcctRecv27, AcctStub27),
    ACCT_MSG_LAYOUT(kAcctRecv28, AcctStub28),
    ACCT_MSG_LAYOUT(kAcctRecv29, (ACCT_MSG_SCALARS(kAcctRecv29, AcctCliRecvSkillUnlock))),
    ACCT_MSG_LAYOUT(kAcctRecv30, (AcctStubWords<kAcctRecv30, kAcctCliSkillWordsMax, AcctCliRecvSkillUnlocks>)),
};
static_assert(std::size(kAcctRecvTable) == 15, "codes 16 to 30");
#undef ACCT_MSG_LAYOUT
#undef ACCT_MSG_SCALARS

}  // namespace

void AcctMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    // Code 16 stands for the whole table, because all fifteen layouts are registered in one call.
    // A null channel counts as not present and leads to registration.
    const bool present = channel && MsgChannelRecvLayout(channel, kAcctRecv16[0]);
    // The acquired channel is released on both paths, after the lookup and before any
    // registration.
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kCharMsgProtocol, 0, nullptr, 0, kAcctRecvTable, uint32_t(std::size(kAcctRecvTable)));
}
