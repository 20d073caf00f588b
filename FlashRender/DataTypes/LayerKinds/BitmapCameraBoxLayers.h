#pragma once
// Three plain layer kinds: "BitmapLayer" draws one named bitmap of the file,
// "CameraLayer" makes its parent's transform the scene's camera, and
// "BoundingBoxLayer" is an invisible box for hit tests and swipe clipping
// (the touch area of sprites).
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"

class BitmapResource;

// --- bitmap

class BitmapFrameInfos : public FrameInfos {
public:
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  // "Image" names a bitmap of the file; unknown or absent: no bitmap.
  bool LoadDatas(const TiXmlElement* e) override;
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;
  BitmapResource* GetBitmap() const { return m_bitmap; }

private:
  BitmapResource* m_bitmap = nullptr;  // the file's, not owned
};

class BitmapLayerInfos : public LayerInfos {
public:
  FrameInfos* CreateFrame() override { return new BitmapFrameInfos(); }
};

class BitmapNode : public FlashNode {
public:
  BitmapNode() { m_hitTest = true; }
  void PerformDraw() override;
  void SetBitmap(BitmapResource* bitmap) { m_bitmap = bitmap; }
  BitmapResource* GetBitmap() const { return m_bitmap; }

private:
  BitmapResource* m_bitmap = nullptr;
};

// --- two sizes: the camera's and the bounding box's keyframes

class SizeFrameInfos : public FrameInfos {
public:
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;

  float width = 0.0f;
  float height = 0.0f;

protected:
  SizeFrameInfos(const char* widthAttribute, const char* heightAttribute)
      : m_widthAttribute(widthAttribute), m_heightAttribute(heightAttribute) {}

private:
  const char* m_widthAttribute;
  const char* m_heightAttribute;
};

// --- camera

class CameraFrameInfos : public SizeFrameInfos {
public:
  CameraFrameInfos() : SizeFrameInfos("Width", "Height") {}
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;
};

class CameraLayerInfos : public LayerInfos {
public:
  FrameInfos* CreateFrame() override { return new CameraFrameInfos(); }
};

class CameraNode : public FlashNode {
public:
  // Hands the scene's camera matrices back when they are still its parent's.
  ~CameraNode() override;
  // The scene's camera becomes the parent's transform, by reference, so it
  // follows the parent as it animates; without a parent, identity.
  void SetScene(FlashScene* scene) override;
  void SetSize(float width, float height) {
    m_width = width;
    m_height = height;
  }
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }

private:
  void releaseScene();
  float m_width = 0.0f;
  float m_height = 0.0f;
  const FlashMatrix* m_publishedWorld = nullptr;
};

// --- bounding box

class BoundingBoxFrameInfos : public SizeFrameInfos {
public:
  BoundingBoxFrameInfos() : SizeFrameInfos("BoxWidth", "BoxHeight") {}
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;
};

class BoundingBoxLayerInfos : public LayerInfos {
public:
  FrameInfos* CreateFrame() override { return new BoundingBoxFrameInfos(); }
};

class BoundingBoxNode : public FlashNode {
public:
  // Inside the box 0..width x 0..height of the node's space, edges included.
  bool HitTest(const Vector& point) override;
  void PerformDraw() override {}
  void SetSize(float width, float height) {
    m_width = width;
    m_height = height;
  }
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  // Whether the world segment from start to end meets the box; the entry
  // point (the start itself when it lies inside) goes to out, in world space.
  bool IntersectWithLine(const Vector& start, const Vector& end, Vector& out);

private:
  float m_width = 0.0f;
  float m_height = 0.0f;
};
