/* Plexa: block compression into files over zlib (format in Plexa.h). */

#include "Plexa.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <zlib.h>

/* kChunk, 65536 bytes, is the size of the heap buffer through which both directions move
   compressed data. */
enum { kHeaderSize = 16, kVersion = 1, kChunk = 1 << 16 };
static const unsigned char kMagic[4] = {'P', 'L', 'X', 'A'};

static void putLe32(unsigned char* p, uint32_t v) {
    /* Bytes are placed by shifting, so the file is the same on a machine of any byte order: 50000
       (0xC350) becomes 50 C3 00 00. */
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static uint32_t getLe32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint32_t crcOf(const unsigned char* data, size_t n) {
    /* This call returns the starting value of the CRC, which is also the result for an empty
       block. */
    uLong crc = crc32(0L, Z_NULL, 0);
    while (n > 0) {
        /* zlib takes the length as a uInt, so a large block goes in pieces of at most 1 GiB:
           0x7FFFFFFF bytes take two steps, 0x40000000 and 0x3FFFFFFF. */
        const uInt step = n > 0x40000000u ? 0x40000000u : (uInt)n;
        crc = crc32(crc, data, step);
        data += step;
        n -= step;
    }
    return (uint32_t)crc;
}

/* Deflates the block into the open file; 1 on success. */
static int deflateInto(FILE* out, const unsigned char* data, size_t n) {
    z_stream z;
    /* Zeroed allocator fields make zlib use its default memory functions. */
    memset(&z, 0, sizeof z);
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
        return 0;
    unsigned char* chunk = malloc(kChunk);
    int ok = chunk != NULL;
    z.next_in = (Bytef*)data;
    /* The whole block is offered at once; it fits because the length came from a non-negative int.
       Z_FINISH can therefore be used from the first call on. */
    z.avail_in = (uInt)n;
    int flush = Z_FINISH;
    while (ok) {
        z.next_out = chunk;
        z.avail_out = kChunk;
        const int r = deflate(&z, flush);
        if (r == Z_STREAM_ERROR) {
            ok = 0;
            break;
        }
        /* A round may fill the chunk completely or only in part; just the bytes produced are
           written. The loop goes on until zlib reports the end of the stream. */
        const size_t have = kChunk - z.avail_out;
        if (have && fwrite(chunk, 1, have, out) != have)
            ok = 0;
        if (r == Z_STREAM_END)
            break;
    }
    free(chunk);
    deflateEnd(&z);
    return ok;
}

int CompressItToFile(const void* block, const char* fileName, int* length) {
    if (!block || !fileName || !*fileName || !length || *length < 0)
        return 0;
    const size_t n = (size_t)*length;
    const size_t nameLength = strlen(fileName);
    /* 16 extra bytes are enough: ".part" takes 5, the number at most 5 digits, the final zero 1. */
    char* temporary = malloc(nameLength + 16);
    if (!temporary)
        return 0;
    snprintf(temporary, nameLength + 16, "%s.part%d", fileName, (int)(getpid() % 100000));
    FILE* out = fopen(temporary, "wb");
    if (!out) {
        free(temporary);
        return 0;
    }
    unsigned char header[kHeaderSize];
    memcpy(header, kMagic, 4);
    putLe32(header + 4, kVersion);
    putLe32(header + 8, (uint32_t)n);
    putLe32(header + 12, crcOf(block, n));
    int ok = fwrite(header, 1, sizeof header, out) == sizeof header && deflateInto(out, block, n);
    /* fflush hands the C library's buffer to the system and fsync sends it to the disk. Both come
       before the rename, so the target's name never changes to data that failed to be written. */
    if (fflush(out) != 0 || fsync(fileno(out)) != 0)
        ok = 0;
    if (fclose(out) != 0)
        ok = 0;
    if (ok && rename(temporary, fileName) != 0)
        ok = 0;
    if (!ok)
        remove(temporary);
    free(temporary);
    return ok;
}

int ExpandItFromFile(const char* fileName, void* block, int* capacity) {
    if (!fileName || !block || !capacity || *capacity < 0)
        return 0;
    FILE* in = fopen(fileName, "rb");
    if (!in)
        return 0;
    unsigned char header[kHeaderSize];
    if (fread(header, 1, sizeof header, in) != sizeof header || memcmp(header, kMagic, 4) != 0 ||
        getLe32(header + 4) != kVersion) {
        fclose(in);
        return 0;
    }
    const uint32_t length = getLe32(header + 8), crc = getLe32(header + 12);
    if (length > (uint32_t)*capacity || length > 0x7FFFFFFFu) {
        fclose(in);
        return 0;
    }
    z_stream z;
    /* avail_in of 0 also makes the loop below begin with a read. */
    memset(&z, 0, sizeof z);
    unsigned char* chunk = malloc(kChunk);
    if (!chunk || inflateInit(&z) != Z_OK) {
        free(chunk);
        fclose(in);
        return 0;
    }
    /* Output room is exactly the announced length: a stream that would
     * expand past it is corrupt and never writes beyond it. */
    z.next_out = block;
    z.avail_out = length;
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        if (z.avail_in == 0) {
            const size_t got = fread(chunk, 1, kChunk, in);
            if (got == 0)
                break; /* short file */
            z.next_in = chunk;
            z.avail_in = (uInt)got;
        }
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        if (r == Z_OK && z.avail_out == 0 && z.avail_in > 0) {
            /* Room is full but the stream has not ended: more data than announced. */
            r = Z_DATA_ERROR;
            break;
        }
    }
    /* The length check refuses a stream that ends early, the CRC one that expands to the right
       length with wrong bytes. */
    int ok = r == Z_STREAM_END && z.total_out == length && crcOf(block, length) == crc;
    /* Extra bytes may already lie in the chunk (avail_in) or still be unread in the file (fgetc),
       so both are looked at. */
    if (ok) {
        /* Nothing may follow the stream. */
        if (z.avail_in > 0 || fgetc(in) != EOF)
            ok = 0;
    }
    inflateEnd(&z);
    free(chunk);
    fclose(in);
    return ok ? (int)length : 0;
}
