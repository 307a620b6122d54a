// The progress bar's vertical bars, for the procs stacked over it that draw
// the bar their own way: a bar taller than wide is built lying down in the
// turned rectangle, and every model built there is turned back.
//
// Thread rules: the UI thread only.
#pragma once

#include "Engine/Gr/GrModel.h"

// Turns the rectangle {left, bottom, right, top} of a bar taller than wide
// a quarter turn clockwise and answers true; leaves any other as it is.
bool CtlProgressTurnRect(float rect[4]);
// Turns a model built in the turned rectangle back upright.
void CtlProgressTurnBack(HGrModel model);
