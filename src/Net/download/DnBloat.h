// Expansion dispatch: recognises the kind of a fetched file by its first
// bytes and hands it to the expander of the module that owns it.
//
// Thread rules: any thread; the expanders say where they may run.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

// Expansion types.
enum : uint32_t {
    kDnBloatNone = 0,
    kDnBloatTexture = 1,        // "QTEX"
    kDnBloatServerMap = 2,      // chunk file type 1
    kDnBloatClientMap = 3,      // chunk file type 3
    kDnBloatModel2 = 4,         // chunk file type 2
    kDnBloatModel5 = 5,         // chunk file type 5
    kDnBloatTerrainTexture = 6, // "QTTX"
    kDnBloatSound = 7,          // chunk file type 8
    kDnBloatInvalid = 8,        // chunk file of a type no expander knows
};

// An expander: expands data into output, or keeps its work record in
// *pending between the steps of a stepwise expansion; 0 when it failed.
using DnBloatProc = int (*)(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *output,
                            void **pending);
// Registers the expander of a type (the program does, at start-up, for
// textures, maps, models and terrain textures). A type with nothing to do
// or nothing that can be done (none, sound, server map, invalid) is never
// handed to an expander; any other type without one fails to expand.
void DnBloatRegister(uint32_t type, DnBloatProc proc);

uint32_t DnBloatType(uint32_t size, const void *data);
// Expands data into output (which, when it holds bytes afterwards, replaces
// the file's content; a client map's output becomes stream 1 of the file and
// the fetched form stays). *failed becomes 1 when the expander failed or the
// file cannot be expanded (editor maps, unknown chunk types). pending, when
// given, keeps the work record of a stepwise expander: while *pending is
// not null after a call, call again with the same arguments. Returns the
// expander's result (1 when nothing needed doing).
int DnBloat(uint32_t fileId, uint32_t size, const void *data, int *failed, CArray<uint8_t> *output, void **pending);
int DnBloatByType(uint32_t fileId, uint32_t type, uint32_t size, const void *data, int *failed,
                  CArray<uint8_t> *output, void **pending);
// 3 when the file is a client map, else 0.
uint32_t DnIsClientMap(uint32_t size, const void *data);

#if VD_TEST_BUILD
// Test seam: replaces the expander of a type (null restores the registered one).
void DnBloatSetExpanderForTest(uint32_t type, DnBloatProc proc);
#endif
