// Profile files: the ini-style configuration text of the program. A profile
// holds named sections, each with named keys, each key a list of text
// elements (the comma-separated values of its line). Local preferences, the
// file cache client's settings, the chat filter, install disc descriptions,
// form files, the message of the day and the sound tables are read with it.
//
// Section and key names compare without regard to the case of A-Z; anything
// else must match exactly. Files load lazily: ProfileLoad only opens the
// file, and every queued file is parsed, in load order, before the next
// access of any kind, merging into what the profile already holds. The text
// rules and the written form are in docs/formats/profile.md.
//
// Thread rules: a profile has no lock; one thread uses it at a time. An
// enumerator holds a reference on its profile, which lives until its last
// handle and enumerator are closed (HandleClose). Handles have key 0 and the
// type names "HProfile", "HProfSectionEnum" and "HProfKeyEnum".
// Every entry point REQUIRES a valid handle of its kind and non-null section
// and key names.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"

VD_DECLARE_HANDLE(HProfile);
VD_DECLARE_HANDLE(HProfSectionEnum);
VD_DECLARE_HANDLE(HProfKeyEnum);

HProfile ProfileCreate();
// 1 when the file opened for reading (it is parsed at the next access), else
// 0 and nothing is logged.
uint32_t ProfileLoad(HProfile profile, FileName name);
// Writes every section and key in creation order as UTF-16 (CRLF line ends,
// an empty line after each section); 1 when the file opened for writing and
// the write reached it, else 0.
uint32_t ProfileSave(HProfile profile, FileName name);

// The element's text when the key exists and the element is there and not
// empty, else def. The text belongs to the profile: it stays valid until
// that element is set again or the profile goes.
const char16_t *ProfileGetString(HProfile profile, const char16_t *section, const char16_t *key,
                                 const char16_t *def, uint32_t element);
// Numbers in the base their text names: decimal, hexadecimal after "0x",
// octal after a leading 0. A missing or empty element gives def silently; a
// text with no number gives def and a warning; trailing characters other
// than blanks are reported (information) and the number is kept.
int32_t ProfileGetInt(HProfile profile, const char16_t *section, const char16_t *key, int32_t def,
                      uint32_t element);
uint32_t ProfileGetUint(HProfile profile, const char16_t *section, const char16_t *key, uint32_t def,
                        uint32_t element);
float ProfileGetFloat(HProfile profile, const char16_t *section, const char16_t *key, float def,
                      uint32_t element);

// Store the element (decimal text, or a copy of text), creating the section
// and key when missing; elements skipped over become absent.
// REQUIRES: text not null.
void ProfileSetUint(HProfile profile, const char16_t *section, const char16_t *key, uint32_t value,
                    uint32_t element);
void ProfileSetString(HProfile profile, const char16_t *section, const char16_t *key, const char16_t *text,
                      uint32_t element);

// Names in creation order, then null. Sections or keys added after the
// enumerator reached its end are not seen.
HProfSectionEnum ProfileSectionEnumCreate(HProfile profile);
const char16_t *ProfileSectionEnumNext(HProfSectionEnum enumerator);
// Over the keys of one section (none when it does not exist).
HProfKeyEnum ProfileKeyEnumCreate(HProfile profile, const char16_t *section);
const char16_t *ProfileKeyEnumNext(HProfKeyEnum enumerator);

// The written form that ProfileSave stores, appended to out (UTF-16 units,
// starting with U+FEFF).
void ProfileWriteText(HProfile profile, CArray<char16_t> *out);

// The parser on its own, over text as ExeFileToText gives it (units, not
// bytes): merges into the profile as a loaded file would. For the tests and
// the fuzz target.
void ProfileParseText(HProfile profile, const char16_t *text, uint32_t units);
