// The start-up proof of the bit-depth tables.
#include "Img/ImgPrec.h"

#include <mutex>

#include "Base/rtl/ExeBase.h"

namespace {

using PrecRule = uint32_t (*)(uint32_t);
struct Row {
    PrecRule rule;
    uint32_t count;
};
// Rows and tables are paired by position alone, so this order must match ImgPrecGetTables. A row
// in the wrong place could even run past the end of a shorter table.
constexpr Row kRows[12] = {
    {IImgPrec::Rule4To5, 16}, {IImgPrec::Rule4To6, 16},  {IImgPrec::Rule4To8, 16},  {IImgPrec::Rule5To4, 32},
    {IImgPrec::Rule5To6, 32}, {IImgPrec::Rule5To8, 32},  {IImgPrec::Rule6To4, 64},  {IImgPrec::Rule6To5, 64},
    {IImgPrec::Rule6To8, 64}, {IImgPrec::Rule8To4, 256}, {IImgPrec::Rule8To5, 256}, {IImgPrec::Rule8To6, 256},
};

// Works the rule out again at run time for each input: 8 to 5 bits turns 255 into (255 - 7 + 4) /
// 8 = 31.
bool Matches(const uint32_t *table, const Row &row) {
    for (uint32_t x = 0; x < row.count; ++x)
        if (table[x] != row.rule(x))
            return false;
    return true;
}

}  // namespace

// The pointers lead to arrays of static storage, so they stay valid for the whole run.
ImgPrecTables ImgPrecGetTables() {
    return {{ImgPrec4To5.data(), ImgPrec4To6.data(), ImgPrec4To8.data(), ImgPrec5To4.data(), ImgPrec5To6.data(),
             ImgPrec5To8.data(), ImgPrec6To4.data(), ImgPrec6To5.data(), ImgPrec6To8.data(), ImgPrec8To4.data(),
             ImgPrec8To5.data(), ImgPrec8To6.data()}};
}

// Takes the tables as an argument, so a set other than the program's own can be checked too.
void ImgPrecCheck(const ImgPrecTables &t) {
    // One site per table, so a report names the table that drifted.
    ASSERTMSG(Matches(t.table[0], kRows[0]), "ImgPrec: 4 to 5 bits");
    ASSERTMSG(Matches(t.table[1], kRows[1]), "ImgPrec: 4 to 6 bits");
    ASSERTMSG(Matches(t.table[2], kRows[2]), "ImgPrec: 4 to 8 bits");
    ASSERTMSG(Matches(t.table[3], kRows[3]), "ImgPrec: 5 to 4 bits");
    ASSERTMSG(Matches(t.table[4], kRows[4]), "ImgPrec: 5 to 6 bits");
    ASSERTMSG(Matches(t.table[5], kRows[5]), "ImgPrec: 5 to 8 bits");
    ASSERTMSG(Matches(t.table[6], kRows[6]), "ImgPrec: 6 to 4 bits");
    ASSERTMSG(Matches(t.table[7], kRows[7]), "ImgPrec: 6 to 5 bits");
    ASSERTMSG(Matches(t.table[8], kRows[8]), "ImgPrec: 6 to 8 bits");
    ASSERTMSG(Matches(t.table[9], kRows[9]), "ImgPrec: 8 to 4 bits");
    ASSERTMSG(Matches(t.table[10], kRows[10]), "ImgPrec: 8 to 5 bits");
    ASSERTMSG(Matches(t.table[11], kRows[11]), "ImgPrec: 8 to 6 bits");
}

void ImgCheckTablesOnce() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until both checks are done; later calls
    // return at once.
    std::call_once(once, [] {
        ImgPrecCheck(ImgPrecGetTables());
        ImgAlphaCheck(ImgAlphaScale, ImgAlpha4To8.data());
    });
}
