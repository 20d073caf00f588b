/*
 * Keeps a configuration entry and a state entry for each achievement, both numbered from 1. The
 * constructor builds them from the configuration file under the book name that the registered
 * hooks supply, so the hooks have to be set before the object is made. Loading then lays saved
 * state over the fresh entries, and the calls that take an id read or change that state. Saving
 * writes the state as one sequence that the loader reads back in the same order; the loader also
 * accepts an older layout without the unlocked flag. Titles, scripts and parameters are not saved.
 */
#include "UserArchive/ArchiveAchievement.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "UserArchive/ArchiveSlots.h"

#include <cstdio>
#include <cstring>

using namespace archive_slots;

namespace {
// Shared by the whole program and copied in by value. The constructor of ArchiveAchievement reads
// bookName from here once, so a later change does not reconfigure an existing object.
AchievementBookHooks gHooks;

// The content kinds this record stores and reads back.
bool isContentKind(std::uint32_t kind) {
  return kind == rflx::vdt_bool || kind == rflx::vdt_int || kind == rflx::vdt_double ||
         kind == rflx::vdt_string;
}

std::string bookKey(const std::string& book, const char* field) {
  return "Book." + book + ".Achievements." + field;
}
std::string achievementKey(const std::string& book, int n, const char* field) {
  return "Book." + book + ".Achievements." + std::to_string(n) + "." + field;
}
// A missing key or one of another kind leaves the value as it was.
void readInt(const std::string& key, int& value) {
  int v = 0;
  if (gConfigFile.getProperty_Int(key.c_str(), v)) value = v;
}
std::string readText(const std::string& key) {
  // Stays empty when the property is not found, so callers see a missing text and an empty one
  // alike.
  std::string v;
  gConfigFile.getProperty_String(key.c_str(), v);
  return v;
}
}  // namespace

void setAchievementBookHooks(const AchievementBookHooks& hooks) { gHooks = hooks; }
const AchievementBookHooks& achievementBookHooks() { return gHooks; }

ArchiveAchievement::ArchiveAchievement() { readConfiguration(); }

ArchiveAchievement::~ArchiveAchievement() = default;

// Appends to mConfigs without clearing it, so it must run only once per object. Running it twice
// would break the rule that achievement n sits at index n - 1, on which getAchievementConfig and
// deserialize rely.
void ArchiveAchievement::readConfiguration() {
  std::string book = gHooks.bookName ? gHooks.bookName() : std::string();
  int count = 0;
  readInt(bookKey(book, "AchievementCount"), count);
  // A negative count becomes 0, which also keeps the unsigned comparison in deserialize valid.
  mAchievementCount = count > 0 ? count : 0;
  for (int n = 1; n <= mAchievementCount; ++n) {
    AchievementConfig c;
    c.mId = n;
    c.mTitle = readText(achievementKey(book, n, "title"));
    c.mDescription = readText(achievementKey(book, n, "discription"));
    readInt(achievementKey(book, n, "goal"), c.mGoal);
    int type = 0;
    readInt(achievementKey(book, n, "type"), type);
    // A missing type is read as 0 too, so it ends as 100, the same value AchievementConfig starts
    // with.
    c.mType = type == 0 ? 100 : type;  // a scripted achievement
    c.mScript = readText(achievementKey(book, n, "script"));
    // Stores the parameter even when its text is empty, so the name is present in mParams for that
    // type. ifSet leaves the name out instead, which lets a reader tell an optional parameter that
    // was not configured.
    auto always = [&](const char* name) { c.mParams[name] = readText(achievementKey(book, n, name)); };
    auto ifSet = [&](const char* name) {
      std::string v = readText(achievementKey(book, n, name));
      if (!v.empty()) c.mParams[name] = v;
    };
    switch (c.mType) {
      case 1: always("spread"); break;
      case 3: always("story1Spread"); always("story2Spread"); break;
      case 6:
      case 14: ifSet("targetLevel"); break;
      case 10: always("minigame"); always("rank1"); always("rank2"); always("rank3"); break;
      case 11: always("story"); break;
      case 12: always("interactable"); ifSet("target"); break;
      case 17: always("minigame"); break;
      case 18:
        always("spread_map");
        // A starting value set by code, not read from the configuration.
        c.mParams["init"] = "false";
        break;
      case 19:
        // Two properties share one parameter with a colon between them: loggingid "abc" and
        // targetlevel "2" give "abc:2". If both are missing the parameter is still stored, as ":".
        c.mParams["target"] = readText(achievementKey(book, n, "loggingid")) + ":" +
                              readText(achievementKey(book, n, "targetlevel"));
        break;
      default: break;
    }
    // Gives each configured id its state entry, so getAchievementData finds one even when no save
    // has been loaded.
    initAchievementData(n, (std::uint32_t)c.mGoal);
    mConfigs.push_back(std::move(c));
  }
}

// Replaces the whole state of the id: counted keys, content values, rank and flags are lost, and
// only the given goal is set. An id not yet known gets a new entry.
void ArchiveAchievement::initAchievementData(int id, std::uint32_t goal) {
  AchievementData fresh;
  fresh.mGoal = goal;
  mData[id] = std::move(fresh);
}

AchievementConfig* ArchiveAchievement::getAchievementConfig(int id) {
  if (id < 1 || id > (int)mConfigs.size()) return nullptr;
  return &mConfigs[(std::size_t)id - 1];
}

AchievementData* ArchiveAchievement::getAchievementData(int id) {
  auto it = mData.find(id);
  return it == mData.end() ? nullptr : &it->second;
}

// The pointers lead into mData itself, so changes through them are changes to the record. Map
// entries do not move when others are added, so a pointer holds until its entry is erased.
std::map<int, AchievementData*> ArchiveAchievement::getAchievementDataByType(EAchievementType type) {
  std::map<int, AchievementData*> found;
  for (const AchievementConfig& c : mConfigs)
    if (c.mType == type) found[c.mId] = &mData[c.mId];
  return found;
}

// True only on the change from open to completed; an unknown id or a second call gives false. The
// goal and the count are not checked here, so the caller decides when completion is due.
bool ArchiveAchievement::completeAchievement(int id) {
  AchievementData* d = getAchievementData(id);
  if (!d || d->mCompleted) return false;
  d->mCompleted = true;
  return true;
}

// An id without state is ignored, and the queries below answer false or 0 for it, so callers need
// not test the id first.
void ArchiveAchievement::UnlockAchievement(int id) {
  if (AchievementData* d = getAchievementData(id)) d->mUnlocked = true;
}
bool ArchiveAchievement::isAchievementCompleted(int id) {
  AchievementData* d = getAchievementData(id);
  return d && d->mCompleted;
}
bool ArchiveAchievement::isAchievementUnlocked(int id) {
  AchievementData* d = getAchievementData(id);
  return d && d->mUnlocked;
}
bool ArchiveAchievement::isAchievementNotified(int id) {
  AchievementData* d = getAchievementData(id);
  return d && d->mNotified;
}
void ArchiveAchievement::setAchievementNotified(int id, bool notified) {
  if (AchievementData* d = getAchievementData(id)) d->mNotified = notified;
}
std::uint32_t ArchiveAchievement::getAchievementRank(int id) {
  AchievementData* d = getAchievementData(id);
  return d ? d->mRank : 0;
}
std::uint32_t ArchiveAchievement::getCompleteCount(int id) {
  AchievementData* d = getAchievementData(id);
  return d ? d->mCompleteCount : 0;
}
// The key list and its count are emptied together so they keep agreeing. Rank, completion and the
// other flags stay.
void ArchiveAchievement::resetAchievementCount(int id) {
  if (AchievementData* d = getAchievementData(id)) {
    d->mItems.clear();
    d->mCompleteCount = 0;
  }
}
void ArchiveAchievement::clearAchievementContent(int id) {
  if (AchievementData* d = getAchievementData(id)) d->mContent.clear();
}
// Goals and content values survive this; clearAchievementContent removes the content of one id.
void ArchiveAchievement::clearAll() {
  for (auto& entry : mData) {
    AchievementData& d = entry.second;
    d.mCompleted = d.mNotified = d.mUnlocked = false;
    d.mRank = d.mCompleteCount = 0;
    d.mItems.clear();
  }
}

void ArchiveAchievement::traceAchievementData() {
  bool openAll = false;
  gConfigFile.getProperty_Bool("Root.OpenAllAchievementF9", openAll);
  GE_TRACE("ArchiveAchievement", "-------traceAchievementData.start---------\n");
  GE_TRACE("ArchiveAchievement", "Achievement Num:%d\n", (int)mData.size());
  for (auto& entry : mData) {
    AchievementData& d = entry.second;
    // Tracing changes the state when the property is set: every entry becomes completed, though
    // its rank, count and other flags stay as they were.
    if (openAll) d.mCompleted = true;
    GE_TRACE("ArchiveAchievement", "\tid:%d cmp:%d goal:%d\n", entry.first, (int)d.mCompleted, (int)d.mGoal);
    GE_TRACE("ArchiveAchievement", "\tIdNum:%d\n", (int)d.mItems.size());
    for (const std::string& item : d.mItems) GE_TRACE("ArchiveAchievement", "\t\tid:%s\n", item.c_str());
  }
  GE_TRACE("ArchiveAchievement", "-------traceAchievementData.end-----------\n");
}

// ---- content values --------------------------------------------------------

bool ArchiveAchievement::setContent(int id, const char* name, const rflx::ValueData& value) {
  AchievementData* d = getAchievementData(id);
  if (!d || !name) return false;
  auto it = d->mContent.find(name);
  // The first value stored under a name fixes its kind. After an int 3, a later int 4 replaces it,
  // but a bool is refused until the content is cleared.
  if (it == d->mContent.end()) {
    d->mContent.emplace(name, value);
    return true;
  }
  if (it->second.type != value.type) return false;
  it->second = value;
  return true;
}

const rflx::ValueData* ArchiveAchievement::findContent(int id, const char* name) {
  AchievementData* d = getAchievementData(id);
  if (!d || !name) return nullptr;
  auto it = d->mContent.find(name);
  return it == d->mContent.end() ? nullptr : &it->second;
}

bool ArchiveAchievement::setAchievementContentBoolValue(int id, const char* name, bool value) {
  return setContent(id, name, rflx::ValueData(value));
}
bool ArchiveAchievement::setAchievementContentIntValue(int id, const char* name, int value) {
  return setContent(id, name, rflx::ValueData(value));
}
bool ArchiveAchievement::setAchievementContentRealValue(int id, const char* name, double value) {
  return setContent(id, name, rflx::ValueData(value));
}
bool ArchiveAchievement::setAchievementContentStringValue(int id, const char* name, const char* value) {
  // A null pointer is stored as an empty text, because building a std::string from null is
  // undefined.
  return setContent(id, name, rflx::ValueData(std::string(value ? value : "")));
}

namespace {
// The two failures differ for the caller: a missing value leaves out untouched, so a default set
// beforehand survives, while a stored text resets it to zero or false.
template <class T>
bool readNumber(const rflx::ValueData* v, T& out) {
  if (!v) return false;
  if (v->type == rflx::vdt_string) {
    out = T();  // a text is not a number
    return false;
  }
  out = rflx::BaseDataCastHelper<T>::cast(*v);
  return true;
}
}  // namespace

bool ArchiveAchievement::getAchievementContentBoolValue(int id, const char* name, bool& out) {
  return readNumber(findContent(id, name), out);
}
bool ArchiveAchievement::getAchievementContentIntValue(int id, const char* name, int& out) {
  return readNumber(findContent(id, name), out);
}
bool ArchiveAchievement::getAchievementContentRealValue(int id, const char* name, double& out) {
  return readNumber(findContent(id, name), out);
}
bool ArchiveAchievement::getAchievementContentStringValue(int id, const char* name, const char*& out) {
  const rflx::ValueData* v = findContent(id, name);
  if (!v || v->type != rflx::vdt_string) return false;
  // On success the caller gets a usable text, never null.
  out = v->getString() ? v->getString() : "";
  return true;
}

// A counted key "abc" and an int named "hits" give 2 values and 3 + (4 + 8) = 15 bytes.
void ArchiveAchievement::contentHeld(std::size_t& values, std::size_t& bytes) const {
  values = bytes = 0;
  for (const auto& entry : mData) {
    for (const std::string& item : entry.second.mItems) {
      ++values;
      bytes += item.size();
    }
    for (const auto& value : entry.second.mContent) {
      ++values;
      const char* text = value.second.type == rflx::vdt_string ? value.second.getString() : nullptr;
      bytes += value.first.size() + (value.second.type == rflx::vdt_string ? (text ? std::strlen(text) : 0) : 8);
    }
  }
}

// ---- layout ----------------------------------------------------------------

void ArchiveAchievement::serialize(Writer& w) {
  // The order of fields here is the current layout that readEntry expects, so a field added or
  // moved must change in both. Content values are written as name, kind and text, whatever their
  // kind.
  w << (std::uint32_t)mData.size();
  for (const auto& entry : mData) {
    const AchievementData& d = entry.second;
    w << (std::uint32_t)entry.first;
    writeFlag(w, d.mNotified);
    writeFlag(w, d.mUnlocked);
    w << d.mRank;
    writeFlag(w, d.mCompleted);
    w << d.mGoal << d.mCompleteCount;
    w << (std::uint32_t)d.mItems.size();
    for (const std::string& item : d.mItems) w << item;
    w << (std::uint32_t)d.mContent.size();
    for (const auto& value : d.mContent) {
      std::string text;
      value.second.toString(text);
      w << value.first << (std::uint32_t)value.second.type << text;
    }
  }
}

namespace {
// Starts as Unknown and is settled by the first entry; the remaining entries of the record are
// then read the same way.
enum class Layout { Unknown, Current, Older };

// One entry in the layout of the record; false when the data ended first.
bool readEntry(Reader& r, Layout& layout, std::uint32_t& id, AchievementData& d) {
  if (!r.Read(id) || !readFlag(r, d.mNotified)) return false;
  // The third slot decides: current entries hold unlocked, rank, completed there, older ones rank,
  // completed, goal. Slots 1, 2, 1 mean unlocked, rank 2, completed, with the goal still to be
  // read. Slots 2, 1, 5 mean rank 2, completed, goal 5, with nothing more to read before the
  // count.
  if (layout == Layout::Unknown) {
    std::uint32_t s1, s2, s3;
    if (!r.Read(s1) || !r.Read(s2) || !r.Read(s3)) return false;
    if (s3 == 0 || s3 == 1) {
      layout = Layout::Current;
      d.mUnlocked = (s1 & 0xFFu) != 0;
      d.mRank = s2;
      d.mCompleted = s3 != 0;
      if (!r.Read(d.mGoal)) return false;
    } else {
      layout = Layout::Older;  // saved before entries had the unlocked flag
      d.mRank = s1;
      d.mCompleted = (s2 & 0xFFu) != 0;
      d.mGoal = s3;
    }
  } else {
    // Older entries skip this read, so their unlocked flag stays false.
    if (layout == Layout::Current && !readFlag(r, d.mUnlocked)) return false;
    if (!r.Read(d.mRank) || !readFlag(r, d.mCompleted) || !r.Read(d.mGoal)) return false;
  }
  if (!r.Read(d.mCompleteCount)) return false;

  std::uint32_t items;
  if (!r.Read(items)) return false;
  items = fittingCount(r, items, 1);
  for (std::uint32_t i = 0; i < items; ++i) {
    std::string item;
    if (!r.Read(item)) return false;
    d.mItems.push_back(std::move(item));
  }
  std::uint32_t values;
  if (!r.Read(values)) return false;
  // The 3 matches the three reads each value takes below.
  values = fittingCount(r, values, 3);
  for (std::uint32_t i = 0; i < values; ++i) {
    std::string name, text;
    std::uint32_t kind;
    if (!r.Read(name) || !r.Read(kind) || !r.Read(text)) return false;
    // Only the kinds this record writes: a pointer or custom kind built from
    // file text would be an address or an object nobody described.
    rflx::ValueData value;
    // Name, kind and text have all been read by now, so skipping a value leaves the reader at the
    // start of the next one.
    if (!isContentKind(kind) || !value.fromString((rflx::ValueDataType)kind, text)) continue;
    d.mContent.emplace(name, std::move(value));  // an earlier value of the name stays
  }
  return true;
}
}  // namespace

// Returns true even for empty or cut data; whatever was not read keeps the state it had.
bool ArchiveAchievement::deserialize(Reader& r) {
  std::uint32_t entries = 0;
  if (!r.Read(entries)) return true;
  entries = fittingCount(r, entries, 6);
  Layout layout = Layout::Unknown;
  for (std::uint32_t e = 0; e < entries; ++e) {
    std::uint32_t id = 0;
    AchievementData d;
    d.mGoal = 1;
    // An entry cut by the end of the data is not applied: the entries not
    // reached keep their state.
    if (!readEntry(r, layout, id, d)) break;
    // The entry was read in full before this test, so dropping an id that the book no longer
    // configures does not disturb the next entry.
    if (id < 1 || id > (std::uint32_t)mAchievementCount) continue;
    // With a saved goal of 5 and a configured goal of 8, the entry ends with 8. Id 3 takes its
    // goal from index 2.
    d.mGoal = (std::uint32_t)mConfigs[id - 1].mGoal;  // the configuration decides the goal
    // Replaces the state as a whole, so if an id occurs twice the later entry wins.
    mData[(int)id] = std::move(d);
  }
  return true;
}
