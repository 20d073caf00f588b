#pragma once
// What a mini-game needs of the book engine and the page hosting it. The
// book engine registers its implementation when it starts; until then (and
// in tools) the games run against a host that sends no events, plays no
// cues, names no page, records nothing and has no scene.
#include <string>

class FlashGroupNode;

class IMiniGameHost {
public:
  virtual ~IMiniGameHost() = default;

  // "OnEvent"(name, value) of the current spread page's script.
  virtual void SendSpreadEvent(const char* name, int value) = 0;
  virtual void PauseMusic() = 0;
  virtual void ResumeMusic() = 0;
  virtual void PauseAmbient() = 0;
  virtual void ResumeAmbient() = 0;
  // Whether any cue of the sequencer plays that ends by itself (a loop does
  // not): what a game waits for before it records or plays.
  virtual bool AnyCueHoldsAWait() = 0;
  // Stops every managed cue.
  virtual void StopAllCues() = 0;
  // The current spread and page as the stage context names them in file names.
  virtual std::string GetSpreadPageString() = 0;
  // Microphone capture into a WAV file, stopping by itself after limitSeconds.
  virtual bool StartAudioCapture(const std::string& path, unsigned limitSeconds) = 0;
  virtual void StopAudioCapture() = 0;
  virtual bool IsAudioCaptureRunning() = 0;
  // The root node of the book's current scene; null when none is loaded.
  virtual FlashGroupNode* GetFlashScene() = 0;
};

// Sends nothing, plays no cues, names no page, records nothing, has no
// scene; a base for hosts that provide only part of this.
class SilentMiniGameHost : public IMiniGameHost {
public:
  void SendSpreadEvent(const char*, int) override {}
  void PauseMusic() override {}
  void ResumeMusic() override {}
  void PauseAmbient() override {}
  void ResumeAmbient() override {}
  bool AnyCueHoldsAWait() override { return false; }
  void StopAllCues() override {}
  std::string GetSpreadPageString() override { return ""; }
  bool StartAudioCapture(const std::string&, unsigned) override { return false; }
  void StopAudioCapture() override {}
  bool IsAudioCaptureRunning() override { return false; }
  FlashGroupNode* GetFlashScene() override { return nullptr; }
};

// The registered host, or the silent one; never null.
IMiniGameHost& MiniGameHost();
// Null goes back to the silent host. The host must outlive its registration.
void SetMiniGameHost(IMiniGameHost* host);
