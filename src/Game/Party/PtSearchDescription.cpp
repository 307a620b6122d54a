// The party leader's description and category of the own party's listing:
// an edit of one line and a drop list of the five categories. It loads
// from the own listing when there is one and keeps what the player typed
// when there is none.
#include <algorithm>

#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtSearchApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_search_desc {

constexpr uint32_t kEditStyle = 0x20000, kDropStyle = 0x2300;
constexpr uint32_t kEditMaxChars = 74, kEditHint = 76, kTextHint = 57316;
constexpr uint32_t kDropSelectedIndex = 76, kDropSelectQuiet = 81;
constexpr uint32_t kFirstCategory = 1;
constexpr float kGap = 4;

class PtSearchDescription : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtSearchDescription";
    void OnInitialize() {
        if (const HFrame edit = FrCreate(frame, kEditStyle, kPtSearchDescEdit, GmEditBoxProc, 0, u"EditDescription")) {
            // The limit is one below kPySearchDescriptionChars, so a full text still leaves one
            // unit of a buffer of that size for the terminating zero.
            FrSendMsg(edit, kEditMaxChars, kPySearchDescriptionChars - 1, nullptr);
            FrSendMsg(edit, kEditHint, reinterpret_cast<uintptr_t>(TextEncodeId(kTextHint)), nullptr);
        }
        if (const HFrame drop = FrCreate(frame, kDropStyle, kPtSearchDescCategory, UiCtlDropListProc, 0, u"Category"))
            for (uint32_t p = 0; p < kPtSearchCategoryEnd; ++p) {
                // p is a place in the list, category is what stands there. The list's selected
                // index is such a place, so Category() and PtSearchCategoryIndex() translate
                // between the two.
                const uint32_t category = PtSearchCategorySortOrder(p);
                CtlDropListAddItem(drop, TextEncodeId(PtSearchCategoryText(category)), category);
            }
        // Comes last because Load() writes into the edit and selects by index, which needs both
        // controls built and the drop list filled.
        Load(false);
    }
    // The category goes up as the category itself, read back through Category(), not as the index
    // or data of the drop list's own notification.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kPtSearchDescEdit && n.code == kCtlEditNotifyEnter)
            FrNotifyParent(frame, kPtSearchDescNotifyEnter, 0, nullptr);
        else if (n.childId == kPtSearchDescCategory && n.code == kCtlDropNotifySelected)
            FrNotifyParent(frame, kPtSearchDescNotifyCategory, Category(), nullptr);
    }
    // The drop list at the left, the edit in the rest.
    void OnArranged(const FrArrangedMsg &a) override {
        // x stays 0 without a drop list, so the edit then gets the full width. With a client width
        // of 300 and a drop list 100 wide, x becomes 104 and the edit 196 wide.
        float x = 0;
        if (const HFrame drop = Drop()) {
            const FrSize s = GmCtlMeasuredIn(drop, a.clientWidth);
            const FrPoint at{0, (a.clientHeight - s.h) / 2};
            const FrSize size{s.w, s.h};
            FrSetRect(drop, &at, &size);
            x = s.w + kGap;
        }
        if (const HFrame edit = Edit()) {
            const FrPoint at{x, 0};
            const FrSize size{std::max(a.clientWidth - x, 0.0f), a.clientHeight};
            FrSetRect(edit, &at, &size);
        }
    }
    // The edit is measured in the width that OnArranged() would leave it, so that both agree: 300
    // wide with a drop list of 100 measures the edit in 196.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize drop{0, 0}, edit{0, 0};
        if (const HFrame d = Drop())
            drop = GmCtlMeasuredIn(d, m.width);
        if (const HFrame e = Edit())
            edit = GmCtlMeasuredIn(e, std::max(m.width - drop.w - kGap, 0.0f));
        *m.desired = {drop.w + kGap + edit.w, std::max(drop.h, edit.h)};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        uint32_t *answer = static_cast<uint32_t *>(out);
        switch (msg->id) {
        case kPtSearchDescCopy: {
            const PtSearchDescCopy *copy = UiArg<kPtSearchDescCopy>(value);
            ASSERTMSG(copy && copy->buffer, "PtSearchDescription: no buffer for the text");
            // A maximum of 0 leaves the buffer untouched, as there is no room even for the zero.
            // Otherwise the text is emptied first, so the caller reads an empty string when there
            // is no edit.
            if (copy && copy->buffer && copy->maximum) {
                copy->buffer[0] = 0;
                if (const HFrame edit = Edit())
                    CtlEditGetText(edit, copy->buffer, copy->maximum);
            }
            return true;
        }
        case kPtSearchDescLength:
            if (answer)
                *answer = Edit() ? CtlEditGetLength(Edit()) : 0;
            return true;
        case kPtSearchDescGetCategory:
            if (answer)
                *answer = Category();
            return true;
        case kPtSearchDescLoad:
            Load(value != 0);
            return true;
        default:
            return false;
        }
    }

private:
    HFrame Edit() const { return FrGetChild(frame, kPtSearchDescEdit); }
    HFrame Drop() const { return FrGetChild(frame, kPtSearchDescCategory); }
    // The drop list writes its answer through the address sent as the message value. Without a
    // drop list the index stays -1, which callers read as no selection.
    int32_t Selected() const {
        int32_t index = -1;
        if (const HFrame drop = Drop())
            FrSendMsg(drop, kDropSelectedIndex, reinterpret_cast<uintptr_t>(&index), nullptr);
        return index;
    }
    // Turns the selected place into its category. No selection, or a place outside the list, gives
    // kPtSearchCategoryEnd, so callers must be ready for that value.
    uint32_t Category() const {
        const int32_t index = Selected();
        return index >= 0 && uint32_t(index) < kPtSearchCategoryEnd ? PtSearchCategorySortOrder(uint32_t(index))
                                                                     : kPtSearchCategoryEnd;
    }
    // A negative index, as PtSearchCategoryIndex() gives for an unknown category, leaves the
    // current selection alone.
    void Select(int32_t index) {
        if (const HFrame drop = Drop(); drop && index >= 0)
            FrSendMsg(drop, kDropSelectQuiet, uintptr_t(index), nullptr);
    }
    // With an own listing the category comes from the listing even when clear is set; clear then
    // empties just the text. Without one, clear resets both controls, and otherwise the typed text
    // stays.
    void Load(bool clear) {
        const HFrame edit = Edit();
        if (const uint32_t own = PyCliSearchGetOwnId()) {
            const PyCliSearchEntry *entry = PyCliSearchGetEntry(own);
            // An own id whose entry can't be found changes nothing, so neither the text nor the
            // category is lost.
            if (!entry)
                return;
            if (edit)
                CtlEditSetText(edit, clear ? u"" : entry->description);
            Select(PtSearchCategoryIndex(entry->valueA));
            return;
        }
        if (clear && edit)
            CtlEditSetText(edit, u"");
        // Without clear, a category already picked is kept; the first category is filled in when
        // nothing is selected yet.
        if (clear || Selected() < 0)
            Select(PtSearchCategoryIndex(kFirstCategory));
    }
};

}  // namespace pt_search_desc

// The reverse of PtSearchCategorySortOrder(), found by trying each place in turn. -1 means that no
// place holds the category, and Select() ignores it.
int32_t PtSearchCategoryIndex(uint32_t category) {
    for (uint32_t p = 0; p < kPtSearchCategoryEnd; ++p)
        if (PtSearchCategorySortOrder(p) == category)
            return int32_t(p);
    return -1;
}

uintptr_t PtSearchDescriptionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_search_desc::PtSearchDescription, PtSearchDescriptionProc>(msg, value, out);
}
