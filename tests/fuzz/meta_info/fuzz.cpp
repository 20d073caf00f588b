// The host's title metadata file ("MetaInfo.txt" in the title folder); what
// it yields is read back as the title reads it, as UTF-8 text.
#include "FuzzSupport.h"
#include "deviceplatform/MetaInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sbfuzz::writeFile(data, size, Qrm::CMetaInfo::FileName());
  Qrm::CMetaInfo meta(".");
  std::size_t n = meta.GetPartNumber().length() + meta.GetPackageVersion().length();
  n += meta.GetTag("Locale").length() + meta.GetTag("Series").length();
  (void)n;
  (void)meta.IsValid();
  return 0;
}
