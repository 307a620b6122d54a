// The tournament windows' names and stage texts.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"
#include "Text/TextApi.h"

namespace {

// Supplies tournament name ids by index and formats a stage text from a tournament record. Both
// tables are built and checked at compile time: names are indexed directly, while stages are
// searched by value, with one fallback text for a stage not listed.
struct NameRow {
    uint32_t index;
    uint32_t nameId;
};
constexpr NameRow kNames[] = {
#define TOURNAMENT(index, name) {index, name},
#include "Const/data/Tournament.inc"
#undef TOURNAMENT
};
static_assert(sizeof kNames / sizeof kNames[0] == kConstTournamentCount, "data/Tournament.inc: 32 rows");
static_assert(IConst::EveryRow(kNames,
                               [](const NameRow &r, uint32_t i) { return r.index == i && r.nameId <= kConstTextNone; }),
              "data/Tournament.inc: rows in order, text ids");

struct StageRow {
    uint32_t stage;
    uint32_t textId;
};
constexpr StageRow kStages[] = {
#define TOURNAMENT_STAGE(stage, text) {stage, text},
#define TOURNAMENT_STAGE_OTHER(text)
#include "Const/data/TournamentStage.inc"
#undef TOURNAMENT_STAGE_OTHER
#undef TOURNAMENT_STAGE
};
// Reads the same data file again, now keeping only the fallback text. The file must hold exactly
// one TOURNAMENT_STAGE_OTHER line, since none or two would leave no valid initialiser.
constexpr uint32_t kOtherStageText =
#define TOURNAMENT_STAGE(stage, text)
#define TOURNAMENT_STAGE_OTHER(text) text
#include "Const/data/TournamentStage.inc"
#undef TOURNAMENT_STAGE_OTHER
#undef TOURNAMENT_STAGE
    ;
static_assert(IConst::IdsUniqueBelow<64>(kStages, 0, [](const StageRow &r) { return r.stage; }),
              "data/TournamentStage.inc: each stage once");

}  // namespace

const char16_t *ConstTournamentFormatStage(const uint32_t *record) {
    ASSERT(record);
    const uint32_t stage = record[kConstTournamentWordStage];
    uint32_t text = kOtherStageText;
    // The search runs on after a match; as stages are unique, at most one row can replace the
    // fallback.
    for (const StageRow &r : kStages)
        if (r.stage == stage)
            text = r.textId;
    return TextEncodeIdParams(text, {{1, record[kConstTournamentWordNumber1]}, {2, record[kConstTournamentWordNumber2]}});
}

uint32_t ConstTournamentGetNameId(uint32_t index) {
    ASSERT(index < kConstTournamentCount);
    return kNames[index].nameId;
}
