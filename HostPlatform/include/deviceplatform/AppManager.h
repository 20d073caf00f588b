#pragma once
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

#include <string>
#include <vector>

class CLogFile;

// The application manager as a title sees it. The host runner installs a
// handler for push and pop; every call goes into the host session's journal.
class DP_API CAppManager {
public:
  static CAppManager* Instance();

  // Starts another title or widget over the current one. `document` is an
  // optional JSON document (a Qrm::CJSonFile*) handed to it.
  bool PushApp(const Glib::ustring& path, void* document);
  // Leaves the current title.
  bool PopApp();
  void EnableInactivity(bool enable);
  bool IsInactivityEnabled() const { return mInactivity; }
  // Why the application is being left: 0 normal, 1..6 platform reasons.
  int GetExitState() const { return mExitState; }
  void SetExitState(int state) { mExitState = state; }
  // The application manager's usage log ("app").
  CLogFile* GetLogFile();

  struct Handler {
    virtual ~Handler() = default;
    virtual bool onPush(const std::string& path, void* document) = 0;
    virtual bool onPop() = 0;
  };
  void SetHandler(Handler* handler) { mHandler = handler; }


private:
  Handler* mHandler = nullptr;
  bool mInactivity = true;
  int mExitState = 0;
};
