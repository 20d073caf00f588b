// The binary form: a 10-byte header and the root value, little-endian, read
// back with every field bounded by the buffer's length.
#include <cstring>

#include "data_tree/dt_internal.h"

namespace {

// Turns a document's tree into one block of bytes and back. Saving walks the values depth first
// into a growing buffer; loading checks the header, then decodes recursively, either into the
// document's root or into handler events. Each value starts with its type code, and the writer's
// and the reader's switches must agree on what follows it, so a change to one needs the same
// change in the other. Tables are attached to the tree before they are filled, so a load that
// fails midway is undone by clearing the root.
const uint32_t kHeaderSize = 10;

struct Writer : dt_growbuf {
  void u32(uint32_t v) {
    unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                          (unsigned char)(v >> 24)};
    put(b, 4);
  }
  void u16(uint16_t v) {
    unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
    put(b, 2);
  }
  void u64(uint64_t v) {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }

  // Recurses through containers, writing each key just before its value. A null is its type code
  // alone. The object {"a": true} takes 26 bytes: 8 for type and count, 10 for the key (type,
  // length, the letter and its zero) and 8 for the bool.
  void value(const _dt_value_t* v) {
    u32(v->type);
    switch (v->type) {
      case DT_BOOL:
      case DT_INT:
      case DT_UINT:
      case DT_LONG:
      case DT_ULONG: u32(v->payload.u32); break;
      case DT_BYTE:
      case DT_UBYTE: put(&v->payload.u8, 1); break;
      case DT_SHORT:
      case DT_USHORT: u16(v->payload.u16); break;
      case DT_SINGLE: {
        uint32_t bits;
        std::memcpy(&bits, &v->payload.f32, 4);
        u32(bits);
        break;
      }
      case DT_DOUBLE: {
        uint64_t bits;
        std::memcpy(&bits, &v->payload.f64, 8);
        u64(bits);
        break;
      }
      case DT_STRING:
        u32(v->payload.str->length);
        // The terminating zero goes out too, though the length leaves it out; the reader insists
        // on finding it there.
        put(v->payload.str->chars, v->payload.str->length + 1);
        break;
      case DT_OBJECT: {
        const _dt_object_t* o = v->payload.obj;
        uint32_t n = dt_count_of(o->count);
        u32(n);
        for (uint32_t i = 0; i < n; ++i) {
          value(o->members[i].key);
          value(&o->members[i].value->value);
        }
        break;
      }
      case DT_ARRAY: {
        uint32_t n = dt_count_of(v->payload.arr.count);
        u32(n);
        for (uint32_t i = 0; i < n; ++i) value(&v->payload.arr.elems[i]);
        break;
      }
      default: break;
    }
  }
};

// Decodes into a tree, or reports streaming events when `h` is set (and the
// value pointers are null). Every read is checked against the end.
struct Reader {
  const unsigned char* p;
  const unsigned char* end;
  // Null while a tree is built; the streaming paths, taken when the value pointer is null, rely on
  // it being set.
  dt_sad_handler_t* h;
  // The number of containers open around the value being read.
  int depth = 0;

  size_t left() const { return size_t(end - p); }
  bool u32(uint32_t* v) {
    if (left() < 4) return false;
    *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return true;
  }

  void emit(uint32_t type, const void* data) { dt_sad_value(h, type, data); }

  uint32_t value(_dt_value_t* v) {
    uint32_t type;
    if (!u32(&type)) return DT_LOAD_FAILED;
    // Scalars are gathered here first, so a read cut short leaves *v as it was. Strings and
    // containers write to v directly.
    _dt_value_t scalar;
    dt_value_init(&scalar, type);
    switch (type) {
      case DT_NULL:
        break;
      case DT_BOOL:
      case DT_INT:
      case DT_UINT:
      case DT_LONG:
      case DT_ULONG:
      case DT_SINGLE: {
        uint32_t bits;
        if (!u32(&bits)) return DT_LOAD_FAILED;
        std::memcpy(&scalar.payload, &bits, 4);
        break;
      }
      case DT_BYTE:
      case DT_UBYTE:
        if (left() < 1) return DT_LOAD_FAILED;
        scalar.payload.u8 = *p++;
        break;
      case DT_SHORT:
      case DT_USHORT:
        if (left() < 2) return DT_LOAD_FAILED;
        scalar.payload.u16 = uint16_t(p[0] | p[1] << 8);
        p += 2;
        break;
      case DT_DOUBLE: {
        uint32_t lo, hi;
        if (!u32(&lo) || !u32(&hi)) return DT_LOAD_FAILED;
        uint64_t bits = uint64_t(hi) << 32 | lo;
        std::memcpy(&scalar.payload.f64, &bits, 8);
        break;
      }
      case DT_STRING: {
        uint32_t n;
        // A length equal to what is left is refused as well, since the zero needs one more byte:
        // "abc" needs 4 bytes after its length.
        if (!u32(&n) || n >= left()) return DT_LOAD_FAILED;
        // The characters must end at the stated length: no zero inside, one after.
        if (p[n] != 0 || std::memchr(p, 0, n)) return DT_LOAD_FAILED;
        const char* chars = reinterpret_cast<const char*>(p);
        p += n + 1;
        if (!v) {
          // The handler gets a pointer into the caller's buffer, usable as a C string because of
          // the checks above.
          emit(DT_STRING, chars);
          return DT_OK;
        }
        return dt_value_set_string(v, chars, n) ? DT_OK : DT_OUT_OF_MEMORY;
      }
      case DT_OBJECT:
      case DT_ARRAY: {
        uint32_t n;
        if (!u32(&n)) return DT_LOAD_FAILED;
        // Every value takes at least 4 bytes: a count the rest cannot hold is damage.
        uint64_t least = uint64_t(n) * (type == DT_OBJECT ? 8 : 4);
        // The product is formed in 64 bits: 0x20000000 members times 8 would wrap to 0 in 32 bits
        // and pass. The test comes before the table is reserved, so a damaged count cannot ask for
        // a huge block.
        if (least > left()) return DT_LOAD_FAILED;
        // Bounds the recursion: 256 nested containers are read, and the 257th gives DT_TOO_DEEP.
        if (depth >= DT_MAX_DEPTH) return DT_TOO_DEEP;
        ++depth;
        uint32_t r = type == DT_OBJECT ? object(v, n) : array(v, n);
        --depth;
        return r;
      }
      default:
        return DT_LOAD_FAILED;
    }
    if (v) *v = scalar;
    else emit(type, type == DT_NULL ? nullptr : &scalar.payload);
    return DT_OK;
  }

  uint32_t object(_dt_value_t* v, uint32_t n) {
    if (!v) {
      dt_sad_event(h->on_object_begin, h);
      uint32_t r = DT_OK;
      for (uint32_t i = 0; i < n && r == DT_OK; ++i) {
        r = value(nullptr);
        if (r == DT_OK) r = value(nullptr);
      }
      // Sent after a failed member too, so every begin event has its end.
      dt_sad_event(h->on_object_end, h);
      return r;
    }
    if (!dt_value_set_object(v)) return DT_OUT_OF_MEMORY;
    _dt_object_t* o = v->payload.obj;
    if (!dt_object_reserve(o, n)) return DT_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < n; ++i) {
      _dt_pair_t* m = dt_object_append_member(o);
      if (!m) return DT_OUT_OF_MEMORY;
      _dt_value_t* key = m->key;
      _dt_indexed_value_t* iv = m->value;
      uint32_t r = value(key);
      if (r) return r;
      // The index files the member by this key, so a container used as a key is locked against
      // edits.
      if (dt_is_container(key)) dt_set_readonly(key, true);
      if ((r = value(&iv->value))) return r;
      // Indexed only once the key is complete. No lookup comes first, so equal keys in the data
      // all stay as members.
      dt_object_index_member(o, key);
    }
    return DT_OK;
  }

  uint32_t array(_dt_value_t* v, uint32_t n) {
    if (!v) {
      dt_sad_event(h->on_array_begin, h);
      uint32_t r = DT_OK;
      for (uint32_t i = 0; i < n && r == DT_OK; ++i) r = value(nullptr);
      dt_sad_event(h->on_array_end, h);
      return r;
    }
    if (!dt_value_set_array(v, n)) return DT_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < n; ++i)
      if (uint32_t r = value(&v->payload.arr.elems[i])) return r;
    return DT_OK;
  }
};

// Reads and checks the header; the reader then starts at the root value.
uint32_t readHeader(dt_datatree_d* d, const void* buffer, size_t length, Reader& r) {
  const unsigned char* b = static_cast<const unsigned char*>(buffer);
  r.p = b;
  r.end = b + length;
  dt_bin_header_t hd;
  // The two words take 8 bytes and the byte-order mark 2 more, so fewer than 10 bytes fail here,
  // before b[8] and b[9] are read.
  if (!r.u32(&hd.size) || !r.u32(&hd.version) || r.left() < 2) return DT_LOAD_FAILED;
  hd.endian[0] = char(b[8]);
  hd.endian[1] = char(b[9]);
  d->header = hd;
  if (hd.endian[0] != 'L' || hd.endian[1] != 'E') return DT_LOAD_FAILED;
  // The stated size may exceed 10, in which case the extra header bytes are skipped: with a size
  // of 12 the root starts at byte 12.
  if (hd.size < kHeaderSize || hd.size > length) return DT_LOAD_FAILED;
  r.p = b + hd.size;
  return DT_OK;
}

}  // namespace

// On success the caller owns the image; when memory runs out neither output is written. The
// document's own header is refilled on the way.
int dt_save_datatree_bin(dt_datatree_d* d, void** out_buffer, size_t* in_out_size) {
  DT_CHECK(dt_is_real_doc(d) && out_buffer && in_out_size, DT_LOAD_FAILED);
  Writer w;
  d->header.size = kHeaderSize;
  d->header.version = dt_bver();
  d->header.endian[0] = 'L';
  d->header.endian[1] = 'E';
  w.u32(d->header.size);
  w.u32(d->header.version);
  w.put(d->header.endian, 2);
  w.value(&d->root);
  if (w.ok) {  // the image keeps no spare room
    void* p = w.data;
    // If the shrink fails, w.data still points to the larger block, which serves as well.
    if (void* q = dt_realloc(&p, w.size)) w.data = static_cast<unsigned char*>(q);
  }
  size_t size = w.size;
  void* image = w.take();
  if (!image) return DT_OUT_OF_MEMORY;
  *out_buffer = image;
  *in_out_size = size;
  return DT_OK;
}

int dt_load_datatree_bin(dt_datatree_d* d, const void* buffer, size_t length) {
  DT_CHECK(dt_is_real_doc(d) && (buffer || !length), DT_LOAD_FAILED);
  // The old tree goes before the new data is looked at, so a refused header also leaves the root
  // empty.
  dt_clear_root(d);
  Reader r{nullptr, nullptr, nullptr};
  uint32_t status = readHeader(d, buffer, length, r);
  if (status == DT_OK) status = r.value(&d->root);
  if (status != DT_OK) dt_clear_root(d);
  return int(status);
}

// The root is cleared and stays empty, as the values go only to the handler. Events are sent while
// reading, so damage further on shows up after some of them have been delivered; only the returned
// status tells whether the data was whole.
int dt_load_datatree_bin_sad(dt_datatree_d* d, dt_sad_handler_t* h, const void* buffer,
                             size_t length) {
  DT_CHECK(dt_is_real_doc(d) && h && (buffer || !length), DT_LOAD_FAILED);
  dt_clear_root(d);
  Reader r{nullptr, nullptr, h};
  uint32_t status = readHeader(d, buffer, length, r);
  if (status == DT_OK) status = r.value(nullptr);
  return int(status);
}
