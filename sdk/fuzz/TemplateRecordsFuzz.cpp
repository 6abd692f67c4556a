// Fuzz target: template downloads as a terminal sends them. The bytes are
// walked as a template view of variable records and of fixed 1670-byte
// records, and the index is built over them. Nothing is read past the
// input (a heap block of exactly its size), every record lies within the
// view, and the index names the same first record of each user and
// finger as a scan does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DeviceConnection.h"
#include "TemplateRecords.h"

using namespace tarkoem;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Walks the records; the bytes they cover, each record checked against the view.
std::size_t walk(const uint8_t* view, std::size_t size, bool fixed) {
    TemplateRecord r;
    std::size_t at = 0;
    while (TemplateRecordAt(view, size, at, fixed, r)) {
        check(r.size >= kTemplateRecordHeader && r.size <= size - at);
        check(r.data == view + at + kTemplateRecordHeader && r.length <= r.size - kTemplateRecordHeader);
        if (fixed)
            check(r.size == kFixedTemplateRecordSize);
        at += r.size;
    }
    return at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::unique_ptr<uint8_t[]> view(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(view.get(), data, size);
    walk(view.get(), size, true);
    const std::size_t walked = walk(view.get(), size, false);
    check(walked <= size);

    static int32_t* index = static_cast<int32_t*>(std::malloc(TemplateIndexBytes()));
    BuildTemplateIndex(index, view.get(), size);
    // Every record of the walk up to the first user number past the limit
    // is found through the index as the first of its user and finger.
    TemplateRecord r, first;
    for (std::size_t at = 0; TemplateRecordAt(view.get(), size, at, false, r) && r.number <= kIndexWalkLimit;
         at += r.size) {
        if (r.finger >= kTemplateIndexFingers)
            continue;
        const int32_t position = index[r.number * kTemplateIndexFingers + r.finger];
        check(position > 5 && static_cast<std::size_t>(position) <= at + kTemplateRecordHeader);
        check(FindTemplateRecord(view.get(), size, false, r.number, r.finger, first));
        check(first.data == view.get() + position);
        // Each finger of that user the index holds is a record of it.
        for (std::size_t finger = 0; finger < kTemplateIndexFingers; ++finger) {
            const int32_t p = index[r.number * kTemplateIndexFingers + finger];
            if (p == 0)
                continue;
            check(p > 5 && static_cast<std::size_t>(p) <= size);
            check(TemplateRecordAt(view.get(), size, static_cast<std::size_t>(p) - kTemplateRecordHeader, false,
                                   first));
            check(first.number == r.number && first.finger == finger);
        }
    }
    return 0;
}
