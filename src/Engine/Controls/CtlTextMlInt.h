// The markup layout engine: the tag language of marked-up interface texts
// (item descriptions, quest and help texts, chat lines, store pages) and the
// walk that hands their text runs and images to callbacks. The markup text
// control runs it in several passes with different callbacks.
//
// The language. A tag starts with "<" and ends with ">"; its name is matched
// without regard to letter case and is followed by blank-separated
// parameters "name=value" ("=" alone, right after the name, gives the tag's
// own value, as in <img=3 or <c=@Quest). Values are "#RRGGBB", "@" and a
// named colour, "$" and a text style name, "0x" and hexadecimal digits, or
// decimal digits; coordinate pairs are "(x, y)". Malformed markup never
// fails a walk: each problem is logged at level 2 (cut after the first ">"
// of the message, so the quoted context ends with the offending tag) and the
// tag or parameter is skipped.
//
// Marked-up texts come from outside (servers, item and store texts): the
// engine reads nothing at or past the text's terminator or its given
// length, and a tag that could only fail because of what the text says (an
// image index without an image, a file id the archive lacks) is logged and
// skipped. Assertions are kept for the callers' own mistakes.
//
// Thread rules: the frame system's thread only. The current style, the tag
// stack and the list bullet are module-wide: a callback must not start
// another walk (asserted).
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// One tag's parameters; every field is zero when its parameter is absent.
struct MarkupTagParams {
    uint32_t mask;  // bit n: the parameter with index n was given
    float artSize[2];
    uint32_t halign;    // 1 centre, 2 left, 3 right
    uint32_t consumeV;  // non-zero: no text beside the image
    uint32_t fileId;
    uint32_t textFlow;  // 0: the narrowed column stays after the image
    uint32_t color;     // ARGB
    float size[2];
    uint32_t hoverColor;
    float viewPos[2];
    float viewSize[2];
    uint32_t value;  // the tag's own value
};

// Parameter indices (the bits of MarkupTagParams::mask).
enum : uint32_t {
    kMarkupParamHalign = 0,
    kMarkupParamArtSize = 1,
    kMarkupParamConsumeV = 2,
    kMarkupParamFileId = 3,
    kMarkupParamColor = 4,
    kMarkupParamSize = 5,
    kMarkupParamHoverColor = 6,
    kMarkupParamTextFlow = 7,
    kMarkupParamViewPos = 8,
    kMarkupParamViewSize = 9,
    kMarkupParamValue = 10,
};

// Tag codes; paired tags carry kMarkupTagOpen when opening and both bits
// when closing.
enum : uint32_t {
    kMarkupTagBr = 0,
    kMarkupTagBrx = 1,
    kMarkupTagImg = 2,
    kMarkupTagP = 3,
    kMarkupTagQuote = 4,
    kMarkupTagA = 5,
    kMarkupTagB = 6,
    kMarkupTagC = 7,
    kMarkupTagFont = 8,
    kMarkupTagIndent = 9,
    kMarkupTagLi = 10,
    kMarkupTagU = 11,
    kMarkupTagS = 12,
    kMarkupTagOpen = 0x40000000u,
    kMarkupTagClose = 0xC0000000u,
};

// The attributes in force for a run.
struct MarkupStyle {
    int32_t linkId;  // -1: none
    uint32_t linkColour;
    uint32_t linkTextFlags;
    uint32_t hoverColour;
    uint32_t textColour;  // 0: the text style's colour
    uint32_t textFlags;   // 1 "<b", 0x80 "<s", 0x100 "<u"
    uint32_t textStyle;   // kFrStyleOwn: the caller's frame's own style
    uint32_t indentDepth;
    uint32_t linkActive;
};

// Lays out up to *count characters of text inside rect {x0, y0, x1, y1}
// starting at pen (x from the left edge, y <= 0 from the top), advances the
// pen, writes the extents it covered and sets *count to the characters it
// placed. The extents arrive inverted ({x1, y1, x0, y0}: nothing covered).
using MarkupTextRunProc = void (*)(const MarkupStyle *style, const float *rect, float *pen, float *extents,
                                   uint32_t *count, const char16_t *text, void *user);
// Places one image; position is its bottom-left corner. The material may be
// kept with a handle of the callback's own.
using MarkupImageProc = void (*)(const MarkupStyle *style, HGrMaterial material, const FrPoint *position,
                                 const FrSize *size, const FrSize *artSize, const FrPoint *viewPos,
                                 const FrSize *viewSize, void *user);

// One walk's arguments.
struct MarkupPass {
    float baseLineHeight;       // the caller's frame's line height
    float *extents;             // null, or receives the union of everything placed
    const char16_t *text;       // advanced while walking
    uint32_t length;            // characters at most; kStrUnbounded: up to the terminator
    const HGrMaterial *images;  // for image tags with a value n
    uint32_t imageCount;
    MarkupImageProc imageProc;  // null: images take their room but nothing is placed; no bullets
    MarkupTextRunProc textProc;
    void *user;
};

namespace CtlTextMl {

// Walks the text inside layout {x0, y0, x1, y1} (y1 the top, where text
// starts). REQUIRES: base, layout, pass, its text and text callback; no walk
// running.
void Markup(const MarkupStyle *base, const float *layout, MarkupPass *pass);

// The parsers read [text, end). Each returns the position after what it
// read, or null on failure (logged).
// The parameters after a tag's name; returns the position of the ">" or end.
const char16_t *ConvertParamSeries(const char16_t *text, const char16_t *end, MarkupTagParams *out);
// "(a, b, ...)" with dimensions values.
const char16_t *ConvertParamCoordinateFloat(const char16_t *text, const char16_t *end, uint32_t dimensions, float *out);
// One value; *out is 0xFFFFFFFF on failure. warn: a "," or "." right after
// decimal digits is logged (a digit separator left by text decoding).
const char16_t *ConvertParamUnsigned(const char16_t *text, const char16_t *end, uint32_t *out, uint32_t warn);

}  // namespace CtlTextMl

// A material of the image file of that name (texture flags 48, one
// texture), or null when none could be made.
HGrMaterial CtlTextMlMakeImageMaterial(const char16_t *name);

#if VD_TEST_BUILD
// Called with every known tag the walk reads, after its parameters.
using MarkupTagTrace = void (*)(uint32_t code, const MarkupTagParams *params);
void CtlTextMlSetTagTraceForTest(MarkupTagTrace trace);
// The registered bullet's material (no new handle).
HGrMaterial CtlTextMlGetBulletForTest();
#endif
