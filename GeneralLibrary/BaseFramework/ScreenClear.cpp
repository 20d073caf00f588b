#include "GeneralLibrary/BaseFramework/ScreenClear.h"

namespace {
ScreenClearFunc gClear = nullptr;
}

void setScreenClearFunc(ScreenClearFunc func) { gClear = func; }

void frameClearScreen() {
  if (gClear) gClear();
}
