#include "deviceplatform/AppManager.h"

CAppManager* CAppManager::Instance() {
  static CAppManager instance;
  return &instance;
}

bool CAppManager::PushApp(const Glib::ustring& path, void* document) {
  mJournal.push_back("PushApp " + path.raw() + (document ? " +document" : ""));
  return mHandler ? mHandler->onPush(path.raw(), document) : false;
}

bool CAppManager::PopApp() {
  mJournal.push_back("PopApp");
  return mHandler ? mHandler->onPop() : false;
}

void CAppManager::EnableInactivity(bool enable) {
  mJournal.push_back(enable ? "EnableInactivity 1" : "EnableInactivity 0");
  mInactivity = enable;
}
