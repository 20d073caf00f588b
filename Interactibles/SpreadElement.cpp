/*
 * Gives a page element a physics body, drags that can run through the physics world, idle
 * animations and a saved pose. InitPhysics must succeed before the other physics methods have an
 * effect: they test m_physicsShape and do nothing while it is null. The pose is handed over one
 * way at a time: with follow off, UpdatePhysicProperties copies the node's matrix into the body
 * after a move, and with follow on it leaves the body alone. RequestHandleFromPhysics picks the
 * direction and, with it, whether a drag uses a mouse joint or the base class. The idle state
 * stepped by Update works without physics.
 */
#include "Interactibles/SpreadElement.h"

#include "FlashRender/DataTypes/PhysicsShapes/PhysicsShapeLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "IStage/ISPhysics.h"
#include "IStage/ISSndApi.h"
#include "Interactibles/InteractibleScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
bool (*gIdleAnimationSwitch)() = nullptr;

// The order in which idle labels are tried; shared by every element and
// shuffled further at each idle animation.
int gIdleOrder[5] = {0, 1, 2, 3, 4};

// These tune the spring of the mouse joint. In Box2D a damping ratio of 1 is critical damping, so
// at 0.7 the body overshoots the pointer a little before it settles.
constexpr float kDragMaxForce = 100.0f;
constexpr float kDragFrequencyHz = 5.0f;
constexpr float kDragDampingRatio = 0.7f;
}  // namespace

void SpreadElement::SetIdleAnimationSwitch(bool (*enabled)()) { gIdleAnimationSwitch = enabled; }

SpreadElement::~SpreadElement() {
  delete m_physicsShape;
  m_physicsShape = nullptr;
}

PhysicsShapeFrameInfos* SpreadElement::GetPhysicsInfoFromSprite() const {
  return m_renderObject ? m_renderObject->GetPhysicsShape() : nullptr;
}

// A second call is ignored once a shape exists, so the first settings stay until
// SetupCollisionInfo changes them. m_physicsShape is set only after OnInitResources has succeeded,
// so the other methods never meet a half-made shape.
void SpreadElement::InitPhysics(int category, int mask, int bodyType, bool sensor) {
  if (!m_renderObject || m_physicsShape) return;
  auto* shapeNode = dynamic_cast<PhysicsShapeNode*>(m_renderObject->GetPhysicsShapeNode());
  PhysicsShapeFrameInfos* record = shapeNode ? shapeNode->GetNodeInfos() : nullptr;
  if (!record) return;
  IStage::ISPhysicsShape* shape = nullptr;
  if (record->shapeType == PHYSICS_SHAPE_OVAL)
    shape = new IStage::ISPhysicsCircle();
  else if (record->shapeType == PHYSICS_SHAPE_RECTANGLE || record->shapeType == PHYSICS_SHAPE_POLYGON)
    shape = new IStage::ISPhysicsPolygon();
  else
    return;
  shape->OnCreate();
  shape->SetShapeOffset(record->X, record->Y);
  IStage::ISPhysicsScene* world = m_ownerScene ? m_ownerScene->GetPhysicsScene() : nullptr;
  // A page without a world, or a shape the engine cannot take, leaves the
  // element without physics.
  if (!world || !shape->OnInitResources(world, shapeNode, m_renderObject)) {
    delete shape;
    return;
  }
  m_physicsShape = shape;
  IStage::ISPhysicsControl* body = shape->GetBaseObject();
  body->SetBox2dBodyIsSensor(sensor);
  body->SetBox2dBodyType(bodyType);
  body->SetBox2dBodyFriction(1.0f);
  body->SetDensity(0.3f);
  body->SetBox2dBodyLineVelocity(0.0f, 0.0f);
  body->SetPhysicsShapeNode(shapeNode);
  shapeNode->SetPhysicsShape(shape);
  body->SetUpBox2dCollisionCategary(category, mask);
  // X and Y are in the sprite's own space, so they go through the node's matrix to place the body.
  // With an unscaled, unrotated node at (100, 50), a shape at (10, 20) puts the body at (110, 70).
  const FlashMatrix::Point centre = m_renderObject->GetMatrix().TransformPoint(record->X, record->Y);
  body->SetBox2dBodyPosition(centre.x, centre.y, 0.0f);
}

void SpreadElement::SetupCollisionInfo(int category, int mask, int bodyType, bool sensor) {
  if (!m_physicsShape) return;
  IStage::ISPhysicsControl* body = m_physicsShape->GetBaseObject();
  body->SetUpBox2dCollisionCategary(category, mask);
  body->SetBox2dBodyType(bodyType);
  body->SetBox2dBodyIsSensor(sensor);
}

void SpreadElement::EnablePhysics(bool on) {
  if (m_physicsShape) m_physicsShape->GetBaseObject()->EnablePhysics(on);
}

void SpreadElement::EnableGravity(bool on) {
  if (m_physicsShape) m_physicsShape->GetBaseObject()->SetBox2dBodyGravityScale(on ? 1.0f : 0.0f);
}

// Drag mode, gravity, sensor flag and follow change together, so a call here replaces what
// EnableGravity, InitPhysics or SetupCollisionInfo chose for gravity and the sensor flag.
void SpreadElement::RequestHandleFromPhysics(bool scriptHandles) {
  if (!m_physicsShape) return;
  m_physicsDrag = !scriptHandles;
  IStage::ISPhysicsControl* body = m_physicsShape->GetBaseObject();
  body->SetBox2dBodyGravityScale(scriptHandles ? 0.0f : 1.0f);
  body->SetBox2dBodyIsSensor(scriptHandles);
  body->SetFollow(!scriptHandles);
}

void SpreadElement::UpdatePhysicProperties() {
  if (!m_physicsShape || !m_renderObject) return;
  IStage::ISPhysicsControl* body = m_physicsShape->GetBaseObject();
  // A following body is the source of the pose; copying the node back into it would overwrite what
  // the simulation has done.
  if (body->GetFollow()) return;
  FlashMatrix m = m_renderObject->GetMatrix();
  const FlashMatrix::Point position =
      m.TransformPoint(m_physicsShape->GetShapeOffsetX(), m_physicsShape->GetShapeOffsetY());
  // The position is already taken, and the translation must go before the x axis is transformed,
  // or it would be added to the direction. A matrix that maps (1, 0) to (0, 1) gives atan2(1, 0),
  // about 1.57 radians.
  FlashMatrix::RemoveTraslate(m);
  const FlashMatrix::Point axis = m.TransformPoint(1.0f, 0.0f);
  body->SetBox2dBodyPosition(position.x, position.y, std::atan2(axis.y, axis.x));
  // Box2D does not simulate a sleeping body, so it is woken to react to its new place.
  body->Awake(true);
}

// The base call comes first because UpdatePhysicProperties reads the pose from the node;
// UpdatePosition and RotateWithDrag keep the same order.
void SpreadElement::SetPosition(float x, float y) {
  InteractibleElement::SetPosition(x, y);
  if (m_renderObject) UpdatePhysicProperties();
}

void SpreadElement::UpdatePosition(float dx, float dy) {
  InteractibleElement::UpdatePosition(dx, dy);
  if (m_renderObject) UpdatePhysicProperties();
}

void SpreadElement::RotateWithDrag(float dx, float dy) {
  InteractibleElement::RotateWithDrag(dx, dy);
  if (m_renderObject) UpdatePhysicProperties();
}

bool SpreadElement::PhysicsDragActive() const {
  return m_physicsShape && m_physicsDrag && m_physicsShape->GetBaseObject()->IsPhysicsEnabled();
}

void SpreadElement::OnStartDrag(const Vector& point) {
  InteractibleElement::OnStartDrag(point);
  if (!PhysicsDragActive()) return;
  IStage::ISPhysicsControl* body = m_physicsShape->GetBaseObject();
  IStage::ISPhysicsScene* world = m_physicsShape->GetScene();
  b2Body* ground = world ? world->GetMainGround() : nullptr;
  // Without ground there is nothing to pull from: the drag stays with the
  // script.
  if (!ground) return;
  b2MouseJointDef def =
      body->MakeDragDef(ground, point.x, point.y, kDragMaxForce, kDragFrequencyHz, kDragDampingRatio);
  // The joint hangs from the ground, which must still hold the body: a drag
  // that did not collide with its own ground would pull the body through the
  // floor or a wall, and let go there it would be lost to the page.
  def.collideConnected = true;
  body->BeginDrag(&def);
}

void SpreadElement::OnDraging(const Vector& point) {
  // The joint is tested as well as the mode: a start without ground makes no joint, and the drag
  // then goes to the base class. Box2D works in metres, hence the scaling of the target.
  if (PhysicsDragActive() && m_physicsShape->GetBaseObject()->GetMouseJoint()) {
    const b2Vec2 target(point.x * IStage::kMetresPerPixel, point.y * IStage::kMetresPerPixel);
    m_physicsShape->GetBaseObject()->OnDrag(target);
    return;
  }
  InteractibleElement::OnDraging(point);
}

void SpreadElement::OnEndDrag(const Vector& point) {
  // A joint made at the start goes, even if the script switched the drag
  // mode meanwhile.
  if (m_physicsShape && m_physicsShape->GetBaseObject()->GetMouseJoint()) m_physicsShape->GetBaseObject()->EndDrag();
  InteractibleElement::OnEndDrag(point);
}

void SpreadElement::SaveDefaultProperties() {
  if (!m_renderObject) return;
  m_defaultPosition = m_renderObject->GetPosition();
  m_defaultScale = m_renderObject->GetScale();
  m_defaultSkew = m_renderObject->GetSkew();
  m_defaultAnchor = m_renderObject->GetAnchorPoint();
  m_defaultAnimation = m_renderObject->GetCurrentLabel();
}

void SpreadElement::RestoreDefaultProperties() {
  if (!m_renderObject) return;
  m_renderObject->SetPosition(m_defaultPosition);
  m_renderObject->SetScale(m_defaultScale);
  m_renderObject->SetSkew(m_defaultSkew);
  m_renderObject->SetAnchorPoint(m_defaultAnchor);
  UpdatePhysicProperties();
  // The saved label is played and stopped at once, so it is selected without being left to run.
  PlayAnimation(m_defaultAnimation.c_str(), false);
  StopAnimation();
}

void SpreadElement::OnFinishInteracting(bool restore) {
  SetElementState(Normal);
  if (!restore) return;
  RestoreDefaultProperties();
  ISSnd_StopAllSequencer();
}

void SpreadElement::SetAnimationSpeedRate(float rate) {
  if (m_renderObject) m_renderObject->GetController().SetSpeed(rate);
}

void SpreadElement::SetEnablePlayingAnimation(bool keep) {
  if (m_renderObject) m_renderObject->GetController().SetStopLock(keep);
}

// Normal turns to Idle once the node stops playing, and Idle counts only frames in which nothing
// plays. The delay is tested before dt is added: with a delay of 5 seconds and frames of 0.5, ten
// frames bring the count to 5.0 and the eleventh plays. Interacting lasts until SetElementState is
// called.
void SpreadElement::Update(float dt) {
  InteractibleElement::Update(dt);
  if (!m_renderObject) return;
  switch (m_elementState) {
    case Normal:
      if (!m_renderObject->IsPlaying()) m_elementState = Idle;
      break;
    case Idle:
      if (m_renderObject->IsPlaying()) break;
      if (m_idleTime >= m_idleDelay)
        PlayRandomAnimation();
      else
        m_idleTime += dt;
      break;
    case Interacting:
      break;
  }
}

// The count is reset before anything can return, so a refusal by the switch or a sprite without
// such labels also waits a whole delay before the next try.
void SpreadElement::PlayRandomAnimation() {
  m_idleTime = 0.0f;
  if (gIdleAnimationSwitch && !gIdleAnimationSwitch()) return;
  // Each entry is swapped with one at or before its own position, which keeps the array a
  // permutation of 0 to 4.
  for (int i = 1; i < 5; ++i) std::swap(gIdleOrder[i], gIdleOrder[std::rand() % (i + 1)]);
  if (!m_renderObject) return;
  // The first label the sprite has wins: with the order 3, 2, 0, 4, 1 and a sprite that has only
  // Random0 and Random2, Random2 plays.
  for (int index : gIdleOrder) {
    char label[16];
    std::snprintf(label, sizeof label, "Random%d", index);
    if (m_renderObject->HasNameFrame(label)) {
      m_renderObject->PlayAnimation(label, FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
      return;
    }
  }
}

void SpreadElement::RegisterToLua(lua_State* L) {
  using E = SpreadElement;
  // The class must be added first, since class_inh and class_def attach to the table it creates.
  lua_tinker::class_add<E>(L, "SpreadElement");
  lua_tinker::class_inh<E, InteractibleElement>(L);
  lua_tinker::class_def<E>(L, "EnablePhysics", &E::EnablePhysics);
  lua_tinker::class_def<E>(L, "EnableGravity", &E::EnableGravity);
  lua_tinker::class_def<E>(L, "RequestHandleFromPhysics", &E::RequestHandleFromPhysics);
  lua_tinker::class_def<E>(L, "OnStartInteracting", &E::OnStartInteracting);
  lua_tinker::class_def<E>(L, "OnFinishInteracting", &E::OnFinishInteracting);
  lua_tinker::class_def<E>(L, "SaveDefaultProperties", &E::SaveDefaultProperties);
  lua_tinker::class_def<E>(L, "SetupCollisionInfo", &E::SetupCollisionInfo);
  lua_tinker::class_def<E>(L, "SetAnimationSpeedRate", &E::SetAnimationSpeedRate);
  lua_tinker::class_def<E>(L, "SetEnablePlayingAnimation", &E::SetEnablePlayingAnimation);
}
