// The widget library's entry: the application manager passes the start
// document as the user data.
#include "MicrophoneWidget.h"

#include <boost/shared_ptr.hpp>

extern "C" __attribute__((visibility("default"))) boost::shared_ptr<CAppInterface> CreateApp(void* document) {
  return boost::shared_ptr<CAppInterface>(new micwidget::MicrophoneWidget(document));
}
