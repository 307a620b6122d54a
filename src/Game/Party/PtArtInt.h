// The party buttons' shared art: a class-wide image list over one image of
// the game archive, made when the class's first frame is created (class
// message 5) and released with its last (message 6).
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrApi.h"

// Cells of a grid over one archive image; format, texture operation and
// stage flags as the image list takes them.
struct PtArtDef {
    FrCellSize cell, image;
    uint32_t cells;
    uint32_t file;
    uint32_t format, textureOp, stageFlags;
};
// The hover highlight every party button draws over its face.
inline constexpr PtArtDef kPtArtHover{{32, 32}, {32, 32}, 1, 152636, 21, 14, 0x100000};

struct PtArt {
    HFrameImageList list = nullptr;
    // A list made twice keeps the new one: a frame system started again
    // announces the class anew.
    void Open(const PtArtDef &art, const char *owner) {
        if (list) {
            LogPrintf(2, "%s: its art was made twice; made anew", owner);
            Close();
        }
        list = FrImgListCreateGrid(art.format, art.textureOp, art.stageFlags, &art.cell, &art.image,
                                   FileIdName(art.file).name, art.cells);
    }
    void Close() {
        if (list)
            HandleClose(HandleOf(list));
        list = nullptr;
    }
};
