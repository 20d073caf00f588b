// Spread elements: bodies made from their sprites' physics shapes, drags by
// the script or through a mouse joint, idle animations, the landing pose.
#include "InteractiblesFixture.h"
#include "IStage/ISPhysics.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

using namespace itest;

// A page as the book builds one: spread elements, with bodies in the page's
// world when asked.
class PhysicsPage : public InteractibleScene {
public:
  PhysicsPage() { world.CreateBox2dWorld(); }
  // The elements' bodies go before the world.
  ~PhysicsPage() override { Free(); }
  IStage::ISPhysicsScene* GetPhysicsScene() override { return &world; }
  void AddBasicInteractible(const char* name, bool physics, int category, int mask, int bodyType,
                            bool sensor) override {
    auto* e = new SpreadElement();
    AddInteractible(e, name);
    if (physics) e->InitPhysics(category, mask, bodyType, sensor);
  }
  SpreadElement* spread(const char* name) { return dynamic_cast<SpreadElement*>(GetElement(name)); }
  IStage::ISPhysicsScene world;
};

class SpreadElementTest : public InteractiblesTest {
protected:
  PhysicsPage& page() {
    PhysicsPage& p = makeScene<PhysicsPage>();
    p.AddBasicInteractible("crate", true, 2, 0xFF, b2_dynamicBody, false);
    return p;
  }
  static b2Body* body(SpreadElement* e) { return e->GetPhysicsShape()->GetBaseObject()->GetBody(); }
  // The element as a script of a page sees it.
  void expose(SpreadElement* e) {
    lua_tinker::push(L(), e);
    lua_setglobal(L(), "element");
  }
  void steps(PhysicsPage& p, int n) {
    for (int i = 0; i < n; ++i) p.world.UpdateBox2dWorld(1.0f / 60.0f);
  }
};

TEST_F(SpreadElementTest, BodiesComeFromTheSpritesShape) {
  PhysicsPage& p = page();
  p.AddBasicInteractible("ball", true, 1, 0xFFFF, b2_staticBody, true);
  p.AddBasicInteractible("plain", true, 1, 0xFFFF, b2_dynamicBody, false);
  p.AddBasicInteractible("missing", true, 1, 0xFFFF, b2_dynamicBody, false);
  p.AddBasicInteractible("twin", false, 1, 0xFFFF, b2_dynamicBody, false);

  SpreadElement* crate = p.spread("crate");
  ASSERT_NE(crate->GetPhysicsShape(), nullptr);
  EXPECT_STREQ(crate->GetType(), "SpreadElement");
  EXPECT_NE(dynamic_cast<IStage::ISPhysicsPolygon*>(crate->GetPhysicsShape()), nullptr);
  // Placed at the shape's centre (20, 10) of the sprite at (200, 100), in metres.
  EXPECT_NEAR(body(crate)->GetPosition().x, 2.2f, 1e-4f);
  EXPECT_NEAR(body(crate)->GetPosition().y, 1.1f, 1e-4f);
  EXPECT_EQ(body(crate)->GetType(), b2_dynamicBody);
  const b2Fixture* f = body(crate)->GetFixtureList();
  EXPECT_FALSE(f->IsSensor());
  EXPECT_EQ(f->GetFilterData().categoryBits, 2);
  EXPECT_EQ(f->GetFilterData().maskBits, 0xFF);
  EXPECT_FLOAT_EQ(f->GetFriction(), 1.0f);
  EXPECT_FLOAT_EQ(f->GetDensity(), 0.3f);

  SpreadElement* ball = p.spread("ball");
  ASSERT_NE(ball->GetPhysicsShape(), nullptr);
  EXPECT_NE(dynamic_cast<IStage::ISPhysicsCircle*>(ball->GetPhysicsShape()), nullptr);
  EXPECT_EQ(body(ball)->GetType(), b2_staticBody);
  EXPECT_TRUE(body(ball)->GetFixtureList()->IsSensor());
  EXPECT_NEAR(body(ball)->GetPosition().x, 1.2f, 1e-4f);

  // No shape layer, no sprite, or no physics asked for: no body, and the
  // physics operations do nothing.
  for (const char* n : {"plain", "missing", "twin"}) EXPECT_EQ(p.spread(n)->GetPhysicsShape(), nullptr) << n;
  SpreadElement* plain = p.spread("plain");
  plain->EnablePhysics(false);
  plain->RequestHandleFromPhysics(false);
  EXPECT_FALSE(plain->IsPhysicsDrag());
  EXPECT_EQ(p.world.GetWorld()->GetBodyCount(), 2);

  // Collision settings from a script, through the Lua class and its parent.
  expose(crate);
  lua("element:SetupCollisionInfo(4, 8, 0, true) element:EnableGravity(false) element:EnablePhysics(false) "
      "assert(element:GetName() == 'crate')");
  EXPECT_EQ(body(crate)->GetFixtureList()->GetFilterData().categoryBits, 4);
  EXPECT_EQ(body(crate)->GetType(), b2_staticBody);
  EXPECT_TRUE(body(crate)->GetFixtureList()->IsSensor());
  EXPECT_EQ(body(crate)->GetGravityScale(), 0.0f);
  EXPECT_FALSE(body(crate)->IsEnabled());
  // A body kind Box2D does not have is refused; the body keeps its own.
  lua("element:SetupCollisionInfo(4, 8, 6, true) element:SetupCollisionInfo(4, 8, -1, true)");
  EXPECT_EQ(body(crate)->GetType(), b2_staticBody);

  // A page without a world gives no bodies.
  InteractibleScene& bare = makeScene();
  auto* e = new SpreadElement();
  bare.AddInteractible(e, "crate");
  e->InitPhysics(1, 0xFFFF, b2_dynamicBody, false);
  EXPECT_EQ(e->GetPhysicsShape(), nullptr);
}

TEST_F(SpreadElementTest, PhysicsDragPullsTheBodyThroughAMouseJoint) {
  PhysicsPage& p = page();
  p.world.CreateBox2dGroundByPoints({{0, 260}, {480, 260}});
  SpreadElement* crate = p.spread("crate");
  expose(crate);
  lua("element:RequestHandleFromPhysics(false)");
  ASSERT_TRUE(crate->IsPhysicsDrag());
  IStage::ISPhysicsControl* control = crate->GetPhysicsShape()->GetBaseObject();

  send(IMT_TouchDown, 210, 105);
  send(IMT_TouchDrag, 215, 105);
  auto* joint = dynamic_cast<b2MouseJoint*>(control->GetMouseJoint());
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->GetBodyA(), p.world.GetMainGround());
  EXPECT_EQ(joint->GetBodyB(), body(crate));
  EXPECT_TRUE(joint->GetCollideConnected()) << "the dragged body still meets its ground";
  EXPECT_FLOAT_EQ(joint->GetMaxForce(), 100.0f);
  // A 5 Hz spring with damping ratio 0.7 on the crate's mass.
  float stiffness = 0, damping = 0;
  b2LinearStiffness(stiffness, damping, 5.0f, 0.7f, p.world.GetMainGround(), body(crate));
  EXPECT_FLOAT_EQ(joint->GetStiffness(), stiffness);
  EXPECT_FLOAT_EQ(joint->GetDamping(), damping);
  EXPECT_NEAR(joint->GetTarget().x, 2.15f, 1e-5f);

  send(IMT_TouchDrag, 300, 150);
  EXPECT_NEAR(joint->GetTarget().x, 3.0f, 1e-5f);
  EXPECT_NEAR(joint->GetTarget().y, 1.5f, 1e-5f);
  steps(p, 120);
  // The grabbed point follows the finger, and the body moves its sprite.
  EXPECT_NEAR(body(crate)->GetPosition().x, 3.05f, 0.05f);
  EXPECT_NEAR(body(crate)->GetPosition().y, 1.55f, 0.05f);
  EXPECT_GT(crate->GetPositionX(), 250.0f);

  send(IMT_TouchUp, 300, 150);
  EXPECT_EQ(control->GetMouseJoint(), nullptr);
  EXPECT_EQ(p.world.GetWorld()->GetJointCount(), 0);
  EXPECT_EQ(takeLog(), (Log{"OnElementTouched crate", "OnStartDrag crate", "OnEndDrag crate 300 150",
                            "OnElementTouchEnd crate"}));
}

TEST_F(SpreadElementTest, ScriptDragsUntilPhysicsIsAskedAndWithoutGround) {
  PhysicsPage& p = page();
  SpreadElement* crate = p.spread("crate");
  // Before any request the script drags.
  send(IMT_TouchDown, 210, 105);
  send(IMT_TouchDrag, 215, 105);
  send(IMT_TouchDrag, 220, 107);
  send(IMT_TouchUp, 220, 107);
  EXPECT_EQ(takeLog(), (Log{"OnElementTouched crate", "OnStartDrag crate", "OnDragged crate 5 2",
                            "OnEndDrag crate 220 107", "OnElementTouchEnd crate"}));
  // A world without ground has nothing to pull from: still the script's.
  crate->RequestHandleFromPhysics(false);
  send(IMT_TouchDown, 210, 105);
  send(IMT_TouchDrag, 215, 105);
  send(IMT_TouchDrag, 216, 105);
  EXPECT_EQ(crate->GetPhysicsShape()->GetBaseObject()->GetMouseJoint(), nullptr);
  send(IMT_TouchUp, 216, 105);
  EXPECT_EQ(takeLog()[2], "OnDragged crate 1 0");
  // A disabled body drags through the script too.
  p.world.CreateBox2dGroundByPoints({{0, 260}, {480, 260}});
  crate->EnablePhysics(false);
  send(IMT_TouchDown, 210, 105);
  send(IMT_TouchDrag, 215, 105);
  send(IMT_TouchDrag, 216, 105);
  EXPECT_EQ(takeLog()[2], "OnDragged crate 1 0");
}

TEST_F(SpreadElementTest, TheNodeMovesTheBodyOnlyWhileTheScriptHandlesIt) {
  PhysicsPage& p = page();
  SpreadElement* crate = p.spread("crate");
  // The body drives the node: moving the node leaves the body.
  crate->SetPosition(50, 60);
  EXPECT_EQ(crate->GetPositionX(), 50.0f);
  EXPECT_NEAR(body(crate)->GetPosition().x, 2.2f, 1e-4f);

  crate->RequestHandleFromPhysics(true);
  const b2Fixture* f = body(crate)->GetFixtureList();
  EXPECT_TRUE(f->IsSensor());
  EXPECT_EQ(body(crate)->GetGravityScale(), 0.0f);
  crate->UpdatePosition(10, 0);
  flash->Update(0.0f, false);
  EXPECT_NEAR(body(crate)->GetPosition().x, 0.8f, 1e-4f);  // (60 + 20) px
  EXPECT_NEAR(body(crate)->GetPosition().y, 0.7f, 1e-4f);
  // A rotation reaches the body's angle.
  crate->GetFlashNode()->SetSkew(0.5f, 0.5f);
  crate->UpdatePhysicProperties();
  EXPECT_NEAR(body(crate)->GetAngle(), 0.5f, 1e-4f);
  // Steps no longer move the node.
  p.world.SetGravity(10);
  crate->EnableGravity(true);
  steps(p, 30);
  EXPECT_EQ(crate->GetPositionX(), 60.0f);

  crate->RequestHandleFromPhysics(false);
  EXPECT_FALSE(f->IsSensor());
  EXPECT_EQ(body(crate)->GetGravityScale(), 1.0f);
}

TEST_F(SpreadElementTest, IdleAnimationsAfterStillness) {
  std::srand(11);
  std::unique_ptr<SpriteNode> ballNode(file->CreateSprite("ball")), plainNode(file->CreateSprite("plain"));
  SpreadElement ball, plain;
  ball.SetRenderObject(ballNode.get());
  plain.SetRenderObject(plainNode.get());

  // Normal waits for the node's own animation to end.
  ball.PlayAnimation("Roll", false);
  ball.Update(0.5f);
  EXPECT_EQ(ball.GetElementState(), SpreadElement::Normal);
  ballNode->Update(2.0f, false);
  ASSERT_FALSE(ballNode->IsPlaying());

  ball.Update(1.0f);  // Idle from now on
  plain.Update(1.0f);
  EXPECT_EQ(plain.GetElementState(), SpreadElement::Idle);
  std::set<std::string> played;
  for (int cycle = 0; cycle < 12; ++cycle) {
    for (int i = 0; i < 5; ++i) ball.Update(1.0f);
    EXPECT_EQ(ball.GetElementState(), SpreadElement::Idle);
    EXPECT_FLOAT_EQ(ball.GetIdleTime(), 5.0f);
    ball.Update(1.0f);
    ASSERT_TRUE(ballNode->IsPlaying()) << cycle;
    EXPECT_EQ(ball.GetIdleTime(), 0.0f);
    played.insert(ballNode->GetCurrentLabel());
    ball.Update(1.0f);  // nothing counts while it plays
    EXPECT_EQ(ball.GetIdleTime(), 0.0f);
    ballNode->Update(2.0f, false);
  }
  EXPECT_EQ(played, (std::set<std::string>{"Random1", "Random3"}));

  // A sprite with none of the labels, or the engine's switch off: the timer
  // restarts at every expiry and nothing plays.
  SpreadElement::SetIdleAnimationSwitch([] { return false; });
  for (SpreadElement* e : {&plain, &ball}) {
    for (int i = 0; i < 5; ++i) e->Update(1.0f);
    EXPECT_EQ(e->GetIdleTime(), 5.0f);
    e->Update(1.0f);
    EXPECT_EQ(e->GetIdleTime(), 0.0f);
    EXPECT_FALSE(e->GetFlashNode()->IsPlaying());
  }
  SpreadElement::SetIdleAnimationSwitch(nullptr);
  for (int i = 0; i < 6; ++i) plain.Update(1.0f);
  EXPECT_EQ(plain.GetIdleTime(), 0.0f);
  EXPECT_FALSE(plainNode->IsPlaying());

  // Interacting counts nothing; finishing goes back to Normal.
  ball.OnStartInteracting();
  for (int i = 0; i < 10; ++i) ball.Update(1.0f);
  EXPECT_FALSE(ballNode->IsPlaying());
  EXPECT_EQ(ball.GetElementState(), SpreadElement::Interacting);
  ball.OnFinishInteracting(false);
  EXPECT_EQ(ball.GetElementState(), SpreadElement::Normal);

  // Without a node nothing changes.
  SpreadElement none;
  none.Update(10.0f);
  EXPECT_EQ(none.GetElementState(), SpreadElement::Normal);
}

TEST_F(SpreadElementTest, FinishingWithRestorePutsTheLandingPoseBack) {
  PhysicsPage& p = page();
  p.AddBasicInteractible("ball", false, 0, 0, 0, false);
  SpreadElement* ball = p.spread("ball");
  SpriteNode* node = ball->GetFlashNode();
  ball->PlayAnimation("Roll", true);
  ball->OnEnterLandingState();
  expose(ball);
  lua("element:OnStartInteracting() element:SetPosition(5, 6) element:SetScale(2, 3) "
      "element:SetAnimationSpeedRate(2.5)");
  node->SetSkew(0.3f, 0.3f);
  node->SetAnchorPoint(4, 4);
  ball->PlayAnimation("Random1", false);
  EXPECT_EQ(node->GetController().GetSpeed(), 2.5f);

  lua("element:OnFinishInteracting(true)");
  EXPECT_EQ(ball->GetElementState(), SpreadElement::Normal);
  EXPECT_EQ(node->GetPosition().x, 100.0f);
  EXPECT_EQ(node->GetPosition().y, 100.0f);
  EXPECT_EQ(node->GetScale().x, 1.0f);
  EXPECT_EQ(node->GetSkew().x, 0.0f);
  EXPECT_EQ(node->GetAnchorPoint().x, 0.0f);
  EXPECT_EQ(node->GetCurrentLabel(), "Roll");  // started, then stopped
  EXPECT_FALSE(node->IsPlaying());

  // With the keep-playing switch the restore cannot stop it.
  lua("element:SetEnablePlayingAnimation(true) element:OnFinishInteracting(true)");
  EXPECT_TRUE(node->IsPlaying());
  ball->StopAnimation();
  EXPECT_TRUE(node->IsPlaying());
  lua("element:SetEnablePlayingAnimation(false)");
  ball->StopAnimation();
  EXPECT_FALSE(node->IsPlaying());
}

}  // namespace
