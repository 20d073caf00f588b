#pragma once
// The interactive scene of a shown spread page: the generic scene (elements,
// script instance, touch routing) plus a physics world with the ground drawn
// in the page's scene, the device sensors, the lip-sync player of the
// narration, and the Lua class "InteractibleSpreadPage".
#include "Interactibles/InteractibleScene.h"
#include "Vireo/DeviceSensor.h"
#include "Vireo/LipSyncPlayer.h"

class DrawingInteractible;
class SpreadElement;

class InteractibleSpreadPage : public InteractibleScene {
public:
  // Handed to the script with each collision: the contact normal and the
  // contact point in scene pixels (zero when a sensor took part).
  struct CollisionPhysInfo {
    float normalX = 0.0f;
    float normalY = 0.0f;
    float pointX = 0.0f;
    float pointY = 0.0f;
  };

  class SceneSensorCallback final : public Vireo::DeviceSensorCallback {
  public:
    explicit SceneSensorCallback(InteractibleSpreadPage* page) : m_page(page) {}
    void onShakeDeviceNotify(int level, float value) override { m_page->OnDeviceShake(level, value); }
    void onTiltDeviceNotify(int direction) override { m_page->OnDeviceTilt(direction); }
    void onMicTriggerNotify() override { m_page->OnMicTrigger(); }

  private:
    InteractibleSpreadPage* m_page;
  };

  InteractibleSpreadPage() = default;
  ~InteractibleSpreadPage() override;

  void Init() override;
  void Free() override;
  void Update(float dt) override;
  void AddBasicInteractible(const char* name, bool physics, int category, int mask, int bodyType,
                            bool sensor) override;
  void SetScript(const char* file) override;
  IStage::ISPhysicsScene* GetPhysicsScene() override { return m_physicsScene; }

  virtual void OnDeviceShake(int level, float value);
  virtual void OnDeviceTilt(int direction);
  virtual void OnMicTrigger();
  // The script's "OnEvent"(name, value); nothing without an instance.
  void SendEvent(const char* name, int value);

  void InitPhysicsScene();
  void DestroyPhysicsScene();
  void OnEnterLandingState();
  void OnExitLandingState();
  // Every sensor the page holds goes back to the input layer and the engine's
  // switches are cleared: the page is being left, whichever way.
  void ReleaseSensors();
  void EnablePhysics(bool on);
  bool IsPhysicsEnabled() const { return m_physicsEnabled; }
  void UpdatePhysics();
  void ProcessPhsicsCollisions();
  void OnPhyCollisioned(SpreadElement* a, SpreadElement* b, const CollisionPhysInfo& info);
  void OnPhyCollisioned(SpreadElement* e, const CollisionPhysInfo& info, int kind);

  void StartLipSync(const char* name, int package);
  void StopLipSync();
  bool IsPlayingLipSink() const;
  int GetLipSyncCurretnSignalIndex() const;
  int GetLipSyncSignalCount() const;

  void SetGravityForce(float g);
  void SetGravityVector(float x, float y);
  void UpdateGravityVector(float x, float y);
  void EnableAccelerometer(bool on);
  void EnableMic(bool on);
  void DebugDraw() {}

  // The element of that name when it is a plain spread element, else null
  // (a drawing element is reached only through GetDrawingInteractible).
  SpreadElement* GetSpreadElement(const char* name) const;
  // Adds a drawing element under `name`; its popup opens when the script
  // starts it.
  void AddDrawingInteractible(const char* name);
  // The element of that name when it is a drawing element, else null.
  DrawingInteractible* GetDrawingInteractible(const char* name) const;

  static void RegisterToLua(lua_State* L);

protected:
  void PushScriptObject(lua_State* L) override;

private:
  // What the page owns beyond the generic scene: the physics world and the
  // sensors (both Free and the destructor let them go; the generic scene's
  // own part is the base class's).
  void ReleaseWorldAndSensors();

  IStage::ISPhysicsScene* m_physicsScene = nullptr;  // owned
  bool m_physicsEnabled = false;
  SceneSensorCallback* m_sensorCallback = nullptr;  // owned
  Vireo::DeviceSensor* m_sensor = nullptr;          // owned
  // The page holds one microphone reference at most, so a script that asks
  // twice cannot leave a capture behind when the page goes.
  bool m_micHeld = false;
  LipSyncPlayer m_lipSync;
};
