// The skill list of the trainer and unlock pages: a caption over a
// selecting list of the skills' names, each with the state its page gave
// it. The pages speak to it in the messages of the game windows' shared
// skill list, which will take its place.
#include <algorithm>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Vendor/VendorInt.h"

namespace vn_skill_stock {

// No row is selected until the player picks one, and a removed row takes
// the selection with it.
constexpr uint32_t kViewStyle = 0x20000, kListStyle = 0;

// Two collections are kept in step: entries holds each skill with its state, and the list control
// holds one row per skill. A row's id is the skill number plus 1, because 0 stands for no
// selection.
class VnSkillStockCtl : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnSkillStock";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, 0, kVnSkillStockCaption, CtlTextProc, 0, u"Caption");
        // The list sits inside a scrolling view, which creates it from this description. The
        // description is a local, so it must be read during FrCreate.
        const CtlViewChildDesc content{kListStyle, CtlFrameListSelProc, 0};
        FrCreate(frame, kViewStyle, kVnSkillStockView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content),
                 u"ListSkills");
    }

    void OnArranged(const FrArrangedMsg &a) override {
        // Both children are placed from one shared rectangle. The caption goes first and takes its
        // height out of it, and the view fills what is left; in the other order the view would
        // cover the caption's space.
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        FrRectPlace(FrGetChild(frame, kVnSkillStockCaption), kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight,
                    &rect, nullptr);
        FrRectPlace(FrGetChild(frame, kVnSkillStockView), kFrPlaceFillWidth | kFrPlaceFillHeight, &rect, nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kVnSkillStockView)
            return;
        // Both codes lead to reading the selection afresh, so a cleared list reports an empty
        // entry to the parent.
        if (n.code == kCtlListNotifySelected || n.code == kCtlListNotifyCleared) {
            selected = Selected();
            // The parent gets the address of a member, not of a local, so the entry outlives this
            // call. The next selection change overwrites it.
            FrNotifyParent(frame, kVnSkillStockNotifySelected, reinterpret_cast<uintptr_t>(&selected), nullptr);
        }
    }

    // Returns true for the messages of this control, even when an argument or answer pointer is
    // null and nothing is done.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnSkillStockMsgClear:
            // Rows and entries are emptied together. Leaving entries behind would make Has report
            // skills without a row, and Add would only update them instead of creating one.
            FrSendMsg(List(), 70, 0, nullptr);
            entries.clear();
            return true;
        case kVnSkillStockMsgAdd:
            if (const VnSkillEntry *e = UiArg<kVnSkillStockMsgAdd>(value))
                Add(*e);
            return true;
        case kVnSkillStockMsgRemove:
            Remove(UiArg<kVnSkillStockMsgRemove>(value));
            return true;
        case kVnSkillStockMsgSelected:
            if (out)
                *static_cast<VnSkillEntry *>(out) = Selected();
            return true;
        case kVnSkillStockMsgHas:
            if (out)
                *static_cast<uint32_t *>(out) = Find(UiArg<kVnSkillStockMsgHas>(value)) != entries.end() ? 1 : 0;
            return true;
        case kVnSkillStockMsgAgent:
            agent = UiArg<kVnSkillStockMsgAgent>(value);
            return true;
        case kVnSkillStockMsgModeA:
            modeA = UiArg<kVnSkillStockMsgModeA>(value);
            return true;
        case kVnSkillStockMsgModeB:
            modeB = UiArg<kVnSkillStockMsgModeB>(value);
            return true;
        case kVnSkillStockMsgCaption:
            CtlTextSetText(FrGetChild(frame, kVnSkillStockCaption), UiArg<kVnSkillStockMsgCaption>(value));
            return true;
        default:
            return false;
        }
    }

    // Holds at most one entry per skill, in the order the skills were added.
    std::vector<VnSkillEntry> entries;
    VnSkillEntry selected{};
    uint32_t agent = 0;
    int32_t modeA = 0;
    uint32_t modeB = 0;

private:
    // The view is the child frame, but rows belong to its content, so row messages must be sent to
    // this frame.
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kVnSkillStockView)); }
    std::vector<VnSkillEntry>::iterator Find(uint32_t skill) {
        return std::find_if(entries.begin(), entries.end(), [&](const VnSkillEntry &e) { return e.skill == skill; });
    }
    // Asks the list for its row and turns that back into an entry: row 1 is skill 0, row 8 is
    // skill 7. No selection, or a row without an entry, gives an empty entry.
    VnSkillEntry Selected() const {
        uint32_t row = 0;
        if (!CtlFrameListGetSelection(List(), &row) || !row)
            return {};
        for (const VnSkillEntry &e : entries)
            if (e.skill + 1 == row)
                return e;
        return {};
    }

    void Add(const VnSkillEntry &e) {
        // The pages skip what the skill table does not hold.
        ASSERTMSG(e.skill < kConstSkillCount, "VnSkillStock: no such skill");
        // Needed besides the assertion because the number is used to look the skill up in the
        // constant table below.
        if (e.skill >= kConstSkillCount)
            return;
        // Adding a skill that is already listed only replaces its state, so the pages can send a
        // skill again without getting a second row.
        const auto at = Find(e.skill);
        if (at != entries.end()) {
            at->state = e.state;
            return;
        }
        entries.push_back(e);
        CtlFrameListAddRow(List(), kCtlSelSingleLine, e.skill + 1, CtlTextSelectableProc,
                           reinterpret_cast<uintptr_t>(TextEncodeId(ConstGetSkill(e.skill)->nameId)));
    }

    // A skill that is not listed is ignored.
    void Remove(uint32_t skill) {
        const auto at = Find(skill);
        if (at == entries.end())
            return;
        entries.erase(at);
        // Message 72 takes the row id, so skill 5 removes row 6. The entry is already erased, so a
        // notification caused by the removal can no longer find it.
        FrSendMsg(List(), 72, skill + 1, nullptr);
    }
};

}  // namespace vn_skill_stock

uintptr_t VnSkillStock(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_skill_stock::VnSkillStockCtl>::Proc(msg, value, out);
}

// Sends the query to the control and returns its answer, or the empty entry if the frame does not
// answer.
VnSkillEntry VnSkillStockSelected(HFrame stock) {
    VnSkillEntry e{};
    FrSendMsg(stock, kVnSkillStockMsgSelected, 0, &e);
    return e;
}

uint32_t VnSkillStockHas(HFrame stock, uint32_t skill) {
    uint32_t has = 0;
    FrSendMsg(stock, kVnSkillStockMsgHas, UiWord<kVnSkillStockMsgHas>(skill), &has);
    return has;
}

// Reads the control's entries directly instead of sending a message. All bits set means the skill
// is not listed or the frame has no such instance, which keeps a real state of 0 distinct.
uint32_t VnSkillStockState(HFrame stock, uint32_t skill) {
    const auto *self = CtlInstanceOf<vn_skill_stock::VnSkillStockCtl>(stock);
    if (!self)
        return ~0u;
    for (const VnSkillEntry &e : self->entries)
        if (e.skill == skill)
            return e.state;
    return ~0u;
}
