// The mission select window: a list of missions with a random row first,
// an option pane with a drop list whose first item is the random option,
// Accept and Cancel. The random choices are drawn when Accept is clicked.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Random.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/GmSelectMissionApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace {

// Builds the mission window from a request, lets the player choose a mission row and an option,
// and reports both to the parent. The window copies the missions into its own array and hands the
// same creation word to the option pane, which copies the options. Selecting a row sends its
// mission to the pane, which shows the name. Accept reads the selected row, asks the pane for the
// option value, notifies the parent and then destroys the window. In both lists 0 stands for the
// random entry, and it is resolved to a real one during Accept.
constexpr uint32_t kTextAccept = 31436, kTextCancel = 24, kTextRandomName = 841, kTextRandomDescription = 840,
                   kTextLabel = 837, kTextRandomOption = 838, kTextRandomOptionDescription = 839;
constexpr uint32_t kFontName = 8;
// The same numbers mean different things to different receivers: 70 is hover to a selection mark,
// a click to the Accept button and deselection to a row. Check the target frame before reusing one
// of these constants.
constexpr uint32_t kRowNotifyActivate = 8, kMsgMarkHover = 70, kMsgMarkSelect = 71, kMsgAcceptClick = 70;
constexpr uint32_t kRowMsgDeselected = 70, kRowMsgSelected = 71;
constexpr float kRowHeight = 100, kPaneHeight = 160, kButtonMinWidth = 100;

// Map 0 gives the random entry's name. For other ids the mission record is read without a null
// test, so the caller must pass an id that has one.
TextString NameText(uint32_t map) {
    return TextEncodeId(map ? ConstGetMission(map)->nameId : kTextRandomName);
}

// A font of 0 leaves the frame's font as it was created.
HFrame Text(HFrame parent, uint32_t id, const char16_t *encoded, uint32_t font) {
    const HFrame t = FrCreate(parent, 0x80100, id, CtlTextProc, 0, nullptr);
    if (font)
        FrSetFont(t, font);
    FrSetMouseFlags(t, 0, ~0u);
    CtlTextSetText(t, encoded);
    return t;
}

// A description: a view over a marked-up text, taking no mouse input.
HFrame Description(HFrame parent, uint32_t id, const char16_t *encoded) {
    const CtlViewChildDesc content{0, CtlTextMlProc, 0};
    const HFrame view = FrCreate(parent, 0x20100, id, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
    FrSetMouseFlags(view, 0, ~0u);
    // The text goes to the view's content frame, not to the view itself, and both have their mouse
    // flags cleared.
    if (const HFrame text = CtlViewGetContent(view)) {
        FrSetMouseFlags(text, 0, ~0u);
        CtlTextMlSetText(text, encoded);
    }
    return view;
}

// One list entry: a mission, or the random choice when its map is 0. It reports presses to the
// list and passes hover and selection on to its mark child.
class CSelectMissionRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "SelectMissionRowProc";

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // The creation word is the address of a map id. The id is copied here because the random
        // row's points to a local variable of the window's OnInitialize.
        map = word && *word ? *reinterpret_cast<const uint32_t *>(*word) : 0;
    }
    void OnInitialize() {
        const HFrame mark = FrCreate(frame, 0, kSelectMissionRowMark, GmCtlSelectionProc, 0, nullptr);
        FrSetOrder(mark, -1);
        FrSetMouseFlags(mark, 0, ~0u);
        Description(frame, kSelectMissionRowDescription,
                    TextEncodeId(map ? ConstGetMission(map)->descriptionId : kTextRandomDescription));
        Text(frame, kSelectMissionRowName, NameText(map), kFontName);
        // The picture receives the address of the row's own field, which OnCreate has already
        // filled.
        const HFrame picture =
            FrCreate(frame, 0x100, kSelectMissionRowPicture, UiMapPictureProc, reinterpret_cast<uintptr_t>(&map), nullptr);
        FrSetMouseFlags(picture, 0, ~0u);
    }
    // Asks the list for selection first and reports activation second, so that a double click
    // accepts the row under the mouse and not the one selected before.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        // A notification can lead to the window being destroyed, and this object with it. The
        // handle is therefore kept in a local and tested before the second notification.
        const HFrame self = frame;
        FrNotifyParent(self, kCtlSelNotifyWanted, 0, nullptr);
        if (FrIsValid(self) && (m.doubleClick & 1))
            FrNotifyParent(self, kRowNotifyActivate, 0, nullptr);
    }
    void OnHover(uintptr_t over) override {
        if (const HFrame mark = FrGetChild(frame, kSelectMissionRowMark))
            FrSendMsg(mark, kMsgMarkHover, over ? 1 : 0, nullptr);
    }
    // Translates the list's selected and deselected messages into one mark message with 1 or 0,
    // and leaves other messages unhandled.
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != kRowMsgSelected && msg->id != kRowMsgDeselected)
            return false;
        if (const HFrame mark = FrGetChild(frame, kSelectMissionRowMark))
            FrSendMsg(mark, kMsgMarkSelect, msg->id == kRowMsgSelected, nullptr);
        return true;
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = FrSize{m.width, kRowHeight};
    }
    // Vertical positions count from the bottom edge, so the name is placed by subtracting its
    // height from the top. With a height of 100, a line of 16 and a name 20 high, the text starts
    // at x 108, the name sits at y 72, and the description runs from y 16 to 56.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight, line = FrGetFontHeight(frame), half = std::ceil(line / 2);
        GmCtlPut(FrGetChild(frame, kSelectMissionRowMark), 0, 0, w, h);
        // The picture: a square of the row's height at the left.
        GmCtlPut(FrGetChild(frame, kSelectMissionRowPicture), 0, 0, h, h);
        const float left = h + half, top = h - half, bottom = line;
        const HFrame name = FrGetChild(frame, kSelectMissionRowName);
        const FrSize ns = GmCtlMeasuredIn(name, std::max(0.0f, w - left));
        GmCtlPut(name, left, top - ns.h, ns.w, ns.h);
        const float below = top - ns.h - line;
        GmCtlPut(FrGetChild(frame, kSelectMissionRowDescription), left, bottom, w - left, below - bottom);
    }

private:
    uint32_t map = 0;
};

// The lower pane: the selected mission's name, the option drop list and the chosen option's
// description. The window talks to it by two messages, one to show a mission and one to ask for
// the option value.
class CSelectMissionOption : public CUiCtl {
public:
    static constexpr const char *kProcName = "SelectMissionOptionProc";

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // There are two levels here: the word is the address of a pointer to the request. The
        // options are copied, so the pane does not read the request after creation.
        const auto *request = word && *word ? *reinterpret_cast<const MissionSelectRequest *const *>(*word) : nullptr;
        ASSERT(request && request->options.count);
        if (request)
            for (uint32_t i = 0; i < request->options.count; ++i)
                ArrayPush(&options, request->options.data[i]);
    }
    void OnInitialize() {
        const HFrame list = FrCreate(frame, 0x100, kSelectMissionOptionList, UiCtlDropListProc, 0, nullptr);
        // Item 0 is the random option and option i gets i + 1, which is why later lookups subtract
        // one.
        CtlDropListAddItem(list, TextEncodeId(kTextRandomOption), 0);
        for (uint32_t i = 0; i < options.count; ++i)
            CtlDropListAddItem(list, TextEncodeId(options.data[i].nameId), i + 1);
        FrSendMsg(list, 81, 0, nullptr);
        // Starts with the random option's text, matching item 0. A selection notice that arrives
        // before this view exists finds no child and is ignored.
        Description(frame, kSelectMissionOptionDescription, TextEncodeId(kTextRandomOptionDescription));
        Text(frame, kSelectMissionOptionLabel, TextEncodeId(kTextLabel), 0);
        Text(frame, kSelectMissionOptionMission, TextEncodeId(kTextRandomName), kFontName);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kSelectMissionOptionList || n.code != kCtlDropNotifySelected)
            return;
        const uint32_t i = uint32_t(n.data);
        // With three options, item 2 shows the text of options.data[1], while 0 and anything above
        // 3 show the random text.
        const uint32_t text = i == 0 ? kTextRandomOptionDescription
                              : i <= options.count ? options.data[i - 1].descriptionId
                                                   : kTextRandomOptionDescription;
        if (const HFrame view = FrGetChild(frame, kSelectMissionOptionDescription))
            CtlTextMlSetText(CtlViewGetContent(view), TextEncodeId(text));
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kSelectMissionOptionMsgChosen: {
            // Starts at the random item, so an index left unwritten leads to a random draw.
            uint32_t index = 0;
            FrSendMsg(FrGetChild(frame, kSelectMissionOptionList), 76, reinterpret_cast<uintptr_t>(&index), nullptr);
            ASSERT(index <= options.count);
            // The random option is settled at this moment, so asking twice can give two answers;
            // Accept asks once. The count is the divisor and must not be 0. With four options, a
            // draw of 10 gives entry 2, as does item 3.
            const uint32_t pick = index == 0 || index > options.count ? RandomGet() % options.count : index - 1;
            if (out)
                *static_cast<uint32_t *>(out) = options.data[pick].value;
            return true;
        }
        case kSelectMissionOptionMsgMission:
            if (const HFrame name = FrGetChild(frame, kSelectMissionOptionMission)) {
                const uint32_t map = uint32_t(value);
                // An id outside the mission table shows the random name instead of reaching the
                // record lookup.
                CtlTextSetText(name, NameText(map < kConstMissionCount ? map : 0));
            }
            return true;
        default:
            return false;
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = FrSize{m.width, kPaneHeight};
    }
    // Works down from the top edge: mission name, then label and list side by side, then the
    // description in what is left above a half-line margin.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, line = FrGetFontHeight(frame), half = std::ceil(line / 2);
        float top = a.clientHeight - line;
        const float left = half;
        const HFrame mission = FrGetChild(frame, kSelectMissionOptionMission);
        const FrSize ms = GmCtlMeasuredIn(mission, std::max(0.0f, w - left));
        GmCtlPut(mission, left, top - ms.h, ms.w, ms.h);
        top -= ms.h + half;
        const float rowLeft = left + half;
        const HFrame list = FrGetChild(frame, kSelectMissionOptionList), label = FrGetChild(frame, kSelectMissionOptionLabel);
        const float lh = GmCtlMeasuredIn(list, w).h;
        const FrSize ls = GmCtlMeasuredIn(label, w);
        // Centres the label on the list. With top at 116, a list 24 high and a label 16 high, the
        // label sits at y 96 and the list at 92, and both centres are at 104.
        GmCtlPut(label, rowLeft, top - (lh + ls.h) / 2, ls.w, ls.h);
        const float listLeft = rowLeft + ls.w + half;
        GmCtlPut(list, listLeft, top - lh, w - listLeft, lh);
        top -= lh + half;
        GmCtlPut(FrGetChild(frame, kSelectMissionOptionDescription), rowLeft, half, w - rowLeft - half,
                 top - half);
    }

private:
    CArray<MissionSelectOption> options{21};
};

// The window itself: it owns the copied mission list, creates the rows and the pane, and turns
// button clicks and row activation into a result or a close.
class CSelectMission : public CUiCtl {
public:
    static constexpr const char *kProcName = "SelectMissionProc";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        request = word && *word ? *reinterpret_cast<const MissionSelectRequest *const *>(*word) : nullptr;
        // The raw word is kept because the pane is created from it in OnInitialize. The request
        // must stay valid until then.
        requestWord = word ? *word : 0;
        ASSERT(request && request->maps.count);
        if (request)
            for (uint32_t i = 0; i < request->maps.count; ++i) {
                ASSERT(request->maps.data[i] < kConstMissionCount);
                ArrayPush(&maps, request->maps.data[i]);
            }
    }
    void OnInitialize() {
        FrCreate(frame, 0x20100, kSelectMissionAccept, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextAccept)),
                 nullptr);
        FrCreate(frame, 0x20100, kSelectMissionCancel, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)),
                 nullptr);
        const CtlViewChildDesc content{kCtlListSelMoves | kCtlListSelFirst, CtlFrameListSelProc, 0};
        const HFrame view =
            FrCreate(frame, 0x20000, kSelectMissionList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        if (const HFrame rows = view ? CtlViewGetContent(view) : 0) {
            const uint32_t random = 0;
            // The third argument is the row's id. It is 0 here and the map id for the others, so
            // the selection read in Accept is directly a map or the random choice.
            CtlFrameListAddRow(rows, 0, 0, SelectMissionRowProc, reinterpret_cast<uintptr_t>(&random));
            // Rows are given addresses inside the window's own array, which is not extended after
            // OnCreate, so the elements do not move.
            for (uint32_t i = 0; i < maps.count; ++i)
                CtlFrameListAddRow(rows, 0, maps.data[i], SelectMissionRowProc, reinterpret_cast<uintptr_t>(&maps.data[i]));
        }
        FrCreate(frame, 0x100, kSelectMissionOptions, SelectMissionOptionProc, requestWord, nullptr);
        // The request belongs to the creator of the window and is not used past this point.
        request = nullptr;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kSelectMissionAccept:
            if (n.code == kCtlNotifyClicked)
                Accept();
            break;
        case kSelectMissionCancel:
            if (n.code == kCtlNotifyClicked)
                FrDestroy(frame);
            break;
        case kSelectMissionList:
            if (n.code == kCtlListNotifySelected) {
                // The first row is selected while the pane is still to come.
                if (const HFrame pane = FrGetChild(frame, kSelectMissionOptions))
                    FrSendMsg(pane, kSelectMissionOptionMsgMission, n.data, nullptr);
            } else if (n.code == 6 && n.data &&
                       reinterpret_cast<const CtlFrameListNotify *>(n.data)->code == kRowNotifyActivate) {
                // A double click on a row is sent to the Accept button as a click, so it shares
                // the button's route into Accept.
                FrSendMsg(FrGetChild(frame, kSelectMissionAccept), kMsgAcceptClick, 0, nullptr);
            }
            break;
        default:
            break;
        }
    }
    // Stacks from the bottom: buttons at the right, the pane above them, the list in the rest. In
    // a 600 by 500 window with buttons narrower than 100 and 24 high, Cancel is at x 500, Accept
    // at x 400, the pane at y 24 and the list at y 184 with height 316.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        const HFrame accept = FrGetChild(frame, kSelectMissionAccept), cancel = FrGetChild(frame, kSelectMissionCancel);
        const FrSize as = GmCtlMeasuredIn(accept, w), cs = GmCtlMeasuredIn(cancel, w);
        const float cw = std::max(kButtonMinWidth, cs.w), aw = std::max(kButtonMinWidth, as.w);
        GmCtlPut(cancel, w - cw, 0, cw, cs.h);
        GmCtlPut(accept, w - cw - aw, 0, aw, as.h);
        const float bottom = std::max(as.h, cs.h);
        const HFrame pane = FrGetChild(frame, kSelectMissionOptions);
        const float ph = GmCtlMeasuredIn(pane, w).h;
        GmCtlPut(pane, 0, bottom, w, ph);
        GmCtlPut(FrGetChild(frame, kSelectMissionList), 0, bottom + ph, w, h - bottom - ph);
    }

private:
    // Turns the current selection into a result. Without a selection or any missions it does
    // nothing and the window stays open.
    void Accept() {
        uint32_t row = 0;
        const HFrame rows = SelectMissionGetRows(frame);
        const uint32_t selected = rows ? CtlFrameListGetSelection(rows, &row) : 0;
        ASSERT(selected);
        if (!selected || !maps.count)
            return;
        // A nonzero row is the map itself. For the random row with maps {12, 40, 77}, a draw of 7
        // gives 7 % 3 = 1 and so map 40. The count test above keeps the divisor from being 0.
        const uint32_t map = row ? row : maps.data[RandomGet() % maps.count];
        uint32_t option = 0;
        FrSendMsg(FrGetChild(frame, kSelectMissionOptions), kSelectMissionOptionMsgChosen, 0, &option);
        // The result lives on the stack, so the parent must read it during the notification and
        // not keep its address.
        const MissionSelectResult result{map, option};
        const HFrame self = frame;
        FrNotifyParent(self, kSelectMissionNotifyChosen, reinterpret_cast<uintptr_t>(&result), nullptr);
        // The parent may already have destroyed the window while handling the notice. The local
        // handle allows that test without touching members.
        if (FrIsValid(self))
            FrDestroy(self);
    }

    const MissionSelectRequest *request = nullptr;
    uintptr_t requestWord = 0;
    CArray<uint32_t> maps{64};
};

}  // namespace

uintptr_t SelectMissionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<CSelectMission, SelectMissionProc>(msg, value, out);
}

uintptr_t SelectMissionRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<CSelectMissionRow, SelectMissionRowProc>(msg, value, out);
}

uintptr_t SelectMissionOptionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<CSelectMissionOption, SelectMissionOptionProc>(msg, value, out);
}

// Accepts a window of 0 and returns 0 when the list view is absent, so Accept needs just one test.
HFrame SelectMissionGetRows(HFrame window) {
    const HFrame view = window ? FrGetChild(window, kSelectMissionList) : 0;
    return view ? CtlViewGetContent(view) : 0;
}
