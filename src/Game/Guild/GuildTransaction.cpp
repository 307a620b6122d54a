// The guild requests: every guild action of the guild windows is numbered
// here, handed to the guild client's sender, and completed when its result
// comes back - a line in chat on success, a message dialog on failure.
#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace guild_tx {

constexpr uint32_t kTextNone = 100298;
constexpr uint32_t kTextUnreachable = 71292;  // code 11, for every type
constexpr uint32_t kTextFallback = 617;       // {10 type name, 8 name, 1 code}
constexpr uint32_t kChatChannel = 10;
constexpr uint32_t kJoinedSound = 134892;
constexpr uint32_t kCodeUnreachable = 11;
constexpr uint32_t kNameChars = 32;  // 31 and the terminator

struct TypeRow {
    uint32_t nameText;
    uint32_t successText;
};
// Indexed directly by the transaction type, so the rows must keep the order of the type numbers.
// Row 0 only fills the place of the unused type 0. A type added to the count without a row here
// would get zeros for both texts.
constexpr TypeRow kTypes[kGuildTxTypeCount] = {
    {kTextNone, kTextNone},
    {595, 1836}, {596, 1837}, {605, 27934}, {593, 1846}, {592, 1845}, {599, 27935},
    {594, 27932}, {607, 27933}, {598, 1840}, {600, 1841}, {602, 1847}, {603, 1848},
    {604, 1849}, {610, 27936}, {624, 27937}, {606, 1851}, {27532, 27938}, {27533, 27939},
};

// The failures the player is told in their own words; a pair missing here
// falls back to the generic texts.
struct ErrorRow {
    uint8_t type;
    uint8_t code;
    uint32_t text;
};
// Searched from the top by ErrorText for an exact match of type and code. The order of the rows
// does not matter as long as no pair appears twice; with a duplicate the first row would win.
constexpr ErrorRow kErrors[] = {
    {1, 25, 619},    {1, 26, 620},    {1, 29, 621},    {2, 25, 622},    {2, 26, 623},    {3, 10, 1852},
    {3, 19, 643},    {4, 3, 34372},   {4, 17, 642},    {7, 3, 34372},   {7, 17, 642},    {5, 17, 1835},
    {8, 17, 1835},   {6, 3, 1842},    {6, 4, 32230},   {6, 5, 1843},    {6, 6, 32926},   {6, 7, 28236},
    {6, 13, 28234},  {6, 15, 28235},  {6, 22, 31698},  {6, 23, 28237},  {6, 25, 632},    {9, 12, 629},
    {9, 14, 625},    {9, 15, 626},    {9, 16, 628},    {9, 18, 627},    {9, 21, 630},    {9, 23, 631},
    {9, 25, 632},    {9, 26, 633},    {10, 12, 629},   {10, 14, 625},   {10, 15, 626},   {10, 16, 628},
    {10, 18, 627},   {10, 21, 630},   {10, 23, 631},   {10, 25, 632},   {10, 26, 633},   {11, 19, 643},
    {11, 25, 634},   {11, 26, 635},   {13, 19, 643},   {13, 25, 634},   {13, 26, 635},   {12, 13, 28239},
    {12, 25, 28238}, {14, 20, 28240}, {15, 19, 643},   {15, 20, 28241},  {16, 25, 637},   {16, 26, 638},
    {16, 29, 639},   {17, 17, 1838},  {17, 25, 1839},  {18, 17, 27928}, {18, 25, 27929},
};
// Type 3's other codes all mean one thing: the leader cannot leave yet.
constexpr uint32_t kLeaderLeaveOther = 641;

// One request still waiting for its result. The name is a copy inside the entry, because the
// result may arrive long after the caller's string is gone.
struct Entry {
    uint32_t type;
    uint32_t id;
    char16_t name[kNameChars];
};
struct Record {
    // Starts at 1, which leaves 0 free as the "nothing pending" answer of GuildTransactionRequest.
    uint32_t nextId;
    CArray<Entry> entries{3};
};
// Null outside GuildTransactionCreate and GuildTransactionDestroy. The public functions test it
// themselves, while FindIndex reads it unchecked and relies on its callers.
Record *g_record = nullptr;

void PostText(uint32_t channel, const char16_t *encoded) {
    CommCliPostText(channel, encoded);
}
constexpr GuildTxServices kProgram = {PostText, UiPlaySound, UiMsgDlgCreate};
// Both report functions reach chat, sound and dialogs through this pointer, so replacing the table
// redirects them together.
const GuildTxServices *g_services = &kProgram;

// Must agree with Send: the types listed here are sent there with an index or with the id alone. A
// type that is not listed counts as one that takes a text.
bool TakesName(uint32_t type) {
    switch (type) {
    case kGuildTxAcceptAlliance:
    case kGuildTxAcceptMembership:
    case kGuildTxDeclineAlliance:
    case kGuildTxDeclineMembership:
    case kGuildTxRemoveGuild:
    case kGuildTxLeaderLeave:
    case kGuildTxLeaveAlliance:
    case kGuildTxLeave:
        return false;
    default:
        return true;
    }
}

// Several types share one client request, such as the two kinds of accept. They stay separate
// types because the success and error texts are looked up by type when the result arrives.
void Send(uint32_t type, const GuildTxArgument &a, uint32_t id) {
    switch (type) {
    case kGuildTxMember186: GuCliRequest186(a.text, id); break;
    case kGuildTxMember187: GuCliRequest187(a.text, id); break;
    case kGuildTxLeaderLeave:
    case kGuildTxLeave: GuCliRequestLeaveGuild(id); break;
    case kGuildTxAcceptAlliance:
    case kGuildTxAcceptMembership: GuCliRequest189(a.index, id); break;
    case kGuildTxInviteGuild: GuCliRequest188Kind0(a.text, id); break;
    case kGuildTxDeclineAlliance:
    case kGuildTxDeclineMembership: GuCliRequest190(a.index, id); break;
    case kGuildTxInviteGuest: GuCliRequest188Kind1(a.text, id); break;
    case kGuildTxInviteMember: GuCliRequest188Kind2(a.text, id); break;
    case kGuildTxGuest191: GuCliRequest191(a.text, id); break;
    case kGuildTxRemoveGuild: GuCliRequest192(a.index, id); break;
    case kGuildTxMember193: GuCliRequest193(a.text, id); break;
    case kGuildTxLeaveAlliance: GuCliRequestLeaveAlliance(id); break;
    case kGuildTxMember196: GuCliRequest196(a.text, id); break;
    case kGuildTxCancelGuildInvite: GuCliRequest198Kind0(a.text, id); break;
    case kGuildTxCancelMemberInvite: GuCliRequest198Kind2(a.text, id); break;
    default: break;
    }
}

uint32_t FindIndex(uint32_t id) {
    for (uint32_t i = 0; i < g_record->entries.count; ++i) {
        if (g_record->entries[i].id == id)
            return i;
    }
    // The not-found value cannot be a real position, and callers must test for it before indexing.
    return UINT32_MAX;
}

uint32_t ErrorText(uint32_t type, uint32_t code) {
    for (const ErrorRow &row : kErrors) {
        if (row.type == type && row.code == code)
            return row.text;
    }
    // Reached only after the table, so the rows for this type still win: (3, 19) gives 643, while
    // a code without a row gives 641.
    if (type == kGuildTxLeaderLeave)
        return kLeaderLeaveOther;
    return 0;
}

void ReportSuccess(const Entry &e) {
    const uint32_t text = kTypes[e.type].successText;
    // A request made without a name has an empty one here, and its success text is then encoded
    // without the name parameter.
    g_services->postText(kChatChannel, e.name[0] ? TextEncodeIdParams(text, {{kTextParamFirstLiteral, e.name}})
                                                 : TextEncodeId(text));
    if (e.type == kGuildTxAcceptMembership)
        g_services->playSound(FileIdName(kJoinedSound).name, 0);
}

void ReportError(const Entry &e, uint32_t code) {
    const char16_t *shown = nullptr;
    // ErrorText returns 0 for "no own text", which opens the way to the generic ones. For type 1,
    // code 25 gives 619, code 11 has no row and gives 71292, and code 12 gives 617 with the type
    // name text 595 and the number 12.
    if (const uint32_t text = ErrorText(e.type, code))
        shown = TextEncodeIdParams(text, {{kTextParamFirstLiteral, e.name}});
    else if (code == kCodeUnreachable)
        shown = TextEncodeIdParams(kTextUnreachable, {{kTextParamFirstLiteral, e.name}});
    else
        shown = TextEncodeIdParams(kTextFallback, {{kTextParamFirstNested, TextEncodeId(kTypes[e.type].nameText)},
                                                   {kTextParamFirstLiteral + 1, e.name},
                                                   {1, code}});
    g_services->messageDialog(0, 0, shown, 0, 0);
}

}  // namespace guild_tx

void GuildTransactionCreate() {
    using namespace guild_tx;
    ASSERTMSG(!g_record, "GuildTransaction: created twice");
    g_record = new Record{};
    g_record->nextId = 1;
}

void GuildTransactionDestroy() {
    using namespace guild_tx;
    // Entries still pending are dropped without a report. Deleting a null record is harmless, so
    // this may run without a matching create.
    delete g_record;
    g_record = nullptr;
}

// Returns the id while the request is still pending. A 0 means either that the request was refused
// or that it has already completed and been reported, so the caller must not take 0 as a failure.
uint32_t GuildTransactionRequest(uint32_t type, GuildTxArgument argument, const char16_t *name) {
    using namespace guild_tx;
    ASSERTMSG(g_record, "GuildTransaction: request without a guild window");
    ASSERTMSG(type >= 1 && type < kGuildTxTypeCount, "GuildTransaction: type out of range");
    // Repeats the conditions of the asserts, so a bad call ends here with 0 even where ASSERTMSG
    // lets execution go on.
    if (!g_record || type < 1 || type >= kGuildTxTypeCount)
        return 0;
    ASSERTMSG(TakesName(type) || !argument.text, "GuildTransaction: a name for an index type");
    const uint32_t id = g_record->nextId++;
    Entry entry{};
    entry.type = type;
    entry.id = id;
    // The name is used only in the reports; what the guild client receives is the argument. A null
    // name is stored as an empty string.
    StrCopyW(entry.name, name ? name : u"", kNameChars);
    // The entry must be in the array before Send runs, because a result delivered during Send is
    // matched by id and would otherwise be dropped.
    ArrayPush(&g_record->entries, entry);
    Send(type, argument, id);
    // The guild client answers its own failed checks before returning; the
    // result has then completed the entry already.
    return g_record && FindIndex(id) != UINT32_MAX ? id : 0;
}

void GuildTransactionOnResult(const GuildTxResult &result) {
    using namespace guild_tx;
    if (!g_record)
        return;
    // A result whose id is not pending is ignored without a report, which also covers a second
    // result for the same request.
    const uint32_t at = FindIndex(result.id);
    if (at == UINT32_MAX)
        return;
    // Copied by value, since the slot is overwritten or cut off below while the reports still need
    // the type and name.
    const Entry entry = g_record->entries[at];
    // Order is not kept: the last entry takes the completed one's place.
    const uint32_t last = g_record->entries.count - 1;
    // With entries A, B, C and a result for B, C moves to index 1 and the count drops to 2.
    // Positions are therefore not stable, and entries must be found by id each time.
    if (at != last)
        g_record->entries[at] = g_record->entries[last];
    ArrayTruncate(&g_record->entries, last);
    // The entry has left the array by now, so GuildTransactionPendingCount no longer includes it
    // while the report runs. Code 0 is success, and any other value is an error.
    if (result.code)
        ReportError(entry, result.code);
    else
        ReportSuccess(entry);
}

uint32_t GuildTransactionGetTypeNameId(uint32_t type) {
    ASSERTMSG(type < kGuildTxTypeCount, "GuildTransaction: type out of range");
    // Type 0 passes the range test and gets the same text as a type out of range, through its
    // filler row.
    return type < kGuildTxTypeCount ? guild_tx::kTypes[type].nameText : guild_tx::kTextNone;
}

uint32_t GuildTransactionPendingCount() {
    return guild_tx::g_record ? guild_tx::g_record->entries.count : 0;
}

#if VD_TEST_BUILD
void GuildTxSetServicesForTest(const GuildTxServices *services) {
    // Only the pointer is kept, so the given table has to outlive its use. Null puts the program's
    // own table back.
    guild_tx::g_services = services ? services : &guild_tx::kProgram;
}
#endif
