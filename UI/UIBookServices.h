#pragma once
// What the HUD needs of parts of the book that are built elsewhere: the
// story-text services of the book engine (whether the page has a story
// text, localised system texts) and the player archive's record of pages
// whose touch hints were all done. Whoever owns those registers an
// implementation here; with none registered the HUD sees no story text, no
// localised text, and records nothing.
#include <string>

namespace UIBook {

class TextServices {
public:
  virtual ~TextServices() = default;
  virtual bool HaveStoryText() = 0;
  // The localised text of `key`; false when the story text has none.
  virtual bool GetLocalText(const char* key, std::string& out) = 0;
};

class IndicatorRecord {
public:
  virtual ~IndicatorRecord() = default;
  virtual bool Contains(int spread, int page) = 0;
  virtual void Append(int spread, int page) = 0;
};

void SetTextServices(TextServices* services);
TextServices* GetTextServices();
void SetIndicatorRecord(IndicatorRecord* record);
IndicatorRecord* GetIndicatorRecord();

}  // namespace UIBook
