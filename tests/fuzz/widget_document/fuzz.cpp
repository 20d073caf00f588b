// The microphone widget's start document, as the widget reads it: the keys,
// their types and the recording's path against a player folder.
#include "FuzzSupport.h"
#include "MicrophoneWidget.h"
#include "deviceplatform/JsonFile.h"

#include <sys/stat.h>

namespace {
// The player folder the corpus's paths point into (nothing is written there).
const char kPlayer[] = "/tmp/sbfuzz-widget-player/";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  ::mkdir(kPlayer, 0700);
  ::mkdir((std::string(kPlayer) + "RecordAudios").c_str(), 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Qrm::CJSonFile file("start document", 0);
  if (file.LoadFromBuffer(data, size)) {
    micwidget::Request request;
    std::string why;
    (void)micwidget::readRequest(&file, kPlayer, request, why);
  }
  return 0;
}
