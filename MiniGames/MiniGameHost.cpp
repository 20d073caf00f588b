#include "MiniGames/MiniGameHost.h"

namespace {

class SilentHost : public IMiniGameHost {
public:
  void SendSpreadEvent(const char*, int) override {}
  void PauseMusic() override {}
  void ResumeMusic() override {}
  void PauseAmbient() override {}
  void ResumeAmbient() override {}
  bool IsAnyCuePlaying() override { return false; }
  void StopAllCues() override {}
  std::string GetSpreadPageString() override { return ""; }
  bool StartAudioCapture(const std::string&, unsigned) override { return false; }
  void StopAudioCapture() override {}
  bool IsAudioCaptureRunning() override { return false; }
  FlashGroupNode* GetFlashScene() override { return nullptr; }
};

SilentHost gSilentHost;
IMiniGameHost* gHost = nullptr;

}  // namespace

IMiniGameHost& MiniGameHost() { return gHost ? *gHost : gSilentHost; }

void SetMiniGameHost(IMiniGameHost* host) { gHost = host; }
