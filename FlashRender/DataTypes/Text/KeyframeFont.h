#pragma once
// The font settings of a text keyframe, shared by the text layer and the
// book's story text.
#include "GERender/FTFont.h"

// 72 dots per inch, antialiased, pre-rendered, plain; the keyframe's point
// size and spacings truncated to whole numbers and held to what content may
// ask of the font engine (a keyframe filled in by code, or a damaged one,
// included).
FTFGenConfig KeyframeFontSettings(float size, float lineSpace, float charSpace);
