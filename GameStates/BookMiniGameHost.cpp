/*
 * Adapts the mini-game host interface to the book engine, the cue sequencer, the ISCore page query
 * and the application object. Most calls are forwarded straight through. The microphone is
 * different: mCapturing remembers whether this host owns the running capture, and start, stop and
 * query keep that flag in step with the application. Register installs the host globally, and
 * Unregister stops its capture before clearing the slot.
 */
#include "GameStates/BookMiniGameHost.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/Platform/Orvane/EgApp.h"
#include "IStage/ISCore.h"
#include "IStage/ISSndApi.h"
#include "Vireo/WqEngine.h"

namespace {
const char kSource[] = "GameStates/BookMiniGameHost";

// The guard lives until this function returns, so the all-ones category mask covers just this one
// message.
void traceAlways(int line, const char* text) {
  TraceCategoryGuard guard(0xFFFFFFFFu);
  trace(kSource, (unsigned)line, false, false, false, "%s", text);
}
}  // namespace

using Vireo::WqEngine;

BookMiniGameHost::~BookMiniGameHost() { Unregister(); }

void BookMiniGameHost::SendSpreadEvent(const char* name, int value) {
  if (name) WqEngine::instance()->SendSpreadEvent(name, value);
}

void BookMiniGameHost::PauseMusic() { WqEngine::instance()->PauseMusic(); }
void BookMiniGameHost::ResumeMusic() { WqEngine::instance()->ResumeMusic(); }
void BookMiniGameHost::PauseAmbient() { WqEngine::instance()->PauseAmbient(); }
void BookMiniGameHost::ResumeAmbient() { WqEngine::instance()->ResumeAmbient(); }

// Any managed cue; a loop never ends, so it holds no wait.
bool BookMiniGameHost::AnyCueHoldsAWait() { return ISSnd_HoldsAWaitByTag(kISSndAllCues); }

void BookMiniGameHost::StopAllCues() { ISSnd_StopAllSequencer(); }

std::string BookMiniGameHost::GetSpreadPageString() { return ISCore_GetSpreadPageString(); }

bool BookMiniGameHost::StartAudioCapture(const std::string& path, unsigned limitSeconds) {
  EgApp* app = GetTheApp();
  if (!app) {
    traceAlways(__LINE__, "Mini-game recording: no microphone to record with");
    return false;
  }
  if (path.empty()) {
    traceAlways(__LINE__, "Mini-game recording: no file to record into");
    return false;
  }
  if (app->isAudioCaptureEnabled()) {
    traceAlways(__LINE__, "Mini-game recording: the microphone is already in use");
    return false;
  }
  // A start counts only when the call succeeds and the application then also reports the capture
  // as enabled.
  mCapturing = app->startAudioCapture(path, limitSeconds) && app->isAudioCaptureEnabled();
  if (!mCapturing) traceAlways(__LINE__, "Mini-game recording: Start Audio Capture failed!");
  return mCapturing;
}

void BookMiniGameHost::StopAudioCapture() {
  if (!mCapturing) return;
  mCapturing = false;
  if (EgApp* app = GetTheApp()) app->stopAudioCapture();
}

bool BookMiniGameHost::IsAudioCaptureRunning() {
  EgApp* app = GetTheApp();
  // Once the application reports no capture, ownership is dropped for good. A capture begun later
  // by someone else is then neither reported as this host's nor ended by StopAudioCapture.
  if (mCapturing && !(app && app->isAudioCaptureEnabled())) mCapturing = false;
  return mCapturing;
}

FlashGroupNode* BookMiniGameHost::GetFlashScene() { return WqEngine::instance()->getFlashScene(); }

void BookMiniGameHost::Register() { SetMiniGameHost(this); }

void BookMiniGameHost::Unregister() {
  if (&MiniGameHost() != this) return;
  StopAudioCapture();
  SetMiniGameHost(nullptr);
}
