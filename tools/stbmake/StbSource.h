#pragma once
// The readable source of a story-text table, compiled into the ".stb" form.
//
// UTF-8 text, one setting per line. Blank lines and lines starting with '#'
// are skipped. "leading = <integer>" (before the first entry) sets the
// table's leading word, 0 when absent. Each entry starts with its key in
// square brackets and holds any of these settings, each at most once:
//
//   [1_1_A1_Story]
//   text       = The cat sat.|It ran away.   '|' or a tab: line break after the word before
//   times      = 0.4;0.8;1.1;2.0;2.3;2.6     narration second of each word (separators skipped)
//   attributes = ;VD:True;;VPW:ranaway        per word: "VD:True" picture dictionary, "VPW:key" pronunciation
//   geometry   = X:10, Y:20, Width:300, Height:60
//   extra      = ;;note                       per word: a free text carried with the word
//
// A value is the rest of the line after '=', without the blanks around it;
// in double quotes it is taken exactly, with \" \\ and \t (a tab) escaped.
// The words, times, flags and pronunciations are made by the engine's own
// entry builder, so the table holds what the title would make of the text.
#include <string>
#include <utility>
#include <vector>

#include "DataBase/StoryText.h"

namespace stbsource {

struct Table {
  int leading = 0;
  std::vector<std::pair<std::string, StoryText>> entries;
};

// False with a message naming the line for a source it cannot read.
bool parse(const std::string& source, Table& out, std::string& error);

// Source text to ".stb" bytes.
bool compile(const std::string& source, std::vector<unsigned char>& out, std::string& error);

}  // namespace stbsource
