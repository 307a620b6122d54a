// The screen-state query: the language slots ask it before every choice,
// the exit key and the front end's other services when they must know which
// screen is up.
#include "Engine/Frame/FrApi.h"
#include "Ui/Controls/UiCtlApi.h"

uint32_t UiGetScreenState() {
    uint32_t state = kUiScreenNone;
    FrSendUiMsg(UI_MSG_SCREEN_STATE_QUERY, UiWord<UI_MSG_SCREEN_STATE_QUERY>(), &state);
    return state;
}
