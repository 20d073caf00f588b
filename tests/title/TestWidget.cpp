// A widget the test title starts through the application manager: it runs
// over the title for a few frames, then leaves (or, with
// SB_TEST_WIDGET_REFUSES set, leaves while entering).
#include "deviceplatform/AppInterface.h"
#include "deviceplatform/AppManager.h"

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <cstdlib>

namespace {

class Widget : public CAppInterface {
public:
  void Enter() override {
    std::printf("widget: enter\n");
    // Told to, it cannot start: it leaves while entering, as a widget
    // refusing its start document does.
    const char* refuse = std::getenv("SB_TEST_WIDGET_REFUSES");
    if (refuse && *refuse) {
      std::printf("widget: cannot start\n");
      CAppManager::Instance()->PopApp();
    }
  }
  void Update() override {
    if (++mFrames == 10) CAppManager::Instance()->PopApp();
  }
  void Exit() override { std::printf("widget: exit after %d frames\n", mFrames); }

private:
  int mFrames = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) boost::shared_ptr<CAppInterface> CreateApp(void*) {
  return boost::shared_ptr<CAppInterface>(new Widget());
}
