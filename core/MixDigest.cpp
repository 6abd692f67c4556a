/*
 * Computes a digest of up to 256 bytes from input of any length and supplies the 16-byte block
 * cipher that finishes it. Input bytes are folded into a 256-byte buffer and, in parallel, into a
 * small set of mixing words stirred after every eighth byte. At the end the mixing words become
 * the cipher key, and the buffer is encrypted with it to give the result. A context must pass
 * through init, any number of updates and final, in that order. Changing a constant, a shift or
 * the order of steps changes the output, so results stored earlier would no longer match.
 */
#include "core/MixDigest.h"

#include <algorithm>

namespace {

// Fixed values shared by every program that reads or writes stored secrets.
constexpr std::array<std::uint8_t, 256> kStartTable = {
    0xC5, 0xAA, 0x64, 0xC2, 0x9F, 0x94, 0x97, 0xC8, 0x46, 0x11, 0x3E, 0x72, 0xFC, 0xEB, 0xCC, 0x97,
    0x12, 0xCD, 0x32, 0x66, 0xE9, 0x41, 0x56, 0x55, 0x2E, 0x03, 0x42, 0xD2, 0xA8, 0x40, 0x35, 0x8D,
    0x62, 0xBD, 0x66, 0x6B, 0xE3, 0xA5, 0x43, 0x30, 0xD2, 0xB2, 0xCE, 0x48, 0x5D, 0x14, 0xAD, 0x3D,
    0x63, 0xC2, 0xB1, 0x5C, 0x93, 0x0F, 0xD1, 0x4C, 0xB1, 0x35, 0xBE, 0x1F, 0x0D, 0x5A, 0x74, 0x40,
    0x49, 0x8D, 0x17, 0x1F, 0xAE, 0x91, 0xB4, 0xBF, 0xFD, 0xF4, 0x56, 0x6E, 0x31, 0xF0, 0xD3, 0xA1,
    0xA7, 0x83, 0xBC, 0x0D, 0xF0, 0x9E, 0x41, 0x01, 0x48, 0xDE, 0xD4, 0x23, 0x76, 0x69, 0xC0, 0xCE,
    0xFA, 0x13, 0xA8, 0xB0, 0xA8, 0xB8, 0x77, 0xC4, 0xD4, 0xB1, 0x64, 0x3B, 0x88, 0x72, 0x2A, 0x38,
    0x31, 0xFE, 0x38, 0xFA, 0xC8, 0x85, 0x00, 0xE5, 0x40, 0x12, 0xB6, 0x0B, 0xEF, 0x11, 0x6A, 0x84,
    0x79, 0xC6, 0x18, 0xD7, 0xEF, 0x16, 0x5B, 0xAE, 0xC6, 0x6C, 0xC7, 0xA7, 0xEF, 0x4E, 0x30, 0x58,
    0xBF, 0x11, 0x27, 0x11, 0x7C, 0x4F, 0x49, 0x0A, 0x14, 0xCD, 0x0A, 0x7B, 0x34, 0x52, 0xB2, 0xF0,
    0xE1, 0x58, 0x15, 0x54, 0xB5, 0x53, 0xB4, 0xD2, 0x0C, 0x85, 0x82, 0x2A, 0xE5, 0x4D, 0x65, 0x59,
    0x2A, 0x1C, 0x82, 0xC7, 0xB2, 0x6F, 0xAF, 0x25, 0xCB, 0xC2, 0xB1, 0xE2, 0x5C, 0xCA, 0x91, 0x2D,
    0x66, 0x1D, 0x10, 0xD7, 0xC3, 0x13, 0x05, 0x5E, 0x18, 0xD4, 0xF3, 0xDA, 0x2C, 0xAA, 0xC2, 0x27,
    0x06, 0x27, 0xC5, 0x42, 0x9E, 0xD1, 0xC5, 0x79, 0x84, 0xC9, 0x6C, 0xF6, 0x99, 0xCB, 0x7B, 0x50,
    0x91, 0x40, 0xCF, 0x5A, 0x60, 0xD8, 0x5E, 0xB6, 0x88, 0xD1, 0x58, 0x48, 0xB0, 0xD2, 0x4B, 0x62,
    0x41, 0x42, 0xBD, 0xAB, 0x7C, 0x5C, 0x61, 0x75, 0xE2, 0x7E, 0xBB, 0xC3, 0x1A, 0xC1, 0x45, 0x2C,
};
constexpr std::uint32_t kStartWord = 0x6A09E667u;
// Final takes between one and eight bytes from the front, just enough to complete the current
// group of eight.
constexpr std::array<std::uint8_t, 8> kPad = {0x80, 0x5C, 0x36, 0xA5, 0x3C, 0xC3, 0x69, 0x96};
// One word per pass of the key schedule; it is the only thing that makes the four passes differ.
constexpr std::array<std::uint32_t, 4> kSalt = {0x243F6A88u, 0x85A308D3u, 0x13198A2Eu, 0x03707344u};
// Shift counts of the word mixer.
constexpr int s1 = 16, s2 = 11, s3 = 3, s4 = 7, s5 = 9, s6 = 13, s7 = 5, s8 = 17;

// Bytes 01 02 03 04 give 0x04030201 on every host. Each byte is widened to unsigned before
// shifting, because a promoted signed int could overflow at shift 24.
std::uint32_t loadLE(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void storeLE(std::uint32_t v, std::uint8_t* p) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

// Mixing bytes: word 0 first, each word little-endian, whatever the host's byte order.
void xorMixingByte(MixDigestContext& c, int i, std::uint8_t x) {
  // Byte 5, for example, goes to word 1 at shift 8.
  const int word = i / 4, shift = (i % 4) * 8;
  c.mixingWords[size_t(word)] ^= std::uint32_t(x) << shift;
}

// The words are loaded in reverse and stored back in forward order, so each call also changes
// their positions. Additions wrap modulo 2^32, which unsigned arithmetic guarantees.
void mixWords(MixDigestContext& c) {
  std::uint32_t a = c.mixingWords[3], b = c.mixingWords[2], cc = c.mixingWords[1], d = c.mixingWords[0];
  for (int pass = 0; pass < 4; ++pass) {
    a += d; d += a; a ^= a >> s1;
    b += a; a += b; b ^= b << s2;
    cc += b; b += cc; cc ^= cc >> s3;
    d += cc; cc += d; d ^= d << s4;
    a += d; d += a; a ^= a >> s5;
    b += a; a += b; b ^= b << s6;
    cc += b; b += cc; cc ^= d >> s7;
    d += cc; cc += d; d ^= d << s8;
  }
  c.mixingWords[0] = a;
  c.mixingWords[1] = b;
  c.mixingWords[2] = cc;
  c.mixingWords[3] = d;
}

// Eight words, each mixed into its neighbours.
void mixEight(std::array<std::uint32_t, 8>& w) {
  auto& [a, b, c, d, e, f, g, h] = w;
  a ^= b << 11; d += a; b += c;
  b ^= c >> 2;  e += b; c += d;
  c ^= d << 8;  f += c; d += e;
  d ^= e >> 16; g += d; e += f;
  e ^= f << 10; h += e; f += g;
  f ^= g >> 4;  a += f; g += h;
  g ^= h << 8;  b += g; h += a;
  h ^= a >> 9;  c += h; a += b;
}

// Derives two words from the right half and one round key. The caller only XORs them into the left
// half, so this function need not be invertible.
void roundFunction(std::uint32_t r0, std::uint32_t r1, const std::array<std::uint32_t, 2>& key, std::uint32_t& f0,
                   std::uint32_t& f1) {
  std::uint32_t t0 = r0 + key[0];
  std::uint32_t t1 = r1 ^ key[1];
  t0 ^= t1 << 5;
  t1 += t0 >> 3;
  t0 += t1 ^ (t1 >> 11);
  t1 ^= t0 << 9;
  t0 += t1 >> 7;
  f0 = t0;
  f1 = t1;
}

}  // namespace

void MixDigestInit(MixDigestContext& context) {
  context.bufferIndex = 0;
  context.buffer = kStartTable;
  context.keyByteIndex = 0;
  context.mixingWords.fill(kStartWord);
}

// Both indexes persist in the context, so data split over several calls gives the same state as
// one call. With length 0 the data pointer is never read.
void MixDigestUpdate(MixDigestContext& context, const std::uint8_t* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t x = data[i];
    context.buffer[size_t(context.bufferIndex)] ^= x;
    // The position wraps after 255, so the 257th byte is XORed over the same place as the first.
    context.bufferIndex = (context.bufferIndex + 1) & 0xFF;
    xorMixingByte(context, context.keyByteIndex, x);
    if (++context.keyByteIndex == 8) {
      context.keyByteIndex = 0;
      mixWords(context);
    }
  }
}

// Changes the context in place: padding goes through the normal update and the buffer ends up
// encrypted. Run init again before using the context for another digest.
std::vector<std::uint8_t> MixDigestFinal(MixDigestContext& context, std::size_t n) {
  // With keyByteIndex 3, five pad bytes are added; with 0, all eight. The mixing words are
  // therefore stirred at least once, even for empty input.
  MixDigestUpdate(context, kPad.data(), size_t(8 - context.keyByteIndex));
  std::uint8_t key[16];
  for (int i = 0; i < 4; ++i) storeLE(context.mixingWords[size_t(i)], key + 4 * i);
  const MixBlockCipher cipher = MixBlockInit(key, 8, MixDirection::Encrypt);
  // The sixteen blocks cover the whole buffer, each encrypted separately under the same key,
  // whatever length was requested.
  for (std::size_t block = 0; block < 16; ++block) MixBlockEncrypt(cipher, context.buffer.data() + 16 * block);
  // A request for 300 bytes yields 256, and 0 yields an empty vector. A shorter digest is a prefix
  // of a longer one.
  n = std::min<std::size_t>(n, 256);
  return {context.buffer.begin(), context.buffer.begin() + long(n)};
}

std::vector<std::uint8_t> MixDigestBuffer(std::size_t n, const std::uint8_t* data, std::size_t length) {
  MixDigestContext context;
  MixDigestInit(context);
  MixDigestUpdate(context, data, length);
  return MixDigestFinal(context, n);
}

MixBlockCipher MixBlockInit(const std::uint8_t key[16], int rounds, MixDirection direction) {
  MixBlockCipher cipher;
  cipher.direction = direction;
  // Out-of-range counts are adjusted silently: 2 becomes 4 and 40 becomes 16. The upper bound
  // matches the sixteen round keys available.
  cipher.rounds = std::clamp(rounds, 4, 16);
  std::array<std::uint32_t, 32> words{};
  const std::uint32_t k[4] = {loadLE(key), loadLE(key + 4), loadLE(key + 8), loadLE(key + 12)};
  for (int p = 0; p < 4; ++p) {
    const std::uint32_t s = kSalt[size_t(p)];
    // Every pass restarts from the key words interleaved with its own salt word, then contributes
    // eight of the 32 schedule words.
    std::array<std::uint32_t, 8> w = {k[0], s, k[1], s, k[2], s, k[3], s};
    for (int i = 0; i < 8; ++i) mixEight(w);
    std::copy(w.begin(), w.end(), words.begin() + 8 * p);
  }
  // Consecutive words pair up, so round key 3 is words 6 and 7.
  for (int i = 0; i < 16; ++i) cipher.roundKeys[size_t(i)] = {words[size_t(2 * i)], words[size_t(2 * i + 1)]};
  // Only the keys in use are reversed: with 8 rounds, round 0 gets key 7 and keys 8 to 15 stay
  // put.
  if (direction == MixDirection::Decrypt)
    std::reverse(cipher.roundKeys.begin(), cipher.roundKeys.begin() + cipher.rounds);
  return cipher;
}

// Works in place on exactly 16 bytes, with bytes 0 to 7 as the left half and 8 to 15 as the right.
// The halves swap after every round, including the last.
void MixBlockEncrypt(const MixBlockCipher& cipher, std::uint8_t block[16]) {
  std::uint32_t l0 = loadLE(block), l1 = loadLE(block + 4), r0 = loadLE(block + 8), r1 = loadLE(block + 12);
  for (int round = 0; round < cipher.rounds; ++round) {
    std::uint32_t f0, f1;
    roundFunction(r0, r1, cipher.roundKeys[size_t(round)], f0, f1);
    l0 ^= f0;
    l1 ^= f1;
    std::swap(l0, r0);
    std::swap(l1, r1);
  }
  storeLE(l0, block);
  storeLE(l1, block + 4);
  storeLE(r0, block + 8);
  storeLE(r1, block + 12);
}
