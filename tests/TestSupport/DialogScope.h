// Dialog-window tests: a clean window seam, a 1000 x 800 screen and no
// headless Enter unless a test asks for one, restored at the end.
#pragma once

#include "Base/os/OsWindowPriv.h"
#include "Platform/PlatWindowPriv.h"

class DialogScope {
public:
    DialogScope() {
        PlatWindowResetForTest();
        OsWindowSetScreenForTest(1000, 800);
        OsWindowSetHeadlessEnterForTest(1 << 30);
    }
    ~DialogScope() {
        OsWindowSetScreenForTest(0, 0);
        OsWindowSetHeadlessEnterForTest(-1);
        PlatWindowResetForTest();
    }
    DialogScope(const DialogScope &) = delete;
    DialogScope &operator=(const DialogScope &) = delete;
};
