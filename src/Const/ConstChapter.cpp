// The campaigns and the professions with their text ids.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

struct ChapterRow {
    uint32_t campaign;
    uint32_t titleId;
    uint32_t shortNameId;
    uint32_t nameId;
};
constexpr ChapterRow kChapters[] = {
#define CHAPTER(campaign, title, shortName, name) {campaign, title, shortName, name},
#include "Const/data/Chapter.inc"
#undef CHAPTER
};
static_assert(sizeof kChapters / sizeof kChapters[0] == kConstCampaignCount, "data/Chapter.inc: 6 rows");

struct ProfessionRow {
    uint32_t profession;
    uint32_t nameId;
    uint32_t altNameId;
    uint32_t thirdNameId;
    uint32_t campaign;
};
constexpr ProfessionRow kProfessions[] = {
#define PROFESSION(profession, name, alt, third, campaign) {profession, name, alt, third, campaign},
#include "Const/data/Profession.inc"
#undef PROFESSION
};
static_assert(sizeof kProfessions / sizeof kProfessions[0] == kConstProfessionCount, "data/Profession.inc: 11 rows");

// Chapter() uses the campaign number as the array position, so a row out of place would silently
// give another campaign's texts.
static_assert(IConst::EveryRow(kChapters, [](const ChapterRow &r, uint32_t i) { return r.campaign == i; }),
              "data/Chapter.inc: rows in order");
static_assert(IConst::EveryRow(kProfessions,
                               [](const ProfessionRow &r, uint32_t i) {
                                   // The campaign bound means that a result of
                                   // ConstProfessionGetChapter can go straight into the
                                   // ConstChapter getters without a further check.
                                   return r.profession == i && r.campaign < kConstCampaignCount;
                               }),
              "data/Profession.inc: rows in order, campaigns 0..5");

// The campaign getters below all go through this range check. The reference points into a constant
// table, so it stays valid for the whole run.
const ChapterRow &Chapter(uint32_t campaign) {
    ASSERT(campaign < kConstCampaignCount);
    return kChapters[campaign];
}

// Accepts 0..10; profession 0 has a row of its own here.
const ProfessionRow &Profession(uint32_t profession) {
    ASSERT(profession < kConstProfessionCount);
    return kProfessions[profession];
}

}  // namespace

uint32_t ConstChapterGetTitleId(uint32_t campaign) {
    return Chapter(campaign).titleId;
}

uint32_t ConstChapterGetShortNameId(uint32_t campaign) {
    return Chapter(campaign).shortNameId;
}

uint32_t ConstChapterGetNameId(uint32_t campaign) {
    return Chapter(campaign).nameId;
}

// Answers with the same id as ConstChapterGetNameId, so a change to the name column changes both.
uint32_t ConstChapterGetCardNameId(uint32_t campaign) {
    return Chapter(campaign).nameId;
}

// Indexed by campaign: 2 gives map 194, while 4 and 5 share map 877.
uint32_t ConstChapterGetStartMap(uint32_t campaign) {
    static constexpr uint32_t kStartMaps[] = {248, 55, 194, 449, 877, 877};
    static_assert(std::size(kStartMaps) == kConstCampaignCount);
    // Called only for its range assert; the row it returns is dropped.
    Chapter(campaign);
    return kStartMaps[campaign];
}

uint32_t ConstProfessionGetNameId(uint32_t profession) {
    return Profession(profession).nameId;
}

uint32_t ConstProfessionGetAltNameId(uint32_t profession) {
    return Profession(profession).altNameId;
}

uint32_t ConstProfessionGetThirdNameId(uint32_t profession) {
    return Profession(profession).thirdNameId;
}

uint32_t ConstProfessionGetChapter(uint32_t profession) {
    return Profession(profession).campaign;
}

// The labels are listed because they do not form one run: 0..8 give 2058..2066, but 9 gives 31556
// and 10 gives 34524.
uint32_t ConstProfessionGetLabelId(uint32_t profession) {
    static constexpr uint32_t kLabels[kConstProfessionCount] = {2058, 2059, 2060, 2061, 2062, 2063,
                                                                2064, 2065, 2066, 31556, 34524};
    ASSERT(profession < kConstProfessionCount);
    // If execution goes on past the assert, a number out of range gets 0 and the array is not
    // read.
    return profession < kConstProfessionCount ? kLabels[profession] : 0;
}
