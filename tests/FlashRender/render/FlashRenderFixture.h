#pragma once
// Scene drawing on the headless context in the GL state the application
// object leaves (2D mode, alpha test GL_GREATER 0.01), with a few textures.
#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/FlashRenderManager.h"
#include "FlashTestNodes.h"
#include "GERender/TextureManager.h"
#include "rendertest/GLTestSupport.h"

#include <GLES/gl.h>

#include <string>
#include <vector>

namespace flashtest {

class FlashRenderTest : public sbtest::TwoDRenderTest {
protected:
  void SetUp() override {
    sbtest::TwoDRenderTest::SetUp();
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.01f);
    FlashRenderManager::instance().Init(2);
    // The renderer outlives the tests: no matrix or scene of an earlier one.
    FlashRenderer::instance().SetCurrentScene(nullptr);
    FlashRenderer::instance().SetMatrix(FlashMatrix());
    red = solid("flash-red", 255, 0, 0);
    green = solid("flash-green", 0, 255, 0);
    blue = solid("flash-blue", 0, 0, 255);
    white = solid("flash-white", 255, 255, 255);
    // 2 x 1: opaque white on the left, fully transparent on the right.
    const unsigned char argb[8] = {255, 255, 255, 255, 0, 0, 0, 0};
    leftHalf = gxGetTextureManager2()->CreateTexture("flash-left-half", 2, 1, argb, 32, 0, 0, false);
    textures = {red, green, blue, white, leftHalf};
  }
  void TearDown() override {
    for (GLTexture* t : textures) gxGetTextureManager2()->ReleaseTexture(t);
    sbtest::TwoDRenderTest::TearDown();
  }

  GLTexture* solid(const std::string& name, unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char rgb[3] = {r, g, b};
    return gxGetTextureManager2()->CreateTexture(name.c_str(), 1, 1, rgb, 24, 0, 0, false);
  }
  // A quad node of w x h at (x, y), named and at depth z.
  static QuadNode* quad(GLTexture* t, float x, float y, float w, float h, const char* name = "", int z = 0) {
    auto* n = new QuadNode(t, w, h);
    n->SetPosition(x, y);
    n->SetName(name);
    n->SetZOrder(z);
    return n;
  }
  SceneGraph& game() { return *FlashRenderManager::instance().GetSceneGraph(1); }
  SceneGraph& ui() { return *FlashRenderManager::instance().GetSceneGraph(0); }
  // One frame as the book scene runs it; returns the renderer's draw calls.
  int frame() {
    FlashRenderManager& m = FlashRenderManager::instance();
    m.Update(0.0f);
    m.BeginDraw();
    m.DrawGameScene();
    m.DrawUIScene();
    return m.EndDraw();
  }

  GLTexture *red = nullptr, *green = nullptr, *blue = nullptr, *white = nullptr, *leftHalf = nullptr;
  std::vector<GLTexture*> textures;
};

inline sbtest::Rgba rgb(int r, int g, int b) { return sbtest::Rgba{r, g, b, 255}; }

}  // namespace flashtest
