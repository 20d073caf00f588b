#pragma once
// The frame clears the screen when nothing else draws (no state, a launch in
// progress, an empty scene stack). The render layer installs its clear here;
// without one, clearing does nothing.
using ScreenClearFunc = void (*)();
void setScreenClearFunc(ScreenClearFunc func);
void frameClearScreen();
