#pragma once
// An ordered table of text items with lookup by whole item and by key (the
// characters before the first occurrence of the separator). Every item lives
// in one text pool; item texts handed out point into it and stay valid until
// the next change of the table. Failures are reported by the results only.

#include <cstddef>
#include <cstdint>

namespace tarkoem {

inline constexpr int kStringTableBuckets = 2043;
inline constexpr std::size_t kStringTablePoolStep = 16384;
inline constexpr int kStringTableSlotStep = 256;
inline constexpr std::size_t kStringTableMaxSeparator = 16;

struct StringTable {
    char* pool = nullptr;         // every item added since the last clear, each ended
    std::size_t poolSize = 0;     // grows by kStringTablePoolStep
    std::size_t poolUsed = 0;
    char** slots = nullptr;       // per item ever added, in order of adding
    int slotCount = 0;
    int slotCapacity = 0;         // grows by kStringTableSlotStep
    char** items = nullptr;       // the live items in order
    int itemCount = 0;
    char separator[kStringTableMaxSeparator + 1] = {};
    std::size_t separatorLength = 0;
    // Hashed indexes: bucket heads and tails (slot numbers, -1 empty) and a
    // next-slot chain per slot, in order of adding. Items without the
    // separator are not in the key index.
    int itemHeads[kStringTableBuckets];
    int itemTails[kStringTableBuckets];
    int* itemNext = nullptr;
    int keyHeads[kStringTableBuckets];
    int keyTails[kStringTableBuckets];
    int* keyNext = nullptr;
    // First eight bytes of each slot's text (zero-padded), so a lookup can
    // pass over most of a bucket without touching the pool.
    uint64_t* slotPrefix = nullptr;
    char** sorted = nullptr;      // optional ordered view; dropped by every change
};

// The ELF hash of the first `length` bytes.
uint32_t ElfHash(const char* text, std::size_t length);

// An empty table; `separator` null or empty means "=". Null when an
// allocation fails (nothing leaks) or the separator is longer than 16.
StringTable* StringTableCreate(const char* separator);
// Frees everything; accepts null.
void StringTableFree(StringTable* table);
// No items, no slots, empty pool and indexes, no sorted view.
void StringTableClear(StringTable* table);
// Appends a copy of `text` as the last item. The new item count; -1 when
// growing fails (the table keeps what it had); the count for a null text.
int StringTableAdd(StringTable* table, const char* text);
// Clears and adds the pieces between occurrences of `separatorText`; the
// piece after the last occurrence is always added, even when empty. The item
// count, or -1 when growing fails. An empty or null separator adds the whole
// text as one item; a null text leaves the table empty.
int StringTableSplit(StringTable* table, const char* text, const char* separatorText);
// Clears and adds the lines of `text`: CR, LF, CR LF and LF CR each end one;
// the part after the last line end is always added. As StringTableSplit.
int StringTableSplitLines(StringTable* table, const char* text);
// Live position of the first item, in the key bucket's order, whose text
// begins with `key`; -1 when none.
int StringTableFindKey(const StringTable* table, const char* key);
// Live item count.
int StringTableCount(const StringTable* table);
// The item at a live position; null out of range.
const char* StringTableItemAt(const StringTable* table, int position);
// The text after the first occurrence of the separator; null for a position
// out of range or an item without the separator.
const char* StringTableValueAt(const StringTable* table, int position);
// Copies the item's characters before the separator into `destination` with
// a terminating zero and returns their number. 0 when the key is empty, or
// the item has no separator (then `destination` holds the whole item); -1
// for a position out of range; -2 when `room` characters were copied before
// the separator or the end was reached: `destination` is then NOT ended.
int StringTableKeyAt(const StringTable* table, int position, char* destination, int room);

} // namespace tarkoem
