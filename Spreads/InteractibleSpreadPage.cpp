/*
 * Adds a physics world, device sensors, lip sync and script callbacks to the generic scene. Each
 * Update runs the base scene first, then ticks the sensors, steps the world and turns its contacts
 * into script calls. Init leaves the page without a world, so gravity calls and collisions do
 * nothing until InitPhysicsScene has built one. Entering the landing state starts physics and the
 * sensors the engine has switched on; leaving it stops them but keeps the world.
 */
#include "Spreads/InteractibleSpreadPage.h"

#include "FlashRender/DataTypes/Animation/PhysicsInfo.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GEBase/Trace.h"
#include "IStage/ISSequencer.h"
#include "IStage/ISPhysics.h"
#include "Interactibles/InteractibleSceneScript.h"
#include "Interactibles/SpreadElement.h"
#include "UI/Drawing/DrawingInteractible.h"
#include "Vireo/WqEngine.h"

InteractibleSpreadPage::~InteractibleSpreadPage() { ReleaseWorldAndSensors(); }

// May run again on the same page: the old world goes, while the sensor and its callback are made
// only if absent. The physics flag is set though no world exists yet, which is why UpdatePhysics
// tests both.
void InteractibleSpreadPage::Init() {
  InteractibleScene::Init();
  DestroyPhysicsScene();
  m_physicsEnabled = true;
  if (!m_sensorCallback) m_sensorCallback = new SceneSensorCallback(this);
  if (!m_sensor) m_sensor = new Vireo::DeviceSensor(m_sensorCallback);
}

void InteractibleSpreadPage::Free() {
  InteractibleScene::Free();
  ReleaseWorldAndSensors();
}

// The sensor is switched off while it still exists, then deleted. The nulled pointers let Free and
// the destructor both come here without a double delete.
void InteractibleSpreadPage::ReleaseWorldAndSensors() {
  DestroyPhysicsScene();
  ReleaseSensors();
  // The sensor was built with the callback's pointer, so it goes before the callback.
  delete m_sensor;
  delete m_sensorCallback;
  m_sensor = nullptr;
  m_sensorCallback = nullptr;
}

// Replaces any earlier world. A scene without physics info or ground points still gets a world,
// just without ground.
void InteractibleSpreadPage::InitPhysicsScene() {
  DestroyPhysicsScene();
  m_physicsScene = new IStage::ISPhysicsScene();
  m_physicsScene->CreateBox2dWorld();
  m_physicsScene->SetGravity(10.0f);
  if (m_flashScene)
    if (PhysicsInfo* info = m_flashScene->GetPhysicsInfo())
      if (!info->ground.points.empty()) m_physicsScene->CreateBox2dGroundByPoints(info->ground.points);
  // The new world stands still until EnablePhysics(true), called on entering the landing state or
  // by the script as EnableScenePhysics.
  m_physicsEnabled = false;
}

void InteractibleSpreadPage::DestroyPhysicsScene() {
  if (!m_physicsScene) return;
  // Elements lose their bodies with the world; their shapes are told by it.
  m_physicsScene->ClearAllGround();
  m_physicsScene->DestroyBox2dWorld();
  delete m_physicsScene;
  m_physicsScene = nullptr;
}

void InteractibleSpreadPage::Update(float dt) {
  InteractibleScene::Update(dt);
  // The base scene has already been updated here, so a pause holds back only the sensors and
  // physics.
  if (m_paused) return;
  // Seconds become whole milliseconds, cut rather than rounded: 0.0167 gives 16.
  if (m_sensor) m_sensor->Tick((int)(dt * 1000.0f));
  UpdatePhysics();
}

void InteractibleSpreadPage::AddBasicInteractible(const char* name, bool physics, int category, int mask,
                                                  int bodyType, bool sensor) {
  if (!MayMakeInteractible(name)) return;
  SpreadElement* element = new SpreadElement();
  AddInteractible(element, name ? name : "");
  // Physics is set up only after the element has been added to the scene under its name.
  if (physics) element->InitPhysics(category, mask, bodyType, sensor);
}

void InteractibleSpreadPage::SetScript(const char* file) { InteractibleScene::SetScript(file); }

// Here "this" has the derived type, so the script also reaches the methods bound in RegisterToLua
// and not just the base scene's.
void InteractibleSpreadPage::PushScriptObject(lua_State* L) { lua_tinker::push(L, this); }

// Sensors start only if the engine's switches are on. ReleaseSensors clears those switches, so a
// second entry starts no sensor unless they have been set again.
void InteractibleSpreadPage::OnEnterLandingState() {
  Vireo::WqEngine* engine = Vireo::WqEngine::instance();
  if (engine->isAccelerometerEnabled()) EnableAccelerometer(true);
  if (engine->isMicEnabled()) EnableMic(true);
  EnablePhysics(true);
  for (InteractibleElement* e : m_elements)
    if (SpreadElement* s = dynamic_cast<SpreadElement*>(e)) s->OnEnterLandingState();
}

void InteractibleSpreadPage::OnExitLandingState() {
  StopLipSync();
  ReleaseSensors();
  EnablePhysics(false);
  // The script is asked to drop its dynamic elements last, once lip sync, sensors and physics are
  // off.
  CallScript("DeleteAllDynamicInteractibles");
}

void InteractibleSpreadPage::ReleaseSensors() {
  if (m_sensor) m_sensor->EnableAccelerometer(false);
  // Goes through EnableMic and not straight to the sensor, so that m_micHeld stays in step and a
  // microphone not held is left alone.
  EnableMic(false);
  if (Vireo::WqEngine* engine = Vireo::WqEngine::instance()) {
    engine->enableAccelerometer(false);
    engine->enableMic(false);
  }
}

// Switching on also makes each spread element refresh its physics properties; switching off only
// clears the flag, and the bodies stay in the world.
void InteractibleSpreadPage::EnablePhysics(bool on) {
  m_physicsEnabled = on;
  if (!on) return;
  for (InteractibleElement* e : m_elements)
    if (SpreadElement* s = dynamic_cast<SpreadElement*>(e)) s->UpdatePhysicProperties();
}

void InteractibleSpreadPage::UpdatePhysics() {
  if (!m_physicsScene || !m_physicsEnabled) return;
  // The flag is already true here; the call is made for its other effect, refreshing the elements'
  // physics properties before each step.
  EnablePhysics(true);
  m_physicsScene->UpdateBox2dWorld();
  ProcessPhsicsCollisions();
}

void InteractibleSpreadPage::ProcessPhsicsCollisions() {
  if (!m_physicsScene || !m_physicsEnabled) return;
  // The script may delete elements from its callback; the scene keeps them
  // until the outermost call returns.
  Dispatch d(*this);
  const int count = m_physicsScene->GetContactCount();
  for (int i = 0; i < count; ++i) {
    const IStage::ISPhysicsContact& c = m_physicsScene->GetContact(i);
    // A contact names a shape node, which may lie deep inside an element, so the search climbs the
    // parents. The first node with an element decides: if that is not a spread element the result
    // is null, and the climb goes no further.
    auto elementOf = [this](PhysicsShapeNode* node) -> SpreadElement* {
      for (FlashNode* n = (FlashNode*)node; n; n = n->GetParent())
        if (InteractibleElement* e = GetInteractibleElement(n)) return dynamic_cast<SpreadElement*>(e);
      return nullptr;
    };
    SpreadElement* a = elementOf(c.nodeA);
    SpreadElement* b = elementOf(c.nodeB);
    // Contacts with a side that belongs to no spread element are not reported.
    if (!a || !b) continue;
    CollisionPhysInfo info;
    info.normalX = c.normalX;
    info.normalY = c.normalY;
    // Only the point is scaled from metres to pixels; the normal is a direction and passes
    // unchanged.
    info.pointX = c.pointX * IStage::kPixelsPerMetre;
    info.pointY = c.pointY * IStage::kPixelsPerMetre;
    OnPhyCollisioned(a, b, info);
  }
}

// The script is called twice, for a and then for b, with the same normal, not flipped for b.
// Because b is read after the script's first call, the Dispatch held by the caller matters here
// too.
void InteractibleSpreadPage::OnPhyCollisioned(SpreadElement* a, SpreadElement* b, const CollisionPhysInfo& info) {
  OnPhyCollisioned(a, info, a->GetCollisionKind());
  OnPhyCollisioned(b, info, b->GetCollisionKind());
}

void InteractibleSpreadPage::OnPhyCollisioned(SpreadElement* e, const CollisionPhysInfo& info, int kind) {
  const std::string name = e->GetName();
  // The lambda returns how many values it pushed; the count must change along with the pushes.
  CallScript("OnPhyCollisioned", false, [&](lua_State* L) {
    lua_tinker::push(L, name.c_str());
    // Pushes a copy, as info itself lives on the stack of ProcessPhsicsCollisions.
    lua_tinker::push(L, CollisionPhysInfo(info));
    lua_tinker::push(L, kind);
    return 3;
  });
}

void InteractibleSpreadPage::OnDeviceTilt(int direction) {
  CallScript("OnDeviceTilt", false, [&](lua_State* L) {
    lua_tinker::push(L, direction);
    return 1;
  });
}

void InteractibleSpreadPage::OnDeviceShake(int level, float value) {
  CallScript("OnDeviceShake", false, [&](lua_State* L) {
    lua_tinker::push(L, level);
    lua_tinker::push(L, value);
    return 2;
  });
}

void InteractibleSpreadPage::SendEvent(const char* name, int value) {
  CallScript("OnEvent", false, [&](lua_State* L) {
    lua_tinker::push(L, name);
    lua_tinker::push(L, value);
    return 2;
  });
}

void InteractibleSpreadPage::OnMicTrigger() { CallScript("OnMicTrigger"); }

void InteractibleSpreadPage::StartLipSync(const char* name, int package) {
  // Scripts call this: a cue without a name, or in a package that does not
  // exist, is refused here, before the player's and sequencer's fatal checks.
  if (!name || !*name || package < 0 || package >= IStage::ISSequencer::kPackageCount) {
    GE_TRACE("Spreads/InteractibleSpreadPage", "StartLipSync refuses cue \"%s\" in package %d\n", name ? name : "",
             package);
    return;
  }
  m_lipSync.setNameInfo(name, package);
  m_lipSync.playSequence();
}

void InteractibleSpreadPage::StopLipSync() { m_lipSync.stop(); }
bool InteractibleSpreadPage::IsPlayingLipSink() const { return m_lipSync.isPlaying(); }
int InteractibleSpreadPage::GetLipSyncCurretnSignalIndex() const { return m_lipSync.getCurrentSignalIndex(); }
int InteractibleSpreadPage::GetLipSyncSignalCount() const { return m_lipSync.getSignalCount(); }

// Without a world the value is dropped, not remembered; a world built later starts at 10.
void InteractibleSpreadPage::SetGravityForce(float g) {
  if (m_physicsScene) m_physicsScene->SetGravity(g);
}

void InteractibleSpreadPage::SetGravityVector(float x, float y) {
  if (m_physicsScene) m_physicsScene->SetGravityDirection(x, y);
}

void InteractibleSpreadPage::UpdateGravityVector(float x, float y) {
  if (m_physicsScene) m_physicsScene->UpdateGravityDirection(x, y);
}

void InteractibleSpreadPage::EnableAccelerometer(bool on) {
  if (m_sensor) m_sensor->EnableAccelerometer(on);
}

// Only a change reaches the sensor: true, true, false makes one enable and one disable.
void InteractibleSpreadPage::EnableMic(bool on) {
  if (!m_sensor || on == m_micHeld) return;
  m_sensor->EnableMic(on);
  m_micHeld = on;
}

// An unknown name gives null, since a cast of null is null.
SpreadElement* InteractibleSpreadPage::GetSpreadElement(const char* name) const {
  InteractibleElement* e = GetElement(name);
  if (dynamic_cast<DrawingInteractible*>(e)) return nullptr;
  return dynamic_cast<SpreadElement*>(e);
}

void InteractibleSpreadPage::AddDrawingInteractible(const char* name) {
  if (!MayMakeInteractible(name)) return;
  AddInteractible(new DrawingInteractible(), name ? name : "");
}

DrawingInteractible* InteractibleSpreadPage::GetDrawingInteractible(const char* name) const {
  return dynamic_cast<DrawingInteractible*>(GetElement(name));
}

// The quoted names are what scripts call, so their spelling has to stay, odd ones included.
void InteractibleSpreadPage::RegisterToLua(lua_State* L) {
  using C = CollisionPhysInfo;
  lua_tinker::class_add<C>(L, "CollisionPhysInfo");
  lua_tinker::class_mem<C>(L, "normalX", &C::normalX);
  lua_tinker::class_mem<C>(L, "normalY", &C::normalY);
  lua_tinker::class_mem<C>(L, "pointX", &C::pointX);
  lua_tinker::class_mem<C>(L, "pointY", &C::pointY);

  using P = InteractibleSpreadPage;
  lua_tinker::class_add<P>(L, "InteractibleSpreadPage");
  lua_tinker::class_inh<P, InteractibleScene>(L);
  lua_tinker::class_def<P>(L, "StartLipSync", &P::StartLipSync);
  lua_tinker::class_def<P>(L, "GetLipSyncSignalCount", &P::GetLipSyncSignalCount);
  lua_tinker::class_def<P>(L, "GetLipSyncCurretnSignalIndex", &P::GetLipSyncCurretnSignalIndex);
  lua_tinker::class_def<P>(L, "IsPlayingLipSink", &P::IsPlayingLipSink);
  lua_tinker::class_def<P>(L, "StopLipSync", &P::StopLipSync);
  lua_tinker::class_def<P>(L, "EnableScenePhysics", &P::EnablePhysics);
  lua_tinker::class_def<P>(L, "SetGravityVector", &P::SetGravityVector);
  lua_tinker::class_def<P>(L, "SetGravityForce", &P::SetGravityForce);
  lua_tinker::class_def<P>(L, "UpdateGravityVector", &P::UpdateGravityVector);
  lua_tinker::class_def<P>(L, "EnableAccelerometer", &P::EnableAccelerometer);
  lua_tinker::class_def<P>(L, "EnableMic", &P::EnableMic);
  // Scripts asking for GetElement get the filtered lookup, which returns null for drawing
  // elements.
  lua_tinker::class_def<P>(L, "GetElement", &P::GetSpreadElement);
  lua_tinker::class_def<P>(L, "AddDrawingInteractible", &P::AddDrawingInteractible);
  lua_tinker::class_def<P>(L, "GetDrawingInteractible", &P::GetDrawingInteractible);
}
