// A widget the test title starts through the application manager: it runs
// over the title for a few frames, then leaves.
#include "deviceplatform/AppInterface.h"
#include "deviceplatform/AppManager.h"

#include <boost/shared_ptr.hpp>

#include <cstdio>

namespace {

class Widget : public CAppInterface {
public:
  void Enter() override { std::printf("widget: enter\n"); }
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
