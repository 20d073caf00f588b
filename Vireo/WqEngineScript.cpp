// The book engine in Lua: the class "WqEngine" with its methods, the global
// "VroInstance" that holds the engine, and the global badge functions.
//
// Arguments convert as the binder does (numbers truncated toward zero, a
// non-number gives 0, any non-boolean gives its number other than 0), with
// one exception: a text argument must be a string or a number. nil or any
// other value there is a script error, so no engine operation ever sees a
// null text, except the three that take nil as "nothing": PlayMusic and
// PlayAmbient do nothing and CheckBadge checks with an empty text.
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
#include "GeneralLibrary/ScriptManager/ScriptLedger.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "Vireo/EngineArchive.h"
#include "Vireo/WqEngine.h"

#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Vireo {

namespace {

const char* const kTraceFile = "Vireo/WqEngine";
const char* const kClassName = "WqEngine";
const char* const kInstanceName = "VroInstance";

template <typename T>
T arg(lua_State* L, int index, bool nilText) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, const char*>) {
    if (lua_isstring(L, index)) return lua_tostring(L, index);
    if (!(nilText && lua_isnoneornil(L, index)))
      luaL_error(L, "a text is expected at argument %d, got %s", index, luaL_typename(L, index));
    return nullptr;
  } else if constexpr (std::is_enum_v<U>) {
    return static_cast<U>(lua_tinker::read<int>(L, index));
  } else {
    return lua_tinker::read<U>(L, index);
  }
}

template <typename R>
int result(lua_State* L, R value) {
  if constexpr (std::is_enum_v<R>) lua_pushnumber(L, (lua_Number) static_cast<int>(value));
  else lua_tinker::push(L, value);
  return 1;
}

// Reads every argument first (a bad one raises before the engine is called),
// then calls.
template <typename R, typename... A, typename F, std::size_t... I>
int callWith(lua_State* L, int first, bool nilText, F&& fn, std::index_sequence<I...>) {
  (void)nilText;  // unread by operations without arguments
  std::tuple<std::remove_cv_t<std::remove_reference_t<A>>...> args{
      arg<std::remove_cv_t<std::remove_reference_t<A>>>(L, first + (int)I, nilText)...};
  if constexpr (std::is_void_v<R>) {
    std::apply(fn, args);
    return 0;
  } else {
    return result<R>(L, std::apply(fn, args));
  }
}

// Bind<operation, nil text allowed, result dropped>: a method of the engine
// (object first, arguments from the second on) or a global function
// (arguments from the first on).
template <auto F, bool NilText, bool NoResult, typename R, typename... A>
int callMethod(lua_State* L, std::tuple<A...>*) {
  WqEngine* self = lua_tinker::self_<WqEngine>(L);
  using Out = std::conditional_t<NoResult, void, R>;
  return callWith<Out, A...>(L, 2, NilText, [self](auto... a) -> Out { return (Out)(self->*F)(a...); },
                             std::index_sequence_for<A...>{});
}

template <auto F, bool NilText = false, bool NoResult = false, typename S = decltype(F)>
struct Bind {
  static int call(lua_State* L) {
    using Traits = lua_tinker::member_traits<S>;
    return callMethod<F, NilText, NoResult, typename Traits::result>(L, static_cast<typename Traits::args*>(nullptr));
  }
};

template <auto F, bool NilText, bool NoResult, typename R, typename... A>
struct Bind<F, NilText, NoResult, R (*)(A...)> {
  static int call(lua_State* L) {
    using Out = std::conditional_t<NoResult, void, R>;
    return callWith<Out, A...>(L, 1, NilText, [](auto... a) -> Out { return (Out)F(a...); },
                               std::index_sequence_for<A...>{});
  }
};

// Operations whose Lua form returns nothing although the engine answers.
template <auto F>
using Void = Bind<F, false, true>;

// The bytes a content value keeps: its text's, or 8 for a number.
std::size_t keptBytes(const char* text) { return text ? std::strlen(text) : 0; }
template <typename V>
std::size_t keptBytes(V) {
  return 8;
}

// A content value a script sets in the achievement record: what it makes
// the record keep (a new key, its key's and text's bytes; a text replaced,
// the difference) is counted by the ledger first. Past the ledger's bounds
// the answer is false and the record is left as it was.
IAchievementRecord& countedRecord() {
  IAchievementRecord& record = EngineArchive()->Achievements();
  if (!scriptledger::recordSeeded()) {
    std::size_t values = 0, bytes = 0;
    record.ContentHeld(values, bytes);
    scriptledger::seedRecord(values, bytes);
  }
  return record;
}

template <typename V, bool (*Set)(int, const char*, V)>
int setBadgeContent(lua_State* L) {
  const int id = arg<int>(L, 1, false);
  const char* k = arg<const char*>(L, 2, false);
  const V value = arg<V>(L, 3, false);
  IAchievementRecord& record = countedRecord();
  const std::string key = k ? k : "";
  const long long bytes = (long long)keptBytes(value);
  long long moreValues = 0, moreBytes = 0;
  const char* oldText = nullptr;
  double oldNumber = 0;
  if (record.GetString(id, key.c_str(), oldText))
    moreBytes = bytes - (long long)keptBytes(oldText);
  else if (record.GetReal(id, key.c_str(), oldNumber))
    moreBytes = bytes - 8;
  else {
    moreValues = 1;
    moreBytes = (long long)key.size() + bytes;
  }
  bool kept = false;
  if (scriptledger::mayKeepValue(L, moreValues, moreBytes, "keeping a badge content value")) {
    kept = Set(id, k, value);
    if (!kept) scriptledger::valueNotKept(moreValues, moreBytes);
  }
  lua_pushboolean(L, kept);
  return 1;
}

struct Entry {
  const char* name;
  lua_CFunction fn;
};

using E = WqEngine;

const Entry kMethods[] = {
    {"LaunchNextPage", Bind<&E::launchNextpage>::call},
    {"GotoPrevPage", Void<&E::gotoPrevPage>::call},
    {"GotoPage", Void<&E::GotoPage>::call},
    {"SetLastPage", Bind<&E::setLastPage>::call},
    {"HavePrevPage", Bind<&E::havePrevPage>::call},
    {"HaveNextPage", Bind<&E::haveNextPage>::call},
    {"SetHUDShow", Bind<&E::setHUDShow>::call},
    {"ReadStory", Bind<&E::readStory>::call},
    {"ForceReadStory", Bind<&E::forceReadStory>::call},
    {"ManualReadStory", Bind<&E::manualReadStory>::call},
    {"StopStory", Bind<&E::cancelReadStory>::call},
    {"GetReadLevel", Bind<&E::getReadLevel>::call},
    {"SetReadLevel", Bind<&E::setReadLevel>::call},
    {"GetCurrentSpread", Bind<&E::getCurrentSpread>::call},
    {"GetCurrentPage", Bind<&E::getCurrentPage>::call},
    {"GetReadMode", Bind<&E::getReadMode>::call},
    {"SetReadMode", Bind<&E::setReadMode>::call},
    {"EnterPause", Bind<&E::EnterPause>::call},
    {"ExitPause", Bind<&E::ExitPause>::call},
    {"ExitActivity", Bind<&E::ExitActivity>::call},
    {"RestartActivity", Bind<&E::RestartActivity>::call},
    {"ExitMiniGame", Bind<&E::ExitMiniGame>::call},
    {"RestartMiniGame", Bind<&E::RestartMiniGame>::call},
    {"SendUIEvent", Bind<&E::SendUIEvent>::call},
    {"SendSpreadEvent", Bind<&E::SendSpreadEvent>::call},
    {"EnableUIInput", Bind<&E::EnableUIInput>::call},
    {"EnableSpreadInput", Bind<&E::EnableSpreadInput>::call},
    {"CheckSpreadToc", Bind<&E::checkSpreadToc>::call},
    {"CheckMiniGameToc", Bind<&E::checkMiniGameToc>::call},
    {"JumpBySpreadToc", Void<&E::jumpBySpreadToc>::call},
    {"JumpByMiniGameToc", Void<&E::jumpByMiniGameToc>::call},
    {"GetUserRecordEnable", Bind<&E::isUserRecordEnable>::call},
    {"SetUserRecordEnable", Bind<&E::setUserRecordEnable>::call},
    {"LoadMicrophoneWidget", Bind<&E::LoadMicrophoneWidget>::call},
    {"GetTutorialChecked", Bind<&E::isTutorialChecked>::call},
    {"SetTutorialChecked", Bind<&E::setTutorialChecked>::call},
    {"PlayWordHighLight", Bind<&E::playWordHighLight>::call},
    {"StopWordHighLight", Bind<&E::stopWordHighLight>::call},
    {"SetWordHighLight", Bind<&E::setWordHighLight>::call},
    {"PlayVDWord", Bind<&E::_playVDWord>::call},
    {"IsVDPlaying", Bind<&E::isVDPlaying>::call},
    {"EnableIdleAnimation", Bind<&E::enableIdleAnimation>::call},
    {"IsIdelAnimationEnabled", Bind<&E::isIdelAnimationEnabled>::call},
    {"EnableMic", Bind<&E::enableMic>::call},
    {"IsMicEnabled", Bind<&E::isMicEnabled>::call},
    {"EnableAccelerometer", Bind<&E::enableAccelerometer>::call},
    {"IsAccelerometerEnabled", Bind<&E::isAccelerometerEnabled>::call},
    {"EnableSoundAutoFade", Bind<&E::EnableSoundAutoFade>::call},
    {"PlayMusic", Bind<&E::PlayMusic, true>::call},
    {"PauseMusic", Bind<&E::PauseMusic>::call},
    {"ResumeMusic", Bind<&E::ResumeMusic>::call},
    {"IsPlayingMusic", Bind<&E::IsPlayingMusic>::call},
    {"PlayAmbient", Bind<&E::PlayAmbient, true>::call},
    {"PauseAmbient", Bind<&E::PauseAmbient>::call},
    {"ResumeAmbient", Bind<&E::ResumeAmbient>::call},
    {"IsPlayingAmbient", Bind<&E::IsPlayingAmbient>::call},
    {"PlayVideo", Bind<&E::playVideo>::call},
    {"StopVideo", Bind<&E::stopVideo>::call},
    {"IsVideoPlaying", Bind<&E::isVideoPlaying>::call},
};

// A badge event a script raises: each achievement of its type may count its
// text as a key, kept in the record. The most it can add is asked of the
// ledger first, and what it did not add is given back; past the ledger's
// bounds nothing is checked (the answer is false, as always).
int checkBadge(lua_State* L) {
  const int type = arg<int>(L, 1, false);
  const char* text = arg<const char*>(L, 2, true);
  IAchievementRecord& record = countedRecord();
  const long long ids = (long long)record.IdsOfType(type).size();
  // A rule may add a short suffix to the key it counts (a number).
  const long long mostBytes = ids * (long long)(keptBytes(text) + 24);
  if (!scriptledger::mayKeepValue(L, ids, mostBytes, "checking a badge")) {
    lua_pushboolean(L, 0);
    return 1;
  }
  std::size_t valuesBefore = 0, bytesBefore = 0, valuesAfter = 0, bytesAfter = 0;
  record.ContentHeld(valuesBefore, bytesBefore);
  const bool completed = WqEngine::CheckBadge(type, text);
  record.ContentHeld(valuesAfter, bytesAfter);
  scriptledger::valueNotKept(ids - ((long long)valuesAfter - (long long)valuesBefore),
                             mostBytes - ((long long)bytesAfter - (long long)bytesBefore));
  lua_pushboolean(L, completed);
  return 1;
}

const Entry kGlobals[] = {
    {"CheckBadge", checkBadge},
    {"CompleteBadge", Bind<&E::CompleteBadge>::call},
    {"GetAchivementCompleteCount", Bind<&E::GetAchivementCompleteCount>::call},
    {"IsBadgeCompleted", Bind<&E::IsBadgeCompleted>::call},
    {"IsBadgeUnlocked", Bind<&E::IsBadgeUnlocked>::call},
    {"UnlockBadge", Bind<&E::UnlockBadge>::call},
    {"SetBadgeContentIntValue", setBadgeContent<int, &E::SetBadgeContentIntValue>},
    {"SetBadgeContentBoolValue", setBadgeContent<bool, &E::SetBadgeContentBoolValue>},
    {"SetBadgeContentRealValue", setBadgeContent<double, &E::SetBadgeContentRealValue>},
    {"SetBadgeContentStringValue", setBadgeContent<const char*, &E::SetBadgeContentStringValue>},
    {"GetBadgeContentIntValue", Bind<&E::GetBadgeContentIntValue>::call},
    {"GetBadgeContentBoolValue", Bind<&E::GetBadgeContentBoolValue>::call},
    {"GetBadgeContentRealValue", Bind<&E::GetBadgeContentRealValue>::call},
    {"GetBadgeContentStringValue", Bind<&E::GetBadgeContentStringValue>::call},
};

}  // namespace

void WqEngine::RegisterBadgeFunctions(lua_State* L) {
  if (!L) return;
  for (const Entry& g : kGlobals) lua_tinker::register_function(L, g.name, g.fn);
}

void WqEngine::RegisterToLua(lua_State* L) {
  if (!L && ScriptManager::isCreated()) L = ScriptManager::instance().GetLuaState();
  if (!L) {
    GE_TRACE(kTraceFile, "RegisterToLua: the general Lua state is not open");
    return;
  }
  lua_tinker::class_add<WqEngine>(L, kClassName);
  lua_tinker::set(L, kInstanceName, instance());
  lua_tinker::push_meta(L, kClassName);
  for (const Entry& m : kMethods) {
    lua_pushstring(L, m.name);
    scriptbox::pushEngineFunction(L, kClassName, m.name, m.fn, 0);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  RegisterBadgeFunctions(L);
  // Scripted achievements run on the script-coroutine state and call the
  // badge functions there.
  lua_State* coroutines = crim::_internal::_current_lua_context();
  if (coroutines && coroutines != L) RegisterBadgeFunctions(coroutines);
}

}  // namespace Vireo
