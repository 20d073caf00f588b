/*
 * Loads, saves and queries the tree of a symbol: labels, layers and their keyframes. XML enters
 * through Load and LoadDatas, which convert degrees to radians and shift positions and anchors;
 * the binary form stores the converted values, so LoadFromBin takes them as they are. Its fields
 * carry no tags, so a LoadFromBin and its SaveToBin have to agree on the order. Load and LoadBin
 * store m_file before the virtual loader runs, and parents hand it on to their children. In
 * playback, GetActiveFrameIndexAt picks a keyframe and ApplyDataToNode puts it on the node.
 */
#include "FlashRender/DataTypes/Animation/AnimationDatas.h"

#include "FlashRender/Core/FlashFactoryManager.h"
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "GEBase/StringCollection.h"
#include "FlashRender/Core/FlashTrace.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/CheckedNumber.h"

#include <tinyxml.h>

#include <cstring>

using XRT = XmlReaderToolkit;

namespace {
const char* const kSource = "FlashRender/DataTypes/Animation";
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
// Lets a time that rounding left a hair before a keyframe, or past the layer's end, still count as
// there.
constexpr float kFrameTolerance = 1e-6f;
}  // namespace

// --- FlashDataInfos

bool FlashDataInfos::LoadFromBin(FlashBinaryReader& r) { return r.Read(m_name); }

void FlashDataInfos::SaveToBin(FlashBinaryWriter& w) const { w << m_name; }

bool FlashDataInfos::LoadBin(FlashFile* file, FlashBinaryReader& r) {
  m_file = file;
  return LoadFromBin(r);
}

bool FlashDataInfos::Load(FlashFile* file, const TiXmlElement* e) {
  m_file = file;
  if (const char* name = e->Attribute("Name")) m_name = name;
  return LoadDatas(e);
}

// --- FrameInfos

bool FrameInfos::LoadFromBin(FlashBinaryReader& r) {
  if (!FlashDataInfos::LoadFromBin(r)) return false;
  std::int32_t tween = 0;
  // The && chain stops at the first failed read, leaving later fields as they were. These 21 slots
  // are what kMinFrameBytes counts; removing one without lowering that constant could make
  // ReadCount refuse valid data.
  const bool ok = r.Read(startTime) && r.Read(duration) && r.Read(onFrame) && r.Read(visible) &&
                  r.Read(position.x) && r.Read(position.y) && r.Read(scale.x) && r.Read(scale.y) &&
                  r.Read(skew.x) && r.Read(skew.y) && r.Read(anchor.x) && r.Read(anchor.y) && r.Read(color.a) &&
                  r.Read(color.r) && r.Read(color.g) && r.Read(color.b) && r.Read(tween) && r.Read(p1x) &&
                  r.Read(p1y) && r.Read(p2x) && r.Read(p2y);
  tweenType = (TweenType)tween;
  return ok;
}

void FrameInfos::SaveToBin(FlashBinaryWriter& w) const {
  FlashDataInfos::SaveToBin(w);
  w << startTime << duration << onFrame << visible << position.x << position.y << scale.x << scale.y << skew.x
    << skew.y << anchor.x << anchor.y << color.a << color.r << color.g << color.b << (std::int32_t)tweenType << p1x
    << p1y << p2x << p2y;
}

// True means the value was left alone. Otherwise it is traced and replaced by the clamped whole
// number: 12 with a range of 0 to 9 becomes 9, and false comes back.
bool FrameInfos::KeepWithin(float& value, const char* field, int lo, int hi) const {
  int whole = 0;
  if (ge::ToIntChecked(value, lo, hi, whole)) return true;
  const int kept = ge::ClampToInt(value, lo, hi);
  FLASH_TRACE(kSource, "scene file %s, layer %s, keyframe %d: %s %g is outside %d to %d, %d used",
              m_file ? m_file->GetSourceName().c_str() : "(none)", m_layer ? m_layer->GetName().c_str() : "(none)",
              m_index, field, (double)value, lo, hi, kept);
  value = (float)kept;
  return false;
}

bool FrameInfos::LoadDatas(const TiXmlElement* e) {
  startTime = XRT::GetAttributeFloatValue(e, "StartTime", 0);
  duration = XRT::GetAttributeFloatValue(e, "Duration", 0);
  onFrame = XRT::GetAttributeBoolValue(e, "OnFrame", false);
  visible = XRT::GetAttributeBoolValue(e, "Visible", true);
  position.x = XRT::GetAttributeFloatValue(e, "X", 0);
  position.y = XRT::GetAttributeFloatValue(e, "Y", 0);
  LoadTransforms(e);
  // Has to follow the position and LoadTransforms, whose raw file values it rewrites.
  CorrectValues();
  LoadFxParameters(e);
  LoadTweenParameters(e);
  return true;
}

void FrameInfos::LoadTransforms(const TiXmlElement* e) {
  scale.x = XRT::GetAttributeFloatValue(e, "ScaleX", 1);
  scale.y = XRT::GetAttributeFloatValue(e, "ScaleY", 1);
  skew.x = XRT::GetAttributeFloatValue(e, "SkewX", 0) * kDegreesToRadians;
  skew.y = XRT::GetAttributeFloatValue(e, "SkewY", 0) * kDegreesToRadians;
  anchor.x = XRT::GetAttributeFloatValue(e, "TransformX", 0);
  anchor.y = XRT::GetAttributeFloatValue(e, "TransformY", 0);
}

void FrameInfos::CorrectValues() {
  if (skew.x != 0.0f || skew.y != 0.0f || scale.x != 1.0f || scale.y != 1.0f) {
    FlashMatrix m;
    m.ApplyTranslate(-anchor.x, -anchor.y);
    m.ApplyScale(scale.x, scale.y);
    m.ApplySkew(skew.x, skew.y);
    m.ApplyTranslate(anchor.x, anchor.y);
    FlashMatrix inverse;
    // The matrix scales and skews about the file's anchor, and its inverse takes the file's
    // position back to the one before scale and skew.
    inverse.CreateInverseMatrix(m);
    position = inverse.TransformPoint(position);
  }
  // The anchor becomes relative to the corrected position, hence last: unscaled and unskewed,
  // position (30, 5) with anchor (50, 25) leaves anchor (20, 20).
  anchor.x -= position.x;
  anchor.y -= position.y;
}

void FrameInfos::LoadFxParameters(const TiXmlElement* e) {
  color = FlashColor(XRT::GetAttributeFloatValue(e, "PercentR", 1), XRT::GetAttributeFloatValue(e, "PercentG", 1),
                     XRT::GetAttributeFloatValue(e, "PercentB", 1), XRT::GetAttributeFloatValue(e, "PercentA", 1));
}

void FrameInfos::LoadTweenParameters(const TiXmlElement* e) {
  const TiXmlElement* tween = e->FirstChildElement("Tween");
  if (!tween) return;
  const char* type = XRT::GetAttributeStringValue(tween, "TweenType", "Linear");
  if (std::strcmp(type, "Linear") == 0) {
    tweenType = TWEEN_LINEAR;
  } else if (std::strcmp(type, "SimpleEase") == 0) {
    tweenType = TWEEN_SIMPLE_EASE;
  } else {
    // Any other name counts as custom. Missing points are 0, which makes x and y both t cubed, so
    // the easing is in effect linear.
    tweenType = TWEEN_CUSTOM;
    p1x = XRT::GetAttributeFloatValue(tween, "P1X", 0);
    p1y = XRT::GetAttributeFloatValue(tween, "P1Y", 0);
    p2x = XRT::GetAttributeFloatValue(tween, "P2X", 0);
    p2y = XRT::GetAttributeFloatValue(tween, "P2Y", 0);
  }
}

void FrameInfos::ApplyDataToNode(AnimationController* controller, FlashNode* node) {
  // A flag set on the node keeps the keyframe from overwriting that property.
  const int ignore = node->GetAnimationIgnoreFlag();
  if (!(ignore & FLASH_IGNORE_POSITION)) node->SetPosition(position);
  if (!(ignore & FLASH_IGNORE_SCALE)) node->SetScale(scale);
  if (!(ignore & FLASH_IGNORE_SKEW)) node->SetSkew(skew);
  if (!(ignore & FLASH_IGNORE_ANCHOR)) node->SetAnchorPoint(anchor);
  if (!(ignore & FLASH_IGNORE_BLEND_COLOR)) node->SetBlendColor(color);
  if (!(ignore & FLASH_IGNORE_VISIBILITY)) {
    node->SetVisible(visible, true);
    node->SetActive(visible);
  }
  // This goes by the keyframe's own visible flag, even when FLASH_IGNORE_VISIBILITY leaves the
  // node's visibility alone.
  if (visible) ApplyCustomDataToNode(controller, node);
}

// --- LayerInfos

FrameInfos* LayerInfos::GetFrameAt(int i) const {
  return i >= 0 && i < GetFrameCount() ? m_frames[(size_t)i].get() : nullptr;
}

float LayerInfos::GetFrameStartTime(int i) const {
  const FrameInfos* f = GetFrameAt(i);
  return f ? f->startTime : -1.0f;
}

// Returns -1 for a negative time or one past the duration, and 0 before the first keyframe or with
// no keyframes, so index 0 does not prove that a keyframe exists. Start times have to ascend. With
// starts 0, 0.5 and 1 and duration 1.5, time 0.7 gives 1, 1.2 gives 2 and 1.6 gives -1.
int LayerInfos::GetActiveFrameIndexAt(float t) const {
  if (t < 0.0f || t > m_duration + kFrameTolerance) return -1;
  const int count = GetFrameCount();
  if (count == 0 || t < m_frames[0]->startTime - kFrameTolerance) return 0;
  int index = 0;
  while (index + 1 < count && t >= m_frames[(size_t)index + 1]->startTime - kFrameTolerance) ++index;
  return index;
}

// The old keyframes are freed here, so pointers to them, such as a timeline's m_currentKey, dangle
// afterwards.
void LayerInfos::CreateFrameArray(int n) {
  m_frames.clear();
  m_frames.reserve((size_t)n);
  for (int i = 0; i < n; ++i) {
    m_frames.emplace_back(CreateFrame());
    m_frames.back()->SetLayer(this, i);
  }
}

bool LayerInfos::LoadFrame(int i, const TiXmlElement* e) {
  FrameInfos* f = GetFrameAt(i);
  return f && f->Load(m_file, e);
}

bool LayerInfos::LoadFromBin(FlashBinaryReader& r) {
  if (!FlashDataInfos::LoadFromBin(r)) return false;
  int count = 0;
  // The count is checked against the bytes left before keyframes are allocated for it.
  if (!FlashBinary::ReadCount(r, count, FlashBinary::kMinFrameBytes) || !r.Read(m_duration)) return false;
  CreateFrameArray(count);
  for (auto& f : m_frames)
    if (!f->LoadBin(m_file, r)) return false;
  return true;
}

void LayerInfos::SaveToBin(FlashBinaryWriter& w) const {
  FlashDataInfos::SaveToBin(w);
  w << (std::uint32_t)m_frames.size() << m_duration;
  for (const auto& f : m_frames) f->SaveBin(w);
}

bool LayerInfos::LoadDatas(const TiXmlElement* e) {
  const int count = XRT::GetBoundedCount(e, "KeyFrameCount");
  m_duration = XRT::GetAttributeFloatValue(e, "Duration", 0);
  CreateFrameArray(count);
  const TiXmlElement* child = e->FirstChildElement();
  // The loop relies on GetBoundedCount giving no more than the number of child elements, as child
  // is followed once per keyframe.
  for (int i = 0; i < count; ++i, child = child->NextSiblingElement()) LoadFrame(i, child);
  return true;
}

// --- AnimationDatas

LayerInfos* AnimationDatas::GetLayerInfosAt(int i) const {
  return i >= 0 && i < GetLayerCount() ? m_layers[(size_t)i].get() : nullptr;
}

FrameInfos* AnimationDatas::GetNamedFrameInfos(int i) {
  return i >= 0 && i < GetNamedFrameCount() ? &m_labels[(size_t)i] : nullptr;
}

// With duplicate names the first label wins. The pointer leads into m_labels, so it ends with the
// next load or Free.
FrameInfos* AnimationDatas::GetNamedFrameInfos(const char* name) {
  if (!name) return nullptr;
  for (FrameInfos& label : m_labels)
    if (label.GetName() == name) return &label;
  return nullptr;
}

void AnimationDatas::GetUsedTextures(float from, float to, StringCollection& list) {
  for (auto& layer : m_layers) layer->GetUsedTextures(from, to, list);
}

// Covers the label from its start to its start plus duration, 2 to 3.5 for a start of 2 and a
// duration of 1.5; an unknown label adds nothing.
void AnimationDatas::GetUsedTextures(const char* label, StringCollection& list) {
  if (const FrameInfos* f = GetNamedFrameInfos(label)) GetUsedTextures(f->startTime, f->startTime + f->duration, list);
}

void AnimationDatas::Free() {
  m_labels.clear();
  m_layers.clear();
  m_physics.reset();
}

bool AnimationDatas::LoadFromBin(FlashBinaryReader& r) {
  // A second load replaces the first. On failure, whatever was read up to then stays in place.
  Free();
  int labels = 0, layers = 0;
  if (!FlashDataInfos::LoadFromBin(r) || !r.Read(m_duration) ||
      !FlashBinary::ReadCount(r, labels, FlashBinary::kMinFrameBytes))
    return false;
  m_labels.resize((size_t)labels);
  for (FrameInfos& label : m_labels)
    if (!label.LoadBin(m_file, r)) return false;
  if (!FlashBinary::ReadCount(r, layers, FlashBinary::kMinLayerBytes)) return false;
  for (int i = 0; i < layers; ++i) {
    std::string type;
    // The type comes ahead of the layer's record because it selects the class that reads the rest.
    if (!r.Read(type)) return false;
    std::unique_ptr<LayerInfos> layer(FlashFactoryManager::instance().CreateLayerInfo(type));
    if (!layer) {
      FLASH_TRACE(kSource, "symbol %s: layer type \"%s\" is not registered", m_name.c_str(), type.c_str());
      // The record's length is not stored, so an unknown layer cannot be stepped over and the load
      // fails, unlike in LoadLayer, which leaves it out.
      return false;
    }
    if (!layer->LoadBin(m_file, r)) return false;
    m_layers.push_back(std::move(layer));
  }
  return true;
}

void AnimationDatas::SaveToBin(FlashBinaryWriter& w) const {
  FlashDataInfos::SaveToBin(w);
  w << m_duration << (std::uint32_t)m_labels.size();
  for (const FrameInfos& label : m_labels) label.SaveBin(w);
  w << (std::uint32_t)m_layers.size();
  for (const auto& layer : m_layers) {
    w << layer->GetType();
    layer->SaveBin(w);
  }
}

bool AnimationDatas::LoadDatas(const TiXmlElement* e) {
  Free();
  m_duration = XRT::GetAttributeFloatValue(e, "Duration", 0);
  if (const TiXmlElement* named = e->FirstChildElement("NamedFrames")) LoadNamedFrames(named);
  if (const TiXmlElement* physics = e->FirstChildElement("Physics")) {
    m_physics = std::make_unique<PhysicsInfo>();
    m_physics->Load(physics);
  }
  if (const TiXmlElement* layers = e->FirstChildElement("Layers")) LoadLayers(layers);
  return true;
}

void AnimationDatas::LoadNamedFrames(const TiXmlElement* namedFrames) {
  const int count = XRT::GetBoundedCount(namedFrames, "KeyFrameCount");
  // Starts from fresh FrameInfos, so nothing from earlier labels shows through where an attribute
  // is missing.
  m_labels.assign((size_t)count, FrameInfos());
  const TiXmlElement* child = namedFrames->FirstChildElement();
  for (int i = 0; i < count; ++i, child = child->NextSiblingElement()) m_labels[(size_t)i].Load(m_file, child);
}

void AnimationDatas::LoadLayers(const TiXmlElement* layers) {
  const int count = XRT::GetBoundedCount(layers, "LayerCount");
  m_layers.clear();
  m_layers.reserve((size_t)count);
  const TiXmlElement* child = layers->FirstChildElement();
  for (int i = 0; i < count; ++i, child = child->NextSiblingElement()) LoadLayer(child);
}

// A layer left out closes the gap: with the second of three tags unregistered, the third layer
// gets index 1.
bool AnimationDatas::LoadLayer(const TiXmlElement* e) {
  std::unique_ptr<LayerInfos> layer(FlashFactoryManager::instance().CreateLayerInfo(e->Value()));
  if (!layer) {
    FLASH_TRACE(kSource, "symbol %s: layer type \"%s\" is not registered, layer left out", m_name.c_str(), e->Value());
    return false;
  }
  layer->Load(m_file, e);
  m_layers.push_back(std::move(layer));
  return true;
}
