// The data tree's query language: the input is a command, compiled and run
// on a document shaped like the title's stroke data (arrays of objects with
// numbers, strings and nested arrays), then run a second time on the result.
#include <string>

#include "FuzzSupport.h"
#include "data_tree/datatree.h"

namespace {

const char kDocument[] =
    "{name: letter, lines: [{radii: [12, 10.5], segments: [{x: [0.5, 1.5], y: [2, 3.25]},"
    "{x: [40, 41.75], y: [-1, 0]}], kind: curve},"
    "{radii: [8], segments: [{x: [100, 0.125], y: [300, 70000]}], kind: line},"
    "{radii: [], segments: [], kind: \"\", flag: true, n: null}], count: 3}";

dt_datatree_d* gDoc = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  dt_create_datatree(&gDoc, nullptr);
  dt_load_datatree_string(gDoc, kDocument);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  dt_command_d* c = nullptr;
  if (dt_create_command(&c) != DTQ_OK) return 0;
  // The command text is passed as an argument, never as the format.
  dt_parse_command(c, nullptr, "%s", text.c_str());
  dt_value_d* out = nullptr;
  int status = dt_query(dt_root_value(gDoc), c, &out);
  if ((status == DTQ_REFERENCE || status == DTQ_NEW_VALUE) && out) {
    dt_value_d* again = nullptr;
    if (dt_query(out, c, &again) == DTQ_NEW_VALUE && again) dt_destroy_value(DT_NO_DATATREE, again);
  }
  if (status == DTQ_NEW_VALUE && out) dt_destroy_value(DT_NO_DATATREE, out);
  dt_destroy_command(c);
  return 0;
}
