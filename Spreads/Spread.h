#pragma once
// One spread of the book at run time: the scene file all its pages draw from
// and one SpreadPage per page of its description. Active() loads the scene
// file on the loading worker; everything else runs on the main thread.
//
// Declared ahead of its implementation so the book's folders can be built
// side by side; the book engine below reaches it only as a Vireo::IBookSpread.
#include "FlashRender/FlashFile.h"
#include "Loading/LoadableSpread.h"
#include "Spreads/SpreadPageLinks.h"
#include "Vireo/BookSceneLinks.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ImageData;
class SpreadResource;
struct InputMessage;

class Spread : public Vireo::IBookSpread, public ILoadableSpread {
public:
  Spread();
  ~Spread() override;
  Spread(const Spread&) = delete;
  Spread& operator=(const Spread&) = delete;

  void Init(SpreadResource* res);
  void InitPages(int count);
  // Main thread, before the loading worker runs Active(): stops the music
  // and ambience, asks each page for its mini-game's pictures, and lists
  // the sound files its pages' music and ambience play.
  void BeforeActive() override;
  // Loads the scene file, and readies the songs among those sound files
  // (loading worker): a song's synthesiser is loaded here, where the child
  // waits for the spread, so that a page's song starts at once and a spread
  // without songs pays nothing for them.
  void Active() override;
  // Decodes the images of page `index`'s scene (loading worker); when the
  // page becomes current they go to the texture manager, whose first load of
  // each path then uploads only. The pictures of every page's mini-game are
  // decoded too, and kept while the spread is current, so a game started
  // again after a turn back to its page decodes nothing either.
  void DecodePageImages(int index) override;
  void DropDecodedImages();
  // Main thread, as `page` starts its mini-game: copies of the pictures
  // decoded ahead for it go to the texture manager, where the game's own
  // loads take them.
  void OfferMiniGamePictures(const ISpreadPage* page);
  // Once the game has started: what it did not take is let go.
  void DropMiniGamePictures();
  // The pictures kept for the spread's games, all pages together.
  int GetMiniGamePictureCount() const;
  void EnterSpread();
  void LoadFlashFile(const char* path);
  void DeActive();
  void SetCurrentPage(int index) override;
  // One slice of texture loading for the current page; repeat until true.
  bool PreparePage() override;
  void ActiveCurrentPage();
  void LaunchNextPage() override;
  void Update(float dt);
  void Render();
  bool ProcessInputs(const InputMessage& msg);
  ISpreadPage* GetPage(int i);
  ISpreadPage* GetCurrentPage() override;
  ISpreadPage* GetNextPage();
  void Free();

  FlashFile& GetFlashFile() { return m_flashFile; }
  SpreadResource* GetResource() const { return m_resource; }
  int GetPageCount() const { return m_pageCount; }
  int GetCurrentPageIndex() const { return m_currentPage; }

private:
  int m_pageCount = 0;
  ISpreadPage** m_pages = nullptr;  // m_pageCount pages, owned
  int m_currentPage = -1;
  FlashFile m_flashFile;
  SpreadResource* m_resource = nullptr;  // owned by the book engine
  using DecodedImages = std::vector<std::pair<std::string, std::unique_ptr<ImageData>>>;
  // Decodes each path not in `into` yet (loading worker).
  static void DecodeInto(const std::vector<std::string>& paths, DecodedImages& into);

  // Images decoded by the loading worker, by texture path: written only by
  // the worker until it has ended, then read and emptied by the main thread.
  DecodedImages m_decoded;
  // The pictures of each page's mini-game: written by the main thread before
  // the worker starts, read by the worker.
  std::vector<std::vector<std::string>> m_gamePictures;
  // Those pictures, decoded by the worker as m_decoded is, by page; kept
  // until the spread is left.
  std::vector<DecodedImages> m_gameDecoded;
  // The sound files of the pages' music and ambience: written by the main
  // thread before the worker starts, read by the worker.
  std::vector<std::string> m_pageSounds;
};
