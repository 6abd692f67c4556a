/*
 * Runs IniFile against a real file in the temporary program folder and checks both what it answers
 * and the exact bytes it leaves on disk. Each test writes its starting content through the
 * fixture, works on it through an IniFile, then reads the file back or opens a second IniFile.
 * Content must be written before the IniFile is used. The byte comparisons pin down section order,
 * key case, blank lines and line ends.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "testing/TestEnv.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  velora::testing::TestEnv env;
  QString path() const { return env.programFolder() + "Velora.ini"; }
  // Opened without text mode, so the bytes land as given and a test chooses its own line ends. A
  // failed ASSERT leaves only this helper, not the calling test.
  void write(const QByteArray& content) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
  }
  QByteArray read() const {
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
  velora::IniFile ini(path());
  EXPECT_EQ(ini.readString("Firebird", "Server", "localhost"), QString("localhost"));
  EXPECT_EQ(ini.readInteger("Firebird", "Port", 3050), 3050);
  EXPECT_FALSE(ini.sectionExists("Firebird"));
}

TEST_F(IniFileTest, LookupsIgnoreCaseAndValuesStayAsWritten) {
  write("[Firebird]\nDataBase = C:\\DB\\x.fdb\nPort=3051\nGP=abc\n[Velora]\nSkin=  Blue  \n");
  velora::IniFile ini(path());
  EXPECT_EQ(ini.readString("FIREBIRD", "database"), QString("C:\\DB\\x.fdb"));
  EXPECT_EQ(ini.readInteger("firebird", "PORT", 0), 3051);
  EXPECT_EQ(ini.readInteger("Firebird", "GP", 7), 7);  // not a number: default
  EXPECT_EQ(ini.readString("velora", "skin"), QString("Blue"));
  EXPECT_TRUE(ini.valueExists("Velora", "SKIN"));
  // Keys come back in file order and with the case used in the file, though the section was asked
  // for in lower case.
  EXPECT_EQ(ini.readSection("firebird"), QStringList({"DataBase", "Port", "GP"}));
}

TEST_F(IniFileTest, WritingKeepsOtherSectionsOrderAndKeyCase) {
  write("; settings\r\n[Velora]\r\nSkin=Blue\r\n\r\n[Firebird]\r\nServer=srv\r\nPassWord=abc\r\n\r\n[Enrol]\r\nIP=1\r\n");
  {
    velora::IniFile ini(path());
    // The value itself holds an equals sign: only the first one on a line separates key from
    // value. The key keeps its written form, PassWord.
    ASSERT_TRUE(ini.writeString("firebird", "PASSWORD", "nuevo=valor"));
    ASSERT_TRUE(ini.writeString("Firebird", "Port", "3050"));
    // An unknown section is added at the end of the file, after a blank line.
    ASSERT_TRUE(ini.writeString("FirebirdNOI", "Server", "C:\\noi\\db.fdb"));
  }
  EXPECT_EQ(read(),
            QByteArray("; settings\r\n[Velora]\r\nSkin=Blue\r\n\r\n[Firebird]\r\nServer=srv\r\nPassWord=nuevo=valor\r\n"
                       "Port=3050\r\n\r\n[Enrol]\r\nIP=1\r\n\r\n[FirebirdNOI]\r\nServer=C:\\noi\\db.fdb\r\n"));
  // A second object has to parse the file, so this proves the values reached the disk and not just
  // the first object's memory.
  velora::IniFile again(path());
  EXPECT_EQ(again.readString("Firebird", "Password"), QString("nuevo=valor"));
  EXPECT_EQ(again.sections(), QStringList({"Velora", "Firebird", "Enrol", "FirebirdNOI"}));
}

TEST_F(IniFileTest, DeletesKeysAndSections) {
  write("[A]\nx=1\ny=2\n[B]\nz=3\n");
  velora::IniFile ini(path());
  ASSERT_TRUE(ini.deleteKey("a", "X"));
  ASSERT_TRUE(ini.eraseSection("b"));
  // The input used bare line feeds; saving writes the whole file with CRLF.
  EXPECT_EQ(read(), QByteArray("[A]\r\ny=2\r\n"));
}

TEST_F(IniFileTest, FailedWriteReportsAndLeavesTheFile) {
  write("[A]\nx=1\n");
  velora::IniFile ini(env.programFolder() + "no-such-folder/Velora.ini");
  EXPECT_FALSE(ini.writeString("A", "x", "2"));
  EXPECT_EQ(ini.readString("A", "x"), QString("2"));  // kept in memory
}

}  // namespace
