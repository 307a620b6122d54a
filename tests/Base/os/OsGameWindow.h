// The game window's procedure the input tests create their window with:
// everything goes to the input layer; WM_CLOSE is kept for the input layer
// to act on.
#pragma once

#include "Base/os/OsInputPriv.h"
#include "Platform/PlatWindowPriv.h"

inline intptr_t OsTestGameProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    const intptr_t handled = OsInputWindowProc(hwnd, message, wparam, lparam);
    if (!handled && message != kWmClose)
        return PlatDefWindowProc(hwnd, message, wparam, lparam);
    return handled;
}
