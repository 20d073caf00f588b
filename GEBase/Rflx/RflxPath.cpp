// Resolution of property paths from a class and an object start, reads,
// writes and operations through them, and property handles.
#include "GEBase/Rflx/RflxPath.h"
#include "GEBase/Rflx/RflxInternal.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace rflx {

namespace {

constexpr size_t kMaxPath = 255;

// The one result slot of getClassPropertyPositionEx. Each call resets it, so a returned position
// holds only until the next path is resolved; copy it to keep it longer. Nothing here guards it
// against use from several threads.
PropPosEx gPositionEx;

struct Step {
  std::string name;
  long index = 0;
};

// Empty steps are dropped, so "a..b" and ".a.b" both give "a" and "b", and a path of dots alone
// gives no steps. The loop ends because start moves past the end after the last piece: for "a.b"
// it goes 0, 2, 4 against a size of 3.
std::vector<std::string> splitSteps(const std::string& path) {
  std::vector<std::string> steps;
  size_t start = 0;
  while (start <= path.size()) {
    size_t dot = path.find('.', start);
    if (dot == std::string::npos) dot = path.size();
    if (dot > start) steps.push_back(path.substr(start, dot - start));
    start = dot + 1;
  }
  return steps;
}

// "name[index]": the index is read as a decimal integer (leading digits with
// an optional sign, anything else 0). Without "]" the bracket stays in the
// name, which then resolves to nothing.
Step parseStep(const std::string& text) {
  Step s;
  size_t open = text.find('[');
  size_t close = open == std::string::npos ? std::string::npos : text.find(']', open + 1);
  if (open == std::string::npos || close == std::string::npos) {
    s.name = text;
    return s;
  }
  // Text after the first "]" is ignored: "grid[1][2]" gives the name "grid" and the index 1.
  s.name = text.substr(0, open);
  s.index = std::strtol(text.substr(open + 1, close - open - 1).c_str(), nullptr, 10);
  return s;
}

// Name lookup from a class through its bases, with the running offset of
// the declaring part.
const PropDef* findInChain(_Class* klass, const char* name, _Class** owner, size_t* offset) {
  // A step such as "[2]" has an empty name and resolves to nothing.
  if (!name[0]) return nullptr;
  const PropPos* pos = getClassPropertyPosition(klass, name, nullptr, true);
  if (!pos) return nullptr;
  *owner = pos->klass;
  *offset = pos->offset;
  return getClassPropertyDefByPosition(pos);
}

using _internal::at;

// Shared by both variadic entry points. The argument list goes on to the property's operation by
// pointer, and the caller that started it must also end it.
ErrorCode operateAt(const PropPosEx* pos, PropOp code, std::va_list* args) {
  if (!pos || !pos->object) return rflx_no_object;
  const PropDef* def = getClassPropertyDefByPosition(pos);
  if (!def || !def->op) return rflx_failed;
  return def->op(def, at(pos->object, pos->offset), code, args);
}

}  // namespace

const PropPosEx* getClassPropertyPositionEx(_Class* klass, const void* object, const char* path) {
  RFLX_ASSERT_MSG(object && path && path[0], "object && fullPath && fullPath[0]");
  // Clears what an earlier path left behind, so no old field can show through in this result.
  gPositionEx = PropPosEx{};
  std::string text;
  // Blanks are removed everywhere, even inside names, but they still count towards the limit;
  // characters beyond the first 255 are cut off.
  for (const char* p = path; *p && static_cast<size_t>(p - path) < kMaxPath; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') text += *p;
  std::vector<std::string> steps = splitSteps(text);

  _Class* current = klass;
  void* currentObject = const_cast<void*>(object);
  // Each round resolves one step against the current class and object, records it as the result,
  // and then moves both on to what the member holds. For "items[3].size" the first round selects
  // element 3 of "items" and the second finds "size" in that element's class.
  for (size_t i = 0; i < steps.size(); ++i) {
    Step step = parseStep(steps[i]);
    _Class* owner = nullptr;
    size_t offset = 0;
    const PropDef* def = findInChain(current, step.name.c_str(), &owner, &offset);
    if (!def) return nullptr;
    gPositionEx.klass = owner;
    gPositionEx.id = def->id;
    gPositionEx.offset = offset;
    gPositionEx.object = currentObject;
    gPositionEx.index = 0;
    if (def->kind == pk_fixed_array) {
      unsigned size = 0;
      // The length of a fixed array belongs to its type, so it is asked for with no object.
      operateFunctionWrapper(def->op, def, nullptr, po_size, &size);
      RFLX_ASSERT_MSG(step.index >= 0 && step.index < static_cast<long>(size), "error: c array out of range!");
      gPositionEx.index = static_cast<unsigned>(step.index);
    } else if (def->kind == pk_vector || def->kind == pk_sequence || def->kind == pk_map) {
      RFLX_ASSERT_MSG(step.index >= 0, "error: container index can not be negative!");
      gPositionEx.index = static_cast<unsigned>(step.index);
    }
    // The last step is not followed: a path ending in a pointer member designates the pointer
    // itself, not what it points at.
    if (i + 1 == steps.size()) return &gPositionEx;

    _Class* memberClass = nullptr;
    unsigned memberCount = 0;
    // Only a member whose type has properties of its own can be stepped into; a plain value in the
    // middle of a path ends the search.
    if (!def->getPropDefs || !def->getPropDefs(&memberClass, &memberCount, nullptr) || !memberClass ||
        !memberCount)
      return nullptr;
    // A null custom pointer met in the previous round ends the search here, before any address is
    // computed from it.
    if (!currentObject) return nullptr;
    // The accessor expects the start of the part that declares the property, not of the whole
    // object, hence the added offset.
    void* part = at(currentObject, offset);
    void* ref = def->get_ref ? def->get_ref(def, gPositionEx.index, part) : nullptr;
    if (!ref) return nullptr;
    // A member held by value is itself the next object, and its declared class is its real one.
    if (!(def->valueFlags & (pf_pointer | pf_via_pointer))) {
      currentObject = ref;
      current = memberClass;
      continue;
    }
    // For pointer members the reference is the address of the slot that holds the pointer, so it
    // takes one more read to reach the object.
    void* pointee = *static_cast<void**>(ref);
    gPositionEx.object = pointee;
    if (def->valueFlags & pf_reflected) {
      if (!pointee) return nullptr;
      // The pointer designates the member class's part; its RflxObject part
      // names the object's real class.
      const RflxObject* rflxPart = reinterpret_cast<const RflxObject*>(at(pointee, memberClass->objectOffset));
      // Using the real class lets a path go through a base pointer to properties that only the
      // derived class declares. The object must then be the start of the whole instance, since
      // offsets found from the real class count from there.
      current = rflxPart->rflxClass();
      currentObject = getObjectStart(rflxPart);
    } else if (def->valueFlags & pf_custom) {
      // Custom types are followed by their declared class. The pointee may be null here: a
      // following last step still gives a position, but with a null object, which callers have to
      // check.
      current = memberClass;
      currentObject = pointee;
    } else {
      return nullptr;
    }
  }
  return steps.empty() ? nullptr : &gPositionEx;
}

// Walks declared classes only and needs no object. A pointer member therefore leads to the class
// it was declared with, and properties of a derived class behind it are not found. Steps are
// looked up as written, with no blanks removed and no index parsed.
const PropDef* getClassPropertyEx(_Class* klass, const char* path) {
  RFLX_ASSERT_MSG(klass && path && path[0], "klass && fullPath && fullPath[0]");
  std::string text(path, strnlen(path, kMaxPath));
  std::vector<std::string> steps = splitSteps(text);
  _Class* current = klass;
  for (size_t i = 0; i < steps.size(); ++i) {
    _Class* owner = nullptr;
    size_t offset = 0;
    const PropDef* def = findInChain(current, steps[i].c_str(), &owner, &offset);
    if (!def) return nullptr;
    if (i + 1 == steps.size()) return def;
    _Class* memberClass = nullptr;
    unsigned count = 0;
    if (!def->getPropDefs || !def->getPropDefs(&memberClass, &count, nullptr) || !memberClass || !count)
      return nullptr;
    current = memberClass;
  }
  return nullptr;
}

namespace {
// A read or a write through a path: `access` picks the property's get or set.
template <class Func, class Value>
ErrorCode accessByPath(_Class* klass, const void* base, const char* path, unsigned index, Func PropDef::*access,
                       Value* value) {
  RFLX_ASSERT(value);
  // A position without an object comes from a path through a null custom pointer; it is reported
  // as not found before any address is formed.
  const PropPosEx* pos = getClassPropertyPositionEx(klass, base, path);
  if (!pos || !pos->object) return rflx_property_not_found;
  const PropDef* def = getClassPropertyDefById(pos->klass, pos->id);
  if (!def) return rflx_property_not_found;
  Func fn = def->*access;
  if (!fn) return rflx_failed;
  // The index in the path and the argument add up: "items[2]" with index 1 accesses element 3.
  return fn(def, index + pos->index, at(pos->object, pos->offset), value);
}
}  // namespace

// The base must be the start of a klass instance, because the offsets found for the path are added
// to it.
ErrorCode getBasePropertyByNameEx(_Class* klass, const void* base, ValueData* value, const char* path,
                                  unsigned index) {
  return accessByPath(klass, base, path, index, &PropDef::get, value);
}

ErrorCode setBasePropertyByNameEx(_Class* klass, void* base, const ValueData* value, const char* path,
                                  unsigned index) {
  return accessByPath(klass, base, path, index, &PropDef::set, value);
}

// The RflxObject part need not lie at the start of the instance, so the object is first turned
// into the start of the whole, which matches its real class.
ErrorCode getObjectPropertyByNameEx(const RflxObject* object, ValueData* value, const char* path, unsigned index) {
  RFLX_ASSERT(object);
  return getBasePropertyByNameEx(object->rflxClass(), getObjectStart(object), value, path, index);
}

ErrorCode setObjectPropertyByNameEx(RflxObject* object, const ValueData* value, const char* path, unsigned index) {
  RFLX_ASSERT(object);
  return setBasePropertyByNameEx(object->rflxClass(), getObjectStart(object), value, path, index);
}

ErrorCode operateObjectPropertyEx(const PropPosEx* pos, PropOp code, ...) {
  std::va_list args;
  va_start(args, code);
  ErrorCode r = operateAt(pos, code, &args);
  va_end(args);
  return r;
}

ErrorCode operateObjectPropertyByNameEx(RflxObject* object, const char* path, PropOp code, ...) {
  RFLX_ASSERT(object);
  const PropPosEx* found = getClassPropertyPositionEx(object->rflxClass(), getObjectStart(object), path);
  if (!found || !found->object) return rflx_property_not_found;
  // Taken before the operation runs, because an operation that resolves another path would
  // overwrite the shared position.
  PropPosEx pos = *found;
  std::va_list args;
  va_start(args, code);
  ErrorCode r = operateAt(&pos, code, &args);
  va_end(args);
  return r;
}

// ---- handles ---------------------------------------------------------------

PropHandle::PropHandle(const PropPos* pos) {
  // A PropPos carries no object, so the handle made from it names a property of a class, with its
  // object set to null.
  if (!pos) return;
  mPos = new PropPosEx{};
  static_cast<PropPos&>(*mPos) = *pos;
  mPos->object = nullptr;
}

PropHandle::PropHandle(const PropPosEx* pos) {
  if (pos) mPos = new PropPosEx(*pos);
}

// Gives the new handle its own copy of the position, so that each handle deletes only what it
// allocated.
PropHandle::PropHandle(const PropHandle& other) : PropHandle(other.mPos) {}

PropHandle& PropHandle::operator=(const PropHandle& other) {
  if (this == &other) return *this;
  // Copied before the old position is released: if the allocation throws, this handle keeps what
  // it had.
  PropPosEx* copy = other.mPos ? new PropPosEx(*other.mPos) : nullptr;
  clear();
  mPos = copy;
  return *this;
}

void PropHandle::clear() {
  delete mPos;
  // Leaves the handle empty but usable, and a second clear deletes only null.
  mPos = nullptr;
}

}  // namespace rflx
