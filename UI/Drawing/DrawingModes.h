#pragma once
// What the child's finger does on the drawing popup's canvas.
//  - FreeDrawMode: every touch leaves ink; it never finishes by itself.
//  - DrawWordMode: the letters of a word appear one after another and are
//    traced stroke by stroke. Ink sticks only inside the current stroke's
//    mask; a stroke counts when the finger passes its control points in
//    order without leaving the mask (4 pixels of slack); a wrong move or a
//    lifted finger wipes the stroke's ink and it starts again.
//
// A letter is the scene symbol "Letter_<c>" whose direct children "Stroke1"
// to "Stroke16" (gaps skipped) are sprites with the labels "Intro" and
// "Complete"; a stroke holds "Mask" (an animated element whose child 0 is a
// sprite-sheet node: its current frame is the paintable area) and the
// bounding boxes "Bounding_ControlPoint1", "2", ... (no gaps, at most 16).
#include "UI/Drawing/DrawingCanvas.h"

#include <string>

class BoundingBoxNode;
class SpriteNode;

class ADrawingMode {
public:
  using Vector = IDrawingCanvas::Vector;
  virtual ~ADrawingMode() = default;
  virtual void OnStart() {}
  virtual void OnExit() {}
  virtual bool IsFinish() { return false; }
  virtual void Update(float) {}
  // The answer tells the popup whether to keep following this finger.
  virtual bool OnDrawStart(const Vector&) { return true; }
  virtual bool OnDrawMove(const Vector&, const Vector&) { return true; }
  virtual void OnDrawEnd(const Vector&) {}

  void Init(IDrawingCanvas* popup) { mPopup = popup; }

protected:
  IDrawingCanvas* mPopup = nullptr;
};

class FreeDrawMode : public ADrawingMode {
public:
  void OnStart() override {}
  bool OnDrawStart(const Vector& p) override;
  bool OnDrawMove(const Vector& from, const Vector& to) override;
};

class DrawingLetter {
public:
  using Vector = IDrawingCanvas::Vector;
  enum DrawLetterState { None = 0, StrokeIntro = 1, Drawing = 2, StrokeComplete = 3, LetterComplete = 4 };
  static constexpr int kMaxStrokes = 16;
  static constexpr int kMaxControlPoints = 16;
  // How far (in pixels) the finger may stray from the paintable area.
  static constexpr int kMaskTolerance = 4;

  DrawingLetter() = default;
  ~DrawingLetter();
  DrawingLetter(const DrawingLetter&) = delete;
  DrawingLetter& operator=(const DrawingLetter&) = delete;

  // Takes ownership of `letterNode` (deleting it takes it out of its parent).
  void Init(IDrawingCanvas* popup, SpriteNode* letterNode);
  void Start();
  void Update();
  bool OnDrawStart(const Vector& p);
  bool OnDrawMove(const Vector& from, const Vector& to);
  void OnDrawEnd(const Vector& p);
  bool IsLetterComplete() const { return mState == LetterComplete; }
  int GetStrokeCount() const { return mStrokeCount; }
  // Detaches the letter node and makes the whole canvas paintable again.
  void Remove();
  static std::string ComposeName(const char* base, int n);

  DrawLetterState GetState() const { return mState; }
  int GetStrokeIndex() const { return mStrokeIndex; }
  int GetControlPointIndex() const { return mControlPointIndex; }
  SpriteNode* GetLetterNode() const { return mLetterNode; }

private:
  void SetCurrentStroke(int index);
  void SetState(DrawLetterState state);
  void FailDraw();

  IDrawingCanvas* mPopup = nullptr;
  SpriteNode* mLetterNode = nullptr;  // owned
  DrawLetterState mState = None;
  int mStrokeCount = 0;
  FlashNode* mStrokes[kMaxStrokes] = {};
  int mStrokeIndex = 0;
  SpriteNode* mStrokeNode = nullptr;
  BoundingBoxNode* mControlPoints[kMaxControlPoints] = {};
  int mControlPointCount = 0;
  int mControlPointIndex = 0;
};

class DrawWordMode : public ADrawingMode {
public:
  static constexpr int kMaxLetters = 4;

  void OnStart() override;
  void OnExit() override;
  bool IsFinish() override { return mFinished; }
  void Update(float dt) override;
  bool OnDrawStart(const Vector& p) override;
  bool OnDrawMove(const Vector& from, const Vector& to) override;
  void OnDrawEnd(const Vector& p) override;

  // Letters past the fourth are left out (traced).
  void SetWord(const char* word);
  // The symbol "Letter_<letter>" as "DrawingLetter_<index>" at child index 1
  // of the popup's scene, (x, y) from the canvas node's position.
  void AddLetter(int index, char letter, int x, int y);
  void SetCurrentLetter(int index);
  void ProceedNextLetter();

  int GetLetterCount() const { return mLetterCount; }
  int GetCurrentIndex() const { return mCurrentIndex; }
  DrawingLetter* GetLetter(int index) { return index >= 0 && index < kMaxLetters ? &mLetters[index] : nullptr; }

private:
  int mLetterCount = 0;
  DrawingLetter mLetters[kMaxLetters];
  int mCurrentIndex = 0;
  DrawingLetter* mCurrentLetter = nullptr;
  bool mFinished = false;
};
