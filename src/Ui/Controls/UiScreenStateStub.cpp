// STAND-IN, DELETED AT MERGE: the screen-state query is built with the
// front end's other services on another branch; this copy of it lets the
// language slots ask the screen state meanwhile.
#include "Engine/Frame/FrApi.h"
#include "Ui/Controls/UiCtlApi.h"

uint32_t UiGetScreenState() {
    uint32_t state = kUiScreenNone;
    FrSendUiMsg(UI_MSG_SCREEN_STATE_QUERY, UiWord<UI_MSG_SCREEN_STATE_QUERY>(), &state);
    return state;
}
