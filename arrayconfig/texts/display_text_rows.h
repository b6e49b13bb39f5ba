// The rows of the display-text table, one array per family of keys. The
// mapper's constructor stores them all; nothing else reads these arrays.
#pragma once
#include <cstddef>

namespace Texts {

struct DisplayTextRow {
    const char* key;
    const char* text;
};

extern const DisplayTextRow messageTextRows[];
extern const size_t messageTextRowsCount;
extern const DisplayTextRow attributeNameTextRows[];
extern const size_t attributeNameTextRowsCount;
extern const DisplayTextRow statusValueTextRows[];
extern const size_t statusValueTextRowsCount;
extern const DisplayTextRow settingValueTextRows[];
extern const size_t settingValueTextRowsCount;

}  // namespace Texts
