// The data tree's text form: parsed into a document and through the
// event-driven reader; a parsed document saves and reloads to an equal tree.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "data_tree/datatree.h"

namespace {
void ignore(dt_sad_handler_t*) {}
void ignoreValue(uint32_t, const void*, dt_sad_handler_t*) {}

void freeText(char*& text) {
  void* p = text;
  if (p) dt_free(&p);
  text = nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // terminated copy
  dt_datatree_d* d = nullptr;
  if (dt_create_datatree(&d, nullptr) != DT_OK) return 0;
  if (dt_load_datatree_string(d, text.c_str()) == DT_OK && dt_root_value(d)) {
    char* saved = nullptr;
    if (dt_save_datatree_string(d, &saved, 0) == DT_OK && saved) {
      dt_datatree_d* again = nullptr;
      if (dt_create_datatree(&again, nullptr) == DT_OK) {
        if (dt_load_datatree_string(again, saved) != DT_OK ||
            dt_value_compare(dt_root_value(d), dt_root_value(again), 0) != 0)
          std::abort();  // the writer's text must read back as the same tree
        dt_unload_datatree(again);
        dt_destroy_datatree(again);
      }
    }
    freeText(saved);
  }
  // The same text loaded into a document arena (the pools on) gives the same
  // status and the same tree, what a failed load keeps included.
  dt_set_pooling(1);
  dt_datatree_d* pooled = nullptr;
  if (dt_create_datatree(&pooled, nullptr) == DT_OK) {
    const int status = dt_load_datatree_string(pooled, text.c_str());
    const bool plainOk = dt_load_datatree_string(d, text.c_str()) == DT_OK;
    if ((status == DT_OK) != plainOk || dt_value_compare(dt_root_value(d), dt_root_value(pooled), 1) != 0)
      std::abort();
    dt_unload_datatree(pooled);
    dt_destroy_datatree(pooled);
  }
  dt_set_allocator(nullptr, nullptr, nullptr);  // the build's default again
  dt_unload_datatree(d);
  dt_sad_handler_t h{ignoreValue, ignore, ignore, ignore, ignore};
  dt_load_datatree_string_sad(d, &h, text.c_str());
  dt_unload_datatree(d);
  dt_destroy_datatree(d);
  return 0;
}
