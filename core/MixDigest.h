#pragma once
// Key derivation of the stored-password cipher: a byte-mixing digest whose
// last step runs a 128-bit Feistel block cipher over its buffer. Plain C++:
// no Qt, no state between calls. The fixed tables in MixDigest.cpp must never
// change, or every stored password and permission string becomes unreadable.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct MixDigestContext {
  std::int32_t bufferIndex = 0;               // next buffer position, 0-255
  std::array<std::uint8_t, 256> buffer{};     // the digest being built
  std::int32_t keyByteIndex = 0;              // next mixing byte, 0-7
  std::array<std::uint32_t, 4> mixingWords{}; // bytes 0-7 take the input
};

enum class MixDirection { Encrypt, Decrypt };

struct MixBlockCipher {
  MixDirection direction = MixDirection::Encrypt;
  int rounds = 8;                                         // 4 to 16
  std::array<std::array<std::uint32_t, 2>, 16> roundKeys{};  // 16 pairs
};

void MixDigestInit(MixDigestContext& context);
void MixDigestUpdate(MixDigestContext& context, const std::uint8_t* data, std::size_t length);
// N is limited to 256.
std::vector<std::uint8_t> MixDigestFinal(MixDigestContext& context, std::size_t n);
std::vector<std::uint8_t> MixDigestBuffer(std::size_t n, const std::uint8_t* data, std::size_t length);

MixBlockCipher MixBlockInit(const std::uint8_t key[16], int rounds, MixDirection direction);
void MixBlockEncrypt(const MixBlockCipher& cipher, std::uint8_t block[16]);
