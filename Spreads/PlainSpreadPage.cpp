/*
 * Picks the page a spread gets, and implements the plain one, whose scene moves and draws only
 * between Activate and Desactivate.
 */
#include "Spreads/PlainSpreadPage.h"

#include "DataBase/SpreadResource.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "Spreads/Spread.h"

namespace {
SpreadPageFactory gFactory = nullptr;
}

void SetSpreadPageFactory(SpreadPageFactory factory) { gFactory = factory; }

ISpreadPage* CreateSpreadPage() {
  // A factory that returns null also falls back to the plain page.
  if (gFactory)
    if (ISpreadPage* page = gFactory()) return page;
  return new PlainSpreadPage();
}

PlainSpreadPage::~PlainSpreadPage() { Desactivate(); }

void PlainSpreadPage::Init(PageResource* res) { m_sceneName = res ? res->m_flashScene : std::string(); }

void PlainSpreadPage::CreateFlashScene() {
  // Needs SetSpread first; a scene already made is kept.
  if (m_root || !m_spread) return;
  m_root = m_spread->GetFlashFile().CreateScene(m_sceneName.c_str());
}

// Also run by the destructor, so it must stand being called twice.
void PlainSpreadPage::Desactivate() {
  delete m_root;
  m_root = nullptr;
  m_state = eSPS_None;
}

void PlainSpreadPage::Update(float dt) {
  if (m_root && m_state != eSPS_None) m_root->Update(dt, false);
}

void PlainSpreadPage::Render() {
  if (m_root && m_state != eSPS_None) m_root->Draw(false);
}
