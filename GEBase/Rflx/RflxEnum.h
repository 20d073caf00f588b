#pragma once
// Registered enumerations: values of an enumeration travel in a ValueData as
// "Enumeration::Item" text, and property records name the enumeration of a
// member. Every file that includes an enumeration's header registers it from
// its static initialisation; later registrations must agree with the first.
#include "GEBase/Rflx/RflxBase.h"

namespace rflx {

struct EnumValue {
  const char* name;
  int value;
};

struct EnumInfo {
  const char* name;  // not copied
  EnumValue* items;  // owned copy; item names still point at the caller's texts
  unsigned count;    // never 0
  _Context* context;

  EnumInfo(const char* name, const EnumValue* values, unsigned count, _Context* context);
  ~EnumInfo();
  EnumInfo(const EnumInfo&) = delete;
  EnumInfo& operator=(const EnumInfo&) = delete;

  int getValueIndex(long value) const;
  const EnumValue* findItemByValue(long value) const;
  const EnumValue* getItemByIndex(unsigned index) const;
  // Item named by the text after the first "::" (the whole text without one).
  const EnumValue* findItem(const char* text) const;
  bool getValue(const char* name, long* value, unsigned* index) const;
  unsigned getCount() const { return count; }
};

namespace _internal {
const EnumInfo* _addEnumInfo(const char* name, const EnumValue* values, unsigned count);
}  // namespace _internal

const EnumInfo* findEnumInfo(const char* name, _Context* context = nullptr);
// "Enumeration::Item" looks in that enumeration only (returned even when it
// lacks the item, *value then unchanged); a bare item name finds the first
// enumeration in name order that has it.
const EnumInfo* findEnumInfoByItemName(const char* text, long* value, _Context* context = nullptr);

}  // namespace rflx

// Declares a reflected enumeration at namespace scope, in the enumeration's
// own namespace, with its items as {"Name", value} pairs:
//   RFLX_ENUM(PageKind, "PageKind", {"Intro", Intro}, {"Outro", Outro})
// Each including file registers it once from its static initialisation, and
// the library finds it for a member of that type through rflxEnumInfo().
#define RFLX_ENUM(EnumType, NameText, ...)                                              \
  namespace {                                                                           \
  struct ENUM_##EnumType {                                                              \
    static const ::rflx::EnumInfo* _InitEnumInfo() {                                    \
      static const ::rflx::EnumValue items[] = {__VA_ARGS__};                           \
      return ::rflx::_internal::_addEnumInfo(NameText, items,                           \
                                             sizeof(items) / sizeof(items[0]));         \
    }                                                                                   \
  };                                                                                    \
  [[maybe_unused]] const ::rflx::EnumInfo* const gRflxEnum_##EnumType =                  \
      ENUM_##EnumType::_InitEnumInfo();                                                 \
  }                                                                                     \
  inline const ::rflx::EnumInfo* rflxEnumInfo(EnumType*) {                              \
    static const ::rflx::EnumValue items[] = {__VA_ARGS__};                             \
    return ::rflx::_internal::_addEnumInfo(NameText, items, sizeof(items) / sizeof(items[0])); \
  }

// One item of RFLX_ENUM, named after the enumerator (scoped or not).
#define RFLX_ENUM_ITEM(EnumType, Item) \
  ::rflx::EnumValue { #Item, static_cast<int>(EnumType::Item) }
