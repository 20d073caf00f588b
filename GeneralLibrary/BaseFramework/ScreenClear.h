#pragma once
// The frame clears the screen when nothing else draws (no state, a launch in
// progress, an empty scene stack): the render layer's clear, unless a test
// installs its own.
using ScreenClearFunc = void (*)();
void setScreenClearFunc(ScreenClearFunc func);  // null restores the render layer's clear
void frameClearScreen();
