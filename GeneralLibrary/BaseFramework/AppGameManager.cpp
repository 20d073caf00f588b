/*
 * Runs the engine from start-up to teardown around the base manager's state machine. Start-up
 * finds the title's folder, loads its configuration, then brings up rendering, reflection, input
 * and messages before the title's enter callback. Each frame then updates counters, the current
 * state, messages and the title, and draws debug overlays over the finished picture. The started
 * flag links both ends: teardown does nothing unless start-up set it, and a start-up that fails on
 * its configuration undoes its work and clears it.
 */
#include "GeneralLibrary/BaseFramework/AppGameManager.h"

#include "GEBase/Assert.h"
#include "GEBase/Log.h"
#include "GEBase/Math/FloatHack.h"
#include "GEBase/Math/tMath.h"
#include "GEBase/Profiler.h"
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GERender/FTFont.h"
#include "GERender/ImageDataCache.h"
#include "GERender/RenderHeader.h"
#include "GeneralLibrary/BaseFramework/AppName.h"
#include "GeneralLibrary/BaseFramework/IGameState.h"
#include "GeneralLibrary/BaseFramework/SharedString.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "GeneralLibrary/MessageService/AppMsg.h"
#include "GeneralLibrary/MessageService/MessageService.h"
#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>

const char* GFile = "Data/AppName.txt";
const char* COMMON_LOG = "CommonLog";
bool GMicrophoneDebugEnabled = false;
std::int32_t GMicrophoneDebugItem = -1;
float GMicrophoneDebugItemTuningSpeed[4] = {0, 0, 0, 0};

namespace {

const char* const kMicParamNames[4] = {"MicrophoneThreshold", "MicrophoneDuration", "MicrophoneClipCount",
                                       "MicrophoneRateAdjust"};
const char* const kCounterNames[4] = {"draw call", "tex swap", "trangles", "screen pixels"};

// Index of a counter's value in the statistics block.
enum StatGroup { kAccum = 0, kLast = 4, kMax = 8, kTotal = 12, kOverall = 16 };

// Prints the time since the previous step and moves `since` forward, so each line measures one
// step only. The unsigned subtraction stays right when the millisecond counter wraps between two
// steps.
void stepLine(int index, std::uint32_t& since) {
  std::uint32_t now = sys::getTimeMS();
  std::printf("[AppGameManager::Initialize] index:%d, nDeltaTime:%d\n", index, (int)(now - since));
  since = now;
}

void drawLine(_FTFont* font, const char* utf8, int y, FTVector4* colours) {
  std::wstring text;
  FTF_UFT8ToUnicode(utf8, text);
  FTF_DrawText(font, text.c_str(), 0, y, colours, 0, 0, 0x120, nullptr);
}

// Whether any node of the chain from `node` on, or below it, holds a property.
bool holdsAProperty(const ConfigTreeNode* node) {
  // Siblings are walked by the loop and children by recursion, so the call depth follows the depth
  // of the tree and not its width. A null node gives false.
  for (; node; node = node->nextSibling)
    if (!node->properties.empty() || holdsAProperty(node->firstChild)) return true;
  return false;
}

// A configuration that did not read whole is started from with the nodes read
// before the damage, unless they set nothing (an empty file, a cut in the
// first node) or lack what the title needs to start; `why` then says the
// latter, after the damage.
bool configurationUsable(std::string& why) {
  // Cleared first, so a refusal because nothing was set leaves `why` empty and the message shows
  // the damage alone.
  why.clear();
  if (gConfigFile.damage().empty()) return true;
  if (!holdsAProperty(gConfigFile.getRoot())) return false;
  DamagedConfigCheckFunc check = appGetDamagedConfigCheck();
  std::string missing;
  // Without a registered check, one property anywhere in the tree is enough to start from.
  if (!check || check(missing)) return true;
  why = "; what was read before it " + missing;
  return false;
}

}  // namespace

AppGameManager* appGet() { return &AppGameManager::instance(); }

AppGameManager::AppGameManager() { CProfileManager::reset(200); }

// Harmless after an explicit Destroy, which has cleared the started flag by then.
AppGameManager::~AppGameManager() { Destroy(); }

void AppGameManager::Initialize() {
  std::uint32_t since = sys::getTimeMS();
  m_AppName = readAppName(GFile);
  if (m_AppName.empty()) {
    // Damaged content, not a programming error: the title says why it cannot
    // start and the application object ends it.
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace("BaseFramework/AppGameManager", __LINE__, false, false, true,
          "the title cannot start: its folder has no application name in %s", GFile);
    return;
  }
  if (!namesDataFolder(m_AppName)) {
    // The name comes from a damaged file, so the message shows at most 64 characters of it, with
    // unprintable ones as '?'.
    std::string shown = m_AppName.substr(0, kMaxAppName);
    for (char& c : shown)
      if (!std::isprint((unsigned char)c)) c = '?';
    // GetAppName then reports no name, as it does when the file holds none.
    m_AppName.clear();
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace("BaseFramework/AppGameManager", __LINE__, false, false, true,
          "the title cannot start: %s is damaged (\"%s\" names no folder in Data/)", GFile, shown.c_str());
    return;
  }
  // From here on Destroy has something to tear down; the two returns above leave the flag false.
  mStarted = true;
  if (appRender) appRender();
  RegisterMessageDaemon<AppMsg>(32, 50);
  stepLine(1, since);

  tMath::generateFixedTrigonometricFunctionTable();
  tMath::generateFloatTrigonometricFunctionTable();
  stepLine(2, since);

  tMath::iRandomSeed((unsigned)sys::getTime());
  gConfigFile.load(("Data/" + m_AppName + "/config").c_str());
  stepLine(3, since);
  std::string unusable;
  if (!configurationUsable(unusable)) {
    // A damaged configuration that left the book nothing to start from: the
    // title says which file and stops, and what was begun is undone.
    const std::string damage = gConfigFile.damage();
    gConfigFile.unload();
    // The AppMsg daemon was registered before the configuration was read, so it has to go here:
    // with the flag cleared below, Destroy will not remove it.
    releasePublishers();
    mStarted = false;
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace("BaseFramework/AppGameManager", __LINE__, false, false, true,
          "the title cannot start: its configuration is damaged (%s)%s", damage.c_str(), unusable.c_str());
    return;
  }

  LogManager::instance().writeLog(COMMON_LOG, "AppGameManager::Initialize");
  gConfigFile.setCurrentPath("Debug");
  bool flag = false;
  if (gConfigFile.getProperty_Bool("ImageCacheEnable", flag)) Imgc_SetEnable(flag);
  unsigned int megabytes = 0;
  // The limit is kept within 1 to 10 MB: 0 becomes 1, and 64 becomes 10, which is 10485760 bytes.
  // Without the property no limit is set here.
  if (gConfigFile.getProperty_UInt("ImageCacheMaxSizeMB", megabytes)) {
    if (megabytes == 0) megabytes = 1;
    if (megabytes > 10) megabytes = 10;
    Imgc_SetMaxMemory(megabytes * 1048576u);
  }
  bool micDebug = false;
  gConfigFile.getProperty_Bool("EnableMicrophoneDebug", micDebug);
  GMicrophoneDebugEnabled = micDebug;
  stepLine(4, since);

  RH_InitRenderSystem();
  crim::cmInit();
  stepLine(5, since);

  rflx::initialize();
  stepLine(6, since);

  InputManager::instance();
  InitializeMessageService();
  // The current path is state of the shared configuration object, so it is selected again and the
  // reads below do not depend on where the calls in between left it.
  gConfigFile.setCurrentPath("Debug");
  bool showFps = false, showStat = false;
  gConfigFile.getProperty_Bool("ShowFPS", showFps);
  gConfigFile.getProperty_Bool("ShowStat", showStat);
  ShowFPS(showFps);
  ShowPerformanceStat(showStat);
  stepLine(7, since);
  // Comes last, so the title's own start-up finds the renderer, reflection, input and message
  // service ready.
  if (appEnter) appEnter();
  stepLine(8, since);
}

// Counters and microphone tuning run even while paused; input, states, messages and the title's
// callback do not.
bool AppGameManager::Update(const float& dt) {
  CProfileSample sample("virtual bool AppGameManager::Update(const real&)");
  if (mShowFPS) {
    mFpsTime += dt;
    // Paused time counts but paused frames do not, so the shown rate sinks to 0 during a pause.
    // Running, 15 frames in 0.5 s show as 30.
    if (!mPaused) ++mFpsFrames;
    if (mFpsTime >= 0.5f) {
      mFrameRate = (float)mFpsFrames / mFpsTime;
      mFpsFrames = 0;
      mFpsTime = 0;
    }
  }
  if (mShowStat) {
    mStatTime += dt;
    if (!mPaused) ++mStatFrames;
    // The frame check prevents a division by zero when the whole period was spent paused.
    if (mStatTime >= 1.0f && mStatFrames > 0) {
      ++mStatPeriods;
      for (int i = 0; i < 4; ++i) {
        // Average per frame over the period, in whole numbers: 6000 draw calls in 60 frames give
        // 100.
        std::int32_t value = mStats[kAccum + i] / mStatFrames;
        if (value > mStats[kMax + i]) mStats[kMax + i] = value;
        mStats[kLast + i] = value;
        mStats[kAccum + i] = 0;
        mStats[kOverall + i] = mStats[kTotal + i] / mStatPeriods / mStatFrames;
      }
      mStatTime = 0;
      mStatFrames = 0;
    }
  }
  if (GMicrophoneDebugEnabled) {
    InputManager& input = InputManager::instance();
    for (int i = 0; i < 4; ++i) {
      float& s = GMicrophoneDebugItemTuningSpeed[i];
      // Each step changes the parameter by the whole part of the speed, which then loses 5
      // percent. A speed of 1.425 adds 1 in seven successive updates, until it has dropped to
      // about 0.995 and the stepping stops.
      if (s >= 1.0f || s <= -1.0f) {
        int value = 0;
        input.getMicrophoneParam((MicrophoneParam)i, value);
        input.setMicrophoneParam((MicrophoneParam)i, value + (int)s);
        s *= 0.95f;
        if (s <= 0.5f && s >= -0.5f) s = 0;
      }
    }
  }
  // Input is read inside the base update, so no key or touch arrives while paused; Resume has to
  // be called from elsewhere.
  if (mPaused) return true;
  bool result = IGameManager::Update(dt);
  if (MessageService::isCreated()) MessageService::instance().tick(dt);
  // A title callback replaces the base result, so the false of a launching frame does not reach
  // the caller when one is set.
  if (appUpdate) result = appUpdate(dt) >= 0;
  sys::addFrameCount();
  return result;
}

void AppGameManager::Render() {
  CProfileSample sample("virtual void AppGameManager::Render()");
  IGameManager::Render();
  if (appRender) appRender();

  _FTFont* font = FTF_GetDefaultFont();
  // Without a default font there are no overlays at all; the scene and the title's callback have
  // already drawn.
  if (!font) return;
  // Two opaque-red colours in 20.12 fixed point.
  static FTVector4 color[2] = {{4096, 0, 0, 4096}, {4096, 0, 0, 4096}};
  int height = FTF_GetFontHeight(font);
  for (size_t i = 0; i < mTraceMsgs.size(); ++i) drawLine(font, mTraceMsgs[i].c_str(), (int)i * height, color);

  int y = 0;
  char line[256];
  if (mShowFPS || mShowStat) {
    RH_Set2DMode(0, 0, GScreenWidth, GScreenHeight);
    // Rows are one pixel further apart than the font is high. With a height of 16 the four
    // counters stand at 0, 17, 34 and 51 below y, and the next free row is at 68.
    int lineHeight = height + 1;
    if (mShowFPS) {
      std::snprintf(line, sizeof(line), "fps:%3.2f", mFrameRate);
      drawLine(font, line, 0, color);
      y = lineHeight;
    }
    if (mShowStat) {
      for (int i = 0; i < 2; ++i) {
        std::snprintf(line, sizeof(line), "[%s] now:%d, max:%d, avg:%d", kCounterNames[i], mStats[kLast + i],
                      mStats[kMax + i], mStats[kOverall + i]);
        drawLine(font, line, y + i * lineHeight, color);
      }
      std::snprintf(line, sizeof(line), "[%s] now:%d, max:%d, avg:%d", kCounterNames[2], mStats[kLast + 2],
                    mStats[kMax + 2], mStats[kOverall + 2]);
      drawLine(font, line, y + 2 * height + 2, color);
      // Pixels are shown as a share of the screen: 1.000 is one full screen per frame, 1.500 half
      // a screen of overdraw on top.
      float pixels = (float)(GScreenWidth * GScreenHeight);
      std::snprintf(line, sizeof(line), "[%s] now:%.3f, max:%.3f, avg:%.3f", kCounterNames[3],
                    mStats[kLast + 3] / pixels, mStats[kMax + 3] / pixels, mStats[kOverall + 3] / pixels);
      drawLine(font, line, y + 3 * height + 3, color);
      y += 4 * height + 4;
    }
  }
  // Item -1 means none is selected, and must be ruled out before it indexes the name table.
  if (GMicrophoneDebugItem != -1 && GMicrophoneDebugEnabled && InputManager::instance().isAudioCaptureEnabled()) {
    RH_Set2DMode(0, 0, GScreenWidth, GScreenHeight);
    int value = 0;
    InputManager::instance().getMicrophoneParam((MicrophoneParam)GMicrophoneDebugItem, value);
    std::snprintf(line, sizeof(line), "[%s] : %d", kMicParamNames[GMicrophoneDebugItem], value);
    drawLine(font, line, y, color);
  }
}

bool AppGameManager::InputMsgHandler(const InputMessage& msg) {
  // The title's callback sees every message first, including those the debug keys consume below.
  if (appMsgHandle) appMsgHandle(msg);
  if (msg.type == 1) {
    bool tuning = GMicrophoneDebugEnabled && GMicrophoneDebugItem != -1 &&
                  InputManager::instance().isAudioCaptureEnabled();
    // The base manager sends one message per key bit, so comparing with single values is enough.
    switch (msg.keys) {
      case 1:
        if (tuning) {
          float& s = GMicrophoneDebugItemTuningSpeed[GMicrophoneDebugItem];
          // Each press raises the speed by half, starting at 1; while the speed is negative, a
          // press only turns its sign. Returning true keeps the key from the current state.
          s = s < 0 ? -s : (s == 0 ? 1.0f : s * 1.5f);
          return true;
        }
        break;
      case 2:
        if (tuning) {
          float& s = GMicrophoneDebugItemTuningSpeed[GMicrophoneDebugItem];
          s = s > 0 ? -s : (s == 0 ? -1.0f : s * 1.5f);
          return true;
        }
        break;
      case 4:
        // Steps through -1, 0, 1, 2, 3 and back to -1. The key still goes on to the current state.
        if (GMicrophoneDebugEnabled) GMicrophoneDebugItem = GMicrophoneDebugItem >= 3 ? -1 : GMicrophoneDebugItem + 1;
        break;
      case 0x200:
        mShowStat = !mShowStat;
        CProfileManager::dumpProfile();
        CProfileManager::reset(300);
        break;
      default:
        break;
    }
  }
  return IGameManager::InputMsgHandler(msg);
}

// The order matters: the current state exits first, while messages, renderer and configuration
// still exist for it, then the title's exit callback runs. The configuration goes last.
void AppGameManager::Destroy() {
  if (!mStarted) return;  // nothing was started, so nothing is torn down
  mStarted = false;
  IGameManager::Destroy();
  if (appExit) appExit();
  releasePublishers();
  RH_UninitRenderSystem();
  rflx::unInitialize();
  crim::cmUninit();
  shared_string<char, 255, 61>::releaseUnshared();
  gConfigFile.unload();
}

void AppGameManager::releasePublishers() {
  for (MessagePublisherBase*& p : mPublishers) {
    // A publisher is taken out of the service before it is deleted, so the service is not left
    // holding a dangling pointer.
    if (MessageService::isCreated()) MessageService::instance().removePublisher(p->getMessageTypeID());
    delete p;
    p = nullptr;
  }
  mPublishers.clear();
  MessageService::destroy();
}

// Setting the value it already has returns early, so repeated calls do not restart the
// measurement.
void AppGameManager::ShowFPS(bool show) {
  if (show == mShowFPS) return;
  mShowFPS = show;
  if (show) {
    mFpsFrames = 0;
    mFpsTime = 0;
    mFrameRate = 0;
  }
}

// Turning the statistics on clears all twenty values and the period; turning them off keeps them.
void AppGameManager::ShowPerformanceStat(bool show) {
  if (show == mShowStat) return;
  mShowStat = show;
  if (show) {
    for (std::int32_t& v : mStats) v = 0;
    mStatTime = 0;
    mStatFrames = 0;
    mStatPeriods = 0;
  }
}

void AppGameManager::PowerLow() {
  if (appPowerLow) appPowerLow();
}
void AppGameManager::SuspendApp() {
  if (appSuspend) appSuspend();
}
void AppGameManager::ResumeApp() {
  if (appResume) appResume();
}
void AppGameManager::Resize(int a, int b, int c, int d) {
  if (appResize) appResize(a, b, c, d);
}

// The answer is false whether or not the title has an error callback.
bool AppGameManager::ErrorMsgBox(const char* text, bool flag) {
  if (appError) appError(text, flag);
  return false;
}

int AppGameManager::BreakErrorHandle(const char* text) {
  if (appError) appError(text, true);
  return 0;
}

// Keeps the ten newest lines for the overlay, dropping the oldest. A line is cut at 1023 bytes,
// and the shared buffer is copied into the list before returning.
void AppGameManager::AddTraceMsg(const char* format, ...) {
  static char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (mTraceMsgs.size() >= 10) mTraceMsgs.erase(mTraceMsgs.begin());
  mTraceMsgs.push_back(buffer);
}

// The first state with an id wins: a second one is refused with false. The map does not own the
// states, and Destroy does not delete them.
bool AppGameManager::RegisterGameState(const IGameState* state) {
  if (!state) return false;
  return mStates.emplace(state->GetId(), const_cast<IGameState*>(state)).second;
}

bool AppGameManager::UnregisterGameState(const IGameState* state) {
  if (!state) return false;
  // Removal goes by id alone, not by comparing pointers.
  return mStates.erase(state->GetId()) != 0;
}

bool AppGameManager::InitializeMessageService() {
  MessageService::instance();
  return true;
}
