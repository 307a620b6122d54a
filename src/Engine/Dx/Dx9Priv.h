// Test seams of the Direct3D 9 back end (the tests include this with
// Dx9Int.h; the program never calls them).
#pragma once

#include <cstdint>

#include "Engine/Dx/Dx9Int.h"

#if VD_TEST_BUILD
// Swaps one row of the dispatcher's table; returns the row replaced.
DdiResult (*Dx9DdiSetHandlerForTest(uint32_t code, DdiResult (*handler)(Dx9Device *, const DdiCommand *)))(
    Dx9Device *, const DdiCommand *);
// The device table's length (0 once every device is gone) and its entries.
uint32_t Dx9DdiDeviceCountForTest();
Dx9Device *Dx9DdiDeviceForTest(uint32_t deviceId);
// The binding's user count and whether the interface exists.
uint32_t Dx9BindUsersForTest();
uint32_t Dx9BindLoadedForTest();
// Forgets the video memory measured for the process.
void Dx9EnumForgetVideoMemoryForTest();
// The items of the last batch and the first in drawing order (-1: none).
const CArray<Dx9DrawItem> &Dx9DrawItemsForTest();
int32_t Dx9DrawFirstItemForTest();
// Forgets that the device information text went out.
void Dx9DevForgetInfoForTest();
#endif
