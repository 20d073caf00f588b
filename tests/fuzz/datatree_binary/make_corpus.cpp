// datatree_binary_corpus <text files...> <out folder>
// Loads each text-form document and writes its binary form, named after it
// with ".bin", into the folder: the seed corpus of the binary reader.
#include <cstdio>
#include <string>

#include "data_tree/datatree.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <text files...> <out folder>\n", argv[0]);
    return 2;
  }
  std::string out = argv[argc - 1];
  int failed = 0;
  for (int i = 1; i < argc - 1; ++i) {
    dt_datatree_d* d = nullptr;
    dt_create_datatree(&d, nullptr);
    void* bytes = nullptr;
    size_t size = 0;
    if (dt_load_datatree_file(d, argv[i]) != DT_OK || dt_save_datatree_bin(d, &bytes, &size) != DT_OK) {
      std::fprintf(stderr, "%s: not a document\n", argv[i]);
      ++failed;
    } else {
      std::string name = argv[i];
      name = name.substr(name.find_last_of('/') + 1) + ".bin";
      std::FILE* f = std::fopen((out + "/" + name).c_str(), "wb");
      if (!f || std::fwrite(bytes, 1, size, f) != size) ++failed;
      if (f) std::fclose(f);
      dt_free(&bytes);
    }
    dt_unload_datatree(d);
    dt_destroy_datatree(d);
  }
  return failed ? 1 : 0;
}
