// The start block: what the start-up sequence hands to the main routine
// through the event context's start event, and the main routine on to the
// modules it starts (the UI keeps a copy). It sits below the start-up files so
// that those modules can read it without reaching up to them.
#pragma once

#include <cstddef>
#include <cstdint>

// Handed from the start-up sequence to the main routine through the event
// context's start event, and on to the UI start. Its size is a contract.
struct MainStartBlock {
    uint32_t flags;
    uint32_t soundEax;
    uint32_t soundOptimizeStereo;
    char16_t email[256];
    uint32_t modifierChord;
    uint32_t postProcess;
    uint32_t soundGlobalFocus;
    uint32_t soundHardware3d;
    char16_t password[256];
    char16_t character[20];
    uint32_t reflections;
    uint32_t shadowQuality;
    uint32_t terrainQuality;
    uint32_t textureLod;
    uint32_t noLod;
    uint32_t volMaster;
    uint32_t volMusic;
    uint32_t volBackground;
    uint32_t volDialog;
    uint32_t volEffect;
    uint32_t volUi;
    uint32_t soundQuality;
};
static_assert(sizeof(MainStartBlock) == 1140, "MainStartBlock is 1,140 bytes");
static_assert(offsetof(MainStartBlock, email) == 12);
static_assert(offsetof(MainStartBlock, modifierChord) == 524);
static_assert(offsetof(MainStartBlock, password) == 540);
static_assert(offsetof(MainStartBlock, character) == 1052);
static_assert(offsetof(MainStartBlock, reflections) == 1092);
static_assert(offsetof(MainStartBlock, soundQuality) == 1136);
