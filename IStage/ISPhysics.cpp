/*
 * Couples a Box2D world to animated scene nodes: keyframe geometry becomes bodies, and after
 * stepping, the bodies' transforms are written back to the nodes. A scene owns the world and keeps
 * a set of shapes; each shape is stored in its body's user data, which leads contacts and updates
 * from a body back to its node. The world must exist before a shape is initialised, and the shape
 * must be attached to the scene before its body is made. Nodes and keyframes measure in pixels,
 * the world in metres. Box2D locks the world while it steps, so bodies and joints cannot be
 * created or destroyed from a contact callback.
 */
#include "IStage/ISPhysics.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "GEBase/Math/BaseDataType.h"
#include "GEBase/Math/FloatHack.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/InputSystem/InputManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace IStage {

namespace {

const char kSource[] = "IStage/ISPhysics.cpp";

// The gravity a new world starts with.
const b2Vec2 sGravity(0.0f, 0.0f);

// One set of switches for the whole process, shared by all scenes.
ISPhysicsConfig gPhysicsConfig;

bool finite(float v) { return std::isfinite(v); }
bool finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The cast relies on CreateBody storing an ISPhysicsShape pointer and nothing else there. Ground
// bodies carry no user data and give null, so callers have to check.
ISPhysicsShape* shapeOf(b2Body* body) {
  return body ? reinterpret_cast<ISPhysicsShape*>(body->GetUserData().pointer) : nullptr;
}

// Twice the signed area of the triangle (a, b, c); positive when it turns left.
float cross(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Shoelace sum, positive for a counter-clockwise outline: the unit square's terms are 0, 1, 1 and
// 0, which gives 0.5 * 2 = 1.
float polygonArea(const std::vector<b2Vec2>& hull) {
  float twice = 0.0f;
  for (size_t i = 0; i < hull.size(); ++i) {
    const b2Vec2& a = hull[i];
    const b2Vec2& b = hull[(i + 1) % hull.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return 0.5f * twice;
}

// Below this area (one square pixel) a polygon is too thin for the engine's
// mass computation to be trusted.
constexpr float kMinPolygonArea = 1e-4f;
// How far from its body a shape may lie, in its own extents.
constexpr float kMaxOffsetPerExtent = 64.0f;
// Coordinates beyond a kilometre (100000 pixels) are no page's.
constexpr float kMaxMetres = 1000.0f;

}  // namespace

ISPhysicsConfig& getPhysicsConfig() { return gPhysicsConfig; }

// Box2D asserts on degenerate polygons, so every condition is checked before Set is reached. On
// refusal out is left untouched and the reason goes to why, which may be null.
bool ISMakeBox2dPolygon(const std::vector<b2Vec2>& points, b2PolygonShape& out, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  // Welded as the engine welds: a point this close to a kept one is the same.
  const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
  std::vector<b2Vec2> unique;
  for (const b2Vec2& p : points) {
    if (!finite(p)) return refuse("a corner is not a finite number");
    if (std::fabs(p.x) > kMaxMetres || std::fabs(p.y) > kMaxMetres) return refuse("a corner lies too far out");
    bool same = false;
    for (const b2Vec2& q : unique)
      if (b2DistanceSquared(p, q) < weld) {
        same = true;
        break;
      }
    if (!same) unique.push_back(p);
  }
  if (unique.size() < 3) return refuse("fewer than 3 distinct corners");

  // Convex hull (monotone chain), counter-clockwise in the engine's sense,
  // collinear corners left out.
  std::sort(unique.begin(), unique.end(),
            [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Room for both passes: the lower one pushes at most n points and the upper one n - 1.
  std::vector<b2Vec2> hull(unique.size() * 2);
  size_t k = 0;
  // Lower chain, left to right. A point that makes the outline turn right or run straight is
  // popped before the next one is pushed.
  for (size_t i = 0; i < unique.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], unique[i]) <= 0.0f) --k;
    hull[k++] = unique[i];
  }
  // Upper chain, right to left. The rightmost point is already in the hull, so the test with its
  // decrement starts the body at size - 2, and the bound lower = k + 1 keeps that point and the
  // lower chain from being popped.
  for (size_t i = unique.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], unique[i]) <= 0.0f) --k;
    hull[k++] = unique[i];
  }
  // The upper chain ends on the starting point again, so the last entry is a duplicate. A square
  // leaves k at 5 and keeps 4 corners.
  hull.resize(k > 0 ? k - 1 : 0);
  if (hull.size() < 3) return refuse("the corners lie on one line");

  // More corners than the engine holds: drop the one whose removal loses the
  // least area until eight remain.
  while (hull.size() > (size_t)b2_maxPolygonVertices) {
    size_t best = 0;
    float bestArea = FLT_MAX;
    for (size_t i = 0; i < hull.size(); ++i) {
      // Adding the size before subtracting 1 keeps the unsigned index from wrapping at i = 0.
      const b2Vec2& prev = hull[(i + hull.size() - 1) % hull.size()];
      const b2Vec2& next = hull[(i + 1) % hull.size()];
      // Removing a corner cuts off exactly the triangle it forms with its two neighbours. The
      // doubled area is good enough for a comparison.
      const float area = std::fabs(cross(prev, hull[i], next));
      if (area < bestArea) {
        bestArea = area;
        best = i;
      }
    }
    hull.erase(hull.begin() + (long)best);
  }
  const float area = polygonArea(hull);
  // Written as a negated comparison so that NaN is refused as well; the offset test further down
  // does the same.
  if (!(area > kMinPolygonArea)) return refuse("the polygon has no area");
  // The engine takes the body's inertia as the inertia about the origin
  // less mass x distance squared, and stops when that leaves nothing: a
  // shape far from its origin for its size loses it all to rounding.
  b2Vec2 centroid(0.0f, 0.0f);
  // Each edge's triangle with the origin is weighted by its signed area, w being twice that area.
  // For the unit square the edges contribute (2, 1) / 6 and (1, 2) / 6, giving (0.5, 0.5).
  for (size_t i = 0; i < hull.size(); ++i) {
    const b2Vec2& a = hull[i];
    const b2Vec2& b = hull[(i + 1) % hull.size()];
    const float w = a.x * b.y - b.x * a.y;
    centroid += (w / (6.0f * area)) * (a + b);
  }
  // The extent is the distance from the centroid to the farthest corner. A shape with an extent of
  // 0.1 m may therefore have its centroid up to 6.4 m from the body's origin.
  float extent = 0.0f;
  for (const b2Vec2& v : hull) extent = std::max(extent, (v - centroid).Length());
  if (!(centroid.Length() <= kMaxOffsetPerExtent * extent)) return refuse("the shape lies too far from its body");
  out.Set(hull.data(), (int32)hull.size());
  return true;
}

std::vector<b2Vec2> ISPolygonPointsOf(const PhysicsShapeFrameInfos& frame, const FlashNode* parent) {
  std::vector<b2Vec2> corners;
  // Authored points are taken as they are, relative to the body. Only the box made from width and
  // height is scaled by the parent.
  if (!frame.points.empty()) {
    for (const PhysicsShapeFrameInfos::Point& p : frame.points)
      corners.emplace_back(p.x * kMetresPerPixel, p.y * kMetresPerPixel);
    return corners;
  }
  const float sx = parent ? parent->GetScale().x : 1.0f;
  const float sy = parent ? parent->GetScale().y : 1.0f;
  // The box is centred on the body: 200 by 100 pixels at scale 1 gives corners at 1 m and 0.5 m
  // either side of the origin.
  const float hx = frame.Width * 0.5f * sx;
  const float hy = frame.Height * 0.5f * sy;
  corners.emplace_back(-hx * kMetresPerPixel, hy * kMetresPerPixel);
  corners.emplace_back(-hx * kMetresPerPixel, -hy * kMetresPerPixel);
  corners.emplace_back(hx * kMetresPerPixel, -hy * kMetresPerPixel);
  corners.emplace_back(hx * kMetresPerPixel, hy * kMetresPerPixel);
  return corners;
}

// ---------------------------------------------------------------- scene

ISPhysicsScene::ISPhysicsScene() = default;

ISPhysicsScene::~ISPhysicsScene() {
  // The world goes while the shapes are still registered, so that each control drops its body. The
  // back pointers are cleared afterwards because a shape may outlive the scene, and its destructor
  // would otherwise call into it.
  if (m_world) DestroyBox2dWorld();
  for (ISPhysicsShape* shape : m_shapes) shape->m_scene = nullptr;
  m_shapes.clear();
}

// Replaces any earlier world. Attached shapes stay registered but lose their bodies and need
// initialising again. Angle limits start over too, so LimitGravityAngular belongs after this call.
void ISPhysicsScene::CreateBox2dWorld() {
  if (m_world) DestroyBox2dWorld();
  m_minAngle = kNoAngleLimit;
  m_maxAngle = kNoAngleLimit;
  m_world = new b2World(sGravity);
  // Continuous collision's time-of-impact solver asserts (ending the
  // process) on contact geometry that authored grounds can give, such as
  // runs of very short edges; sprites here move a few pixels per step, so
  // plain discrete steps lose nothing a child would see.
  m_world->SetContinuousPhysics(false);
  m_world->SetContactListener(this);
  m_world->SetDestructionListener(&m_jointWatcher);
  m_contactCount = 0;
}

void ISPhysicsScene::DestroyBox2dWorld() {
  if (!m_world) return;
  ClearWorld();
  // Deleting the world frees its bodies and joints, so the controls must forget them; a later
  // ReleaseBody would otherwise touch freed memory.
  for (ISPhysicsShape* shape : m_shapes) shape->m_control.Detach();
  m_ground.clear();
  delete m_world;
  m_world = nullptr;
  m_contactCount = 0;
}

// Stops the bodies rather than removing them. Gravity ends as the zero vector and so loses its
// direction: the next SetGravity points along +y.
void ISPhysicsScene::ClearWorld() {
  if (m_world) {
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
      if (body->GetType() == b2_staticBody) continue;
      body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
      body->SetAngularVelocity(0.0f);
    }
  }
  gPhysicsConfig.debug = false;
  gPhysicsConfig.mouseTouched = false;
  SetGravity(0.0f);
}

void ISPhysicsScene::UpdateBox2dWorld() { UpdateBox2dWorld(sys::getElapsedTime()); }

void ISPhysicsScene::UpdateBox2dWorld(float seconds) {
  if (!m_world) return;
  // Reset even on a frame that does not step, so that the last frame's contacts are not read
  // twice.
  m_contactCount = 0;
  if (!(seconds > 0.0f) || !finite(seconds)) return;
  // A long frame (a slow device, a stall while a page loads) is stepped as
  // several steps of at most a 60th of a second: in one long step a body
  // falls or is pulled through the thin edges of the ground and the walls
  // and is lost. Like the scene's own frame time, a frame counts for at
  // most kMaxFrameSeconds.
  seconds = std::min(seconds, kMaxFrameSeconds);
  // The small subtraction absorbs rounding: a frame of one 60th may divide to just above 1 and
  // would otherwise be cut in two. A frame of 0.02 s gives 1.2, hence two steps of 0.01 s.
  const int steps = std::max(1, (int)std::ceil(seconds / kMaxStepSeconds - 1e-3f));
  const float step = seconds / (float)steps;
  // 8 velocity and 3 position iterations per step. Contacts from all the steps of a frame gather
  // in one list, since the count is reset only before the loop.
  for (int i = 0; i < steps; ++i) m_world->Step(step, 8, 3);
  // Nodes are moved once, after the last step. Disabled bodies leave their node where it is, and
  // grounds have no shape to move.
  for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
    ISPhysicsShape* shape = shapeOf(body);
    if (body->IsEnabled() && shape) shape->GetBaseObject()->ProcessBox2DInfo(body->GetTransform());
  }
}

b2Body* ISPhysicsScene::CreateBox2dGroundByPoints(const std::vector<tMath::tVector<float, 2>>& points) {
  if (!m_world || m_world->IsLocked()) {
    GE_TRACE(kSource, "ISPhysicsScene: no world to put the ground in.");
    return nullptr;
  }
  size_t count = points.size();
  if (count > (size_t)kMaxGroundVertices) {
    GE_TRACE(kSource, "ISPhysicsScene: ground of %zu points clipped to %d.", count, kMaxGroundVertices);
    count = kMaxGroundVertices;
  }
  std::vector<b2Vec2> vertices;
  vertices.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const b2Vec2 v(points[i].x * kMetresPerPixel, points[i].y * kMetresPerPixel);
    // A skipped point leaves no gap: the next usable one is joined to the last one kept.
    if (!finite(v) || std::fabs(v.x) > kMaxMetres || std::fabs(v.y) > kMaxMetres) {
      GE_TRACE(kSource, "ISPhysicsScene: ground point %zu is not a usable number, skipped.", i);
      continue;
    }
    // An edge of no length has no normal.
    if (!vertices.empty() && b2DistanceSquared(vertices.back(), v) <= b2_linearSlop * b2_linearSlop) continue;
    // The distance is measured from the last kept vertex, not the previous input point, so a run
    // of tiny moves still yields a vertex once it has gone far enough.
    vertices.push_back(v);
  }
  if (vertices.size() < 2) {
    GE_TRACE(kSource, "ISPhysicsScene: a ground needs two distinct points, %zu given.", vertices.size());
    return nullptr;
  }
  // User data stays empty, so contacts with the ground are not recorded and no node follows it.
  b2BodyDef def;
  def.type = b2_staticBody;
  b2Body* ground = m_world->CreateBody(&def);
  // Two-sided edges: a sprite meets the ground from either side, which one
  // open chain of one-sided edges would not give.
  for (size_t i = 0; i + 1 < vertices.size(); ++i) {
    b2EdgeShape edge;
    edge.SetTwoSided(vertices[i], vertices[i + 1]);
    b2FixtureDef fixture;
    fixture.shape = &edge;
    fixture.friction = 0.2f;
    fixture.restitution = 0.0f;
    fixture.density = 0.0f;
    fixture.filter.categoryBits = 1;
    fixture.filter.maskBits = 0xFFFF;
    fixture.filter.groupIndex = 0;
    ground->CreateFixture(&fixture);
  }
  m_ground.push_back(ground);
  return ground;
}

void ISPhysicsScene::ClearAllGround() {
  if (m_world && !m_world->IsLocked())
    for (b2Body* body : m_ground) m_world->DestroyBody(body);
  m_ground.clear();
}

b2Vec2 ISPhysicsScene::GetGravityVector() const { return m_world ? m_world->GetGravity() : b2Vec2(0.0f, 0.0f); }

float ISPhysicsScene::GetGravity() const { return GetGravityVector().Length(); }

void ISPhysicsScene::SetGravity(float g) {
  if (!m_world) return;
  b2Vec2 direction = m_world->GetGravity();
  direction.Normalize();  // leaves a vector shorter than the engine's epsilon as it is
  if (direction.Length() == 1.0f)
    m_world->SetGravity(g * direction);
  else
    m_world->SetGravity(b2Vec2(0.0f, g));
}

// Turns gravity while keeping its strength, so zero gravity stays zero. A vector of almost no
// length has no direction and changes nothing.
void ISPhysicsScene::SetGravityDirection(float x, float y) {
  const float epsilon = ttyper<float>::Epsilon;
  if (FloatHack::LessThan(std::fabs(x), epsilon) && FloatHack::LessThan(std::fabs(y), epsilon)) return;
  if (!finite(x) || !finite(y)) return;
  // Squared in double, since the square of a large float would overflow to infinity.
  const float length = (float)std::sqrt((double)x * x + (double)y * y);
  b2Vec2 direction(x / length, y / length);
  // The angle is measured from +y, positive towards +x: (0, 1) gives 0, (1, 0) gives half pi and
  // (-1, 0) minus half pi. The clamp stops rounding from pushing y past 1, where acos gives NaN.
  float angle = std::acos(std::max(-1.0f, std::min(1.0f, direction.y)));
  if (x < 0.0f) angle = -angle;
  const float halfPi = (float)(M_PI / 2);
  // Turns the limit back into a vector: cos(halfPi - a) is sin a and sin(halfPi - a) is cos a, so
  // a maximum of 0.5 gives about (0.48, 0.88).
  if (m_maxAngle != kNoAngleLimit && angle > m_maxAngle)
    direction.Set(std::cos(halfPi - m_maxAngle), std::sin(halfPi - m_maxAngle));
  if (m_minAngle != kNoAngleLimit && angle < m_minAngle)
    direction.Set(std::cos(halfPi - m_minAngle), std::sin(halfPi - m_minAngle));
  if (!m_world) return;
  m_world->SetGravity(m_world->GetGravity().Length() * direction);
  // A sleeping body is not simulated and would ignore the new direction until something touched
  // it.
  for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
    if (!body->IsAwake()) body->SetAwake(true);
}

// The step is added to the current vector, so its effect depends on gravity's strength. From (0,
// 10), adding (10, 0) turns it by 45 degrees and the strength stays 10.
void ISPhysicsScene::UpdateGravityDirection(float dx, float dy) {
  const b2Vec2 g = GetGravityVector();
  SetGravityDirection(g.x + dx, g.y + dy);
}

// Radians from +y, as in SetGravityDirection. Gravity already set is not turned; the limits count
// from the next change of direction.
void ISPhysicsScene::LimitGravityAngular(float minimum, float maximum) {
  m_minAngle = minimum;
  m_maxAngle = maximum;
}

// Records are reused between frames and still hold old values, so the caller has to overwrite
// every field. The kMaxContacts check is also the caller's.
ISPhysicsContact& ISPhysicsScene::nextContact() {
  if ((std::size_t)m_contactCount >= m_contacts.size()) m_contacts.emplace_back();
  return m_contacts[m_contactCount++];
}

// Box2D calls this from inside Step, so it only records and changes nothing in the world. A
// contact counts only when both bodies carry a shape.
void ISPhysicsScene::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  ISPhysicsShape* a = shapeOf(fa->GetBody());
  ISPhysicsShape* b = shapeOf(fb->GetBody());
  if (!a || !b) return;
  PhysicsShapeNode* nodeA = a->GetBaseObject()->GetPhysicsShapeNode();
  PhysicsShapeNode* nodeB = b->GetBaseObject()->GetPhysicsShapeNode();
  if (fa->IsSensor() || fb->IsSensor()) {
    if (m_contactCount >= kMaxContacts) return;
    ISPhysicsContact& record = nextContact();
    // Sensor contacts have no manifold, so the reused record is reset to drop an earlier contact's
    // point and normal.
    record = ISPhysicsContact();
    record.nodeA = nodeA;
    record.nodeB = nodeB;
    record.sensor = true;
    return;
  }
  const b2Manifold* manifold = contact->GetManifold();
  if (manifold->pointCount <= 0) return;
  b2WorldManifold world;
  // The manifold is stored in body coordinates. Both transforms and radii are needed to get the
  // points, in metres, and the normal, which runs from A to B.
  world.Initialize(manifold, fa->GetBody()->GetTransform(), fa->GetShape()->m_radius, fb->GetBody()->GetTransform(),
                   fb->GetShape()->m_radius);
  // One record per touching point, so two boxes meeting face to face can give two with the same
  // normal.
  for (int i = 0; i < manifold->pointCount && i < b2_maxManifoldPoints; ++i) {
    if (m_contactCount >= kMaxContacts) return;
    ISPhysicsContact& record = nextContact();
    record.nodeA = nodeA;
    record.nodeB = nodeB;
    record.normalX = world.normal.x;
    record.normalY = world.normal.y;
    record.pointX = world.points[i].x;
    record.pointY = world.points[i].y;
    record.sensor = false;
  }
}

void ISPhysicsScene::AttachShape(ISPhysicsShape* shape) {
  if (shape->m_scene && shape->m_scene != this) {
    // The body lives in the other scene's world and has to be released there before the shape
    // changes scene.
    shape->ReleaseBody();
    shape->m_scene->DetachShape(shape);
  }
  m_shapes.insert(shape);
  shape->m_scene = this;
}

void ISPhysicsScene::DetachShape(ISPhysicsShape* shape) {
  m_shapes.erase(shape);
  if (shape->m_scene == this) shape->m_scene = nullptr;
}

// Box2D calls this for joints that go down along with a body. Without it a control would keep a
// freed joint, and its next OnDrag or EndDrag would use it.
void ISPhysicsScene::JointWatcher::SayGoodbye(b2Joint* joint) {
  for (ISPhysicsShape* shape : m_scene->m_shapes)
    if (shape->m_control.m_mouseJoint == joint) shape->m_control.m_mouseJoint = nullptr;
}

// ---------------------------------------------------------------- control

namespace {
// The world refuses changes while it steps (a contact callback calling back in).
bool locked(b2World* world) {
  if (world && world->IsLocked()) {
    GE_TRACE(kSource, "ISPhysicsControl: the world is stepping; change refused.");
    return true;
  }
  return false;
}
}  // namespace

void ISPhysicsControl::SetBox2dBodyType(int type) {
  if (!m_body || locked(m_world)) return;
  if (type != b2_staticBody && type != b2_kinematicBody && type != b2_dynamicBody) {
    GE_TRACE(kSource, "ISPhysicsControl: unknown body type %d.", type);
    return;
  }
  m_body->SetType(static_cast<b2BodyType>(type));
}

void ISPhysicsControl::SetBox2dBodyIsSensor(bool sensor) {
  if (!m_body) return;
  for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) f->SetSensor(sensor);
}

void ISPhysicsControl::SetBox2dBodyFriction(float friction) {
  if (!m_body) return;
  for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) f->SetFriction(friction);
}

void ISPhysicsControl::SetDensity(float density) {
  if (!m_body || locked(m_world)) return;
  if (!finite(density) || density < 0.0f) {
    GE_TRACE(kSource, "ISPhysicsControl: density %f refused.", (double)density);
    return;
  }
  for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(density);
  // A changed density does not reach the body's mass until this call.
  m_body->ResetMassData();
}

void ISPhysicsControl::SetBox2dBodyGravityScale(float scale) {
  if (!m_body || !finite(scale)) return;
  m_body->SetGravityScale(scale);
}

void ISPhysicsControl::SetBox2dBodyLineVelocity(float vx, float vy) {
  if (!m_body || m_body->GetType() == b2_staticBody) return;
  // Pixels per second come in: 250 becomes 2.5 m/s.
  const b2Vec2 v(vx * kMetresPerPixel, vy * kMetresPerPixel);
  if (!finite(v)) return;
  if (b2Dot(v, v) > 0.0f) m_body->SetAwake(true);
  m_body->SetLinearVelocity(v);
}

void ISPhysicsControl::SetBox2dBodyPosition(float x, float y, float angle) {
  if (!m_body || locked(m_world)) return;
  const b2Vec2 p(x * kMetresPerPixel, y * kMetresPerPixel);
  if (!finite(p) || !finite(angle) || std::fabs(p.x) > kMaxMetres || std::fabs(p.y) > kMaxMetres) {
    GE_TRACE(kSource, "ISPhysicsControl: position (%f, %f, %f) refused.", (double)x, (double)y, (double)angle);
    return;
  }
  m_body->SetTransform(p, angle);
}

tMath::tVector<float, 3> ISPhysicsControl::GetBox2dBodyCenter() const {
  if (!m_body) return {0.0f, 0.0f, 0.0f};
  const b2Vec2 c = m_body->GetWorldCenter();
  return {c.x * kPixelsPerMetre, c.y * kPixelsPerMetre, 0.0f};
}

void ISPhysicsControl::Awake(bool awake) {
  if (m_body) m_body->SetAwake(awake);
}

void ISPhysicsControl::EnablePhysics(bool enabled) {
  if (!m_body || locked(m_world)) return;
  m_body->SetEnabled(enabled);
}

bool ISPhysicsControl::IsPhysicsEnabled() const { return m_body && m_body->IsEnabled(); }

void ISPhysicsControl::SetUpBox2dCollisionCategary(int category, int mask) {
  if (!m_body) {
    GE_TRACE(kSource, "ISPhysicsControl: collision category set on a shape without a body.");
    return;
  }
  b2Filter filter;
  // The casts keep the low 16 bits, so a mask of -1 becomes 0xFFFF and collides with every
  // category. With group 0, category and mask alone decide.
  filter.categoryBits = (uint16)category;
  filter.maskBits = (uint16)mask;
  filter.groupIndex = 0;
  for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) f->SetFilterData(filter);
}

// Compares addresses without reading the body, so even a pointer to a body already destroyed can
// be asked about.
bool ISPhysicsControl::BodyInWorld(const b2Body* body) const {
  if (!body || !m_world) return false;
  for (const b2Body* b = m_world->GetBodyList(); b; b = b->GetNext())
    if (b == body) return true;
  return false;
}

void ISPhysicsControl::BeginDrag(b2MouseJointDef* def) {
  if (!m_world || !def || locked(m_world)) return;
  // Box2D asserts that a joint's two bodies differ, and a body from another world would corrupt
  // its lists.
  const bool sound = BodyInWorld(def->bodyA) && BodyInWorld(def->bodyB) && def->bodyA != def->bodyB &&
                     finite(def->target) && finite(def->maxForce) && def->maxForce >= 0.0f &&
                     finite(def->stiffness) && def->stiffness >= 0.0f && finite(def->damping) && def->damping >= 0.0f;
  if (!sound) {
    GE_TRACE(kSource, "ISPhysicsControl: drag refused (bodies or joint values unusable).");
    return;
  }
  // One drag per shape: a new one replaces the running one.
  if (m_mouseJoint) EndDrag();
  m_mouseJoint = m_world->CreateJoint(def);
}

// The target is in metres, unlike the pixel coordinates MakeDragDef takes.
void ISPhysicsControl::OnDrag(const b2Vec2& target) {
  if (!m_mouseJoint || !finite(target)) return;
  static_cast<b2MouseJoint*>(m_mouseJoint)->SetTarget(target);
}

void ISPhysicsControl::EndDrag() {
  if (!m_mouseJoint || !m_world || locked(m_world)) return;
  m_world->DestroyJoint(m_mouseJoint);
  // An explicit DestroyJoint does not notify the destruction listener, so the pointer is cleared
  // here.
  m_mouseJoint = nullptr;
}

// The ground is only the fixed partner the joint requires; the shape's own body is the one pulled.
b2MouseJointDef ISPhysicsControl::MakeDragDef(b2Body* ground, float x, float y, float maxForce, float frequencyHz,
                                              float dampingRatio) const {
  b2MouseJointDef def;
  def.bodyA = ground;
  def.bodyB = m_body;
  def.target.Set(x * kMetresPerPixel, y * kMetresPerPixel);
  def.maxForce = maxForce;
  // Derives stiffness and damping from the masses, hence the need for both bodies. Without them
  // both stay zero, and BeginDrag refuses the definition anyway for its null body.
  if (ground && m_body) b2LinearStiffness(def.stiffness, def.damping, frequencyHz, dampingRatio, ground, m_body);
  return def;
}

// Finds where the body carries the parent's anchor point and moves the parent's content by the
// difference. Unrotated, the anchor cancels out: a body at (3, 2) m with a keyframe offset of (50,
// 20) pixels gives (250, 180). When rotated, the anchor's distance from the keyframe offset turns
// with the body.
void ISPhysicsControl::ProcessBox2DInfo(const b2Transform& xf) {
  if (!m_shapeNode || !m_follow) return;
  FlashGroupNode* parent = m_shapeNode->GetParent();
  if (!parent) return;
  const FlashNode::Vector anchor = parent->GetAnchorPoint();
  const PhysicsShapeFrameInfos* frame = m_shapeNode->GetNodeInfos();
  const float fx = frame ? frame->X : 0.0f;
  const float fy = frame ? frame->Y : 0.0f;
  const float ox = (anchor.x - fx) * kMetresPerPixel;
  const float oy = (anchor.y - fy) * kMetresPerPixel;
  const float c = xf.q.c, s = xf.q.s;
  const float x = (c * ox - s * oy + xf.p.x) * kPixelsPerMetre - anchor.x;
  const float y = (s * ox + c * oy + xf.p.y) * kPixelsPerMetre - anchor.y;
  m_shapeNode->UpdateTransformsByPhysics(x, y, std::atan2(s, c));
}

// ---------------------------------------------------------------- shapes

void ISPhysicsShape::ReleaseBody() {
  if (m_control.m_world && m_control.m_body && !m_control.m_world->IsLocked()) {
    m_control.EndDrag();
    m_control.m_world->DestroyBody(m_control.m_body);
  }
  m_control.Detach();
}

ISPhysicsShape::~ISPhysicsShape() {
  // A shape leaving before its world takes its body (whose user data it is)
  // along, and stops being its node's listener.
  ReleaseBody();
  // The node may have been given another shape meanwhile, whose registration must stay.
  if (m_control.m_shapeNode && m_control.m_shapeNode->GetPhysicsShape() == this)
    m_control.m_shapeNode->SetPhysicsShape(nullptr);
  if (m_scene) m_scene->DetachShape(this);
}

bool ISPhysicsShape::OnInitResources(ISPhysicsScene*, PhysicsShapeNode*, void* data) {
  m_userData = data;
  return true;
}

// Needs AttachShape first, since the world is reached through m_scene. When the world is missing
// or stepping, it fails before the earlier body is touched.
bool ISPhysicsShape::CreateBody(b2BodyType type, float damping, const b2Shape& shape) {
  ISPhysicsScene* scene = m_scene;
  b2World* world = scene ? scene->GetWorld() : nullptr;
  if (!world || world->IsLocked()) return false;
  // Made again: the earlier body goes, whichever world it is in.
  ReleaseBody();
  b2BodyDef def;
  def.type = type;
  def.linearDamping = damping;
  def.angularDamping = damping;
  def.allowSleep = true;
  def.awake = true;
  def.bullet = false;
  def.fixedRotation = false;
  def.enabled = true;
  def.gravityScale = 1.0f;
  // This address is what shapeOf reads back, so the shape must not move in memory while the body
  // lives.
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  b2Body* body = world->CreateBody(&def);
  b2FixtureDef fixture;
  // Box2D clones the shape in CreateFixture, so the caller's local object may go out of scope
  // afterwards.
  fixture.shape = &shape;
  fixture.friction = 0.2f;
  fixture.restitution = 0.0f;
  fixture.density = 1.0f;
  fixture.isSensor = false;
  fixture.filter.categoryBits = 1;
  fixture.filter.maskBits = 0xFFFF;
  fixture.filter.groupIndex = 0;
  body->CreateFixture(&fixture);
  m_control.m_world = world;
  m_control.m_body = body;
  return true;
}

namespace {
// The common checks of a kind's OnInitResources; the keyframe, or null.
const PhysicsShapeFrameInfos* startShape(ISPhysicsScene* scene, PhysicsShapeNode* node, const char* kind) {
  if (!scene || !scene->GetWorld()) {
    GE_TRACE(kSource, "%s: no physics world.", kind);
    return nullptr;
  }
  // A keyframe returned here also proves that node is not null, which the callers rely on.
  const PhysicsShapeFrameInfos* frame = node ? node->GetNodeInfos() : nullptr;
  if (!frame) GE_TRACE(kSource, "%s: the shape node has no keyframe.", kind);
  return frame;
}

bool circleRadius(const PhysicsShapeFrameInfos& frame, float& radius) {
  // Only the width counts: 80 pixels give a radius of 0.4 m. Zero is accepted, while negative,
  // non-finite and oversized radii are refused.
  radius = frame.Width * 0.5f * kMetresPerPixel;
  if (finite(radius) && radius >= 0.0f && radius <= kMaxMetres) return true;
  GE_TRACE(kSource, "ISPhysicsCircle: width %f gives no circle.", (double)frame.Width);
  return false;
}
}  // namespace

bool ISPhysicsPolygon::OnInitResources(ISPhysicsScene* scene, PhysicsShapeNode* node, void* data) {
  ISPhysicsShape::OnInitResources(scene, node, data);
  m_control.m_shapeType = ISPhysicsControl::SHAPE_POLYGON;
  const PhysicsShapeFrameInfos* frame = startShape(scene, node, "ISPhysicsPolygon");
  if (!frame) return false;
  b2PolygonShape polygon;
  std::string why;
  // The geometry is checked before the shape is attached, so a refused keyframe leaves scene
  // membership and any earlier body alone.
  if (!ISMakeBox2dPolygon(ISPolygonPointsOf(*frame, node->GetParent()), polygon, &why)) {
    GE_TRACE(kSource, "ISPhysicsPolygon: shape \"%s\" refused: %s.", node->GetName().c_str(), why.c_str());
    return false;
  }
  scene->AttachShape(this);
  return CreateBody(b2_dynamicBody, 1.0f, polygon);
}

void ISPhysicsPolygon::OnUpdate(PhysicsShapeNode* node) {
  const PhysicsShapeFrameInfos* frame = node ? node->GetNodeInfos() : nullptr;
  if (!frame) return;
  SetShapeOffset(frame->X, frame->Y);
  b2Fixture* fixture = m_control.m_body ? m_control.m_body->GetFixtureList() : nullptr;
  // The type check guards the cast below. The shape is overwritten in place, so the body keeps its
  // position, its velocity and any running drag.
  if (!fixture || fixture->GetType() != b2Shape::e_polygon) return;
  b2PolygonShape polygon;
  std::string why;
  if (!ISMakeBox2dPolygon(ISPolygonPointsOf(*frame, node->GetParent()), polygon, &why)) {
    GE_TRACE(kSource, "ISPhysicsPolygon: keyframe of \"%s\" refused, shape kept: %s.", node->GetName().c_str(),
             why.c_str());
    return;
  }
  *static_cast<b2PolygonShape*>(fixture->GetShape()) = polygon;
}

bool ISPhysicsCircle::OnInitResources(ISPhysicsScene* scene, PhysicsShapeNode* node, void* data) {
  ISPhysicsShape::OnInitResources(scene, node, data);
  m_control.m_shapeType = ISPhysicsControl::SHAPE_CIRCLE;
  const PhysicsShapeFrameInfos* frame = startShape(scene, node, "ISPhysicsCircle");
  float radius = 0.0f;
  if (!frame || !circleRadius(*frame, radius)) return false;
  b2CircleShape circle;
  circle.m_radius = radius;
  circle.m_p.Set(0.0f, 0.0f);
  scene->AttachShape(this);
  // Starts static, unlike the polygon, so it does not fall or get pushed unless SetBox2dBodyType
  // changes it.
  return CreateBody(b2_staticBody, 0.0f, circle);
}

void ISPhysicsCircle::OnUpdate(PhysicsShapeNode* node) {
  const PhysicsShapeFrameInfos* frame = node ? node->GetNodeInfos() : nullptr;
  if (!frame) return;
  SetShapeOffset(frame->X, frame->Y);
  b2Fixture* fixture = m_control.m_body ? m_control.m_body->GetFixtureList() : nullptr;
  float radius = 0.0f;
  if (!fixture || fixture->GetType() != b2Shape::e_circle || !circleRadius(*frame, radius)) return;
  fixture->GetShape()->m_radius = radius;
}

void ISPhysicsCircle::CallbackFromBox2D(const b2Transform&) { AdvanceRotation(sys::getElapsedTime()); }

// Adds up the turning angle from the body's angular velocity, wrapped to one turn. From 6.0, half
// a second at 1 radian per second gives 6.5, stored as about 0.217.
void ISPhysicsCircle::AdvanceRotation(float seconds) {
  if (!m_control.m_body) return;
  const float twoPi = (float)(2.0 * M_PI);
  float r = m_rotation + seconds * m_control.m_body->GetAngularVelocity();
  if (!finite(r)) return;
  r = std::fmod(r, twoPi);
  // fmod keeps the sign, so turning backwards past zero leaves a negative rest: -0.5 becomes about
  // 5.783.
  if (r < 0.0f) r += twoPi;
  m_rotation = r;
}

}  // namespace IStage

tMath::tVector<float, 3> Phys_GetAccelData() {
  Orvane::Tessel::tAccelerometerData data{};
  InputManager::instance().accelerometer().getAccelData(data);
  const float x = (float)data.accelX, y = (float)data.accelY;
  const float epsilon = ttyper<float>::Epsilon;
  // With no reading, or the device lying flat, x and y are near zero and give no direction, so +y
  // is returned. Otherwise both are negated but not normalised.
  if (FloatHack::LessThan(std::fabs(x), epsilon) && FloatHack::LessThan(std::fabs(y), epsilon))
    return {0.0f, 1.0f, 0.0f};
  return {-x, -y, 0.0f};
}

// Holds only until some scene runs ClearWorld, which switches both flags off again.
void Phys_EnableDebug(bool on) { IStage::getPhysicsConfig().debug = on; }
void Phys_EnableMouseTouched(bool on) { IStage::getPhysicsConfig().mouseTouched = on; }
