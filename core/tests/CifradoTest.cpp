/*
 * Checks the text encryption from its block ciphers up to the stored result. Encripta turns a text
 * into code page bytes, pads them into 8-byte blocks that end in a byte count, encrypts them with
 * DesEcbEncrypt under a key from MixDigestKey and returns Base64; Desencripta goes the other way
 * and throws InvalidFormatError when the data cannot fit that layout. Fixed vectors and a file of
 * frozen outputs pin the exact bytes, since stored values depend on them. The key texts and the
 * default password come from the settings, and MixBlockCipher is tested separately with its own
 * keys.
 */
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

#include "core/Cifrado.h"
#include "core/DesEcb.h"
#include "core/MixDigest.h"
#include "testing/TestEnv.h"

namespace {

// Both constants must equal the key texts in force before an INI file overrides them, as the
// settings test below compares them with LlaveBaseDeDatos() and LlaveUsuarios().
const QString kLlaveBD = QStringLiteral("B7E15A");
const QString kLlaveUsuarios = QStringLiteral("C51D0F36");

TEST(DesEcb, KnownVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {"0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"},  // weak key: still used as given
      {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},  // parity bits ignored
      {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
  };
  for (const Case& c : cases) {
    const QByteArray key = QByteArray::fromHex(c.key);
    const QByteArray plain = QByteArray::fromHex(c.plain);
    // Each vector is run in both directions, so an error that encryption and decryption share
    // cannot cancel itself out.
    EXPECT_EQ(DesEcbEncrypt(key, plain).toHex().toUpper(), QByteArray(c.cipher)) << c.key;
    EXPECT_EQ(DesEcbDecrypt(key, QByteArray::fromHex(c.cipher)), plain) << c.key;
  }
  // Blocks are independent in ECB mode.
  const QByteArray key = QByteArray::fromHex("133457799BBCDFF1");
  const QByteArray two = QByteArray::fromHex("0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(DesEcbEncrypt(key, two).toHex().toUpper(), QByteArray("85E813540F0AB40585E813540F0AB405"));
}

TEST(Encripta, LengthFollowsTheBlockRule) {
  // n bytes take n / 8 + 1 blocks, and Base64 turns every 3 bytes into 4 characters, rounded up.
  // So 7 bytes give 8 and then 12 characters, 8 give 16 and then 24, and 80 give 88 and then 120.
  const std::pair<int, int> cases[] = {{0, 12}, {7, 12}, {8, 24}, {15, 24}, {16, 32}, {80, 120}};
  for (auto [n, expected] : cases) {
    const QString cipher = Encripta(QString(n, 'x'), kLlaveBD);
    EXPECT_EQ(cipher.size(), expected) << n;
    // The result has to stay on one line to fit in an INI value.
    EXPECT_FALSE(cipher.contains('\n'));
  }
}

TEST(Encripta, RoundTripsEveryLengthWithBothKeys) {
  for (const QString& llave : {kLlaveBD, kLlaveUsuarios}) {
    for (int n = 0; n <= 80; ++n) {
      QString text;
      // Cycles through eleven characters, among them accented letters, quotes, a backslash and a
      // percent sign, so that different ones fall on the block borders as n grows.
      for (int i = 0; i < n; ++i) text += QChar(u"aÑ9 é'\"\\%$~"[i % 11]);
      EXPECT_EQ(Desencripta(Encripta(text, llave), llave), text) << n;
    }
  }
}

TEST(Encripta, LastBlockCarriesItsByteCount) {
  // Eight characters fill one block; the second carries the count 0.
  const QByteArray key = MixDigestKey(8, kLlaveBD);
  const QByteArray raw = QByteArray::fromBase64(Encripta("12345678", kLlaveBD).toLatin1());
  ASSERT_EQ(raw.size(), 16);
  // ECB lets the second block be decrypted without the first. Its eight zeros are seven bytes of
  // filling and the count 0.
  EXPECT_EQ(DesEcbDecrypt(key, raw.mid(8)), QByteArray(8, '\0'));
  const QByteArray three = DesEcbDecrypt(key, QByteArray::fromBase64(Encripta("abc", kLlaveBD).toLatin1()));
  // Three text bytes, four zeros of filling and the count 3 in the eighth byte. The length is
  // passed because the literal contains zero bytes.
  EXPECT_EQ(three, QByteArray("abc\0\0\0\0\3", 8));
}

TEST(Encripta, IsDeterministicAndKeyed) {
  EXPECT_EQ(Encripta("secreto", kLlaveBD), Encripta("secreto", kLlaveBD));
  EXPECT_NE(Encripta("secreto", kLlaveBD), Encripta("secreto", kLlaveUsuarios));
  EXPECT_NE(MixDigestKey(8, kLlaveBD), MixDigestKey(8, kLlaveUsuarios));
  // A shorter key is the beginning of a longer one made from the same text.
  EXPECT_EQ(MixDigestKey(8, kLlaveBD), MixDigestKey(16, kLlaveBD).left(8));
}

TEST(Encripta, CharacterOutsideTheCodePageComesBackAsQuestionMark) {
  // The loss happens while encrypting: the character has no byte in the code page, so the question
  // mark is what gets stored. The euro sign has one and survives.
  EXPECT_EQ(Desencripta(Encripta(QStringLiteral("a中b€"), kLlaveBD), kLlaveBD), QStringLiteral("a?b€"));
}

// Ciphers already stored in INI files and tables must stay readable: these
// outputs may never change.
TEST(Encripta, MatchesFrozenOutputs) {
  QFile file(QStringLiteral(VELORA_CORE_TEST_DATA "/encripta-golden.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int checked = 0;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    // Blank lines and lines starting with '#' are skipped. The file needs plain \n line ends,
    // because a \r would remain in the third field and break the comparison.
    if (raw.trimmed().isEmpty() || raw.startsWith('#')) continue;
    // The fields are key text, plain text and cipher, separated by tabs, so none of them can
    // contain a tab.
    const QList<QByteArray> f = raw.split('\t');
    ASSERT_EQ(f.size(), 3) << raw.constData();
    const QString llave = QString::fromUtf8(f[0]), plain = QString::fromUtf8(f[1]), cipher = QString::fromUtf8(f[2]);
    EXPECT_EQ(Encripta(plain, llave), cipher) << raw.constData();
    EXPECT_EQ(Desencripta(cipher, llave), plain) << raw.constData();
    ++checked;
  }
  // A file with nothing but comments would otherwise pass without testing anything.
  EXPECT_GT(checked, 0);
}

TEST(Desencripta, RejectsWhatCannotBeACipherText) {
  const QString bad[] = {
      "",                              // empty stored value
      "no es base64!",                 // not Base64
      QByteArray("1234567").toBase64(),  // fewer than 8 bytes
  };
  for (const QString& text : bad) {
    try {
      Desencripta(text, kLlaveBD);
      // Reached only when Desencripta returns normally, which means that the bad text was
      // accepted.
      ADD_FAILURE() << "accepted: " << text.toStdString();
    } catch (const InvalidFormatError& e) {
      EXPECT_STREQ(e.what(), "Invalid file format");
    }
  }
}

TEST(Desencripta, WrongKeyNeverReadsOutsideTheBlock) {
  // With the wrong key the count byte is random; above 7 it is refused,
  // otherwise some text comes back. Either way no crash and no overrun.
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    const QString cipher = Encripta(QString::number(i), kLlaveBD);
    try {
      // The numbers have at most three digits and fill one block, which has room for seven text
      // bytes beside the count.
      EXPECT_LE(Desencripta(cipher, kLlaveUsuarios).size(), 7);
    } catch (const InvalidFormatError&) {
      ++refused;
    }
  }
  // A random count byte exceeds 7 in 248 of 256 cases, so about 194 of the 200 texts should be
  // refused; 100 leaves a wide margin. The ciphers are deterministic, so the number is the same on
  // each run.
  EXPECT_GT(refused, 100);
}

TEST(Cifrado, KeyTextsAndDefaultPasswordComeFromTheSettings) {
  velora::testing::TestEnv env;
  EXPECT_EQ(LlaveBaseDeDatos(), kLlaveBD);
  EXPECT_EQ(LlaveUsuarios(), kLlaveUsuarios);
  EXPECT_EQ(PasswordPorOmision(), QStringLiteral("plumtrees"));
  // The settings are read again on each call: the new values show up without any reload in
  // between.
  env.writeIni("[Cifrado]\nLlaveBaseDeDatos=AAAA\nLlaveUsuarios=BBBB\nPasswordPorOmision=otra\n");
  EXPECT_EQ(LlaveBaseDeDatos(), QStringLiteral("AAAA"));
  EXPECT_EQ(LlaveUsuarios(), QStringLiteral("BBBB"));
  EXPECT_EQ(PasswordPorOmision(), QStringLiteral("otra"));
}

TEST(MixBlockCipher, DecryptionUndoesEncryption) {
  std::uint8_t key[16];
  // Gives sixteen different bytes. The last, 15 * 17 + 3 = 258, wraps to 2 in the cast.
  for (int i = 0; i < 16; ++i) key[i] = std::uint8_t(i * 17 + 3);
  for (int rounds : {2, 4, 8, 16, 20}) {
    const MixBlockCipher enc = MixBlockInit(key, rounds, MixDirection::Encrypt);
    const MixBlockCipher dec = MixBlockInit(key, rounds, MixDirection::Decrypt);
    // The round count is held between 4 and 16, so 2 becomes 4 and 20 becomes 16.
    EXPECT_EQ(enc.rounds, std::clamp(rounds, 4, 16));
    std::uint8_t block[16], original[16];
    for (int i = 0; i < 16; ++i) original[i] = block[i] = std::uint8_t(i);
    MixBlockEncrypt(enc, block);
    EXPECT_NE(std::memcmp(block, original, 16), 0);
    // Feistel: swap the halves, run the reversed keys, swap back.
    std::uint8_t swapped[16];
    std::memcpy(swapped, block + 8, 8);
    std::memcpy(swapped + 8, block, 8);
    MixBlockEncrypt(dec, swapped);
    std::memcpy(block, swapped + 8, 8);
    std::memcpy(block + 8, swapped, 8);
    EXPECT_EQ(std::memcmp(block, original, 16), 0) << rounds;
  }
}

}  // namespace
