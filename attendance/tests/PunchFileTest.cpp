// The punch files' line decoder and line reader: fields by TAB only, dates
// by character position, the import's register / skip / stop rule, and the
// reader's line ends, code page and read failures.
#include <QBuffer>
#include <gtest/gtest.h>

#include "attendance/PunchFile.h"
#include "testing/QtPrinters.h"

namespace {

namespace att = velora::attendance;
using att::LineaArchivo;

QDateTime at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

TEST(PunchFileLine, FieldsAreSplitAtTabsOnlyAndTrimmed) {
  const att::CamposChecada c = att::DecodificaCampos(u" 12 \t 2024-03-10 08:01:35\t3\t0 \t1\t7\textra");
  EXPECT_EQ(c.campos, 7);
  EXPECT_EQ(c.Clave, 12);
  EXPECT_EQ(c.Fecha, at(2024, 3, 10, 8, 1, 35));
  EXPECT_EQ(c.Estacion, 3);
  EXPECT_EQ(c.Estado, 0);
  EXPECT_EQ(c.Verificacion, 1);
  EXPECT_EQ(c.WorkCode, 7);
  // Blanks never split: "12 3" is one field that is no number.
  const att::CamposChecada b = att::DecodificaCampos(u"12 3 2024-03-10 08:01:35");
  EXPECT_EQ(b.campos, 1);
  EXPECT_EQ(b.Clave, 0);
  EXPECT_FALSE(b.Fecha.isValid());
  EXPECT_EQ(att::DecodificaCampos(u"").campos, 1);
  EXPECT_EQ(att::DecodificaCampos(u"\t\t\t").campos, 4);
}

TEST(PunchFileLine, NumbersAndDatesAsThePositionsSay) {
  const struct {
    const char16_t* campo;
    int entero;
  } enteros[] = {{u"42", 42}, {u"-1", -1}, {u"+7", 7}, {u"abc", 0}, {u"12abc", 0}, {u"", 0},
                 {u"99999999999", 0}, {u"3.5", 0}};
  for (const auto& e : enteros) EXPECT_EQ(att::EnteroDeCampo(e.campo), e.entero) << QString::fromUtf16(e.campo).toStdString();

  const struct {
    const char16_t* campo;
    QDateTime fecha;
  } fechas[] = {
      {u"2024-03-10 08:01:35", at(2024, 3, 10, 8, 1, 35)},
      // Only the positions count: any separator, or none read.
      {u"2024/03/10-08.01.35", at(2024, 3, 10, 8, 1, 35)},
      {u"2024x03x10x08x01x35", at(2024, 3, 10, 8, 1, 35)},
      // A missing second reads 0.
      {u"2024-03-10 08:01", at(2024, 3, 10, 8, 1, 0)},
      // "3/" is no month, so this is no date.
      {u"2024/3/9 8:01", {}},
      {u"2024-13-10 08:01:35", {}},
      {u"2024-02-30 08:01:35", {}},
      {u"2024-03-10 24:00:00", {}},
      {u"0000-03-10 08:00:00", {}},
      {u"-999-03-10 08:00:00", {}},
      {u"", {}},
  };
  for (const auto& f : fechas) EXPECT_EQ(att::FechaHoraDeCampo(f.campo), f.fecha) << QString::fromUtf16(f.campo).toStdString();
}

TEST(PunchFileLine, TheImportRegistersSkipsOrStops) {
  const struct {
    const char16_t* linea;
    LineaArchivo accion;
  } casos[] = {
      {u"12\t2024-03-10 08:01:35\t3\t0", LineaArchivo::Registra},
      {u"12\t2024-03-10 08:01:35\t3\t0\t1\t0", LineaArchivo::Registra},
      {u"0\t2024-03-10 08:01:35\t3\t0", LineaArchivo::Omite},
      {u"-4\t2024-03-10 08:01:35\t3\t0", LineaArchivo::Omite},
      {u"abc\t2024-03-10 08:01:35\t3\t0", LineaArchivo::Omite},
      {u"12\t2024-03-10 08:01:35\t-1\t0", LineaArchivo::Omite},
      {u"12\t2024-13-10 08:01:35\t3\t0", LineaArchivo::Omite},
      {u"12\t2024/3/9 8:01\t3\t0", LineaArchivo::Omite},
      // A station that is no number reads 0, which is no reason to skip.
      {u"12\t2024-03-10 08:01:35\tX\t0", LineaArchivo::Registra},
      {u"12\t2024-03-10 08:01:35\t3", LineaArchivo::Detiene},
      {u"", LineaArchivo::Detiene},
  };
  for (const auto& c : casos)
    EXPECT_EQ(att::RevisaLineaArchivo(att::DecodificaCampos(c.linea)), c.accion) << QString::fromUtf16(c.linea).toStdString();
}

TEST(PunchFileLine, TheAttendanceLogImportNeedsSixFieldsAndADate) {
  using att::LineaTarko;
  const struct {
    const char16_t* linea;
    LineaTarko motivo;
    int clave;
  } casos[] = {
      {u"12\t2024-03-10 08:01:35\t3\t0\t1\t7", LineaTarko::Registra, 12},
      // The line is trimmed of control characters too, not only blanks;
      // a seventh field is ignored.
      {u"\x01 12\t2024/03/10-08.01.35\t3\t0\t1\t7\tx \x1f", LineaTarko::Registra, 12},
      // A key below 1, or none, is passed on as 0; the database decides.
      {u"0\t2024-03-10 08:01:35\t3\t0\t1\t7", LineaTarko::Registra, 0},
      {u"abc\t2024-03-10 08:01:35\t3\t0\t1\t7", LineaTarko::Registra, 0},
      {u"", LineaTarko::Vacia, 0},
      {u" \t \r\x7", LineaTarko::Vacia, 0},
      // Trailing TABs are trimmed away with the line's end: five fields.
      {u"12\t2024-03-10 08:01:35\t3\t0\t1\t", LineaTarko::Incompleta, 0},
      {u"12\t2024-03-10 08:01:35\t3\t0\t1", LineaTarko::Incompleta, 0},
      {u"12 2024-03-10 08:01:35 3 0 1 7", LineaTarko::Incompleta, 0},
      {u"12\t2024-02-30 08:01:35\t3\t0\t1\t7", LineaTarko::FechaInvalida, 12},
      {u"12\t\t3\t0\t1\t7", LineaTarko::FechaInvalida, 12},
  };
  for (const auto& c : casos) {
    const QString linea = QString::fromUtf16(c.linea);
    SCOPED_TRACE(linea.toStdString());
    att::CamposChecada campos;
    EXPECT_EQ(att::RevisaLineaTarko(linea, campos), c.motivo);
    if (c.motivo == LineaTarko::Registra || c.motivo == LineaTarko::FechaInvalida) {
      EXPECT_EQ(campos.Clave, c.clave);
    }
  }
  // A NUL inside the blanks of a line is trimmed like them.
  att::CamposChecada campos;
  EXPECT_EQ(att::RevisaLineaTarko(QStringView(u"\0\t \0", 4), campos), LineaTarko::Vacia);
  EXPECT_EQ(att::TextoLineaTarko(LineaTarko::Vacia, 3),
            QString::fromUtf8("|Lectura Archivo Tarko|Error en la estructura del archivo (cadena vacía)|Línea: 3"));
  EXPECT_EQ(att::TextoLineaTarko(LineaTarko::Incompleta, 14),
            QString::fromUtf8("|Lectura Archivo Tarko|Error en la estructura del archivo|Línea: 14"));
  EXPECT_EQ(att::TextoLineaTarko(LineaTarko::FechaInvalida, 2),
            QString::fromUtf8("|Lectura Archivo Tarko|Error en la estructura de la fecha|Línea: 2"));
}

TEST(PunchFileReader, LinesWithoutTheirEndsInTheWindowsCodePage) {
  QByteArray bytes("uno\r\ndos\n\r\n\xe1\x80\tx\nultima");
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  att::LectorDeLineas lector(buffer);
  QStringList lineas;
  QString linea;
  while (lector.siguiente(linea)) lineas << linea;
  EXPECT_EQ(lineas, (QStringList{"uno", "dos", "", QString::fromUtf8("á€\tx"), "ultima"}));
  EXPECT_TRUE(lector.error().isEmpty());
}

// A device whose reads fail once its first line has been read.
class FailingDevice : public QIODevice {
 public:
  qint64 readData(char* data, qint64 max) override {
    if (pos_ >= first_.size()) {
      setErrorString(QString::fromUtf8("disco dañado"));
      return -1;
    }
    const qint64 n = std::min<qint64>(max, first_.size() - pos_);
    memcpy(data, first_.constData() + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
  bool isSequential() const override { return true; }
  bool atEnd() const override { return false; }

 private:
  const QByteArray first_{"12\t2024-03-10 08:01:35\t3\t0\n"};
  qint64 pos_ = 0;
};

TEST(PunchFileReader, AFailedReadEndsTheLinesWithTheDevicesText) {
  FailingDevice device;
  ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
  att::LectorDeLineas lector(device);
  QString linea;
  ASSERT_TRUE(lector.siguiente(linea));
  EXPECT_EQ(att::DecodificaCampos(linea).Clave, 12);
  EXPECT_FALSE(lector.siguiente(linea));
  EXPECT_EQ(lector.error(), QString::fromUtf8("disco dañado"));
  EXPECT_FALSE(lector.siguiente(linea));
}

}  // namespace
