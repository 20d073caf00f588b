#pragma once
// The book is built in folders that may only reach the ones below them, so
// where a lower folder needs a higher one it offers a hook. The title fills
// all of those hooks here, in one place: the book scene's spread HUD, its UI
// and touch-hint steps and its video, the reward popups the engine asks for,
// the story-text services and the touch-hint record the HUD uses, the idle
// animation switch of the spread elements, and the usage log's exit reason.
namespace bookscene {

// Registers everything above; the book application's init hook calls it.
// Calling it again registers the same things again.
void WireTitle();

}  // namespace bookscene
