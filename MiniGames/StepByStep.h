#pragma once
// The script-driven step-by-step game ("StepByStep2"): the page's mini-game
// script plays the game on the page's own nodes; this class only runs the
// "CountDown" node (a text counting seconds down, or an animation whose end
// tells the script to offer a restart) and forwards a restart to the script.
#include "MiniGames/MiniGameBase.h"
#include "MiniGames/SceneLinks.h"

class FlashAnimatedElement;
class FlashGroupNode;
class TextNode;

namespace sbs {

class StepByStep : public IMiniGameBase {
public:
  // scene: the page's scene root node (a FlashGroupNode), kept, not owned.
  StepByStep(const ParamMap& params, void* scene);

  int enter() override;
  int exit() override;
  int update(float dt) override;
  bool isMiniGameOver() override { return mGameOver; }
  // "RestartMiniGame" to the script; the countdown animation back at its
  // start, stopped, so its next end is announced again.
  void Restart() override;
  // Draws nothing: the page draws the scene.
  virtual int render() { return 0; }

  TextNode* countdownText() const { return mCountdown.node(); }
  FlashAnimatedElement* countdownAnimation() const { return mCountdownAnim; }
  float secondsLeft() const { return mCountdown.seconds(); }

private:
  bool mGameOver = false;
  FlashGroupNode* mScene;
  minigame::CountdownText mCountdown;
  FlashAnimatedElement* mCountdownAnim = nullptr;
  // 0 until the stopped animation has been announced, then -1.
  int mRestartAnnounced = 0;
};

}  // namespace sbs
