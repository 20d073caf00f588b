// Registered enumerations and their lookups.
#include "GEBase/Rflx/RflxInternal.h"

#include <cstring>

namespace rflx {

EnumInfo::EnumInfo(const char* n, const EnumValue* values, unsigned c, _Context* ctx)
    : name(n), items(new EnumValue[c]), count(c), context(ctx) {
  std::memcpy(items, values, sizeof(EnumValue) * c);
}

EnumInfo::~EnumInfo() { delete[] items; }

// The first match in declaration order wins: with {"A", 1}, {"B", 1} the value 1 gives index 0. A
// result of -1 means that no item has the value.
int EnumInfo::getValueIndex(long value) const {
  for (unsigned i = 0; i < count; ++i)
    if (items[i].value == value) return static_cast<int>(i);
  return -1;
}

const EnumValue* EnumInfo::findItemByValue(long value) const {
  int i = getValueIndex(value);
  return i < 0 ? nullptr : &items[i];
}

// The index is unsigned, so a negative number passed in wraps to a huge one and gives null as
// well.
const EnumValue* EnumInfo::getItemByIndex(unsigned index) const { return index < count ? &items[index] : nullptr; }

// The text before the first "::" is skipped, not compared with this enumeration's name.
// "PageKind::Intro" and "Intro" both look for "Intro".
const EnumValue* EnumInfo::findItem(const char* text) const {
  if (!text) return nullptr;
  const char* sep = std::strstr(text, "::");
  const char* itemName = sep ? sep + 2 : text;
  for (unsigned i = 0; i < count; ++i)
    if (std::strcmp(items[i].name, itemName) == 0) return &items[i];
  return nullptr;
}

// Compares the whole text, so a qualified name has to be cut down by the caller first. Either
// output may be null, and both stay untouched on a miss.
bool EnumInfo::getValue(const char* itemName, long* value, unsigned* index) const {
  if (!itemName) return false;
  for (unsigned i = 0; i < count; ++i) {
    if (std::strcmp(items[i].name, itemName) == 0) {
      if (value) *value = items[i].value;
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

namespace _internal {
const EnumInfo* _addEnumInfo(const char* name, const EnumValue* values, unsigned count) {
  RFLX_ASSERT(name && values);
  _Context& ctx = _getContext();
  // A name that is already registered gets its first record back, so pointers handed out earlier
  // stay valid and the repeated item array is not copied.
  auto it = ctx.enums.find(name);
  if (it != ctx.enums.end()) {
    RFLX_ASSERT_MSG(it->second->count == count, "Enum definition miss match!");
    return it->second;
  }
  RFLX_ASSERT_MSG(count != 0, "Enum item count must not be 0!");
  EnumInfo* info = new EnumInfo(name, values, count, &ctx);
  ctx.enums.emplace(name, info);
  return info;
}
}  // namespace _internal

const EnumInfo* findEnumInfo(const char* name, _Context* context) {
  // The map is keyed by std::string, which cannot be built from a null pointer.
  if (!name || !name[0]) return nullptr;
  _Context& ctx = context ? *context : _internal::_getContext();
  auto it = ctx.enums.find(name);
  return it == ctx.enums.end() ? nullptr : it->second;
}

const EnumInfo* findEnumInfoByItemName(const char* text, long* value, _Context* context) {
  if (!text || !text[0]) return nullptr;
  _Context& ctx = context ? *context : _internal::_getContext();
  const char* sep = std::strstr(text, "::");
  // Text that starts with "::" names no enumeration and is handled as a bare item name below.
  if (sep && sep != text) {
    const EnumInfo* info = findEnumInfo(std::string(text, sep).c_str(), &ctx);
    if (!info) return nullptr;
    long v = 0;
    if (info->getValue(sep + 2, &v, nullptr) && value) *value = v;
    return info;
  }
  const char* itemName = sep ? sep + 2 : text;
  // Reached with a second "::" only when the text starts with one: "::PageKind::Intro" becomes
  // "PageKind::Intro" and then "Intro", which is searched for in every enumeration.
  if (const char* further = std::strstr(itemName, "::")) itemName = further + 2;
  for (auto& e : ctx.enums) {
    long v = 0;
    if (e.second->getValue(itemName, &v, nullptr)) {
      if (value) *value = v;
      return e.second;
    }
  }
  return nullptr;
}

}  // namespace rflx
