#pragma once
// The letter-tracing stage: loads a letter's strokes, mask picture and
// animated visual from the activity's scene, places a green start dot and a
// red end dot on the current stroke, tests each touch against the stroke,
// lays ink where the finger passes (only inside the letter's mask), plays the
// visual's short animations, can trace a stroke by itself as a tutorial, and
// reports through six signals that the activity connects to. The activity
// decides when letters start; the stage never does.
#include "IStage/ISTracing/ISBrush.h"
#include "IStage/ISTracing/ISTracingLetter.h"

#include <sigc++/sigc++.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FlashAnimatedElement;
class FlashGroupNode;
class FlashNode;
class FlashScene;

namespace IStage {

// What the stage asks of the activity that owns it.
class ISTracingOwner {
public:
  virtual ~ISTracingOwner() = default;
  // Shows or hides the activity's restart button.
  virtual void ShowRestart(bool show) = 0;
  // The finger lifted while drawing freely (a letter without strokes).
  virtual void onLiftUp() = 0;
};

class ISTracing {
public:
  using Point = tMath::tVector<float, 2>;

  enum TracingAnimFlag : int {
    ANIM_INTRO = 0,          // "Begin1"
    ANIM_STROKE_FINISH = 1,  // "Finish" + stroke number
    ANIM_LETTER_FINISH = 2,  // "Finish_Letter"
    ANIM_SENTENCE = 5,
    ANIM_STROKE_PRESENT = 6,  // "OutSide" + stroke number
    ANIM_NONE = 7,
  };

  // The letter's animated visual: the scene's "Letter" group and its child
  // "VisualLetter".
  class VisualContainer {
  public:
    explicit VisualContainer(FlashGroupNode* group);
    void SetVisible(bool visible);
    void SetPosition(const Point& p);
    Point GetOffset() const;
    Point GetVisualPosition() const;
    void PlayVisualAnim(const std::string& label);
    bool IsPlayingAnim() const;
    // The group's "VisualLetter" child is deleted and e takes its name and
    // place (index 0).
    void ChangeVisual(FlashAnimatedElement* e);
    FlashGroupNode* GetGroup() const { return m_group; }
    FlashAnimatedElement* GetVisual() const { return m_visual; }

  private:
    FlashGroupNode* m_group;
    FlashAnimatedElement* m_visual = nullptr;
  };

  static constexpr float kMaskWidth = 320.0f;
  static constexpr float kMaskHeight = 240.0f;
  static constexpr float kDefaultLineSize = 26.0f;

  explicit ISTracing(ISTracingOwner* owner);
  ~ISTracing();
  ISTracing(const ISTracing&) = delete;
  ISTracing& operator=(const ISTracing&) = delete;

  sigc::signal<void()> sigTraceBegin;
  sigc::signal<void()> sigOutSide;
  sigc::signal<void()> sigLiftUp;
  sigc::signal<void()> sigStrokeFinish;
  sigc::signal<void()> sigLetterFinish;
  sigc::signal<void(TracingAnimFlag)> sigAnimEnd;

  void OnCreate();
  void OnInit();
  // 0, or 0x80004005 (traced) when the scene lacks "Letter" or
  // "Bounding_Shape", or the brush picture loads in none of its formats.
  std::int32_t OnInitResources(FlashScene* scene);
  // Loads the letter of that id ("CAP" + letter, "LC" + letter, or a basic
  // stroke "HL", "VL", "CL", "AL"): mask, strokes and visual. A task file
  // that does not load leaves the previous letter as it was.
  void ChangeLetter(const std::string& id);
  static std::string ConstructTaskFileNameFromLetterId(const std::string& id);
  // Folder and mask path of an id under the lesson path.
  static std::string LetterFolder(const std::string& lessonPath, const std::string& id);
  static std::string MaskPath(const std::string& folder, const std::string& id);
  // The mask picture (any image format the engine reads, the extension
  // tried as the texture manager does); none when it does not load.
  void LoadMask(const char* path);
  void ISInitGuideDots();
  void UpdateInput();
  void OnUpdate(float dt);
  void OnRender();
  void NextStroke();
  void NextLetter();
  void NextLetterWithoutCallback();
  void PostActAfterRepeat();
  void ShowIntro();
  void ShowStrokeFinish();
  void ShowLetterFinish();
  void ShowStrokePresent();
  void PlaySentence(int n);
  void ShowTutorial(float speed);
  void UpdateTutorial(float dt);
  void EnableRepeatButton(bool enable);
  void ShowDots(bool show);
  void ClearGuideDots();
  void RefreshGuideDots();
  void SynchronizeGuideDots(const Point& p);
  void Show(bool show);
  void DrawTracing();
  void DrawMask(float x, float y, float w, float h);
  void Close();
  void HideSentence() {}
  void ShowFlipUp() {}
  void ShowOutSide() {}
  void OnNotifyTimelineStateChanged() {}

  // Touches are tested only while true; the activity sets it directly.
  bool m_inputEnabled = false;

  bool IsDrawing() const { return m_drawing; }
  bool IsTutorialRunning() const { return m_tutorialRunning; }
  bool IsAnimationPending() const { return m_animationPending; }
  TracingAnimFlag GetAnimFlag() const { return m_animFlag; }
  ISTracingLetter* GetLetter() const { return m_letter.get(); }
  Misc::Brush* GetBrush() const { return m_brush.get(); }
  VisualContainer* GetVisual() const { return m_visual.get(); }
  const std::vector<FlashNode*>& GetGuideDots() const { return m_guideDots; }
  bool HasMask() const { return !m_maskPixels.empty(); }
  const std::string& GetLessonPath() const { return m_lessonPath; }
  float GetAreaX() const { return m_areaX; }
  float GetAreaY() const { return m_areaY; }
  float GetAreaWidth() const { return m_areaWidth; }
  float GetAreaHeight() const { return m_areaHeight; }

private:
  // The ink may land only inside the mask's opaque part, laid over the
  // letter's box; without a mask (or strokes) anywhere.
  void applyInkMask();
  void playDot(int index, const char* label);
  void moveDot(int index, const Point& p);

  bool m_drawing = false;
  bool m_tutorialRunning = false;
  std::unique_ptr<ISTracingLetter> m_letter;
  std::unique_ptr<Misc::Brush> m_brush;
  std::unique_ptr<VisualContainer> m_visual;
  bool m_animationPending = false;
  TracingAnimFlag m_animFlag = ANIM_NONE;
  std::vector<FlashNode*> m_guideDots;
  // The mask scaled to the letter's 320 x 240 box, RGBA words.
  std::vector<std::uint32_t> m_maskPixels;
  float m_tutorialSpeed = 0.0f;
  float m_tutorialPosition = 0.0f;
  std::string m_lessonPath;
  FlashScene* m_scene = nullptr;
  ISTracingOwner* m_owner;
  float m_areaX = 0.0f, m_areaY = 0.0f;
  float m_areaWidth = 0.0f, m_areaHeight = 0.0f;
  // The last frame time, so the ink's fade advances as frames pass.
  int m_frameMs = 0;
};

}  // namespace IStage
