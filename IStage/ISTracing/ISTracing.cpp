/*
 * Runs the tracing of a letter: it loads the stroke task, mask and visual for a letter id, follows
 * the pointer along the current stroke while inking it, and moves on to the next stroke when the
 * last point is reached. OnInitResources must succeed before ChangeLetter can place a letter;
 * after that UpdateInput, OnUpdate and OnRender do the work of a frame. Progress is reported
 * through signals and the owner. Handlers may close the stage in the middle of a call, so the
 * letter, brush and visual are tested again after signals.
 */
#include "IStage/ISTracing/ISTracing.h"

#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GEBase/File.h"
#include "GEBase/Profiler.h"
#include "GEBase/Trace.h"
#include "GERender/GLDynamicRender.h"
#include "GERender/RenderHeader.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "DataBase/BookAppConfig.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "IStage/ISBookServices.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

namespace IStage {

namespace {

const char kSource[] = "IStage/ISTracing/ISTracing.cpp";
constexpr std::int32_t kFailed = (std::int32_t)0x80004005u;

// Traces with the given category for this one call.
#define TRACING_TRACE(category, useErrorFunc, ...)                     \
  do {                                                                 \
    TraceCategoryGuard tracingGuard_(category);                        \
    trace(kSource, __LINE__, false, useErrorFunc, false, __VA_ARGS__); \
  } while (0)

// The node's local origin in the world, from the local matrices up its chain
// (the world matrices may not have been built yet).
ISTracing::Point worldOrigin(FlashNode* node) {
  // The walk goes from the node up to the root, multiplying each parent's local matrix onto the
  // product so far. The translation left at the end is where the node's own (0, 0) lands.
  FlashMatrix m;
  for (FlashNode* n = node; n; n = n->GetParent()) {
    n->UpdateLocalTransform();
    FlashMatrix product;
    FlashMatrix::Multiply(product, m, n->GetLocalMatrix());
    m = product;
  }
  return ISTracing::Point{m.tx, m.ty};
}

// Gives null for a null group, a missing child or a child of another type, so callers need only
// one test.
template <class T>
T* childOf(FlashGroupNode* group, const char* name) {
  return group ? dynamic_cast<T*>(group->GetChild(name, false)) : nullptr;
}

// Lets a reference to a point list be bound when there is no letter.
const std::vector<ISTracing::Point> kNoPoints;

}  // namespace

// ---------------------------------------------------------------- visual

ISTracing::VisualContainer::VisualContainer(FlashGroupNode* group) : m_group(group) {
  // The group must not be null, which OnInitResources checks before making the container. A
  // missing letter element is allowed: the methods that use m_visual then do nothing or report the
  // origin.
  m_visual = childOf<FlashAnimatedElement>(group, "VisualLetter");
  // The stage shows and hides the letter; animation leaves that alone.
  m_group->SetAnimationIgnoreFlag(FLASH_IGNORE_VISIBILITY);
}

void ISTracing::VisualContainer::SetVisible(bool visible) { m_group->SetVisible(visible, false); }

void ISTracing::VisualContainer::SetPosition(const Point& p) { m_group->SetPosition(p); }

ISTracing::Point ISTracing::VisualContainer::GetOffset() const { return worldOrigin(m_group); }

ISTracing::Point ISTracing::VisualContainer::GetVisualPosition() const {
  return m_visual ? m_visual->GetPosition() : Point{0.0f, 0.0f};
}

void ISTracing::VisualContainer::PlayVisualAnim(const std::string& label) {
  if (m_visual) m_visual->PlayAnimation(label.c_str(), FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
}

bool ISTracing::VisualContainer::IsPlayingAnim() const { return m_visual && m_visual->IsPlaying(); }

// Takes ownership of e, which is deleted when the group has no room. The old visual is found by
// its name, so the new one must be given that same name or the next change could not remove it. A
// null e just leaves the group without a visual.
void ISTracing::VisualContainer::ChangeVisual(FlashAnimatedElement* e) {
  // The replaced visual is deleted: a letter change leaks nothing.
  m_group->RemoveChild(std::string("VisualLetter"), true);
  m_visual = nullptr;
  if (!e) return;
  e->SetName("VisualLetter");
  if (m_group->InsertChild(0, e, true) < 0) {
    TRACING_TRACE(0xFFFFFFFFu, false, "ISTracing: the letter group is full; visual dropped.\n");
    delete e;
    return;
  }
  m_visual = e;
}

// ---------------------------------------------------------------- stage

ISTracing::ISTracing(ISTracingOwner* owner) : m_owner(owner) {}

// The scene's nodes may already be gone: only what the stage owns is freed.
ISTracing::~ISTracing() = default;

void ISTracing::OnCreate() {
  m_inputEnabled = false;
  m_drawing = false;
  m_tutorialRunning = false;
  m_animationPending = false;
  m_animFlag = ANIM_NONE;
  m_tutorialSpeed = 0.0f;
  m_letter.reset();
  m_brush.reset();
  m_visual.reset();
  m_maskPixels.clear();
}

void ISTracing::OnInit() {
  // The letter starts without a task and the brush without a picture, so this has to run before
  // OnInitResources sets the ink texture.
  m_letter = std::make_unique<ISTracingLetter>();
  m_brush = std::make_unique<Misc::Brush>();
}

// Returns 0 on success and kFailed when the letter group, the bounding box or the ink picture is
// missing. What was set up before the failure stays set.
std::int32_t ISTracing::OnInitResources(FlashScene* scene) {
  OnInit();
  m_scene = scene;
  auto fail = [] {
    TRACING_TRACE(0xFFFFFFFFu, true, "ISTracing: OnInitResources() failed!!\n");
    return kFailed;
  };
  auto* group = childOf<FlashGroupNode>(scene, "Letter");
  if (!group) return fail();
  m_visual = std::make_unique<VisualContainer>(group);
  m_visual->SetVisible(false);
  auto* area = childOf<BoundingBoxNode>(scene, "Bounding_Shape");
  if (!area) return fail();
  // The tracing area is kept in world coordinates with its size cut to whole pixels; ChangeLetter
  // centres letters in it.
  const Point origin = worldOrigin(area);
  m_areaX = origin.x;
  m_areaY = origin.y;
  m_areaWidth = std::trunc(area->GetWidth());
  m_areaHeight = std::trunc(area->GetHeight());

  ISBookServices* services = ISGetBookServices();
  const std::string book = services ? services->GetBookName() : std::string();
  auto node = [&book](const char* key) {
    std::string path;
    BookAppConfig::BuildBookConfigPath(path, key, book);
    return gConfigFile.findPropertyNodeFrom(path.c_str(), nullptr, true);
  };
  std::string texture;
  float lineSize = kDefaultLineSize;
  m_lessonPath.clear();
  BookAppConfig::GetValue(node("letter_tracing_lesson_path"), m_lessonPath);
  BookAppConfig::GetValue(node("letter_tracing_tex_path"), texture);
  BookAppConfig::GetValue(node("letter_tracing_line_size"), lineSize);
  if (!m_brush->setTexture(texture)) {
    // The ink's files by the brush's extensions: the one there that gives no
    // picture is named, or the name none is found by.
    std::string found;
    for (const char* extension : {".udi", ".png", ".bmp", ".jpg"})
      if (found.empty() && File::isFileExist((texture + extension).c_str())) found = texture + extension;
    if (found.empty())
      TRACING_TRACE(0xFFFFFFFFu, false, "ISTracing: no ink at %s (.udi, .png, .bmp, .jpg)\n", texture.c_str());
    else
      TRACING_TRACE(0xFFFFFFFFu, false, "ISTracing: ink %s refused: it is damaged or not a picture\n", found.c_str());
    return fail();
  }
  m_brush->SetSize(lineSize);
  return 0;
}

// Turns a letter id into the base name of its task file: "CAPA" gives "upper_A" and "LCA" gives
// "lower_A". Stroke ids containing HL, VL, CL or AL are returned as they are, and so is an unknown
// id, after a trace.
std::string ISTracing::ConstructTaskFileNameFromLetterId(const std::string& id) {
  std::string name = id;
  size_t at = name.find("CAP");
  if (at != std::string::npos) return name.replace(at, 3, "upper_");
  at = name.find("LC");
  if (at != std::string::npos) return name.replace(at, 2, "lower_");
  bool known = false;
  for (const char* stroke : {"HL", "VL", "CL", "AL"}) known = known || name.find(stroke) != std::string::npos;
  if (!known) TRACING_TRACE(1, false, "ISTracing: Unwantted letter Id !\n");
  return name;
}

// An id of two characters names its own folder, a longer one the folder of its last character:
// "HL" gives "HL/" and "CAPA" gives "A/". Nothing is put between lessonPath and the folder, so the
// path must bring its own separator.
std::string ISTracing::LetterFolder(const std::string& lessonPath, const std::string& id) {
  const std::string letter = id.size() == 2 || id.empty() ? id : id.substr(id.size() - 1);
  return lessonPath + letter + "/";
}

std::string ISTracing::MaskPath(const std::string& folder, const std::string& id) {
  const std::string task = ConstructTaskFileNameFromLetterId(id);
  // "CL" has to be tested before the plain "C", which would otherwise cut it down to its last
  // character. "CAPA" takes the mask "A" in its folder, and "LCA" takes "lower_a", unlike its task
  // file "lower_A". Ids such as "HL" use the task name, and anything else gives the bare folder.
  if (id.compare(0, 2, "CL") == 0) return folder + task;
  if (id.compare(0, 1, "C") == 0) return folder + id.substr(id.size() - 1);
  if (id.compare(0, 1, "L") == 0) {
    std::string small = task;
    // The small letter's mask; only a capital A to Z has one.
    if (!small.empty() && small.back() >= 'A' && small.back() <= 'Z') small.back() = (char)(small.back() + 32);
    return folder + small;
  }
  if (id.size() > 1 && id[1] == 'L') return folder + task;
  return folder;
}

void ISTracing::LoadMask(const char* path) {
  m_maskPixels.clear();
  // The brush recognises a mask by its address and place, and the vector may reuse its storage for
  // the new pixels. Without this call a new letter at the same spot could keep the old mask.
  if (m_brush) m_brush->ForgetInkMask();
  DrawingBrush picture;
  bool loaded = false;
  const std::string base = path ? path : "";
  std::string refused;  // the first mask file there that did not give a picture
  // The path is tried as given first, then with each extension. A candidate ending in a slash is a
  // folder and is skipped.
  for (const char* extension : {"", ".png", ".udi", ".tga", ".bmp", ".jpg"}) {
    const std::string candidate = base + extension;
    if (candidate.empty() || candidate.back() == '/') continue;
    if (picture.SetTexture(candidate.c_str()) && picture.GetWidth() > 0 && picture.GetHeight() > 0) {
      loaded = true;
      break;
    }
    if (refused.empty() && File::isFileExist(candidate.c_str())) refused = candidate;
  }
  if (!loaded) {
    TRACING_TRACE(1, false, "ISTracing: load mask failed!\n");
    if (!refused.empty())
      TRACING_TRACE(1, false, "ISTracing: mask %s refused: it is damaged or not a picture\n", refused.c_str());
    else
      TRACING_TRACE(1, false, "ISTracing: no mask at %s\n", base.c_str());
    // With no pixels left this clears the brush's mask, so a letter without a mask file can be
    // inked everywhere.
    applyInkMask();
    return;
  }
  // Stretched over the letter's box as it is drawn there, nearest texel.
  const int w = (int)kMaskWidth, h = (int)kMaskHeight;
  m_maskPixels.resize((size_t)w * (size_t)h);
  const std::uint32_t* source = picture.GetBuffer();
  const int sw = picture.GetWidth(), sh = picture.GetHeight();
  std::vector<int> column((size_t)w);
  // Each target column's source column is worked out once. With w 200 and sw 100, x 0 to 3 give 0,
  // 0, 1, 1; the rounding down keeps the largest index below sw.
  for (int x = 0; x < w; ++x) column[(size_t)x] = x * sw / w;
  std::uint32_t* out = m_maskPixels.data();
  // Starting last at -1 makes the first row be sampled, so the copy from the row above never
  // reaches before the buffer.
  for (int y = 0, last = -1; y < h; ++y, out += w) {
    const int sy = y * sh / h;
    // A source row stretched over several rows is sampled once and copied.
    if (sy == last) {
      std::copy_n(out - w, w, out);
      continue;
    }
    last = sy;
    const std::uint32_t* row = source + (size_t)sy * (size_t)sw;
    for (int x = 0; x < w; ++x) out[x] = row[column[(size_t)x]];
  }
  applyInkMask();
}

void ISTracing::ChangeLetter(const std::string& id) {
  if (!m_scene || !m_visual) {
    TRACING_TRACE(1, false, "ISTracing: ChangeLetter before the resources are in.\n");
    return;
  }
  const std::string folder = LetterFolder(m_lessonPath, id);
  const std::string task = ConstructTaskFileNameFromLetterId(id);
  // The new letter is read aside: a file that does not load leaves the
  // letter, visual, dots and mask being traced as they are.
  auto letter = std::make_unique<ISTracingLetter>();
  if (!letter->Load(folder + task + ".task")) {
    TRACING_TRACE(1, false, "ISTracing: Load task failed !\n");
    return;
  }
  // This may already apply the new mask at the old letter's place; the applyInkMask at the end
  // sets it where the new letter stands.
  LoadMask(MaskPath(folder, id).c_str());

  // The symbol is named after the task up to its first dot, so "CAPA" looks for
  // "Symbols/Symbol_upper_A". If no node is created the visual is empty, and its box size and
  // position count as 0 below.
  const std::string symbol = "Symbols/Symbol_" + task.substr(0, task.find('.'));
  m_visual->ChangeVisual(m_scene->CreateFlashAnimNode("", symbol.c_str()));
  FlashAnimatedElement* visual = m_visual->GetVisual();
  auto* box = childOf<BoundingBoxNode>(visual, "Bounding_Shape");
  const Point v = m_visual->GetVisualPosition();
  const float bw = box ? std::trunc(box->GetWidth()) : 0.0f;
  const float bh = box ? std::trunc(box->GetHeight()) : 0.0f;
  // Centres the span from the group's origin to the far edge of the box, the box being offset by
  // v. With an area at x 100 and 600 wide, a box 200 wide and v.x 20, place.x is (600 - 200 - 20)
  // / 2 + 100 = 290, so the span 290 to 510 is centred on 400.
  const Point place{(m_areaWidth - bw - v.x) * 0.5f + m_areaX, (m_areaHeight - bh - v.y) * 0.5f + m_areaY};
  m_visual->SetPosition(place);

  m_letter = std::move(letter);
  // A finger still down must begin again through VerifyBegin, now judged against the new letter.
  m_drawing = false;
  // The strokes get the position of the visual, not of its group, so that the points lie over the
  // picture.
  m_letter->ResetPosition(Point{place.x + v.x, place.y + v.y});
  m_visual->SetVisible(true);
  m_letter->InitPoints();
  m_letter->InitGuidePoints();
  ISInitGuideDots();
  EnableRepeatButton(false);
  applyInkMask();
}

// Brings the brush's mask in line with the letter and its present position. Without strokes, mask
// pixels or a visual, ink is allowed everywhere.
void ISTracing::applyInkMask() {
  if (!m_brush) return;
  if (!m_letter || !m_letter->HasStrokes() || m_maskPixels.empty() || !m_visual) {
    m_brush->ClearInkMask();
    return;
  }
  const Point o = m_visual->GetOffset(), v = m_visual->GetVisualPosition();
  DrawMask(o.x + v.x, o.y + v.y, kMaskWidth, kMaskHeight);
}

void ISTracing::DrawMask(float x, float y, float w, float h) {
  if (!m_brush || m_maskPixels.empty()) return;
  // The mask is kept at the box's size; other sizes are not drawn.
  if (w != kMaskWidth || h != kMaskHeight || !std::isfinite(x) || !std::isfinite(y)) return;
  // Rounding down treats both sides of 0 alike: -0.5 becomes -1, where a plain conversion would
  // give 0.
  m_brush->SetInkMask((int)std::floor(x), (int)std::floor(y), m_maskPixels.data(), (int)w, (int)h);
}

// Slot 0 is the green dot at the stroke's first point, slot 1 the red dot at its last. A dot the
// scene lacks still takes its slot as null, so the indices hold. Dots already known are hidden on
// the way and stay so until ShowDots(true).
void ISTracing::ISInitGuideDots() {
  if (!m_guideDots.empty()) ClearGuideDots();
  if (!m_scene) return;
  const std::vector<Point>& points = m_letter ? m_letter->Points() : kNoPoints;
  FlashNode* green = childOf<FlashAnimatedElement>(m_scene, "GreenDot");
  FlashNode* red = childOf<FlashAnimatedElement>(m_scene, "RedDot");
  m_guideDots.push_back(green);
  m_guideDots.push_back(red);
  if (points.empty()) return;
  moveDot(0, points.front());
  moveDot(1, points.back());
}

void ISTracing::moveDot(int index, const Point& p) {
  if (index < (int)m_guideDots.size() && m_guideDots[(size_t)index]) m_guideDots[(size_t)index]->SetPosition(p);
}

void ISTracing::playDot(int index, const char* label) {
  if (index >= (int)m_guideDots.size()) return;
  if (auto* dot = dynamic_cast<FlashAnimatedElement*>(m_guideDots[(size_t)index]))
    dot->PlayAnimation(label, FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
}

// m_drawing tells whether a stroke is under way: a touch starts it, holding continues it, and a
// release ends it. With strokes loaded, the touch must pass VerifyBegin and the path must pass
// Trace; without them the pointer draws freely. Turning input off in mid-stroke takes the release
// path below.
void ISTracing::UpdateInput() {
  TouchScreen& touch = InputManager::instance().touchScreen();
  const bool strokes = m_letter && m_letter->HasStrokes();
  if (m_inputEnabled && (touch.isPointerHit() || touch.isPointerPressed())) {
    const TouchPoint at = touch.getPointerPosition();
    const Point p{(float)at.x, (float)at.y};
    if (!m_drawing) {
      if (!strokes) {
        m_drawing = true;
        if (m_brush) m_brush->DrawAt(p);
      } else if (m_letter->VerifyBegin(p)) {
        m_drawing = true;
        if (m_brush) m_brush->DrawAt(p);
        m_animFlag = ANIM_NONE;
        playDot(0, "Touch");
        sigTraceBegin.emit();
      }
    } else if (touch.isPointerPressed()) {
      if (!strokes) {
        if (m_brush) m_brush->Drawto(p);
      } else {
        if (m_letter->Trace(p, 5)) {
          if (m_brush) m_brush->Drawto(p);
          moveDot(0, p);
        } else {
          // Leaving the stroke ends the drag but keeps the ink drawn so far. The finger may stay
          // down, but tracing resumes only once VerifyBegin accepts a point again.
          sigOutSide.emit();
          playDot(0, "Normal");
          RefreshGuideDots();
          m_drawing = false;
        }
        // A handler may have closed the stage.
        if (m_letter && m_drawing) {
          const int current = m_letter->CurrentPoint();
          // Reaching the last point completes the stroke without waiting for the finger to lift.
          // Since m_drawing is then cleared, the later release is not reported as a lift, and the
          // next stroke needs its own valid start.
          if (current >= 0 && current == (int)m_letter->Points().size() - 1) {
            NextStroke();
            m_drawing = false;
            if (m_letter && m_letter->IsDone()) EnableRepeatButton(false);
          }
        }
      }
    }
    return;
  }
  if (m_drawing) {
    if (!strokes) {
      if (m_owner) m_owner->onLiftUp();
    } else {
      playDot(0, "Normal");
      sigLiftUp.emit();
      RefreshGuideDots();
    }
  }
  m_drawing = false;
}

void ISTracing::OnUpdate(float dt) {
  // Kept for OnRender, which passes it to the ink's fade. A dt of 0.016 gives 16 ms; zero,
  // negative or non-finite values give 0, and the cap of 10 seconds keeps the result within int.
  m_frameMs = std::isfinite(dt) && dt > 0.0f ? (int)std::lround(std::min(dt, 10.0f) * 1000.0f) : 0;
  if (m_animationPending && !(m_visual && m_visual->IsPlayingAnim())) {
    // Cleared before anything else starts, because the Show methods return at once while an
    // animation is pending; ShowStrokePresent and handlers of sigAnimEnd could otherwise start
    // nothing.
    m_animationPending = false;
    // After a stroke's finish animation the next stroke is presented directly and no end is
    // signalled, unless the letter is done. The flag reported is the one set now, which a touch or
    // PlaySentence may have changed since the animation began.
    if (m_animFlag == ANIM_STROKE_FINISH && m_letter && !m_letter->IsDone())
      ShowStrokePresent();
    else
      sigAnimEnd.emit(m_animFlag);
  }
  if (m_tutorialRunning) UpdateTutorial(dt);
}

void ISTracing::OnRender() {
  CProfileSample sample("HRESULT ISTracing::OnRender()");
  if (m_letter && m_letter->HasStrokes()) {
    // Repeated each frame so that the mask follows a letter that moves; the brush ignores a
    // request for the mask it already has.
    applyInkMask();
  } else if (m_brush) {
    m_brush->ClearInkMask();
  }
  if (m_brush) m_brush->render(m_frameMs);
}

void ISTracing::NextStroke() {
  // Handlers still see the finished stroke as current.
  sigStrokeFinish.emit();
  // The order matters: the letter advances before the dots are set, so that they land on the new
  // stroke, and they are shown last because setting them up hid them.
  if (m_letter) m_letter->GoNextStroke();
  if (m_brush) m_brush->vanish();
  ISInitGuideDots();
  ShowDots(true);
}

void ISTracing::NextLetter() {
  if (m_brush) m_brush->vanish();
  // Input goes off before the signal, so a handler can turn it on again for the next letter.
  m_inputEnabled = false;
  sigLetterFinish.emit();
}

void ISTracing::NextLetterWithoutCallback() {
  if (m_brush) m_brush->vanish();
  m_inputEnabled = false;
}

// Wipes the ink and takes the current stroke back to its start, then moves the green dot to match.
void ISTracing::PostActAfterRepeat() {
  if (m_brush) m_brush->vanish();
  if (m_letter && m_letter->HasStrokes()) m_letter->RestartStroke();
  RefreshGuideDots();
}

void ISTracing::ShowIntro() {
  if (m_animationPending || !m_visual) return;
  m_animFlag = ANIM_INTRO;
  m_visual->PlayVisualAnim("Begin1");
  m_animationPending = true;
}

void ISTracing::ShowStrokeFinish() {
  if (m_animationPending || !m_visual) return;
  m_animFlag = ANIM_STROKE_FINISH;
  // Labels count strokes from 1. Called from a sigStrokeFinish handler, the finished stroke is
  // still current, so stroke 0 plays "Finish1"; when that ends the letter has advanced and
  // ShowStrokePresent plays "OutSide2".
  m_visual->PlayVisualAnim("Finish" + std::to_string((m_letter ? m_letter->CurrentStroke() : 0) + 1));
  m_animationPending = true;
}

void ISTracing::ShowLetterFinish() {
  if (m_animationPending || !m_visual) return;
  m_animFlag = ANIM_LETTER_FINISH;
  m_visual->PlayVisualAnim("Finish_Letter");
  m_animationPending = true;
  EnableRepeatButton(false);
}

void ISTracing::ShowStrokePresent() {
  if (m_animationPending || !m_visual) return;
  m_animFlag = ANIM_STROKE_PRESENT;
  m_visual->PlayVisualAnim("OutSide" + std::to_string((m_letter ? m_letter->CurrentStroke() : 0) + 1));
  m_animationPending = true;
}

// Starts no animation and leaves nothing pending, so by itself it leads to no sigAnimEnd.
void ISTracing::PlaySentence(int) {
  m_animFlag = ANIM_SENTENCE;
  EnableRepeatButton(false);
}

void ISTracing::ShowTutorial(float speed) {
  // Speed is in stroke points per second. It must be above 0 for a stroke of two or more points to
  // finish.
  m_tutorialSpeed = speed;
  m_tutorialPosition = 0.0f;
  m_tutorialRunning = true;
  EnableRepeatButton(false);
}

void ISTracing::UpdateTutorial(float dt) {
  if (m_letter && m_letter->HasStrokes() && !m_letter->Points().empty()) {
    const std::vector<Point>& points = m_letter->Points();
    const float last = (float)(points.size() - 1);
    // The first stamp goes on the stroke's start, however far the first
    // frame advances: a stamp from wherever the ink last was would be a jump.
    if (m_tutorialPosition == 0.0f && m_brush) m_brush->DrawAt(points[0]);
    const float step = dt * m_tutorialSpeed;
    // The position is a fractional index into the points: at speed 30 a frame of 0.1 s advances 3
    // points, and a stroke of 40 points ends at index 39 after 1.3 s. The clamp keeps the index
    // within the list. Points passed over in one frame are joined by a straight line.
    if (std::isfinite(step)) m_tutorialPosition += step;
    m_tutorialPosition = std::max(0.0f, std::min(m_tutorialPosition, last));
    const int i = (int)m_tutorialPosition;
    if (m_brush) {
      if (i > 0)
        m_brush->Drawto(points[(size_t)i]);
      else
        m_brush->DrawAt(points[0]);
    }
    if (i != (int)points.size() - 1) return;
  }
  // Reached at the last point, or at once when there is nothing to trace. The demonstration ink is
  // wiped and the repeat button offered.
  m_tutorialRunning = false;
  if (m_brush) m_brush->vanish();
  EnableRepeatButton(true);
}

void ISTracing::EnableRepeatButton(bool enable) {
  if (m_owner) m_owner->ShowRestart(enable);
}

void ISTracing::ShowDots(bool show) {
  for (FlashNode* dot : m_guideDots)
    if (dot) dot->SetVisible(show, false);
}

void ISTracing::ClearGuideDots() {
  // Hidden first, since once the list is empty ShowDots can no longer reach them. The nodes belong
  // to the scene and are not deleted.
  ShowDots(false);
  m_guideDots.clear();
}

void ISTracing::RefreshGuideDots() {
  if (!m_letter) return;
  const std::vector<Point>& points = m_letter->Points();
  const int current = m_letter->CurrentPoint();
  // Puts the green dot on the even point at or before the current one: 7 gives 6, and a negative
  // index gives the start. The test below covers a stroke without points.
  const int index = current < 0 ? 0 : current - current % 2;
  if (index < (int)points.size()) moveDot(0, points[(size_t)index]);
}

void ISTracing::SynchronizeGuideDots(const Point& p) { moveDot(0, p); }

void ISTracing::Show(bool show) {
  if (m_visual) m_visual->SetVisible(show);
}

// Draws the current stroke's points as plain dots, red where already traced and yellow where not.
void ISTracing::DrawTracing() {
  if (!m_letter) return;
  const std::vector<Point>& points = m_letter->Points();
  GLDynamicRender& render = GLDynamicRender::instance();
  glDisable(GL_TEXTURE_2D);
  glPointSize(5.0f);
  if (!render.Begin(GL_POINTS, GLDynamicRender::kPosition2D | GLDynamicRender::kColourBytes)) return;
  for (size_t i = 0; i < points.size(); ++i) {
    // Positions are sent as 16.16 fixed point, so 320.5 becomes 21004288.
    const GLDynamicRender::Fixed16 position[2] = {(GLDynamicRender::Fixed16)(points[i].x * 65536.0f),
                                                  (GLDynamicRender::Fixed16)(points[i].y * 65536.0f)};
    static const unsigned char kRed[4] = {255, 0, 0, 255};
    static const unsigned char kYellow[4] = {255, 255, 0, 255};
    GLDynamicRender::VertexRef v{position, nullptr, nullptr, nullptr, nullptr,
                                 m_letter->PointDone((int)i) ? kRed : kYellow};
    render.Transmit(&v);
  }
  render.End();
  glEnable(GL_TEXTURE_2D);
}

// Can be called from a signal handler, as the null members make the other methods skip their work.
// The visual is hidden before its container goes, because the container does not own the scene's
// group, which would otherwise stay on screen.
void ISTracing::Close() {
  m_letter.reset();
  m_brush.reset();
  ClearGuideDots();
  m_maskPixels.clear();
  if (m_visual) m_visual->SetVisible(false);
  m_visual.reset();
  m_drawing = false;
  m_tutorialRunning = false;
}

}  // namespace IStage
