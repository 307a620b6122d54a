// The compass window: where the disc lies in the frame and which world
// point it centres on, which way is up, the flag-placement mode with its
// keys, clicks and drags, and the routing of the client state's messages to
// the compass's parts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "App/PrefApi.h"

#include "Avatar/AvatarApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Compass/CompassApi.h"
#include "Game/Compass/CompassInt.h"
#include "Game/View/GmCamApi.h"
#include "Game/View/GmViewApi.h"
#include "Base/rtl/Str.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace {

constexpr uint32_t kNone = kCompassModeNone;
// Drop modifier that makes OnDrop clear a flag instead of placing one.
constexpr uint32_t kDropClearBit = 0x1;
constexpr uint32_t kCursorParty = 265536, kCursorHero1 = 265538, kCursorHero2 = 265540, kCursorHero3 = 265542;
// The drag's refusing cursor: over no accepting target the flag's own shows.
constexpr uint32_t kCursorNoDrop = 89820;
constexpr uint32_t kFlagIcons64 = 256681, kFlagIcons32 = 256682;
constexpr uint32_t kTipAnchorOrigin = 2 | 1;  // the frame's lower-left

// OnInitialize registers the frame for these and OnMessage handles them, so a new message needs
// both an entry here and a case there.
constexpr uint32_t kFlagRegistered[] = {
    UI_MSG_EXPLORED_CHANGED,
    UI_MSG_MAP_MARKER,
    UI_MSG_COMPASS_POINTS,
    UI_MSG_COMPASS_POINT,
    UI_MSG_HERO_COMMAND_POINT,
    UI_MSG_MAP_VIEW_POSITION,
    UI_MSG_PARTY_CALLED_TARGET,
    UI_MSG_PARTY_HERO_ADDED,
    UI_MSG_PARTY_HERO_REMOVED,
    UI_MSG_PARTY_HENCHMAN_ADDED,
    UI_MSG_PARTY_HENCHMAN_REMOVED,
    UI_MSG_PARTY_LEADER_CHANGED,
    UI_MSG_QUEST_ADD,
    UI_MSG_QUEST_ACTIVE_MOVED,
    UI_MSG_QUEST_ACTIVE_SET,
    UI_MSG_QUEST_MARKER,
    UI_MSG_QUEST_ACTIVE_CLEARED,
    UI_MSG_QUEST_REMOVED,
};

// An infinite coordinate stands for "no point", and one of the two is enough.
bool Unset(float x, float y) {
    return std::isinf(x) || std::isinf(y);
}

// Modes 1 and 4 to 7 share a cursor; mode 0 and kNone fall to the party's.
uint32_t CursorOf(uint32_t mode) {
    switch (mode) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
        return kCursorHero1;
    case 2:
        return kCursorHero2;
    case 3:
        return kCursorHero3;
    default:
        return kCursorParty;
    }
}

// Ties the compass parts together. OnDraw creates and sizes them, Update gives them the centre and
// direction on each draw and render, and the input handlers and messages change the placing mode.
// A mode chosen from kNone only sets dragPending; Update then starts the drag.
class CCompass : public CCtl {
public:
    static constexpr const char *kProcName = "Compass";

    // The flag being placed, or kNone. Code that moves it away from kNone must also set
    // dragPending, or no drag starts.
    uint32_t mode = kNone;
    float tipPoint[2] = {0, 0};
    // Unit vector of the camera's horizontal direction. It is kept up to date even with north up,
    // since the target part needs it.
    Vec2 viewDir{0, 1};
    uint32_t dragPending = 0;
    // The mode whose key was pressed once and whose timer is still running; kNone when no key
    // waits.
    uint32_t pendingMode = kNone;
    // The marker MarkerTip last handled, 0 for none. It must be reset whenever the tip is cleared
    // from outside, or returning to the same marker would show no tip.
    uint32_t hoverMarker = 0;
    float smoothTime = 0.5f;
    // The world point drawn in the middle. It equals targetCenter except while observing, when it
    // trails behind.
    Vec2 center{0, 0};
    Vec2 targetCenter{0, 0};
    Vec2 centerVelocity{0, 0};
    // The six parts are owned here and null until OnDraw creates them, so handlers test a part
    // before using it. The flag buttons may stay null longer, as they depend on
    // CompassHasFlagButtons.
    CCompassAIControl *flagButtons = nullptr;
    CCompassCanvas *canvas = nullptr;
    CCompassTarget *target = nullptr;
    CCompassModel *face = nullptr;
    CCompassMap *map = nullptr;
    CCompassMarker *markers = nullptr;
    HFrameImageList flagIcons64 = nullptr;
    HFrameImageList flagIcons32 = nullptr;
    // Refreshed by each draw and read by HitTest between draws.
    CompassRect rect{};

    void OnInitialize() {
        static constexpr FrCellSize kCell64{64, 64}, kImage64{256, 512}, kCell32{32, 32}, kImage32{128, 64};
        flagIcons64 = FrImgListCreateGrid(ImgFormat(2), 7, 18, &kCell64, &kImage64, FileIdName(kFlagIcons64).name, 27);
        flagIcons32 = FrImgListCreateGrid(ImgFormat(17), 7, 18, &kCell32, &kImage32, FileIdName(kFlagIcons32).name, 8);
        FrRegisterMsg(frame, kFrMsgRender);
        for (const uint32_t code : kFlagRegistered)
            FrRegisterMsg(frame, code);
        // Lets the frame take drops, which OnDragOver, OnDropTarget and OnDrop then handle.
        FrSetMouseFlags(frame, kFrMouseDropTarget, 0);
    }

    // The canvas and the flag buttons were given the icon lists, so the parts are destroyed before
    // the lists are closed.
    ~CCompass() {
        CompassCanvasDestroy(canvas);
        canvas = nullptr;
        CompassModelDestroy(face);
        face = nullptr;
        CompassMapDestroy(map);
        map = nullptr;
        CompassTargetDestroy(target);
        target = nullptr;
        CompassMarkerDestroy(markers);
        markers = nullptr;
        CompassAIControlDestroy(flagButtons);
        flagButtons = nullptr;
        for (HFrameImageList *list : {&flagIcons64, &flagIcons32}) {
            if (*list)
                HandleClose(HandleOf(*list));
            *list = nullptr;
        }
    }

    void OnDraw(const FrDrawParams &d) {
        // Side of the largest square that fits when the height is 1.1 times the width: a frame of
        // 220 by 220 gives 200.
        const float m = std::min(d.width, d.height / 1.1f);
        rect = CompassDiscRect(d.width, d.height);
        // Tested on each draw, so buttons can appear later in the compass's life. Once made they
        // are resized and reused.
        if (CompassHasFlagButtons()) {
            if (flagButtons)
                CompassAIControlSetSize(flagButtons, FrSize{m, m});
            else
                flagButtons = CompassAIControlCreate(FrSize{m, m}, flagIcons64);
        }
        // The same pattern holds for each part: the first draw creates it and later draws only
        // move it, so what it holds survives a resize.
        if (markers)
            CompassMarkerSetRect(markers, rect);
        else
            markers = CompassMarkerCreate(rect);
        if (face)
            CompassModelSetRect(face, rect);
        else
            face = CompassModelCreate(rect);
        if (map)
            CompassMapSetRect(map, rect);
        else
            map = CompassMapCreate(rect);
        if (target)
            CompassTargetSetRect(target, rect);
        else
            target = CompassTargetCreate(frame, rect);
        if (canvas)
            CompassCanvasSetRect(canvas, rect);
        else
            canvas = CompassCanvasCreate(frame, rect, flagIcons32);
        if (flagButtons)
            CompassAIControlDraw(flagButtons, frame);
        CompassMarkerDraw(markers, frame);
        CompassCanvasDraw(canvas, frame);
        CompassModelDraw(face, frame);
        CompassMapDraw(map, frame);
        CompassTargetDraw(target, frame);
        // Hands the current centre and direction to parts that may just have been made. With a
        // time of 0 the smoothing does not advance.
        Update(0);
    }

    void OnRender(const FrRenderMsg &r) { Update(r.fraction); }

    void OnMouseDown(const FrMouseMsg &m) {
        if (m.button != 0 || Unset(m.x, m.y) || !canvas)
            return;
        // A press on the ring of flag buttons must not start a stroke; the button acts on release,
        // through ClickButton.
        if (flagButtons && CompassAIControlRingTest(flagButtons, Vec2{m.x, m.y}))
            return;
        CompassCanvasBeginStroke(canvas, Vec2{m.x, m.y}, frame, 0);
    }

    void OnHover(uintptr_t entered) {
        if (!entered && flagButtons)
            CompassAIControlLeave(flagButtons, frame, 0);
    }

    void OnMouseMove(const FrMouseMsg &m) {
        if (Unset(m.x, m.y))
            return;
        if (flagButtons)
            CompassAIControlHover(flagButtons, frame, Vec2{m.x, m.y});
        if (canvas)
            CompassCanvasContinueStroke(canvas, Vec2{m.x, m.y});
    }

    void OnMouseUp(const FrMouseMsg &m) {
        if (Unset(m.x, m.y))
            return;
        // Runs for a release anywhere on the compass, whichever mouse button it was. Away from the
        // flag buttons it ends the placing mode.
        ClickButton(Vec2{m.x, m.y});
        if (canvas)
            CompassCanvasEndStroke(canvas, Vec2{m.x, m.y});
    }

    void OnDragMove(const FrDragMsg &d) {
        // Chosen anew on each move, so a mode switched by key in the middle of a drag changes the
        // cursor.
        FrSetCursor(frame, FileIdName(CursorOf(mode)).name, nullptr);
        if (!d.accept)
            FrRemoveCursor(frame, FileIdName(kCursorNoDrop).name);
    }

    void OnDragOver(const FrDragMsg &d) {
        if (d.accept) {
            // During a drag over the frame this field carries the address of the answer word,
            // which is set only if nobody has answered yet. OnDragMove and OnDragEnd test the
            // field itself.
            auto &accept = *reinterpret_cast<uintptr_t *>(d.accept);
            if (!accept)
                accept = 1;
        }
        if (Unset(d.x, d.y))
            return;
        if (flagButtons)
            CompassAIControlHover(flagButtons, frame, Vec2{d.x, d.y});
        MarkerTip(Vec2{d.x, d.y});
    }

    void OnDropTarget(uintptr_t entered) {
        if (entered)
            return;
        // Resets the remembered marker with the tip; otherwise MarkerTip would see no change when
        // the drag returns to the same marker.
        hoverMarker = 0;
        if (markers)
            CompassMarkerSetHighlight(markers, 0);
        FrClearTip(frame);
    }

    // Dropping on a refused spot or on the mode's own button just ends the mode. The clear
    // modifier outranks the button under the point, and a drop away from the buttons places the
    // flag.
    void OnDrop(const FrDragMsg &d) {
        if (!flagButtons) {
            mode = kNone;
            return;
        }
        const Vec2 at{d.x, d.y};
        const CompassHit hit = CompassAIControlHit(flagButtons, frame, at);
        if (!hit.refused) {
            if (d.modifiers & kDropClearBit) {
                // The modifier clears the flag of the button under the point for 0 to 3; elsewhere
                // it passes kNone, as the clear button does.
                Clear(hit.button < 4 ? hit.button : kNone);
            } else if (hit.clear) {
                Clear(kNone);
            } else if (hit.button == kNone) {
                ChCliMapMarkerInfo info{};
                // A drop on a marker puts the flag at the marker's own world position rather than
                // at the cursor. If the marker cannot be looked up, the drop point is used as for
                // open ground.
                const uint32_t marker = markers && !Unset(d.x, d.y) ? CompassMarkerAtPoint(markers, at, nullptr) : 0;
                if (marker && canvas && ChCliGetMapMarker(marker, &info))
                    CompassCanvasPlaceFlagAt(canvas, frame, Vec2{info.x, info.y});
                else if (canvas && !Unset(d.x, d.y))
                    CompassCanvasBeginStroke(canvas, at, frame, 1);
            } else if (hit.button != mode) {
                // Dropping one flag on another's button picks up that other flag. The return skips
                // the reset below, which would drop the new mode before Update can start its drag.
                dragPending = 1;
                mode = hit.button;
                return;
            }
        }
        mode = kNone;
    }

    void OnDragEnd(const FrDragMsg &d) {
        FrClearCursor(frame);
        hoverMarker = 0;
        if (markers)
            CompassMarkerSetHighlight(markers, 0);
        FrClearTip(frame);
        // Only a refused drag ends the mode here. After an accepted one OnDrop may already have
        // chosen the next flag, and a reset would lose it.
        if (!d.accept)
            mode = kNone;
    }

    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        FrSize s{m.width, m.height};
        // Shrinks one side until the height is 1.1 times the width. An offer of 300 by 220 becomes
        // 200 by 220, and 100 by 220 becomes 100 by 110.
        if (1.1f * s.w > s.h)
            s.w = s.h * 0.9090909f;
        else if (s.w < s.h * 0.9090909f)
            s.h = s.w * 1.1f;
        *m.desired = s;
    }

    // Reached when a mode key was not pressed a second time within the span: the single press now
    // switches its mode on, or off if it was already on.
    void OnTimer(const FrTimerMsg &t) {
        if (t.id != kCompassModeTimer)
            return;
        if (mode == pendingMode) {
            mode = kNone;
            FrDragCancel();
        } else {
            // A drag is needed only when none was running; a change from one flag to another keeps
            // the drag in progress.
            if (mode == kNone)
                dragPending = 1;
            mode = pendingMode;
        }
        pendingMode = kNone;
    }

    // Returns true for requests made to the compass itself and false for the client state's
    // notices, after acting on them.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kFrMsgHitTestClient:
            if (const FrHitRecord *h = UiArg<kFrMsgHitTestClient>(value); h && h->result)
                *h->result = HitTest(Vec2{h->x, h->y});
            return true;
        case COMPASS_MSG_WORLD_CLICK: {
            uint32_t consumed = 0;
            // While placing, the click is reported as consumed and the mode ends even if no flag
            // could be put down. Otherwise it is left to the world view.
            if (mode != kNone) {
                consumed = 1;
                if (const FrDragMsg *click = UiArg<COMPASS_MSG_WORLD_CLICK>(value); click && canvas)
                    CompassCanvasPlaceFlagAtScreen(canvas, frame, Vec2{click->x, click->y});
                mode = kNone;
            }
            if (out)
                *static_cast<uint32_t *>(out) = consumed;
            return true;
        }
        case COMPASS_MSG_PLACE_AT:
            // Without a mode there is no flag to place, so the point is ignored.
            if (mode != kNone) {
                if (const CompassWorldPoint *p = UiArg<COMPASS_MSG_PLACE_AT>(value); p && canvas)
                    CompassCanvasPlaceFlagAt(canvas, frame, Vec2{p->x, p->y});
                mode = kNone;
            }
            return true;
        case COMPASS_MSG_IS_PLACING:
            if (out)
                *static_cast<uint32_t *>(out) = mode != kNone ? 1 : 0;
            return true;
        case COMPASS_MSG_SHOW_STROKE:
            if (const CompassStrokeShow *s = UiArg<COMPASS_MSG_SHOW_STROKE>(value); s && canvas)
                CompassCanvasShowStroke(canvas, s->count, s->points);
            return true;
        case COMPASS_MSG_SET_MODE:
            ModeKey(UiArg<COMPASS_MSG_SET_MODE>(value));
            return true;
        case COMPASS_MSG_CLEAR_FLAGS:
            Clear(kNone);
            mode = kNone;
            FrDragCancel();
            return true;
        case COMPASS_MSG_GET_MODE:
            if (out)
                *static_cast<uint32_t *>(out) = mode;
            return true;
        case COMPASS_MSG_IS_FLAG_PLACED:
            if (out)
                *static_cast<uint32_t *>(out) = CompassFlagIsPlaced(UiArg<COMPASS_MSG_IS_FLAG_PLACED>(value));
            return true;
        case UI_MSG_EXPLORED_CHANGED:
            if (markers)
                CompassMarkerRefreshAll(markers);
            return false;
        case UI_MSG_MAP_MARKER:
            if (markers)
                CompassMarkerRefresh(markers, UiArg<UI_MSG_MAP_MARKER>(value));
            return false;
        case UI_MSG_COMPASS_POINTS:
            // The points are passed on as plain floats, starting at the first one's x.
            if (const ChCliCompassPoints *p = UiArg<UI_MSG_COMPASS_POINTS>(value); p && canvas && p->points)
                CompassCanvasAddStroke(canvas, p->a, p->b, p->count, &p->points[0].x);
            return false;
        case UI_MSG_COMPASS_POINT:
            if (const ChCliCompassPoint *p = UiArg<UI_MSG_COMPASS_POINT>(value); p && canvas)
                CompassCanvasPingAt(canvas, p->x, p->y, p->value);
            return false;
        case UI_MSG_HERO_COMMAND_POINT:
            // Index 0 is turned away here because that flag is moved by the map view position
            // message below.
            if (const uint32_t *w = UiArg<UI_MSG_HERO_COMMAND_POINT>(value); w && w[0] && canvas) {
                float xy[2];
                // Words 1 and 2 hold the bits of two floats. Copying them avoids reading integers
                // through a float pointer, which the language does not allow.
                std::memcpy(xy, &w[1], sizeof xy);
                CompassCanvasFlagMoved(canvas, frame, w[0], xy, w[3], OnMarker(xy));
            }
            return false;
        case UI_MSG_MAP_VIEW_POSITION:
            if (const AgentPosition *p = UiArg<UI_MSG_MAP_VIEW_POSITION>(value); p && canvas) {
                const float xy[2] = {p->x, p->y};
                CompassCanvasFlagMoved(canvas, frame, 0, xy, p->plane, OnMarker(xy));
            }
            return false;
        case UI_MSG_PARTY_CALLED_TARGET:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_CALLED_TARGET>(value); w && canvas && w[1])
                CompassCanvasPingAgent(canvas, uint32_t(w[1]));
            return false;
        case UI_MSG_PARTY_HERO_ADDED:
        case UI_MSG_PARTY_HERO_REMOVED:
        case UI_MSG_PARTY_HENCHMAN_ADDED:
        case UI_MSG_PARTY_HENCHMAN_REMOVED:
        case UI_MSG_PARTY_LEADER_CHANGED:
            // A redraw makes OnDraw ask CompassHasFlagButtons again, so a party change can bring
            // up the buttons.
            FrInvalidate(frame);
            return false;
        case UI_MSG_QUEST_ADD:
        case UI_MSG_QUEST_ACTIVE_MOVED:
        case UI_MSG_QUEST_ACTIVE_SET:
        case UI_MSG_QUEST_MARKER:
            // The four quest messages share one payload type, so the argument is read as that of
            // UI_MSG_QUEST_ADD for each of them.
            if (const ChCliQuestMsg *q = UiArg<UI_MSG_QUEST_ADD>(value))
                QuestMarker(*q);
            return false;
        case UI_MSG_QUEST_ACTIVE_CLEARED:
            ClearQuest();
            return false;
        case UI_MSG_QUEST_REMOVED:
            // Removing some other quest leaves the marked one in place.
            if (const ChCliIdMsg *q = UiArg<UI_MSG_QUEST_REMOVED>(value);
                q && target && q->id == CompassTargetGetQuest(target))
                ClearQuest();
            return false;
        default:
            return false;
        }
    }

private:
    // Gives 1 when a flag's world position lies near a marker, and 0 for an unset position or
    // before the markers exist.
    uint32_t OnMarker(const float xy[2]) const {
        return markers && !Unset(xy[0], xy[1]) && CompassMarkerNearWorld(markers, Vec2{xy[0], xy[1]}) ? 1 : 0;
    }

    // The name of the marker under a dragged flag, beside it towards the
    // screen's inside.
    void MarkerTip(Vec2 p) {
        if (!markers)
            return;
        Vec2 drawn{0, 0};
        const uint32_t marker = CompassMarkerAtPoint(markers, p, &drawn);
        // The highlight is set on each call, while the tip below is rebuilt only when the marker
        // changes.
        CompassMarkerSetHighlight(markers, marker);
        if (marker == hoverMarker)
            return;
        // Remembered before the name is checked, so a marker without a usable name is not looked
        // up again on each move.
        hoverMarker = marker;
        ChCliMapMarkerInfo info{};
        if (!marker || !ChCliGetMapMarker(marker, &info) || !info.name || !TextIsEncoded(info.name)) {
            FrClearTip(frame);
            return;
        }
        tipPoint[0] = drawn.x;
        tipPoint[1] = drawn.y;
        FrPoint origin{};
        const FrPoint zero{0, 0};
        FrMapPoint(&origin, frame, &zero, 0);
        float sw = 0, sh = 0;
        FrGetScreenSize(&sw, &sh);
        // The tip opens towards the middle of the screen. A frame origin of 1500, 900 on a 1920 by
        // 1080 screen is neither left nor low, so the alignment is 4 | 8 and both offsets are -12.
        const bool left = origin.x < sw / 2, low = origin.y < sh / 2;
        const uint32_t align = (left ? 2u : 4u) | (low ? 1u : 8u);
        const FrPoint offset{drawn.x + (left ? 12.0f : -12.0f), drawn.y + (low ? 12.0f : -12.0f)};
        // The size is in bytes and includes the terminating zero.
        FrSetTip(frame, 0, UiTipProcText, info.name, (StrLenW(info.name) + 1) * sizeof(char16_t));
        FrSetTipParams(frame, kTipAnchorOrigin, align, &offset);
    }

    // Buttons and markers are tested before the disc, so they take the mouse even where they reach
    // past its rim.
    uint32_t HitTest(Vec2 p) const {
        if (flagButtons && CompassAIControlRingTest(flagButtons, p))
            return 1;
        if (markers && CompassMarkerAtPoint(markers, p, nullptr))
            return 1;
        return CompassCanvasInsideRim(rect, p);
    }

    void Clear(uint32_t index) {
        if (canvas)
            CompassCanvasClearFlag(canvas, frame, index);
    }

    // Cancels a drag only when a mode is on, so calling it with no mode does nothing.
    void StopMode() {
        if (mode == kNone)
            return;
        mode = kNone;
        FrDragCancel();
    }

    // The first press of a key only starts a timer and OnTimer applies the mode; a second press
    // within the span clears that flag instead. Passing kNone drops any waiting key and stops
    // placing.
    void ModeKey(uint32_t n) {
        if (!flagButtons)
            return;
        if (n == kNone) {
            FrKillTimer(frame, kCompassModeTimer);
            if (mode != kNone) {
                StopMode();
                pendingMode = kNone;
            }
            return;
        }
        ASSERT(n <= kCompassModeLastHero);
        // Leaves before the timer is touched, so a key for an unavailable flag does not disturb
        // one already waiting.
        if (!CompassModeAvailable(n))
            return;
        FrKillTimer(frame, kCompassModeTimer);
        // Also taken when another key was waiting: pressing 2 and then 3 forgets 2 and starts a
        // full span for 3.
        if (n != pendingMode) {
            FrSetTimer(frame, kCompassModeTimer, kCompassModeSeconds);
            pendingMode = n;
            return;
        }
        // The key pressed twice within the timer's span clears the flag.
        if (CompassFlagIsPlaced(n)) {
            Clear(n);
            // The first press may have come while a flag was being placed, so that mode ends along
            // with the cleared flag.
            StopMode();
        }
        // A second press with no flag down ends here: the timer is already stopped, so the mode
        // stays as it was.
        pendingMode = kNone;
    }

    void ClickButton(Vec2 p) {
        // A click overrides a waiting key; with the timer left running, OnTimer would change the
        // mode again moments later.
        pendingMode = kNone;
        FrKillTimer(frame, kCompassModeTimer);
        if (!flagButtons)
            return;
        const CompassHit hit = CompassAIControlHit(flagButtons, frame, p);
        if (hit.refused) {
            mode = kNone;
        } else if (hit.clear) {
            Clear(kNone);
            mode = kNone;
        } else if (hit.button == kNone) {
            StopMode();
        } else {
            // From kNone a new drag is needed; with another flag in hand only the mode changes and
            // the drag goes on.
            if (mode == kNone)
                dragPending = 1;
            mode = hit.button;
        }
    }

    void QuestMarker(const ChCliQuestMsg &q) {
        if (!target)
            return;
        uint32_t active = 0;
        AgentPosition where{};
        uint32_t map = 0;
        // While a quest is active, messages about other quests are ignored. With no active quest,
        // any message may set the marker.
        if (ChCliQuestGetActive(&active, &where, &map) && active != q.questId)
            return;
        // A position with both coordinates unset removes the marker instead of placing it.
        if (!(q.x == kCompassUnset && q.y == kCompassUnset))
            CompassTargetSetQuest(target, q.questId, Vec2{q.x, q.y}, 1);
        else
            CompassTargetClearQuest(target);
    }

    void ClearQuest() {
        if (target)
            CompassTargetClearQuest(target);
    }

    // Starts a waiting drag, finds the centre and the direction, then passes both to the parts. It
    // is called with 0 from OnDraw and with the elapsed fraction from OnRender.
    void Update(float dt) {
        if (dragPending) {
            const uint32_t one = 1;
            // The flag goes down with the next press: that press places it
            // and draws no stroke.
            FrDragBegin(frame, 0, kFrDragDropOnPress, kCompassDragFlag, &one, sizeof one);
            FrInvalidate(frame);
            dragPending = 0;
        }
        // Renders that come before the first draw stop here, since the parts do not exist yet.
        if (!canvas || !target || !face || !map || !markers)
            return;
        // The player's agent is the first choice, then the camera's focus marker. If neither gives
        // a position, the last target stays.
        const uint32_t player = AvGetPlayerAgent();
        if (player && AvIsAgentValid(player)) {
            float p[3] = {};
            AvGetPosition(p, player);
            targetCenter = Vec2{p[0], p[1]};
        } else if (const uint32_t marker = GmCamGetFocusMarker()) {
            ChCliMapMarkerInfo info{};
            if (ChCliGetMapMarker(marker, &info))
                targetCenter = Vec2{info.x, info.y};
        }
        if (MsCliIsObserving()) {
            // A critically damped spring, with k approximating exp(-x). With smoothTime 0.5 omega
            // is 4; at dt 0.1, 100 units off and at rest, x is 0.4, k about 0.67 and temp 40, so
            // the distance falls to about 94. The velocity is carried over to the next step.
            const float omega = 2 / smoothTime, x = omega * dt;
            const float k = 1 / (1 + x + 0.5f * x * x + x * x * x / 6);
            const Vec2 change{center.x - targetCenter.x, center.y - targetCenter.y};
            const Vec2 temp{(centerVelocity.x + omega * change.x) * dt, (centerVelocity.y + omega * change.y) * dt};
            centerVelocity = Vec2{(centerVelocity.x - omega * temp.x) * k, (centerVelocity.y - omega * temp.y) * k};
            center = Vec2{targetCenter.x + (change.x + temp.x) * k, targetCenter.y + (change.y + temp.y) * k};
        } else {
            center = targetCenter;
        }
        Vec3 v{};
        GmCamGetViewDir(&v, 0);
        const float len2 = v.x * v.x + v.y * v.y;
        // A camera looking almost straight down has too little horizontal direction to normalise,
        // so the last good one is kept.
        if (len2 > 0.001f) {
            const float len = std::sqrt(len2);
            viewDir = Vec2{v.x / len, v.y / len};
        }
        const Vec2 dir = PrefGetFlag(kCompassPrefNorthUp) ? Vec2{0, 1} : viewDir;
        CompassCanvasUpdate(canvas, center, dir);
        CompassModelUpdate(face, dir);
        CompassMapUpdate(map, center, dir);
        // The target part gets both the compass's up direction and the true view direction, which
        // differ when north is kept up.
        CompassTargetUpdate(target, center, dir, viewDir, dt);
        CompassMarkerUpdate(markers, center, dir);
    }
};

}  // namespace

// Logs the centre, direction and dots as last updated, and nothing if the view, the compass or its
// target part is absent. Nine significant digits are enough to restore a float exactly.
void CompassCaptureNote(HFrame view) {
    const HFrame compass = view ? FrGetChild(view, kGmHudCompass) : HFrame{};
    const CCompass *c = compass ? CtlInstanceOf<CCompass>(compass) : nullptr;
    if (!c || !c->target)
        return;
    const Vec2 dir = PrefGetFlag(kCompassPrefNorthUp) ? Vec2{0, 1} : c->viewDir;
    LogPrintf(1, "Compass: centre %.9g %.9g direction %.9g %.9g dots %zu", double(c->center.x), double(c->center.y),
              double(dir.x), double(dir.y), c->target->dots.size());
    for (const CompassDot &d : c->target->dots)
        LogPrintf(1, "Compass: dot agent %u group %u marker colour %08x", d.agent, d.group, AvGetMarkerColor(d.agent));
}

// Null for a frame without an instance and before the first draw. The part stays the compass's own
// and dies with it, so callers must not keep the pointer; the same goes for the two functions
// below.
const CCompassTarget *CompassTargetOf(HFrame compass) {
    const CCompass *c = CtlInstanceOf<CCompass>(compass);
    return c ? c->target : nullptr;
}

const CCompassMarker *CompassMarkerOf(HFrame compass) {
    const CCompass *c = CtlInstanceOf<CCompass>(compass);
    return c ? c->markers : nullptr;
}

const CCompassCanvas *CompassCanvasOf(HFrame compass) {
    const CCompass *c = CtlInstanceOf<CCompass>(compass);
    return c ? c->canvas : nullptr;
}

uintptr_t CompassProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<CCompass>(msg, value, out);
}
