// sbrunner: the host's application manager. It loads a title library, calls
// its CreateApp, then drives Enter, one Update per frame and Exit.
#include "deviceplatform/Platform.h"

#include <boost/shared_ptr.hpp>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using CreateAppFn = boost::shared_ptr<CAppInterface> (*)(void*);

void usage() {
  std::fprintf(stderr,
               "usage: sbrunner --library PATH --title DIR [--frames N] [--data DIR] [--player ID]\n"
               "                [--package ID] [--real-clock]\n"
               "  --library   the title's shared library (CreateApp)\n"
               "  --title     the title's folder (root of its relative file names)\n"
               "  --frames    number of frames to run (default 300), 60 frames a second\n"
               "  --data      the player data root (default ./player-data)\n"
               "  --real-clock  run on the real clock instead of the virtual one\n");
}

bool isFolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  std::string library, title, data = "./player-data", package = "StoryBook";
  long frames = 300;
  int player = 1;
  bool realClock = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "sbrunner: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--library") library = next();
    else if (a == "--title") title = next();
    else if (a == "--frames") frames = std::strtol(next(), nullptr, 10);
    else if (a == "--data") data = next();
    else if (a == "--player") player = std::atoi(next());
    else if (a == "--package") package = next();
    else if (a == "--real-clock") realClock = true;
    else if (a == "--help" || a == "-h") { usage(); return 0; }
    else { std::fprintf(stderr, "sbrunner: unknown option %s\n", a.c_str()); usage(); return 2; }
  }
  if (library.empty() || title.empty()) { usage(); return 2; }
  if (!isFolder(title)) {
    std::fprintf(stderr, "sbrunner: title folder not found: %s\n", title.c_str());
    return 3;
  }

  host::Session& s = host::Session::get();
  s.setTitlePath(title);
  s.setDataRoot(data);
  s.setPlayerId(player);
  s.setPackageId(package);
  s.useVirtualClock(!realClock);

  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "sbrunner: cannot load title library %s: %s\n", library.c_str(), ::dlerror());
    return 3;
  }
  auto create = reinterpret_cast<CreateAppFn>(::dlsym(handle, "CreateApp"));
  if (!create) {
    std::fprintf(stderr, "sbrunner: %s exports no CreateApp\n", library.c_str());
    return 3;
  }
  int rc = 0;
  {
    boost::shared_ptr<CAppInterface> app = create(nullptr);
    if (!app) {
      std::fprintf(stderr, "sbrunner: CreateApp of %s returned no application object\n", library.c_str());
      rc = 4;
    } else {
      app->Enter();
      for (long f = 0; f < frames; ++f) {
        if (!realClock) s.advanceClock(1000000 / 60);
        // Device events reach the title on this thread, between frames.
        host::deliverEvents();
        app->Update();
      }
      app->Exit();
      std::printf("sbrunner: ran %ld frames\n", frames);
    }
  }
  ::dlclose(handle);
  return rc;
}
