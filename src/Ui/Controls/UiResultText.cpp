// Result codes into messages: the generic table, the messages by request
// kind (log-in restrictions, the store's sub-codes) and the server
// addresses added after them.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace {

// Null until UiResultSetNeighbours is called, and null again if that is passed null. WithAddress
// therefore tests both the pointer and its callback before calling.
const UiResultNeighbours *g_results = nullptr;

constexpr uint32_t kTextGeneric = 1272;
constexpr uint32_t kTextAddress = 8;
constexpr uint32_t kTextWithAddress = 1241;
constexpr uint32_t kTextWithTwoAddresses = 38864;
constexpr uint32_t kTextServer = 17;

struct CodeText {
    uint32_t code, text;
};
// Find scans this from the front, so the order of the rows carries no meaning, but a code listed
// twice would only ever show its first text. Code 5 gives 1258; code 14 has no row and gives
// kTextGeneric.
constexpr CodeText kGeneric[] = {
    {3, 1262},    {4, 1262},    {5, 1258},    {6, 1255},     {7, 1257},    {9, 1283},    {10, 1262},   {11, 1265},
    {12, 1256},   {13, 1262},   {15, 1262},   {16, 1262},    {17, 1279},   {19, 1262},   {20, 1262},   {24, 1262},
    {26, 1264},   {34, 1302},   {35, 1282},   {40, 1262},    {41, 1266},   {42, 1262},   {43, 1267},   {44, 1268},
    {45, 1271},   {46, 1262},   {47, 1281},   {48, 1262},    {49, 1263},   {50, 1262},   {56, 1262},   {57, 1262},
    {58, 1253},   {72, 1262},   {93, 1284},   {94, 1299},    {95, 1300},   {102, 1244},  {103, 1243},  {104, 1246},
    {105, 1247},  {107, 1254},  {109, 1262},  {116, 1288},   {119, 1250},  {120, 1248},  {121, 1249},  {122, 1251},
    {125, 1297},  {126, 1298},  {127, 1262},  {133, 1245},   {140, 1306},  {141, 1305},  {164, 1259},  {165, 1260},
    {180, 61773}, {181, 41983}, {186, 47358}, {207, 59815},  {223, 81475}, {241, 1262},  {247, 99707},
};

// The store's sub-codes: a run of sub-codes maps in step onto a run of
// text ids.
struct SubRun {
    // Both ends are inclusive, and text is the id for first.
    uint32_t first, last, text;
};
// The runs ascend and do not overlap, so a sub-code matches at most one. Sub-code 1010 falls in
// 1009..1021 and gives 39388 + 1 = 39389. The gaps, such as 1033..1035 and 1050, have no text
// here, and StoreText falls back to the result code's own message for them.
constexpr SubRun kSubCodes[] = {
    {1001, 1008, 39379}, {1009, 1021, 39388}, {1022, 1022, 38529}, {1023, 1032, 39401}, {1036, 1049, 39411},
    {1051, 1071, 39425}, {1072, 1072, 40463}, {1073, 1078, 39446}, {1079, 1080, 38534}, {1081, 1082, 39452},
    {1083, 1087, 39372}, {1088, 1089, 39454}, {1090, 1090, 39377}, {1091, 1092, 39456}, {1093, 1093, 39378},
    {1094, 1110, 39458}, {1111, 1111, 39387}, {1112, 1125, 39475}, {1126, 1126, 40833}, {1129, 1129, 78168},
    {1131, 1131, 38529}, {1132, 1132, 77601}, {1133, 1133, 77643}, {1175, 1175, 58887}, {1187, 1187, 68153},
    {1188, 1188, 77602}, {1189, 1189, 81086}, {1190, 1203, 81326}, {1204, 1204, 81088}, {1205, 1238, 81340},
    {1239, 1240, 81089}, {1241, 1252, 81374}, {1253, 1253, 81091}, {1254, 1255, 81386}, {1256, 1257, 81092},
    {1258, 1288, 81388}, {1289, 1289, 81094}, {1290, 1296, 81419}, {1297, 1297, 81095}, {1298, 1322, 81426},
    {1323, 1323, 81096}, {1324, 1338, 81451}, {1339, 1339, 81087}, {1340, 1346, 81466},
};

// Log-in restrictions by reason: lasting ones (8760 hours and more) and
// those counted in hours.
constexpr CodeText kLasting[] = {{4, 1315},   {5, 1309},   {6, 1308},   {7, 1307},   {16, 1311}, {17, 1312}, {18, 1313},
                                 {19, 1314},  {20, 81870}, {26, 81875}, {27, 81874}, {29, 88053}, {30, 88053}};
constexpr uint32_t kLastingOther = 1310;
// Restriction hands each of these texts the hour count as parameter 1. Reason 25 needs a second
// parameter, so changing its row means looking at the branch there too.
constexpr CodeText kHours[] = {{1, 1319},  {2, 1321},  {4, 1322},  {5, 1318},  {6, 1317},  {7, 1316},  {10, 1320},
                               {12, 1324}, {13, 1325}, {14, 1326}, {15, 1327}, {16, 1328}, {17, 1329}, {18, 1330},
                               {19, 1331}, {21, 1333}, {22, 1334}, {25, 79423}, {28, 85985}, {29, 88053}, {30, 88053}};
constexpr uint32_t kHoursOther = 1323;
// 365 days of 24 hours. Because Restriction rounds up first, the limit is already reached at
// 525541 minutes: (525541 + 59) / 60 = 8760.
constexpr uint64_t kLastingHours = 8760;

// The table's length is deduced from the array, so rows can be added without touching a count. A
// code without a row yields the caller's fallback.
template <size_t N>
uint32_t Find(const CodeText (&table)[N], uint32_t code, uint32_t otherwise) {
    const auto *it = std::find_if(std::begin(table), std::end(table), [code](const CodeText &e) { return e.code == code; });
    return it == std::end(table) ? otherwise : it->text;
}

bool Yields(const char16_t *text) {
    return text && TextIsEncoded(text);
}

// Turns a missing detail into an empty string, so that parameter 7 never receives a null pointer.
const char16_t *Detail(const UiResultRecord *r) {
    return r->detail ? r->detail : u"";
}

// An address counts as known when at least one of its bytes is non-zero. The pointer must lead to
// a full sizeof(ExeNetAddr) bytes.
bool Present(const uint8_t *bytes) {
    return std::any_of(bytes, bytes + sizeof(ExeNetAddr), [](uint8_t b) { return b != 0; });
}

// Text 8 with the address and port as literal 7.
const char16_t *AddressText(const uint8_t *bytes) {
    // Copied rather than cast, because WithAddress also passes a plain byte array, which need not
    // be aligned for an ExeNetAddr.
    ExeNetAddr addr;
    memcpy(&addr, bytes, sizeof addr);
    char16_t s[32];
    ExeAddrFormat(&addr, s, 32, 1);
    return TextEncodeIdParams(kTextAddress, {{7, s}});
}

// Result 8 of a log-in or a game server: the region's name and, when the
// address is known, the address (which then is shown here only).
const char16_t *ServerText(int32_t region, const ExeNetAddr &address, uint32_t *addressShown) {
    // The flag is written only on the path that shows the address, so the caller must have cleared
    // it before. The two texts number their parameters differently: the server word is 11 in text
    // 1295 but 12 in 1296, where 11 is the address.
    const char16_t *name = TextEncodeId(UiGetRegionNameText(region));
    const char16_t *server = TextEncodeId(kTextServer);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&address);
    if (!Present(bytes))
        return TextEncodeIdParams(1295, {{10, name}, {11, server}});
    *addressShown = 1;
    return TextEncodeIdParams(1296, {{10, name}, {11, AddressText(bytes)}, {12, server}});
}

const char16_t *Restriction(const UiResultRecord *r) {
    // Zero minutes means no length is known, and gives the same text 1271 that the generic table
    // has for code 45.
    const uint32_t minutes = r->restrictMinutes, reason = r->restrictReason;
    if (minutes == 0)
        return TextEncodeId(1271);
    // Whole hours, rounded up, in 64 bits: minutes near 2^32 are lasting,
    // not a wrapped hour.
    const uint64_t hours = std::max<uint64_t>((uint64_t(minutes) + 59) / 60, 1);
    // The reason is looked up in a different table on each side of the limit. Reason 4 gives 1315
    // for a lasting restriction but 1322 with an hour count, where 61 minutes show as 2 hours.
    if (hours >= kLastingHours)
        return TextEncodeId(Find(kLasting, reason, kLastingOther));
    const uint32_t id = Find(kHours, reason, kHoursOther);
    // Text 79423 takes another encoded text as parameter 10 besides the hours.
    if (reason == 25)
        return TextEncodeIdParams(id, {{1, uint32_t(hours)}, {10, TextEncodeId(81877)}});
    return TextEncodeIdParams(id, {{1, uint32_t(hours)}});
}

const char16_t *LoginText(const UiResultRecord *r, uint32_t *addressShown) {
    // Only the codes whose log-in wording or parameters differ, or that have no row in kGeneric,
    // need a case; the default goes through the generic table.
    const char16_t *m = nullptr;
    switch (r->result) {
    case 8: m = ServerText(r->region, r->serverAddress, addressShown); break;
    case 18: m = TextEncodeId(1280); break;
    case 21: m = TextEncodeIdParams(1277, {{7, Detail(r)}}); break;
    case 32: m = TextEncodeId(1261); break;
    case 45: m = Restriction(r); break;
    case 128: m = TextEncodeIdParams(81872, {{10, TextEncodeId(81862)}}); break;
    case 224: m = TextEncodeId(81871); break;
    case 225: m = TextEncodeIdParams(81873, {{10, TextEncodeId(81864)}}); break;
    case 226: m = TextEncodeId(82873); break;
    case 227: m = TextEncodeId(89055); break;
    case 244: m = TextEncodeIdParams(99708, {{7, Detail(r)}}); break;
    case 249: m = TextEncodeId(kTextGeneric); break;
    default: m = UiResultCodeText(r->result, addressShown); break;
    }
    // diag0 alone decides whether the numbers appear; the other three may be zero. Values -5, 1,
    // 2, 3 append "[-5:1:2:3]" after a blank line. The longest result is 49 characters, which fits
    // the buffer. The string goes in as parameter 7 of text 8 so that TextConcat joins two encoded
    // texts.
    if (r->diag0 != 0) {
        char16_t s[64];
        StrPrintfW(s, 64, u"\n\n[%d:%u:%u:%d]", int32_t(r->diag0), uint32_t(r->diag1), uint32_t(r->diag2),
                   int32_t(r->diag3));
        m = TextConcat(m, TextEncodeIdParams(kTextAddress, {{7, s}}));
    }
    return m;
}

const char16_t *StoreText(const UiResultRecord *r, uint32_t *shownCode) {
    ASSERTMSG(shownCode, "UiError: no shown code");
    // Leaves m null for every code without a store text, and the last line then picks the generic
    // message.
    const uint32_t code = r->result;
    const char16_t *m = nullptr;
    if (code == 173 || code == 174) {
        m = TextEncodeId(code == 173 ? 40825 : 41252);
    } else if (code == 175 || code == 179) {
        // Packs both numbers into the code shown to the player: result 175 with sub-code 1010
        // becomes 1751010. This replaces the plain code UiErrorText stored, and stays even when
        // the sub-code has no text of its own.
        if (shownCode)
            *shownCode = code * 10000 + r->subCode;
        const uint32_t sub = r->subCode;
        const auto *it = std::find_if(std::begin(kSubCodes), std::end(kSubCodes),
                                      [sub](const SubRun &e) { return sub >= e.first && sub <= e.last; });
        if (it != std::end(kSubCodes))
            m = TextEncodeId(it->text + (sub - it->first));
    }
    // No address flag is passed, since no store message contains an address.
    return Yields(m) ? m : UiResultCodeText(code, nullptr);
}

// The message with the addresses after it.
const char16_t *WithAddress(const char16_t *m, const ExeNetAddr *address, uint32_t shownCode) {
    // q is the first address to add and r the second; r is set only when q already is. With
    // neither, the message goes back unchanged.
    const auto *a = address ? reinterpret_cast<const uint8_t *>(address) : nullptr;
    const char16_t *q = a && Present(a) ? AddressText(a) : nullptr;
    const char16_t *r = nullptr;
    uint8_t last[sizeof(ExeNetAddr)] = {};
    // The last game server is consulted for shown code 7 only, and dropped when it equals the
    // record's address, so the same address is not printed twice.
    if (shownCode == 7 && g_results && g_results->lastGameServer && g_results->lastGameServer(last) &&
        Present(last) && !(a && memcmp(a, last, sizeof last) == 0)) {
        // Without an address from the record, the last server takes the first place and the
        // one-address text is used.
        if (q)
            r = AddressText(last);
        else
            q = AddressText(last);
    }
    if (!q)
        return m;
    if (!r)
        return TextEncodeIdParams(kTextWithAddress, {{10, m}, {11, q}});
    return TextEncodeIdParams(kTextWithTwoAddresses, {{10, m}, {11, q}, {12, r}});
}

}  // namespace

// Keeps the pointer, not a copy, so the structure must stay alive until another one or null is
// set.
void UiResultSetNeighbours(const UiResultNeighbours *neighbours) {
    g_results = neighbours;
}

// Clears the flag, if one is given, before anything else: no text chosen here contains an address.
// Callers that don't care may pass null.
const char16_t *UiResultCodeText(uint32_t code, uint32_t *addressShown) {
    if (addressShown)
        *addressShown = 0;
    // Codes 128 and 167 embed a second text as parameter 10, which the code-to-id table can't
    // express.
    if (code == 128)
        return TextEncodeIdParams(81872, {{10, TextEncodeId(81862)}});
    if (code == 167)
        return TextEncodeIdParams(31413, {{10, TextEncodeId(31412)}});
    return TextEncodeId(Find(kGeneric, code, kTextGeneric));
}

const char16_t *UiErrorText(uint32_t kind, const UiResultRecord *record, uint32_t *shownCode) {
    ASSERTMSG(shownCode, "UiError: no shown code");
    ASSERTMSG(record, "UiError: no result record");
    // Still returns a usable message if execution continues past the asserts. With a null record,
    // *shownCode is left unwritten.
    if (!shownCode || !record)
        return TextEncodeId(kTextGeneric);
    const UiResultRecord *r = record;
    const uint32_t code = r->result;
    *shownCode = code;
    // Set by ServerText when the message itself already holds the address; the end of the function
    // then drops the separate one.
    uint32_t shown = 0;
    const char16_t *m = nullptr;
    // Stays null for the kinds that have no address to report. WithAddress may still add the last
    // game server for those.
    const ExeNetAddr *address = nullptr;
    auto generic = [&] { return UiResultCodeText(code, &shown); };
    auto withDetail = [&](uint32_t id) { return TextEncodeIdParams(id, {{7, Detail(r)}}); };
    // The same code can read differently by kind: 19 gives 1262 from the generic table, but 1289
    // or 1290 for kind 29. Codes a kind doesn't single out go to generic().
    switch (kind) {
    case 13:
        m = code == 22 ? withDetail(1270) : generic();
        address = &r->serverAddress;
        break;
    case 14:
        m = LoginText(r, &shown);
        address = &r->serverAddress;
        break;
    case 16:
        m = code == 22 ? withDetail(1270) : code == 70 ? TextEncodeId(1252) : generic();
        break;
    case 18:
        m = code == 21 ? withDetail(1277) : code == 67 ? withDetail(1278) : code == 68 ? TextEncodeId(1269) : generic();
        break;
    case 22:
    case 30:
        m = generic();
        address = &r->serverAddress;
        break;
    case 29:
        m = code == 19 ? TextEncodeId(r->flags ? 1290 : 1289) : code == 33 ? TextEncodeId(1291) : generic();
        address = &r->serverAddress;
        break;
    case 35:
        // Takes the region from the current log-in choice, whereas kind 14 takes it from the
        // record.
        m = code == 8 ? ServerText(UiCtlLoginRegion(), r->serverAddress, &shown) : generic();
        address = &r->serverAddress;
        break;
    case 37:
    case 203:
        // Codes 232 and 235 have their own texts for kind 203 only; for kind 37 they end at
        // kTextGeneric.
        m = code == 25   ? withDetail(1273)
            : code == 29 ? withDetail(1274)
            : code == 31 ? withDetail(1275)
            : kind == 203 && code == 232 ? withDetail(88054)
            : kind == 203 && code == 235 ? withDetail(87738)
                                         : generic();
        break;
    case 55:
    case 59:
    case 60:
        // May overwrite *shownCode with the packed code, which is why WithAddress reads it only
        // after the switch.
        m = StoreText(r, shownCode);
        break;
    default:
        m = generic();
        break;
    }
    // An address shown inside the message is not added again.
    if (shown)
        address = nullptr;
    return WithAddress(m, address, *shownCode);
}
