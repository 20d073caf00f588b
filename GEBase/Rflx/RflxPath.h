#pragma once
// Property paths: members several steps deep, steps separated by "." with an
// optional element index in brackets ("mShapes[2].mOwner.mName"), and the
// owning holder of a resolved position.
#include "GEBase/Rflx/RflxProperty.h"

namespace rflx {

struct PropPosEx : PropPos {
  void* object;  // start of the object holding klass's part; null past a null pointer
};

// The result lives in one static that the next call overwrites.
const PropPosEx* getClassPropertyPositionEx(_Class* klass, const void* object, const char* path);
const PropDef* getClassPropertyEx(_Class* klass, const char* path);

ErrorCode getBasePropertyByNameEx(_Class* klass, const void* base, ValueData* value, const char* path,
                                  unsigned index = 0);
ErrorCode setBasePropertyByNameEx(_Class* klass, void* base, const ValueData* value, const char* path,
                                  unsigned index = 0);
ErrorCode getObjectPropertyByNameEx(const RflxObject* object, ValueData* value, const char* path,
                                    unsigned index = 0);
ErrorCode setObjectPropertyByNameEx(RflxObject* object, const ValueData* value, const char* path,
                                    unsigned index = 0);
ErrorCode operateObjectPropertyEx(const PropPosEx* pos, PropOp code, ...);
ErrorCode operateObjectPropertyByNameEx(RflxObject* object, const char* path, PropOp code, ...);

class PropHandle {
public:
  PropHandle() = default;
  explicit PropHandle(const PropPos* pos);
  explicit PropHandle(const PropPosEx* pos);
  PropHandle(const PropHandle& other);
  PropHandle& operator=(const PropHandle& other);
  ~PropHandle() { clear(); }

  void clear();
  const PropPosEx* get() const { return mPos; }
  bool empty() const { return mPos == nullptr; }

private:
  PropPosEx* mPos = nullptr;
};

}  // namespace rflx
