#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"
#include "GeneralLibrary/Platform/Orvane/EgApp.h"

#include <boost/shared_ptr.hpp>

// The title's entry point: one application object, owned by the shared
// pointer handed to the application manager.
extern "C" __attribute__((visibility("default"))) boost::shared_ptr<CAppInterface> CreateApp(void* arg) {
  EgApp* app = new EgApp(arg);
  try {
    return boost::shared_ptr<CAppInterface>(app);
  } catch (...) {
    delete app;
    throw;
  }
}

// The book's ten callbacks are registered here once the book engine is part
// of the title; until then the frame runs with none, and draws a cleared screen.
long appInitHook() { return 0; }
