#pragma once
// The playhead of one layer of a playing animation. It owns nothing: it walks
// the layer's keyframes as time advances, applies each one to the layer's
// node, interpolates tweened properties up to the next keyframe, hides the
// node once the layer has ended, keeps a nested animated element in step when
// time jumps, and reports keyframes marked on-frame.
#include "FlashRender/Core/Types/FlashColor.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"

#include <string>

class AnimationController;
class FlashNode;
class StringCollection;

// The cubic easing of custom tweens, from (0, 0) to (1, 1) through two
// control points.
class EasingCurve {
public:
  using Vector = tMath::tVector<float, 2>;

  void SetControlPoints(float p1x, float p1y, float p2x, float p2y);
  void SetControlPoints(const Vector& p1, const Vector& p2) { SetControlPoints(p1.x, p1.y, p2.x, p2.y); }
  Vector GetPointAt(float t) const { return Vector{GetXAt(t), GetYAt(t)}; }
  float GetXAt(float t) const { return ((ax * t + bx) * t + cx) * t; }
  float GetYAt(float t) const { return ((ay * t + by) * t + cy) * t; }
  float GetDerivateX(float t) const { return (3 * ax * t + 2 * bx) * t + cx; }
  // The curve parameter whose x is within the tolerance of x (bisection);
  // x itself outside [0, 1].
  float GetTimeFromX(float x) const;
  float GetYFromX(float x) const { return GetYAt(GetTimeFromX(x)); }

  float ax = 0, bx = 0, cx = 0, ay = 0, by = 0, cy = 0;
  float tolerance = 0.001f;
};

struct Interpolations {
  static float GetLinearCoef(float a, float b) { return a / b; }
  static float GetLinearInterpolation(float t, float from, float to, float duration) {
    return from + (to - from) * (t / duration);
  }
};

// Called with the node's name and the keyframe's frame number whenever an
// on-frame keyframe becomes current.
using OnFrameChangedFunction = void (*)(const std::string& nodeName, int frame);
void OnFrameChangedFun(OnFrameChangedFunction fn);

class LayerTimeline {
public:
  // Bits of the tween mask: what changes towards the next keyframe.
  enum : int { TWEEN_POSITION = 0x1, TWEEN_SCALE = 0x2, TWEEN_SKEW = 0x4, TWEEN_ANCHOR = 0x8, TWEEN_COLOR = 0x10 };

  LayerTimeline() = default;
  virtual ~LayerTimeline() = default;
  LayerTimeline(const LayerTimeline&) = delete;
  LayerTimeline& operator=(const LayerTimeline&) = delete;

  // Runs the layer's node initialisation, then applies keyframe 0.
  virtual void Init(AnimationController* controller, FlashNode* node, LayerInfos* layer);
  virtual void Update(float dt);
  virtual void SetTweenValues(FrameInfos* key, FrameInfos* next, TweenType type, float duration);
  virtual void UpdateTweenedValues(float k);

  // A jump: applies the keyframe at t (again when the node asks for it or t
  // is right at a keyframe's start), re-times a nested element, restarts.
  void SetCurrentTime(float t);
  void SetCurrentFrame(int index);
  void Stop();
  void Pause(bool paused);
  // Reports the keyframe applied since the last call when it is on-frame.
  void OnFrame();
  int GetFrameIndex(float t) const;
  void ProcessFrameChanged(FrameInfos* key);
  void SetAnimatedElementCurrentTime();
  // For a sprite-sheet node on a sprite-sheet layer: the page textures of the
  // node's sheet that the frames shown between the times need; else nothing.
  void GetNeededTextures(float from, float to, StringCollection& list) const;

  bool IsStopped() const { return m_stopped; }
  bool IsPaused() const { return m_paused; }
  int GetCurrentFrame() const { return m_currentFrame; }
  float GetCurrentTime() const { return m_currentTime; }
  int GetTweenMask() const { return m_tweenMask; }
  FlashNode* GetNode() const { return m_node; }
  // The node has left the element (detached, to be freed): the layer goes
  // on timing itself and reporting its on-frame keyframes under the node's
  // name, at its scene's frame rate, but no longer touches it.
  void ForgetNode();
  LayerInfos* GetLayer() const { return m_layer; }

protected:
  void PerformUpdate(float dt);
  void PerformTween();
  float GetCoefficient() const;

  AnimationController* m_controller = nullptr;
  FlashNode* m_node = nullptr;
  // What OnFrame reports once the node is forgotten (m_forgotten).
  bool m_forgotten = false;
  std::string m_forgottenName;
  int m_forgottenRate = 0;
  LayerInfos* m_layer = nullptr;
  float m_currentTime = 0.0f;
  int m_currentFrame = -1;
  float m_frameStart = 0.0f;
  float m_nextTime = 0.0f;
  bool m_stopped = false;
  bool m_paused = false;
  bool m_frameChanged = false;
  FrameInfos* m_currentKey = nullptr;
  TweenType m_tweenType = TWEEN_NONE;
  int m_tweenMask = 0;
  FrameInfos::Vector m_positionDelta{0, 0}, m_scaleDelta{0, 0}, m_skewDelta{0, 0}, m_anchorDelta{0, 0};
  FlashColor m_colorDelta{0, 0, 0, 0};
  EasingCurve m_curve;
};
