// bookdemo: writes the demo book's title folder (everything but the
// hand-written files of samples/DemoBook, which the build copies over it).
// Usage: bookdemo TITLE_FOLDER
#include "BookDemo.h"
#include "IStage/StoryTextLayer.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bookdemo TITLE_FOLDER\n");
    return 2;
  }
  // Scene files may hold story-text layers: their kind is known before any
  // scene file is read back, as in the title.
  IStage::RegisterStoryTextLayer();
  bookdemo::Book book;
  bookdemo::BuildSkeleton(book);
  bookdemo::BuildHud(book);
  bookdemo::BuildReading(book);
  bookdemo::BuildWords(book);
  bookdemo::BuildActivities(book);
  bookdemo::BuildMiniGames(book);
  bookdemo::BuildToy(book);
  bookdemo::BuildMedia(book);
  bookdemo::BuildMicrophone(book);
  bookdemo::BuildDrawingPage(book);
  return book.write(argv[1]) ? 0 : 1;
}
