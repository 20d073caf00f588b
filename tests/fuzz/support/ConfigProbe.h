#pragma once
// Looks a loaded configuration up the ways the engine does: every property of
// every node by its dotted key through each typed getter, child counts, and
// relative keys under a current path.
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"

#include <string>

namespace sbfuzz {

inline void probeNode(ConfigFile& config, const ConfigTreeNode* node, const std::string& prefix, int& budget) {
  for (; node && budget > 0; node = node->nextSibling) {
    std::string path = prefix.empty() ? node->name : prefix + "." + node->name;
    config.getChildCount(path.c_str());
    for (const ConfigDefine::ConfigDataNode* p : node->properties) {
      if (--budget <= 0) return;
      std::string key = path + "." + p->name;
      const char* k = key.c_str();
      bool b;
      signed char c;
      unsigned char uc;
      short s;
      unsigned short us;
      int i;
      unsigned u;
      long l;
      unsigned long ul;
      float f;
      ConfigDefine::tMatrix4X4 m;
      std::string text;
      char small[8];
      config.getProperty_Bool(k, b);
      config.getProperty_Char(k, c);
      config.getProperty_UChar(k, uc);
      config.getProperty_Short(k, s);
      config.getProperty_UShort(k, us);
      config.getProperty_Int(k, i);
      config.getProperty_UInt(k, u);
      config.getProperty_Long(k, l);
      config.getProperty_ULong(k, ul);
      config.getProperty_Real(k, f);
      config.getProperty_Matrix4X4(k, m);
      config.getProperty_String(k, text);
      config.getProperty_String(k, small, sizeof small);
      config.getProperty(k);
    }
    probeNode(config, node->firstChild, path, budget);
  }
}

inline void probeConfig(ConfigFile& config) {
  int budget = 2000;  // lookups per input, so a wide tree stays quick
  probeNode(config, config.getRoot(), std::string(), budget);
  if (config.getRoot()) {
    config.setCurrentPath(config.getRoot()->name.c_str());
    bool b;
    config.getProperty_Bool("ShowFPS", b);
  }
}

}  // namespace sbfuzz
