// The stored biometric text: how templates are written with their origin,
// read back, named and cut, and how the face blob is encoded.

#include <gtest/gtest.h>

#include "terminals/TextoBiometrico.h"

using namespace velora::terminals;

namespace {

const QString kEncabezado = QStringLiteral("M\r\nF\r\nS\r\nK\r\n");

TEST(StoredText, ReadingFindsTheFifthLineOrNothing) {
  const struct {
    const char* nombre;
    QString texto;
    QString esperado;
  } casos[] = {
      {"null", QString(), ""},
      {"empty", QStringLiteral(""), ""},
      {"blanks", QStringLiteral(" \r\n\t "), ""},
      {"header alone", kEncabezado, ""},
      {"four lines and blanks", kEncabezado + "   \r\n", ""},
      {"five lines, CR LF", kEncabezado + "TPL", "TPL"},
      {"five lines and a last CR LF", kEncabezado + "TPL\r\n", "TPL"},
      {"bare LF", QStringLiteral("M\nF\nS\nK\nTPL"), "TPL"},
      {"padding around everything", QStringLiteral("  \r\n M\r\nF\r\nS\r\nK\r\n  TPL  \r\n  "), "TPL"},
      {"a sixth line is not part of it", kEncabezado + "TPL\r\nmas", "TPL"},
      {"a lone CR is no separator", QStringLiteral("M\rF\rS\rK\rTPL"), ""},
      {"a leading blank line is trimmed away", QStringLiteral("\r\nF\r\nS\r\nK\r\nTPL"), ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(c.esperado, TemplateDeTexto(c.texto));
    EXPECT_EQ(!c.esperado.isEmpty(), TieneTemplate(c.texto));
  }
}

TEST(StoredText, BuildingWritesFourHeaderLinesThenTheTemplate) {
  const OrigenTemplate t = OrigenTerminal(QStringLiteral("  "), "Ver 6.60", "SER1", "6.3.1");
  EXPECT_EQ("SinModelo\r\nVer 6.60\r\nSER1\r\n6.3.1\r\nTPL", TextoTemplate(t, "TPL"));
  EXPECT_EQ("TPL", TemplateDeTexto(TextoTemplate(t, "TPL")));
  EXPECT_EQ((QStringList{"SinModelo", "Ver 6.60", "SER1", "6.3.1"}), EncabezadoDeTexto(TextoTemplate(t, "TPL")));
  // A finger without template is the empty text, with no header.
  EXPECT_EQ(QString(), TextoTemplate(t, ""));
  EXPECT_EQ(QString(), TextoTemplate(t, " \r\n"));
  EXPECT_EQ("MODELO", OrigenTerminal(" MODELO ", "", "", "").modelo);

  // The desktop reader writes its blank texts as "?", the firmware as "USB".
  const OrigenTemplate u = OrigenLectorEscritorio("", " ", "");
  EXPECT_EQ("?\r\nUSB\r\n?\r\n?\r\nTPL", TextoTemplate(u, "TPL"));
  EXPECT_EQ("TPL", TemplateDeTexto(TextoTemplate(u, "TPL")));
  const OrigenTemplate v = OrigenLectorEscritorio("Lector", "SN9", "10.0");
  EXPECT_EQ("Lector\r\nUSB\r\nSN9\r\n10.0\r\n", EncabezadoTemplate(v));
}

TEST(StoredText, AlgorithmColumnsAndFingers) {
  const struct {
    const char* opcion;
    int algoritmo;
  } opciones[] = {{"10", 10}, {" 10 ", 10}, {"9", 9}, {"", 9}, {"abc", 9}, {"0", 9}, {"100", 9}, {"10a", 9}};
  for (const auto& o : opciones) {
    SCOPED_TRACE(o.opcion);
    EXPECT_EQ(o.algoritmo, AlgoritmoDeOpcion(o.opcion));
  }
  const auto diez = ColumnasTemplate(10);
  const auto nueve = ColumnasTemplate(AlgoritmoDeOpcion("abc"));
  EXPECT_EQ("Template100", diez[0]);
  EXPECT_EQ("Template109", diez[9]);
  EXPECT_EQ("Template90", nueve[0]);
  EXPECT_EQ("Template99", nueve[9]);
  EXPECT_EQ("Template104", ColumnaTemplate(10, 4));
  EXPECT_EQ("Template93", ColumnaTemplate(0, 3));
  EXPECT_EQ(QString(), ColumnaTemplate(10, 10));
  EXPECT_EQ(QString(), ColumnaTemplate(9, -1));

  EXPECT_EQ("Pulgar Derecho", NombreDedo(0));
  EXPECT_EQ(QString::fromUtf8("Meñique Derecho"), NombreDedo(4));
  EXPECT_EQ(QString::fromUtf8("Meñique Izquierdo"), NombreDedo(9));
  EXPECT_EQ("PulgarDerecho A9", AliasDedo(0, 9));
  EXPECT_EQ("IndiceIzquierdo A10", AliasDedo(6, 10));
  EXPECT_EQ(QString::fromUtf8("MeñiqueIzquierdo A9"), AliasDedo(9, 0));
  EXPECT_EQ(QString(), NombreDedo(10));
}

TEST(StoredText, RolesAndPhotoRule) {
  const QStringList roles{"Usuario", "Enrolador", "Supervisor", "Administrador"};
  EXPECT_EQ(roles, TextosRol());
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(roles[p], TextoRol(p));
    EXPECT_EQ(p, RolDeTexto(roles[p]));
  }
  EXPECT_EQ("?", TextoRol(7));
  EXPECT_EQ("?", TextoRol(-1));
  EXPECT_EQ(0, RolDeTexto("?"));
  EXPECT_EQ(0, RolDeTexto(""));
  EXPECT_EQ(0, RolDeTexto("administrador"));

  const struct {
    int activa;
    const char* columna;
  } fotos[] = {{0, "Foto1"}, {1, "Foto1"}, {2, "Foto2"}, {3, "Foto3"}, {4, "Foto1"}, {-2, "Foto1"}};
  for (const auto& f : fotos) {
    SCOPED_TRACE(f.activa);
    EXPECT_EQ(f.columna, ColumnaFoto(f.activa));
  }
}

TEST(StoredText, FaceCutsAndBlob) {
  const QString largo = QString(1200, QLatin1Char('x')) + "y";
  // The read window keeps the whole header and 1000 template characters; the
  // enrolment window 1000 characters of the whole text.
  EXPECT_EQ(kEncabezado + QString(1000, QLatin1Char('x')), TemplateFaceLectura(kEncabezado, largo));
  EXPECT_EQ((kEncabezado + largo).left(1000), TemplateFaceEnrolamiento(kEncabezado + largo));
  EXPECT_EQ(1000, TemplateFaceEnrolamiento(kEncabezado + largo).size());
  EXPECT_EQ(kEncabezado + "corto", TemplateFaceLectura(kEncabezado, "corto"));
  EXPECT_EQ(kEncabezado + "corto", TemplateFaceEnrolamiento(kEncabezado + "corto"));

  // The blob: every line ended by CR LF, the template's too; whole.
  const QByteArray blob = RostroABytes(kEncabezado + largo);
  EXPECT_EQ(QByteArray("M\r\nF\r\nS\r\nK\r\n") + QByteArray(1200, 'x') + "y\r\n", blob);
  EXPECT_EQ(largo, TemplateDeTexto(RostroDeBytes(blob)));
  // A header alone stays four lines; nothing becomes nothing.
  EXPECT_EQ(QByteArray("M\r\nF\r\nS\r\nK\r\n"), RostroABytes(kEncabezado));
  EXPECT_FALSE(TieneTemplate(RostroDeBytes(RostroABytes(kEncabezado))));
  EXPECT_EQ(QByteArray(), RostroABytes(QString()));
  // Bare line ends are written as CR LF.
  EXPECT_EQ(QByteArray("a\r\nb\r\nc\r\n"), RostroABytes("a\nb\rc"));

  // Windows-1252: "Ñ" and "€" are one byte each and come back; a character
  // the code page lacks becomes "?".
  const QString acentos = QString::fromUtf8("Ñandú €5");
  const QByteArray b = RostroABytes(kEncabezado + acentos);
  EXPECT_TRUE(b.endsWith(QByteArray("\xD1" "and\xFA \x80" "5\r\n")));
  EXPECT_EQ(acentos, TemplateDeTexto(RostroDeBytes(b)));
  EXPECT_EQ("a?b", TemplateDeTexto(RostroDeBytes(RostroABytes(kEncabezado + QString::fromUtf8("a日b")))));
}

}  // namespace
