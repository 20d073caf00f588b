#pragma once
// What the stage services need of the book engine, which sits above them:
// the book's name and language (for the configured cue-file paths) and the
// page events of signal nodes. The book engine installs its implementation
// at start-up; until then the sequencer reads no configuration and sends no
// page events.
#include <string>

namespace IStage {

class ISBookServices {
public:
  virtual ~ISBookServices() = default;
  virtual std::string GetBookName() const = 0;
  virtual std::string GetLanguage() const = 0;
  // Hands (name, value) to the current spread page's "OnEvent"; nothing when
  // no page is current.
  virtual void SendSpreadEvent(const char* name, int value) = 0;
};

// Not owned; null uninstalls.
void ISSetBookServices(ISBookServices* services);
ISBookServices* ISGetBookServices();

}  // namespace IStage
