#ifndef PLEXA_H
#define PLEXA_H
/*
 * Plexa: a block of memory compressed into a file and expanded back.
 *
 * File layout (little-endian): the magic "PLXA", a 32-bit format version
 * (1), the 32-bit length of the block, the CRC-32 of the block, then one
 * zlib stream of the block. A file is written to a temporary name beside
 * the target and renamed over it only when complete, so a failed write
 * never leaves a half-written file under the target's name.
 */

#ifdef __cplusplus
extern "C" {
#endif

#define PLEXA_API __attribute__((visibility("default")))

/* Compresses *length bytes of block into the file. Non-zero on success; 0
 * for a null argument, a negative length, or a file that cannot be written. */
PLEXA_API int CompressItToFile(const void* block, const char* fileName, int* length);

/* Expands the file into block, which holds *capacity bytes. The length of
 * the expanded data; 0 when the file cannot be read, has a wrong magic or
 * version, announces more than the capacity, holds a corrupt or short
 * stream, or its data fail the CRC. Nothing past the capacity is written. */
PLEXA_API int ExpandItFromFile(const char* fileName, void* block, int* capacity);

#ifdef __cplusplus
}
#endif

#endif
