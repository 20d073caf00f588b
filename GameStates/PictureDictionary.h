#pragma once
// Hands the book scene its picture-dictionary popup: sets the scene hook
// that makes one, unless the title already set its own.
namespace bookscene {
void RegisterPictureDictionary();
}
