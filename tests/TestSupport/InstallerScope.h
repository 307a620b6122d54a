// Tests that reach the installer's queries (install path, disc folder,
// chapters, rights): the installer initialised with the program's own texts
// for the scope, forgotten again at its end.
#pragma once

#include <cstdint>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "Const/ConstApi.h"

class InstallerScope {
public:
    InstallerScope() {
        static const uint8_t guid[kInGuidBytes] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        const char *texts[kInStringCount];
        for (uint32_t i = 0; i < kInStringCount; ++i)
            texts[i] = ConstTxtEmbGet(kFirstText + i);
        InResetForTest();
        InInit(texts, guid);
    }
    ~InstallerScope() { InResetForTest(); }
    InstallerScope(const InstallerScope &) = delete;
    InstallerScope &operator=(const InstallerScope &) = delete;

private:
    // The installer's texts start here among the built-in texts, as at start-up.
    static constexpr uint32_t kFirstText = 27;
};
