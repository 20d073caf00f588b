/*
 * Takes the launcher from the title's metadata to a running state. Enter makes the state handler,
 * reads the metadata and requests a main state built from it; the next Update hands that state to
 * the handler, and later ones just run it. Until Enter has run, Update does nothing. The state
 * pointers are static, so a state can be requested without the application object, and the states
 * are owned here.
 */
#include "Src/VrolApp.h"

#include <boost/shared_ptr.hpp>

#include "Src/VrolMainState.h"
#include "deviceplatform/Display.h"
#include "deviceplatform/MetaInfo.h"
#include "deviceplatform/SystemData.h"

namespace {
constexpr unsigned kDebugModule = 1024;
}

bool VrolApp::newState_ = false;
CGameStateBase* VrolApp::newStateRequested_ = nullptr;
CGameStateBase* VrolApp::currentState_ = nullptr;

VrolApp::VrolApp(void*) : mDebug(kDebugModule) {}

VrolApp::~VrolApp() {
  // An application destroyed without Exit still gives back what it holds.
  delete mHandler;
  mHandler = nullptr;
  // Exit leaves this pointer and the handler null, so deleting them again after it does nothing.
  delete currentState_;
  currentState_ = nullptr;
  delete newStateRequested_;
  newStateRequested_ = nullptr;
  newState_ = false;
}

// Takes ownership of the state and only records it; Update makes the switch. The argument is
// returned unchanged.
CGameStateBase* VrolApp::RequestNewState(CGameStateBase* state) {
  newStateRequested_ = state;
  newState_ = true;
  return state;
}

void VrolApp::Enter() {
  mDebug.SetDebugLevel(4);
  mDebug.DebugOut(4, "[VrolApp] Enter()\n");
  mHandler = new CGameStateHandler;
  const Glib::ustring title = CSystemData::Instance()->GetCurrentTitlePath();
  Qrm::CMetaInfo meta(title);
  // Without valid metadata the members keep their defaults, such as "000-000000" for the part
  // number, and the locale stays empty.
  if (meta.IsValid()) {
    mProductId = meta.GetProductId();
    mPartNumber = meta.GetPartNumber();
    mProductVersion = meta.GetPackageVersion();
    mLogDataVersion = 0;
    mLocale = meta.GetTagString("Locale");
  } else if (!meta.GetProblem().empty()) {
    // Read here first: named once, before the values it leaves at zero.
    mDebug.DebugOut(1, "\ttitle meta info %s%s%s refused: %s; the title's product id, part number and version "
                       "stay unknown\n",
                    title.c_str(), title.empty() || title.raw().back() == '/' ? "" : "/", Qrm::CMetaInfo::FileName(),
                    meta.GetProblem().c_str());
  }
  mDebug.DebugOut(4, "\tProductID: %lu\n", mProductId);
  mDebug.DebugOut(4, "\tPartNumber: %s\n", mPartNumber.c_str());
  mDebug.DebugOut(4, "\tproductVersion: %s\n", mProductVersion.c_str());
  mDebug.DebugOut(4, "\tlog data version: %d\n", mLogDataVersion);
  // What the main state needs of the metadata goes with it: read once.
  RequestNewState(new VrolMainState(meta.IsValid(), mLocale));
}

void VrolApp::Update() {
  mDebug.DebugOut(5, "[VrolApp] Update()\n");
  // There is no handler before Enter or after Exit.
  if (!mHandler) return;
  if (newState_ && newStateRequested_) {
    mHandler->Request(newStateRequested_, nullptr);
    newState_ = false;
    mDebug.DebugOut(4, "[ZunApp] Update() mid\n");
    mHandler->Run();
    // The old state is deleted only after Run, because the handler may still call it while it
    // changes over to the new one.
    delete currentState_;
    currentState_ = newStateRequested_;
    newStateRequested_ = nullptr;
  } else {
    mDebug.DebugOut(4, "[ZunApp] Update() mid\n");
    mHandler->Run();
  }
  mDebug.DebugOut(4, "[ZunApp] Update() End\n");
}

void VrolApp::Suspend() {
  mDebug.DebugOut(4, "[VrolApp] Suspend\n");
  // The handler may not have a current state yet, as Enter only requests one.
  if (mHandler && mHandler->GetCurrentState()) mHandler->GetCurrentState()->Suspend();
}

void VrolApp::Resume() {
  mDebug.DebugOut(4, "[VrolApp] Resume\n");
  if (mHandler && mHandler->GetCurrentState()) mHandler->GetCurrentState()->Resume();
}

void VrolApp::Exit() {
  mDebug.DebugOut(4, "[VrolApp] Exit()\n");
  // The handler goes before the state it ran, so it never points to a deleted one.
  delete mHandler;
  mHandler = nullptr;
  delete currentState_;
  currentState_ = nullptr;
  CGraphics2D::Instance()->cleanup();
}

// C linkage and default visibility keep the name plain and exported, so the function can be looked
// up by name in the built library. The returned pointer owns the application.
extern "C" __attribute__((visibility("default"))) boost::shared_ptr<CAppInterface> CreateApp(void* userData) {
  return boost::shared_ptr<CAppInterface>(new VrolApp(userData));
}
