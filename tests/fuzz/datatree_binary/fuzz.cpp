// The data tree's binary form, through both loaders; a loaded document saves
// and reloads to an equal tree.
#include <cstdlib>

#include "FuzzSupport.h"
#include "data_tree/datatree.h"

namespace {
void ignore(dt_sad_handler_t*) {}
void ignoreValue(uint32_t, const void*, dt_sad_handler_t*) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dt_datatree_d* d = nullptr;
  if (dt_create_datatree(&d, nullptr) != DT_OK) return 0;
  if (dt_load_datatree_bin(d, data, size) == DT_OK && dt_root_value(d)) {
    void* saved = nullptr;
    size_t savedSize = 0;
    if (dt_save_datatree_bin(d, &saved, &savedSize) == DT_OK && saved) {
      dt_datatree_d* again = nullptr;
      if (dt_create_datatree(&again, nullptr) == DT_OK) {
        if (dt_load_datatree_bin(again, saved, savedSize) != DT_OK ||
            dt_value_compare(dt_root_value(d), dt_root_value(again), 1) != 0)
          std::abort();  // the writer's bytes must read back as the same tree
        dt_unload_datatree(again);
        dt_destroy_datatree(again);
      }
      dt_free(&saved);
    }
  }
  dt_unload_datatree(d);
  dt_sad_handler_t h{ignoreValue, ignore, ignore, ignore, ignore};
  dt_load_datatree_bin_sad(d, &h, data, size);
  dt_unload_datatree(d);
  dt_destroy_datatree(d);
  return 0;
}
