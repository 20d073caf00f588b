#pragma once
// The mini-games' host while the book scene runs: page events go to the
// current spread page's script through the book engine, music and ambience
// are the engine's, cues are the sequencer's managed ones, the microphone is
// the application object's, and the scene is the current page's. The book
// scene registers it when it starts and takes it back when it goes.
#include "MiniGames/MiniGameHost.h"

class BookMiniGameHost : public IMiniGameHost {
public:
  ~BookMiniGameHost() override;

  void SendSpreadEvent(const char* name, int value) override;
  void PauseMusic() override;
  void ResumeMusic() override;
  void PauseAmbient() override;
  void ResumeAmbient() override;
  bool AnyCueHoldsAWait() override;
  void StopAllCues() override;
  std::string GetSpreadPageString() override;
  // Refused (false, traced) without an application object, for an empty
  // path, or while the microphone is already captured (a page sensor, say):
  // a second capture would end the first one's listening.
  bool StartAudioCapture(const std::string& path, unsigned limitSeconds) override;
  // Stops only a capture this host started.
  void StopAudioCapture() override;
  // False once the capture's time limit has ended it.
  bool IsAudioCaptureRunning() override;
  FlashGroupNode* GetFlashScene() override;

  // Installs this host for the mini-games / takes it back when it is the
  // registered one (a capture it still runs is stopped).
  void Register();
  void Unregister();

private:
  bool mCapturing = false;  // this host started the running capture
};
