// soundlevels: how loud a title's sounds are next to its narration, each
// sound's loudest half second (RMS in dBFS over half a second, a window
// starting every 50 ms) against the narration's.
//   soundlevels TITLE                    every sound file of the title folder
//   soundlevels TITLE RUN.wav JOURNAL    a run's mix (sbrunner --audio-out) with
//                                        its journal (--journal): each sound as
//                                        heard in the mix, and every half second
// Exits 1 when a sound (or a half second of the run) is more than MARGIN dB
// (--margin, default 3) above the narration's loudest half second, or when a
// sound file of the title is too quiet or silent (more than MARGIN dB under
// it; a loop more than 20), 2 on bad arguments or unreadable input.
#include "SoundLevels.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args;
  double margin = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--margin" && i + 1 < argc) margin = std::atof(argv[++i]);
    else args.push_back(a);
  }
  if (args.size() != 1 && args.size() != 3) {
    std::fputs("usage: soundlevels [--margin DB] TITLE [RUN.wav JOURNAL]\n", stderr);
    return 2;
  }
  std::string journal;
  if (args.size() == 3) {
    std::ifstream in(args[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "soundlevels: cannot read %s\n", args[2].c_str());
      return 2;
    }
    journal.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const soundlevels::Report r = args.size() == 1 ? soundlevels::titleReport(args[0], margin)
                                                 : soundlevels::captureReport(args[1], journal, args[0], margin);
  std::fputs(soundlevels::format(r, margin).c_str(), stdout);
  if (!r.error.empty()) return 2;
  return r.over.empty() && r.under.empty() ? 0 : 1;
}
