#pragma once
#include <string>

namespace runner {

// The desktop's sound card, fed with the audio hub's mixed stream. The hub
// mixes up to the clock on the title's thread; the card plays what was queued
// a short lead behind.
class SoundCard {
public:
  ~SoundCard();
  bool open(std::string& error);
  // The desktop's microphone, heard live by the platform's captures; false
  // (with SDL's reason) when there is none to open.
  bool openMicrophone(std::string& error);
  void close();

private:
  unsigned mDevice = 0;
  unsigned mMicrophone = 0;
};

}  // namespace runner
