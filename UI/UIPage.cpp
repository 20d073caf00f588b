/*
 * Joins a scene, its script interface and a visible flag into one page. Init wires the scene and
 * the owner page into the interface before the page script is added; Update and ProcessInputs then
 * go to the interface, and just while the page is visible. Standing in the render graph and being
 * visible are set separately. Free takes the parts down so that what points into the scene goes
 * before the scene, and the destructor calls it.
 */
#include "UI/UIPage.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashRenderManager.h"
#include "FlashRender/Core/SceneGraph/SceneGraph.h"

namespace {
// The shared script that turns a page's scene object into its Lua instance.
constexpr const char* kSceneScript = "CommonScripts/LuaInteractibleScene.lua";
}  // namespace

void printOnConsole(const char*) {}

UIPage::UIPage() = default;

UIPage::~UIPage() { Free(); }

void UIPage::Init(FlashScene* scene, const char* script) {
  mFlashScene = scene;
  mScriptInterface.Init();
  mScriptInterface.SetOwnerPage(this);
  mScriptInterface.SetScript(kSceneScript);
  mScriptInterface.SetFlashScene(scene);
  // Added last because loading starts the page's script, which may need the owner page and the
  // scene set above.
  if (script) mScriptInterface.AddStandardScript("UIPageScript", script);
  InitUIControls();
}

void UIPage::Update(float dt) {
  if (mVisible) mScriptInterface.Update(dt);
}

bool UIPage::ProcessInputs(const InputMessage& msg) {
  if (!mVisible) return false;
  return mScriptInterface.ProcessInputs(msg);
}

void UIPage::SetVisible(bool visible) {
  mVisible = visible;
  if (mFlashScene) mFlashScene->SetVisible(visible, false);
}

bool UIPage::GetVisible() { return mVisible; }
void UIPage::OnButtonPressed(const std::string&) {}
void UIPage::OnSpreadPageChanged() { mScriptInterface.Reset(); }
void UIPage::Reset() {}
void UIPage::InitUIControls() {}

void UIPage::PlayPopAnimation(std::string label) {
  if (mFlashScene) mFlashScene->PlayAnimation(label.c_str(), FLASH_PLAY_ONCE_2, FLASH_CHILD_IGNORE, 0);
}

bool UIPage::IsPlayingAnim() { return mFlashScene && mFlashScene->IsPlaying(); }

InteractibleElement* UIPage::GetButton(const std::string& name) {
  return mScriptInterface.GetElement(name.c_str());
}

void UIPage::AddButton(const std::string& name) {
  auto* button = new UIButton();
  mScriptInterface.AddInteractible(button, name);
  // Reports still reach the page through the owner scene; the fire mode stays at its default, on
  // the touch down.
  button->SetOwnerPage(this);
  button->SetState(UI_STATE_DEFAULT);
}

void UIPage::AddToRenderer(bool atFront) {
  // Without scene graphs (no renderer yet) the page is simply not drawn.
  if (!mFlashScene || !FlashRenderManager::isCreated()) return;
  FlashRenderManager& render = FlashRenderManager::instance();
  if (render.GetSceneGraphCount() > 0) render.GetSceneGraph(0)->AddNode(mFlashScene, atFront);
}

void UIPage::RemoveFromRender() {
  if (mFlashScene) mFlashScene->RemoveFromParent();
}

void UIPage::Free() {
  // The elements point into the scene: they go before the nodes do, those
  // the script detached among them, while the scene is whole.
  mScriptInterface.ClearInteractibles();
  mScriptInterface.DeleteDetachedNodes();
  delete mFlashScene;
  // Nulled so that a later Free, such as the destructor's, does not delete the scene twice.
  mFlashScene = nullptr;
  // The interface drops its pointer to the deleted scene before its own Free runs.
  mScriptInterface.SetFlashScene(nullptr);
  mScriptInterface.Free();
}

void UIPage::SentEventToScript(const char* name, int value) { mScriptInterface.SendEvent(name, value); }
