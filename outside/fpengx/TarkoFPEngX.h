#pragma once
// TarkoFPEngX: the desktop USB fingerprint reader as a Qt object. The
// enrolment window hosts one: it starts the engine, reads the reader's
// identity, takes three samples of one finger and receives the finger's
// template for both terminal algorithms (9 and 10) as Base64 texts, and asks
// the reader whether two template texts come from the same finger.
//
// The reader behind it is a simulated device (fpengx::LectorSimulado),
// plugged in by the program (fpengx::Conecta) or, for demonstrations, by the
// setting VELORA_LECTOR_USB=simulado in the environment. With no device
// plugged in InitEngine answers 2 (no sensor).
//
// Events are signals raised on the object's thread, each from its own turn
// of the event loop, so a handler may cancel the enrolment, end the engine or
// show a message box before the next one arrives:
//   BeginEnroll -> for each sample (EnrollIndex 3, 2, 1):
//                    OnImageReceived(valid), then OnFeatureInfo(quality)
//               -> OnEnroll(result, template)
// A sample of quality other than 0, or whose picture the sensor could not
// use (no OnFeatureInfo then), is taken again at the same index.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <deque>
#include <memory>

namespace fpengx {

// One sample as the sensor gives it.
struct Muestra {
    bool imagenValida = true;
    int calidad = 0;  // 0 good; 1 poor; 2 no information; other: bad sample
    QByteArray jpeg;  // empty: a drawn picture of the finger
};

// The outcome of one enrolment (after three good samples).
struct Enrolamiento {
    bool resultado = true;
    // The finger's template for each algorithm. Both null: a finger the
    // reader has not seen before (fresh fixture texts, known to its table).
    QString template9, template10;
};

// The reader device: what it answers, in order, and which template texts
// it takes for one finger. Used from one thread.
class LectorSimulado {
public:
    int codigoInicio = 0;  // InitEngine's answer
    QString serial = QStringLiteral("SIM-0001");
    QString producto = QStringLiteral("Lector USB Simulado");
    QString versionMotor = QStringLiteral("10.0");
    std::deque<Muestra> muestras;             // next samples; none left: good ones
    std::deque<Enrolamiento> enrolamientos;   // next enrolments; none left: fresh fingers

    // The two texts of one physical finger (either may be empty); the
    // fixture texts of PlantillaSimulada(dedo, ...) when none are given.
    void agregaDedo(int dedo, const QString& template9, const QString& template10);
    void agregaDedo(int dedo);
    // Same finger and same algorithm, both texts known: the comparison.
    bool mismoDedo(const QString& a, const QString& b) const;
    // The next finger a fresh enrolment presents.
    int siguienteDedo = 1;
    // Comparisons answered so far.
    long long comparaciones = 0;

private:
    struct Identidad {
        int dedo;
        int algoritmo;
    };
    QHash<QString, Identidad> tabla_;
};

// Fixture texts: the Base64 template of a physical finger for algorithm 9
// (the compact minutiae layout terminals take) or 10 (the newer engine's
// blob, its length in bytes 8-9); different for every finger.
QString PlantillaSimulada(int dedo, int algoritmo);
// A JPEG picture of sample 1-3 of a finger.
QByteArray ImagenSimulada(int dedo, int muestra);

// Plugs a device into the machine (null unplugs it).
void Conecta(std::shared_ptr<LectorSimulado> lector);
// The device plugged in; without one, the demonstration device when the
// setting asks for it, else null.
std::shared_ptr<LectorSimulado> Conectado();

}  // namespace fpengx

class TarkoFPEngX : public QObject {
    Q_OBJECT

public:
    explicit TarkoFPEngX(QObject* parent = nullptr);
    ~TarkoFPEngX() override;
    TarkoFPEngX(const TarkoFPEngX&) = delete;
    TarkoFPEngX& operator=(const TarkoFPEngX&) = delete;

    // 0 ready; 1 driver not loaded; 2 no sensor; 3 wrong device; other
    // values other failures. Starts afresh on a running engine.
    int InitEngine();
    // The template cache's handle (0 without a running engine).
    int CreateFPCacheDBEx();
    void EndEngine();

    // Identity of the reader ("" without a running engine).
    QString SensorSN() const;
    QString ProduceName() const;
    QString FPEngineVersion() const;

    // Starts a three-sample enrolment; nothing happens without a running
    // engine. A new enrolment replaces one under way.
    void BeginEnroll();
    // Abandons the enrolment: no further event of it arrives.
    void CancelEnroll();
    bool IsRegister() const { return registrando_; }
    // 3 at the first sample, 2 at the second, 1 at the third; 0 otherwise.
    int EnrollIndex() const { return indice_; }

    // Writes the current sample's picture as a JPEG file; false without a
    // sample or when the file cannot be written.
    bool SaveJPG(const QString& fileName);
    // The current sample's JPEG bytes (empty without a sample).
    QByteArray ImagenMuestra() const { return muestra_.jpeg; }

    // The last enrolled finger's template: "9" or "10"; "" for any other
    // version or before an enrolment succeeded.
    QString GetTemplateAsStringEx(const QString& AFPEngineVersion) const;

    // Whether two template texts come from the same finger. False for an
    // empty or unknown text, texts of different algorithms, or without a
    // device; never fails. Learning is not done: the registered text is
    // left as it is.
    bool VerFingerFromStr(QString& regTemplateStr, const QString& verTemplateStr, bool ADoLearning,
                          bool& ARegFeatureChanged);

signals:
    void OnFeatureInfo(int AQuality);
    void OnImageReceived(bool& AImageValid);
    void OnEnroll(bool ActionResult, const QVariant& ATemplate);

private:
    enum class Paso { Imagen, Calidad, Fin };
    void programa(Paso paso);
    void ejecuta(Paso paso, quint64 turno);
    void reinicia();

    std::shared_ptr<fpengx::LectorSimulado> lector_;
    bool iniciado_ = false;
    bool registrando_ = false;
    int indice_ = 0;
    int dedo_ = 0;  // the finger presented in this enrolment
    quint64 turno_ = 0;  // bumped by every cancel: pending events of older turns are dropped
    fpengx::Muestra muestra_;
    QString template9_, template10_;
};
