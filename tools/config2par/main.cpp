// config2par <config.xml> <config.par>
// Reads an XML configuration as the engine does and writes the same tree in
// the binary form. Integer properties are stored as floats there, so values
// beyond 2^24 in magnitude may not survive; those are reported.
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "tools/config2par/ParWriter.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

int checkExact(const ConfigTreeNode* n, const std::string& prefix) {
  using namespace ConfigDefine;
  int lossy = 0;
  for (; n; n = n->nextSibling) {
    std::string path = prefix.empty() ? n->name : prefix + "." + n->name;
    for (const ConfigDataNode* p : n->properties) {
      double v;
      switch (p->eType) {
        case eDT_INT: case eDT_LONG: v = p->value.iValue; break;
        case eDT_UINT: case eDT_ULONG: v = p->value.uiValue; break;
        default: continue;
      }
      if ((double)(float)v != v) {
        std::fprintf(stderr, "warning: %s.%s = %.0f is not exact as a float\n", path.c_str(), p->name.c_str(), v);
        ++lossy;
      }
    }
    lossy += checkExact(n->firstChild, path);
  }
  return lossy;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <config.xml> <config.par>\n", argv[0]);
    return 2;
  }
  ConfigFile config;
  if (!config.loadFromXMLFile(argv[1])) {
    std::fprintf(stderr, "error: %s is not a complete XML configuration\n", argv[1]);
    return 1;
  }
  checkExact(config.getRoot(), "");
  std::string bytes = partool::writeTree(config);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
  out.close();
  if (!out) {
    std::fprintf(stderr, "error: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
