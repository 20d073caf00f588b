/*
 * Implements the two drawing modes: free ink, and a word traced stroke by stroke. DrawWordMode
 * hands updates and touches to its current DrawingLetter, which takes each stroke through
 * StrokeIntro, Drawing and StrokeComplete, and ends in LetterComplete so that the word moves on.
 * Update ends the animated steps, while Drawing ends only when a drag has passed the control
 * points in order. Canvas and mask belong to the popup and are shared by the letters, so each
 * stroke sets or clears the mask when it becomes current.
 */
#include "UI/Drawing/DrawingModes.h"

#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GEBase/Trace.h"

#include <algorithm>

namespace {

void playOnce(FlashAnimatedElement* node, const char* label) {
  // The node is null when a stroke is not a SpriteNode; it can still be traced, just without
  // animation.
  if (node) node->PlayAnimation(label, FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
}

}  // namespace

// ---- free drawing ---------------------------------------------------------------

bool FreeDrawMode::OnDrawStart(const Vector& p) {
  // Equal ends make a dot, so a tap leaves a mark.
  mPopup->DrawLine(p, p);
  return true;
}

bool FreeDrawMode::OnDrawMove(const Vector& from, const Vector& to) {
  mPopup->DrawLine(from, to);
  return true;
}

// ---- one letter -------------------------------------------------------------------

DrawingLetter::~DrawingLetter() { delete mLetterNode; }

// ComposeName("Stroke", 2) gives "Stroke2". Strokes and control points count from 1, letters from
// 0.
std::string DrawingLetter::ComposeName(const char* base, int n) { return std::string(base) + std::to_string(n); }

void DrawingLetter::Init(IDrawingCanvas* popup, SpriteNode* letterNode) {
  mPopup = popup;
  mLetterNode = letterNode;
  mStrokeCount = 0;
  if (!letterNode) return;
  for (int n = 1; n <= kMaxStrokes; ++n) {
    // Gaps in the numbering are closed up: with only Stroke1 and Stroke3 present, they become
    // strokes 0 and 1.
    if (FlashNode* stroke = letterNode->GetChild(ComposeName("Stroke", n), false)) mStrokes[mStrokeCount++] = stroke;
  }
}

void DrawingLetter::Start() {
  // A letter with nothing to trace (no node, no strokes) is done at once, so
  // the word goes on.
  if (mStrokeCount == 0) {
    GE_TRACE("UI/Drawing/DrawingModes.cpp", "drawing letter has no strokes; skipped");
    mState = LetterComplete;
    return;
  }
  // The stroke must be chosen before the state is set, since entering StrokeIntro plays the
  // animation of mStrokeNode.
  SetCurrentStroke(0);
  SetState(StrokeIntro);
}

void DrawingLetter::SetCurrentStroke(int index) {
  mStrokeIndex = index;
  FlashNode* stroke = mStrokes[index];
  mStrokeNode = dynamic_cast<SpriteNode*>(stroke);

  const Vector canvas = mPopup->GetCanvasPosition();
  auto* group = dynamic_cast<FlashGroupNode*>(stroke);
  auto* mask = group ? dynamic_cast<FlashGroupNode*>(group->GetChild("Mask", false)) : nullptr;
  auto* sheet = mask && mask->GetChildCount() > 0 ? dynamic_cast<SpriteSheetNode*>(mask->GetChildAt(0)) : nullptr;
  if (sheet) {
    const Vector corner = sheet->GetWorldMatrix().TransformPoint(0.0f, 0.0f);
    // The mask is placed in canvas coordinates: a corner at (140, 60) on screen with the canvas at
    // (100, 50) gives (40, 10).
    mPopup->SetCanvasMask((int)(corner.x - canvas.x), (int)(corner.y - canvas.y), sheet->GetCurrentFramePtr());
  } else {
    // Without a mask the whole canvas takes ink; the control points still
    // decide when the stroke is done.
    GE_TRACE("UI/Drawing/DrawingModes.cpp", "drawing stroke %d has no mask", index + 1);
    mPopup->ClearCanvasMask();
  }

  mControlPointCount = 0;
  mControlPointIndex = 0;
  // Unlike the strokes, the points stop at the first gap: with 1, 2 and 4 present, only 1 and 2
  // are used.
  for (int n = 1; group && n <= kMaxControlPoints; ++n) {
    auto* point = dynamic_cast<BoundingBoxNode*>(group->GetChild(ComposeName("Bounding_ControlPoint", n), false));
    if (!point) break;
    mControlPoints[mControlPointCount++] = point;
  }
}

void DrawingLetter::SetState(DrawLetterState state) {
  mState = state;
  if (state == StrokeIntro) {
    playOnce(mStrokeNode, "Intro");
  } else if (state == StrokeComplete) {
    // The child's ink is wiped before the "Complete" animation plays.
    mPopup->ClearCanvas();
    playOnce(mStrokeNode, "Complete");
  }
}

void DrawingLetter::Update() {
  // The letter node's own timeline paces the strokes, not the stroke's.
  const bool playing = mLetterNode && mLetterNode->IsPlaying();
  if (mState == StrokeIntro) {
    if (!playing) SetState(Drawing);
  } else if (mState == StrokeComplete) {
    if (playing) return;
    // With two strokes, the index going from 0 to 1 starts the second, and going from 1 to 2
    // completes the letter.
    if (++mStrokeIndex >= mStrokeCount) {
      SetState(LetterComplete);
    } else {
      SetCurrentStroke(mStrokeIndex);
      SetState(StrokeIntro);
    }
  }
}

bool DrawingLetter::OnDrawStart(const Vector& p) {
  // Touches count only in Drawing, so none can leave ink during an intro or a completion
  // animation.
  if (mState != Drawing) return false;
  mPopup->DrawLine(p, p);
  return true;
}

// Drops the ink and the progress but leaves the state at Drawing, so the next touch retries the
// same stroke from its first control point.
void DrawingLetter::FailDraw() {
  mPopup->ClearCanvas();
  mControlPointIndex = 0;
}

bool DrawingLetter::OnDrawMove(const Vector& from, const Vector& to) {
  if (mState != Drawing) return false;
  mPopup->DrawLine(from, to);
  bool passed = mControlPointCount == 0;  // nothing to pass: the first move completes it
  if (!passed) {
    BoundingBoxNode* next = mControlPoints[mControlPointIndex];
    Vector crossing{};
    // The line test catches a fast drag that jumps over the box between two touch events.
    passed = next->HitTest(to) || next->IntersectWithLine(from, to, crossing);
  }
  if (passed) {
    // At most one point is passed per move. With three points, the first two passes return true
    // and keep the drag going; the third brings the index to 3 and completes the stroke.
    if (mControlPointCount > 0 && ++mControlPointIndex < mControlPointCount) return true;
    SetState(StrokeComplete);
    // False ends the drag in the popup, so the next stroke needs a new touch.
    return false;
  }
  const Vector canvas = mPopup->GetCanvasPosition();
  // Straying up to kMaskTolerance from the paintable area is forgiven; beyond that the stroke
  // starts over.
  if (mPopup->IsInsideCanvasMask((int)(to.x - canvas.x), (int)(to.y - canvas.y), kMaskTolerance)) return true;
  FailDraw();
  return false;
}

void DrawingLetter::OnDrawEnd(const Vector&) {
  // Lifting the finger before the last control point fails the stroke. After completion the state
  // has changed, so the release does nothing.
  if (mState == Drawing) FailDraw();
}

void DrawingLetter::Remove() {
  // The node only leaves its parent here; the destructor still deletes it.
  if (mLetterNode) mLetterNode->RemoveFromParent();
  if (mPopup) mPopup->ClearCanvasMask();
}

// ---- a word -----------------------------------------------------------------------

void DrawWordMode::SetWord(const char* word) {
  const std::string text = word ? word : "";
  if (text.size() > (size_t)kMaxLetters) {
    GE_TRACE("UI/Drawing/DrawingModes.cpp", "drawing word \"%s\" has more than %d letters; the rest are left out",
             text.c_str(), kMaxLetters);
  }
  mLetterCount = (int)std::min(text.size(), (size_t)kMaxLetters);
  // Letters stand 100 apart: "bat" gets x offsets 40, 140 and 240, all with y 5.
  for (int i = 0; i < mLetterCount; ++i) AddLetter(i, text[(size_t)i], 40 + 100 * i, 5);
}

void DrawWordMode::AddLetter(int index, char letter, int x, int y) {
  if (index < 0 || index >= kMaxLetters) return;
  FlashScene* scene = mPopup->GetDrawingScene();
  SpriteNode* node = nullptr;
  if (scene) {
    const std::string symbol = std::string("Letter_") + letter;
    // The symbol comes from the letter and the name from the index, so the three letters of "bbb"
    // share "Letter_b" but have distinct names.
    node = scene->InsertSprite(1, DrawingLetter::ComposeName("DrawingLetter_", index).c_str(), symbol.c_str());
  }
  if (node) {
    const Vector canvas = mPopup->GetCanvasPosition();
    node->SetPosition(canvas.x + (float)x, canvas.y + (float)y);
    node->Update(0.0f, false);
  }
  // Init runs even with a null node: the letter then has no strokes, and Start marks it complete.
  mLetters[index].Init(mPopup, node);
}

void DrawWordMode::OnStart() {
  mFinished = false;
  SetCurrentLetter(0);
}

void DrawWordMode::SetCurrentLetter(int index) {
  // The bound is the size of the array, not the length of the word; ProceedNextLetter checks the
  // length.
  if (index < 0 || index >= kMaxLetters) return;
  mCurrentIndex = index;
  mCurrentLetter = &mLetters[index];
  mCurrentLetter->Start();
}

void DrawWordMode::ProceedNextLetter() {
  ++mCurrentIndex;
  if (mCurrentIndex < mLetterCount) SetCurrentLetter(mCurrentIndex);
  else mFinished = true;  // the last letter stays current
}

void DrawWordMode::Update(float) {
  if (!mCurrentLetter || mFinished) return;
  mCurrentLetter->Update();
  // A letter without strokes is complete as soon as it starts, so the next Update passes over it.
  if (mCurrentLetter->IsLetterComplete()) ProceedNextLetter();
}

bool DrawWordMode::OnDrawStart(const Vector& p) { return mCurrentLetter && mCurrentLetter->OnDrawStart(p); }

bool DrawWordMode::OnDrawMove(const Vector& from, const Vector& to) {
  return mCurrentLetter && mCurrentLetter->OnDrawMove(from, to);
}

void DrawWordMode::OnDrawEnd(const Vector& p) {
  if (mCurrentLetter) mCurrentLetter->OnDrawEnd(p);
}

// The popup outlives the mode, and a mask left behind would limit the ink of a later drawing.
void DrawWordMode::OnExit() { mPopup->ClearCanvasMask(); }
