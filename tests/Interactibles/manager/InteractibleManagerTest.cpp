// The sprite interactible list: picks in the game scene graph and drives its
// elements' drags from the touch down on, with no script behind them.
#include "FlashRender/FlashRenderManager.h"
#include "InteractiblesFixture.h"
#include "Interactibles/InteractibleManager.h"
#include "rendertest/GLTestSupport.h"

namespace {

using namespace itest;

class InteractibleManagerTest : public sbtest::TwoDRenderTest {
protected:
  void SetUp() override {
    sbtest::TwoDRenderTest::SetUp();
    FlashRenderManager::instance().Init(2);
    ASSERT_TRUE(file.LoadXmlFromMemory(kSceneXml, (unsigned)std::string(kSceneXml).size(), "Data"));
    for (const char* name : {"ball", "plain"}) {
      SpriteNode* s = file.CreateSprite(name);
      s->SetName(name);
      FlashRenderManager::instance().GetSceneGraph(1)->AddNode(s, true);
      nodes.push_back(s);
    }
    nodes[0]->SetPosition(100, 100);
    nodes[1]->SetPosition(300, 150);
    FlashRenderManager::instance().Update(0.0f);
  }
  void TearDown() override {
    FlashRenderManager::instance().Init(2);  // the graphs go with their nodes
    sbtest::TwoDRenderTest::TearDown();
  }
  bool send(int type, int x, int y) { return list.ProcessInputs(touch(type, x, y)); }

  FlashFile file;
  std::vector<SpriteNode*> nodes;
  InteractibleManager list;
};

TEST_F(InteractibleManagerTest, DragsStartAtTheTouchDown) {
  list.AddInteractible(nodes[0]);
  InteractibleElement* ball = list.GetInteractibleElement(nodes[0]);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(list.GetInteractibleElement(nodes[1]), nullptr);
  EXPECT_EQ(ball->GetName(), std::string());
  EXPECT_EQ(ball->GetOwnerScene(), nullptr);

  EXPECT_TRUE(send(IMT_TouchDown, 110, 110));
  EXPECT_TRUE(ball->IsDraging());
  EXPECT_EQ(ball->GetLastTouchPos().x, 110.0f);
  EXPECT_TRUE(send(IMT_TouchDrag, 120, 125));
  EXPECT_EQ(ball->GetLastTouchPos().y, 125.0f);
  // A second touch down on the same element: the drag goes on from the new point.
  EXPECT_TRUE(send(IMT_TouchDown, 112, 112));
  EXPECT_TRUE(ball->IsDraging());
  EXPECT_EQ(ball->GetLastTouchPos().x, 112.0f);
  EXPECT_TRUE(send(IMT_TouchUp, 130, 130));
  EXPECT_FALSE(ball->IsDraging());
  EXPECT_EQ(ball->GetLastTouchPos().x, 112.0f);
}

TEST_F(InteractibleManagerTest, ATouchOnAnotherNodeEndsTheDrag) {
  list.AddInteractible(nodes[0]);
  InteractibleElement* ball = list.GetInteractibleElement(nodes[0]);
  send(IMT_TouchDown, 110, 110);
  // "plain" has no element: it is only recorded, and ends the ball's drag.
  EXPECT_TRUE(send(IMT_TouchDown, 310, 160));
  EXPECT_FALSE(ball->IsDraging());
  EXPECT_TRUE(send(IMT_TouchDrag, 320, 160));
  EXPECT_TRUE(send(IMT_TouchUp, 320, 160));
  EXPECT_FALSE(ball->IsDraging());
  EXPECT_EQ(ball->GetLastTouchPos().x, 110.0f);
  // Other messages are taken and ignored.
  EXPECT_TRUE(list.ProcessInputs(InputMessage::make(IMT_KeyPressed, 1, 0)));
}

}  // namespace
