#pragma once
// Property records of reflected classes: where a member lies, its type, and
// the accessors that read, write, address and operate on it; lookup by name,
// positions, reads and writes with property messages, iteration, defaults.
#include "GEBase/Rflx/RflxClass.h"
#include "GEBase/Rflx/RflxEnum.h"
#include "GEBase/Rflx/RflxValueData.h"

#include <cstdarg>
#include <cstdint>

namespace rflx {

enum PropKind : unsigned {
  pk_value = 0,
  pk_fixed_array = 2,
  pk_vector = 3,
  pk_sequence = 4,
  pk_map = 5,
};

enum : std::uint16_t {
  pf_pointer = 0x1,
  pf_via_pointer = 0x4,
  pf_enum = 0x40,
  pf_custom = 0x100,
  pf_reflected = 0x200,
};

// Container operations. Trailing arguments: indices and sizes as unsigned,
// values as const ValueData*, outputs as pointers.
enum PropOp : int {
  po_size = 1,             // unsigned* out
  po_empty = 2,            // bool* out
  po_clear = 3,
  po_resize = 4,           // unsigned size
  po_reserve = 5,          // unsigned capacity
  po_pop_back = 7,
  po_push_back = 8,        // const ValueData* value
  po_reserved10 = 10,
  po_reserved11 = 11,
  po_insert = 12,          // sequence: value, unsigned index; map: key, value, bool* inserted
  po_element_ref = 13,     // sequence: unsigned index, void** out; map: key, void** out
  po_get_element = 14,     // sequence: unsigned index, ValueData* out; map: index, value out, key out
  po_set_element = 15,     // unsigned index, const ValueData* value
  po_erase = 16,           // sequence: unsigned index; map: const ValueData* key
};

using PropGetFunc = ErrorCode (*)(const PropDef* def, unsigned index, void* part, ValueData* out);
using PropGetRefFunc = void* (*)(const PropDef* def, unsigned index, void* part);
using PropSetFunc = ErrorCode (*)(const PropDef* def, unsigned index, void* part, const ValueData* in);
using PropGetPropDefsFunc = const PropDef* (*)(_Class** klass, unsigned* count, RflxObject* object);
// `args` holds the trailing arguments of the operate call.
using PropOpFunc = ErrorCode (*)(const PropDef* def, void* part, PropOp code, std::va_list* args);

struct PropDef {
  std::uint32_t reserved0;
  unsigned id;
  unsigned offset;  // inside the part of the declaring class
  const char* name;
  std::uint32_t reserved1;
  const char* group;
  std::uint32_t reserved2;
  unsigned kind;
  ValueDataType valueType;
  ValueDataType itemType;
  std::uint16_t valueFlags;
  std::uint16_t itemFlags;
  const CustomDataHandler* valueHandler;
  const CustomDataHandler* itemHandler;
  const EnumInfo* valueEnum;
  const EnumInfo* itemEnum;
  const ValueData* defaultValue;
  PropGetFunc get;
  PropGetRefFunc get_ref;
  PropSetFunc set;
  PropGetPropDefsFunc getPropDefs;
  PropOpFunc op;
  std::uint32_t reserved3;
};

struct PropPos {
  _Class* klass;    // class whose records hold the property
  unsigned id;
  size_t offset;    // from the start the search began with to klass's part
  unsigned index;
};

// Messages sent around property reads and writes.
enum : unsigned {
  msg_property_value_changed = 1,
  msg_property_pre_read = 2,
  msg_property_post_read = 3,
  msg_property_pre_write = 4,
  msg_property_post_write = 5,
};
enum : unsigned {
  mf_skip = 1,    // handled pre-write: skip the write, report success
  mf_refuse = 2,  // handled pre-read or pre-write: refuse
};

struct Message {
  unsigned size;
  unsigned id;
  bool handled;
  unsigned paramSize;
  void* params;
};
struct MsgPropertyRead {
  const PropDef* def;
  _Class* klass;
  unsigned flags;
};
struct MsgPropertyWrite {
  const PropDef* def;
  _Class* klass;
  const ValueData* value;
  unsigned flags;
};
struct MsgPropertyValueChanged {
  const PropDef* def;
  _Class* klass;
};

// Lookup.
const PropDef* getClassPropDef(_Class* klass, unsigned* count);
const PropDef* getClassPropertyDefById(_Class* klass, unsigned id);
const PropDef* getClassPropertyDefByPosition(const PropPos* pos);
const PropDef* getClassProperty(_Class* klass, const char* name);
int getClassPropertyId(_Class* klass, const char* name);
const PropPos* getClassPropertyPosition(_Class* klass, const char* name, _Class* owner = nullptr,
                                        bool searchBases = true);
const PropPos* getObjectPropertyPosition(const RflxObject* object, const char* name, _Class* owner = nullptr,
                                         bool searchBases = true);
const PropDef* getObjectPropertyDef(const RflxObject* object, const char* name, PropPos* out = nullptr,
                                    _Class* owner = nullptr, bool searchBases = true);

// Reading and writing.
ErrorCode getBaseProperty(const void* base, const PropPos* pos, ValueData* value, unsigned index = 0);
ErrorCode setBaseProperty(void* base, const PropPos* pos, const ValueData* value, unsigned index = 0);
ErrorCode getObjectProperty(const RflxObject* object, const PropPos* pos, ValueData* value, unsigned index = 0);
ErrorCode setObjectProperty(RflxObject* object, const PropPos* pos, const ValueData* value, unsigned index = 0);
ErrorCode getBasePropertyByName(_Class* klass, const void* base, ValueData* value, const char* name,
                                unsigned index = 0, _Class* owner = nullptr, bool searchBases = true);
ErrorCode setBasePropertyByName(_Class* klass, void* base, const ValueData* value, const char* name,
                                unsigned index = 0, _Class* owner = nullptr, bool searchBases = true);
ErrorCode getObjectPropertyByName(const RflxObject* object, ValueData* value, const char* name,
                                  unsigned index = 0, _Class* owner = nullptr, bool searchBases = true);
ErrorCode setObjectPropertyByName(RflxObject* object, const ValueData* value, const char* name,
                                  unsigned index = 0, _Class* owner = nullptr, bool searchBases = true);
ErrorCode setBasePropertyByNameFromString(_Class* klass, const void* base, const char* name, const char* text,
                                          unsigned index = 0, _Class* owner = nullptr, bool searchBases = true);
ErrorCode setObjectPropertyByNameFromString(RflxObject* object, const char* name, const char* text,
                                            unsigned index = 0, _Class* owner = nullptr, bool searchBases = true);

// References.
ErrorCode getObjectPropertyRef(const RflxObject* object, const PropPos* pos, void** ref);
ErrorCode getBasePropertyRef(_Class* klass, const void* base, const PropPos* pos, void** ref);
ErrorCode getBasePropertyRefByName(_Class* klass, const void* base, void** ref, const char* name,
                                   _Class* owner = nullptr, bool searchBases = true);
ErrorCode getObjectPropertyRefByName(RflxObject* object, void** ref, const char* name, _Class* owner = nullptr,
                                     bool searchBases = true);

// Container operations.
ErrorCode operateObjectProperty(RflxObject* object, const PropPos* pos, PropOp code, ...);
ErrorCode operateObjectPropertyByName(RflxObject* object, const char* name, PropOp code, ...);
ErrorCode operateFunctionWrapper(PropOpFunc function, const PropDef* def, void* part, PropOp code, ...);

// Messages.
ErrorCode sendMessage(RflxObject* object, Message* msg);
ErrorCode sendMessage(_Class* klass, void* base, Message* msg);
void createMsgPropertyValueChanged(Message* msg, MsgPropertyValueChanged* param, const PropDef* def,
                                   _Class* klass);
void createMsgPropertyPostWrite(Message* msg, MsgPropertyWrite* param, const PropDef* def, _Class* klass,
                                const ValueData* value);
void messageEnable(bool enable);
bool isMessageEnabled();
class MessageEnableGuard {
public:
  explicit MessageEnableGuard(bool enable) : mSaved(isMessageEnabled()) { messageEnable(enable); }
  ~MessageEnableGuard() { messageEnable(mSaved); }
  MessageEnableGuard(const MessageEnableGuard&) = delete;
  MessageEnableGuard& operator=(const MessageEnableGuard&) = delete;

private:
  bool mSaved;
};

// Iteration: the callback gets the record, the part of its declaring class
// and the user pointer.
using PropCallback = void (*)(const PropDef* def, void* part, void* user);
using ClassSkipFunc = bool (*)(_Class* klass);
ErrorCode forObjectEachProperty(RflxObject* object, PropCallback callback, void* user);
ErrorCode forBaseEachProperty(_Class* klass, void* base, PropCallback callback, void* user);
ErrorCode forObjectEachPropertyEx(RflxObject* object, ClassSkipFunc skip, PropCallback callback, void* user);
ErrorCode forBaseEachPropertyEx(_Class* klass, void* base, ClassSkipFunc skip, PropCallback callback, void* user);

// Defaults.
ErrorCode setObjectPropertiesDefault(RflxObject* object, _Class* target = nullptr, bool withBases = true);
ErrorCode setBasePropertiesDefault(void* base, _Class* klass, _Class* target = nullptr, bool withBases = true);

namespace _internal {
extern bool _messageEnabled;
}  // namespace _internal

}  // namespace rflx

#include "GEBase/Rflx/RflxPropertyAccess.h"
