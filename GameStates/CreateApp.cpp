#include "GameStates/BookApp.h"
#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"
#include "GeneralLibrary/Platform/Orvane/EgApp.h"

#include <boost/shared_ptr.hpp>

// The title's entry point: one application object, owned by the shared
// pointer handed to the application manager. Its constructor starts the book
// through appInitHook, handed down to the frame here.
extern "C" __attribute__((visibility("default"))) boost::shared_ptr<CAppInterface> CreateApp(void* arg) {
  appSetInitHook(appInitHook);
  EgApp* app = new EgApp(arg);
  try {
    return boost::shared_ptr<CAppInterface>(app);
  } catch (...) {
    delete app;
    throw;
  }
}
