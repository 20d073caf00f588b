/*
 * Carries the title through its life on the device: the constructor installs hooks for the lower
 * layers, Enter moves into the title folder and starts the game manager, Update runs one frame,
 * and Exit takes everything down. presentFrame, pushAppHook and kernelClock are plain functions
 * that reach the object through gApp. mStarted gates the frames and the manager's suspend and
 * resume calls, and is false when the folder or the manager could not be started. Audio capture is
 * tracked by a handle and a deadline that Update, Suspend, Resume and Exit share.
 */
#include "GeneralLibrary/Platform/Orvane/EgApp.h"

#include "GEBase/Assert.h"
#include "GEBase/File.h"
#include "GEBase/Profiler.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "deviceplatform/Door.h"
#include "GERender/GLPort.h"
#include "GeneralLibrary/BaseFramework/AppGameManager.h"
#include "GeneralLibrary/InputSystem/DeviceListeners.h"
#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"
#include "deviceplatform/AppManager.h"
#include "deviceplatform/CameraHub.h"
#include "deviceplatform/Events.h"
#include "deviceplatform/Kernel.h"
#include "deviceplatform/Qrm.h"
#include "deviceplatform/SystemData.h"
#include "deviceplatform/TesselOpenGLConfig.h"

#include <GLES/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>


namespace {

const char kSource[] = "Platform/Orvane/EgApp";
EgApp* gApp = nullptr;
TitleExitReasonFunc gTitleExitReason = nullptr;

void traceFailure(int line, const char* text) {
  TraceCategoryGuard guard(0xFFFFFFFFu);
  trace(kSource, (unsigned)line, false, false, false, "%s", text);
}

// Seams of the lower layers that reach the application object.
void presentFrame() {
  if (gApp) gApp->swapBuffers();
}
bool pushAppHook(const char* path) {
  if (!gApp) return false;
  gApp->pushApp(path);
  return true;
}
// Microseconds from the application's kernel hub. Before Enter makes that hub and after Exit
// deletes it, a temporary one answers instead.
std::uint64_t kernelClock() {
  Orvane::Tessel::CKernelHub* k = gApp ? gApp->GetKernel() : nullptr;
  if (k) return k->GetElapsedTimeAsUSecs();
  Orvane::Tessel::CKernelHub fallback;
  return fallback.GetElapsedTimeAsUSecs();
}
void powerLow() { AppGameManager::instance().PowerLow(); }

template <class T>
void deleteAndClear(T*& p) {
  delete p;
  p = nullptr;
}

}  // namespace

void appSetTitleExitReasonHandler(TitleExitReasonFunc f) { gTitleExitReason = f; }
TitleExitReasonFunc appGetTitleExitReasonHandler() { return gTitleExitReason; }

EgApp* GetTheApp() { return gApp; }

// gApp is set before the title's start hook runs, so GetTheApp already returns this object inside
// it. The screen size is written after the hook and replaces whatever the hook put there.
EgApp::EgApp(void*) {
  gApp = this;
  mSystem = new Qrm::CSystem();
  // The title's appInitHook, as its CreateApp registered it.
  if (AppInitFunc init = appGetInitHook()) init();
  GScreenWidth = 480;
  GScreenHeight = 272;
  GLPort::SetPresentHook(presentFrame);
  sys::setPushAppHook(pushAppHook);
  CProfileManager::setClock(kernelClock);
  setAudioCaptureDevice(this);
  setPowerLowHandler(powerLow);
}

// The audio device slot is cleared only if it still names this object, so a later registration
// survives. Hubs, listeners and the OpenGL configuration are not freed here; Exit does that and
// has to run first.
EgApp::~EgApp() {
  if (getAudioCaptureDevice() == this) setAudioCaptureDevice(nullptr);
  GLPort::SetPresentHook(nullptr);
  sys::setPushAppHook(nullptr);
  CProfileManager::setClock(nullptr);
  setPowerLowHandler(nullptr);
  gApp = nullptr;
  delete mSystem;
  mSystem = nullptr;
}

void EgApp::Enter() {
  sys::startGlobalTimer();
  sys::updateGlobalTimer();
  const char* bar = "==================================================================";
  std::printf("%s\n%s\n======================Enter Book App==============================\n%s\n%s\n", bar, bar, bar,
              bar);
  std::uint32_t t = sys::getTimeMS();
  // A title folder that cannot be entered or held: the title does not start
  // (the application manager is asked to end it, and says so).
  if (!PushWorkingPath()) {
    mStarted = false;
    popApp();
    return;
  }
  mOpenGLConfig = new Orvane::Tessel::TesselOpenGLConfig(4, 12);
  if (!mOpenGLConfig->IsValid()) {
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace(kSource, __LINE__, false, false, false, "no OpenGL display: %s", mOpenGLConfig->Error().c_str());
  }
  glClearColor(0, 0, 0, 1);
  glEnable(GL_ALPHA_TEST);
  // Fragments with an alpha of 0.01 or less are dropped: in 8-bit terms 2/255 (about 0.008) fails
  // and 3/255 (about 0.012) passes.
  glAlphaFunc(GL_GREATER, 0.01f);
  std::printf("[EgApp::Enter] index:%d, deltaTime:%d\n", 1, (int)(sys::getTimeMS() - t));
  t = sys::getTimeMS();
  mKernel = new Orvane::Tessel::CKernelHub();
  AppGameManager::instance().Initialize();
  mStarted = AppGameManager::instance().IsStarted();
  // A title that could not start asks the application manager to end it; until
  // then its frames and suspensions do nothing.
  if (!mStarted) popApp();
  std::printf("[EgApp::Enter] index:%d, deltaTime:%d\n", 4, (int)(sys::getTimeMS() - t));
}

void EgApp::Update() {
  if (!mStarted) return;
  expireCapture();
  sys::updateGlobalTimer();
  float dt = sys::getElapsedTime();
  // A frame with practically no elapsed time is skipped whole: no update, no render and no buffer
  // swap.
  if (dt <= 0.000001f) return;
  AppGameManager& manager = AppGameManager::instance();
  manager.Update(dt);
  manager.Render();
  GLPort::tglSwapBuffers();
}

// Takes the listeners off their hubs but keeps the objects, so Resume can register the same ones
// again. The null checks let it run when initDevice never did.
void EgApp::unregisterListeners() {
  if (mPowerHub && mPowerListener) mPowerHub->UnregisterEventListener(mPowerListener);
  if (mButtonHub && mBtnListener) mButtonHub->UnregisterEventListener(mBtnListener);
  if (mAccelerometerHub && mAccelerometerListener) mAccelerometerHub->UnregisterEventListener(mAccelerometerListener);
}

// Registers the listeners in the device's order; false after the first failure.
bool EgApp::registerListeners() {
  if (mPowerHub && mPowerListener && mPowerHub->RegisterEventListener(mPowerListener) != 0) {
    traceFailure(__LINE__, "FAILURE to load event manager!\n");
    return false;
  }
  if (mButtonHub && mBtnListener && mButtonHub->RegisterEventListener(mBtnListener) != 0) {
    traceFailure(__LINE__, "FAILURE to load button server!\n");
    return false;
  }
  if (mAccelerometerHub && mAccelerometerListener && mAccelerometerHub->IsAccelerometerPresent()) {
    if (mAccelerometerHub->RegisterEventListener(mAccelerometerListener) != 0) {
      std::printf("FAILURE to load Acclerometer!");
      return false;
    }
  }
  return true;
}

void EgApp::Suspend() {
  std::printf("Enter suspend\r");
  sys::stopGlobalTimer();
  // The manager is suspended before the working folder goes back, so whatever SuspendApp does
  // still runs inside the title folder.
  if (mStarted) AppGameManager::instance().SuspendApp();
  PopWorkingPath();
  unregisterListeners();
  // The handle stays set: it tells Resume that a capture was running. The
  // platform closes the recording file here, so what was recorded is kept.
  if (mMicPhoneHandle && mCamera) mCamera->StopAudioCapture(mMicPhoneHandle);
}

void EgApp::Resume() {
  sys::startGlobalTimer();
  std::printf("Enter resume\r");
  if (!PushWorkingPath()) {
    mStarted = false;
    popApp();
    return;
  }
  if (!registerListeners()) return;
  if (mStarted) AppGameManager::instance().ResumeApp();
  if (mMicPhoneHandle) {
    // A capture that ran before the suspension listens again, without a file:
    // the recording made before it stays as it was written.
    mMicPhoneHandle = 0;
    mCaptureDeadlineUs = 0;
    // The handle is zeroed first because startCapture refuses to start over a nonzero one. The
    // limit of 0 gives the new capture no deadline.
    startAudioCapture();
  }
}

void EgApp::Exit() {
  std::uint8_t exitState = (std::uint8_t)CAppManager::Instance()->GetExitState();
  // The state is cut to its low byte; 1 to 6 report reason 3, while 0 and anything from 7 up
  // report 0.
  if (gTitleExitReason) gTitleExitReason(exitState >= 1 && exitState <= 6 ? 3 : 0);
  // Listeners come off the hubs before either side is deleted below, so no hub is left to call a
  // freed listener.
  unregisterListeners();
  if (mMicPhoneHandle) {
    if (mCamera) mCamera->StopAudioCapture(mMicPhoneHandle);
    mMicPhoneHandle = 0;
    mCaptureDeadlineUs = 0;
    std::printf("EgApp::stopAudioCapture\n");
  }
  {
    Orvane::Tessel::CAudioHub audio;
    audio.StopAllAudio();
    // The manager goes before the kernel hub, the device hubs and the OpenGL configuration, so
    // these still exist during its teardown.
    Singleton<AppGameManager, Tag_Singleton_Manual>::destroy();
    mStarted = false;
    CAppManager::Instance()->EnableInactivity(true);
    deleteAndClear(mPowerListener);
    deleteAndClear(mBtnListener);
    deleteAndClear(mAccelerometerListener);
    deleteAndClear(mMicPhoneListener);
    deleteAndClear(mKernel);
    deleteAndClear(mPowerHub);
    deleteAndClear(mEventHub);
    deleteAndClear(mButtonHub);
    deleteAndClear(mAccelerometerHub);
    deleteAndClear(mOpenGLConfig);
    deleteAndClear(mCamera);
  }
  PopWorkingPath();
}

// The hubs and listeners are made before registerListeners runs, because it silently skips a pair
// with a null member. The accelerometer goes to the input manager only when registration succeeded
// and the device has one.
void EgApp::initDevice() {
  mPowerHub = new Orvane::Tessel::CPowerHub();
  mEventHub = new Orvane::Tessel::CEventHub();
  mButtonHub = new Orvane::Tessel::CButtonHub();
  mCamera = new Orvane::Tessel::CCameraHub();
  mPowerListener = new MyPowerListener(kPowerHandledTypes, 1);
  mBtnListener = new MyBtnEventListener(kMyHandledTypes, 2);
  mAccelerometerListener = new MyAccelerometerListener(kMyAccelerometerTypes, 1);
  mAccelerometerHub = new Orvane::Tessel::CAccelerometerHub();
  mMicPhoneListener = new MicPhoneListener(kMicPhonetypes, 1);
  if (!registerListeners()) return;
  if (mAccelerometerHub->IsAccelerometerPresent()) InputManager::instance().accelerometer().init(mAccelerometerHub);
}

bool EgApp::PushWorkingPath() {
  // The working folder, however long its path.
  char* here = ::getcwd(nullptr, 0);
  // getcwd with a null buffer allocates the string itself, hence the free. An empty mWorkingPath
  // means there is no folder to go back to, and PopWorkingPath then does nothing.
  mWorkingPath = here ? here : "";
  std::free(here);
  std::printf("current path is %s\r\n", mWorkingPath.c_str());
  const std::string title = CSystemData::Instance()->GetCurrentTitlePath().raw();
  if (::chdir(title.c_str()) != 0) {
    const int error = errno;
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace(kSource, __LINE__, false, false, false, "the title folder %s cannot be entered: %s", title.c_str(),
          std::strerror(error));
    mWorkingPath.clear();
    return false;
  }
  char* entered = ::getcwd(nullptr, 0);
  const std::string folder = entered ? entered : title;
  std::free(entered);
  // Held from here until the title ends: every file the title names is
  // opened beneath it.
  mHeldBefore = host::door::heldTitleFolder();
  if (!host::door::holdTitleFolder(folder.c_str())) {
    const int error = errno;
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace(kSource, __LINE__, false, false, false, "the title folder %s cannot be held: %s", folder.c_str(),
          std::strerror(error));
    // The folder change has already happened, so a failed hold is undone by returning to the old
    // folder; clearing mWorkingPath then keeps PopWorkingPath from restoring it a second time.
    if (!mWorkingPath.empty() && ::chdir(mWorkingPath.c_str()) != 0)
      std::printf("cannot go back to %s: %s\r\n", mWorkingPath.c_str(), std::strerror(errno));
    mWorkingPath.clear();
    return false;
  }
  std::printf("set current path to %s\r\n", folder.c_str());
  File::setRootPath(title.c_str());
  return true;
}

void EgApp::PopWorkingPath() {
  if (mWorkingPath.empty()) return;
  host::door::holdTitleFolder(mHeldBefore.c_str());
  if (::chdir(mWorkingPath.c_str()) != 0)
    std::printf("cannot resume path %s: %s\r\n", mWorkingPath.c_str(), std::strerror(errno));
  else
    std::printf("resume path to %s \r\n", mWorkingPath.c_str());
}

void EgApp::swapBuffers() {
  if (mOpenGLConfig) mOpenGLConfig->SwapBuffers();
}

void EgApp::EnableOpenGL() {
  Orvane::Tessel::CDisplayHub display;
  display.EnableOpenGL(mOpenGLConfig ? mOpenGLConfig->GetDisplayHandle() : nullptr);
}

void EgApp::DisableOpenGL() {
  Orvane::Tessel::CDisplayHub display;
  display.DisableOpenGL();
}

// A null path becomes an empty string, since a ustring cannot be built from a null pointer.
void EgApp::pushApp(const char* path) { CAppManager::Instance()->PushApp(Glib::ustring(path ? path : ""), nullptr); }

void EgApp::popApp() { CAppManager::Instance()->PopApp(); }

// Shared by both startAudioCapture overloads. One capture runs at a time: a second start returns
// false, as does a start before initDevice has made the camera hub.
bool EgApp::startCapture(const std::string& path, unsigned int limitSeconds) {
#ifndef NDEBUG
  GE_ASSERT_MSG(mMicPhoneHandle == 0, "mMicPhoneHandle == 0", kSource, __LINE__);
  GE_ASSERT_MSG(mMicPhoneListener != nullptr, "mMicPhoneListener != 0", kSource, __LINE__);
#endif
  if (mMicPhoneHandle != 0 || !mCamera) return false;
  // The camera counts its limit in milliseconds; it caps what it writes, and
  // expireCapture ends the capture itself once the limit has passed.
  const std::uint32_t limitMs = limitSeconds > 4000000u ? 4000000000u : limitSeconds * 1000u;
  mMicPhoneHandle = mCamera->StartAudioCapture(path, mMicPhoneListener, limitMs, 0);
  // Seconds above 4000000 were capped so the product fits 32 bits; 4294968 would otherwise wrap to
  // 704 ms. A limit of 10 gives 10000 ms and a deadline 10000000 microseconds ahead, worked out in
  // 64 bits. A limit or handle of 0 leaves the deadline at 0, which expireCapture reads as none.
  mCaptureDeadlineUs = limitMs && mMicPhoneHandle ? kernelClock() + (std::uint64_t)limitMs * 1000u : 0;
  std::printf("EgApp::startAudioCapture\n");
  return true;
}

// The deadline is polled: Update checks it each frame of a started title and isAudioCaptureEnabled
// checks it before answering, so a capture ends at the first check at or after its deadline.
void EgApp::expireCapture() {
  if (!mMicPhoneHandle || !mCaptureDeadlineUs || kernelClock() < mCaptureDeadlineUs) return;
  stopAudioCapture();
}

bool EgApp::startAudioCapture() { return startCapture(std::string(), 0); }

bool EgApp::startAudioCapture(const std::string& path, unsigned int limitSeconds) {
  return startCapture(path, limitSeconds);
}

// False when no capture is running. Zeroing the handle is what lets startCapture accept a new one.
bool EgApp::stopAudioCapture() {
  if (!mMicPhoneHandle) return false;
  if (mCamera) mCamera->StopAudioCapture(mMicPhoneHandle);
  mMicPhoneHandle = 0;
  mCaptureDeadlineUs = 0;
  std::printf("EgApp::stopAudioCapture\n");
  return true;
}

bool EgApp::isAudioCaptureEnabled() {
  expireCapture();
  return mMicPhoneHandle != 0;
}

bool EgApp::setMicrophoneParam(int param, int value) {
  if (!mCamera) return false;
  return mCamera->SetMicrophoneParam(param, value) != 0;
}

// True says only that a camera hub exists; on false, value is left untouched.
bool EgApp::getMicrophoneParam(int param, int& value) {
  if (!mCamera) return false;
  value = mCamera->GetMicrophoneParam(param);
  return true;
}
