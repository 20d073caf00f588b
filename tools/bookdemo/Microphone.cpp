// The child's own reading of Meadow1: the page's microphone button starts the
// device's microphone widget (Scripts/Microphone.lua), which records the
// child for at most "Book.RecordTimeSecond" seconds and leaves; back on the
// page, the book earns the recording badge (type 13) and its read button
// plays the child's recording in place of the narration.
//
// The widget comes with the title, as the device expects of a title that
// needs it: the package folder kWidgetPackage, with its "AppInfo.json"
// (the library it starts and the name the device finds it by) and its
// screen's picture under "res/ui" (which the launcher's install renames to
// "res/UI"). The build links the widget's library into the package folder.
#include "BookDemo.h"

#include "MicrophoneScreen.h"

#include <cmath>

namespace bookdemo {

namespace {

// The widget's screen (the layout is the widget's own, MicrophoneScreen.h).
Picture widgetScreen() {
  using namespace micwidget;
  Picture p(kScreenWidth, kScreenHeight, kBackground);
  p.disc(kDotX, kDotY, kDotRadius, kDotColour);
  p.fill(kDoneX, kDoneY, kDoneSize, kDoneSize, kDoneColour);
  // A tick: a short stroke down to the right, then a long one up.
  for (int i = 0; i < 22; ++i) p.fill(kDoneX + 22 + i, kDoneY + 50 + i, 8, 8, kTickColour);
  for (int i = 0; i < 44; ++i) p.fill(kDoneX + 44 + i, kDoneY + 72 - i, 8, 8, kTickColour);
  p.fill(kBarX, kBarY, kBarWidth, kBarHeight, kBarColour);
  return p;
}

// The page's button: a red disc with a white microphone.
Picture micButton() {
  Picture p(kMicButtonSize, kMicButtonSize, 0, 0);
  const int c = kMicButtonSize / 2;
  p.disc(c, c, c - 1, 0xC83232);
  p.disc(c, 14, 6, 0xFFFFFF);
  p.fill(c - 6, 14, 13, 9, 0xFFFFFF);
  p.disc(c, 23, 6, 0xFFFFFF);
  p.fill(c - 1, 29, 3, 5, 0xFFFFFF);
  p.fill(c - 6, 33, 13, 2, 0xFFFFFF);
  return p;
}

}  // namespace

void BuildMicrophone(Book& book) {
  const std::string package = std::string(kWidgetPackage) + "/";
  book.addFile(package + "AppInfo.json",
               "{\n  \"App\": \"" + std::string(kWidgetLibrary) + "\",\n  \"Widget\": \"MicrophoneWidget\"\n}\n");
  book.addPicture(package + "res/ui/Screen.png", widgetScreen());

  SpreadLayout* meadow = book.spread("Meadow");
  PageLayout* page = meadow ? meadow->page("Meadow1") : nullptr;
  SceneLayout* scene = meadow ? meadow->sceneFile.scene("Meadow1") : nullptr;
  if (!page || !scene) return;
  meadow->sheet.add("mic", micButton());
  meadow->sceneFile.sprites.push_back(touchSheetSprite("mic", kSpreadSheet, "mic", kMicButtonSize, kMicButtonSize));
  addUnderStoryText(*scene, spriteLayer("mic", "mic", kMicButtonX, kMicButtonY));
  page->addScript("Microphone", "Scripts/Microphone.lua");
}

}  // namespace bookdemo
