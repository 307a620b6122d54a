// The network address record: parsing dotted IPv4 text, formatting, ordering
// and the port field.
#include "Base/rtl/ExeBase.h"
#include "Base/exe/ExeNet.h"

#include <cstring>

#include "Base/rtl/Str.h"

namespace {

// Converts IPv4 addresses between dotted text and a small record, and orders and compares such
// records. The record keeps the address bytes and the port in network order, so parsing and the
// port setter swap the port on the way in and the port getter swaps it back; formatting goes
// through that getter.
bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

uint16_t SwapBytes(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

}  // namespace

uint32_t ExeAddrParse(ExeNetAddr *out, const char16_t *text, uint32_t defaultPort) {
    ASSERT(out);
    ASSERT(text);
    memset(out, 0, sizeof *out);

    const char16_t *p = text;
    while (IsSpace(*p))
        ++p;
    uint8_t octets[4] = {};
    bool atColon = false;
    for (int part = 0;; ++part) {
        if (!IsDigit(*p))
            return 0;
        const char16_t *end = nullptr;
        const uint32_t value = StrToUintW(p, &end, 0);
        if (value >= 256)
            return 0;
        octets[part] = static_cast<uint8_t>(value);
        p = end;
        if (*p == 0 || IsSpace(*p))
            break;
        if (*p == u':') {
            atColon = true;
            break;
        }
        if (*p != u'.' || part == 3)
            return 0;
        ++p;
    }
    uint32_t ip;
    memcpy(&ip, octets, sizeof ip);  // the first part is the most significant octet on the wire
    if (ip == 0)
        return 0;

    // A port of 0 fails whichever way it came, so with a defaultPort of 0 the text must name a
    // port.
    uint32_t port = defaultPort;
    if (atColon)
        port = StrToUintW(p + 1, nullptr, 0);  // characters after the number are ignored
    if (port == 0 || port > 0xFFFF)
        return 0;

    out->family = kExeAddrFamilyInet;
    out->port = SwapBytes(static_cast<uint16_t>(port));
    out->ip = ip;
    return 1;
}

uint32_t ExeAddrFormat(const ExeNetAddr *addr, char16_t *out, uint32_t outChars, uint32_t style) {
    ASSERT(out);
    ASSERT(style <= 1);
    uint8_t o[4];
    memcpy(o, &addr->ip, sizeof o);
    char dotted[16];
    StrPrintfA(dotted, sizeof dotted, "%u.%u.%u.%u", o[0], o[1], o[2], o[3]);
    if (style == 0)
        return StrPrintfW(out, outChars, u"%S", dotted);
    return StrPrintfW(out, outChars, u"%S:%u", dotted, static_cast<uint32_t>(ExeAddrGetPort(addr)));
}

int32_t ExeAddrCompare(const ExeNetAddr *a, const ExeNetAddr *b) {
    // The fields as stored, read as little-endian numbers: a fixed total
    // order, not the numeric order of addresses.
    if (a->ip < b->ip)
        return -1;
    if (a->ip > b->ip)
        return 1;
    return static_cast<int32_t>(a->port) - static_cast<int32_t>(b->port);
}

// Compares the address alone: two records that differ only in port are equal here, though
// ExeAddrCompare orders them apart.
uint32_t ExeAddrEqual(const ExeNetAddr *a, const ExeNetAddr *b) {
    return a->ip == b->ip ? 1 : 0;
}

uint32_t ExeAddrGetIp(const ExeNetAddr *addr) {
    return addr->ip;
}

uint16_t ExeAddrGetPort(const ExeNetAddr *addr) {
    return SwapBytes(addr->port);
}

void ExeAddrSetPort(uint16_t port, ExeNetAddr *addr) {
    addr->port = SwapBytes(port);
}
