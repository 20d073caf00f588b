#pragma once
// Small text tools shared by the content loaders.
#include <string>
#include <vector>

// Cuts `text` at every character of `delimiters`; non-empty pieces in order.
// Keeps no hidden state, so the loading worker and the main thread may both call it.
void tSplitA(const char* text, const char* delimiters, std::vector<std::string>& out);

// Cuts `text` at every `separator`, keeping empty pieces, so that piece i
// stays the i-th field however many fields before it are empty. An empty or
// null text gives no pieces.
void tSplitKeepingEmpty(const char* text, char separator, std::vector<std::string>& out);

// Case-sensitive match of the whole text: '*' any run, '?' one character or none.
bool MatchWildcard(const char* text, const char* pattern);
