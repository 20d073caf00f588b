#pragma once
// The records of a scene file: FlashDataInfos is the root of the family;
// FrameInfos is one keyframe (a label is a plain FrameInfos); LayerInfos is
// one timeline layer, each kind deriving from it. Every record reads itself
// from the binary form and from XML and writes itself back to the binary
// form, the base class's items first.
//
// Binary loaders return false on damage (a missing slot, a string or count
// running past the data, a layer type nobody registered); the scene file then
// refuses the whole binary form.
#include "FlashRender/Core/Types/FlashColor.h"
#include "FlashRender/DataTypes/Animation/FlashBinary.h"
#include "GEBase/Math/tMath.h"

#include <memory>
#include <string>
#include <vector>

class AnimationController;
class FlashFile;
class FlashNode;
class LayerInfos;
class StringCollection;
class TiXmlElement;

class FlashDataInfos {
public:
  FlashDataInfos() = default;
  virtual ~FlashDataInfos() = default;
  FlashDataInfos(const FlashDataInfos&) = default;
  FlashDataInfos& operator=(const FlashDataInfos&) = default;

  virtual bool LoadFromBin(FlashBinaryReader& r);
  virtual void SaveToBin(FlashBinaryWriter& w) const;
  // The kind's XML content (the name is read by Load).
  virtual bool LoadDatas(const TiXmlElement* e) { return true; }

  // Sets the file, then LoadFromBin.
  bool LoadBin(FlashFile* file, FlashBinaryReader& r);
  void SaveBin(FlashBinaryWriter& w) const { SaveToBin(w); }
  // Sets the file, the name from "Name" when present, then LoadDatas.
  bool Load(FlashFile* file, const TiXmlElement* e);

  const std::string& GetName() const { return m_name; }
  FlashFile* GetFlashFile() const { return m_file; }

protected:
  FlashFile* m_file = nullptr;
  std::string m_name;
};

// A keyframe's tween towards the next keyframe.
enum TweenType : int {
  TWEEN_NONE = 0,
  TWEEN_LINEAR = 1,
  TWEEN_SIMPLE_EASE = 2,
  TWEEN_CUSTOM = 3,  // cubic curve through P1 and P2
};

class FrameInfos : public FlashDataInfos {
public:
  using Vector = tMath::tVector<float, 2>;

  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  // The kind's own fields, applied for a visible keyframe.
  virtual void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) {}

  // Position, scale, skew, anchor, colour and visibility as the node's ignore
  // bits allow, then the kind's fields when the keyframe is visible.
  void ApplyDataToNode(AnimationController* controller, FlashNode* node);
  // XML position and transformation point to the stored position (where the
  // origin goes when scale and skew act about the anchor) and the anchor
  // relative to it.
  void CorrectValues();
  void LoadTransforms(const TiXmlElement* e);
  void LoadFxParameters(const TiXmlElement* e);
  void LoadTweenParameters(const TiXmlElement* e);

  LayerInfos* GetLayer() const { return m_layer; }
  void SetLayer(LayerInfos* layer, int index) {
    m_layer = layer;
    m_index = index;
  }
  int GetIndex() const { return m_index; }

  float startTime = 0.0f;
  float duration = 1.0f;
  Vector position{0.0f, 0.0f};
  Vector scale{1.0f, 1.0f};
  Vector skew{0.0f, 0.0f};  // radians
  Vector anchor{400.0f, 400.0f};
  FlashColor color;
  bool visible = true;
  TweenType tweenType = TWEEN_NONE;
  float p1x = 0.0f, p1y = 0.0f, p2x = 0.0f, p2y = 0.0f;
  bool onFrame = false;

protected:
  // For the kinds' loaders: a number of the kind's own that the engine will
  // take as a whole number within [lo, hi]. A value that is not finite or
  // lies outside is traced, naming the scene file, the layer, the keyframe
  // and the field, and replaced by the nearest bound (not-a-number counts as
  // 0). False when it was replaced.
  bool KeepWithin(float& value, const char* field, int lo, int hi) const;

private:
  LayerInfos* m_layer = nullptr;
  int m_index = 0;
};

class LayerInfos : public FlashDataInfos {
public:
  LayerInfos() = default;
  ~LayerInfos() override = default;
  LayerInfos(const LayerInfos&) = delete;
  LayerInfos& operator=(const LayerInfos&) = delete;

  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  // Prepares the node made for this layer.
  virtual void PerformNodeInitialization(FlashNode* node) {}
  // Adds the textures the keyframes active between the times need.
  virtual void GetUsedTextures(float from, float to, StringCollection& list) {}
  // A new keyframe record of the layer's kind.
  virtual FrameInfos* CreateFrame() { return new FrameInfos(); }

  const std::string& GetType() const { return m_type; }
  void SetType(const std::string& type) { m_type = type; }
  float GetDuration() const { return m_duration; }
  int GetFrameCount() const { return (int)m_frames.size(); }
  FrameInfos* GetFrameAt(int i) const;
  // -1.0 for an index outside the keyframes.
  float GetFrameStartTime(int i) const;
  // The keyframe in force at t: -1 outside the layer (1e-6 of tolerance at
  // the end), 0 before the first keyframe or without keyframes.
  int GetActiveFrameIndexAt(float t) const;
  void CreateFrameArray(int n);
  bool LoadFrame(int i, const TiXmlElement* e);
  void Free() { m_frames.clear(); }

protected:
  std::string m_type;
  float m_duration = 0.0f;
  std::vector<std::unique_ptr<FrameInfos>> m_frames;
};
