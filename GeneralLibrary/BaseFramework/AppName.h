#pragma once
// The title's application name: the first word of "Data/AppName.txt", which
// names the folder of Data/ holding the title's configuration and content.
#include <cstddef>
#include <string>

// The bytes of the file looked at: a name is far shorter, and a damaged file
// of any size is read no further.
constexpr std::size_t kAppNameFileBytes = 256;
// The longest name that names a folder.
constexpr std::size_t kMaxAppName = 64;

// The first word of `bytes` (up to a space, tab or line end), empty when
// there is none.
std::string appNameOf(const char* bytes, std::size_t size);

// The name in the file at `path`, from its first kAppNameFileBytes bytes;
// empty when the file is missing or holds no word.
std::string readAppName(const char* path);

// Whether `name` is a plain name (letters, digits, '_', '-', '.'; at most
// kMaxAppName) of an existing folder in the working folder's "Data/".
bool namesDataFolder(const std::string& name);
