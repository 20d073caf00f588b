// When an event counts towards an achievement, and when it completes it.
#include "UserArchive/ArchiveAchievement.h"

#include "GEBase/Trace.h"
#include "GEBase/tUtils.h"
#include "GeneralLibrary/ConfigSystem/NumberText.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
#include "GeneralLibrary/ScriptManager/LuaSource.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// Type-7 checks made since the book started: every such check is a new key.
unsigned sCaCount = 0;

// A longest range a configuration may name: the lists hold spreads and pages.
constexpr long kMaxRange = 4096;

// Reads a decimal integer as "%d" does (blanks, a sign, digits), in any
// locale; saturates instead of overflowing. Advances p past it.
bool scanInt(const char*& p, int& out) {
  const char* s = p;
  while (std::isspace((unsigned char)*s)) ++s;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  if (!std::isdigit((unsigned char)*s)) return false;
  long long v = 0;
  while (std::isdigit((unsigned char)*s)) {
    // Growth stops once v is above INT_MAX, while the remaining digits are still skipped:
    // "99999999999" stops at 9999999999 and is clamped to 2147483647.
    if (v < (long long)INT_MAX + 1) v = v * 10 + (*s - '0');
    ++s;
  }
  if (negative) v = -v;
  out = (int)std::clamp<long long>(v, INT_MIN, INT_MAX);
  p = s;
  return true;
}
// "%d-%d": the count of numbers read.
int scanIntPair(const std::string& text, int& a, int& b) {
  // "12-3" gives 2 numbers and "12" gives 1. With fewer than 2 read, b keeps the caller's value,
  // so callers preset it or test the count.
  const char* p = text.c_str();
  if (!scanInt(p, a)) return 0;
  if (*p != '-') return 1;
  ++p;
  return scanInt(p, b) ? 2 : 1;
}
int readIntOr(const std::string& text, int fallback) {
  const char* p = text.c_str();
  int v;
  return scanInt(p, v) ? v : fallback;
}
bool contains(const std::list<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }
bool hasParam(const std::map<std::string, std::string>& p, const char* name) { return p.count(name) != 0; }

void lowerAscii(std::string& key) {
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
}

// The type's filter; false when the key does not count. May rewrite the key
// and set the rank the check would reach.
bool passesFilter(const AchievementConfig& config, const AchievementData* data, std::string& key,
                  std::uint32_t& rank) {
  const std::map<std::string, std::string>& P = config.mParams;
  auto param = [&](const char* name) {
    auto it = P.find(name);
    return it == P.end() ? std::string() : it->second;
  };
  switch (config.mType) {
    case 1: {
      // A key is "spread-page", but just the spread decides: with "3-5" configured, "4-2" counts.
      // The key stays whole, so each page of a listed spread is an item of its own.
      int spread = -1, page = -1;
      scanIntPair(key, spread, page);
      std::list<int> spreads = ParseNumbersFromString(param("spread"));
      return !spreads.empty() && contains(spreads, spread);
    }
    case 3: {
      int spread = readIntOr(key, -1);
      bool first = hasParam(P, "story1Spread") && contains(ParseNumbersFromString(param("story1Spread")), spread);
      bool second = hasParam(P, "story2Spread") && contains(ParseNumbersFromString(param("story2Spread")), spread);
      // The key becomes the story's name, so many spreads of one story make a single item. A
      // spread in both lists goes to the second.
      if (second) key = "story2Spread";
      else if (first) key = "story1Spread";
      else return false;
      return true;
    }
    case 6:
    case 14:
      return !hasParam(P, "targetLevel") || readIntOr(key, -1) == readIntOr(param("targetLevel"), -1);
    case 7:
      key += "-" + std::to_string(++sCaCount);
      return true;
    case 10: {
      if (!hasParam(P, "minigame")) return true;
      int game = -1;
      double score = 0.0;
      // The key is "game-score". With rank1 100, rank2 200 and rank3 300, "3-250" for mini-game 3
      // becomes "middle" with rank 1. A missing score stays 0.
      const char* p = key.c_str();
      if (scanInt(p, game) && *p == '-') score = parseDecimalReal(p + 1);
      if (std::to_string(game) != param("minigame")) return false;
      if (score < parseDecimalReal(param("rank1").c_str())) return false;
      key = "low";
      // Each higher rank is tested on its own and skipped when not configured; the last one met
      // wins, and "low" leaves the caller's rank 0.
      if (!param("rank2").empty() && score >= parseDecimalReal(param("rank2").c_str())) {
        key = "middle";
        rank = 1;
      }
      if (!param("rank3").empty() && score >= parseDecimalReal(param("rank3").c_str())) {
        key = "high";
        rank = 2;
      }
      return true;
    }
    case 11:
      return !hasParam(P, "story") || key.substr(0, 1) == param("story");
    case 12: {
      // The key is "first:second"; without a colon the whole key is the first part and the second
      // is empty, which a configured target does not match.
      std::size_t colon = key.find(':');
      std::string first = key.substr(0, colon);
      std::string second = colon == std::string::npos ? std::string() : key.substr(colon + 1);
      if (hasParam(P, "interactable") && param("interactable") != first) return false;
      return param("target").empty() || param("target") == second;
    }
    case 17:
      if (hasParam(P, "minigame") && key != param("minigame")) return false;
      // Numbered by the items so far, so the same event can count again: with two items stored the
      // key is "finish_2". A completed achievement keeps the plain key, and checkAchievement turns
      // it away as its rank stays 0.
      if (data && !data->mCompleted) key = "finish_" + std::to_string(data->mItems.size());
      return true;
    case 19:
      return hasParam(P, "target") && param("target") == key;
    case 100:
      return false;
    default:
      return true;
  }
}

}  // namespace

void SplitStringByFilter(const std::string& text, std::list<std::string>& out, const std::string& filters) {
  std::vector<std::string> pieces;
  tSplitA(text.c_str(), filters.c_str(), pieces);
  out.assign(std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
}

// "1, 3-5" gives 1, 3, 4, 5. Order and duplicates are kept, and pieces that cannot be read are
// left out.
std::list<int> ParseNumbersFromString(const std::string& text) {
  std::list<std::string> pieces;
  SplitStringByFilter(text, pieces, ", ");
  std::list<int> numbers;
  for (const std::string& piece : pieces) {
    int a, b;
    if (piece[0] == '-' || piece.find('-') == std::string::npos) {
      const char* p = piece.c_str();
      if (scanInt(p, a)) numbers.push_back(a);
      continue;
    }
    if (scanIntPair(piece, a, b) != 2 || b < a) continue;
    // The limit keeps a mistyped range from filling memory: "1-5000" is cut to 1 through 4096,
    // which is 4096 numbers.
    if ((long)b - (long)a >= kMaxRange) {
      GE_TRACE("ArchiveAchievement", "Range %s is too long; cut to %ld numbers\n", piece.c_str(), kMaxRange);
      b = (int)((long)a + kMaxRange - 1);
    }
    for (long n = a; n <= b; ++n) numbers.push_back((int)n);
  }
  return numbers;
}

// Turns a text like "(3)(4, 5)" into page lists. With two pages per spread, "1" becomes "3-1 3-2
// ", "2_1" becomes "4-1 4-2 " and "2_2" becomes "5-1 5-2 ": every block is needed, and the parts
// of one block are alternatives. checkSpreadMap reads these names.
bool splitBranchWithPageDetails(const std::string& spreadMap, std::map<std::string, std::string>& params) {
  std::map<std::string, std::string> made;
  const AchievementBookHooks& hooks = achievementBookHooks();
  auto pageList = [&](const std::string& spreadText) {
    int spread = (int)std::clamp<std::int64_t>(parseDecimalInteger(spreadText.c_str()), INT_MIN, INT_MAX);
    int pages = hooks.spreadPageCount ? hooks.spreadPageCount(spread) : 0;
    std::string list;
    for (int i = 1; i <= pages; ++i) list += std::to_string(spread) + "-" + std::to_string(i) + " ";
    return list;
  };
  int block = 1;
  std::size_t pos = 0;
  const char* error = nullptr;
  while (pos < spreadMap.size()) {
    std::size_t open = spreadMap.find('(', pos);
    if (open == std::string::npos) {
      if (made.empty()) error = "Can't find left '(' char.";
      break;
    }
    std::size_t close = spreadMap.find(')', open + 1);
    if (close == std::string::npos) {
      error = "Miss match ().\n";
      break;
    }
    std::list<std::string> pieces;
    SplitStringByFilter(spreadMap.substr(open + 1, close - open - 1), pieces, ", ");
    // A group without pieces takes no number, so the block numbers have no gap; checkSpreadMap
    // stops at the first missing one.
    if (pieces.size() == 1) {
      made[std::to_string(block++)] = pageList(pieces.front());
    } else if (!pieces.empty()) {
      int j = 1;
      for (const std::string& piece : pieces) made[std::to_string(block) + "_" + std::to_string(j++)] = pageList(piece);
      ++block;
    }
    pos = close + 1;
  }
  if (error) {
    std::printf("Invalid branch string. %s\n", error);
    return false;
  }
  params.insert(made.begin(), made.end());  // entries already there stay
  return true;
}

bool ArchiveAchievement::checkSpreadMap(AchievementConfig& config, const std::string& key) {
  std::map<std::string, std::string>& P = config.mParams;
  auto init = P.find("init");
  // Expansion runs once, for a configuration whose "init" is present and not "true"; without
  // "init" the numbered entries must already be there.
  if (init != P.end() && init->second != "true") {
    splitBranchWithPageDetails(P["spread_map"], P);
    P["init"] = "true";  // expanding again would change nothing
  }
  AchievementData* d = getAchievementData(config.mId);
  if (!d || d->mCompleted) return false;
  // Each page is stored once and kept although the map is not finished, since the path is gathered
  // over many calls.
  if (std::find(d->mItems.begin(), d->mItems.end(), key) == d->mItems.end()) d->mItems.push_back(key);

  auto allCounted = [&](const std::string& entry) {
    std::list<std::string> pieces;
    SplitStringByFilter(entry, pieces, ", ");
    for (const std::string& piece : pieces)
      if (std::find(d->mItems.begin(), d->mItems.end(), piece) == d->mItems.end()) return false;
    return true;
  };
  // Walks the blocks from 1 until a number has no entry; getting that far means each block before
  // it was finished. With "1", "2_1" and "2_2" the pages of 1 and of either alternative are
  // enough.
  for (int b = 1;; ++b) {
    std::string name = std::to_string(b);
    bool single = P.count(name) != 0, alternatives = P.count(name + "_1") != 0;
    if (!single && !alternatives) {
      // A map that gave no block at all is a configuration error, not a path
      // already read: such an achievement never completes.
      if (b == 1) {
        GE_TRACE("ArchiveAchievement", "Achievement %d: its spread map has no block\n", config.mId);
        return false;
      }
      d->mCompleted = true;
      return true;
    }
    bool finished = false;
    if (!alternatives) {
      finished = allCounted(P[name]);
    } else {
      for (int j = 1; !finished; ++j) {
        auto alt = P.find(name + "_" + std::to_string(j));
        if (alt == P.end()) break;
        finished = allCounted(alt->second);
      }
    }
    if (!finished) {
      std::printf("[Archievement][TUVI] Block %d isn't finished.\n", b);
      return false;
    }
  }
}

bool ArchiveAchievement::checkAchievement(int id, std::string key) {
  AchievementConfig* config = getAchievementConfig(id);
  if (!config) return false;
  if (config->mType == 18) return checkSpreadMap(*config, key);
  AchievementData* d = getAchievementData(id);
  std::uint32_t rank = 0;
  if (!passesFilter(*config, d, key, rank)) return false;
  // A completed achievement is open again just for a higher rank: after "low" at rank 0, "middle"
  // at rank 1 passes and a second "low" does not.
  if (!d || (d->mCompleted && !(rank > d->mRank))) return false;
  lowerAscii(key);
  if (std::find(d->mItems.begin(), d->mItems.end(), key) != d->mItems.end()) return false;
  if (!key.empty()) d->mItems.push_back(key);  // an empty key counts every time
  ++d->mCompleteCount;
  // A higher rank completes at once, whatever the goal: with mGoal 3 and mRank 0, a first "high"
  // at rank 2 is enough.
  if (d->mCompleteCount >= d->mGoal || rank > d->mRank) {
    d->mRank = rank;
    d->mCompleted = true;
    d->mNotified = false;
    d->mUnlocked = false;
    return true;
  }
  return false;
}

// ---- scripted achievements -------------------------------------------------

bool ArchiveAchievement::checkGeneralAchievement(int id, const char* typeNames, ...) {
  va_list args;
  va_start(args, typeNames);
  bool ran = checkGeneralAchievementVA(id, typeNames, args);
  va_end(args);
  return ran;
}

// True says that a run was attempted, not that it succeeded: a load error, a missing main or a
// raised error also gives true. The script's "main" gets the id and then the listed arguments.
bool ArchiveAchievement::checkGeneralAchievementVA(int id, const char* typeNames, va_list args) {
  AchievementConfig* config = getAchievementConfig(id);
  AchievementData* d = getAchievementData(id);
  if (!config || config->mScript.empty() || config->mType < 100 || !d || d->mCompleted) return false;
  lua_State* L = crim::_internal::_current_lua_context();
  if (!L) return false;

  // The thread has a stack of its own, so what the run leaves behind does not disturb L's.
  lua_State* T = lua_newthread(L);
  int anchor = luaL_ref(L, LUA_REGISTRYINDEX);  // keeps the thread alive while it runs
  lua_pushcfunction(T, lua_tinker::on_error);
  int handler = lua_gettop(T);
  if (luasource::loadBuffer(T, config->mScript.data(), config->mScript.size(), "achievement") == 0 &&
      scriptbox::resume(T, 0) == 0) {
    lua_settop(T, handler);  // the chunk's results, if any
    lua_tinker::get_global(T, "main");
    if (!lua_isfunction(T, -1)) {
      GE_TRACE("ArchiveAchievement", "ArchiveAchievement::checkGeneralAchievement function not found!");
    } else {
      lua_pushinteger(T, id);
      // Starts at 1 for the id: "int, bool" with 5 and 1 calls main(id, 5, true) with a count of
      // 3.
      int count = 1;
      bool valid = true;
      std::list<std::string> words;
      SplitStringByFilter(typeNames ? typeNames : "", words, ",.;");
      for (const std::string& word : words) {
        // The word's first letter names the type ("int", " i" and "I" alike).
        auto letter = std::find_if(word.begin(), word.end(), [](char c) { return std::isalpha((unsigned char)c); });
        switch (letter == word.end() ? 0 : std::tolower((unsigned char)*letter)) {
          // Variadic arguments arrive promoted, bool as int and float as double, so they must be
          // read as those types.
          case 'b': lua_pushboolean(T, va_arg(args, int) != 0); break;
          case 'f': lua_pushnumber(T, va_arg(args, double)); break;
          case 'i': lua_pushinteger(T, va_arg(args, int)); break;
          case 's': {
            const char* text = va_arg(args, const char*);
            lua_pushstring(T, text ? text : "");
            break;
          }
          // The size of an unknown argument cannot be told, so the rest cannot be read and main is
          // not called.
          default: valid = false; break;
        }
        if (!valid) break;
        ++count;
      }
      if (!valid) {
        GE_TRACE("ArchiveAchievement", "Invalid typename list! [%s]", typeNames);
      } else if (scriptbox::pcall(T, count, 0, handler) != 0) {
        lua_pop(T, 1);  // reported by the handler
      }
    }
  }
  // Without this the registry would hold the thread for good.
  luaL_unref(L, LUA_REGISTRYINDEX, anchor);
  return true;
}
