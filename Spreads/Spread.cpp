#include "Spreads/Spread.h"

#include "DataBase/SpreadResource.h"
#include "FlashRender/DataTypes/Animation/AnimationDatas.h"
#include "GEBase/Profiler.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GEBase/tinythread.h"
#include "GERender/Image.h"
#include "GERender/TextureManager.h"
#include "GESound/GESound.h"
#include "Spreads/SpreadLoader.h"
#include "Vireo/MusicAndAmbient.h"
#include "Vireo/WqEngine.h"

Spread::Spread() = default;

Spread::~Spread() {
  Free();
  // The streamer outlives the spreads: it must not serve one that is gone.
  if (SpreadLoader::isCreated() && SpreadLoader::instance().GetSpread() == this)
    SpreadLoader::instance().SetSpread(nullptr);
}

void Spread::Init(SpreadResource* res) {
  m_resource = res;
  const int count = res ? (int)res->m_pages.size() : 0;
  InitPages(count);
  for (int i = 0; i < count; ++i) m_pages[i]->Init(res->m_pages[(size_t)i]);
}

void Spread::InitPages(int count) {
  Free();
  if (count <= 0) return;
  m_pages = new ISpreadPage*[(size_t)count];
  for (int i = 0; i < count; ++i) {
    m_pages[i] = CreateSpreadPage();
    m_pages[i]->SetSpread(this);
  }
  m_pageCount = count;
}

void Spread::BeforeActive() {
  // The old spread's music and ambience stop when the new spread starts
  // loading, here on the main thread that owns the sound engine.
  if (Vireo::MusicAndAmbient* music = Vireo::WqEngine::instance()->getMusicAndAmbient()) music->stop();
  // The streamer is made here rather than by the worker's first use.
  SpreadLoader::instance();
  // The pages read the book's configuration here, not on the worker.
  m_gamePictures.assign((size_t)m_pageCount, {});
  for (int i = 0; i < m_pageCount; ++i) m_gamePictures[(size_t)i] = m_pages[i]->MiniGamePictures();
  m_pageSounds.clear();
  if (m_resource)
    for (const PageResource* page : m_resource->m_pages)
      if (page) Vireo::MusicAndAmbient::addSoundFiles(page->m_music, page->m_ambient, m_pageSounds);
}

void Spread::Active() {
  if (tthread::this_thread::stop_requested()) return;
  const std::uint32_t t0 = sys::getTimeMS();
  LoadFlashFile(m_resource ? m_resource->m_flashFile.c_str() : "");
  const std::uint32_t t1 = sys::getTimeMS();
  traceInCategory(0xFFFFFFFFu, "Spreads/Spread.cpp", __LINE__, false, false, false,
                  "--------------------Spread::Active duration = %.4f", (double)((float)(t1 - t0) / 1000.0f));
  for (const std::string& sound : m_pageSounds) {
    if (tthread::this_thread::stop_requested()) return;
    GESound::sndPrepareSong(sound.c_str());
  }
  if (tthread::this_thread::stop_requested()) return;
  SpreadLoader::instance().OnEnterSpread(this);
}

void Spread::DecodeInto(const std::vector<std::string>& paths, DecodedImages& into) {
  for (const std::string& path : paths) {
    if (tthread::this_thread::stop_requested()) return;
    bool known = false;
    for (const auto& entry : into) known = known || entry.first == path;
    if (known) continue;
    // A file that does not decode is left to the main thread's load, which
    // names it in its trace.
    QuietImageRefusals quiet;
    auto image = std::make_unique<ImageData>();
    if (image->Load(path.c_str())) into.emplace_back(path, std::move(image));
  }
}

void Spread::DecodePageImages(int index) {
  m_decoded.clear();
  m_gameDecoded.clear();
  m_gameDecoded.resize(m_gamePictures.size());
  if (!m_resource || index < 0 || index >= (int)m_resource->m_pages.size() || !m_resource->m_pages[(size_t)index])
    return;
  AnimationDatas* scene = m_flashFile.GetSceneDatas(m_resource->m_pages[(size_t)index]->m_flashScene.c_str());
  if (scene) {
    StringCollection names;
    scene->GetUsedTextures(names);
    std::vector<std::string> paths;
    for (int i = 0; i < names.Count(); ++i) paths.push_back(names.GetAt(i));
    DecodeInto(paths, m_decoded);
  }
  for (std::size_t page = 0; page < m_gamePictures.size(); ++page)
    DecodeInto(m_gamePictures[page], m_gameDecoded[page]);
}

void Spread::DropDecodedImages() {
  m_decoded.clear();
  gxGetTextureManager2()->DropDecoded();
}

void Spread::OfferMiniGamePictures(const ISpreadPage* page) {
  GLTextureManager2& textures = *gxGetTextureManager2();
  for (std::size_t i = 0; i < m_gameDecoded.size(); ++i) {
    if (GetPage((int)i) != page) continue;
    // The game takes what it is given: the spread keeps its own for the next start.
    for (const auto& entry : m_gameDecoded[i])
      if (std::unique_ptr<ImageData> copy = entry.second->Clone()) textures.KeepDecoded(entry.first, std::move(copy));
  }
}

void Spread::DropMiniGamePictures() { gxGetTextureManager2()->DropDecoded(); }

int Spread::GetMiniGamePictureCount() const {
  std::size_t count = 0;
  for (const DecodedImages& page : m_gameDecoded) count += page.size();
  return (int)count;
}

void Spread::EnterSpread() {
  BeforeActive();
  Active();
}

void Spread::LoadFlashFile(const char* path) { m_flashFile.Load(path ? path : ""); }

void Spread::DeActive() {
  for (int i = 0; i < m_pageCount; ++i) m_pages[i]->Desactivate();
  m_currentPage = -1;
  m_flashFile.Free();
  DropDecodedImages();  // the texture manager's kept images with them
  m_gameDecoded.clear();
}

void Spread::SetCurrentPage(int index) {
  if (index == m_currentPage) return;
  // An index outside the spread would leave no page to prepare or start.
  if (index < 0 || index >= m_pageCount) {
    GE_TRACE("Spreads/Spread.cpp", "Spread : no page %d in a spread of %d pages", index, m_pageCount);
    return;
  }
  SpreadLoader& loader = SpreadLoader::instance();
  if (m_currentPage >= 0) {
    loader.OnExitCurrentPage();
    m_pages[m_currentPage]->Desactivate();
  }
  m_currentPage = index;
  // The scene's animations ask for their textures as it is made: the images
  // the loading worker decoded go to the texture manager first, so every
  // first use of them uploads only.
  GLTextureManager2& textures = *gxGetTextureManager2();
  for (auto& entry : m_decoded) textures.KeepDecoded(entry.first, std::move(entry.second));
  m_decoded.clear();
  m_pages[index]->CreateFlashScene();
  loader.OnEnterPage();
}

bool Spread::PreparePage() {
  SpreadLoader& loader = SpreadLoader::instance();
  loader.PreparePage();
  const bool complete = loader.IsComplete();
  // What the page did not take (textures it already had) is not kept.
  if (complete) DropDecodedImages();
  return complete;
}

void Spread::ActiveCurrentPage() {
  if (m_currentPage >= 0) m_pages[m_currentPage]->Activate();
}

void Spread::LaunchNextPage() {
  SpreadLoader& loader = SpreadLoader::instance();
  loader.SetSpread(this);
  loader.PrepareNextPage();
  if (ISpreadPage* page = GetCurrentPage()) page->SetState(eSPS_Outro);
}

void Spread::Update(float dt) {
  CProfileSample sample("void Spread::Update(float)");
  SpreadLoader::instance().Update();
  if (ISpreadPage* page = GetCurrentPage()) page->Update(dt);
}

void Spread::Render() {
  if (ISpreadPage* page = GetCurrentPage()) page->Render();
}

bool Spread::ProcessInputs(const InputMessage& msg) {
  ISpreadPage* page = GetCurrentPage();
  return page ? page->ProcessInputs(msg) : false;
}

ISpreadPage* Spread::GetPage(int i) { return i >= 0 && i < m_pageCount ? m_pages[i] : nullptr; }

ISpreadPage* Spread::GetCurrentPage() { return GetPage(m_currentPage); }

ISpreadPage* Spread::GetNextPage() { return GetPage(m_currentPage + 1); }

void Spread::Free() {
  for (int i = m_pageCount - 1; i >= 0; --i) delete m_pages[i];
  delete[] m_pages;
  m_pages = nullptr;
  m_pageCount = 0;
  m_currentPage = -1;
  m_flashFile.Free();
  DropDecodedImages();  // the texture manager's kept images with them
  m_gameDecoded.clear();
}
