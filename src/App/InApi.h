// The installation: its texts, its identity and the values it keeps in the
// registry under the product key "Software\Tolvaric\Vendral", in the machine
// root or the user's.
//
// Only the queries that the running game needs are here so far: the region
// ("Territory"). Installing and uninstalling come with the installer.
//
// Thread rules: InInit runs once on the main thread during start-up, before
// any query; the queries may then run on any thread.
#pragma once

#include <cstdint>

inline constexpr uint32_t kInStringCount = 15;
inline constexpr uint32_t kInGuidBytes = 16;

// Keeps the installer's 15 texts (pointers to texts that live for the run)
// and the installation GUID, and builds the product key.
// REQUIRES: called once.
void InInit(const char *const *texts, const uint8_t *guid);
// REQUIRES: InInit has run; index < 15.
const char *InStringGet(uint32_t index);

// Where a product value was found.
enum : uint32_t {
    kInFoundNowhere = 0,
    kInFoundMachine = 1,
    kInFoundUser = 2,
};

// The region 0..6 that the installation recorded ("Territory", a number),
// looked up in the user's root first; -1 when missing. REQUIRES: InInit.
int32_t InGetTerritory();
// Writes "Territory" into every root that holds the installation's "Path".
// REQUIRES: InInit.
void InSetTerritory(uint32_t value);
// The user's folder of the product: the documents folder joined with the
// display name (screenshots, chat logs, templates, reports). Empty when the
// documents folder is unknown or the result does not fit.
// REQUIRES: InInit; outChars >= kOsMaxPath.
void InGetUserFolder(char16_t *out, uint32_t outChars);
