/*
 * Keeps text items in order and finds them by key through a hash index. Adding copies the text,
 * with a terminating zero, into one growing pool, records its address both as a slot and as a live
 * item, and links the slot number into the index chains. A key lookup walks one chain and maps the
 * slot it finds back to a live position. Slots and items are raw addresses into the pool, so
 * growth that moves the pool has to rewrite both arrays. The split functions clear the table
 * before adding, which lets one table serve many texts.
 */
#include "StringTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "Memory.h"

namespace tarkoem {

namespace {

// Bytes of 0xFF make each int -1, the empty mark. The next-slot arrays need no reset, because
// chain writes a slot's entry before linking the slot.
void emptyIndexes(StringTable* t) {
    std::memset(t->itemHeads, 0xFF, sizeof t->itemHeads);
    std::memset(t->itemTails, 0xFF, sizeof t->itemTails);
    std::memset(t->keyHeads, 0xFF, sizeof t->keyHeads);
    std::memset(t->keyTails, 0xFF, sizeof t->keyTails);
}

void dropSorted(StringTable* t) {
    memoryRelease(t->sorted);
    t->sorted = nullptr;
}

uint64_t prefixOf(const char* text, std::size_t length) {
    uint64_t v = 0;
    std::memcpy(&v, text, std::min<std::size_t>(length, sizeof v));
    return v;
}

// Appends `slot` at the end of a bucket's chain.
void chain(int* heads, int* tails, int* next, uint32_t hash, int slot) {
    // Linking at the tail keeps a bucket in order of adding, so among equal keys a walk from the
    // head meets the earliest one first.
    const uint32_t bucket = hash % kStringTableBuckets;
    next[slot] = -1;
    if (tails[bucket] < 0)
        heads[bucket] = slot;
    else
        next[tails[bucket]] = slot;
    tails[bucket] = slot;
}

// Grows one per-slot array to `capacity` entries; the table keeps the old
// array when this fails.
template <class T> bool resize(T*& array, int capacity) {
    void* p = memoryResize(array, sizeof(T) * static_cast<std::size_t>(capacity));
    if (!p)
        return false;
    array = static_cast<T*>(p);
    return true;
}

bool growSlots(StringTable* t) {
    if (t->slotCapacity > INT32_MAX - kStringTableSlotStep)
        return false;
    const int capacity = t->slotCapacity + kStringTableSlotStep;
    // A failure part way leaves some arrays longer than slotCapacity says. The capacity is raised
    // last, so the extra room goes unused until a later attempt resizes them to the same size
    // again.
    if (!resize(t->slots, capacity) || !resize(t->items, capacity) || !resize(t->itemNext, capacity) ||
        !resize(t->keyNext, capacity) || !resize(t->slotPrefix, capacity))
        return false;
    t->slotCapacity = capacity;
    return true;
}

// Makes room for `length` more bytes, growing by whole steps and moving every
// slot and item pointer with the pool.
bool reservePool(StringTable* t, std::size_t length) {
    if (length <= t->poolSize - t->poolUsed)
        return true;
    // Rounds the missing bytes up to whole steps. With 384 bytes free and 20000 wanted, the
    // shortfall is 19616, which takes 2 steps and adds 32768 bytes.
    const std::size_t shortfall = length - (t->poolSize - t->poolUsed);
    const std::size_t steps = (shortfall + kStringTablePoolStep - 1) / kStringTablePoolStep;
    if (steps > (SIZE_MAX - t->poolSize) / kStringTablePoolStep)
        return false;
    const std::size_t size = t->poolSize + steps * kStringTablePoolStep;
    const auto oldBase = reinterpret_cast<uintptr_t>(t->pool);
    char* pool = static_cast<char*>(memoryResize(t->pool, size));
    if (!pool)
        return false;
    if (pool != t->pool) { // the old pointers are only used as numbers here
        for (int i = 0; i < t->slotCount; ++i)
            t->slots[i] = pool + (reinterpret_cast<uintptr_t>(t->slots[i]) - oldBase);
        for (int i = 0; i < t->itemCount; ++i)
            t->items[i] = pool + (reinterpret_cast<uintptr_t>(t->items[i]) - oldBase);
    }
    t->pool = pool;
    t->poolSize = size;
    return true;
}

// Where the separator first occurs in an item; null when it does not.
const char* findSeparator(const StringTable* t, const char* text) {
    return std::strstr(text, t->separator);
}

// Adds the first `length` bytes of `text` as one item.
int addPiece(StringTable* t, const char* text, std::size_t length) {
    // Both kinds of growth come before the first write, so a -1 leaves items, counts and chains as
    // they were. The items array shares slotCapacity and needs no check of its own.
    if (t->slotCount == t->slotCapacity && !growSlots(t))
        return -1;
    if (length == SIZE_MAX || !reservePool(t, length + 1))
        return -1;
    char* copy = t->pool + t->poolUsed;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    t->poolUsed += length + 1;

    const int slot = t->slotCount++;
    t->slots[slot] = copy;
    t->items[t->itemCount++] = copy;
    t->slotPrefix[slot] = prefixOf(copy, length);
    // The key ends at the separator's first occurrence, the same place
    // StringTableKeyAt and StringTableValueAt use.
    if (const char* sep = findSeparator(t, copy))
        chain(t->keyHeads, t->keyTails, t->keyNext, ElfHash(copy, static_cast<std::size_t>(sep - copy)), slot);
    chain(t->itemHeads, t->itemTails, t->itemNext, ElfHash(copy, length), slot);
    dropSorted(t);
    return t->itemCount;
}

} // namespace

// Shifts in four bits per character and folds the top four back into bits 4 to 7, so the result
// fits in 28 bits. "AB" gives 0x41, then 0x410 + 0x42 = 0x452, which is 1106 and also its bucket
// number.
uint32_t ElfHash(const char* text, std::size_t length) {
    uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i) {
        h = (h << 4) + static_cast<unsigned char>(text[i]);
        if (const uint32_t g = h & 0xF0000000u) {
            h ^= g >> 24;
            h &= ~g;
        }
    }
    return h;
}

StringTable* StringTableCreate(const char* separator) {
    const std::size_t separatorLength = separator && *separator ? std::strlen(separator) : 1;
    if (separatorLength > kStringTableMaxSeparator)
        return nullptr;
    void* record = memoryAllocateZeroed(sizeof(StringTable));
    if (!record)
        return nullptr;
    auto* t = new (record) StringTable;
    std::memcpy(t->separator, separator && *separator ? separator : "=", separatorLength);
    t->separatorLength = separatorLength;
    emptyIndexes(t);
    t->pool = static_cast<char*>(memoryAllocate(kStringTablePoolStep));
    // growSlots sets the arrays one by one, so a failure here can leave some allocated and the
    // rest null; StringTableFree takes the record in that state.
    if (!t->pool || !growSlots(t)) {
        StringTableFree(t);
        return nullptr;
    }
    t->poolSize = kStringTablePoolStep;
    return t;
}

void StringTableFree(StringTable* table) {
    if (!table)
        return;
    for (void* p : {static_cast<void*>(table->pool), static_cast<void*>(table->slots),
                    static_cast<void*>(table->items), static_cast<void*>(table->itemNext),
                    static_cast<void*>(table->keyNext), static_cast<void*>(table->slotPrefix),
                    static_cast<void*>(table->sorted)})
        memoryRelease(p);
    memoryRelease(table);
}

void StringTableClear(StringTable* table) {
    if (!table)
        return;
    // Blocks and capacities are kept, so refilling up to the old size allocates nothing. Later
    // adds overwrite the old texts.
    table->poolUsed = 0;
    table->slotCount = 0;
    table->itemCount = 0;
    emptyIndexes(table);
    dropSorted(table);
}

int StringTableAdd(StringTable* table, const char* text) {
    if (!table)
        return -1;
    if (!text)
        return table->itemCount;
    return addPiece(table, text, std::strlen(text));
}

int StringTableSplit(StringTable* table, const char* text, const char* separatorText) {
    if (!table)
        return -1;
    // The text must not lie in this table's own pool, since the pieces are written there from the
    // start.
    StringTableClear(table);
    if (!text)
        return 0;
    const std::size_t sepLength = separatorText ? std::strlen(separatorText) : 0;
    const char* piece = text;
    if (sepLength) {
        for (const char* at; (at = std::strstr(piece, separatorText)) != nullptr; piece = at + sepLength)
            if (addPiece(table, piece, static_cast<std::size_t>(at - piece)) < 0)
                return -1;
    }
    return addPiece(table, piece, std::strlen(piece));
}

int StringTableSplitLines(StringTable* table, const char* text) {
    if (!table)
        return -1;
    StringTableClear(table);
    if (!text)
        return 0;
    const char* piece = text;
    for (const char* p = text; *p;) {
        if (*p != '\r' && *p != '\n') {
            ++p;
            continue;
        }
        if (addPiece(table, piece, static_cast<std::size_t>(p - piece)) < 0)
            return -1;
        // CR LF and LF CR end one line together.
        const char other = *p == '\r' ? '\n' : '\r';
        // Looking one character ahead reads the terminating zero at worst. Two equal characters,
        // such as LF LF, end two lines and leave an empty item between them.
        p += p[1] == other ? 2 : 1;
        piece = p;
    }
    return addPiece(table, piece, std::strlen(piece));
}

int StringTableFindKey(const StringTable* table, const char* key) {
    if (!table || !key)
        return -1;
    const std::size_t length = std::strlen(key);
    const uint64_t wanted = prefixOf(key, length);
    // Cuts the slot's prefix down to the key's length: 3 characters give 0xFFFFFF. This relies on
    // little-endian order, where the first characters are the low bytes. From 8 characters on the
    // whole prefix counts, because a shift by 64 would be undefined.
    const uint64_t mask = length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
    for (int s = table->keyHeads[ElfHash(key, length) % kStringTableBuckets]; s >= 0; s = table->keyNext[s]) {
        if ((table->slotPrefix[s] & mask) != wanted || std::strncmp(table->slots[s], key, length) != 0)
            continue;
        // The slot's live position: search back from where it was added.
        for (int i = std::min(s, table->itemCount - 1); i >= 0; --i)
            if (table->items[i] == table->slots[s])
                return i;
    }
    return -1;
}

int StringTableCount(const StringTable* table) { return table ? table->itemCount : 0; }

const char* StringTableItemAt(const StringTable* table, int position) {
    if (!table || position < 0 || position >= table->itemCount)
        return nullptr;
    return table->items[position];
}

const char* StringTableValueAt(const StringTable* table, int position) {
    const char* item = StringTableItemAt(table, position);
    const char* sep = item ? findSeparator(table, item) : nullptr;
    return sep ? sep + table->separatorLength : nullptr;
}

int StringTableKeyAt(const StringTable* table, int position, char* destination, int room) {
    const char* item = StringTableItemAt(table, position);
    if (!item)
        return -1;
    const char* sep = findSeparator(table, item);
    // Room is tested first, so the terminating zero needs a place too: for "abc=1" a room of 4
    // returns 3, a room of 3 returns -2. An absent separator is null and matches no address, so
    // the scan runs to the item's end.
    for (int i = 0;; ++i) {
        if (i >= room || !destination)
            return -2;
        if (item + i == sep) {
            destination[i] = '\0';
            return i;
        }
        if (item[i] == '\0') {
            destination[i] = '\0';
            return 0;
        }
        destination[i] = item[i];
    }
}

} // namespace tarkoem
