#pragma once
// The drawing popup of a spread page. The page script starts a
// DrawingInteractible and polls IsFinish; the element opens the UI page
// "DrawingPopup" (a DrawingInteractiblePopup) over the book. The page plays
// "Intro", then "LandingPage" with a drawing mode chosen by the reading
// level (free drawing at level 3, tracing a word otherwise), and "Outro"
// once the word is traced or "Button_Exit" is pressed; after the outro it
// leaves the screen and the spread HUD is current again.
#include "FlashRender/DataTypes/Drawing/PixelBuffer.h"
#include "Interactibles/SpreadElement.h"
#include "UI/Drawing/DrawingCanvas.h"
#include "UI/UIPage.h"

class ADrawingMode;
class DrawingNode;
class FlashGroupNode;
class DrawingInteractiblePopup;
struct lua_State;

class DrawingInteractible : public SpreadElement {
public:
  ~DrawingInteractible() override;
  void Update(float) override {}

  // Opens the popup (made on the first start of any element, reused after).
  void Start();
  // False until a start has opened the popup; true once its outro is over.
  // A start that could not open the popup leaves the element finished, so
  // the page script does not wait for a popup that will never come.
  bool IsFinish();
  DrawingInteractiblePopup* GetPopup() const { return mPopup; }

  static void RegisterToLua(lua_State* L);

private:
  DrawingInteractiblePopup* mPopup = nullptr;  // owned by the UI manager
  bool mStartFailed = false;
};

class DrawingInteractiblePopup : public UIPage, public IDrawingCanvas {
public:
  enum DrawingPopupState { Idle = 0, Intro = 1, Drawing = 3, Outro = 4 };
  using Vector = IDrawingCanvas::Vector;

  // Loads the brush image "Brush.png" from the UI folder.
  DrawingInteractiblePopup();
  ~DrawingInteractiblePopup() override;

  using UIPage::Init;
  // Called by the UI manager once the page is made.
  void Init() {}
  void Start();
  bool IsFinish() const { return mState == Idle; }
  void Exit() { SetState(Outro); }

  void Update(float dt) override;
  bool ProcessInputs(const InputMessage& msg) override;
  void OnButtonPressed(const std::string& button) override;
  void InitUIControls() override;

  FlashGroupNode* GetScene() const;
  DrawingNode* GetDrawingCanvas() const { return mDrawingCanvas; }
  DrawingBrush* GetCurrentBrush() { return &mBrush; }
  DrawingPopupState GetState() const { return mState; }
  ADrawingMode* GetDrawingMode() const { return mDrawingMode; }
  bool IsDrawing() const { return mIsDrawing; }

  Vector GetPositionInDrawCanvas(const Vector& point) const;
  Vector GetPositionInDrawCanvas(float x, float y) const { return GetPositionInDrawCanvas(Vector{x, y}); }

  void SetState(DrawingPopupState state);
  // The mode of the current reading level.
  void SelectDrawMode();
  // The mode of a given reading level: free drawing at 3, the word "bbb" at
  // 1 (the letter b practised three times), "bat" at any other level.
  void SelectDrawMode(int readLevel);

  // IDrawingCanvas, over the bound canvas node (nothing without one).
  void DrawLine(const Vector& from, const Vector& to) override;
  void ClearCanvas() override;
  void SetCanvasMask(int x, int y, const SpriteFrame* frame) override;
  void ClearCanvasMask() override;
  bool IsInsideCanvasMask(int x, int y, int radius) override;
  Vector GetCanvasPosition() override;
  FlashScene* GetDrawingScene() override { return mFlashScene; }

private:
  void ProcessDrawingInputs(const InputMessage& msg);
  void ProcessTouchEvent(const Vector& p);
  void ProcessTouchMove(const Vector& p);
  void ProcessTouchRelease(const Vector& p);
  void UpdateIntro();
  void UpdateDrawingState(float dt);
  void UpdateOutro();
  void PlayRootLabel(const char* label);
  bool RootPlaying() const;

  DrawingNode* mDrawingCanvas = nullptr;
  DrawingPopupState mState = Idle;
  bool mIsDrawing = false;
  Vector mLastTouch{};
  DrawingBrush mBrush;
  ADrawingMode* mDrawingMode = nullptr;  // owned
};
