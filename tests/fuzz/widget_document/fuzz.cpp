// The microphone widget's start document, as the widget reads it: the keys,
// their types and the recording's path against a player folder. The
// player folder is made in the target's own working folder (under TMPDIR
// when it is set); "$PLAYER/" in an input stands for it, so the corpus
// names paths inside it, beside it and leading out of it.
#include "FuzzSupport.h"
#include "MicrophoneWidget.h"
#include "deviceplatform/JsonFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {
const char kToken[] = "$PLAYER/";
// The player folder the inputs' paths point into (nothing is written there).
std::string gPlayer;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  char here[PATH_MAX];
  if (!::getcwd(here, sizeof here)) return 0;
  gPlayer = std::string(here) + "/player/";
  ::mkdir(gPlayer.c_str(), 0700);
  ::mkdir((gPlayer + "RecordAudios").c_str(), 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = text.find(kToken); at != std::string::npos; at = text.find(kToken, at + gPlayer.size()))
    text.replace(at, sizeof kToken - 1, gPlayer);
  Qrm::CJSonFile file("start document", 0);
  if (file.LoadFromBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {
    micwidget::Request request;
    std::string why;
    (void)micwidget::readRequest(&file, gPlayer, request, why);
  }
  return 0;
}
