/*
 * Adapts the engine's picture popup to the dictionary interface the book scene works with, and
 * installs the function that makes one as a scene hook. Every call goes straight to the popup held
 * inside the object.
 */
#include "GameStates/PictureDictionary.h"

#include "GameStates/BookSceneHooks.h"
#include "Vireo/VisualDirectory.h"

namespace bookscene {

namespace {

class PictureDictionary : public IPictureDictionary {
public:
  void Play(const Word& word) override { m_popup.Play(&word); }
  bool IsPlaying() const override { return m_popup.IsPlaying(); }
  void Update(float dt) override { m_popup.Update(dt); }
  bool InputMsgHandler(const InputMessage& msg) override { return m_popup.InputMsgHandler(msg); }

private:
  Vireo::VisualDirectory m_popup;
};

}  // namespace

void RegisterPictureDictionary() {
  Hooks& h = hooks();
  // Calling this twice changes nothing; each creation returns a new object.
  if (!h.createPictureDictionary) h.createPictureDictionary = []() -> IPictureDictionary* { return new PictureDictionary(); };
}

}  // namespace bookscene
