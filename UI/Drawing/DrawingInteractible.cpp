/*
 * Runs the drawing popup as a small state machine standing between touch input, the drawing mode
 * and the canvas node. Update leads from Intro to Drawing to Outro to Idle, waiting for the root
 * timeline to stop or for the mode to finish. Touches go from ProcessInputs to the current mode,
 * which calls back through IDrawingCanvas to leave ink. Points stay in screen coordinates until
 * DrawLine converts them. SetState builds the mode on entering Drawing and deletes it on entering
 * Outro.
 */
#include "UI/Drawing/DrawingInteractible.h"

#include "DataBase/BookAppConfig.h"
#include "FlashRender/DataTypes/Drawing/DrawingLayer.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "UI/Drawing/DrawingModes.h"
#include "UI/UIManager.h"
#include "Vireo/WqEngine.h"

namespace {
constexpr const char* kPageName = "DrawingPopup";
constexpr const char* kFlashFile = "DrawingInteractiblePopup.flx";
constexpr const char* kSceneName = "Scene 1";
constexpr const char* kScriptFile = "DrawingInteractiblePopup.lua";
constexpr const char* kCanvasName = "DrawingCanvas_1";
constexpr const char* kExitButton = "Button_Exit";
constexpr const char* kSpreadHud = "SPREAD_UI";
// Values of InputMessage::type that the drawing reacts to; ProcessDrawingInputs ignores all
// others.
constexpr int kTouchDown = 4, kTouchUp = 5, kTouchDrag = 6;
}  // namespace

// ---- the UI manager's maker ---------------------------------------------------------

DrawingInteractiblePopup* UIManager::CreateDrawingInteractiblePopup(const std::string& name, bool setCurrent) {
  // A page already known by this name is reused. If it is of another type the cast gives null, and
  // the caller gets null instead of a second page under the same name.
  if (UIPage* existing = GetUI(name)) {
    auto* popup = dynamic_cast<DrawingInteractiblePopup*>(existing);
    if (popup && setCurrent) SetCurrentUI(popup);
    return popup;
  }
  auto* popup = new DrawingInteractiblePopup();
  if (!CreateUI(popup, name, kFlashFile, kSceneName, kScriptFile, setCurrent)) {
    // A page the manager did not accept still belongs to this function, so it is deleted here.
    delete popup;
    return nullptr;
  }
  popup->Init();
  return popup;
}

// ---- the element ----------------------------------------------------------------------

DrawingInteractible::~DrawingInteractible() = default;

void DrawingInteractible::Start() {
  mPopup = UIManager::instance().CreateDrawingInteractiblePopup(kPageName, true);
  // Set anew on each start, so a later success clears an earlier failure.
  mStartFailed = mPopup == nullptr;
  if (mStartFailed) {
    GE_TRACE("UI/Drawing/DrawingInteractible.cpp", "drawing popup page could not be made; the drawing is skipped");
    return;
  }
  mPopup->Start();
}

bool DrawingInteractible::IsFinish() {
  if (mStartFailed) return true;
  // The state read here is the popup's, so elements that share the popup see the same answer.
  return mPopup && mPopup->IsFinish();
}

void DrawingInteractible::RegisterToLua(lua_State* L) {
  using E = DrawingInteractible;
  // The class has to be added first, because the calls below fill in the entry it makes.
  lua_tinker::class_add<E>(L, "DrawingInteractible");
  lua_tinker::class_inh<E, SpreadElement>(L);
  lua_tinker::class_def<E>(L, "Start", &E::Start);
  lua_tinker::class_def<E>(L, "IsFinish", &E::IsFinish);
}

// ---- the popup page ---------------------------------------------------------------------

DrawingInteractiblePopup::DrawingInteractiblePopup() {
  std::string base;
  // The file name is appended without a separator, so the configured path must end in one.
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom("Root.UIBasePath", nullptr, true), base);
  mBrush.SetTexture((base + "Brush.png").c_str());
}

DrawingInteractiblePopup::~DrawingInteractiblePopup() { delete mDrawingMode; }

void DrawingInteractiblePopup::InitUIControls() {
  // A missing child and a node of another type both give null. Ink and mask calls then do nothing
  // and touches never reach the mode, but the states still run.
  mDrawingCanvas = mFlashScene ? dynamic_cast<DrawingNode*>(mFlashScene->GetChild(kCanvasName, false)) : nullptr;
  if (!mDrawingCanvas) GE_TRACE("UI/Drawing/DrawingInteractible.cpp", "drawing popup has no \"%s\"", kCanvasName);
}

FlashGroupNode* DrawingInteractiblePopup::GetScene() const { return mFlashScene; }

void DrawingInteractiblePopup::Start() {
  SetVisible(true);
  SetState(Intro);
  // The page is reused, so ink from an earlier drawing may still be there.
  if (mDrawingCanvas) mDrawingCanvas->Clear();
}

void DrawingInteractiblePopup::PlayRootLabel(const char* label) {
  if (mFlashScene) mFlashScene->PlayAnimation(label, FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
}

// Without a scene nothing counts as playing, so the intro and outro end at the next Update instead
// of holding the popup for good.
bool DrawingInteractiblePopup::RootPlaying() const { return mFlashScene && mFlashScene->IsPlaying(); }

void DrawingInteractiblePopup::SetState(DrawingPopupState state) {
  // The state is stored before its entry work runs. Idle has no such work; setting it just makes
  // IsFinish true.
  mState = state;
  switch (state) {
    case Intro:
      PlayRootLabel("Intro");
      break;
    case Drawing:
      PlayRootLabel("LandingPage");
      SelectDrawMode();
      break;
    case Outro:
      if (mDrawingMode) {
        // OnExit comes before the delete because a mode may still need the popup, as the word mode
        // does to lift its mask.
        mDrawingMode->OnExit();
        delete mDrawingMode;
        mDrawingMode = nullptr;
      }
      mIsDrawing = false;
      PlayRootLabel("Outro");
      break;
    default:
      break;
  }
}

void DrawingInteractiblePopup::SelectDrawMode() { SelectDrawMode((int)Vireo::WqEngine::instance()->getReadLevel()); }

void DrawingInteractiblePopup::SelectDrawMode(int readLevel) {
  // The old mode goes first, so its letter nodes are deleted before a new word inserts nodes with
  // the same names.
  delete mDrawingMode;
  mDrawingMode = nullptr;
  if (readLevel == 3) {
    mDrawingMode = new FreeDrawMode();
    mDrawingMode->Init(this);
  } else {
    auto* word = new DrawWordMode();
    // Init must precede SetWord, which places the letters through the popup that Init hands over.
    word->Init(this);
    word->SetWord(readLevel == 1 ? "bbb" : "bat");
    mDrawingMode = word;
  }
  mDrawingMode->OnStart();
}

void DrawingInteractiblePopup::Update(float dt) {
  switch (mState) {
    case Intro:
      UpdateIntro();
      break;
    case Drawing:
      UpdateDrawingState(dt);
      break;
    case Outro:
      UpdateOutro();
      break;
    default:
      break;
  }
}

void DrawingInteractiblePopup::UpdateIntro() {
  if (!RootPlaying()) SetState(Drawing);
}

void DrawingInteractiblePopup::UpdateDrawingState(float dt) {
  if (!mDrawingMode) return;
  mDrawingMode->Update(dt);
  // SetState deletes the mode, so mDrawingMode must not be used after this line. The check sits
  // outside the mode's own Update for the same reason.
  if (mDrawingMode->IsFinish()) SetState(Outro);
}

void DrawingInteractiblePopup::UpdateOutro() {
  if (RootPlaying()) return;
  RemoveFromRender();
  SetState(Idle);
  if (UIManager::isCreated()) UIManager::instance().SetCurrentUI(kSpreadHud);
}

// The mode sees a touch before the base page does, so a press on a button during Drawing reaches
// both. The result is true whatever the base page answers.
bool DrawingInteractiblePopup::ProcessInputs(const InputMessage& msg) {
  if (mState == Drawing) ProcessDrawingInputs(msg);
  UIPage::ProcessInputs(msg);
  return true;
}

void DrawingInteractiblePopup::OnButtonPressed(const std::string& button) {
  // Not tied to a state: leaving during the intro goes straight to the outro, with no mode to
  // delete.
  if (button == kExitButton) Exit();
}

void DrawingInteractiblePopup::ProcessDrawingInputs(const InputMessage& msg) {
  if (!mDrawingCanvas) return;
  const Vector p{(float)msg.pos.x, (float)msg.pos.y};
  switch (msg.type) {
    case kTouchDown:
      ProcessTouchEvent(p);
      break;
    case kTouchDrag:
      ProcessTouchMove(p);
      break;
    case kTouchUp:
      ProcessTouchRelease(p);
      break;
    default:
      break;
  }
}

void DrawingInteractiblePopup::ProcessTouchEvent(const Vector& p) {
  if (!mDrawingMode) return;
  // The mode's answer decides whether the following drags count. A letter refuses while its intro
  // plays, and that touch then stays without ink until the next touch down.
  mIsDrawing = mDrawingMode->OnDrawStart(p);
  mLastTouch = p;
}

void DrawingInteractiblePopup::ProcessTouchMove(const Vector& p) {
  if (!mIsDrawing || !mDrawingMode) return;
  // False means the stroke was completed or failed, so the rest of this drag is ignored. Otherwise
  // the point becomes the start of the next segment.
  mIsDrawing = mDrawingMode->OnDrawMove(mLastTouch, p);
  mLastTouch = p;
}

void DrawingInteractiblePopup::ProcessTouchRelease(const Vector& p) {
  mIsDrawing = false;
  // Passed on even when the mode had refused the drag; the mode itself decides whether the release
  // matters.
  if (mDrawingMode) mDrawingMode->OnDrawEnd(p);
}

DrawingInteractiblePopup::Vector DrawingInteractiblePopup::GetPositionInDrawCanvas(const Vector& point) const {
  if (!mDrawingCanvas) return point;
  // The inverse world matrix undoes the canvas node's placement and scale, giving the point in the
  // canvas's own coordinates.
  return mDrawingCanvas->GetInverseWorldMatrix().TransformPoint(point);
}

void DrawingInteractiblePopup::DrawLine(const Vector& from, const Vector& to) {
  if (!mDrawingCanvas) return;
  const Vector a = GetPositionInDrawCanvas(from), b = GetPositionInDrawCanvas(to);
  if (a == b) {
    // The canvas stamps a segment without its end, so a touch that does not
    // move would leave nothing: stamp the brush once, placed as along a line.
    mDrawingCanvas->Draw((int)(a.x - 2), (int)(a.y - 2), mBrush.GetBuffer(), mBrush.GetWidth(), mBrush.GetHeight());
    return;
  }
  mDrawingCanvas->DrawLine(mBrush, a, b);
}

void DrawingInteractiblePopup::ClearCanvas() {
  if (mDrawingCanvas) mDrawingCanvas->Clear();
}

void DrawingInteractiblePopup::SetCanvasMask(int x, int y, const SpriteFrame* frame) {
  if (mDrawingCanvas) mDrawingCanvas->SetMask(x, y, frame);
}

void DrawingInteractiblePopup::ClearCanvasMask() {
  if (mDrawingCanvas) mDrawingCanvas->ClearMask();
}

bool DrawingInteractiblePopup::IsInsideCanvasMask(int x, int y, int radius) {
  // Without a canvas no point is inside.
  return mDrawingCanvas && mDrawingCanvas->IsInsideMask(x, y, radius);
}

DrawingInteractiblePopup::Vector DrawingInteractiblePopup::GetCanvasPosition() {
  return mDrawingCanvas ? mDrawingCanvas->GetPosition() : Vector{0.0f, 0.0f};
}
