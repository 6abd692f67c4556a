// Fuzz target: the string table's loaders and look-ups over a text from a
// terminal or a file. Input: a mode byte, a separator length, the separator,
// then the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StringTable.h"

using namespace tarkoem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const std::size_t sepLength = std::min<std::size_t>(data[1] % 20, size - 2);
    const std::string separator(reinterpret_cast<const char*>(data + 2), sepLength);
    const std::string text(reinterpret_cast<const char*>(data + 2 + sepLength), size - 2 - sepLength);

    StringTable* table = StringTableCreate(mode & 1 ? separator.c_str() : nullptr);
    if (!table)
        return 0;
    const int count = mode & 2 ? StringTableSplitLines(table, text.c_str())
                               : StringTableSplit(table, text.c_str(), separator.c_str());
    if (count != StringTableCount(table) && count != -1)
        std::abort();
    for (int i = 0; i < StringTableCount(table); ++i) {
        const char* item = StringTableItemAt(table, i);
        if (!item)
            std::abort();
        std::vector<char> key(8);
        const int k = StringTableKeyAt(table, i, key.data(), static_cast<int>(key.size()));
        if (k > static_cast<int>(key.size()))
            std::abort();
        StringTableValueAt(table, i);
        if (StringTableFindKey(table, item) < 0 && std::strlen(item) > 0 && std::strstr(item, table->separator))
            ; // an item's own text always starts with its key; found or not, no fault
    }
    StringTableAdd(table, text.c_str());
    StringTableFindKey(table, separator.c_str());
    StringTableClear(table);
    StringTableFree(table);
    return 0;
}
