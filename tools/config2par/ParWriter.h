#pragma once
// Writer of the binary configuration form (".par"). The engine only reads it;
// this writer serves the converter tool and the tests, which also build
// damaged files byte by byte with it.
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace partool {

struct Bytes {
  std::string out;
  Bytes& i32(std::int32_t v) {
    for (int i = 0; i < 4; ++i) out += (char)(((std::uint32_t)v >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& f32(float f) {
    std::int32_t bits;
    std::memcpy(&bits, &f, 4);
    return i32(bits);
  }
  Bytes& u8(unsigned char b) {
    out += (char)b;
    return *this;
  }
  Bytes& raw(const std::string& s) {
    out += s;
    return *this;
  }
  Bytes& text(const std::string& s) { return i32((std::int32_t)s.size()).raw(s); }
  // Node header: name, child count, property count.
  Bytes& node(const std::string& name, int children, int properties) {
    return text(name).i32(children).i32(properties);
  }
  Bytes& property(const std::string& name, int type) { return text(name).i32(type); }
};

inline void writeProperty(Bytes& b, const ConfigDefine::ConfigDataNode& p) {
  using namespace ConfigDefine;
  b.property(p.name, p.eType);
  switch (p.eType) {
    case eDT_BOOL: b.u8(p.value.bValue ? 1 : 0); break;
    case eDT_CHAR:
    case eDT_UCHAR: b.u8(p.value.ucValue); break;
    case eDT_SHORT: b.f32((float)p.value.sValue); break;
    case eDT_USHORT: b.f32((float)p.value.usValue); break;
    case eDT_INT:
    case eDT_LONG: b.f32((float)p.value.iValue); break;
    case eDT_UINT:
    case eDT_ULONG: b.f32((float)p.value.uiValue); break;
    case eDT_FLOAT: b.f32(p.value.fValue); break;
    case eDT_STRING: b.text(p.value.pcValue); break;
    default:
      for (int i = 0; i < floatCount(p.eType); ++i) b.f32(p.value.pfValue[i]);
  }
}

inline void writeNode(Bytes& b, const ConfigTreeNode& n) {
  int children = 0;
  for (const ConfigTreeNode* c = n.firstChild; c; c = c->nextSibling) ++children;
  b.node(n.name, children, (int)n.properties.size());
  for (const auto* p : n.properties) writeProperty(b, *p);
  for (const ConfigTreeNode* c = n.firstChild; c; c = c->nextSibling) writeNode(b, *c);
}

// The whole top-level chain of a loaded tree.
inline std::string writeTree(const ConfigFile& config) {
  Bytes b;
  for (const ConfigTreeNode* n = config.getRoot(); n; n = n->nextSibling) writeNode(b, *n);
  return b.out;
}

}  // namespace partool
