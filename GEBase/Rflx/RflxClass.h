#pragma once
// Reflected classes: the class registry, the object base classes, class
// queries, casts and creation.
//
// A reflected class names its one reflected base and registers from a static
// initialiser. Registrations made before rflx::initialize are queued and
// carried out there in dependency order, so the order of static initialisers
// across files does not matter. No reflected object may be constructed before
// rflx::initialize has run.
//
//   // header
//   class Shape : public rflx::RttiBind<Shape, rflx::RflxObject> {
//     RFLX_CLASS(Shape)
//     RFLX_PROPERTIES(Shape, RFLX_PROP(mSides))
//     int mSides = 0;
//   };
//   // one source file
//   RFLX_IMPLEMENT_CLASS(Shape, rflx::RflxObject)
#include "GEBase/Rflx/RflxBase.h"

#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <utility>

namespace rflx {

using MsgHandlerFunc = ErrorCode (*)(Message* msg, void* object);
using CreateFunc = ErrorCode (*)(RflxObject** object);
using DestroyFunc = ErrorCode (*)(RflxObject* object);
using HookFunc = void (*)();

struct ClassInfo {
  const char* className;
  const char* baseClassName;  // null or empty for a root class
  unsigned flags;
  int baseOffset;  // offset of the base part inside an instance
  MsgHandlerFunc msgHandler;
  CreateFunc create;
  DestroyFunc destroy;
  HookFunc onRegistered;
  HookFunc onUnregistered;
  const PropDef* propDefs;
  unsigned propCount;
  const CustomDataHandler* dataHandler;
};

// Mark held by the handle slot of a class queued before rflx::initialize.
inline _Class* queuedClassMark() { return reinterpret_cast<_Class*>(static_cast<std::uintptr_t>(1)); }

// Process-wide set of class names: false when the name is already taken.
bool isUniqueName(const char* name);

// The registered name of a class, in a 64-byte buffer per class. The buffer is
// zero before the class's registration unit runs, and queued registrations
// keep a pointer to it, so a subclass may queue before its base names itself.
template <class T>
struct RflxObjectName {
  static char _n[64];
  static const char* name(const char* text) {
    if (text && _n[0] == '\0') {
      std::snprintf(_n, sizeof(_n), "%s", text);
      RFLX_ASSERT_MSG(isUniqueName(_n), "It's not a unique string!");
    }
    return _n;
  }
};
template <class T> char RflxObjectName<T>::_n[64];

namespace _internal {
void _initObjectRtti(RflxObject* object, _Class* klass);
}  // namespace _internal

// Empty root of the reflected class tree ("Rflxable").
class Rflxable {
public:
  static _Class*& _class() {
    static _Class* _staticClass = nullptr;
    return _staticClass;
  }
};

// Every reflected object holds a pointer to the record of its class.
class RflxObject : public Rflxable {
public:
  RflxObject();
  RflxObject(const RflxObject& other);
  // The class pointer is the object's own: assignment never takes another's.
  RflxObject& operator=(const RflxObject&) { return *this; }
  ~RflxObject();

  _Class* rflxClass() const { return mRflxClass; }

  static _Class*& _class() {
    static _Class* _staticClass = nullptr;
    return _staticClass;
  }
  // Marks of a class that provides no creation function and no properties.
  static ErrorCode _createInstance(RflxObject** object) {
    if (object) *object = nullptr;
    return rflx_not_supported;
  }
  static ErrorCode _destroyInstance(RflxObject*) { return rflx_not_supported; }
  static const PropDef* _getPropDefs(unsigned* count) {
    if (count) *count = 0;
    return nullptr;
  }

private:
  friend void _internal::_initObjectRtti(RflxObject* object, _Class* klass);
  _Class* mRflxClass;
};

namespace _internal {
unsigned _addClassInstanceCount(_Class* klass);
unsigned _releaseClassInstanceCount(_Class* klass);
// Registration of a class that names a reflected base through the base's
// name buffer: an empty buffer means the base has not named itself yet, so
// the class waits for it (it is never taken for a root class). `baseText` is
// the base as written in the source, for diagnostics.
ErrorCode _registerWithBase(const ClassInfo* info, _Class** klass, const char* baseText);

template <class TClass>
ErrorCode createInstanceOf(RflxObject** object) {
  RFLX_ASSERT(object);
  if constexpr (std::is_abstract<TClass>::value || !std::is_default_constructible<TClass>::value) {
    *object = nullptr;
    return rflx_not_supported;
  } else {
    try {
      *object = static_cast<RflxObject*>(new TClass());
      return rflx_ok;
    } catch (...) {
      std::printf("Rflx::_createInstance failed!\n");
      *object = nullptr;
      return rflx_failed;
    }
  }
}

template <class TClass>
ErrorCode destroyInstanceOf(RflxObject* object) {
  if (object) delete static_cast<TClass*>(object);
  return rflx_ok;
}

// Offset of the TBase part inside a TClass object, as laid out by the
// compiler (no object is constructed or read).
template <class TClass, class TBase>
int baseOffsetOf() {
  alignas(TClass) static unsigned char probe[sizeof(TClass)];
  TClass* p = reinterpret_cast<TClass*>(probe);
  return static_cast<int>(reinterpret_cast<unsigned char*>(static_cast<TBase*>(p)) - probe);
}
}  // namespace _internal

// Inserted between a reflected class and its reflected base: points each new
// object at TClass's record and counts it there for its lifetime.
template <class TClass, class TBase>
class RttiBind : public TBase {
public:
  RttiBind() : TBase() { _bind(); }
  RttiBind(const RttiBind& other) : TBase(other) { _bind(); }
  template <class A0, class... A,
            typename = typename std::enable_if<!std::is_same<typename std::decay<A0>::type, RttiBind>::value>::type>
  explicit RttiBind(A0&& a0, A&&... a) : TBase(std::forward<A0>(a0), std::forward<A>(a)...) {
    _bind();
  }
  RttiBind& operator=(const RttiBind&) = default;
  ~RttiBind() { _internal::_releaseClassInstanceCount(TClass::_class()); }

private:
  void _bind() {
    _Class* k = TClass::_class();
    RFLX_ASSERT_MSG(k && k != queuedClassMark(), "TClass::_class()");
    _internal::_initObjectRtti(this, k);
    _internal::_addClassInstanceCount(k);
  }
};

// Registry and life cycle.
ErrorCode registerClass(const ClassInfo* info, _Class** klass);
ErrorCode initialize();
ErrorCode unInitialize();
ErrorCode unregisterClass(const char* name);
ErrorCode unregisterRootClass(const char* name);
_Class* findClass(const char* name, _Context* context = nullptr);
_Context* getContext(_Class* klass);

// Creation.
ErrorCode createObject(_Class* klass, RflxObject** object);
ErrorCode createObject(const char* name, RflxObject** object);
ErrorCode destroyObject(RflxObject* object);

// Queries.
const char* getClassName(_Class* klass);
_Class* getBaseClass(_Class* klass);
unsigned getClassFlags(_Class* klass);
bool isPolymorphic(_Class* klass);
unsigned getClassInstanceCount(_Class* klass);
unsigned getChildrenNum(_Class* klass);
unsigned getChildNum(_Class* klass);
_Class* const* getFirstChildren(_Class* klass);
int getObjectOffset(_Class* klass);  // offset of the RflxObject part in an instance
ErrorCode getClassInfo(_Class* klass, ClassInfo* out);
ErrorCode getObjectClass(const RflxObject* object, ClassInfo* out);
bool setClassDataHandler(_Class* klass, const CustomDataHandler* handler, const CustomDataHandler** old);
const CustomDataHandler* getClassDataHandler(_Class* klass);

bool isKindOf(_Class* klass, _Class* base);
bool isKindOfEx(_Class* klass, _Class* base, size_t* offset);
bool isDerivesFrom(_Class* klass, _Class* base);
bool isDerivesFromEx(_Class* klass, _Class* base, size_t* offset);
bool isInstanceOf(const RflxObject* object, _Class* klass);
bool isInstanceOfEx(const RflxObject* object, _Class* klass, size_t* offset);

// Casts between the starts of the parts that the classes describe.
void* cast2Base(_Class* klass, void* object);
void* getBaseObject(_Class* klass, void* object);
const void* getBaseObject(_Class* klass, const void* object);
void* dynamicCast(_Class* source, void* object, _Class* target);
const void* dynamicCast(_Class* source, const void* object, _Class* target);

// Start of the whole object whose RflxObject part is given.
void* getObjectStart(const RflxObject* object);

// A reflected class with a virtual destructor and nothing else.
class RflxDynamicObject : public RttiBind<RflxDynamicObject, RflxObject> {
public:
  virtual ~RflxDynamicObject() = default;
  static _Class*& _class() {
    static _Class* _staticClass = nullptr;
    return _staticClass;
  }
  static ErrorCode _createInstance(RflxObject** object) {
    return _internal::createInstanceOf<RflxDynamicObject>(object);
  }
  static ErrorCode _destroyInstance(RflxObject* object) {
    return _internal::destroyInstanceOf<RflxDynamicObject>(object);
  }
};

namespace _internal {
// What the registration unit of a reflected class runs.
template <class TClass, class TBase>
ErrorCode autoRegister(const char* name, unsigned extraFlags, const char* baseText = nullptr) {
  if (!RflxObjectName<TClass>::name(name)) return rflx_failed;
  ClassInfo info = {};
  info.className = RflxObjectName<TClass>::name(nullptr);
  info.baseClassName = RflxObjectName<TBase>::name(nullptr);
  info.flags = extraFlags | (std::is_polymorphic<TClass>::value ? cf_polymorphic : 0u) |
               (std::is_abstract<TClass>::value ? cf_abstract : 0u);
  info.baseOffset = baseOffsetOf<TClass, TBase>();
  info.create = (&TClass::_createInstance == &TBase::_createInstance) ? nullptr : &TClass::_createInstance;
  info.destroy = &TClass::_destroyInstance;
  if (&TClass::_getPropDefs != &TBase::_getPropDefs) info.propDefs = TClass::_getPropDefs(&info.propCount);
  return _registerWithBase(&info, &TClass::_class(), baseText);
}
}  // namespace _internal

}  // namespace rflx

// Inside the class body (leaves the access at public).
#define RFLX_CLASS(TClass)                                                \
public:                                                                   \
  static ::rflx::_Class*& _class() {                                      \
    static ::rflx::_Class* _staticClass = nullptr;                        \
    return _staticClass;                                                  \
  }                                                                       \
  static ::rflx::ErrorCode _createInstance(::rflx::RflxObject** object) { \
    return ::rflx::_internal::createInstanceOf<TClass>(object);           \
  }                                                                       \
  static ::rflx::ErrorCode _destroyInstance(::rflx::RflxObject* object) { \
    return ::rflx::_internal::destroyInstanceOf<TClass>(object);          \
  }

// In one source file, in the class's namespace: registers the class from a
// static initialiser under the given name, with extra class flags.
#define RFLX_IMPLEMENT_CLASS_EX(TClass, TBase, NameText, ExtraFlags)                     \
  namespace {                                                                           \
  struct AUTO_REGISTER_##TClass {                                                       \
    static ::rflx::ErrorCode __auto_register_result;                                    \
  };                                                                                    \
  ::rflx::ErrorCode AUTO_REGISTER_##TClass::__auto_register_result =                    \
      ::rflx::_internal::autoRegister<TClass, TBase>(NameText, ExtraFlags, #TBase);             \
  }
#define RFLX_IMPLEMENT_CLASS(TClass, TBase) RFLX_IMPLEMENT_CLASS_EX(TClass, TBase, #TClass, 0u)
