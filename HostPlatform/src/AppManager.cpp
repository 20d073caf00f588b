/*
 * Records push, pop and inactivity requests in the session, then hands pushes and pops to the
 * installed handler, which queues them until the frame's Update has returned.
 */
#include "deviceplatform/AppManager.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/LogFile.h"

CAppManager* CAppManager::Instance() {
  static CAppManager instance;
  return &instance;
}

CLogFile* CAppManager::GetLogFile() {
  static CLogFile app("app");
  return &app;
}

bool CAppManager::PushApp(const Glib::ustring& path, void* document) {
  host::Session::get().record("PushApp " + path.raw() + (document ? " +document" : ""));
  // True means only that the push was accepted, since loading can still fail later; without a
  // handler the recorded request is refused.
  return mHandler ? mHandler->onPush(path.raw(), document) : false;
}

bool CAppManager::PopApp() {
  host::Session::get().record("PopApp");
  return mHandler ? mHandler->onPop() : false;
}

void CAppManager::EnableInactivity(bool enable) {
  host::Session::get().record(enable ? "EnableInactivity 1" : "EnableInactivity 0");
  mInactivity = enable;
}
