// The desktop reader against its simulated device: engine start codes, the
// order and timing of the enrolment events, cancelling, the sample picture,
// the comparison, and template texts that the SDK and a simulated terminal
// take for both algorithms.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

#include "CTarkoEM.h"
#include "SimRecords.h"
#include "SimTerminal.h"
#include "TarkoFPEngX.h"

namespace sim = velora::simterminal;
using fpengx::LectorSimulado;

namespace {

// Each test gets its own simulated device, plugged in before the test and unplugged after it, and
// a reader `r` whose engine has not been started. The device stays reachable through
// `dispositivo`, so a test can set its answers and queues before or between calls. `eventos` stays
// empty until `escucha` connects the handlers.
class Lector : public ::testing::Test {
protected:
    void SetUp() override {
        // A setting inherited from the caller's environment would supply the demonstration reader
        // whenever nothing is plugged in, and the check for "no sensor" would then fail.
        qunsetenv("VELORA_LECTOR_USB");
        dispositivo = std::make_shared<LectorSimulado>();
        fpengx::Conecta(dispositivo);
    }
    // The plugged device is state of the whole program, not of the fixture; left in place it would
    // be found by the next test.
    void TearDown() override { fpengx::Conecta(nullptr); }

    // Records every event as "imagen <index>", "calidad <q> <index>",
    // "enrol <result>"; `alEvento` runs after each.
    void escucha() {
        // The functors are connected without a context object, so they run inside the emission
        // itself. Index and registering flag are therefore logged as a handler sees them at that
        // moment.
        QObject::connect(&r, &TarkoFPEngX::OnImageReceived, [this](bool& valida) {
            eventos << QString("imagen %1 %2").arg(r.EnrollIndex()).arg(valida);
            if (alEvento) alEvento();
        });
        QObject::connect(&r, &TarkoFPEngX::OnFeatureInfo, [this](int calidad) {
            eventos << QString("calidad %1 %2 %3").arg(calidad).arg(r.EnrollIndex()).arg(r.IsRegister());
            if (alEvento) alEvento();
        });
        // The template argument is ignored here; the tests read the texts through
        // GetTemplateAsStringEx.
        QObject::connect(&r, &TarkoFPEngX::OnEnroll, [this](bool resultado, const QVariant&) {
            eventos << QString("enrol %1 %2").arg(resultado).arg(r.IsRegister());
            if (alEvento) alEvento();
        });
    }

    // Runs the event loop until `n` events arrived or 2 s passed, then a
    // little longer to catch any event that should not come.
    void espera(int n) {
        // The limit turns a missing event into a failed list comparison instead of a hanging test.
        QDeadlineTimer limite(2000);
        while (eventos.size() < n && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }

    std::shared_ptr<LectorSimulado> dispositivo;
    TarkoFPEngX r;
    QStringList eventos;
    // Called from within the signal, so a test can cancel or end the engine in the middle of an
    // event. An empty function is skipped.
    std::function<void()> alEvento;
};

TEST_F(Lector, StartCodesAndIdentity) {
    // Codes must come through unchanged, 7 standing for the "other values". After each one the
    // reader must still answer like a stopped engine: no serial and cache handle 0.
    for (int codigo : {1, 2, 3, 7}) {
        dispositivo->codigoInicio = codigo;
        EXPECT_EQ(codigo, r.InitEngine());
        EXPECT_EQ("", r.SensorSN()) << codigo;
        EXPECT_EQ(0, r.CreateFPCacheDBEx());
    }
    dispositivo->codigoInicio = 0;
    dispositivo->serial = "S-77";
    dispositivo->producto = "Lector";
    // An empty text from the device is passed on as it is, so "" from FPEngineVersion does not by
    // itself mean that the engine is stopped.
    dispositivo->versionMotor = "";
    ASSERT_EQ(0, r.InitEngine());
    EXPECT_NE(0, r.CreateFPCacheDBEx());
    EXPECT_EQ("S-77", r.SensorSN());
    EXPECT_EQ("Lector", r.ProduceName());
    EXPECT_EQ("", r.FPEngineVersion());
    r.EndEngine();
    EXPECT_EQ("", r.SensorSN());

    // Nothing plugged in: no sensor, unless the setting asks for the
    // demonstration reader.
    fpengx::Conecta(nullptr);
    EXPECT_EQ(2, r.InitEngine());
    qputenv("VELORA_LECTOR_USB", "simulado");
    EXPECT_EQ(0, r.InitEngine());
    EXPECT_FALSE(r.SensorSN().isEmpty());
    // The checks since qputenv are EXPECTs, which continue after a failure, so the setting is
    // removed whatever they found.
    qunsetenv("VELORA_LECTOR_USB");
}

TEST_F(Lector, EnrolmentRaisesImageThenQualityPerSampleThenTheResult) {
    escucha();
    // No enrolment is queued, so a fresh finger is presented: number 40, whose fixture texts are
    // expected below, after which the counter stands at 41.
    dispositivo->siguienteDedo = 40;
    ASSERT_EQ(0, r.InitEngine());
    r.BeginEnroll();
    EXPECT_TRUE(eventos.isEmpty()) << "events come from the event loop, never from the call";
    EXPECT_TRUE(r.IsRegister());
    EXPECT_EQ(3, r.EnrollIndex());
    // Three good samples give two events each, plus the final result: 3 * 2 + 1 = 7.
    espera(7);
    // "imagen 3 1" is index 3 with a valid picture, "calidad 0 3 1" is quality 0 at index 3 while
    // registering. "enrol 1 0" is a success at a moment when IsRegister is already false.
    EXPECT_EQ(QStringList({"imagen 3 1", "calidad 0 3 1", "imagen 2 1", "calidad 0 2 1", "imagen 1 1",
                           "calidad 0 1 1", "enrol 1 0"}),
              eventos);
    EXPECT_EQ(fpengx::PlantillaSimulada(40, 9), r.GetTemplateAsStringEx("9"));
    EXPECT_EQ(fpengx::PlantillaSimulada(40, 10), r.GetTemplateAsStringEx("10"));
    EXPECT_EQ("", r.GetTemplateAsStringEx("11"));
    EXPECT_EQ(41, dispositivo->siguienteDedo) << "the next enrolment presents another finger";

    // One event per turn of the loop: a handler runs before the next event.
    eventos.clear();
    r.BeginEnroll();
    // One pass of the loop must deliver exactly one event. If a step ran the next one directly,
    // two or more entries would be here.
    QCoreApplication::processEvents();
    EXPECT_EQ(1, eventos.size()) << eventos.join(", ").toStdString();
}

TEST_F(Lector, PoorSamplesAreTakenAgainAndAFailedEnrolmentGivesNoTemplate) {
    escucha();
    // The first sample is accepted at index 3. The second is poor and the third has no usable
    // picture, so index 2 is repeated until the fourth; the fifth serves index 1. That makes 5
    // picture events, 4 quality events and 1 result, the 10 awaited below.
    dispositivo->muestras = {{true, 0, {}}, {true, 1, {}}, {false, 0, {}}, {true, 0, {}}, {true, 0, {}}};
    // The failed enrolment carries texts on purpose: "x" and "y" must not come out of
    // GetTemplateAsStringEx.
    dispositivo->enrolamientos = {{false, "x", "y"}};
    ASSERT_EQ(0, r.InitEngine());
    r.BeginEnroll();
    espera(10);
    EXPECT_EQ(QStringList({"imagen 3 1", "calidad 0 3 1", "imagen 2 1", "calidad 1 2 1", "imagen 2 0",
                           "imagen 2 1", "calidad 0 2 1", "imagen 1 1", "calidad 0 1 1", "enrol 0 0"}),
              eventos);
    EXPECT_EQ("", r.GetTemplateAsStringEx("9"));
    EXPECT_EQ("", r.GetTemplateAsStringEx("10"));
}

TEST_F(Lector, CancelEndAndRestartStopTheEventsOfTheEnrolment) {
    escucha();
    // Three ways to break off an enrolment, each called from inside its first event, where the
    // following step could already be pending.
    const std::function<void(TarkoFPEngX&)> corta[] = {
        [](TarkoFPEngX& x) { x.CancelEnroll(); },
        [](TarkoFPEngX& x) { x.EndEngine(); },
        [](TarkoFPEngX& x) { x.InitEngine(); },
    };
    for (const auto& c : corta) {
        eventos.clear();
        // Needed in every round, because the EndEngine round leaves the engine stopped.
        ASSERT_EQ(0, r.InitEngine());
        alEvento = [&] { c(r); };
        r.BeginEnroll();
        // Waits for a second event that must not come, so a passing round lasts the full 2 s.
        espera(2);
        EXPECT_EQ(QStringList{"imagen 3 1"}, eventos);
        EXPECT_FALSE(r.IsRegister());
        EXPECT_EQ(0, r.EnrollIndex());
        // The handler refers to the loop variable `c`, so it is taken off before the round ends.
        alEvento = nullptr;
    }
    // Never started: nothing at all.
    r.EndEngine();
    eventos.clear();
    r.BeginEnroll();
    espera(1);
    EXPECT_TRUE(eventos.isEmpty());
    EXPECT_FALSE(r.IsRegister());
}

TEST_F(Lector, SavesTheSamplePictureAsAReadableJpeg) {
    QTemporaryDir dir;
    const QString archivo = dir.filePath("muestra.jpg");
    EXPECT_FALSE(r.SaveJPG(archivo)) << "no sample yet";
    escucha();
    const QByteArray propia = fpengx::ImagenSimulada(3, 2);
    // Only the first sample brings its own picture. The queue is empty afterwards, so the other
    // two samples get drawn ones.
    dispositivo->muestras = {{true, 0, propia}};
    QByteArray vista;
    alEvento = [&] {
        // The handler runs after all 7 events but acts only at the first, while the current sample
        // is still the one with `propia`.
        if (vista.isEmpty()) {
            vista = r.ImagenMuestra();
            ASSERT_TRUE(r.SaveJPG(archivo));
        }
    };
    ASSERT_EQ(0, r.InitEngine());
    r.BeginEnroll();
    espera(7);
    EXPECT_EQ(propia, vista);
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must hold the device's bytes exactly; decoding and encoding the picture again would
    // change them.
    EXPECT_EQ(propia, f.readAll());
    EXPECT_FALSE(QImage::fromData(propia, "JPEG").isNull());
    // The last sample stays available after the enrolment has finished.
    EXPECT_FALSE(QImage::fromData(r.ImagenMuestra(), "JPEG").isNull()) << "the drawn pictures are JPEG too";
    EXPECT_FALSE(r.SaveJPG(dir.filePath("no/existe/muestra.jpg")));
}

TEST_F(Lector, ComparesKnownTextsOfOneFingerAndAlgorithmOnly) {
    dispositivo->agregaDedo(1);
    dispositivo->agregaDedo(2);
    // Two calls for finger 5 add a second text for algorithm 9 rather than replacing the first.
    // Finger 3 is never added, so its fixture text counts as unknown below.
    dispositivo->agregaDedo(5, "otra9", "");
    dispositivo->agregaDedo(5, "otra9b", "");
    // Starts true, so that the first comparison shows the flag being cleared and not merely left
    // alone.
    bool cambio = true;
    // The cases show that identity decides, not spelling: "otra9" matches "otra9b" because both
    // belong to finger 5, while "desconocida" does not even match itself.
    const QString a9 = fpengx::PlantillaSimulada(1, 9), a10 = fpengx::PlantillaSimulada(1, 10);
    const struct {
        QString registrada, verificada;
        bool igual;
    } casos[] = {
        {a9, a9, true},
        {a10, a10, true},
        {"otra9", "otra9b", true},
        {a9, a10, false},
        {a9, fpengx::PlantillaSimulada(2, 9), false},
        {a9, "", false},
        {"", "", false},
        {a9, fpengx::PlantillaSimulada(3, 9), false},
        {"desconocida", "desconocida", false},
    };
    ASSERT_EQ(0, r.InitEngine());
    for (const auto& c : casos) {
        // The first argument is a non-const reference, so a copy is passed and then compared with
        // the original text.
        QString registrada = c.registrada;
        EXPECT_EQ(c.igual, r.VerFingerFromStr(registrada, c.verificada, false, cambio))
            << c.registrada.left(10).toStdString() << " / " << c.verificada.left(10).toStdString();
        EXPECT_EQ(c.registrada, registrada);
        EXPECT_FALSE(cambio);
    }
    r.EndEngine();
    QString t = a9;
    EXPECT_FALSE(r.VerFingerFromStr(t, a9, false, cambio)) << "no engine";
}

// The texts a simulated enrolment hands out are written to terminals as
// they are: both algorithms through the terminal object and the SDK.
TEST(LectorPlantillas, TerminalsTakeTheFixtureTemplates) {
    EXPECT_NE(fpengx::PlantillaSimulada(1, 9), fpengx::PlantillaSimulada(2, 9));
    EXPECT_NE(fpengx::PlantillaSimulada(1, 10), fpengx::PlantillaSimulada(2, 10));
    for (const char* algoritmo : {"9", "10"}) {
        for (bool textId : {true, false}) {
            SCOPED_TRACE(std::string(algoritmo) + (textId ? " text-ID" : " numeric"));
            sim::Options o;
            o.profile = textId ? sim::Profile::textId() : sim::Profile::blackAndWhite();
            o.profile.fpVersion = algoritmo;
            sim::Terminal terminal(o);
            terminal.withState([](sim::TerminalState& s) {
                sim::putUsers(s, sim::makeUsers(3));
                return 0;
            });
            CTarkoEM t;
            ASSERT_TRUE(t.Connect_Net(QString::fromStdString(terminal.address()), terminal.port()));
            const int alg = QString(algoritmo).toInt();
            // Fingers 0 to 2 go through the Ex call. For algorithm 9 the plain calls also fill
            // fingers 3 to 5, by text or by number according to the profile, hence 6 stored
            // templates against 3 for algorithm 10.
            for (int dedo = 0; dedo < 3; ++dedo) {
                const QString texto = fpengx::PlantillaSimulada(100 + dedo, alg);
                EXPECT_TRUE(t.SetUserTmpExStr(1, "2", dedo, 1, texto)) << dedo;
                if (alg == 9) {
                    EXPECT_TRUE(textId ? t.VKR_SetUserTmpStr(1, "2", dedo + 3, texto)
                                       : t.SetUserTmpStr(1, 2, dedo + 3, texto))
                        << dedo;
                }
            }
            const size_t guardadas = terminal.withState([](sim::TerminalState& s) { return s.records.templates.size(); });
            EXPECT_EQ(alg == 9 ? 6u : 3u, guardadas);
            if (alg == 10) {
                // Finger 1 was written with fixture 100 + 1 = 101. The stored bytes must equal the
                // decoded text alone, without the zero room that CTarkoEM puts behind it.
                const QByteArray esperada = QByteArray::fromBase64(fpengx::PlantillaSimulada(101, 10).toLatin1());
                const sim::Bytes guardada = terminal.withState(
                    [](sim::TerminalState& s) { return s.records.templates.at({2, 1}).data; });
                EXPECT_EQ(esperada, QByteArray(reinterpret_cast<const char*>(guardada.data()), qsizetype(guardada.size())));
            }
        }
    }
}

}  // namespace
