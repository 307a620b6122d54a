// Inside the guild windows: what the requests' reports reach.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Guild/GuildApi.h"
#include "Ui/Controls/UiCtlInstance.h"

// The chat channel, the interface sound, the message dialog; the program's
// are the chat client's and the front end's.
struct GuildTxServices {
    void (*postText)(uint32_t channel, const char16_t *encoded);
    void (*playSound)(const char16_t *name, uint32_t flag);
    HFrame (*messageDialog)(HFrame parent, uint32_t childId, const char16_t *text, uint32_t modal, uint32_t second);
};
// Binds the frame to the named form of the form file, or else to the guild
// windows' own form of that name; 0 when neither has it.
uint32_t GuildBindForm(HFrame frame, const char16_t *name);
// A page's heading "TxtTitle": one line of the given text in font 8.
HFrame GuildTitleCreate(HFrame parent, uint32_t childId, uint32_t textId);

// The categorised list the member list and the alliance list share: child
// 0 a scrolling view whose content is a selecting list of category frames
// (row id the category id, user data the order key, ascending), and the
// selected entry. Its owner hears kGuildListNotifySelected with the entry
// (0 none) and kGuildListNotifyDouble on a double click.
inline constexpr uint32_t kGuildListView = 0;
inline constexpr uint32_t kGuildListNotifySelected = 7, kGuildListNotifyDouble = 6;
// A category tells the list 7 (select me), then 9 with the chosen entry;
// 8 on a double click on an entry.
inline constexpr uint32_t kGuildCategoryNotifyChosen = 9, kGuildCategoryNotifyDouble = 8;
// A category's children.
enum GuildCategoryChild : uint32_t {
    kGuildCategoryHeader = 0,
    kGuildCategoryInvite = 1,
    kGuildCategoryRows = 2,
    kGuildCategoryInfo = 3,
};
class CGuildCategoryList : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnArranged(const FrArrangedMsg &a) override;
    void OnMeasure(const FrMeasureRecord &m) override;

protected:
    void CreateView();
    HFrame Categories() const;
    HFrame Category(uint32_t id) const;
    // The category of that id, made (creation value: the id) when absent.
    HFrame AddCategory(uint32_t id, FrProc proc, uint32_t orderKey);
    void RemoveCategory(uint32_t id);
    void SetSelection(uint32_t category, uint32_t entry, bool notify);
    // The first shown category's first entry (its answer to the message).
    uint32_t SelectFirst(uint32_t categoryMsgSelectFirst);
    void Reset();
    // Sends the message to every category in list order.
    void ForEachCategory(uint32_t message, uintptr_t value);
    // Takes the entry out of the first category whose removeMessage answers
    // that it had it; clears the selection (told) when it was selected;
    // answers that category's id, 0 when none had it.
    uint32_t RemoveEntry(uint32_t removeMessage, uint32_t entry);
    // Removes the category when its emptyMessage answers it is empty.
    void DropIfEmpty(uint32_t id, uint32_t emptyMessage);
    // A category's notification through the view; true when it was one.
    bool CategoryNotified(const FrNotifyRecord &n);
    uint32_t Selected() const { return m_selected; }

    uint32_t flags = 0;  // bit 0: the invite categories stay while empty

private:
    uint32_t m_selected = 0;
};
// A category of either list: the group header, the rows' selecting list,
// the column they stand in, the collapsed bit kept in the guild context,
// and the notifications the list hears (7 and 9 with the chosen row, 8 on a
// double click).
class CGuildCategory : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnArranged(const FrArrangedMsg &a) override;
    void OnMeasure(const FrMeasureRecord &m) override;
    void OnNotifyChild(FrNotifyRecord &n) override;

protected:
    // The header and the rows sorted by compare; collapsed when the id's bit
    // of that guild context field is set.
    void CreateParts(CtlFrameListCompareProc compare, uint32_t GuildContext::*collapsed);
    HFrame Rows() const { return FrGetChild(frame, kGuildCategoryRows); }
    void ClearRowSelection();
    // Selects the first shown row; its id (0 when none).
    uint32_t SelectFirstRow();
    void SetTitle(const char16_t *encoded);

    uint32_t id = 0;
    uint32_t count = 0;

private:
    void Expanded(bool open);

    uint32_t GuildContext::*m_collapsed = nullptr;
};

// A selectable row's look (its controls' messages 70 and 71): the text's
// colour (the row keeps the word; the text reads it through its address)
// and the selection frame's mark; and the frame's hover mark.
void GuildRowLook(HFrame text, HFrame selection, uint32_t *colour, bool selected);
void GuildRowHover(HFrame selection, bool over);

#if VD_TEST_BUILD
// null puts the program's back.
void GuildTxSetServicesForTest(const GuildTxServices *services);
#endif
