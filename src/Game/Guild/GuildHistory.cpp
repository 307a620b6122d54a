// The guild's event history: every event the guild client holds, then each
// one it announces, the newest standing on top.
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Guild/GuCliAllyApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace guild_history {

// Shows guild events as text rows in a scrolling list, filled first from the records the client
// holds and then from UI_MSG_GUILD_EVENT_ADD messages. Both routes end in Add, which checks the
// event's text, builds the row and moves it above the others, so events have to come in oldest
// first. GuildTitleCreate makes the heading here and is open to the other guild windows. The two
// procedures at the end tie the classes to the frame system.
constexpr uint32_t kTextTitle = 577, kTextRow = 31279;
constexpr uint32_t kViewStyle = 0x20000;
constexpr uint32_t kParamDate = 10, kParamEvent = 11;
constexpr uint32_t kDateForm = 1;

class CGuildEventRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildEventRow";
    static constexpr FrProc kBaseProc = CtlTextProc;
    void OnInsets(FrInsets &insets) override { insets = {0, 4, 0, 4}; }
};

class CGuildHistory : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildHistory";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        GuildTitleCreate(frame, kGuildHistoryTitle, kTextTitle);
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        FrCreate(frame, kViewStyle, kGuildHistoryList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content),
                 u"ListEvents");
        GuildBindForm(frame, u"GuildHistory");
        // The first id without a record ends the walk, so the held events must be numbered from 0
        // without a gap.
        for (uint32_t id = 0;; ++id) {
            const GuildEventRecord *event = GuCliGetEvent(id);
            if (!event)
                break;
            Add(*event);
        }
        // Registered after the walk, so that announced events are added on top of a list already
        // filled.
        FrRegisterMsg(frame, UI_MSG_GUILD_EVENT_ADD);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != UI_MSG_GUILD_EVENT_ADD)
            return false;
        const uintptr_t *words = UiArg<UI_MSG_GUILD_EVENT_ADD>(value);
        const auto *event = words ? reinterpret_cast<const GuildEventRecord *>(words[0]) : nullptr;
        ASSERTMSG(event, "GuildHistory: an event announced without its record");
        // A missing record is skipped here even where the assertion lets the program go on.
        if (event)
            Add(*event);
        return false;
    }

private:
    // With events 0, 1 and 2 added in turn, the rows get ids 1, 2 and 3 and stand 3, 2, 1 from the
    // top. An event whose text is refused leaves no row, and the others keep their ids.
    void Add(const GuildEventRecord &event) {
        const HFrame list = CtlViewGetContent(FrGetChild(frame, kGuildHistoryList));
        if (!list)
            return;
        // The event's words come from the server: shown only when they are
        // a well-formed encoded text.
        if (!TextIsEncoded(event.text)) {
            LogPrintf(0, "GuildHistory: event %u has no readable text; not shown", event.id);
            return;
        }
        const char16_t *date = ConstTimeFormatDate(kDateForm, OsPackedDateToFileTime(event.time));
        const char16_t *text = TextEncodeIdParams(kTextRow, {{kParamDate, date}, {kParamEvent, event.text}});
        // Row ids are the event's place in arrival order, one past it so
        // that none is 0.
        const uint32_t rowId = event.id + 1;
        if (!CtlFrameListAddRow(list, 0, rowId, GuildEventRowProc, 0))
            return;
        if (const HFrame row = FrGetChild(list, rowId))
            CtlTextSetText(row, text);
        // The new row is already in the list when the top row is asked for. In a list that was
        // empty it finds itself there, and moving it before itself is skipped.
        uint32_t first = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &first);
        if (first && first != rowId)
            CtlFrameListMoveRow(list, rowId, kCtlRowMoveBefore, first);
    }
};

}  // namespace guild_history

// Returns 0 when the frame could not be created; text and font are then skipped.
HFrame GuildTitleCreate(HFrame parent, uint32_t childId, uint32_t textId) {
    constexpr uint32_t kTitleStyle = 0x80000, kTitleFont = 8;
    const HFrame title = FrCreate(parent, kTitleStyle, childId, CtlTextProc, 0, u"TxtTitle");
    if (title) {
        CtlTextSetText(title, TextEncodeId(textId));
        FrSetFont(title, kTitleFont);
    }
    return title;
}

uintptr_t GuildHistoryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_history::CGuildHistory>::Proc(msg, value, out);
}

uintptr_t GuildEventRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_history::CGuildEventRow>::Proc(msg, value, out);
}
