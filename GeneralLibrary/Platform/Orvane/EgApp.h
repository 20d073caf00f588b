#pragma once
// The title's application object: what the device's application manager
// drives. It owns the device services and listeners, keeps the working
// directory, presents finished frames and owns the microphone capture; all
// game work goes to the game manager.
#include "GERender/RenderHeader.h"  // GScreenWidth, GScreenHeight
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "deviceplatform/AppInterface.h"

#include <cstdint>
#include <string>

namespace Orvane {
namespace Tessel {
class CCameraHub;
class TesselOpenGLConfig;
class CKernelHub;
class CEventHub;
class CPowerHub;
class CButtonHub;
class CAccelerometerHub;
}  // namespace Tessel
}  // namespace Orvane
namespace Qrm {
class CSystem;
}
class MyPowerListener;
class MyBtnEventListener;
class MyAccelerometerListener;
class MicPhoneListener;

class EgApp : public CAppInterface, public IAudioCaptureDevice {
public:
  explicit EgApp(void* arg);
  ~EgApp() override;

  void Enter() override;
  void Update() override;
  void Exit() override;
  void Suspend() override;
  void Resume() override;

  void initDevice();
  // Enters the title folder and holds it; false, with a line naming it, when
  // it can be neither entered nor held.
  bool PushWorkingPath();
  void PopWorkingPath();
  void swapBuffers();
  void EnableOpenGL();
  void DisableOpenGL();
  void pushApp(const char* path);
  void popApp();

  bool startAudioCapture() override;
  // Capture into a WAV file for at most `limitSeconds` (0: no limit); once
  // the limit has passed the capture ends and isAudioCaptureEnabled is false.
  bool startAudioCapture(const std::string& path, unsigned int limitSeconds);
  bool stopAudioCapture() override;
  bool isAudioCaptureEnabled() override;
  bool setMicrophoneParam(int param, int value) override;
  bool getMicrophoneParam(int param, int& value) override;

  Orvane::Tessel::CKernelHub* GetKernel() const { return mKernel; }
  Orvane::Tessel::TesselOpenGLConfig* GetOpenGLConfig() const { return mOpenGLConfig; }

private:
  bool startCapture(const std::string& path, unsigned int limitSeconds);
  // Ends a capture whose time limit has passed.
  void expireCapture();
  void unregisterListeners();
  bool registerListeners();

  Orvane::Tessel::CCameraHub* mCamera = nullptr;
  Orvane::Tessel::TesselOpenGLConfig* mOpenGLConfig = nullptr;
  Orvane::Tessel::CKernelHub* mKernel = nullptr;
  Orvane::Tessel::CEventHub* mEventHub = nullptr;
  Orvane::Tessel::CPowerHub* mPowerHub = nullptr;
  Orvane::Tessel::CButtonHub* mButtonHub = nullptr;
  Orvane::Tessel::CAccelerometerHub* mAccelerometerHub = nullptr;
  MyPowerListener* mPowerListener = nullptr;
  MyBtnEventListener* mBtnListener = nullptr;
  MyAccelerometerListener* mAccelerometerListener = nullptr;
  MicPhoneListener* mMicPhoneListener = nullptr;
  std::uint32_t mMicPhoneHandle = 0;
  std::uint64_t mCaptureDeadlineUs = 0;  // 0: the capture has no time limit
  bool mStarted = false;  // the game manager started in Enter
  Qrm::CSystem* mSystem = nullptr;
  std::string mWorkingPath;
  std::string mHeldBefore;  // the folder held as the title's before the title's own
};

EgApp* GetTheApp();
