// The installation module's own parts and test hooks, for the module and its
// tests only.
#pragma once

#include <cstdint>

// "Software\Tolvaric\Vendral". REQUIRES: InInit.
const char16_t *InProductKey();
// The "Path" value as stored and the root it was found in (kInFound*);
// empty and kInFoundNowhere when missing.
uint32_t InReadInstallPath(uint32_t size, char16_t *out);
#if VD_TEST_BUILD
// Forgets InInit, so that a test may run it again.
void InResetForTest();
// Test seam: the answer of InIsAdmin (null: the program's own check).
void InSetIsAdminForTest(uint32_t (*isAdmin)());
// Test seam: the program file's path as the folder proposal sees it (null:
// the real one).
void InFolderSetExeForTest(const char16_t *path);
// Test seam: the free bytes of a folder's volume (null: the system's).
void InSetFreeSpaceForTest(uint64_t (*freeSpace)(const char16_t *path));
#endif
