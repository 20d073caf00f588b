// The one XML entry: any bytes are either refused or parsed into a document
// that can be walked whole.
#include <tinyxml.h>

#include "FuzzSupport.h"
#include "GEBase/SafeXml.h"

namespace {
int walk(const TiXmlNode* n) {
  int count = 0;
  for (const TiXmlNode* c = n->FirstChild(); c; c = c->NextSibling()) {
    if (const TiXmlElement* e = c->ToElement())
      for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) count += a->Value()[0] != 0;
    count += 1 + walk(c);
  }
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TiXmlDocument doc;
  if (sbxml::LoadBuffer(doc, data, size)) walk(&doc);
  return 0;
}
