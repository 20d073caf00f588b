/*
 * Runs the page's countdown: enter prefers a text node and falls back to an animation of the same
 * name, and update ticks the text or reports the animation's end.
 */
#include "MiniGames/StepByStep.h"

namespace sbs {

StepByStep::StepByStep(const ParamMap& params, void* scene)
    : IMiniGameBase(params), mScene(static_cast<FlashGroupNode*>(scene)) {}

int StepByStep::enter() {
  if (!mScene) return 0;
  if (!mCountdown.attach(mScene)) {
    mCountdownAnim = minigame::findAnim(mScene, "CountDown", false);
    if (mCountdownAnim) mCountdownAnim->PlayAnimation(FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
  }
  return 0;
}

int StepByStep::update(float dt) {
  mCountdown.tick(dt);
  if (mCountdownAnim) {
    if (mCountdownAnim->IsPlaying()) {
      mRestartAnnounced = 0;
    } else if (mRestartAnnounced == 0) {
      minigame::sendSpreadEvent("Show_Restart_Btn", 0);
      // Leaving 0 keeps later updates from sending the event again until the animation plays or
      // Restart sets 0.
      --mRestartAnnounced;
    }
  }
  return 0;
}

void StepByStep::Restart() {
  minigame::sendSpreadEvent("RestartMiniGame", 0);
  if (mCountdownAnim) mCountdownAnim->PlayAnimation(FLASH_SINGLE_FRAME, FLASH_CHILD_STOP_AT_END);
  mRestartAnnounced = 0;
}

int StepByStep::exit() {
  mGameOver = true;
  return 0;
}

}  // namespace sbs
