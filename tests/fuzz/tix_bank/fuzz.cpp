// Tiled texture bank files: read, then every image's tiles, page runs and
// page names walked.
#include "FuzzSupport.h"
#include "RenderFuzz.h"
#include "GERender/TilingTexture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SharedPtr<TilingTexture::TiTilingTextureBank> bank;
  // Anything but a zero result with a bank behind the pointer ends the run here, so the loop below
  // can rely on the bank.
  if (TilingTexture::Tix_LoadBankFromMemory(data, size, "fuzz/bank.lats", bank) != 0 || !bank.get()) return 0;
  for (std::uint32_t i = 0; i < bank->imageCount; ++i) {
    const TilingTexture::TiTextureInfo* info = bank->images[i];
    // A slot of the image table can be null and is passed over, since the lines below read through
    // the pointer.
    if (!info) continue;
    sbfuzz::touch(info->tiles, sizeof(*info->tiles) * info->tileCount);
    sbfuzz::touch(info->pageRuns, sizeof(*info->pageRuns) * info->pageCount);
    char name[260];
    for (std::uint16_t r = 0; r < info->pageCount; ++r) bank->pageName(info->pageRuns[r].page, name);
  }
  return 0;
}
