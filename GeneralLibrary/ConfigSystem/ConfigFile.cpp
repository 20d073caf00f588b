/*
 * Loads a tree of named nodes with typed properties from an XML file or, failing that, a binary
 * ".par" file, and answers dotted-key lookups on it. Both loaders replace the current tree and
 * chain its top-level nodes as siblings starting at mRoot. The typed getters all go through
 * resolve, which walks the key from the top level and follows "[inherit]" properties to other
 * nodes. Nodes own their children and properties, so a pointer handed out is good only until its
 * node is removed or the tree unloaded.
 */
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"

#include "GEBase/Assert.h"
#include "GEBase/Endian.h"
#include "GEBase/File.h"
#include "GERender/ByteReader.h"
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

}  // namespace

// The whole ".par" file in memory, read through a bounded cursor. A read that
// asks for more than is left takes nothing, leaves the cursor at the end and
// marks the input as run out, as a short read of the file itself would.
struct ConfigFile::BinaryInput {
  // The reader works on the caller's bytes, so the vector must stay alive and unchanged while this
  // is in use.
  explicit BinaryInput(const std::vector<unsigned char>& bytes) : reader(bytes.data(), bytes.size()) {}
  ByteReader reader;
  bool ranOut = false;
  std::string damage;  // the first thing found wrong, with where

  // Notes what is wrong here (the first such note stays); false.
  bool fail(const std::string& what) {
    // The innermost reader notes its failure before its callers do, so keeping the first note
    // keeps the cause and drops a follow-up such as a lacking child.
    if (damage.empty()) damage = "at byte " + std::to_string(reader.position()) + ", " + what;
    return false;
  }

  long left() const { return (long)reader.remaining(); }
  bool read(void* dst, unsigned n) {
    if (reader.bytes(dst, n)) return true;
    reader.skip(reader.remaining());
    ranOut = true;
    return false;
  }
  bool readI32(std::int32_t& out) {
    unsigned char b[4];
    if (!read(b, 4)) return false;
    out = (std::int32_t)loadLE32(b);
    return true;
  }
  bool readF32(float& out) {
    // The four bytes are read as a little-endian integer and then copied bit for bit into the
    // float; no numeric conversion takes place.
    std::int32_t bits;
    if (!readI32(bits)) return false;
    std::memcpy(&out, &bits, 4);
    return true;
  }
};

namespace {

using BinaryInput = ConfigFile::BinaryInput;

// Stored integers are floats; they convert toward zero, saturating at the
// ends of the range as the device's conversion does (NaN reads as 0).
std::int32_t floatToSigned(float f) {
  // The limits are tested before the cast because converting an out-of-range float to an integer
  // is undefined in C++. 2147483648.0f is exactly 2^31, the first value too large; -1.9 passes
  // both tests and gives -1.
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return (std::int32_t)f;
}
std::uint32_t floatToUnsigned(float f) {
  // Negative values read as 0 instead of wrapping, and 3.7 gives 3.
  if (std::isnan(f) || f <= 0.0f) return 0;
  if (f >= 4294967296.0f) return UINT32_MAX;
  return (std::uint32_t)f;
}

// Allocated with new[] to match the delete[] in ConfigDataNode's destructor; the caller owns the
// result. The text needs no terminator, and with n of 0 it is not read at all.
char* copyText(const char* text, std::size_t n) {
  char* s = new char[n + 1];
  if (n) std::memcpy(s, text, n);
  s[n] = '\0';
  return s;
}

// Reads name length, name, type code and value, in that order. On failure the type code stays
// eDT_NONE, so the caller can delete the record without a stray block being freed.
bool readBinaryProperty(BinaryInput& in, ConfigDataNode& p) {
  using namespace ConfigDefine;
  std::int32_t nameLength, type;
  const char* const cut = "the file ends inside a property";
  if (!in.readI32(nameLength)) return in.fail(cut);
  // Checked before the resize, so a damaged length cannot ask for a huge buffer. Zero is accepted
  // here, unlike in a node, where a zero length ends the chain.
  if (nameLength < 0 || nameLength > ConfigFile::kMaxBinaryNameLength)
    return in.fail("a property name length of " + std::to_string(nameLength));
  p.name.resize((std::size_t)nameLength);
  if (!in.read(&p.name[0], (unsigned)nameLength) || !in.readI32(type)) return in.fail(cut);
  if (type < eDT_BOOL || type > eDT_STRING) return in.fail("property \"" + p.name + "\" has type code " + std::to_string(type));

  // Codes 1 to 3 are stored in one byte; the codes from short to float each take a four-byte
  // float.
  if (type <= eDT_UCHAR) {
    unsigned char b;
    if (!in.read(&b, 1)) return in.fail(cut);
    p.eType = type;
    if (type == eDT_BOOL) p.value.bValue = b != 0;
    else p.value.ucValue = b;
    return true;
  }
  if (type <= eDT_FLOAT) {
    float f;
    if (!in.readF32(f)) return in.fail(cut);
    p.eType = type;
    switch (type) {
      // A short keeps the low 16 bits of the signed result: -1.0 becomes 0xFFFF, which sValue
      // reads as -1, and 70000.0 becomes 4464. An unsigned short goes through the other
      // conversion, so there -1.0 gives 0.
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
    if (!in.readI32(length)) return in.fail(cut);
    // The length is held against the bytes left before anything is allocated or copied.
    if (length < 0 || length > in.left())
      return in.fail("property \"" + p.name + "\" has a text length of " + std::to_string(length));
    p.eType = type;
    p.value.pcValue = copyText((const char*)in.reader.here(), (std::size_t)length);
    in.reader.skip((std::size_t)length);
    return true;
  }
  int count = floatCount(type);
  // Sixteen floats fit the largest block, a 4X4 matrix. They are gathered here first, so a file
  // that ends midway leaves the record without a block.
  float values[16];
  for (int i = 0; i < count; ++i)
    if (!in.readF32(values[i])) return in.fail(cut);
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

  // The record keeps eDT_NONE until its value is complete, so deleting it on a bad bool frees no
  // block.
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
    // Signed and unsigned types share the storage, so "-1" in a char is stored as 0xFF and read
    // back as -1. Larger numbers wrap: 300 in an unsigned char becomes 44.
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
    // The side length of a matrix; a vector has no use for it.
    int n = matrix ? (type == eDT_MATRIX2X2 ? 2 : type == eDT_MATRIX3X3 ? 3 : 4) : count;
    p->value.pfValue = new float[count];
    char attr[32];
    for (int i = 0; i < count; ++i) {
      // Matrix attributes are named by row and column: in a 3X3 matrix, i = 5 asks for "v12". A
      // vector's are simply "v0", "v1" and so on.
      if (matrix) std::snprintf(attr, sizeof(attr), "v%d%d", i / n, i % n);
      else std::snprintf(attr, sizeof(attr), "v%d", i);
      p->value.pfValue[i] = (float)parseDecimalReal(element->Attribute(attr));
    }
  }
  p->eType = type;
  // Appended in file order. Names are not checked for duplicates; findProperty returns the first
  // match.
  node->properties.push_back(p);
  return true;
}

// Levels above the node: 0 for a top-level node.
int depthOf(const ConfigTreeNode* node) {
  // Counts along the parent links, so a child's parent must be set before its own content is read,
  // as both loaders do.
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

// Looks at direct children only; resolve calls it once for each middle part of a key.
ConfigTreeNode* ConfigTreeNode::findChild(const char* childName) const {
  for (ConfigTreeNode* c = firstChild; c; c = c->nextSibling)
    if (std::strcmp(c->name.c_str(), childName) == 0) return c;
  return nullptr;
}

// The child must not be in another chain, since its parent and nextSibling are overwritten. From
// here on it is freed together with this node.
void ConfigTreeNode::appendChild(ConfigTreeNode* child) {
  child->parent = this;
  child->nextSibling = nullptr;
  if (lastChild) lastChild->nextSibling = child;
  else firstChild = child;
  lastChild = child;
  ++childCount;
}

// ---- ConfigFile ----------------------------------------------------------

ConfigFile::ConfigFile() : mRoot(nullptr) { mCurrentPath[0] = '\0'; }

ConfigFile::~ConfigFile() { unload(); }

bool ConfigFile::load(const char* fileName) {
  // A loaded tree is never replaced through this call; it has to be unloaded first. The two form
  // loaders, called directly, do replace it.
  if (mRoot || !fileName) return false;
  std::string base(fileName);
  // Everything from the last "." on goes, also when that "." is in a folder's
  // name: "Data/My.App/config" is read as "Data/My.xml" or "Data/My.par".
  std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);

  mDamage.clear();
  if (loadFromXMLFile((base + ".xml").c_str())) return true;
  // A damaged XML form is passed over for a binary form read whole.
  std::string xmlDamage;
  // The binary loader clears mDamage, so the XML report is set aside and put back if there is no
  // readable binary file either.
  xmlDamage.swap(mDamage);
  if (loadFromBinaryFile((base + ".par").c_str())) return true;
  mDamage.swap(xmlDamage);
  {
    TraceCategoryGuard all(0xFFFFFFFFu);
    // A fixed line number keeps this message the same across builds.
    trace(kSource, 86, false, false, false, "Error: Invalid config file name, %s\n", base.c_str());
  }
  return false;
}

bool ConfigFile::loadFromXMLFile(const char* fileName) {
  TiXmlDocument doc;
  mDamage.clear();
  if (!fileName) return false;
  std::string error;
  bool missing = false;
  if (!sbxml::LoadFile(doc, fileName, &error, &missing)) {
    // A missing file leaves mDamage empty, which tells it apart from one that is there but does
    // not parse.
    if (!missing) mDamage = std::string(fileName) + ": " + error;
    return false;
  }
  TiXmlElement* top = doc.RootElement();
  if (!top || !top->FirstChildElement()) {
    mDamage = std::string(fileName) + ": it holds no node";
    return false;
  }

  // The old tree goes only now, so a file that is missing, does not parse or holds no node leaves
  // it untouched.
  unload();
  ConfigTreeNode* last = nullptr;
  for (TiXmlElement* e = top->FirstChildElement(); e; e = e->NextSiblingElement()) {
    auto* node = new ConfigTreeNode;
    if (!loadItemFromXMLFile(node, e)) {
      // The nodes before a failing one stay; the caller may replace them.
      mDamage = std::string(fileName) + ": node \"" + node->name + "\" does not read whole";
      deleteItem(node);
      return false;
    }
    // Top-level nodes have no parent: mRoot is the first of a sibling list, not a node above them.
    if (last) last->nextSibling = node;
    else mRoot = node;
    last = node;
  }
  return true;
}

bool ConfigFile::loadItemFromXMLFile(ConfigTreeNode* node, TiXmlElement* element) {
  if (!node || !element) return false;
  const char* name = element->Attribute("name");
  // Set before any check can fail, so the caller's damage note can name the node.
  node->name = name ? name : "";
  const char* nodeType = element->Attribute("nodeType");
  if (!nodeType || std::strcmp(nodeType, "childNode") != 0) return false;

  const int depth = depthOf(node);
  for (TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char* kind = e->Attribute("nodeType");
    // Elements without a nodeType, or with one that is neither of the two below, are skipped
    // without an error.
    if (!kind) continue;
    if (std::strcmp(kind, "nodeProperty") == 0) {
      // The "nodeProperty" element is a wrapper; each element inside it is one property, and one
      // bad property fails the whole node.
      for (TiXmlElement* p = e->FirstChildElement(); p; p = p->NextSiblingElement())
        if (!readXmlProperty(p, node)) return false;
    } else if (std::strcmp(kind, "childNode") == 0) {
      // Depths 0 to 63 are accepted. A node at depth 63 that has a child fails here, which its own
      // parent ignores.
      if (depth + 1 >= kMaxDepth) return false;
      auto* child = new ConfigTreeNode;
      // Linked before it is read, so depthOf counts correctly inside the recursive call and the
      // tree owns the child even if the read fails.
      node->appendChild(child);
      // A child that fails part-way keeps what it read; only top-level
      // failures end the load.
      loadItemFromXMLFile(child, e);
    }
  }
  return true;
}

bool ConfigFile::loadFromBinaryFile(const char* fileName) {
  // One read of the whole file; the records are parsed from memory.
  std::vector<unsigned char> bytes;
  mDamage.clear();
  if (!fileName || !readFileBytes(fileName, bytes)) return false;
  BinaryInput in(bytes);
  unload();
  // This node stays even if nothing can be read into it, so after any readable file mRoot is set,
  // possibly to a node without a name.
  mRoot = new ConfigTreeNode;
  if (bytes.empty()) in.fail("the file is empty");
  if (loadItemFromBinaryFile(mRoot, in)) {
    ConfigTreeNode* last = mRoot;
    for (;;) {
      auto* node = new ConfigTreeNode;
      // False stands both for the regular end of the chain and for damage; in.damage tells them
      // apart below.
      if (!loadItemFromBinaryFile(node, in)) {
        deleteItem(node);
        break;
      }
      last->nextSibling = node;
      last = node;
    }
  } else {
    in.fail("the file holds no node");
  }
  if (!in.damage.empty()) {
    mDamage = std::string(fileName) + ": " + in.damage;
    TraceCategoryGuard all(0xFFFFFFFFu);
    trace(kSource, __LINE__, false, false, false, "Error: config %s is damaged: %s; the nodes before it are kept\n",
          fileName, in.damage.c_str());
  }
  // True for any file that could be read, damaged or not; mDamage holds the difference.
  return true;
}

// A record is name length, name, child count, property count, then the properties and after them
// the children, each child a record of the same form. All integers here are plain 32-bit values,
// unlike property numbers, which are stored as floats.
bool ConfigFile::loadItemFromBinaryFile(ConfigTreeNode* node, BinaryInput& in) {
  if (!node) return false;
  std::int32_t nameLength, childCount, propertyCount;
  // The end of the file or a zero name length ends a chain of records.
  if (in.left() == 0) return false;
  if (!in.readI32(nameLength)) return in.fail("the file ends inside a node");
  if (nameLength == 0) return false;
  if (nameLength < 0 || nameLength > in.left()) return in.fail("a node name length of " + std::to_string(nameLength));
  node->name.assign((const char*)in.reader.here(), (std::size_t)nameLength);
  in.reader.skip((std::size_t)nameLength);
  if (!in.readI32(childCount) || !in.readI32(propertyCount)) return in.fail("the file ends inside a node");
  // Only noted: the loop for a negative count runs zero times, and the node is kept with what the
  // other count brings.
  if (childCount < 0 || propertyCount < 0)
    in.fail("node \"" + node->name + "\" has a negative count");

  for (std::int32_t i = 0; i < propertyCount; ++i) {
    auto* p = new ConfigDataNode;
    if (!readBinaryProperty(in, *p)) {
      delete p;
      // The properties read so far stay on the node, for the caller to keep or drop with it.
      return false;
    }
    node->properties.push_back(p);
  }

  if (childCount > 0 && depthOf(node) + 1 >= kMaxDepth) return in.fail("nodes nested too deep");
  for (std::int32_t i = 0; i < childCount; ++i) {
    auto* child = new ConfigTreeNode;
    // Set ahead of appendChild so that depthOf works during the read; the child enters the sibling
    // chain only once it has read whole.
    child->parent = node;
    if (loadItemFromBinaryFile(child, in)) {
      node->appendChild(child);
      continue;
    }
    // A child that failed to read is dropped with whatever it read; the
    // parent keeps its other children. At the end of the file, stop.
    in.fail("node \"" + node->name + "\" lacks its child " + std::to_string(i + 1) + " of " +
            std::to_string(childCount));
    deleteItem(child);
    // Without this stop, a huge child count in a damaged file would create and drop one node for
    // each child that is not there.
    if (in.ranOut || in.left() == 0) break;
  }
  return true;
}

// Finds the property a key names, or null. outNode receives the top-level node of the latest hop,
// lastNode the node in which the property was last looked for. lastNode stays set when the
// property itself is missing, and getChildCount relies on that.
ConfigDataNode* ConfigFile::resolve(const char* key, ConfigTreeNode** outNode, ConfigTreeNode** lastNode,
                                    bool followInherit) {
  if (lastNode) *lastNode = nullptr;
  if (!key) return nullptr;

  char buffer[kMaxKeyLength + 1];
  std::size_t length;
  // A key without a dot is taken relative to the current path: with path "Menu.Main", "Title"
  // becomes "Menu.Main.Title". The key is copied in either case, because splitting it writes into
  // the buffer.
  if (!std::strchr(key, '.')) {
    int n = std::snprintf(buffer, sizeof(buffer), "%s.%s", mCurrentPath, key);
    // A formatting error is turned into a length that the check below rejects.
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
    // A key of kMaxKeyLength characters, all of them dots, would give kMaxKeyLength + 1 parts, so
    // the array cannot overflow.
    char* parts[kMaxKeyLength + 1];
    int count = 0;
    parts[count++] = buffer;
    for (char* c = buffer; *c; ++c) {
      if (*c == '.') {
        *c = '\0';
        parts[count++] = c + 1;
      }
    }
    // A trailing dot is dropped, so "A.B." reads as "A.B". At least a node and a property name
    // must remain.
    if (parts[count - 1][0] == '\0') --count;
    if (count < 2) return nullptr;

    ConfigTreeNode* node = mRoot;
    while (node && std::strcmp(node->name.c_str(), parts[0]) != 0) node = node->nextSibling;
    if (outNode) *outNode = node;
    // Only the middle parts are children: in "A.B.C", A is a top-level node, B its child and C the
    // property. A missing node ends the lookup, since inheritance applies to properties alone.
    for (int i = 1; node && i < count - 1; ++i) node = node->findChild(parts[i]);
    if (!node) return nullptr;
    if (lastNode) *lastNode = node;

    const char* last = parts[count - 1];
    // A node's own property wins over an inherited one.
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
      // The node count is taken once, at the ninth hop. In a tree of 20 nodes hop 21 is refused;
      // in one of 3 nodes a loop is caught at hop 9.
      if (hopLimit < 0) hopLimit = countNodes();
      if (hops > hopLimit) {
        GE_TRACE(kSource, "Error: %s cycle through %s looking up %s\n", kInherit, node->name.c_str(),
                 last);
        return nullptr;
      }
    }
    // Built in a second buffer because last still points into the first. An "[inherit]" of
    // "Base.Button" with last "Color" gives "Base.Button.Color", and the search starts again from
    // the top level, without regard to the current path.
    char next[kMaxKeyLength + 1];
    int n = std::snprintf(next, sizeof(next), "%s.%s", inherit->value.pcValue, last);
    if (n < 0 || n > kMaxKeyLength) return nullptr;
    std::memcpy(buffer, next, (std::size_t)n + 1);
  }
}

// Counts nodes of all levels with a list of pending ones instead of recursion.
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

// Finds a property by position: each number but the last picks a node among its siblings, the last
// a property. {1, 0, 2} means the second top-level node, its first child and that child's third
// property, provided each node on the way has children.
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

// The last part of the key is not a node: "A.B.x" counts the children of B. If x is missing and B
// inherits, the count comes from the last node the chain reached.
int ConfigFile::getChildCount(const char* key) {
  ConfigTreeNode* reached = nullptr;
  resolve(key, nullptr, &reached, true);
  return reached ? reached->childCount : 0;
}

void* ConfigFile::getProperty(const char* key) {
  ConfigDataNode* p = resolve(key, nullptr, nullptr, true);
  if (!p) return nullptr;
  // Vectors, matrices and strings hand out their block, the string through pfValue because the
  // union members share storage. Scalars hand out the address of the union itself. The caller must
  // know the type, and the memory stays the tree's.
  if (p->eType > ConfigDefine::eDT_FLOAT) return p->value.pfValue;
  return &p->value;
}

std::string ConfigFile::getCurrentPath() const { return mCurrentPath; }

void ConfigFile::setCurrentPath(const char* currentPath) {
  GE_ASSERT_MSG(currentPath != nullptr, "currentPath is null!", kSource, __LINE__);
  // strncpy writes no terminator when the path fills the whole length, hence the next line. A
  // longer path is cut, and no check is made that the node exists.
  std::strncpy(mCurrentPath, currentPath, kMaxPathLength);
  mCurrentPath[kMaxPathLength] = '\0';
}

// ---- typed getters -------------------------------------------------------

namespace {
template <typename T, typename Read>
bool scalar(ConfigDataNode* p, int type, T& out, Read read) {
  // The type must match exactly: asking for an int where an unsigned int is stored fails and
  // yields zero.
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

// The long getters read the 32-bit fields, because that is where both loaders store those types.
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
    // A longer block gives its first floats in storage order, so a 3X3 matrix taken from a 4X4 one
    // gets the first nine in a row, not its upper left corner.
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
  // One byte is kept for the terminator. With a buffer of 8, seven characters fit; ten are cut to
  // seven, and the call returns false although the buffer holds the cut text.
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

// Frees the first top-level node with its subtree. The head moves on first, so mRoot never points
// at a freed node; unload repeats this until the list is empty.
void ConfigFile::release() {
  if (!mRoot) return;
  ConfigTreeNode* first = mRoot;
  mRoot = first->nextSibling;
  deleteItem(first);
}

bool ConfigFile::remove(ConfigTreeNode* node) {
  GE_ASSERT_MSG(node != nullptr, "__null != node", kSource, __LINE__);
  // link is the address of whichever pointer leads to the node, so one assignment unlinks a first
  // node and a later one alike.
  ConfigTreeNode** link = node->parent ? &node->parent->firstChild : &mRoot;
  ConfigTreeNode* previous = nullptr;
  while (*link && *link != node) {
    previous = *link;
    link = &(*link)->nextSibling;
  }
  GE_ASSERT_MSG(*link != nullptr, "__null != node", kSource, __LINE__);
  *link = node->nextSibling;
  if (node->parent) {
    // previous is null when the node was the only child, which leaves the parent with both ends of
    // its chain null.
    if (node->parent->lastChild == node) node->parent->lastChild = previous;
    --node->parent->childCount;
  }
  deleteItem(node);
  return true;
}

// Frees the node with its children and properties but does not unlink it; the caller must already
// have taken it out of its chain.
void ConfigFile::deleteItem(ConfigTreeNode* node) {
  if (!node) return;
  ConfigTreeNode* child = node->firstChild;
  while (child) {
    // Read before the child is freed, since the link lives inside the child.
    ConfigTreeNode* next = child->nextSibling;
    deleteItem(child);
    child = next;
  }
  for (ConfigDataNode* p : node->properties) delete p;
  delete node;
}

// Null both for a null node and for one without children.
ConfigTreeNode* ConfigFile::getTheLastChildItem(ConfigTreeNode* node) {
  return node ? node->lastChild : nullptr;
}
