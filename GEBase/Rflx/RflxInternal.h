#pragma once
// Records behind the opaque handles of the reflection library (library
// sources only).
#include "GEBase/Rflx/RflxProperty.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace rflx {

namespace _internal {
struct _PropGroup {
  std::string name;
  std::vector<const PropDef*> props;  // declaration order
};
// A registration queued during static initialisation, with its handle slot.
struct _ClassInfo : ClassInfo {
  _Class** slot;
  bool expectsBase;      // the base name may still be an empty buffer
  const char* baseText;  // the base as written in the source, may be null
};
}  // namespace _internal

struct _Class {
  std::uint32_t flags = 0;
  std::int32_t objectOffset = 0;  // offset of the RflxObject part in an instance
  std::int32_t baseOffset = 0;
  std::string name;
  std::string baseName;
  MsgHandlerFunc msgHandler = nullptr;
  CreateFunc create = nullptr;
  DestroyFunc destroy = nullptr;
  HookFunc onRegistered = nullptr;
  HookFunc onUnregistered = nullptr;
  _Class* base = nullptr;
  const CustomDataHandler* dataHandler = nullptr;
  std::vector<_Class*> children;          // registration order
  std::map<_Class*, size_t> ancestors;    // ancestor -> offset of its part
  std::map<std::string, _internal::_PropGroup> groups;
  PropDef* props = nullptr;               // owned copy
  std::vector<const PropDef*> sortedProps;  // by name (strcmp)
  std::uint32_t propCount = 0;
  std::uint32_t instanceCount = 0;
  bool detached = false;
  bool startupRegistered = false;
  _Context* ownerContext = nullptr;

  ~_Class() { delete[] props; }
};

struct _Context {
  std::map<std::string, _Class*> classes;
  std::map<std::string, EnumInfo*> enums;
  bool initialized = false;
  int phase = 0;
  std::list<_internal::_ClassInfo> pending;

  static _Context* instance;
  _Context();
  ~_Context();
};

namespace _internal {
// The byte `offset` bytes into an object part, writable: reads and writes go
// through the same property accessors.
inline unsigned char* at(const void* p, size_t offset) {
  return const_cast<unsigned char*>(static_cast<const unsigned char*>(p)) + offset;
}

using _RflxClass = ::rflx::_Class;
using Context = ::rflx::_Context;
_Context& _getContext();
}  // namespace _internal

}  // namespace rflx
