// The title and track tables the server fills, their queries, and the
// formatting of a track's value for the statistic windows.
#include <algorithm>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliPoints.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kTitleLineChosen = 10;
constexpr uint32_t kTitleLineOther = 11;
constexpr uint32_t kTitleTrackLine = 33146;
constexpr uint32_t kTitleDecimalValue = 33145;
constexpr uint32_t kTitlePlainValue = 4;
constexpr uint32_t kTitleNoIndex = 0xFFFFFFFFu;

// The index comes straight from a message, and touching a table makes a record for it, so the
// handlers that touch one ask here first. On false they return with nothing changed.
bool TitleIndexFromServer(const char *handler, uint32_t index) {
    if (ChCliTableIndexOk(index))
        return true;
    LogRateLimited(2, __FILE__, __LINE__, "%s: index %u past the table bound %u, dropped", handler, index,
                   kChCliMaxTableIndex);
    return false;
}

}  // namespace

// The record owns both texts. A text field added to it has to be freed here too.
void ChCliRecordFree(ChCliTitleRecord *record) {
    ChCliTextFree(&record->text1);
    ChCliTextFree(&record->text2);
}

void ChCliRecordFree(ChCliTrackRecord *record) {
    ChCliTextFree(&record->name);
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------
void ChCliOnMsgf7(uint32_t index, uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4,
                  uint32_t word5, uint32_t word6, uint32_t word7, const char16_t *text1, const char16_t *text2) {
    if (!TitleIndexFromServer("ChCliOnMsgf7", index))
        return;
    ChCliContext *context = ChCliGetContext();
    // Touch gives the record at the index, making it if needed. The message then replaces all
    // eight words and both texts, so nothing of an earlier description survives.
    ChCliTitleRecord *record = ChCliIndexedTouch(&context->titles, index);
    const uint32_t words[8] = {word0, word1, word2, word3, word4, word5, word6, word7};
    std::copy(words, words + 8, record->words);
    ChCliTextAssign(&record->text1, ChCliTextOrEmpty(text1));
    ChCliTextAssign(&record->text2, ChCliTextOrEmpty(text2));
    // Posted last, so that whoever handles it reads the finished record.
    context->world->postUi(UI_MSG_TITLE_CHANGED, index);
}

void ChCliOnMsgf6(uint32_t index, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    // Find instead of touch: an index without a record gives null and the message is dropped, so
    // no bound check is needed first.
    ChCliTitleRecord *record = ChCliIndexedFind(&context->titles, index);
    // Only titles the server has described with a second text take the
    // value; the others are not shown as titles.
    if (!record || !record->text2 || record->text2[0] == 0)
        return;
    // This is the word ChCliTitleEnum tests, so a value of 0 takes the title out of the
    // enumeration and a nonzero one puts it back.
    record->words[1] = value;
    context->world->postUi(UI_MSG_TITLE_CHANGED, index);
}

void ChCliOnMsgf4(uint32_t index, uint32_t value1, uint32_t value2, const char16_t *name) {
    if (!TitleIndexFromServer("ChCliOnMsgf4", index))
        return;
    ChCliTrackRecord *record = ChCliIndexedTouch(&ChCliGetContext()->tracks, index);
    // ChCliTrackGetText passes the first value to ChCliFormatTrackValue as its flags and the
    // second as the number to show, so their order matters. Unlike the title handlers, this one
    // posts no UI message.
    record->values[0] = value1;
    record->values[1] = value2;
    ChCliTextAssign(&record->name, ChCliTextOrEmpty(name));
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
uint32_t ChCliTitleEnum(uint32_t *cursor) {
    // Start with a cursor of 0 and pass it back unchanged. With nonzero words at titles 2 and 5,
    // the calls return 2 (cursor 3), 5 (cursor 6), then kTitleNoIndex, which leaves the cursor
    // where it was.
    const ChCliPagedTable<ChCliTitleRecord> &titles = ChCliGetContext()->titles;
    for (uint32_t i = *cursor; i < titles.count; ++i) {
        if (titles[i].words[1] != 0) {
            *cursor = i + 1;
            return i;
        }
    }
    return kTitleNoIndex;
}

const ChCliTitleRecord *ChCliTitleGet(uint32_t index) {
    const ChCliPagedTable<ChCliTitleRecord> &titles = ChCliGetContext()->titles;
    // The caller must already know the index is in the table, for example from ChCliTitleEnum.
    // ChCliTitleGetText1 and ChCliTitleGetText2 inherit this condition.
    ASSERTMSG(index < titles.count, "a title index past the table");
    return &titles[index];
}

const char16_t *ChCliTitleGetText1(uint32_t index) {
    return ChCliTitleGet(index)->text1;
}

const char16_t *ChCliTitleGetText2(uint32_t index) {
    return ChCliTitleGet(index)->text2;
}

uint32_t ChCliTitleGetWord1(uint32_t index) {
    // Accepts an index with no record and answers 0 for it, the same as for a title whose word is
    // 0.
    const ChCliTitleRecord *record = ChCliIndexedFind(&ChCliGetContext()->titles, index);
    return record ? record->words[1] : 0;
}

const ChCliTrackRecord *ChCliTrackGet(uint32_t index) {
    const ChCliPagedTable<ChCliTrackRecord> &tracks = ChCliGetContext()->tracks;
    ASSERTMSG(index < tracks.count, "a track index past the table");
    return &tracks[index];
}

const ChCliTrackRecord *ChCliTrackFind(uint32_t index) {
    return ChCliIndexedFind(&ChCliGetContext()->tracks, index);
}

TextString ChCliFormatTrackValue(uint32_t flags, uint32_t value) {
    // With bit 0 set the value counts tenths and is split into whole part and last digit: 1234
    // goes out as 123 and 4. Otherwise it is passed whole.
    if (flags & 1)
        return TextEncodeIdParams(kTitleDecimalValue, {{1, value / 10}, {2, value % 10}});
    return TextEncodeIdParams(kTitlePlainValue, {{1, value}});
}

const char16_t *ChCliTrackGetText(uint32_t index, uint32_t choice, uint32_t formatted) {
    const ChCliTrackRecord *record = ChCliTrackGet(index);
    // Zero asks for the bare name as stored. Otherwise the result is a line picked by choice, with
    // the name and the formatted value appended through kTitleTrackLine.
    if (!formatted)
        return record->name;
    const TextString line = TextEncodeId(choice ? kTitleLineChosen : kTitleLineOther);
    const TextString value = ChCliFormatTrackValue(record->values[0], record->values[1]);
    // The name comes from the server: nested only when it is coded text,
    // else an empty literal in its place, as a substitution would leave.
    if (TextIsEncoded(record->name))
        return TextAppendIdParams(line, kTitleTrackLine, {{10, record->name}, {11, value}});
    return TextAppendIdParams(line, kTitleTrackLine, {{7, u""}, {11, value}});
}
