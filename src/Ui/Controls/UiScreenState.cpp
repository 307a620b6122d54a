// The screen-state query: the language slots ask it before every choice.
// It goes to the front end's services file when those services land.
#include "Engine/Frame/FrApi.h"
#include "Ui/Controls/UiCtlApi.h"

uint32_t UiGetScreenState() {
    uint32_t state = kUiScreenNone;
    FrSendUiMsg(UI_MSG_SCREEN_STATE_QUERY, UiWord<UI_MSG_SCREEN_STATE_QUERY>(), &state);
    return state;
}
