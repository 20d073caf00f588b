/*
 * Keeps the current clear function in one global and calls it on request.
 */
#include "GeneralLibrary/BaseFramework/ScreenClear.h"

#include "GERender/RenderHeader.h"

namespace {
ScreenClearFunc gClear = RH_ClearScreen;
}

void setScreenClearFunc(ScreenClearFunc func) { gClear = func ? func : RH_ClearScreen; }

void frameClearScreen() { gClear(); }
