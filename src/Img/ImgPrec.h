// The bit-depth and alpha tables every converter changes depths through, and
// the rules that define them. The tables are computed from the rules at
// compile time; ImgPrecCheckTables proves them equal once before the first
// conversion, so a table edited by hand or damaged in the build stops the
// program instead of shifting colours silently.
#pragma once

#include <array>
#include <cstdint>

namespace IImgPrec {

// Expansions replicate the top bits into the new low bits; reductions add
// about half a step, and the subtracted term keeps the largest inputs at the
// new maximum.
constexpr uint32_t Rule4To5(uint32_t x) { return 2 * x + x / 8; }
constexpr uint32_t Rule4To6(uint32_t x) { return 4 * x + x / 4; }
constexpr uint32_t Rule4To8(uint32_t x) { return 17 * x; }
constexpr uint32_t Rule5To4(uint32_t x) { return (x - x / 16 + 1) / 2; }
constexpr uint32_t Rule5To6(uint32_t x) { return 2 * x + x / 16; }
constexpr uint32_t Rule5To8(uint32_t x) { return 8 * x + x / 4; }
constexpr uint32_t Rule6To4(uint32_t x) { return (x - x / 16 + 2) / 4; }
constexpr uint32_t Rule6To5(uint32_t x) { return (x - x / 32 + 1) / 2; }
constexpr uint32_t Rule6To8(uint32_t x) { return 4 * x + x / 16; }
constexpr uint32_t Rule8To4(uint32_t x) { return (x - x / 16 + 8) / 16; }
constexpr uint32_t Rule8To5(uint32_t x) { return (x - x / 32 + 4) / 8; }
constexpr uint32_t Rule8To6(uint32_t x) { return (x - x / 64 + 2) / 4; }
// Row w of the alpha scale: j * w / 15 rounded so that rows w and 15 - w add
// up to j exactly.
constexpr uint32_t RuleAlphaScale(uint32_t w, uint32_t j) {
    return w <= 7 ? (w * j + 8) / 15 : j - ((15 - w) * j + 8) / 15;
}
constexpr uint32_t RuleAlpha4To8(uint32_t k) { return k * 0x11000000u; }

template <uint32_t N>
constexpr std::array<uint32_t, N> Fill(uint32_t (*rule)(uint32_t)) {
    std::array<uint32_t, N> t{};
    for (uint32_t i = 0; i < N; ++i)
        t[i] = rule(i);
    return t;
}

constexpr std::array<std::array<uint32_t, 256>, 16> FillAlphaScale() {
    std::array<std::array<uint32_t, 256>, 16> t{};
    for (uint32_t w = 0; w < 16; ++w)
        for (uint32_t j = 0; j < 256; ++j)
            t[w][j] = RuleAlphaScale(w, j);
    return t;
}

}  // namespace IImgPrec

inline constexpr auto ImgPrec4To5 = IImgPrec::Fill<16>(IImgPrec::Rule4To5);
inline constexpr auto ImgPrec4To6 = IImgPrec::Fill<16>(IImgPrec::Rule4To6);
inline constexpr auto ImgPrec4To8 = IImgPrec::Fill<16>(IImgPrec::Rule4To8);
inline constexpr auto ImgPrec5To4 = IImgPrec::Fill<32>(IImgPrec::Rule5To4);
inline constexpr auto ImgPrec5To6 = IImgPrec::Fill<32>(IImgPrec::Rule5To6);
inline constexpr auto ImgPrec5To8 = IImgPrec::Fill<32>(IImgPrec::Rule5To8);
inline constexpr auto ImgPrec6To4 = IImgPrec::Fill<64>(IImgPrec::Rule6To4);
inline constexpr auto ImgPrec6To5 = IImgPrec::Fill<64>(IImgPrec::Rule6To5);
inline constexpr auto ImgPrec6To8 = IImgPrec::Fill<64>(IImgPrec::Rule6To8);
inline constexpr auto ImgPrec8To4 = IImgPrec::Fill<256>(IImgPrec::Rule8To4);
inline constexpr auto ImgPrec8To5 = IImgPrec::Fill<256>(IImgPrec::Rule8To5);
inline constexpr auto ImgPrec8To6 = IImgPrec::Fill<256>(IImgPrec::Rule8To6);

// A 4-bit alpha expanded to 8 bits, already in the alpha byte of an ARGB 8888
// pixel.
inline constexpr auto ImgAlpha4To8 = IImgPrec::Fill<16>(IImgPrec::RuleAlpha4To8);
// ImgAlphaScale[w][j] = j scaled by the 4-bit weight w / 15.
inline constexpr auto ImgAlphaScale = IImgPrec::FillAlphaScale();

// The twelve bit-depth tables in the order ImgPrecCheck walks them.
struct ImgPrecTables {
    const uint32_t *table[12];
};
ImgPrecTables ImgPrecGetTables();
// Every entry against its rule; a difference is a failed assertion naming
// ImgPrec (one site per table).
void ImgPrecCheck(const ImgPrecTables &tables);
// The alpha scale row pairs and ImgAlpha4To8 against their rules; a
// difference is a failed assertion naming ImgAlpha.
using ImgAlphaScaleTable = std::array<std::array<uint32_t, 256>, 16>;
void ImgAlphaCheck(const ImgAlphaScaleTable &scale, const uint32_t *alpha4To8);
// Both checks on the program's own tables, once per run (thread-safe).
void ImgCheckTablesOnce();
