#include "Interactibles/InteractibleScene.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "Interactibles/InteractibleElement.h"
#include "Interactibles/InteractibleSceneScript.h"

#include <algorithm>
#include <unordered_set>

using interactibles::scriptState;

InteractibleScene::~InteractibleScene() {
  Free();
  FlushDeleted();
  // Elements first: their physics bodies may still refer to these nodes.
  DeleteDetachedNodes();
}

void InteractibleScene::DeleteDetachedNodes() {
  std::vector<FlashNode*> nodes;
  nodes.swap(m_keptNodes);
  nodes.insert(nodes.end(), m_detachedNodes.begin(), m_detachedNodes.end());
  m_detachedNodes.clear();
  for (FlashNode* n : nodes) delete n;
}

void InteractibleScene::FreeDetachedNodes() {
  if (!m_detachedChanged || m_dispatchDepth != 0) return;
  m_detachedChanged = false;
  // The nodes an element is bound to, and those they are inside.
  std::unordered_set<const FlashNode*> bound;
  for (const auto* list : {&m_elements, &m_deletedElements})
    for (InteractibleElement* e : *list)
      for (const FlashNode* at = e->GetFlashNode(); at && bound.insert(at).second; at = at->GetParent()) {
      }
  std::vector<FlashNode*> nodes;
  nodes.swap(m_detachedNodes);
  for (FlashNode* n : nodes) {
    if (FlashGroupNode::AnyHandedOut(n))
      m_keptNodes.push_back(n);
    else if (bound.count(n))
      m_detachedNodes.push_back(n);
    else
      delete n;
  }
}

void InteractibleScene::Init() {
  ReleaseScript();
  m_boundSaid = false;
  m_eventCutSaid = false;
  m_inputEnabled = true;
  m_flashScene = nullptr;
  m_touchTarget = nullptr;
  m_paused = false;
}

void InteractibleScene::ReleaseScript() {
  lua_State* L = scriptState();
  if (L && m_scriptRef >= 0) {
    const int base = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_scriptRef);
    if (lua_istable(L, -1)) {
      const int instance = lua_gettop(L);
      // Existing fields may be cleared while the table is walked.
      lua_pushnil(L);
      while (lua_next(L, instance) != 0) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, instance);
      }
      lua_pushnil(L);
      lua_setmetatable(L, instance);
    }
    lua_settop(L, base);
    luaL_unref(L, LUA_REGISTRYINDEX, m_scriptRef);
  }
  m_scriptRef = -1;
}

void InteractibleScene::Free() {
  Dispatch d(*this);
  ClearInteractibles();
  CallScript("OnTerminate");
  ReleaseScript();
}

void InteractibleScene::CallScript(const char* method) {
  CallScript(method, false, [](lua_State*) { return 0; });
}

void InteractibleScene::CallWithStrings(const char* method, const char* first, const char* second) {
  CallScript(method, false, [&](lua_State* L) {
    lua_tinker::push(L, first);
    if (!second) return 1;
    lua_tinker::push(L, second);
    return 2;
  });
}

void InteractibleScene::PushScriptObject(lua_State* L) { lua_tinker::push(L, this); }

void InteractibleScene::SetScript(const char* file) {
  lua_State* L = scriptState();
  if (!L || !file || !*file) return;
  ReleaseScript();
  const int base = lua_gettop(L);
  lua_pushstring(L, file);
  PushScriptObject(L);
  {
    Dispatch d(*this);
    lua_tinker::CallTableMethod(L, "ScriptManager", "CreateInstance", 2, 1);
  }
  if (lua_gettop(L) > base && lua_istable(L, -1)) m_scriptRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_settop(L, base);
}

void InteractibleScene::AddStandardScript(const char* name, const char* path) {
  CallWithStrings("AddStandardScript", name, path);
}

void InteractibleScene::AddDynamicScriptTemplate(const char* name, const char* path) {
  CallWithStrings("AddDynamicScriptTemplate", name, path);
}

SpriteNode* InteractibleScene::GetSpriteNode(const std::string& name) const {
  return m_flashScene ? dynamic_cast<SpriteNode*>(m_flashScene->GetChild(name, true)) : nullptr;
}

SpriteNode* InteractibleScene::FindSpriteNode(const std::string& name) const {
  return m_flashScene ? dynamic_cast<SpriteNode*>(m_flashScene->FindChild(name, true)) : nullptr;
}

SpriteNode* InteractibleScene::GetSpriteNode(const char* name) const {
  return m_flashScene && name ? dynamic_cast<SpriteNode*>(m_flashScene->GetChild(name, false)) : nullptr;
}

void InteractibleScene::AddInteractible(InteractibleElement* element, const std::string& name) {
  if (!element) return;
  element->SetName(name);
  // The scene's own look-up: it checks its elements before it frees a node.
  element->SetRenderObject(FindSpriteNode(name));
  element->SetOwnerScene(this);
  m_elements.push_back(element);
  m_byName.emplace(element->GetName(), element);  // an earlier one of that name stays first
}

void InteractibleScene::AddBasicInteractible(const char* name, bool, int, int, int, bool) {
  if (!MayMakeInteractible(name)) return;
  AddInteractible(new InteractibleElement(), name ? name : "");
}

bool InteractibleScene::MayMakeInteractible(const char* name, bool withNode) {
  const std::size_t held =
      m_elements.size() + m_deletedElements.size() + m_detachedNodes.size() + m_keptNodes.size();
  // The scene's group keeps its children in a fixed array.
  const bool nodeRoom = !withNode || !m_flashScene || m_flashScene->GetChildCount() + 1 < FlashGroupNode::kMaxChildren;
  if (held < scriptbox::kPageInteractibleBound && nodeRoom) return true;
  if (!m_boundSaid) {
    m_boundSaid = true;
    std::string script = lua_tinker::script_position(scriptState());
    if (script.empty()) script = "?";
    if (!nodeRoom)
      GE_TRACE("Interactibles/InteractibleScene",
               "script %s: interactible \"%.100s\" refused: a scene holds at most %d sprites", script.c_str(),
               name ? name : "", FlashGroupNode::kMaxChildren - 1);
    else
      GE_TRACE("Interactibles/InteractibleScene",
               "script %s: interactible \"%.100s\" refused: a page holds at most %lu interactibles"
               " (with the nodes kept for those removed)",
               script.c_str(), name ? name : "", (unsigned long)scriptbox::kPageInteractibleBound);
  }
  return false;
}

void InteractibleScene::DeleteElementAt(std::size_t i) {
  InteractibleElement* e = m_elements[i];
  m_elements.erase(m_elements.begin() + (std::ptrdiff_t)i);
  const auto named = m_byName.find(e->GetName());
  if (named != m_byName.end() && named->second == e) {
    // It was the first of its name: none comes before it, the next after it
    // (if any) is first now, keyed by its own name.
    m_byName.erase(named);
    const std::string_view name = e->GetName();
    for (std::size_t k = i; k < m_elements.size(); ++k)
      if (name == m_elements[k]->GetName()) {
        m_byName.emplace(m_elements[k]->GetName(), m_elements[k]);
        break;
      }
  }
  if (m_touchTarget == e) m_touchTarget = nullptr;
  // A deleted element reports nothing more, even from a call still running.
  e->SetOwnerScene(nullptr);
  m_deletedElements.push_back(e);
  if (m_dispatchDepth == 0) FlushDeleted();
}

void InteractibleScene::FlushDeleted() {
  while (!m_deletedElements.empty()) {
    std::vector<InteractibleElement*> elements;
    elements.swap(m_deletedElements);
    for (InteractibleElement* e : elements) delete e;
    m_detachedChanged = true;
  }
}

void InteractibleScene::ClearInteractibles() {
  Dispatch d(*this);
  while (!m_elements.empty()) DeleteElementAt(m_elements.size() - 1);
}

void InteractibleScene::Update(float dt) {
  FreeDetachedNodes();
  if (m_paused) return;
  Dispatch d(*this);
  for (std::size_t i = 0; i < m_elements.size(); ++i) m_elements[i]->Update(dt);
}

void InteractibleScene::Reset() {
  Dispatch d(*this);
  if (InteractibleElement* target = m_touchTarget) target->OnTouchRelease(Vector{0.0f, 0.0f});
  m_touchTarget = nullptr;
}

void InteractibleScene::Pause(bool paused) {
  m_paused = paused;
  CallScript("Pause", false, [&](lua_State* L) {
    lua_tinker::push(L, paused);
    return 1;
  });
}

InteractibleElement* InteractibleScene::GetElement(const char* name) const {
  if (!name) return nullptr;
  const auto named = m_byName.find(name);
  return named == m_byName.end() ? nullptr : named->second;
}

int InteractibleScene::GetInteractibleIndex(const char* name) const {
  InteractibleElement* e = GetElement(name);
  if (!e) return -1;
  return int(std::find(m_elements.begin(), m_elements.end(), e) - m_elements.begin());
}

InteractibleElement* InteractibleScene::GetInteractibleElement(FlashNode* node) const {
  if (!node) return nullptr;
  for (InteractibleElement* e : m_elements)
    if ((FlashNode*)e->GetFlashNode() == node) return e;
  return nullptr;
}

InteractibleElement* InteractibleScene::GetElementAt(int i) const {
  return i >= 0 && i < (int)m_elements.size() ? m_elements[(std::size_t)i] : nullptr;
}

InteractibleScene::Vector InteractibleScene::GetLastMousePos() const {
  return m_touchTarget ? m_touchTarget->GetLastTouchPos() : Vector{0.0f, 0.0f};
}

void InteractibleScene::PushScriptTable() {
  if (lua_State* L = scriptState()) lua_rawgeti(L, LUA_REGISTRYINDEX, m_scriptRef);
}

void InteractibleScene::CreateDynamicInteractible(int index, const char* name, const char* symbol, bool physics) {
  if (!m_flashScene || !name || !MayMakeInteractible(name, true)) return;
  // A script's number: a place past either end of the scene's children is
  // that end (the group's check on it is fatal in debug builds).
  index = std::clamp(index, 0, m_flashScene->GetChildCount());
  m_flashScene->InsertSprite(index, name, symbol ? symbol : "");
  AddBasicInteractible(name, physics, 0, 0, 0, true);
}

void InteractibleScene::DeleteDynamicInteractible(const char* name) {
  if (!name) return;
  Dispatch d(*this);
  if (m_flashScene) {
    if (FlashNode* child = m_flashScene->FindChild(name, false)) {
      // The scene's timeline lets go of it at once (its layer still
      // reports its frames). The node is freed at the page's next update
      // (FreeDetachedNodes), when no call that may hold it is under way,
      // once no element is bound to it or inside it; one the page's other
      // parts were handed (the story's text, an activity's sprite), or that
      // holds such a node, is kept, detached, until the scene goes: they
      // let go of the scene's nodes only then.
      m_flashScene->GetController().ForgetNode(child);
      m_flashScene->RemoveChild(child, false);
      m_detachedNodes.push_back(child);
      m_detachedChanged = true;
    }
  }
  const int i = GetInteractibleIndex(name);
  if (i >= 0) DeleteElementAt((std::size_t)i);
}

void InteractibleScene::LaunchSceneAnimation(const char* label, FlashAnimationchildAnimationMode mode) {
  if (m_flashScene && label) m_flashScene->PlayAnimation(label, FLASH_PLAY_ONCE_2, mode, 0);
}

bool InteractibleScene::IsSceneAnimationPlaying() const { return m_flashScene && m_flashScene->IsPlaying(); }

bool InteractibleScene::ProcessInputs(const InputMessage& msg) {
  if (!m_inputEnabled) return false;
  Dispatch d(*this);
  Vector p{(float)msg.pos.x, (float)msg.pos.y};
  if (m_flashScene) {
    if (const FlashMatrix* camera = m_flashScene->GetCameraWorldMatrix()) p = camera->TransformPoint(p);
  }
  switch (msg.type) {
    case IMT_KeyPressed: return ProcessKey("OnKeyDown", msg.keys);
    case IMT_KeyReleased: return ProcessKey("OnKeyUp", msg.keys);
    case IMT_KeyHeld: return ProcessKey("OnKeyHold", msg.keys);
    case IMT_TouchDown: return ProcessTouchEvent(p);
    case IMT_TouchUp: return ProcessTouchRelease(p);
    case IMT_TouchDrag: return ProcessTouchMove(p);
    default: return false;
  }
}

bool InteractibleScene::ProcessKey(const char* method, std::uint32_t keys) {
  return CallScript(method, true, [&](lua_State* L) {
    lua_tinker::push(L, keys);
    return 1;
  });
}

bool InteractibleScene::ProcessTouchEvent(const Vector& p) {
  if (!m_flashScene) return false;
  ProcessTouchRelease(p);
  if (!m_flashScene) return false;
  FlashNode* node = m_flashScene->PickNode(p);
  if (!node) return false;
  return ProcessNodeTouched(node, p);
}

bool InteractibleScene::ProcessNodeTouched(FlashNode* node, const Vector& p) {
  m_touchTarget = GetInteractibleElement(node);
  if (!m_touchTarget) return false;
  m_touchTarget->OnTouched(p);
  return true;
}

bool InteractibleScene::ProcessTouchMove(const Vector& p) {
  if (!m_touchTarget) return false;
  m_touchTarget->OnTouchMove(p);
  return true;
}

bool InteractibleScene::ProcessTouchRelease(const Vector& p) {
  if (!m_touchTarget) return false;
  // The target stays during its release: a script ending a drag asks which
  // elements lie under the dragged one.
  m_touchTarget->OnTouchRelease(p);
  m_touchTarget = nullptr;
  return true;
}

void InteractibleScene::ProcessEvent(const char* event) {
  Dispatch d(*this);
  lua_State* state = scriptState();
  // The event goes to the elements there when it is sent, not to those its
  // own handlers add; one a handler removes gets it no more. Removed ones
  // are kept until the outermost call returns (Dispatch), so none of these
  // is freed under the loop.
  const std::vector<InteractibleElement*> elements = m_elements;
  // Each call has its own bounds, and together they are held to the
  // event's time.
  scriptbox::EventCalls calls(state);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i]->GetOwnerScene() != this) continue;
    const std::string name = elements[i]->GetName();
    CallScript("ProcessEvent", false, [&](lua_State* L) {
      lua_tinker::push(L, event);
      lua_tinker::push(L, name.c_str());
      return 2;
    });
    // A call that the bounds ended ends the event: the calls after it would
    // meet the same bounds (the same handler), or the event's time is
    // spent. The stop is traced by the sandbox; the elements left out, once
    // a scene.
    if (state && scriptbox::stoppedByLimit(state)) {
      if (!m_eventCutSaid && i + 1 < elements.size()) {
        m_eventCutSaid = true;
        GE_TRACE("Interactibles/InteractibleScene",
                 "event \"%.100s\" not passed to the script for %lu elements after \"%.100s\": its calls were stopped",
                 event ? event : "", (unsigned long)(elements.size() - i - 1), name.c_str());
      }
      break;
    }
  }
}

void InteractibleScene::OnElementTouched(InteractibleElement* element) {
  CallWithStrings("OnElementTouched", element->GetName());
}

void InteractibleScene::OnElementTouchEnd(InteractibleElement* element) {
  CallWithStrings("OnElementTouchEnd", element->GetName());
}

void InteractibleScene::OnElementStartDrag(InteractibleElement* element) {
  CallWithStrings("OnStartDrag", element->GetName());
}

void InteractibleScene::OnElementDragged(InteractibleElement* element, float dx, float dy) {
  CallScript("OnDragged", false, [&](lua_State* L) {
    lua_tinker::push(L, element->GetName());
    lua_tinker::push(L, dx);
    lua_tinker::push(L, dy);
    return 3;
  });
}

void InteractibleScene::OnElementEndDrag(InteractibleElement* element, const Vector& point) {
  CallScript("OnEndDrag", false, [&](lua_State* L) {
    lua_tinker::push(L, element->GetName());
    lua_tinker::push(L, point.x);
    lua_tinker::push(L, point.y);
    return 3;
  });
}

void InteractibleScene::RegisterToLua(lua_State* L) {
  lua_tinker::class_add<PhysicProperty>(L, "PhysicProperty");
  lua_tinker::class_mem<PhysicProperty>(L, "collisionType", &PhysicProperty::collisionType);
  lua_tinker::class_mem<PhysicProperty>(L, "collisionMask", &PhysicProperty::collisionMask);
  lua_tinker::class_mem<PhysicProperty>(L, "gravityScale", &PhysicProperty::gravityScale);

  using S = InteractibleScene;
  lua_tinker::class_add<S>(L, "InteractibleScene");
  lua_tinker::class_def<S>(L, "GetElement", &S::GetElement);
  lua_tinker::class_def<S>(L, "AddBasicInteractible", &S::AddBasicInteractible);
  lua_tinker::class_def<S>(L, "CreateDynamicInteractible", &S::CreateDynamicInteractible);
  lua_tinker::class_def<S>(L, "DeleteDynamicInteractible", &S::DeleteDynamicInteractible);
  lua_tinker::class_def<S>(L, "LaunchSceneAnimation", &S::LaunchSceneAnimationWithMode);
  lua_tinker::class_def<S>(L, "IsSceneAnimationPlaying", &S::IsSceneAnimationPlaying);
  lua_tinker::class_def<S>(L, "EnableInputs", &S::EnableInputs);
}
