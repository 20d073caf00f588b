// Class registry: queued start-up registrations, class records, object
// bookkeeping, class queries, casts and creation.
#include "GEBase/Rflx/RflxInternal.h"
#include "GEBase/Trace.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace rflx {

_Context* _Context::instance = nullptr;

_Context::_Context() {
  RFLX_ASSERT_MSG(instance == nullptr, "instance == __null");
  instance = this;
}

_Context::~_Context() {
  pending.clear();
  for (auto& e : enums) delete e.second;
  enums.clear();
  // Records still registered at exit go with the registry; every object that
  // could use one has been destroyed by then (no reflected object exists
  // before the registry does).
  for (auto& c : classes) delete c.second;
  classes.clear();
  instance = nullptr;
}

namespace _internal {

_Context& _getContext() {
  static _Context context;
  return context;
}

const char* _safeString(const char* text) { return text ? text : ""; }

void _initObjectRtti(RflxObject* object, _Class* klass) { object->mRflxClass = klass; }

unsigned _addClassInstanceCount(_Class* klass) {
  RFLX_ASSERT(klass);
  return ++klass->instanceCount;
}

static void freeClassRecord(_Class* klass) {
  const _Context& ctx = _getContext();
  RFLX_ASSERT_MSG(ctx.initialized == false || (ctx.initialized == true && klass->instanceCount == 0),
                  "_getContext().initialized == false || _getContext().initialized == true && instanceCount == 0");
  delete klass;
}

unsigned _releaseClassInstanceCount(_Class* klass) {
  RFLX_ASSERT(klass);
  RFLX_ASSERT_MSG(klass->instanceCount > 0, "instanceCount > 0");
  unsigned left = --klass->instanceCount;
  if (left == 0 && klass->detached) freeClassRecord(klass);
  return left;
}

const PropDef* classPropDefs(_Class* klass, unsigned* count) { return getClassPropDef(klass, count); }

}  // namespace _internal

using _internal::_getContext;

const char* removeNamespace(const char* text) {
  if (!text) return nullptr;
  const char* tail = text;
  for (const char* p = std::strstr(text, "::"); p; p = std::strstr(p + 2, "::")) tail = p + 2;
  return tail;
}

bool isUniqueName(const char* name) {
  RFLX_ASSERT(name && name[0]);
  static std::set<std::string> _uniqueNames;
  return _uniqueNames.insert(name).second;
}

RflxObject::RflxObject() {
  _Class* k = _class();
  RFLX_ASSERT_MSG(k && k != queuedClassMark(), "hclass");
  mRflxClass = k;
  _internal::_addClassInstanceCount(k);
}

RflxObject::RflxObject(const RflxObject&) : RflxObject() {}

RflxObject::~RflxObject() { _internal::_releaseClassInstanceCount(_class()); }

// ---- registration ----------------------------------------------------------

namespace {

// The fields a class record keeps as registered: copied into the record on
// registration and back out by getClassInfo.
template <class From, class To>
void copyRegisteredFields(const From& from, To& to) {
  to.flags = from.flags;
  to.baseOffset = from.baseOffset;
  to.msgHandler = from.msgHandler;
  to.create = from.create;
  to.destroy = from.destroy;
  to.onRegistered = from.onRegistered;
  to.onUnregistered = from.onUnregistered;
  to.dataHandler = from.dataHandler;
}

ErrorCode doRegister(const ClassInfo* info, _Class** slot) {
  _Context& ctx = _getContext();
  const char* baseName = _internal::_safeString(info->baseClassName);
  if (ctx.classes.count(info->className)) return rflx_class_exists;
  _Class* base = nullptr;
  if (baseName[0]) {
    auto it = ctx.classes.find(baseName);
    if (it == ctx.classes.end()) return rflx_base_not_found;
    base = it->second;
    if (base->flags & cf_final) return rflx_base_final;
  }

  _Class* k = new _Class;
  if (!ctx.classes.emplace(info->className, k).second) {
    delete k;
    return rflx_failed;
  }
  k->name = info->className;
  k->baseName = baseName;
  copyRegisteredFields(*info, *k);
  k->ownerContext = &ctx;
  if (k->flags & cf_abstract) k->create = nullptr, k->destroy = nullptr;

  if (info->propDefs && info->propCount) {
    k->propCount = info->propCount;
    k->props = new PropDef[info->propCount];
    std::copy(info->propDefs, info->propDefs + info->propCount, k->props);
    for (unsigned i = 0; i < k->propCount; ++i) k->sortedProps.push_back(&k->props[i]);
    std::sort(k->sortedProps.begin(), k->sortedProps.end(),
              [](const PropDef* a, const PropDef* b) { return std::strcmp(a->name, b->name) < 0; });
  }

  if (base) {
    base->children.push_back(k);
    k->objectOffset = base->objectOffset + k->baseOffset;
  } else {
    RFLX_ASSERT_MSG(k->baseOffset == 0, "newClass->baseOffset == 0");
  }
  k->base = base;
  k->startupRegistered = ctx.phase == 0 || ctx.phase == 1;

  size_t offset = 0;
  for (_Class* below = k, *a = base; a; below = a, a = a->base) {
    offset += below->baseOffset;
    k->ancestors.emplace(a, offset);
  }
  for (unsigned i = 0; i < k->propCount; ++i) {
    const char* group = _internal::_safeString(k->props[i].group);
    _internal::_PropGroup& g = k->groups[group];
    g.name = group;
    g.props.push_back(&k->props[i]);
  }

  *slot = k;
  if (k->onRegistered) k->onRegistered();
  return rflx_ok;
}

// Registers what the static initialisers queued, bases before subclasses.
// Entries whose base never arrives are traced and dropped; the result is
// then a failure.
ErrorCode processQueue() {
  _Context& ctx = _getContext();
  while (!ctx.pending.empty()) {
    bool progress = false;
    for (auto it = ctx.pending.begin(); it != ctx.pending.end();) {
      const char* baseName = _internal::_safeString(it->baseClassName);
      ErrorCode r;
      if (baseName[0] || it->expectsBase) {
        r = baseName[0] ? doRegister(&*it, it->slot) : rflx_base_not_found;
        if (r == rflx_base_not_found) {
          ++it;
          continue;
        }
        // A second class under a taken name is dropped; its objects cannot be built.
        if (r == rflx_class_exists) *it->slot = nullptr;
        RFLX_ASSERT_MSG(r == rflx_ok || r == rflx_class_exists, "doaAutoRegister registerClass failed!");
      } else {
        r = doRegister(&*it, it->slot);
        RFLX_ASSERT_MSG(r == rflx_ok, "doAutoRegister registerClass failed!");
      }
      progress = true;
      it = ctx.pending.erase(it);
    }
    if (!progress) {
      TraceCategoryGuard guard(0xFFFFFFFFu);
      for (auto& e : ctx.pending) {
        const char* base = _internal::_safeString(e.baseClassName);
        if (!base[0]) base = _internal::_safeString(e.baseText);
        trace("Rflx", __LINE__, false, false, false,
              "rflx::initialize: class \"%s\" waits for base \"%s\", which is never registered",
              e.className, base);
        *e.slot = nullptr;
      }
      ctx.pending.clear();
      return rflx_failed;
    }
  }
  return rflx_ok;
}

ErrorCode registerOrQueue(const ClassInfo* info, _Class** klass, bool expectsBase, const char* baseText) {
  RFLX_ASSERT(info && klass && info->className && info->className[0]);
  _Context& ctx = _getContext();
  if (!ctx.initialized && ctx.phase == 0) {
    if (*klass) return rflx_ok;
    *klass = queuedClassMark();
    _internal::_ClassInfo queued;
    static_cast<ClassInfo&>(queued) = *info;
    queued.baseClassName = _internal::_safeString(info->baseClassName);
    queued.slot = klass;
    queued.expectsBase = expectsBase;
    queued.baseText = baseText;
    ctx.pending.push_back(queued);
    return rflx_ok;
  }
  if (expectsBase && !_internal::_safeString(info->baseClassName)[0]) return rflx_base_not_found;
  return doRegister(info, klass);
}
}  // namespace

ErrorCode registerClass(const ClassInfo* info, _Class** klass) {
  return registerOrQueue(info, klass, false, nullptr);
}

ErrorCode _internal::_registerWithBase(const ClassInfo* info, _Class** klass, const char* baseText) {
  return registerOrQueue(info, klass, true, baseText);
}

ErrorCode initialize() {
  for (int i = 0; i < vdt_count; ++i)
    RFLX_ASSERT_MSG(_internal::GValueDataTypeSizeNameTable[i].value == (ValueDataType)i,
                    "GValueDataTypeSizeNameTable[ i ].value == (ValueDataType)i");
  _Context& ctx = _getContext();
  if (ctx.initialized) return rflx_ok;
  ctx.phase = 1;
  RflxObjectName<Rflxable>::name("Rflxable");
  RflxObjectName<RflxObject>::name("RflxObject");
  if (!findClass("Rflxable")) {
    ClassInfo root = {};
    root.className = "Rflxable";
    ErrorCode r = doRegister(&root, &Rflxable::_class());
    RFLX_ASSERT(r == rflx_ok);
    ClassInfo object = {};
    object.className = "RflxObject";
    object.baseClassName = "Rflxable";
    r = doRegister(&object, &RflxObject::_class());
    RFLX_ASSERT(r == rflx_ok);
  }
  ErrorCode result = processQueue();
  ctx.phase = 2;
  ctx.initialized = true;
  return result;
}

namespace {

ErrorCode unregisterOne(_Class* k) {
  _Context& ctx = _getContext();
  RFLX_ASSERT_MSG(k && k->ownerContext == &ctx, "_class && _class->ownerContext == &_getContext()");
  auto it = ctx.classes.find(k->name);
  if (it == ctx.classes.end() || it->second != k) return rflx_class_not_found;
  if (ctx.initialized) {
    if (k->startupRegistered) return rflx_class_startup;
    if (!k->children.empty() || k->instanceCount) return rflx_class_in_use;
  }
  if (k->base) {
    auto& siblings = k->base->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), k), siblings.end());
  }
  ctx.classes.erase(it);
  if (k->onUnregistered) k->onUnregistered();
  if (k->instanceCount) {
    k->detached = true;
    k->ancestors.clear();
    k->children.clear();
    k->base = nullptr;
  } else {
    _internal::freeClassRecord(k);
  }
  return rflx_ok;
}

ErrorCode unregisterTree(_Class* k) {
  while (!k->children.empty()) {
    ErrorCode r = unregisterTree(k->children.back());
    RFLX_ASSERT_MSG(r == rflx_ok, "_unregisterRootClass failed!");
  }
  return unregisterOne(k);
}

}  // namespace

ErrorCode unregisterClass(const char* name) {
  RFLX_ASSERT(name && name[0]);
  _Class* k = findClass(name);
  return k ? unregisterOne(k) : rflx_class_not_found;
}

ErrorCode unregisterRootClass(const char* name) {
  RFLX_ASSERT(name && name[0]);
  _Class* k = findClass(name);
  return k ? unregisterTree(k) : rflx_class_not_found;
}

ErrorCode unInitialize() {
  _Context& ctx = _getContext();
  ctx.initialized = false;
  std::vector<_Class*> roots;
  for (auto& c : ctx.classes)
    if (!c.second->base) roots.push_back(c.second);
  for (_Class* root : roots) unregisterTree(root);
  ctx.classes.clear();
  return rflx_ok;
}

_Class* findClass(const char* name, _Context* context) {
  RFLX_ASSERT(name);
  _Context& ctx = context ? *context : _getContext();
  auto it = ctx.classes.find(name);
  return it == ctx.classes.end() ? nullptr : it->second;
}

_Context* getContext(_Class* klass) { return klass ? klass->ownerContext : &_getContext(); }

// ---- creation --------------------------------------------------------------

ErrorCode createObject(_Class* klass, RflxObject** object) {
  RFLX_ASSERT(klass && object);
  if (klass->flags & cf_abstract) return rflx_class_abstract;
  if (klass->create && klass->destroy) return klass->create(object);
  return rflx_failed;
}

ErrorCode createObject(const char* name, RflxObject** object) {
  _Class* k = findClass(name);
  return k ? createObject(k, object) : rflx_class_not_found;
}

ErrorCode destroyObject(RflxObject* object) {
  if (!object) return rflx_ok;
  _Class* k = object->rflxClass();
  if (!k || !k->destroy) return rflx_failed;
  return k->destroy(object);
}

// ---- queries ---------------------------------------------------------------

const char* getClassName(_Class* klass) { RFLX_ASSERT(klass); return klass->name.c_str(); }
_Class* getBaseClass(_Class* klass) { RFLX_ASSERT(klass); return klass->base; }
unsigned getClassFlags(_Class* klass) { RFLX_ASSERT(klass); return klass->flags; }
bool isPolymorphic(_Class* klass) { RFLX_ASSERT(klass); return (klass->flags & cf_polymorphic) != 0; }
unsigned getClassInstanceCount(_Class* klass) { RFLX_ASSERT(klass); return klass->instanceCount; }
unsigned getChildrenNum(_Class* klass) { RFLX_ASSERT(klass); return static_cast<unsigned>(klass->children.size()); }
unsigned getChildNum(_Class* klass) { return getChildrenNum(klass); }
_Class* const* getFirstChildren(_Class* klass) {
  RFLX_ASSERT(klass);
  return klass->children.empty() ? nullptr : &klass->children[0];
}
int getObjectOffset(_Class* klass) { RFLX_ASSERT(klass); return klass->objectOffset; }

ErrorCode getClassInfo(_Class* klass, ClassInfo* out) {
  RFLX_ASSERT(klass && out);
  out->className = klass->name.c_str();
  out->baseClassName = klass->baseName.c_str();
  copyRegisteredFields(*klass, *out);
  out->propDefs = klass->props;
  out->propCount = klass->propCount;
  return rflx_ok;
}

ErrorCode getObjectClass(const RflxObject* object, ClassInfo* out) {
  RFLX_ASSERT(object);
  return getClassInfo(object->rflxClass(), out);
}

bool setClassDataHandler(_Class* klass, const CustomDataHandler* handler, const CustomDataHandler** old) {
  RFLX_ASSERT(klass);
  if (old) *old = klass->dataHandler;
  if (handler) {
    if (!handler->name || !handler->klass) return false;
    const char* n = handler->name();
    if (!n || !handler->klass() || klass->name != n) return false;
  }
  klass->dataHandler = handler;
  return true;
}

const CustomDataHandler* getClassDataHandler(_Class* klass) {
  RFLX_ASSERT(klass);
  return klass->dataHandler;
}

bool isKindOfEx(_Class* klass, _Class* base, size_t* offset) {
  RFLX_ASSERT_MSG(klass && base, "klass && base");
  if (klass == base) {
    if (offset) *offset = 0;
    return true;
  }
  auto it = klass->ancestors.find(base);
  if (it == klass->ancestors.end()) return false;
  if (offset) *offset = it->second;
  return true;
}
bool isKindOf(_Class* klass, _Class* base) { return isKindOfEx(klass, base, nullptr); }

bool isDerivesFromEx(_Class* klass, _Class* base, size_t* offset) {
  RFLX_ASSERT_MSG(klass && base, "klass && base");
  if (klass == base) {
    if (offset) *offset = 0;
    return false;
  }
  return isKindOfEx(klass, base, offset);
}
bool isDerivesFrom(_Class* klass, _Class* base) { return isDerivesFromEx(klass, base, nullptr); }

bool isInstanceOfEx(const RflxObject* object, _Class* klass, size_t* offset) {
  RFLX_ASSERT_MSG(klass && object, "klass && object");
  return isKindOfEx(object->rflxClass(), klass, offset);
}
bool isInstanceOf(const RflxObject* object, _Class* klass) { return isInstanceOfEx(object, klass, nullptr); }

// ---- casts -----------------------------------------------------------------

void* cast2Base(_Class* klass, void* object) {
  RFLX_ASSERT(klass);
  return object ? static_cast<char*>(object) + klass->baseOffset : nullptr;
}
void* getBaseObject(_Class* klass, void* object) { return cast2Base(klass, object); }
const void* getBaseObject(_Class* klass, const void* object) {
  return cast2Base(klass, const_cast<void*>(object));
}

void* dynamicCast(_Class* source, void* object, _Class* target) {
  RFLX_ASSERT_MSG(source && object && target, "src && object && dst");
  if (source == target) return object;
  auto up = source->ancestors.find(target);
  if (up != source->ancestors.end()) return static_cast<char*>(object) + up->second;
  auto down = target->ancestors.find(source);
  if (down != target->ancestors.end()) return static_cast<char*>(object) - down->second;
  return nullptr;
}
const void* dynamicCast(_Class* source, const void* object, _Class* target) {
  return dynamicCast(source, const_cast<void*>(object), target);
}

void* getObjectStart(const RflxObject* object) {
  RFLX_ASSERT(object);
  return const_cast<char*>(reinterpret_cast<const char*>(object)) - object->rflxClass()->objectOffset;
}

// The library's own dynamic object class registers with the registry code, so
// it is linked whenever the registry is.
RFLX_IMPLEMENT_CLASS(RflxDynamicObject, RflxObject)

}  // namespace rflx
