/*
 * Reads a whole file by passing path and buffer to readWholeFile.
 */
#include "GERender/ByteReader.h"

#include "GEBase/WholeFile.h"

bool readFileBytes(const char* path, std::vector<unsigned char>& out) { return readWholeFile(path, out); }
