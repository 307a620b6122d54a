// The status dots: a row of up to five 16-unit icons of a character, the
// status icon (three looks) and four state icons from the avatar's state
// bits, placed right to left.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Hud/GmAgentStatusApi.h"

namespace gm_status_dot {

// Builds up to five hidden icon children, child 0 for the status value and children 1 to 4 for the
// state bits, then shows or hides them for one agent. SetAgent reads both values through the
// registered services, and the two char messages later update the icons from their own payloads.
// Showing or hiding an icon invalidates the layout, and measuring and arranging count just the
// visible ones. The two image lists are shared by the instances, so class init has to run before a
// panel initialises.
constexpr uint32_t kStateFile = 143004, kStatusFile = 164481;
constexpr FrCellSize kCell{16, 16}, kImage{32, 32};
constexpr uint32_t kStateCells = 4, kStatusCells = 3;
// The index picks both child and image: bit i drives child i + 1, which shows cell i. For example
// 0x800 is index 2, so child 3 with cell 2.
constexpr uint32_t kStateBits[4] = {0x80, 0x2, 0x800, 0x8000};
// The union of kStateBits: 0x80 + 0x2 + 0x800 + 0x8000 = 0x8882. The two have to change together,
// or a new bit would not refresh its icon when a change message comes.
constexpr uint32_t kWatchedBits = 0x8882;
constexpr uint32_t kCharacter = 219;
constexpr uint32_t kDots = 5;
constexpr float kIconSize = 16;

HFrameImageList g_states = nullptr, g_status = nullptr;
const GmStatusDotServices *g_services = nullptr;

// The status icon's cell: values 1..3 take cells 0..2; a value the server
// sends past them takes the last look rather than stopping the game.
int32_t StatusCell(uint32_t value) {
    // Zero must not come here, as it would give cell -1; Status filters it out first. Value 3
    // gives cell 2, and so does 7.
    if (value >= 4) {
        LogPrintf(1, "GmAgentStatusDot: status value %u shown as the third look", value);
        return 2;
    }
    return int32_t(value) - 1;
}

class CGmAgentStatusDot : public CCtl {
public:
    static constexpr const char *kProcName = "GmAgentStatusDot";
    uint32_t agent = 0;

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        agent = word ? uint32_t(*word) : 0;
    }

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        // Without a status list child 0 is not made; Status then finds no icon and returns early.
        if (g_status)
            Make(0, g_status, 0);
        for (uint32_t i = 0; i < kStateCells; ++i)
            Make(int32_t(i + 1), g_states, int32_t(i));
        if (agent) {
            const uint32_t id = agent;
            agent = 0;
            SetAgent(id);
        }
        FrRegisterMsg(frame, UI_MSG_CHAR_STATE_BITS);
        FrRegisterMsg(frame, UI_MSG_CHAR_STATUS_DOT);
    }

    void Make(int32_t id, HFrameImageList list, int32_t cell) {
        if (HFrame icon = FrCreate(frame, kFrStyleHidden, uint32_t(id), CtlImageListProc, 0, nullptr))
            CtlImageListSetImage(icon, list, cell);
    }

    void Show(int32_t id, bool shown) {
        if (HFrame icon = FrGetChild(frame, id)) {
            FrShow(icon, shown ? 1 : 0);
            FrInvalidateLayout(frame);
        }
    }

    void States(uint32_t bits) {
        for (uint32_t i = 0; i < kStateCells; ++i)
            Show(int32_t(i + 1), (bits & kStateBits[i]) != 0);
    }

    void Status(uint32_t value) {
        HFrame icon = FrGetChild(frame, 0);
        if (!icon)
            return;
        if (value)
            CtlImageListSetImage(icon, g_status, StatusCell(value));
        Show(0, value != 0);
    }

    void SetAgent(uint32_t id) {
        agent = id;
        // An agent that is invalid or no character gets zero for both values, which hides whatever
        // the previous agent had showing. When living is true g_services is non-null, so the two
        // calls below test just their function pointers.
        const bool living = g_services && g_services->agentValid && g_services->agentValid(id) &&
                            g_services->agentType && g_services->agentType(id) == kCharacter;
        States(living && g_services->stateBits ? g_services->stateBits(id) : 0);
        Status(living && g_services->statusValue ? g_services->statusValue(id) : 0);
    }

    uint32_t Visible() const {
        uint32_t n = 0;
        for (int32_t id = 0; id < int32_t(kDots); ++id)
            if (HFrame icon = FrGetChild(frame, id); icon && FrIsVisible(icon))
                ++n;
        return n;
    }

    void OnMeasure(const FrMeasureRecord &m) {
        // Icons shrink in a low row but do not grow past 16: with three visible, a height of 10
        // asks for 30 x 10 and a height of 20 for 48 x 16.
        const float x = std::min(m.height, kIconSize);
        if (m.desired)
            *m.desired = FrSize{x * float(Visible()), x};
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float h = a.top - a.bottom, x = std::min(h, kIconSize);
        float right = a.right;
        // Child 0 takes the rightmost place and hidden icons leave no gap. With right = 100, a
        // height of 20 and children 0 and 2 visible, child 0 lands at x 84 and child 2 at 68, both
        // 2 above the bottom.
        for (int32_t id = 0; id < int32_t(kDots); ++id) {
            HFrame icon = FrGetChild(frame, id);
            if (!icon || !FrIsVisible(icon))
                continue;
            right -= x;
            const FrPoint at{right, a.bottom + (h - x) / 2};
            const FrSize size{x, x};
            FrSetRect(icon, &at, &size);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmStatusDotMsgAgent:
            SetAgent(uint32_t(value));
            return true;
        case UI_MSG_CHAR_STATE_BITS:
            // States sets all four icons from w[1], so that word must carry the complete bits;
            // w[2] is just a mask that decides whether a watched bit is concerned.
            if (const uint32_t *w = UiArg<UI_MSG_CHAR_STATE_BITS>(value); w && w[0] == agent && (w[2] & kWatchedBits))
                States(w[1]);
            return false;
        case UI_MSG_CHAR_STATUS_DOT:
            if (const uint32_t *w = UiArg<UI_MSG_CHAR_STATUS_DOT>(value))
                Status(w[0] == agent ? w[1] : 0);
            return false;
        default:
            return false;
        }
    }
};

void ClassInit() {
    ASSERTMSG(!g_states && !g_status, "GmAgentStatusDot: the image lists made twice");
    // A 32 x 32 image cut into 16 x 16 cells holds four, which is the most either cell count may
    // ask for.
    g_states = FrImgListCreateGrid(kImgFmtArgb4444, 7, 0, &kCell, &kImage, FileIdName(kStateFile).name, kStateCells);
    g_status = FrImgListCreateGrid(kImgFmtDxt1, 7, 0, &kCell, &kImage, FileIdName(kStatusFile).name, kStatusCells);
}

void ClassShutdown() {
    for (HFrameImageList *list : {&g_states, &g_status}) {
        // Nulling each pointer after closing it lets a later ClassInit pass its assertion.
        if (*list)
            HandleClose(HandleOf(*list));
        *list = nullptr;
    }
}

}  // namespace gm_status_dot

void GmStatusDotSetServices(const GmStatusDotServices *services) {
    gm_status_dot::g_services = services;
}

uintptr_t GmAgentStatusDotProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        gm_status_dot::ClassInit();
    else if (msg->id == kFrMsgClassShutdown)
        gm_status_dot::ClassShutdown();
    return CtlInstance<gm_status_dot::CGmAgentStatusDot>::Proc(msg, value, out);
}
