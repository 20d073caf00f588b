// Property lookup, reads and writes with their messages, references,
// container operations, iteration and default values.
#include "GEBase/Rflx/RflxInternal.h"

#include <cstring>

namespace rflx {

namespace _internal {
// One switch for the whole library, not one per object. While it is false, reads and writes go
// straight to the accessors and both sendMessage overloads return rflx_ok without calling a
// handler.
bool _messageEnabled = true;
}  // namespace _internal

namespace {

// Shared result slot of getClassPropertyPosition. The next lookup overwrites it, so a caller that
// runs handlers or does another lookup has to copy the position out first. It has no lock.
PropPos gPosition;

using _internal::at;

// Binary search over the class's own records, bases excluded. sortedProps must be in strcmp order
// or existing names are missed. Looking for "d" in a, b, c, d, e: mid 2 is "c", so lo becomes 3;
// mid 4 is "e", so hi becomes 4; mid 3 matches.
const PropDef* findOwn(_Class* k, const char* name) {
  auto& v = k->sortedProps;
  size_t lo = 0, hi = v.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = std::strcmp(v[mid]->name, name);
    if (c == 0) return v[mid];
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

// Fills every header field, so one Message can be used again for a second send. Clearing handled
// matters most, because the class overload of sendMessage stops as soon as it is set. The params
// struct stays the caller's and must outlive the send.
void initMessage(Message* msg, unsigned id, void* params, unsigned paramSize) {
  msg->size = sizeof(Message);
  msg->id = id;
  msg->handled = false;
  msg->paramSize = paramSize;
  msg->params = params;
}

// Sends message 1 then message 5 after a successful write.
void sendWritten(_Class* klass, void* part, const PropDef* def, const ValueData* value) {
  if (!_internal::_messageEnabled) return;
  Message msg;
  MsgPropertyValueChanged changed;
  createMsgPropertyValueChanged(&msg, &changed, def, klass);
  sendMessage(klass, part, &msg);
  MsgPropertyWrite post;
  createMsgPropertyPostWrite(&msg, &post, def, klass, value);
  sendMessage(klass, part, &msg);
}

// Message 4: 0 to go on, 1 to skip the write with success, -1 to refuse it.
int sendPreWrite(_Class* klass, void* part, const PropDef* def, const ValueData* value) {
  // With messages off the answer is 0, so the write goes ahead as if no handler had objected.
  if (!_internal::_messageEnabled) return 0;
  Message msg;
  MsgPropertyWrite pre = {def, klass, value, 0};
  initMessage(&msg, msg_property_pre_write, &pre, sizeof(pre));
  sendMessage(klass, part, &msg);
  // Flags count only when a handler also marked the message handled. If both flags are set,
  // mf_skip is tested first and wins, so the caller sees success.
  if (!msg.handled) return 0;
  if (pre.flags & mf_skip) return 1;
  if (pre.flags & mf_refuse) return -1;
  return 0;
}

// A read message (pre or post); true when a handler refused the read.
bool sendRead(unsigned id, _Class* klass, void* part, const PropDef* def) {
  if (!_internal::_messageEnabled) return false;
  Message msg;
  MsgPropertyRead read = {def, klass, 0};
  initMessage(&msg, id, &read, sizeof(read));
  sendMessage(klass, part, &msg);
  return msg.handled && (read.flags & mf_refuse);
}

// Common path of value writes and text writes. The pre-write message goes out before the setter is
// looked at, so a handler can take over the write even for a record that has no setter. If the
// setter fails, its code is returned and neither message 1 nor message 5 is sent.
ErrorCode writeWithMessages(_Class* klass, void* part, const PropDef* def, const ValueData* value, unsigned index) {
  int pre = sendPreWrite(klass, part, def, value);
  if (pre == 1) return rflx_ok;
  if (pre == -1) return rflx_failed;
  if (!def->set) return rflx_failed;
  ErrorCode r = def->set(def, index, part, value);
  if (r != rflx_ok) return r;
  sendWritten(klass, part, def, value);
  return rflx_ok;
}

// Takes the argument list by pointer so that the operation consumes the caller's own list. The
// caller keeps the va_start and va_end pair. Single-value members have a null op and therefore end
// in rflx_failed here.
ErrorCode operateVa(const PropDef* def, void* part, PropOp code, std::va_list* args) {
  if (!def || !def->op) return rflx_failed;
  return def->op(def, part, code, args);
}

}  // namespace

// ---- lookup ----------------------------------------------------------------

const PropDef* getClassPropDef(_Class* klass, unsigned* count) {
  RFLX_ASSERT(klass);
  if (count) *count = klass->propCount;
  return klass->props;
}

// Ids are indexes into the class's own table. The -1 that getClassPropertyId returns for an
// unknown name turns into the largest unsigned value here and so yields nullptr.
const PropDef* getClassPropertyDefById(_Class* klass, unsigned id) {
  RFLX_ASSERT(klass);
  return id < klass->propCount ? &klass->props[id] : nullptr;
}

// A null position gives nullptr, but a position whose klass is null runs into the assert of
// getClassPropertyDefById.
const PropDef* getClassPropertyDefByPosition(const PropPos* pos) {
  return pos ? getClassPropertyDefById(pos->klass, pos->id) : nullptr;
}

// Looks at this class alone; inherited properties need getClassPropertyPosition, which walks the
// bases.
const PropDef* getClassProperty(_Class* klass, const char* name) {
  RFLX_ASSERT_MSG(klass && name && name[0], "klass && name && name[0]");
  return findOwn(klass, name);
}

int getClassPropertyId(_Class* klass, const char* name) {
  const PropDef* d = getClassProperty(klass, name);
  return d ? static_cast<int>(d->id) : -1;
}

// Walks from klass towards its bases and stops at the first match, so a property of a derived
// class hides one of the same name in a base. Passing owner limits the match to that class's
// records. The result points at gPosition and holds until the next lookup.
const PropPos* getClassPropertyPosition(_Class* klass, const char* name, _Class* owner, bool searchBases) {
  RFLX_ASSERT_MSG(klass && name && name[0], "klass && name && name[0]");
  // Reset first, so a failed search leaves an empty position rather than the previous result.
  gPosition = PropPos{};
  size_t offset = 0;
  for (_Class* k = klass; k;) {
    if (!owner || owner == k) {
      if (const PropDef* d = findOwn(k, name)) {
        gPosition.klass = k;
        gPosition.id = d->id;
        gPosition.offset = offset;
        return &gPosition;
      }
    }
    if (!searchBases || !k->base) return nullptr;
    // Base offsets add up along the chain. If the base part lies at 16 and that base's own base at
    // 8 inside it, a property found two levels up gets offset 24. The member's own offset is not
    // included; it stays in the PropDef.
    offset += k->baseOffset;
    k = k->base;
  }
  return nullptr;
}

const PropPos* getObjectPropertyPosition(const RflxObject* object, const char* name, _Class* owner,
                                         bool searchBases) {
  RFLX_ASSERT(object);
  return getClassPropertyPosition(object->rflxClass(), name, owner, searchBases);
}

// Passing out gives the caller a private copy of the position, which survives later lookups.
const PropDef* getObjectPropertyDef(const RflxObject* object, const char* name, PropPos* out, _Class* owner,
                                    bool searchBases) {
  const PropPos* pos = getObjectPropertyPosition(object, name, owner, searchBases);
  if (!pos) return nullptr;
  if (out) *out = *pos;
  return getClassPropertyDefByPosition(pos);
}

// ---- reading and writing ---------------------------------------------------

ErrorCode getBaseProperty(const void* base, const PropPos* pos, ValueData* value, unsigned index) {
  RFLX_ASSERT(base && pos && value);
  const PropDef* def = getClassPropertyDefByPosition(pos);
  if (!def || !def->get) return rflx_failed;
  // Accessors expect the part of the declaring class, not the start of the object, because
  // def->offset is relative to that part.
  void* part = at(base, pos->offset);
  // A refusal here stops the read before the value is touched.
  if (sendRead(msg_property_pre_read, pos->klass, part, def)) return rflx_failed;
  ErrorCode r = def->get(def, index, part, value);
  if (r != rflx_ok) return r;
  // The result is dropped: by now the value has been delivered, so a handler cannot refuse it any
  // more.
  sendRead(msg_property_post_read, pos->klass, part, def);
  return rflx_ok;
}

ErrorCode setBaseProperty(void* base, const PropPos* pos, const ValueData* value, unsigned index) {
  RFLX_ASSERT(base && pos && value);
  const PropDef* def = getClassPropertyDefByPosition(pos);
  if (!def) return rflx_failed;
  return writeWithMessages(pos->klass, at(base, pos->offset), def, value, index);
}

ErrorCode getObjectProperty(const RflxObject* object, const PropPos* pos, ValueData* value, unsigned index) {
  RFLX_ASSERT(object);
  return getBaseProperty(getObjectStart(object), pos, value, index);
}

ErrorCode setObjectProperty(RflxObject* object, const PropPos* pos, const ValueData* value, unsigned index) {
  RFLX_ASSERT(object);
  return setBaseProperty(getObjectStart(object), pos, value, index);
}

ErrorCode getBasePropertyByName(_Class* klass, const void* base, ValueData* value, const char* name,
                                unsigned index, _Class* owner, bool searchBases) {
  const PropPos* pos = getClassPropertyPosition(klass, name, owner, searchBases);
  if (!pos) return rflx_property_not_found;
  // Copied because the read sends messages, and a handler that looks up a property would overwrite
  // the shared position.
  PropPos copy = *pos;
  return getBaseProperty(base, &copy, value, index);
}

ErrorCode setBasePropertyByName(_Class* klass, void* base, const ValueData* value, const char* name,
                                unsigned index, _Class* owner, bool searchBases) {
  const PropPos* pos = getClassPropertyPosition(klass, name, owner, searchBases);
  if (!pos) return rflx_property_not_found;
  PropPos copy = *pos;
  return setBaseProperty(base, &copy, value, index);
}

ErrorCode getObjectPropertyByName(const RflxObject* object, ValueData* value, const char* name, unsigned index,
                                  _Class* owner, bool searchBases) {
  RFLX_ASSERT(object);
  return getBasePropertyByName(object->rflxClass(), getObjectStart(object), value, name, index, owner,
                               searchBases);
}

ErrorCode setObjectPropertyByName(RflxObject* object, const ValueData* value, const char* name, unsigned index,
                                  _Class* owner, bool searchBases) {
  RFLX_ASSERT(object);
  return setBasePropertyByName(object->rflxClass(), getObjectStart(object), value, name, index, owner,
                               searchBases);
}

// Parses the text into the property's value type first, then writes it like a normal value, with
// the same messages. A parse failure returns before a message is sent.
ErrorCode setBasePropertyByNameFromString(_Class* klass, const void* base, const char* name, const char* text,
                                          unsigned index, _Class* owner, bool searchBases) {
  RFLX_ASSERT_MSG(klass && base && text && name, "klass && mbase && value && name");
  const PropPos* found = getClassPropertyPosition(klass, name, owner, searchBases);
  if (!found) return rflx_property_not_found;
  PropPos pos = *found;
  const PropDef* def = getClassPropertyDefByPosition(&pos);
  // A record without a setter counts as success here and its text is not parsed, whereas
  // writeWithMessages would answer rflx_failed after the pre-write message.
  if (!def->set) return rflx_ok;
  ValueData value;
  // The record supplies both the target type and the handler for custom types, so the same text
  // can parse differently for two properties.
  if (!value.fromString(def->valueType, text, def->valueHandler, getContext(klass))) return rflx_failed;
  return writeWithMessages(pos.klass, at(base, pos.offset), def, &value, index);
}

ErrorCode setObjectPropertyByNameFromString(RflxObject* object, const char* name, const char* text, unsigned index,
                                            _Class* owner, bool searchBases) {
  RFLX_ASSERT(object);
  return setBasePropertyByNameFromString(object->rflxClass(), getObjectStart(object), name, text, index, owner,
                                         searchBases);
}

// ---- references ------------------------------------------------------------

ErrorCode getBasePropertyRef(_Class* klass, const void* base, const PropPos* pos, void** ref) {
  RFLX_ASSERT(base && pos && ref);
  // The address is the sum of two offsets: a part at 16 and a member at 8 inside it give base +
  // 24. For a container member this is the container itself, not an element; pos->index is not
  // used. Writing through the reference sends no messages.
  const PropDef* def = getClassPropertyDefByPosition(pos);
  if (!def) return rflx_property_not_found;
  *ref = at(base, pos->offset + def->offset);
  return rflx_ok;
}

ErrorCode getObjectPropertyRef(const RflxObject* object, const PropPos* pos, void** ref) {
  RFLX_ASSERT(object);
  return getBasePropertyRef(object->rflxClass(), getObjectStart(object), pos, ref);
}

ErrorCode getBasePropertyRefByName(_Class* klass, const void* base, void** ref, const char* name, _Class* owner,
                                   bool searchBases) {
  const PropPos* pos = getClassPropertyPosition(klass, name, owner, searchBases);
  if (!pos) return rflx_property_not_found;
  // The position moves out of the shared slot before it is passed on.
  PropPos copy = *pos;
  return getBasePropertyRef(klass, base, &copy, ref);
}

ErrorCode getObjectPropertyRefByName(RflxObject* object, void** ref, const char* name, _Class* owner,
                                     bool searchBases) {
  RFLX_ASSERT(object);
  return getBasePropertyRefByName(object->rflxClass(), getObjectStart(object), ref, name, owner, searchBases);
}

// ---- container operations --------------------------------------------------

ErrorCode operateObjectProperty(RflxObject* object, const PropPos* pos, PropOp code, ...) {
  RFLX_ASSERT(object && pos);
  // Container operations go directly to the record's op and send no property messages. The
  // trailing arguments must match the list at PropOp exactly, since va_arg cannot check their
  // types.
  const PropDef* def = getClassPropertyDefByPosition(pos);
  std::va_list args;
  va_start(args, code);
  ErrorCode r = operateVa(def, at(getObjectStart(object), pos->offset), code, &args);
  va_end(args);
  return r;
}

ErrorCode operateObjectPropertyByName(RflxObject* object, const char* name, PropOp code, ...) {
  RFLX_ASSERT(object);
  const PropPos* found = getObjectPropertyPosition(object, name, nullptr, true);
  if (!found) return rflx_property_not_found;
  PropPos pos = *found;
  std::va_list args;
  va_start(args, code);
  ErrorCode r =
      operateVa(getClassPropertyDefByPosition(&pos), at(getObjectStart(object), pos.offset), code, &args);
  va_end(args);
  return r;
}

// Turns a trailing argument list into the va_list pointer a PropOpFunc expects, so that such a
// function can be called directly with plain arguments.
ErrorCode operateFunctionWrapper(PropOpFunc function, const PropDef* def, void* part, PropOp code, ...) {
  if (!function) return rflx_failed;
  std::va_list args;
  va_start(args, code);
  ErrorCode r = function(def, part, code, &args);
  va_end(args);
  return r;
}

// ---- messages --------------------------------------------------------------

ErrorCode sendMessage(RflxObject* object, Message* msg) {
  RFLX_ASSERT_MSG(object && msg, "object && msg");
  if (!_internal::_messageEnabled) return rflx_ok;
  unsigned char* part = static_cast<unsigned char*>(getObjectStart(object));
  // The part pointer has to move before k does, because the step needs the offset stored in the
  // class being left.
  for (_Class* k = object->rflxClass(); k; part += k->baseOffset, k = k->base) {
    if (!k->msgHandler) continue;
    ErrorCode r = k->msgHandler(msg, part);
    // An error ends the walk at once, and so does a handled message. The class overload differs:
    // it goes on past errors and returns the code of the last handler it called.
    if (r != rflx_ok) return r;
    if (msg->handled) return rflx_ok;
  }
  return rflx_ok;
}

ErrorCode sendMessage(_Class* klass, void* base, Message* msg) {
  RFLX_ASSERT_MSG(klass && base && msg, "klass && mbase && msg");
  if (!_internal::_messageEnabled) return rflx_ok;
  ErrorCode last = rflx_ok;
  unsigned char* part = static_cast<unsigned char*>(base);
  // Starts at the most derived class, so its handler can set handled and keep the message from the
  // bases.
  for (_Class* k = klass; k && !msg->handled; part += k->baseOffset, k = k->base)
    if (k->msgHandler) last = k->msgHandler(msg, part);
  return last;
}

void createMsgPropertyValueChanged(Message* msg, MsgPropertyValueChanged* param, const PropDef* def,
                                   _Class* klass) {
  param->def = def;
  param->klass = klass;
  initMessage(msg, msg_property_value_changed, param, sizeof(*param));
}

void createMsgPropertyPostWrite(Message* msg, MsgPropertyWrite* param, const PropDef* def, _Class* klass,
                                const ValueData* value) {
  *param = MsgPropertyWrite{def, klass, value, 0};
  initMessage(msg, msg_property_post_write, param, sizeof(*param));
}

// Prefer MessageEnableGuard for a temporary change, since it restores the previous state when its
// scope ends.
void messageEnable(bool enable) { _internal::_messageEnabled = enable; }
bool isMessageEnabled() { return _internal::_messageEnabled; }

// ---- iteration -------------------------------------------------------------

ErrorCode forBaseEachPropertyEx(_Class* klass, void* base, ClassSkipFunc skip, PropCallback callback, void* user) {
  if (!klass || !base || !callback) return rflx_failed;
  unsigned char* part = static_cast<unsigned char*>(base);
  bool first = true;
  for (_Class* k = klass; k; part += k->baseOffset, k = k->base, first = false) {
    if (first && !(skip && !skip(k))) continue;
    for (unsigned i = 0; i < k->propCount; ++i) callback(&k->props[i], part, user);
  }
  return rflx_ok;
}

// Visits the most derived class first and then its bases, with records in table order. Names are
// not compared, so a property hidden by a derived class is reported as well.
ErrorCode forBaseEachProperty(_Class* klass, void* base, PropCallback callback, void* user) {
  if (!klass || !base || !callback) return rflx_failed;
  unsigned char* part = static_cast<unsigned char*>(base);
  for (_Class* k = klass; k; part += k->baseOffset, k = k->base)
    for (unsigned i = 0; i < k->propCount; ++i) callback(&k->props[i], part, user);
  return rflx_ok;
}

ErrorCode forObjectEachProperty(RflxObject* object, PropCallback callback, void* user) {
  RFLX_ASSERT(object);
  if (!callback) return rflx_failed;
  return forBaseEachProperty(object->rflxClass(), getObjectStart(object), callback, user);
}

ErrorCode forObjectEachPropertyEx(RflxObject* object, ClassSkipFunc skip, PropCallback callback, void* user) {
  RFLX_ASSERT(object);
  return forBaseEachPropertyEx(object->rflxClass(), getObjectStart(object), skip, callback, user);
}

// ---- defaults --------------------------------------------------------------

ErrorCode setBasePropertiesDefault(void* base, _Class* klass, _Class* target, bool withBases) {
  RFLX_ASSERT_MSG(base && klass, "mbase && klass");
  unsigned char* part = static_cast<unsigned char*>(base);
  if (target) {
    // The target may be a base further up the chain, so its part has to be located inside the
    // object first. A null result means there is no such part, and nothing has been changed.
    part = static_cast<unsigned char*>(dynamicCast(klass, base, target));
    if (!part) return rflx_failed;
  } else {
    target = klass;
  }
  for (_Class* k = target; k; part += k->baseOffset, k = k->base) {
    for (unsigned i = 0; i < k->propCount; ++i) {
      const PropDef* def = &k->props[i];
      // Properties without a default keep their current value.
      if (!def->defaultValue || !def->set) continue;
      // Calls the setter directly, so defaults are applied without property messages. Index 0
      // means that for a fixed array the default goes to the first element. On an error the
      // defaults already written stay in place.
      ErrorCode r = def->set(def, 0, part, def->defaultValue);
      if (r != rflx_ok) return r;
    }
    // Without withBases only the target class itself is handled.
    if (!withBases) break;
  }
  return rflx_ok;
}

ErrorCode setObjectPropertiesDefault(RflxObject* object, _Class* target, bool withBases) {
  RFLX_ASSERT_MSG(object, "object");
  return setBasePropertiesDefault(getObjectStart(object), object->rflxClass(), target, withBases);
}

}  // namespace rflx
