// The first start in a folder: a folder without a calendar directory gets an empty one, so
// a newcomer can start at once.
#pragma once

#include <filesystem>
#include <string>

namespace tembrola::directory {

// Creates "TEMBROLA.DIR" when it is missing: 11 slots of 30 characters with a key of 1,
// slot 11 a settings record of blanks with range 0, slots 1 to 10 never used except that
// calendar files already in the folder are listed as "Recovered n" in the slot of their
// digit, the slots between them marked deleted. The file is written once and flushed with
// its folder. Returns false and says why in `problem` when the file could not be made, or
// when an existing one is a dangling link or cannot be read; a readable existing file is
// left alone.
bool ensureDirectoryFile(const std::filesystem::path& folder, std::string& problem);

}  // namespace tembrola::directory
