/*
 * Holds the registered HUD pointer, null until one is set.
 */
#include "Vireo/BookSceneLinks.h"

namespace Vireo {

namespace {
IBookUI* gBookUI = nullptr;
}

void SetBookUI(IBookUI* ui) { gBookUI = ui; }
IBookUI* BookUI() { return gBookUI; }

}  // namespace Vireo
