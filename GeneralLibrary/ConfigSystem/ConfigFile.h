#pragma once
// The configuration tree: one typed settings store, loaded once at start-up
// from "<name>.xml" or its binary form "<name>.par" and read by dotted keys
// ("Root.StartSpread"). A key without a "." is relative to the current path.
// A node holding a string property "[inherit]" passes the lookups of the
// properties it lacks on to the node that string names.
#include "GeneralLibrary/ConfigSystem/ConfigDefine.h"

#include <cstddef>
#include <string>
#include <vector>

class TiXmlElement;

class ConfigTreeNode {
public:
  ConfigTreeNode() = default;
  ConfigTreeNode(const ConfigTreeNode&) = delete;
  ConfigTreeNode& operator=(const ConfigTreeNode&) = delete;

  std::string name;
  std::vector<ConfigDefine::ConfigDataNode*> properties;  // file order
  ConfigTreeNode* parent = nullptr;                       // null at the top level
  ConfigTreeNode* firstChild = nullptr;
  ConfigTreeNode* lastChild = nullptr;  // kept by appendChild and ConfigFile::remove
  ConfigTreeNode* nextSibling = nullptr;
  int childCount = 0;

  // First property of that name, null when there is none.
  ConfigDefine::ConfigDataNode* findProperty(const char* propertyName) const;
  // First child of that name, null when there is none.
  ConfigTreeNode* findChild(const char* childName) const;
  void appendChild(ConfigTreeNode* child);
};

class ConfigFile {
public:
  static constexpr int kMaxKeyLength = 254;
  static constexpr int kMaxPathLength = 255;
  static constexpr int kMaxBinaryNameLength = 254;

  ConfigFile();
  ~ConfigFile();
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // Loading. load() refuses while a tree is loaded; it drops everything from
  // the last "." of `fileName` on and tries ".xml", then ".par".
  bool load(const char* fileName);
  bool loadFromXMLFile(const char* fileName);
  bool loadFromBinaryFile(const char* fileName);
  bool loadItemFromXMLFile(ConfigTreeNode* node, TiXmlElement* element);
  struct BinaryInput;
  bool loadItemFromBinaryFile(ConfigTreeNode* node, BinaryInput& in);
  // Empty when the last load read its form whole; otherwise the file and
  // what is wrong with it ("Data/Book/config.par: at byte 96, ..."), also
  // when the nodes read before the damage were kept.
  const std::string& damage() const { return mDamage; }

  // Lookup.
  ConfigDefine::ConfigDataNode* findPropertyNodeFrom(const char* key, ConfigTreeNode** outNode,
                                                     bool followInherit);
  ConfigDefine::ConfigDataNode* findPropertyNodeFrom(std::vector<int>* path);
  // Children of the node the key's inner components reach (after any
  // "[inherit]" redirect); 0 when it does not resolve.
  int getChildCount(const char* key);
  // The value block (codes 11..17) or the value word itself (codes 1..10).
  void* getProperty(const char* key);
  std::string getCurrentPath() const;
  void setCurrentPath(const char* currentPath);

  // Scalar getters: true only for a property of exactly their type; otherwise
  // the output is zero or false.
  bool getProperty_Bool(const char* key, bool& out);
  bool getProperty_Char(const char* key, signed char& out);
  bool getProperty_UChar(const char* key, unsigned char& out);
  bool getProperty_Short(const char* key, short& out);
  bool getProperty_UShort(const char* key, unsigned short& out);
  bool getProperty_Int(const char* key, int& out);
  bool getProperty_UInt(const char* key, unsigned int& out);
  bool getProperty_Long(const char* key, long& out);
  bool getProperty_ULong(const char* key, unsigned long& out);
  bool getProperty_Real(const char* key, float& out);

  // Block getters: a float block of their own type or a larger one serves
  // (its first floats are copied). Anything else clears the output.
  bool getProperty_Vec2(const char* key, ConfigDefine::tVector2& out);
  bool getProperty_Vec3(const char* key, ConfigDefine::tVector3& out);
  bool getProperty_Vec4(const char* key, ConfigDefine::tVector4& out);
  bool getProperty_Matrix2X2(const char* key, ConfigDefine::tMatrix2X2& out);
  bool getProperty_Matrix3X3(const char* key, ConfigDefine::tMatrix3X3& out);
  bool getProperty_Matrix4X4(const char* key, ConfigDefine::tMatrix4X4& out);
  // Text of a "string" property. The buffer form writes at most `size` bytes,
  // terminator included; text that does not fit is cut, and false returned.
  bool getProperty_String(const char* key, std::string& out);
  bool getProperty_String(const char* key, char* buffer, std::size_t size);

  // Unloading and editing.
  void unload();
  void release();
  bool remove(ConfigTreeNode* node);
  void deleteItem(ConfigTreeNode* node);
  ConfigTreeNode* getTheLastChildItem(ConfigTreeNode* node);

  ConfigTreeNode* getRoot() const { return mRoot; }

private:
  // Resolves a key; `lastNode` receives the node whose properties were
  // searched last (after redirects), or null when an inner node is missing.
  ConfigDefine::ConfigDataNode* resolve(const char* key, ConfigTreeNode** outNode,
                                        ConfigTreeNode** lastNode, bool followInherit);
  bool copyFloats(const char* key, float* out, int count);
  int countNodes() const;

  ConfigTreeNode* mRoot = nullptr;
  std::string mDamage;
  char mCurrentPath[kMaxPathLength + 1];
};

extern ConfigFile gConfigFile;
