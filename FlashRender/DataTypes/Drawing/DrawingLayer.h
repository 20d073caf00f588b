#pragma once
// The "DrawingCanvasLayer" kind: a paintable canvas sized by its keyframe,
// uploaded into a texture of its own when it has changed and drawn as one
// textured quad.
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"
#include "FlashRender/DataTypes/Drawing/PixelBuffer.h"

#include <memory>
#include <string>

class GLTexture;

class DrawingLayerInfos : public LayerInfos {
public:
  FrameInfos* CreateFrame() override;
};

class DrawingFrameInfos : public FrameInfos {
public:
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;

  float Width = 0;
  float Height = 0;

private:
  // Each side 0 to PixelBuffer::kMaxSide; what is outside is traced and replaced.
  void keepSizeUsable();
};

class DrawingNode : public FlashNode {
public:
  DrawingNode() = default;
  ~DrawingNode() override;

  // The first call makes the canvas and its texture; later ones change nothing.
  // A side above PixelBuffer::kMaxSide is refused with a trace.
  void SetSize(int width, int height);

  // Painting: nothing on a canvas not sized yet.
  void Draw(int x, int y, const std::uint32_t* source, int sourceX, int sourceY, int width, int height, int stride);
  void Draw(int x, int y, const std::uint32_t* source, int width, int height);
  void FillRect(int x, int y, int width, int height, int r, int g, int b, int a);
  // Channels times 255, truncated; only an alpha of exactly 1 paints.
  void FillRect(int x, int y, int width, int height, const FlashColor& color);
  void Clear();
  // Brush stamps along the segment, one per unit of length, the end excluded.
  void DrawLine(const DrawingBrush& brush, const Vector& from, const Vector& to);

  void SetMask(int x, int y, const SpriteFrame* frame);
  void SetMask(int x, int y, int width, int height);
  void ClearMask();
  // False on a canvas not sized yet.
  bool IsInsideMask(int x, int y, int radius) const;

  void PerformDraw() override;

  PixelBuffer* GetPixelBuffer() const { return m_buffer.get(); }
  GLTexture* GetTexture() const { return m_texture; }
  const std::string& GetTextureName() const { return m_textureName; }
  bool IsDirty() const { return m_dirty; }

private:
  std::unique_ptr<PixelBuffer> m_buffer;
  GLTexture* m_texture = nullptr;
  // Unique per canvas: canvases alive at once never share a texture.
  std::string m_textureName;
  bool m_dirty = false;
};
