#include "GeneralLibrary/ConfigSystem/ConfigFile.h"

#include "GEBase/Assert.h"
#include "GEBase/Endian.h"
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/NumberText.h"

#include <tinyxml.h>

#include "GEBase/SafeXml.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using ConfigDefine::ConfigDataNode;

ConfigFile gConfigFile;

namespace {

const char* const kSource = "ConfigSystem/ConfigFile";
const char* const kInherit = "[inherit]";
// Deeper nesting than this is no configuration anyone writes; refusing it keeps
// a damaged file from exhausting the stack.
const int kMaxDepth = 64;
// Redirect chains are checked for cycles only once they get this long.
const int kCheapHops = 8;

// ---- binary form helpers -------------------------------------------------

long bytesLeft(File& file) {
  long here = file.tell();
  long size = file.getFileSize();
  return here < 0 || size < here ? 0 : size - here;
}

bool readBytes(File& file, void* dst, unsigned n) { return n == 0 || file.read(dst, 1, n) == n; }

bool readI32(File& file, std::int32_t& out) {
  unsigned char b[4];
  if (!readBytes(file, b, 4)) return false;
  out = (std::int32_t)loadLE32(b);
  return true;
}

bool readF32(File& file, float& out) {
  std::int32_t bits;
  if (!readI32(file, bits)) return false;
  std::memcpy(&out, &bits, 4);
  return true;
}

// Stored integers are floats; they convert toward zero, saturating at the
// ends of the range as the device's conversion does (NaN reads as 0).
std::int32_t floatToSigned(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return (std::int32_t)f;
}
std::uint32_t floatToUnsigned(float f) {
  if (std::isnan(f) || f <= 0.0f) return 0;
  if (f >= 4294967296.0f) return UINT32_MAX;
  return (std::uint32_t)f;
}

char* copyText(const char* text, std::size_t n) {
  char* s = new char[n + 1];
  if (n) std::memcpy(s, text, n);
  s[n] = '\0';
  return s;
}

bool readBinaryProperty(File& file, ConfigDataNode& p) {
  using namespace ConfigDefine;
  std::int32_t nameLength, type;
  if (!readI32(file, nameLength) || nameLength < 0 || nameLength > ConfigFile::kMaxBinaryNameLength)
    return false;
  p.name.resize((std::size_t)nameLength);
  if (!readBytes(file, &p.name[0], (unsigned)nameLength)) return false;
  if (!readI32(file, type) || type < eDT_BOOL || type > eDT_STRING) return false;

  if (type <= eDT_UCHAR) {
    unsigned char b;
    if (!readBytes(file, &b, 1)) return false;
    p.eType = type;
    if (type == eDT_BOOL) p.value.bValue = b != 0;
    else p.value.ucValue = b;
    return true;
  }
  if (type <= eDT_FLOAT) {
    float f;
    if (!readF32(file, f)) return false;
    p.eType = type;
    switch (type) {
      case eDT_SHORT: p.value.usValue = (std::uint16_t)(std::uint32_t)floatToSigned(f); break;
      case eDT_USHORT: p.value.usValue = (std::uint16_t)floatToUnsigned(f); break;
      case eDT_INT:
      case eDT_LONG: p.value.iValue = floatToSigned(f); break;
      case eDT_UINT:
      case eDT_ULONG: p.value.uiValue = floatToUnsigned(f); break;
      default: p.value.fValue = f; break;
    }
    return true;
  }
  if (type == eDT_STRING) {
    std::int32_t length;
    if (!readI32(file, length) || length < 0 || length > bytesLeft(file)) return false;
    std::string text((std::size_t)length, '\0');
    if (!readBytes(file, &text[0], (unsigned)length)) return false;
    p.eType = type;
    p.value.pcValue = copyText(text.data(), text.size());
    return true;
  }
  int count = floatCount(type);
  float values[16];
  for (int i = 0; i < count; ++i)
    if (!readF32(file, values[i])) return false;
  p.eType = type;
  p.value.pfValue = new float[count];
  std::memcpy(p.value.pfValue, values, sizeof(float) * (std::size_t)count);
  return true;
}

// ---- XML form helpers ----------------------------------------------------

// False for an unknown type or a bool that is neither "true" nor "false".
bool readXmlProperty(TiXmlElement* element, ConfigTreeNode* node) {
  using namespace ConfigDefine;
  int type = typeFromName(element->Attribute("type"));
  if (type == eDT_NONE) return false;
  const char* name = element->Attribute("name");
  const char* value = element->Attribute("value");

  auto* p = new ConfigDataNode;
  p->name = name ? name : "";
  if (type == eDT_BOOL) {
    if (value && std::strcmp(value, "true") == 0) p->value.bValue = true;
    else if (value && std::strcmp(value, "false") == 0) p->value.bValue = false;
    else {
      delete p;
      return false;
    }
  } else if (type <= eDT_ULONG) {
    // Only the low bits the type holds are kept.
    std::uint32_t bits = (std::uint32_t)(std::uint64_t)parseDecimalInteger(value);
    if (type <= eDT_UCHAR) p->value.ucValue = (std::uint8_t)bits;
    else if (type <= eDT_USHORT) p->value.usValue = (std::uint16_t)bits;
    else p->value.uiValue = bits;
  } else if (type == eDT_FLOAT) {
    p->value.fValue = (float)parseDecimalReal(value);
  } else if (type == eDT_STRING) {
    p->value.pcValue = copyText(value ? value : "", value ? std::strlen(value) : 0);
  } else {
    int count = floatCount(type);
    bool matrix = type >= eDT_MATRIX2X2;
    int n = matrix ? (type == eDT_MATRIX2X2 ? 2 : type == eDT_MATRIX3X3 ? 3 : 4) : count;
    p->value.pfValue = new float[count];
    char attr[32];
    for (int i = 0; i < count; ++i) {
      if (matrix) std::snprintf(attr, sizeof(attr), "v%d%d", i / n, i % n);
      else std::snprintf(attr, sizeof(attr), "v%d", i);
      p->value.pfValue[i] = (float)parseDecimalReal(element->Attribute(attr));
    }
  }
  p->eType = type;
  node->properties.push_back(p);
  return true;
}

// Levels above the node: 0 for a top-level node.
int depthOf(const ConfigTreeNode* node) {
  int depth = 0;
  for (const ConfigTreeNode* p = node->parent; p; p = p->parent) ++depth;
  return depth;
}

}  // namespace

// ---- nodes ---------------------------------------------------------------

ConfigDataNode* ConfigTreeNode::findProperty(const char* propertyName) const {
  for (ConfigDataNode* p : properties)
    if (std::strcmp(p->name.c_str(), propertyName) == 0) return p;
  return nullptr;
}

ConfigTreeNode* ConfigTreeNode::findChild(const char* childName) const {
  for (ConfigTreeNode* c = firstChild; c; c = c->nextSibling)
    if (std::strcmp(c->name.c_str(), childName) == 0) return c;
  return nullptr;
}

void ConfigTreeNode::appendChild(ConfigTreeNode* child) {
  child->parent = this;
  child->nextSibling = nullptr;
  if (!firstChild) {
    firstChild = child;
  } else {
    ConfigTreeNode* last = firstChild;
    while (last->nextSibling) last = last->nextSibling;
    last->nextSibling = child;
  }
  ++childCount;
}

// ---- ConfigFile ----------------------------------------------------------

ConfigFile::ConfigFile() : mRoot(nullptr) { mCurrentPath[0] = '\0'; }

ConfigFile::~ConfigFile() { unload(); }

bool ConfigFile::load(const char* fileName) {
  if (mRoot || !fileName) return false;
  std::string base(fileName);
  // Only a "." in the file-name part starts an extension; folders may hold dots.
  std::size_t slash = base.find_last_of('/');
  std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);

  if (loadFromXMLFile((base + ".xml").c_str())) return true;
  if (loadFromBinaryFile((base + ".par").c_str())) return true;
  {
    TraceCategoryGuard all(0xFFFFFFFFu);
    // A fixed line number keeps this message the same across builds.
    trace(kSource, 86, false, false, false, "Error: Invalid config file name, %s\n", base.c_str());
  }
  return false;
}

bool ConfigFile::loadFromXMLFile(const char* fileName) {
  TiXmlDocument doc;
  if (!fileName || !File::isFileExist(fileName)) return false;
  if (!sbxml::LoadFile(doc, fileName)) return false;
  TiXmlElement* top = doc.RootElement();
  if (!top || !top->FirstChildElement()) return false;

  unload();
  ConfigTreeNode* last = nullptr;
  for (TiXmlElement* e = top->FirstChildElement(); e; e = e->NextSiblingElement()) {
    auto* node = new ConfigTreeNode;
    if (!loadItemFromXMLFile(node, e)) {
      // The nodes before a failing one stay; the caller may replace them.
      deleteItem(node);
      return false;
    }
    if (last) last->nextSibling = node;
    else mRoot = node;
    last = node;
  }
  return true;
}

bool ConfigFile::loadItemFromXMLFile(ConfigTreeNode* node, TiXmlElement* element) {
  if (!node || !element) return false;
  const char* name = element->Attribute("name");
  node->name = name ? name : "";
  const char* nodeType = element->Attribute("nodeType");
  if (!nodeType || std::strcmp(nodeType, "childNode") != 0) return false;

  const int depth = depthOf(node);
  for (TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char* kind = e->Attribute("nodeType");
    if (!kind) continue;
    if (std::strcmp(kind, "nodeProperty") == 0) {
      for (TiXmlElement* p = e->FirstChildElement(); p; p = p->NextSiblingElement())
        if (!readXmlProperty(p, node)) return false;
    } else if (std::strcmp(kind, "childNode") == 0) {
      if (depth + 1 >= kMaxDepth) return false;
      auto* child = new ConfigTreeNode;
      node->appendChild(child);
      // A child that fails part-way keeps what it read; only top-level
      // failures end the load.
      loadItemFromXMLFile(child, e);
    }
  }
  return true;
}

bool ConfigFile::loadFromBinaryFile(const char* fileName) {
  File file;
  if (!fileName || !file.open(fileName, "rb")) return false;
  unload();
  mRoot = new ConfigTreeNode;
  if (loadItemFromBinaryFile(mRoot, file)) {
    ConfigTreeNode* last = mRoot;
    for (;;) {
      auto* node = new ConfigTreeNode;
      if (!loadItemFromBinaryFile(node, file)) {
        deleteItem(node);
        break;
      }
      last->nextSibling = node;
      last = node;
    }
  }
  return true;
}

bool ConfigFile::loadItemFromBinaryFile(ConfigTreeNode* node, File& file) {
  if (!node || !file.isOpened()) return false;
  std::int32_t nameLength, childCount, propertyCount;
  if (!readI32(file, nameLength) || nameLength <= 0 || nameLength > bytesLeft(file)) return false;
  node->name.resize((std::size_t)nameLength);
  if (!readBytes(file, &node->name[0], (unsigned)nameLength)) return false;
  if (!readI32(file, childCount) || !readI32(file, propertyCount)) return false;

  for (std::int32_t i = 0; i < propertyCount; ++i) {
    auto* p = new ConfigDataNode;
    if (!readBinaryProperty(file, *p)) {
      delete p;
      return false;
    }
    node->properties.push_back(p);
  }

  if (childCount > 0 && depthOf(node) + 1 >= kMaxDepth) return false;
  for (std::int32_t i = 0; i < childCount; ++i) {
    auto* child = new ConfigTreeNode;
    child->parent = node;
    bool ok = loadItemFromBinaryFile(child, file);
    if (!ok && (file.eof() || file.error() || bytesLeft(file) == 0)) {
      // The file ends here: keep what the child read, read no further.
      if (child->name.empty()) deleteItem(child);
      else node->appendChild(child);
      break;
    }
    // A child's own failure is not passed on.
    node->appendChild(child);
  }
  return true;
}

ConfigDataNode* ConfigFile::resolve(const char* key, ConfigTreeNode** outNode, ConfigTreeNode** lastNode,
                                    bool followInherit) {
  if (lastNode) *lastNode = nullptr;
  if (!key) return nullptr;

  char buffer[kMaxKeyLength + 1];
  std::size_t length;
  if (!std::strchr(key, '.')) {
    int n = std::snprintf(buffer, sizeof(buffer), "%s.%s", mCurrentPath, key);
    length = n < 0 ? sizeof(buffer) : (std::size_t)n;
  } else {
    length = std::strlen(key);
    if (length <= (std::size_t)kMaxKeyLength) std::memcpy(buffer, key, length + 1);
  }
  if (length > (std::size_t)kMaxKeyLength) {
    GE_TRACE(kSource, "Error: config key too long, %.40s...\n", key);
    return nullptr;
  }

  int hops = 0;
  int hopLimit = -1;
  for (;;) {
    char* parts[kMaxKeyLength + 1];
    int count = 0;
    parts[count++] = buffer;
    for (char* c = buffer; *c; ++c) {
      if (*c == '.') {
        *c = '\0';
        parts[count++] = c + 1;
      }
    }
    if (parts[count - 1][0] == '\0') --count;
    if (count < 2) return nullptr;

    ConfigTreeNode* node = mRoot;
    while (node && std::strcmp(node->name.c_str(), parts[0]) != 0) node = node->nextSibling;
    if (outNode) *outNode = node;
    for (int i = 1; node && i < count - 1; ++i) node = node->findChild(parts[i]);
    if (!node) return nullptr;
    if (lastNode) *lastNode = node;

    const char* last = parts[count - 1];
    if (ConfigDataNode* found = node->findProperty(last)) return found;
    if (!followInherit) return nullptr;
    ConfigDataNode* inherit = node->findProperty(kInherit);
    if (!inherit) return nullptr;
    if (inherit->eType != ConfigDefine::eDT_STRING) {
      GE_TRACE(kSource, "Error: %s of %s is not a string\n", kInherit, node->name.c_str());
      return nullptr;
    }

    // Every hop lands on a node; more hops than there are nodes means one was
    // visited twice, and the chain would go round for ever.
    if (++hops > kCheapHops) {
      if (hopLimit < 0) hopLimit = countNodes();
      if (hops > hopLimit) {
        GE_TRACE(kSource, "Error: %s cycle through %s looking up %s\n", kInherit, node->name.c_str(),
                 last);
        return nullptr;
      }
    }
    char next[kMaxKeyLength + 1];
    int n = std::snprintf(next, sizeof(next), "%s.%s", inherit->value.pcValue, last);
    if (n < 0 || n > kMaxKeyLength) return nullptr;
    std::memcpy(buffer, next, (std::size_t)n + 1);
  }
}

int ConfigFile::countNodes() const {
  int count = 0;
  std::vector<const ConfigTreeNode*> pending;
  for (const ConfigTreeNode* n = mRoot; n; n = n->nextSibling) pending.push_back(n);
  while (!pending.empty()) {
    const ConfigTreeNode* n = pending.back();
    pending.pop_back();
    ++count;
    for (const ConfigTreeNode* c = n->firstChild; c; c = c->nextSibling) pending.push_back(c);
  }
  return count;
}

ConfigDataNode* ConfigFile::findPropertyNodeFrom(const char* key, ConfigTreeNode** outNode, bool followInherit) {
  return resolve(key, outNode, nullptr, followInherit);
}

ConfigDataNode* ConfigFile::findPropertyNodeFrom(std::vector<int>* path) {
  if (!path || path->size() < 2) return nullptr;
  ConfigTreeNode* chain = mRoot;
  ConfigTreeNode* reached = nullptr;
  for (std::size_t level = 0; level + 1 < path->size(); ++level) {
    int steps = (*path)[level];
    if (steps < 0) return nullptr;
    ConfigTreeNode* node = chain;
    for (int i = 0; node && i < steps; ++i) node = node->nextSibling;
    if (!node || !node->firstChild) return nullptr;
    reached = node;
    chain = node->firstChild;
  }
  int index = path->back();
  if (index < 0 || (std::size_t)index >= reached->properties.size()) return nullptr;
  return reached->properties[(std::size_t)index];
}

int ConfigFile::getChildCount(const char* key) {
  ConfigTreeNode* reached = nullptr;
  resolve(key, nullptr, &reached, true);
  return reached ? reached->childCount : 0;
}

void* ConfigFile::getProperty(const char* key) {
  ConfigDataNode* p = resolve(key, nullptr, nullptr, true);
  if (!p) return nullptr;
  if (p->eType > ConfigDefine::eDT_FLOAT) return p->value.pfValue;
  return &p->value;
}

std::string ConfigFile::getCurrentPath() const { return mCurrentPath; }

void ConfigFile::setCurrentPath(const char* currentPath) {
  GE_ASSERT_MSG(currentPath != nullptr, "currentPath is null!", kSource, __LINE__);
  std::strncpy(mCurrentPath, currentPath, kMaxPathLength);
  mCurrentPath[kMaxPathLength] = '\0';
}

// ---- typed getters -------------------------------------------------------

namespace {
template <typename T, typename Read>
bool scalar(ConfigDataNode* p, int type, T& out, Read read) {
  if (p && p->eType == type) {
    out = (T)read(p->value);
    return true;
  }
  out = T();
  return false;
}
}  // namespace

#define CONFIG_SCALAR_GETTER(Name, T, code, field)                                      \
  bool ConfigFile::Name(const char* key, T& out) {                                      \
    return scalar(resolve(key, nullptr, nullptr, true), ConfigDefine::code, out,        \
                  [](const ConfigDefine::ConfigValue& v) { return v.field; });          \
  }

CONFIG_SCALAR_GETTER(getProperty_Bool, bool, eDT_BOOL, bValue)
CONFIG_SCALAR_GETTER(getProperty_Char, signed char, eDT_CHAR, cValue)
CONFIG_SCALAR_GETTER(getProperty_UChar, unsigned char, eDT_UCHAR, ucValue)
CONFIG_SCALAR_GETTER(getProperty_Short, short, eDT_SHORT, sValue)
CONFIG_SCALAR_GETTER(getProperty_UShort, unsigned short, eDT_USHORT, usValue)
CONFIG_SCALAR_GETTER(getProperty_Int, int, eDT_INT, iValue)
CONFIG_SCALAR_GETTER(getProperty_UInt, unsigned int, eDT_UINT, uiValue)
CONFIG_SCALAR_GETTER(getProperty_Long, long, eDT_LONG, iValue)
CONFIG_SCALAR_GETTER(getProperty_ULong, unsigned long, eDT_ULONG, uiValue)
CONFIG_SCALAR_GETTER(getProperty_Real, float, eDT_FLOAT, fValue)
#undef CONFIG_SCALAR_GETTER

bool ConfigFile::copyFloats(const char* key, float* out, int count) {
  ConfigDataNode* p = resolve(key, nullptr, nullptr, true);
  // Any float block at least as long serves; scalars and text never do.
  if (p && ConfigDefine::floatCount(p->eType) >= count) {
    std::memcpy(out, p->value.pfValue, sizeof(float) * (std::size_t)count);
    return true;
  }
  for (int i = 0; i < count; ++i) out[i] = 0.0f;
  return false;
}

bool ConfigFile::getProperty_Vec2(const char* key, ConfigDefine::tVector2& out) { return copyFloats(key, out.v, 2); }
bool ConfigFile::getProperty_Vec3(const char* key, ConfigDefine::tVector3& out) { return copyFloats(key, out.v, 3); }
bool ConfigFile::getProperty_Vec4(const char* key, ConfigDefine::tVector4& out) { return copyFloats(key, out.v, 4); }
bool ConfigFile::getProperty_Matrix2X2(const char* key, ConfigDefine::tMatrix2X2& out) { return copyFloats(key, out.m, 4); }
bool ConfigFile::getProperty_Matrix3X3(const char* key, ConfigDefine::tMatrix3X3& out) { return copyFloats(key, out.m, 9); }
bool ConfigFile::getProperty_Matrix4X4(const char* key, ConfigDefine::tMatrix4X4& out) { return copyFloats(key, out.m, 16); }

bool ConfigFile::getProperty_String(const char* key, std::string& out) {
  ConfigDataNode* p = resolve(key, nullptr, nullptr, true);
  if (p && p->eType == ConfigDefine::eDT_STRING) {
    out = p->value.pcValue;
    return true;
  }
  out.clear();
  return false;
}

bool ConfigFile::getProperty_String(const char* key, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return false;
  ConfigDataNode* p = resolve(key, nullptr, nullptr, true);
  if (!p || p->eType != ConfigDefine::eDT_STRING) {
    buffer[0] = '\0';
    return false;
  }
  std::size_t length = std::strlen(p->value.pcValue);
  std::size_t n = length < size ? length : size - 1;
  std::memcpy(buffer, p->value.pcValue, n);
  buffer[n] = '\0';
  if (n < length) {
    GE_TRACE(kSource, "Error: %s holds %zu characters, the buffer %zu\n", key, length, size - 1);
    return false;
  }
  return true;
}

// ---- unloading and editing ----------------------------------------------

void ConfigFile::unload() {
  while (mRoot) release();
}

void ConfigFile::release() {
  if (!mRoot) return;
  ConfigTreeNode* first = mRoot;
  mRoot = first->nextSibling;
  deleteItem(first);
}

bool ConfigFile::remove(ConfigTreeNode* node) {
  GE_ASSERT_MSG(node != nullptr, "__null != node", kSource, __LINE__);
  ConfigTreeNode** link = node->parent ? &node->parent->firstChild : &mRoot;
  while (*link && *link != node) link = &(*link)->nextSibling;
  GE_ASSERT_MSG(*link != nullptr, "__null != node", kSource, __LINE__);
  *link = node->nextSibling;
  if (node->parent) --node->parent->childCount;
  deleteItem(node);
  return true;
}

void ConfigFile::deleteItem(ConfigTreeNode* node) {
  if (!node) return;
  ConfigTreeNode* child = node->firstChild;
  while (child) {
    ConfigTreeNode* next = child->nextSibling;
    deleteItem(child);
    child = next;
  }
  for (ConfigDataNode* p : node->properties) delete p;
  delete node;
}

ConfigTreeNode* ConfigFile::getTheLastChildItem(ConfigTreeNode* node) {
  if (!node || !node->firstChild) return nullptr;
  ConfigTreeNode* last = node->firstChild;
  while (last->nextSibling) last = last->nextSibling;
  return last;
}
