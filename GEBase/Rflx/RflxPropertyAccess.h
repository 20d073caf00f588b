/*
 * Turns member declarations into PropDef records whose function pointers know the member's real
 * type. The table macros call makePropDef, which picks a ValueDataTypeAccesser by the shape of the
 * member and an ElemTraits by the type of its elements, and stores their static functions in the
 * record. At run time a call arrives through such a pointer with the record and a class part;
 * memberAt adds the offset and casts back to the member type, and ElemTraits converts to or from
 * ValueData. PropTable then numbers the records by position, which is what lookup by id relies on.
 */
#pragma once
// Templates behind property tables: the accessors of each member type
// (values, fixed arrays, sequences, maps; base types, strings, enumerations,
// nested reflected objects and pointers to them) and the table macros.
// Included by RflxProperty.h.
#include <cstring>
#include <deque>
#include <iterator>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace rflx {

// Fixed array member of N elements with a checked index.
template <class T, unsigned N>
struct FArray {
  // The empty braces value-initialize the elements, so an array of numbers starts as zeros.
  T mData[N] = {};
  T& operator[](unsigned i) {
    RFLX_ASSERT_MSG(i < N, "FArray: out of range!");
    return mData[i];
  }
  const T& operator[](unsigned i) const {
    RFLX_ASSERT_MSG(i < N, "FArray: out of range!");
    return mData[i];
  }
  static constexpr unsigned size() { return N; }
};

// Default handler that lets objects of a reflected class travel in a
// ValueData: created, cloned, copied and deleted as T; no relations and no
// text or binary forms.
template <class T, bool Reflected = true>
struct BaseCustomDataHandler;

// Only the true case has a body, so using the template with Reflected set to false does not
// compile. T needs a default constructor, a copy constructor and copy assignment, because the
// handler table below takes the address of functions that use them.
template <class T>
struct BaseCustomDataHandler<T, true> {
  static const char* name() {
    // The name is asked for without an object, so it has to be available from the type alone.
    const char* n = RflxObjectName<T>::name(nullptr);
    RFLX_ASSERT_MSG(n && n[0], "Invalid object name, did you forgot to assign a name to a object?");
    return n;
  }
  static _Class* klass() { return T::_class(); }
  // An exception from the constructor or from the allocation ends as nullptr, so callers must test
  // the result. clone has no such catch and lets exceptions through.
  static void* create() {
    try {
      return new T();
    } catch (...) {
      std::printf("create custom data failed!\n");
      return nullptr;
    }
  }
  static void* clone(const void* p) { return new T(*static_cast<const T*>(p)); }
  // Deletes as T, so the object must have been created with new as exactly that type, as create
  // and clone do.
  static void destroy(void* p) { delete static_cast<T*>(p); }
  // Assigns onto an existing object; the target must already be constructed.
  static void copy(void* to, const void* from) { *static_cast<T*>(to) = *static_cast<const T*>(from); }
  // The six comparisons exist to fill the handler table. Reaching one asserts, and the false that
  // follows is no comparison result: equal and noteq both return it.
  static bool equal(const void*, const void*) { RFLX_ASSERT_MSG(false, "equal operator is not implemented!"); return false; }
  static bool less(const void*, const void*) { RFLX_ASSERT_MSG(false, "less operator is not implemented!"); return false; }
  static bool great(const void*, const void*) { RFLX_ASSERT_MSG(false, "great operator is not implemented!"); return false; }
  static bool noteq(const void*, const void*) { RFLX_ASSERT_MSG(false, "noteq operator is not implemented!"); return false; }
  static bool lesseq(const void*, const void*) { RFLX_ASSERT_MSG(false, "lesseq operator is not implemented!"); return false; }
  static bool greateq(const void*, const void*) { RFLX_ASSERT_MSG(false, "greateq operator is not implemented!"); return false; }
  static ErrorCode fromString(void*, const char*, unsigned*) { return rflx_not_supported; }
  static ErrorCode toString(const void*, char*, unsigned*) { return rflx_not_supported; }
  static ErrorCode fromBinary(void*, const char*, unsigned*) { return rflx_not_supported; }
  static ErrorCode toBinary(const void*, char*, unsigned*) { return rflx_not_supported; }
  static unsigned serializerFlag() { return 0; }

  // One table per T, built on the first call and shared afterwards, so the returned pointer stays
  // valid. The entries are matched by position, so their order must follow the fields of
  // CustomDataHandler.
  static const CustomDataHandler* defaultHandler() {
    static const CustomDataHandler h = {&name,  &klass,   &create,     &clone,    &destroy,  &copy,
                                        &equal, &less,    &great,      &noteq,    &lesseq,   &greateq,
                                        &fromString, &toString, &fromBinary, &toBinary, &serializerFlag};
    return &h;
  }
};

namespace _internal {

const PropDef* classPropDefs(_Class* klass, unsigned* count);
bool sameHandlerName(const CustomDataHandler* a, const CustomDataHandler* b);
bool sameEnumName(const EnumInfo* a, const EnumInfo* b);
// Text conversions used when a value of another type is written to a member.
ErrorCode valueToText(const ValueData& in, std::string& out);

// The cast is unchecked: M must be the type the record was made for, and part must be the part of
// the declaring class. Handing in the start of a derived object whose base part lies at 16 would
// miss the member by 16 bytes.
template <class M>
M& memberAt(const PropDef* def, void* part) {
  return *reinterpret_cast<M*>(static_cast<unsigned char*>(part) + def->offset);
}

// T has to be a complete type when this is evaluated, so a class that is only forward declared
// cannot be used, not even for a pointer member.
template <class T> struct IsReflected : std::is_base_of<RflxObject, T> {};

// Answer for element types that have no properties of their own. Both outputs are optional and are
// cleared, so callers need no special case.
struct NoPropDefs {
  static const PropDef* propDefs(_Class** klass, unsigned* count, RflxObject*) {
    if (klass) *klass = nullptr;
    if (count) *count = 0;
    return nullptr;
  }
};

template <class T>
struct ReflectedPropDefs {
  static const PropDef* propDefs(_Class** klass, unsigned* count, RflxObject* object) {
    // With an object its run-time class decides, so a pointer declared as a base type still yields
    // the records of the derived class. Without one the declared type has to do.
    _Class* k = object ? object->rflxClass() : T::_class();
    // The mark stands in for a class that cannot be used as one here, so it is reported as no
    // class and no records.
    if (k == queuedClassMark()) k = nullptr;
    if (klass) *klass = k;
    if (!k) {
      if (count) *count = 0;
      return nullptr;
    }
    return classPropDefs(k, count);
  }
};

// How one value of type T travels between a member and a ValueData.
template <class T, class Enable = void>
struct ElemTraits;

template <class T>
struct ElemTraits<T, typename std::enable_if<isBaseDataType<T>>::type> : NoPropDefs {
  static constexpr ValueDataType type = DataTypeTrait<T>::type_value;
  static constexpr std::uint16_t flags = 0;
  static const CustomDataHandler* handler() { return nullptr; }
  static const EnumInfo* enumInfo() { return nullptr; }
  static void toValue(const T& v, ValueData* out) { out->set(v); }
  static ErrorCode fromValue(T& v, const ValueData& in) {
    // Base types convert directly through get. Other types take the longer way through cast, whose
    // success shows in the type of the result.
    if (isBaseType(in.type)) {
      v = in.get<T>();
      return rflx_ok;
    }
    ValueData converted = in.cast(type);
    if (converted.type != type) return rflx_failed;
    v = converted.get<T>();
    return rflx_ok;
  }
};

template <>
struct ElemTraits<std::string> : NoPropDefs {
  static constexpr ValueDataType type = vdt_string;
  static constexpr std::uint16_t flags = 0;
  static const CustomDataHandler* handler() { return nullptr; }
  static const EnumInfo* enumInfo() { return nullptr; }
  static void toValue(const std::string& v, ValueData* out) { *out = v; }
  static ErrorCode fromValue(std::string& v, const ValueData& in) {
    if (in.type == vdt_string) {
      // A null string pointer is stored as an empty string, since assigning null to std::string is
      // undefined.
      v = in.data.str ? in.data.str : "";
      return rflx_ok;
    }
    // Converts into a local first, so a failed conversion leaves the member as it was.
    std::string text;
    if (valueToText(in, text) != rflx_ok) return rflx_failed;
    v = text;
    return rflx_ok;
  }
};

template <>
struct ElemTraits<std::wstring> : NoPropDefs {
  static constexpr ValueDataType type = vdt_wstring;
  static constexpr std::uint16_t flags = 0;
  static const CustomDataHandler* handler() { return nullptr; }
  static const EnumInfo* enumInfo() { return nullptr; }
  static void toValue(const std::wstring& v, ValueData* out) { *out = v; }
  static ErrorCode fromValue(std::wstring& v, const ValueData& in) {
    if (in.type == vdt_wstring) {
      v = in.data.wstr ? in.data.wstr : L"";
      return rflx_ok;
    }
    // Unlike the std::string case, other types go through ValueData::cast here, and a result of
    // another type means failure.
    ValueData converted = in.cast(vdt_wstring);
    if (converted.type != vdt_wstring) return rflx_failed;
    v = converted.data.wstr;
    return rflx_ok;
  }
};

// Enumerations declared with RFLX_ENUM (found through rflxEnumInfo by ADL).
template <class T>
struct ElemTraits<T, typename std::enable_if<std::is_enum<T>::value>::type> : NoPropDefs {
  static constexpr ValueDataType type = vdt_enum;
  static constexpr std::uint16_t flags = pf_enum;
  static const CustomDataHandler* handler() { return nullptr; }
  // The null pointer carries no object, just the type by which the overload is chosen.
  static const EnumInfo* enumInfo() { return rflxEnumInfo(static_cast<T*>(nullptr)); }
  static void toValue(const T& v, ValueData* out) { out->assign(static_cast<long>(v), enumInfo()); }
  // Only values of the same enumeration are taken; anything else is ignored.
  static ErrorCode fromValue(T& v, const ValueData& in) {
    // A value that is not taken still ends in rflx_ok, so for writeWithMessages the write counts
    // as done and its messages follow.
    if (in.type == vdt_enum && sameEnumName(in.data.en.info, enumInfo())) v = static_cast<T>(in.data.en.value);
    return rflx_ok;
  }
};

// A reflected object held by value.
template <class T>
struct ElemTraits<T, typename std::enable_if<IsReflected<T>::value>::type> : ReflectedPropDefs<T> {
  static constexpr ValueDataType type = vdt_custom;
  static constexpr std::uint16_t flags = pf_custom | pf_reflected;
  static const CustomDataHandler* handler() { return BaseCustomDataHandler<T, true>::defaultHandler(); }
  static const EnumInfo* enumInfo() { return nullptr; }
  static void toValue(const T& v, ValueData* out) { out->assign(&v, handler()); }
  static ErrorCode fromValue(T& v, const ValueData& in) {
    // The type is tested first because data.custom has meaning only for vdt_custom. The handler
    // names must also match before the object may be cast to T.
    if (in.type != vdt_custom || !in.data.custom.object || !sameHandlerName(in.data.custom.handler, handler()))
      return rflx_failed;
    // Copies by T's assignment operator, so the member stays independent of the source object as
    // far as that operator makes it so.
    v = *static_cast<const T*>(in.data.custom.object);
    return rflx_ok;
  }
};

// Pointers: to a reflected object, or any other pointer.
template <class T>
struct ElemTraits<T*, void>
    : std::conditional<IsReflected<T>::value, ReflectedPropDefs<T>, NoPropDefs>::type {
  static constexpr ValueDataType type = vdt_pointer;
  static constexpr std::uint16_t flags =
      IsReflected<T>::value ? std::uint16_t(pf_pointer | pf_custom | pf_reflected) : std::uint16_t(pf_pointer);
  static const CustomDataHandler* handler() {
    // The constexpr branch keeps BaseCustomDataHandler from being instantiated for pointees that
    // are not reflected.
    if constexpr (IsReflected<T>::value) return BaseCustomDataHandler<T, true>::defaultHandler();
    else return nullptr;
  }
  static const EnumInfo* enumInfo() { return nullptr; }
  // The pointer loses its type here, so the receiver must cast back to exactly T*. Going through
  // another class of the same hierarchy could give a wrong address with multiple bases.
  static void toValue(T* const& v, ValueData* out) { *out = static_cast<const void*>(v); }
  static ErrorCode fromValue(T*& v, const ValueData& in) {
    if (in.type != vdt_pointer) return rflx_failed;
    // Copies just the pointer: the old target is not released and no ownership is taken. A void
    // pointer carries no class to compare, so the caller must supply one that really came from a
    // T*.
    v = static_cast<T*>(const_cast<void*>(in.data.ptr));
    return rflx_ok;
  }
};

// Single values.
template <class M>
struct ValueDataTypeAccesser {
  using Elem = M;
  using Key = M;
  // The index argument is ignored for single values.
  static constexpr unsigned kind = pk_value;
  static ErrorCode get(const PropDef* def, unsigned, void* part, ValueData* out) {
    ElemTraits<M>::toValue(memberAt<M>(def, part), out);
    // Checks that toValue left the type the record announces, since users of the PropDef choose
    // their handling by valueType.
    RFLX_ASSERT_MSG(out->type == ElemTraits<M>::type, "val->type == DataTypeTrait< T >::type_value");
    return rflx_ok;
  }
  static void* get_ref(const PropDef* def, unsigned, void* part) { return &memberAt<M>(def, part); }
  static ErrorCode set(const PropDef* def, unsigned, void* part, const ValueData* in) {
    return ElemTraits<M>::fromValue(memberAt<M>(def, part), *in);
  }
  // With no operation function, operateVa answers rflx_failed for such members.
  static constexpr PropOpFunc op = nullptr;
};

// More specialized than the general template, so an FArray member is handled by element rather
// than as one value.
template <class T, unsigned N>
struct ValueDataTypeAccesser<FArray<T, N>> {
  using Elem = T;
  using Key = T;
  static constexpr unsigned kind = pk_fixed_array;
  static ErrorCode get(const PropDef* def, unsigned index, void* part, ValueData* out) {
    // Checked before the array is touched, so a bad index comes back as error code 1 instead of
    // reaching the assert in FArray.
    if (index >= N) return 1;
    ElemTraits<T>::toValue(memberAt<FArray<T, N>>(def, part)[index], out);
    return rflx_ok;
  }
  static void* get_ref(const PropDef* def, unsigned index, void* part) {
    return index < N ? &memberAt<FArray<T, N>>(def, part)[index] : nullptr;
  }
  static ErrorCode set(const PropDef* def, unsigned index, void* part, const ValueData* in) {
    if (index >= N) return 1;
    return ElemTraits<T>::fromValue(memberAt<FArray<T, N>>(def, part)[index], *in);
  }
  static ErrorCode opImpl(const PropDef* def, void* part, PropOp code, std::va_list* args) {
    switch (code) {
      // The length is part of the type, so the answer is N whatever the elements hold, and
      // po_empty is false.
      case po_size: *va_arg(*args, unsigned*) = N; return rflx_ok;
      case po_empty: *va_arg(*args, bool*) = false; return rflx_ok;
      case po_element_ref: {
        unsigned index = va_arg(*args, unsigned);
        void** out = va_arg(*args, void**);
        *out = get_ref(def, index, part);
        return *out ? rflx_ok : 1;
      }
      case po_get_element: {
        // The index is read in a statement of its own. Two va_arg calls inside one argument list
        // could run in either order and swap the arguments.
        unsigned index = va_arg(*args, unsigned);
        return get(def, index, part, va_arg(*args, ValueData*));
      }
      case po_set_element: {
        unsigned index = va_arg(*args, unsigned);
        return set(def, index, part, va_arg(*args, const ValueData*));
      }
      // Operations that would change the length, such as po_resize or po_insert, end here.
      default: return rflx_not_supported;
    }
  }
  static constexpr PropOpFunc op = &opImpl;
};

// Growable sequences (vector: kind 3; list, deque: kind 4).
template <class C, unsigned Kind>
struct SequenceAccesser {
  using Elem = typename C::value_type;
  using Key = Elem;
  static constexpr unsigned kind = Kind;
  // Gives a raw pointer to the element, or nullptr past the end. It lasts only as long as the
  // container keeps that element in place; a vector may move its elements when it grows. For a
  // list std::next walks from the front, so the cost grows with the index. std::vector<bool>
  // cannot be used, as its elements have no address.
  static Elem* at(C& c, unsigned index) {
    if (index >= c.size()) return nullptr;
    return &*std::next(c.begin(), index);
  }
  static ErrorCode get(const PropDef* def, unsigned index, void* part, ValueData* out) {
    Elem* e = at(memberAt<C>(def, part), index);
    if (!e) return 1;
    ElemTraits<Elem>::toValue(*e, out);
    return rflx_ok;
  }
  static void* get_ref(const PropDef* def, unsigned index, void* part) {
    return at(memberAt<C>(def, part), index);
  }
  static ErrorCode set(const PropDef* def, unsigned index, void* part, const ValueData* in) {
    Elem* e = at(memberAt<C>(def, part), index);
    if (!e) return 1;
    return ElemTraits<Elem>::fromValue(*e, *in);
  }
  static ErrorCode opImpl(const PropDef* def, void* part, PropOp code, std::va_list* args) {
    C& c = memberAt<C>(def, part);
    switch (code) {
      case po_size: *va_arg(*args, unsigned*) = static_cast<unsigned>(c.size()); return rflx_ok;
      case po_empty: *va_arg(*args, bool*) = c.empty(); return rflx_ok;
      case po_clear: c.clear(); return rflx_ok;
      // Growing adds value-initialized elements and shrinking drops them from the end.
      case po_resize: c.resize(va_arg(*args, unsigned)); return rflx_ok;
      case po_reserve: {
        unsigned capacity = va_arg(*args, unsigned);
        // List and deque have no reserve, so the call must not even be compiled for them. For
        // these the operation succeeds without effect.
        if constexpr (std::is_same<C, std::vector<Elem>>::value) c.reserve(capacity);
        return rflx_ok;
      }
      // Calling pop_back on an empty container is undefined, so that case is turned into a
      // successful no-op.
      case po_pop_back: if (!c.empty()) c.pop_back(); return rflx_ok;
      case po_push_back: {
        // The element is converted before the container changes, so a failed conversion leaves the
        // sequence untouched. Elem must be default constructible for this.
        Elem e{};
        ErrorCode r = ElemTraits<Elem>::fromValue(e, *va_arg(*args, const ValueData*));
        if (r != rflx_ok) return r;
        c.push_back(std::move(e));
        return rflx_ok;
      }
      // Accepted without effect and without reading arguments, whereas codes not listed here
      // report rflx_not_supported.
      case po_reserved10:
      case po_reserved11: return rflx_ok;
      case po_insert: {
        const ValueData* value = va_arg(*args, const ValueData*);
        unsigned index = va_arg(*args, unsigned);
        // The index may equal the size, which appends. With three elements, index 3 adds a fourth
        // and index 4 returns 1.
        if (index > c.size()) return 1;
        Elem e{};
        ErrorCode r = ElemTraits<Elem>::fromValue(e, *value);
        if (r != rflx_ok) return r;
        c.insert(std::next(c.begin(), index), std::move(e));
        return rflx_ok;
      }
      case po_element_ref: {
        unsigned index = va_arg(*args, unsigned);
        void** out = va_arg(*args, void**);
        *out = at(c, index);
        return *out ? rflx_ok : 1;
      }
      case po_get_element: {
        unsigned index = va_arg(*args, unsigned);
        return get(def, index, part, va_arg(*args, ValueData*));
      }
      case po_set_element: {
        unsigned index = va_arg(*args, unsigned);
        return set(def, index, part, va_arg(*args, const ValueData*));
      }
      case po_erase: {
        unsigned index = va_arg(*args, unsigned);
        // Stricter than insertion: the index must name an existing element, so with three elements
        // index 3 is refused. Erasing from end() would be undefined.
        if (index >= c.size()) return 1;
        c.erase(std::next(c.begin(), index));
        return rflx_ok;
      }
      default: return rflx_not_supported;
    }
  }
  static constexpr PropOpFunc op = &opImpl;
};

// Vector has a kind of its own, while list and deque share pk_sequence, so code that reads the
// kind cannot tell those two apart.
template <class T> struct ValueDataTypeAccesser<std::vector<T>> : SequenceAccesser<std::vector<T>, pk_vector> {};
template <class T> struct ValueDataTypeAccesser<std::list<T>> : SequenceAccesser<std::list<T>, pk_sequence> {};
template <class T> struct ValueDataTypeAccesser<std::deque<T>> : SequenceAccesser<std::deque<T>, pk_sequence> {};

// Maps: elements are addressed by their index in key order, or by key.
template <class K, class V>
struct Map_ValueDataTypeAccesser {
  using C = std::map<K, V>;
  using Elem = V;
  using Key = K;
  static constexpr unsigned kind = pk_map;
  // An index is a position in key order, not a stable handle. With keys 10, 20 and 30, index 1 is
  // 20; after 15 is inserted, index 1 is 15 and 20 has moved to index 2. Each call walks the map
  // from its start.
  static typename C::iterator at(C& c, unsigned index) {
    return index < c.size() ? std::next(c.begin(), index) : c.end();
  }
  static ErrorCode get(const PropDef* def, unsigned index, void* part, ValueData* out) {
    C& c = memberAt<C>(def, part);
    auto it = at(c, index);
    if (it == c.end()) return 1;
    ElemTraits<V>::toValue(it->second, out);
    return rflx_ok;
  }
  static void* get_ref(const PropDef* def, unsigned index, void* part) {
    C& c = memberAt<C>(def, part);
    auto it = at(c, index);
    return it == c.end() ? nullptr : &it->second;
  }
  // Changes the mapped value of an existing entry. Keys stay as they are, and a new entry needs
  // po_insert.
  static ErrorCode set(const PropDef* def, unsigned index, void* part, const ValueData* in) {
    C& c = memberAt<C>(def, part);
    auto it = at(c, index);
    if (it == c.end()) return 1;
    return ElemTraits<V>::fromValue(it->second, *in);
  }
  static ErrorCode opImpl(const PropDef* def, void* part, PropOp code, std::va_list* args) {
    C& c = memberAt<C>(def, part);
    switch (code) {
      case po_size: *va_arg(*args, unsigned*) = static_cast<unsigned>(c.size()); return rflx_ok;
      case po_empty: *va_arg(*args, bool*) = c.empty(); return rflx_ok;
      case po_clear: c.clear(); return rflx_ok;
      case po_insert: {
        // The key comes before the value, whereas po_get_element takes the value output before the
        // key output.
        const ValueData* key = va_arg(*args, const ValueData*);
        const ValueData* value = va_arg(*args, const ValueData*);
        bool* inserted = va_arg(*args, bool*);
        // Key and value are both converted before the map changes, so a failure in either leaves
        // it untouched.
        K k{};
        V v{};
        ErrorCode r = ElemTraits<K>::fromValue(k, *key);
        if (r == rflx_ok) r = ElemTraits<V>::fromValue(v, *value);
        if (r != rflx_ok) return r;
        // emplace does not overwrite. If the key is already there, the old value stays and the
        // result is still rflx_ok; the inserted output is what tells the two cases apart.
        bool done = c.emplace(std::move(k), std::move(v)).second;
        if (inserted) *inserted = done;
        return rflx_ok;
      }
      case po_element_ref: {
        const ValueData* key = va_arg(*args, const ValueData*);
        void** out = va_arg(*args, void**);
        K k{};
        *out = nullptr;
        // The output was set to null beforehand, so it is defined even when the key cannot be
        // converted.
        if (ElemTraits<K>::fromValue(k, *key) != rflx_ok) return rflx_failed;
        auto it = c.find(k);
        // A missing key is not an error: the result is rflx_ok with a null reference, so callers
        // must test the pointer. Sequences return 1 for a missing index instead.
        if (it != c.end()) *out = &it->second;
        return rflx_ok;
      }
      case po_get_element: {
        unsigned index = va_arg(*args, unsigned);
        ValueData* value = va_arg(*args, ValueData*);
        ValueData* key = va_arg(*args, ValueData*);
        // Both outputs may be null when they are not wanted, but the two arguments still have to
        // be passed, since both have been read from the list by now.
        auto it = at(c, index);
        if (it == c.end()) return 1;
        if (value) ElemTraits<V>::toValue(it->second, value);
        if (key) ElemTraits<K>::toValue(it->first, key);
        return rflx_ok;
      }
      case po_erase: {
        K k{};
        if (ElemTraits<K>::fromValue(k, *va_arg(*args, const ValueData*)) != rflx_ok) return rflx_failed;
        // Erasing a key that is not in the map changes nothing and still succeeds.
        c.erase(k);
        return rflx_ok;
      }
      // Sequence operations such as po_push_back and po_set_element end here; writing by index
      // works through set instead.
      default: return rflx_not_supported;
    }
  }
  static constexpr PropOpFunc op = &opImpl;
};
template <class K, class V> struct ValueDataTypeAccesser<std::map<K, V>> : Map_ValueDataTypeAccesser<K, V> {};

// T is the element type, so for a vector or map of reflected objects this gives the records of the
// contained or mapped class, not of the container.
template <class T>
struct DefaultPropCustomDataInfoAccesser {
  static const PropDef* getPropDefs(_Class** klass, unsigned* count, RflxObject* object) {
    return ElemTraits<T>::propDefs(klass, count, object);
  }
};

// One property record for a member of type M at `offset` in its class.
template <class M>
PropDef makePropDef(size_t offset, const char* name, const char* group, const ValueData* defaultValue) {
  using A = ValueDataTypeAccesser<M>;
  using E = ElemTraits<typename A::Elem>;
  using K = ElemTraits<typename A::Key>;
  // Starts from zeros, which covers the reserved fields. The id also stays 0 until PropTable
  // assigns it.
  PropDef d = {};
  d.offset = static_cast<unsigned>(offset);
  d.name = name;
  d.group = group;
  d.kind = A::kind;
  // Describes one element, not the container: a std::vector<int> has the value type of int, and
  // kind says that it is a vector.
  d.valueType = E::type;
  d.valueFlags = E::flags;
  d.valueHandler = E::handler();
  d.valueEnum = E::enumInfo();
  // For maps the item fields describe the key. std::map<std::string, int> gets the type of int as
  // valueType and vdt_string as itemType.
  if (A::kind == pk_map) {
    d.itemType = K::type;
    d.itemFlags = K::flags;
    d.itemHandler = K::handler();
    d.itemEnum = K::enumInfo();
  } else {
    // A string counts as a sequence of characters, so a std::string member has valueType
    // vdt_string and itemType vdt_char. The same holds for the elements of a vector of strings,
    // while other types repeat their value type.
    d.itemType = E::type == vdt_string ? vdt_char : E::type;
    d.itemFlags = d.valueFlags;
    d.itemHandler = d.valueHandler;
    d.itemEnum = d.valueEnum;
  }
  // Just the pointer is stored, so the default value has to live as long as the record.
  d.defaultValue = defaultValue;
  d.get = &A::get;
  d.get_ref = &A::get_ref;
  d.set = &A::set;
  d.getPropDefs = &DefaultPropCustomDataInfoAccesser<typename A::Elem>::getPropDefs;
  d.op = A::op;
  return d;
}

// Default value of a member, converted to the member's own type.
template <class M, class V>
const ValueData* makeDefaultFor(const V& v) {
  // The cast makes the stored type match the property. A literal such as "square" given for a
  // std::string member becomes a std::string first, instead of being stored as a character
  // pointer.
  return makeDefaultValue(static_cast<M>(v));
}

struct PropTable {
  std::vector<PropDef> defs;
  explicit PropTable(std::initializer_list<PropDef> list) : defs(list) {
    // An id equals the record's place in the table, because getClassPropertyDefById uses it
    // directly as an index. Reordering the entries in a class's table therefore changes their ids.
    for (size_t i = 0; i < defs.size(); ++i) defs[i].id = static_cast<unsigned>(i);
  }
  const PropDef* get(unsigned* count) const {
    if (count) *count = static_cast<unsigned>(defs.size());
    // The vector is not changed after construction, so pointers to its records stay valid as long
    // as the table does. An empty table is reported as nullptr with count 0.
    return defs.empty() ? nullptr : defs.data();
  }
};

}  // namespace _internal
}  // namespace rflx

// Property table of a class, inside its body after RFLX_CLASS:
//   RFLX_PROPERTIES(Shape, RFLX_PROP(mSides), RFLX_PROP_EX(mName, "Text", "square"))
// Offsets come from the compiler's offsetof, which is exact for the members
// of classes with (non-virtual) multiple bases.
#define RFLX_PROPERTIES(TClass, ...)                                          \
  _Pragma("GCC diagnostic push")                                              \
  _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                    \
  static const ::rflx::PropDef* _getPropDefs(unsigned* count) {               \
    using _RflxSelf = TClass;                                                 \
    static const ::rflx::_internal::PropTable _table{__VA_ARGS__};            \
    return _table.get(count);                                                 \
  }                                                                           \
  _Pragma("GCC diagnostic pop")

// Works only inside RFLX_PROPERTIES, which defines _RflxSelf. The member's spelling becomes the
// property name, so renaming the member also changes the name that lookups must use. No default is
// given, so setBasePropertiesDefault leaves such a member alone.
#define RFLX_PROP(member)                                                                                 \
  ::rflx::_internal::makePropDef<decltype(_RflxSelf::member)>(offsetof(_RflxSelf, member), #member, nullptr, \
                                                              nullptr)
// With a group name (or nullptr) and a default value.
#define RFLX_PROP_EX(member, groupName, defaultValue)                                   \
  ::rflx::_internal::makePropDef<decltype(_RflxSelf::member)>(                          \
      offsetof(_RflxSelf, member), #member, groupName,                                  \
      ::rflx::_internal::makeDefaultFor<decltype(_RflxSelf::member)>(defaultValue))
// Sets a group but no default value, so resetting to defaults passes over this member.
#define RFLX_PROP_GROUP(member, groupName)                                                                \
  ::rflx::_internal::makePropDef<decltype(_RflxSelf::member)>(offsetof(_RflxSelf, member), #member, groupName, \
                                                              nullptr)
