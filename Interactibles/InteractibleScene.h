#pragma once
// Joins an on-screen Flash scene, the interactible elements bound to its
// named sprite nodes, and the scene's script instance: one Lua table made
// by "ScriptManager.CreateInstance" in the general Lua state. Routes the
// frame's input to the element under the finger and to the script, updates
// the elements, and forwards page events to the script. Pages and UI pages
// derive from it.
#include "FlashRender/DataTypes/AnimatedElements/AnimationController.h"
#include "GEBase/Math/tMath.h"
#include "GeneralLibrary/ScriptManager/EngineObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FlashNode;
class FlashScene;
class InteractibleElement;
class SpriteNode;
struct InputMessage;
struct lua_State;

// Collision settings a script may keep; the system hands none out.
struct PhysicProperty : lua_tinker::engine_object {
  int collisionType = 0;
  int collisionMask = 0;
  int gravityScale = 0;
};

namespace IStage {
class ISPhysicsScene;
}

class InteractibleScene : public lua_tinker::engine_object {
public:
  using Vector = tMath::tVector<float, 2>;

  InteractibleScene() = default;
  // Free(), then the list.
  virtual ~InteractibleScene();
  InteractibleScene(const InteractibleScene&) = delete;
  InteractibleScene& operator=(const InteractibleScene&) = delete;

  virtual void Init();
  // Deletes the elements, tells the script "OnTerminate" and lets the
  // script instance go.
  virtual void Free();
  // Frees the children taken out that nothing holds any more (paused or
  // not), then updates the elements. The page calls it once a frame, from
  // no update of its Flash scene and no call into its script.
  virtual void Update(float dt);
  // Releases the touch target (ending its drag) at (0, 0).
  virtual void Reset();
  virtual void Pause(bool paused);
  virtual void SetDebugDraw(bool) {}
  // A plain element here; pages make spread elements with optional bodies.
  virtual void AddBasicInteractible(const char* name, bool physics, int category, int mask, int bodyType,
                                    bool sensor);
  // Creates the script instance through "ScriptManager.CreateInstance"
  // (nothing for a null or empty file name).
  virtual void SetScript(const char* file);
  // The physics world elements of this scene get their bodies in; none here.
  virtual IStage::ISPhysicsScene* GetPhysicsScene() { return nullptr; }

  void SetFlashScene(FlashScene* scene) { m_flashScene = scene; }
  FlashScene* GetFlashScene() const { return m_flashScene; }
  void AddStandardScript(const char* name, const char* path);
  void AddDynamicScriptTemplate(const char* name, const char* path);

  // Binds the element to the sprite of that layer name (when there is one)
  // and takes ownership of it.
  void AddInteractible(InteractibleElement* element, const std::string& name);
  void ClearInteractibles();
  // Deletes the children DeleteDynamicInteractible detached and kept. An owner that
  // deletes its Flash scene first calls it just before, once its elements
  // are gone (a node may reach its scene as it goes); else the destructor
  // does.
  void DeleteDetachedNodes();
  void EnableInputs(bool on) { m_inputEnabled = on; }

  bool ProcessInputs(const InputMessage& msg);

  // The first element of that name still in the list, found through the
  // index by name: a look-up's work is the name's bytes, however many
  // elements the page holds.
  InteractibleElement* GetElement(const char* name) const;
  int GetInteractibleIndex(const char* name) const;
  InteractibleElement* GetInteractibleElement(FlashNode* node) const;
  // Searched as AddInteractible does: direct children, then nested groups.
  // The node is marked handed out (FlashNode::WasHandedOut): the caller
  // may keep it.
  SpriteNode* GetSpriteNode(const std::string& name) const;
  // Direct children only; marked handed out as well.
  SpriteNode* GetSpriteNode(const char* name) const;
  int GetElementCount() const { return (int)m_elements.size(); }
  InteractibleElement* GetElementAt(int i) const;
  InteractibleElement* GetTouchTarget() const { return m_touchTarget; }
  // The current touch target's last drag point; (0, 0) without a target.
  Vector GetLastMousePos() const;
  int GetScriptHandle() const { return m_scriptRef; }
  void PushScriptTable();

  void CreateDynamicInteractible(int index, const char* name, const char* symbol, bool physics);
  // Detaches the direct child of that name and deletes the first element
  // of that name. The child is freed at the next Update that finds nothing
  // holding it (see FreeDetachedNodes), else kept until this scene goes.
  void DeleteDynamicInteractible(const char* name);
  // Children detached and not yet freed (counted toward the page's bound).
  std::size_t GetHeldDetachedCount() const { return m_detachedNodes.size() + m_keptNodes.size(); }

  void LaunchSceneAnimation(const char* label, FlashAnimationchildAnimationMode mode);
  // The script's form: the mode as a number.
  void LaunchSceneAnimationWithMode(const char* label, int mode) {
    LaunchSceneAnimation(label, (FlashAnimationchildAnimationMode)mode);
  }
  bool IsSceneAnimationPlaying() const;

  void OnPageIntroStart() { ProcessEvent("IntroStart"); }
  void OnPageLandingStart() { ProcessEvent("LandingStart"); }
  void OnReadStoryStart() { ProcessEvent("ReadStoryStart"); }
  void OnReadStoryEnd() { ProcessEvent("ReadStoryEnd"); }

  // What the elements report; each becomes a call on the script instance.
  void OnElementTouched(InteractibleElement* element);
  void OnElementTouchEnd(InteractibleElement* element);
  void OnElementStartDrag(InteractibleElement* element);
  void OnElementDragged(InteractibleElement* element, float dx, float dy);
  void OnElementEndDrag(InteractibleElement* element, const Vector& point);

  static void RegisterToLua(lua_State* L);

protected:
  // Pushes this scene as the Lua object handed to "CreateInstance"; derived
  // scenes push themselves under their own class.
  virtual void PushScriptObject(lua_State* L);
  // Calls `method` on the instance with the instance and the values `push`
  // adds; answers the one result as a bool when asked for it.
  template <class Push>
  bool CallScript(const char* method, bool wantResult, Push push);
  void CallScript(const char* method);
  // One or two strings after the instance (`second` null: one).
  void CallWithStrings(const char* method, const char* first, const char* second = nullptr);

  bool ProcessTouchEvent(const Vector& p);
  bool ProcessTouchMove(const Vector& p);
  bool ProcessTouchRelease(const Vector& p);
  bool ProcessNodeTouched(FlashNode* node, const Vector& p);
  bool ProcessKey(const char* method, std::uint32_t keys);
  // "ProcessEvent" on the script once for each element there when the event
  // is sent, in list order (one a handler removes meanwhile gets it no
  // more), each call under its own bounds and all of them together under
  // the event's time (scriptbox::EventCalls); once the bounds stop a call,
  // the rest are left out.
  void ProcessEvent(const char* event);
  // Lets go of the script instance, emptied first (fields and metatable):
  // Lua may keep the table alive after the scene has gone (a script
  // manager's list of instances to update, a script's closure), and a bare
  // table neither reaches the scene nor asks for another call.
  void ReleaseScript();
  // Removes the element from the list, clearing the touch target with it.
  // While the scene is calling out (to an element or the script), the
  // element is kept until the outermost call returns, so no frame below is
  // left holding a deleted object.
  void DeleteElementAt(std::size_t i);
  void FlushDeleted();
  // Outside every call of the scene, when children were taken out or
  // elements deleted since the last look: each child taken out is kept for
  // the scene's life when it, or a node inside it, was handed out to the
  // page's other parts (FlashNode::WasHandedOut); kept while an element is
  // bound to it or inside it; else freed.
  void FreeDetachedNodes();
  // The unmarked form of GetSpriteNode, for this scene's own elements.
  SpriteNode* FindSpriteNode(const std::string& name) const;
  // Whether one more interactible (`name`) may be made for a script: the
  // page holds fewer than scriptbox::kPageInteractibleBound, counting the
  // elements and nodes kept for those removed, and, for one with a sprite
  // of its own (`withNode`), the scene has room for one more child. Past
  // either, the first refusal of the page is traced, naming the script and
  // the bound.
  bool MayMakeInteractible(const char* name, bool withNode = false);
  struct Dispatch {
    explicit Dispatch(InteractibleScene& s) : scene(s) { ++scene.m_dispatchDepth; }
    ~Dispatch() {
      if (--scene.m_dispatchDepth == 0) scene.FlushDeleted();
    }
    InteractibleScene& scene;
  };

  FlashScene* m_flashScene = nullptr;
  std::vector<InteractibleElement*> m_elements;
  // The first element of m_elements of each name, keyed by that element's
  // own name (an element's name is set once, as it is added): kept with the
  // list by AddInteractible and DeleteElementAt, which hands a name on to the
  // next element of that name when its first goes.
  std::unordered_map<std::string_view, InteractibleElement*> m_byName;
  InteractibleElement* m_touchTarget = nullptr;
  int m_scriptRef = -1;
  bool m_inputEnabled = true;
  bool m_paused = false;
  int m_dispatchDepth = 0;
  std::vector<InteractibleElement*> m_deletedElements;
  // Children detached for a script: waiting for their calls to return or
  // their elements to go, and kept with this scene for good.
  std::vector<FlashNode*> m_detachedNodes;
  bool m_detachedChanged = false;
  std::vector<FlashNode*> m_keptNodes;
  bool m_boundSaid = false;
  bool m_eventCutSaid = false;
};
