// The pure template exports: layout conversion and fitting, and the merge
// and split of multi-finger containers. Templates given by a pointer alone
// are read as far as their own header says they reach (TemplateExtent).

#include <cstdio>
#include <cstring>

#include "TemplateCodec.h"
#include "TemplateContainer.h"
#include "tarkoemsdk.h"

using namespace tarkoem;

namespace {

constexpr int kOk = 1, kBadArgument = 4;
constexpr std::size_t kShortestConverted = 50; // a result this short is no template

int merge(unsigned char** templates, int count, unsigned char* out, const char* name) {
    // The caller's containers hold their own length; the output 16384 bytes.
    const int n = MergeTemplates(templates, nullptr, count, out, kContainerLimit, name, stdout);
    std::fflush(stdout);
    return n;
}

int split(unsigned char* container, unsigned char** outs, int* count, int* sizes, const char* name) {
    const int n = SplitTemplate(container, kContainerLimit, outs, count, sizes, name, stdout);
    std::fflush(stdout);
    return n;
}

} // namespace

int TESSOR_MERGE_TEMPLATE(unsigned char** templates, int count, unsigned char* out) {
    return merge(templates, count, out, "TESSOR_MERGE_TEMPLATE");
}

int Q_MergeTemplate(unsigned char** templates, int count, unsigned char* out) {
    return merge(templates, count, out, "Q_MergeTemplate");
}

int TESSOR_SPLIT_TEMPLATE(unsigned char* container, unsigned char** outs, int* count, int* sizes) {
    return split(container, outs, count, sizes, "TESSOR_SPLIT_TEMPLATE");
}

int Q_SplitTemplate(unsigned char* container, unsigned char** outs, int* count, int* sizes) {
    return split(container, outs, count, sizes, "Q_SplitTemplate");
}

int Q_FPTempLength(const unsigned char* t, int* length) {
    if (!t || !length)
        return kBadArgument;
    const std::size_t n = TemplateLength(t, TemplateExtent(t));
    *length = static_cast<int>(n);
    return n > 0 ? kOk : kBadArgument;
}

int Q_SetFPTempLength(unsigned char* t, int target) {
    if (!t || target <= 0)
        return kBadArgument;
    const auto room = static_cast<std::size_t>(target);
    return FitTemplateLength(t, TemplateExtent(t), room, room) > 0 ? kOk : kBadArgument;
}

int Q_FPTempConvert(const unsigned char* src, unsigned char* dst, int* length) {
    if (!src || !dst || !length)
        return kBadArgument;
    const std::size_t n = ConvertToRowLayout(src, TemplateExtent(src), dst, Q_FP_ROW_TEMPLATE_SIZE);
    if (n <= kShortestConverted)
        return kBadArgument;
    *length = static_cast<int>(n);
    return kOk;
}

int Q_FPTempConvertNew(const unsigned char* src, unsigned char* dst, int* length) {
    if (!src || !dst || !length)
        return kBadArgument;
    MinutiaTemplate t;
    if (!ParseTemplate(src, TemplateExtent(src), t))
        return kBadArgument;
    // The result fits the caller's 2048 bytes: a longer one goes without
    // its direction field.
    uint8_t scratch[kCompactLayoutMax];
    std::size_t n = WriteCompactLayout(true, t, scratch, sizeof scratch);
    if (n > Q_FP_TEMPLATE_SIZE)
        n = WriteCompactLayout(false, t, scratch, sizeof scratch);
    if (n <= kShortestConverted)
        return kBadArgument;
    std::memcpy(dst, scratch, n);
    const int wanted = *length;
    if (wanted > 100 && wanted < Q_FP_TEMPLATE_SIZE && static_cast<std::size_t>(wanted) < n)
        n = FitTemplateLength(dst, n, Q_FP_TEMPLATE_SIZE, static_cast<std::size_t>(wanted));
    *length = static_cast<int>(n);
    return kOk;
}
