// The registry: typed values (strings and 32-bit numbers) under keys named
// by "\"-separated paths, in two roots, the current user's and the machine's.
//
// On this platform each root is one typed ini-style file:
//   user     $XDG_CONFIG_HOME/Tolvaric/Vendral/registry.ini
//            (XDG_CONFIG_HOME defaults to ~/.config)
//   machine  $VD_MACHINE_CONFIG/registry.ini (default /etc/xdg/Tolvaric/Vendral)
// A section per key ("[Software\Tolvaric\Vendral]"), a line per value
// ("Path=sz:..." or "Territory=dword:00000003"); "%", "=", "[", "]", CR and
// LF in names and data are written as %XX. Key and value names compare without
// letter case. A root whose file cannot be written refuses to create keys,
// which is what sends the installer to its per-user fallback.
//
// Every call reads the file afresh and every change replaces it whole
// (written beside it, then renamed), under one process-wide lock, so any
// thread may call these.
#pragma once

#include <cstdint>

struct OsRegKey;

// The two roots; they are never closed.
extern OsRegKey *const kOsRegCurrentUser;
extern OsRegKey *const kOsRegLocalMachine;

// Access masks (only the set-value bit, 2, is looked at).
inline constexpr uint32_t kOsRegKeyRead = 0x20019;
inline constexpr uint32_t kOsRegKeyWrite = 0x20006;
inline constexpr uint32_t kOsRegKeyAllAccess = 0xF003F;

// Keys. A key opened under another key names the joined path. Null names are
// failed assertions; a null key makes value operations do nothing and reads
// return empty results.
OsRegKey *OsRegCreateKey(OsRegKey *root, const char16_t *subKey, uint32_t access);
// Null when neither the key nor any key below it exists.
OsRegKey *OsRegOpenKey(OsRegKey *root, const char16_t *subKey, uint32_t access);
// 0, 2 when missing, 5 when it has keys below it or the file cannot be written.
uint32_t OsRegDeleteKey(OsRegKey *root, const char16_t *subKey);
void OsRegCloseKey(OsRegKey *key);

// 0 when the value exists (a value that is no string reads as empty), else 2
// with an empty string. At most outChars - 1 characters, always terminated.
// REQUIRES: out, outChars > 0.
uint32_t OsRegReadString(OsRegKey *key, const char16_t *valueName, uint32_t outChars, char16_t *out);
// 1 with the value when a number was read, else 0 with value 0.
uint32_t OsRegReadDword(OsRegKey *key, const char16_t *valueName, uint32_t *value);
// Nothing happens for a key opened without write access.
void OsRegWriteString(OsRegKey *key, const char16_t *valueName, const char16_t *text);
void OsRegWriteDword(OsRegKey *key, const char16_t *valueName, uint32_t value);
// 0, 2 when missing, 5 without write access.
uint32_t OsRegDeleteValue(OsRegKey *key, const char16_t *valueName);
// The string value of "Software\<keyName>", looked up in the machine root
// first and the user root second; empty when neither key opens.
void OsRegReadSoftwareString(const char16_t *keyName, const char16_t *valueName, char16_t *out,
                             uint32_t outChars);
