#pragma once
// The body of the save-record fuzz targets: read any bytes into a fresh
// record, run the record's queries over what it read, and write it again.
#include "UserArchive/PlayerProfile.h"

#include <cstddef>
#include <cstdint>

namespace archfuzz {

template <class Record, class Exercise>
void fuzzRecord(const std::uint8_t* data, std::size_t size, Exercise exercise) {
  Record record;
  BinaryAccess::Reader reader;
  reader.LoadFromMemory(data, (unsigned)(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));
  record.deserialize(reader);
  exercise(record);
  BinaryAccess::Writer writer;
  record.serialize(writer);
}

}  // namespace archfuzz
