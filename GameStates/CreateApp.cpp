#include "deviceplatform/AppInterface.h"
#include "GEBase/Trace.h"

#include <boost/shared_ptr.hpp>

// The title's entry point. The application object is not part of this build
// yet: the manager is told so plainly and gets no object to drive.
extern "C" __attribute__((visibility("default"))) boost::shared_ptr<CAppInterface> CreateApp(void* arg) {
  TraceCategoryGuard guard(0xFFFFFFFFu);
  trace("GameStates/CreateApp", __LINE__, false, false, false, "the application object is not available in this build");
  return boost::shared_ptr<CAppInterface>();
}
