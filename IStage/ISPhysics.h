#pragma once
// The physics of interactive pages over Box2D: one world per page with its
// gravity and static ground (ISPhysicsScene), one body per sprite built from
// the sprite's physics-shape keyframe (ISPhysicsPolygon, ISPhysicsCircle), and
// the body operations a page uses (ISPhysicsControl), which also move the
// sprite after every step.
//
// Units: scene positions are pixels, the world works in metres at 100 pixels
// per metre (pixels in x 0.01, positions out x 100). Angles are radians. The
// world's y axis is the scene's (downwards), so gravity (0, g) pulls down.
//
// Box2D stops the process on data it cannot take (degenerate or oversized
// polygons, invalid densities, joints between one body, calls while the world
// steps). Nothing from a scene file reaches it unchecked: such data is refused
// here with a trace, or reduced where a sound shape remains.
#include <box2d/box2d.h>

#include "GEBase/Math/tMath.h"
#include "FlashRender/DataTypes/PhysicsShapes/PhysicsShapeLayer.h"

#include <set>
#include <string>
#include <vector>

namespace IStage {

class ISPhysicsShape;

constexpr float kPixelsPerMetre = 100.0f;
constexpr float kMetresPerPixel = 0.01f;

// One contact of the last step between two sprite bodies. Normal and point
// are left at zero when a sensor took part.
struct ISPhysicsContact {
  PhysicsShapeNode* nodeA = nullptr;
  PhysicsShapeNode* nodeB = nullptr;
  float normalX = 0.0f, normalY = 0.0f;
  float pointX = 0.0f, pointY = 0.0f;  // metres
  bool sensor = false;
};

class ISPhysicsScene : public b2ContactListener {
public:
  static constexpr int kMaxContacts = 2048;
  static constexpr int kMaxGroundVertices = 256;
  static constexpr float kNoAngleLimit = 255.0f;

  ISPhysicsScene();
  // Destroys a world still held, so its bodies never outlive the page.
  ~ISPhysicsScene() override;
  ISPhysicsScene(const ISPhysicsScene&) = delete;
  ISPhysicsScene& operator=(const ISPhysicsScene&) = delete;

  // A new world (any earlier one destroyed first) with the start gravity
  // (0, 0); angle limits lifted; the scene listens to its contacts.
  void CreateBox2dWorld();
  // ClearWorld, then the world goes with all its bodies and joints; every
  // shape made in it forgets its body.
  void DestroyBox2dWorld();
  // Non-static bodies stopped, both module switches off, SetGravity(0).
  void ClearWorld();
  // The world advanced by the frame time (sys::getElapsedTime), then every
  // enabled sprite body moves its sprite.
  void UpdateBox2dWorld();
  // The same with a given frame time in seconds; nothing for one that is not
  // a finite positive number. A frame counts for at most kMaxFrameSeconds and
  // is stepped in equal steps of at most kMaxStepSeconds, so long or uneven
  // frames move bodies as a steady 60 frames a second would.
  void UpdateBox2dWorld(float seconds);
  static constexpr float kMaxStepSeconds = 1.0f / 60.0f;
  static constexpr float kMaxFrameSeconds = 0.1f;

  // A static body whose fixtures are two-sided edges through the points in
  // order, appended to the ground list. Points that are not finite or lie on
  // the point before them are skipped; more than kMaxGroundVertices are
  // clipped to that many; fewer than two usable points make no body (null),
  // each with a trace.
  b2Body* CreateBox2dGroundByPoints(const std::vector<tMath::tVector<float, 2>>& points);
  void ClearAllGround();
  b2Body* GetMainGround() const { return m_ground.empty() ? nullptr : m_ground.front(); }
  std::vector<b2Body*> GetGroundList() const { return m_ground; }

  // Keeps the direction of the present gravity and gives it length g; a
  // gravity whose normalised length is not exactly 1 becomes (0, g).
  void SetGravity(float g);
  // Length of the world's gravity (0 without a world).
  float GetGravity() const;
  b2Vec2 GetGravityVector() const;
  // Turns gravity towards (x, y), keeping its length, inside the angle
  // limits (radians from straight down, positive towards +x); a direction
  // of no length changes nothing. Sleeping bodies are woken.
  void SetGravityDirection(float x, float y);
  void UpdateGravityDirection(float dx, float dy);
  void LimitGravityAngular(float minimum, float maximum);
  float GetMinGravityAngle() const { return m_minAngle; }
  float GetMaxGravityAngle() const { return m_maxAngle; }

  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact*) override {}
  void PreSolve(b2Contact*, const b2Manifold*) override {}
  void PostSolve(b2Contact*, const b2ContactImpulse*) override {}
  void ProcessCollision() {}
  void DebugDraw(const tMath::tMatrix<float, 4, 4>*) {}

  b2World* GetWorld() const { return m_world; }
  // The contacts of the last step (valid until the next one).
  int GetContactCount() const { return m_contactCount; }
  const ISPhysicsContact& GetContact(int index) const { return m_contacts[index]; }

  // Shapes made in this scene (kept so a shape never outlives its world's
  // knowledge of it, nor the world its shape's).
  void AttachShape(ISPhysicsShape* shape);
  void DetachShape(ISPhysicsShape* shape);

private:
  // Joints that Box2D destroys with a body (a drag whose ground goes) are
  // forgotten by the control that kept them.
  class JointWatcher : public b2DestructionListener {
  public:
    explicit JointWatcher(ISPhysicsScene* scene) : m_scene(scene) {}
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}

  private:
    ISPhysicsScene* m_scene;
  };

  b2World* m_world = nullptr;
  std::vector<b2Body*> m_ground;
  float m_minAngle = kNoAngleLimit;
  float m_maxAngle = kNoAngleLimit;
  int m_contactCount = 0;
  // Grown as contacts come (at most kMaxContacts): a scene with no contact
  // holds none.
  std::vector<ISPhysicsContact> m_contacts;
  ISPhysicsContact& nextContact();
  std::set<ISPhysicsShape*> m_shapes;
  JointWatcher m_jointWatcher{this};
};

// The body operations of one sprite. Each does nothing without a body, and
// refuses (with a trace) values the physics engine cannot take.
class ISPhysicsControl {
public:
  enum ShapeType { SHAPE_POLYGON = 1, SHAPE_CIRCLE = 2 };

  ISPhysicsControl() = default;

  void SetPhysicsShapeNode(PhysicsShapeNode* node) { m_shapeNode = node; }
  PhysicsShapeNode* GetPhysicsShapeNode() const { return m_shapeNode; }
  // A script's number: a kind Box2D does not have is refused (traced) before
  // it is ever held as a b2BodyType.
  void SetBox2dBodyType(int type);
  void SetBox2dBodyIsSensor(bool sensor);
  void SetBox2dBodyFriction(float friction);
  // A density that is not a finite number >= 0 is refused.
  void SetDensity(float density);
  void SetBox2dBodyGravityScale(float scale);
  // Pixels per second in; woken when it moves. Static bodies keep still.
  void SetBox2dBodyLineVelocity(float vx, float vy);
  // Pixels and radians.
  void SetBox2dBodyPosition(float x, float y, float angle);
  // World centre of mass in pixels; (0, 0, 0) without a body.
  tMath::tVector<float, 3> GetBox2dBodyCenter() const;
  void Awake(bool awake);
  void EnablePhysics(bool enabled);
  bool IsPhysicsEnabled() const;
  void SetUpBox2dCollisionCategary(int category, int mask);

  // Starts a drag with the caller's joint definition (a drag in progress
  // ends first). Refused unless both bodies exist in this world and differ,
  // and target, force, stiffness and damping are finite and not negative.
  void BeginDrag(b2MouseJointDef* def);
  // The drag's target in metres.
  void OnDrag(const b2Vec2& target);
  void EndDrag();
  // A definition that drags this body from `ground` at the pixel point,
  // with a spring of the given frequency and damping ratio.
  b2MouseJointDef MakeDragDef(b2Body* ground, float x, float y, float maxForce, float frequencyHz,
                              float dampingRatio) const;

  // Moves the sprite holding the shape node to the body's place.
  void ProcessBox2DInfo(const b2Transform& xf);

  b2World* GetWorld() const { return m_world; }
  b2Body* GetBody() const { return m_body; }
  b2Joint* GetMouseJoint() const { return m_mouseJoint; }
  int GetShapeType() const { return m_shapeType; }
  void SetFollow(bool follow) { m_follow = follow; }
  bool GetFollow() const { return m_follow; }

private:
  friend class ISPhysicsShape;
  friend class ISPhysicsPolygon;
  friend class ISPhysicsCircle;
  friend class ISPhysicsScene;

  // The world forgets the body (its world went).
  void Detach() {
    m_world = nullptr;
    m_body = nullptr;
    m_mouseJoint = nullptr;
  }
  bool BodyInWorld(const b2Body* body) const;

  b2World* m_world = nullptr;
  b2Body* m_body = nullptr;
  b2Joint* m_mouseJoint = nullptr;
  int m_shapeType = 0;
  PhysicsShapeNode* m_shapeNode = nullptr;
  bool m_follow = true;
};

// One body with one fixture, made from a sprite's physics-shape keyframe.
// The body's user data is the shape. A shape deleted while its world lives
// takes its body with it and leaves its node.
class ISPhysicsShape : public PhysicsShapeListener {
public:
  ISPhysicsShape() = default;
  ~ISPhysicsShape() override;
  ISPhysicsShape(const ISPhysicsShape&) = delete;
  ISPhysicsShape& operator=(const ISPhysicsShape&) = delete;

  // The node took another keyframe: the fixture follows it.
  void OnUpdate(PhysicsShapeNode* node) override {}
  virtual void CallbackFromBox2D(const b2Transform&) {}
  virtual void OnCreate() {}
  // Stores data as user data; the kinds then make the body from the node's
  // keyframe. False (traced, no body) when there is no world, node or
  // keyframe, or the keyframe gives no shape the engine can take.
  virtual bool OnInitResources(ISPhysicsScene* scene, PhysicsShapeNode* node, void* data);

  ISPhysicsControl* GetBaseObject() { return &m_control; }
  const ISPhysicsControl* GetBaseObject() const { return &m_control; }
  void SetShapeOffset(float x, float y) {
    m_offsetX = x;
    m_offsetY = y;
  }
  float GetShapeOffsetX() const { return m_offsetX; }
  float GetShapeOffsetY() const { return m_offsetY; }
  void* GetUserData() const { return m_userData; }
  ISPhysicsScene* GetScene() const { return m_scene; }

protected:
  // A body of the given kind with one fixture of the shape, owned by the
  // scene's world; this shape becomes the body's user data.
  bool CreateBody(b2BodyType type, float damping, const b2Shape& shape);
  // Destroys the body in its world (when that still lives) and forgets it.
  void ReleaseBody();

  float m_offsetX = 0.0f;
  float m_offsetY = 0.0f;
  ISPhysicsControl m_control;
  void* m_userData = nullptr;

private:
  friend class ISPhysicsScene;
  ISPhysicsScene* m_scene = nullptr;
};

class ISPhysicsPolygon : public ISPhysicsShape {
public:
  void OnUpdate(PhysicsShapeNode* node) override;
  bool OnInitResources(ISPhysicsScene* scene, PhysicsShapeNode* node, void* data) override;
};

class ISPhysicsCircle : public ISPhysicsShape {
public:
  void OnUpdate(PhysicsShapeNode* node) override;
  void OnCreate() override { m_rotation = 0.0f; }
  // Rotation += frame time x angular velocity, kept in [0, 2 pi).
  void CallbackFromBox2D(const b2Transform& xf) override;
  bool OnInitResources(ISPhysicsScene* scene, PhysicsShapeNode* node, void* data) override;
  float GetRotation() const { return m_rotation; }
  // The same update with a given frame time.
  void AdvanceRotation(float seconds);

private:
  float m_rotation = 0.0f;
};

// The polygon the engine would make of the keyframe's points (metres):
// points closer than the engine's weld distance merged, the convex hull
// taken, reduced to the engine's eight corners by dropping the corners that
// add the least area. False, with the reason, for points that are not
// finite or leave fewer than three corners or no area.
bool ISMakeBox2dPolygon(const std::vector<b2Vec2>& points, b2PolygonShape& out, std::string* why = nullptr);
// The keyframe's corners in metres: its points, or without points its
// Width x Height box scaled by the parent's scale, centred on the body.
std::vector<b2Vec2> ISPolygonPointsOf(const PhysicsShapeFrameInfos& frame, const FlashNode* parent);

struct ISPhysicsConfig {
  bool debug = true;
  bool mouseTouched = false;
};
ISPhysicsConfig& getPhysicsConfig();

}  // namespace IStage

// A gravity direction from the accelerometer: (-x, -y, 0), or straight down
// (0, 1, 0) when the device lies flat.
tMath::tVector<float, 3> Phys_GetAccelData();
void Phys_EnableDebug(bool on);
void Phys_EnableMouseTouched(bool on);
