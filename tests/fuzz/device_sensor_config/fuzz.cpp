// The device sensor's three configuration texts ("Root.ShakeLevels",
// "Root.AccTiltLevels", "Root.TiltValueRange"), one per line of the input,
// read as a sensor reads them; the table they give is then asked for the
// band of a few raw values.
#include "Vireo/DeviceSensor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string lines[3];
  std::size_t at = 0;
  for (int i = 0; i < 3 && at <= input.size(); ++i) {
    std::size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    lines[i] = input.substr(at, end - at);
    at = end + 1;
  }
  float levels[3] = {1.0f, 4.0f, 7.0f};
  Vireo::ReadShakeLevels(lines[0].c_str(), levels);
  const int n = Vireo::ReadTiltLevels(lines[1].c_str());
  int range[4];
  Vireo::ReadTiltRange(lines[2].c_str(), range);
  std::vector<int> table;
  Vireo::BuildTiltTable(n, range, table);
  if (table.size() != (std::size_t)(2 * (n + 1))) __builtin_trap();
  for (int v : {INT32_MIN, -18, -5, 0, 4, 11, 19, INT32_MAX, range[0], range[3]}) {
    const int band = Vireo::TiltBand(table, n, v);
    if (band < -n || band > n) __builtin_trap();
  }
  return 0;
}
