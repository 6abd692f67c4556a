/*
 * Plays a USB fingerprint reader and its engine for programs that enrol and compare fingers, with
 * invented templates and pictures. InitEngine takes the connected simulated reader, and the other
 * calls depend on it. BeginEnroll then runs a chain of steps through the event loop: picture,
 * quality, and a result after three good samples. The reader object is shared: its queues script
 * the samples and results, and its table says which finger a template text belongs to. A turn
 * number makes steps left over from a cancelled or ended enrolment do nothing.
 */
#include "TarkoFPEngX.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPen>
#include <QSaveFile>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace fpengx {

namespace {

// The setting that plugs the demonstration device in.
constexpr const char* kAjuste = "VELORA_LECTOR_USB";

std::shared_ptr<LectorSimulado>& conectado() {
    static std::shared_ptr<LectorSimulado> lector;
    return lector;
}

// A small deterministic generator: the same finger gives the same bytes.
class Serie {
public:
    explicit Serie(uint32_t semilla) : x_(semilla * 2654435761u + 0x9E3779B9u) {}
    uint32_t siguiente() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    // Both ends are included: entre(40, 90) takes the remainder by 51, giving 40 to 90. The upper
    // end must not be one below the lower, since the divisor would be 0.
    int entre(int desde, int hasta) { return desde + static_cast<int>(siguiente() % uint32_t(hasta - desde + 1)); }

private:
    uint32_t x_;
};

// Compact minutiae layout: magic 0xCAA1 (little-endian), count, flags (no
// singular points, no direction field), quality, then five bytes a minutia:
// x (9 bits) and y (9 bits) packed with a 6-bit type, a weight and the angle
// in steps of 1.5 degrees (0-119).
QByteArray plantilla9(int dedo) {
    // Odd seeds serve this layout and even ones the newer blob, so the two templates of a finger
    // come from different series.
    Serie s(uint32_t(dedo) * 2u + 1u);
    // Gives 24 to 39 minutiae, so the count fits its single byte. Finger 20 has 24 + 4 = 28 of
    // them and a template of 5 + 28 * 5 = 145 bytes.
    const int minucias = 24 + dedo % 16;
    std::vector<uint8_t> b = {0xA1, 0xCA, uint8_t(minucias), 0x00, uint8_t(s.entre(40, 90))};
    for (int i = 0; i < minucias; ++i) {
        const int x = s.entre(8, 250), y = s.entre(8, 300);
        // The word holds x and the upper seven bits of y; the lower two bits of y go into the
        // third byte. For x = 100 and y = 9 it is 0x3202, stored as 02 32, and the third byte
        // starts from 0x40.
        const uint32_t w = uint32_t(x) << 7 | uint32_t(y) >> 2;
        b.push_back(uint8_t(w & 0xFF));
        b.push_back(uint8_t(w >> 8));
        b.push_back(uint8_t((y & 3) << 6 | s.entre(1, 2)));
        b.push_back(uint8_t(s.entre(10, 90)));
        b.push_back(uint8_t(s.entre(0, 119)));
    }
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// The newer engine's blob: a tag that is none of the minutiae layouts' magic
// numbers, its whole length big-endian in bytes 8-9, then the features.
QByteArray plantilla10(int dedo) {
    Serie s(uint32_t(dedo) * 2u + 2u);
    // The length runs from 256 to 368 in steps of 16. Finger 5 gives 336, which is 0x0150, so
    // bytes 8 and 9 are 01 and 50.
    const int largo = 256 + (dedo % 8) * 16;
    std::vector<uint8_t> b(static_cast<size_t>(largo));
    for (uint8_t& x : b) x = uint8_t(s.siguiente());
    // The header goes in after the random filling, which would otherwise overwrite it.
    b[0] = 'V';
    b[1] = '1';
    b[2] = '0';
    b[3] = 0;
    b[8] = uint8_t(largo >> 8);
    b[9] = uint8_t(largo & 0xFF);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// The demonstration reader is made on first use and then shared, so fingers enrolled through one
// engine object are known to the next. Its first finger comes from the clock: second 1700000123
// gives 123 * 100 = 12300.
std::shared_ptr<LectorSimulado> demostracion() {
    static std::shared_ptr<LectorSimulado> lector = [] {
        auto l = std::make_shared<LectorSimulado>();
        // A fresh run must not present the fingers an earlier run stored.
        l->siguienteDedo = int(QDateTime::currentSecsSinceEpoch() % 1000000) * 100;
        return l;
    }();
    return lector;
}

}  // namespace

// An empty text is left out, so a finger may be known under one algorithm only.
void LectorSimulado::agregaDedo(int dedo, const QString& template9, const QString& template10) {
    if (!template9.isEmpty()) tabla_.insert(template9, {dedo, 9});
    if (!template10.isEmpty()) tabla_.insert(template10, {dedo, 10});
}

void LectorSimulado::agregaDedo(int dedo) { agregaDedo(dedo, PlantillaSimulada(dedo, 9), PlantillaSimulada(dedo, 10)); }

// Texts are looked up, not compared: two equal texts that are not in the table do not match.
// Templates of one finger made for different algorithms do not match either.
bool LectorSimulado::mismoDedo(const QString& a, const QString& b) const {
    if (a.isEmpty() || b.isEmpty()) return false;
    const auto i = tabla_.constFind(a), j = tabla_.constFind(b);
    if (i == tabla_.constEnd() || j == tabla_.constEnd()) return false;
    return i->dedo == j->dedo && i->algoritmo == j->algoritmo;
}

QString PlantillaSimulada(int dedo, int algoritmo) {
    return QString::fromLatin1((algoritmo == 10 ? plantilla10(dedo) : plantilla9(dedo)).toBase64());
}

QByteArray ImagenSimulada(int dedo, int muestra) {
    QImage imagen(120, 150, QImage::Format_RGB32);
    imagen.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the picture before it is
        // encoded.
        QPainter p(&imagen);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 2.2));
        Serie s(uint32_t(dedo) * 7u + 3u);
        // The series depends on the finger alone, so its samples show the same rings. Only the
        // centre moves, by two pixels right and two up per sample.
        const QPointF centro(55 + s.entre(0, 10) + muestra * 2, 70 + s.entre(0, 12) - muestra * 2);
        for (int r = 6; r < 90; r += 6) p.drawEllipse(centro, r * 0.8, r * (1.0 + s.entre(0, 20) / 100.0));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, "jpeg");
    escritor.setQuality(80);
    escritor.write(imagen);
    return bytes;
}

void Conecta(std::shared_ptr<LectorSimulado> lector) { conectado() = std::move(lector); }

// A reader set through Conecta goes before the environment setting. With neither, the result is
// null and InitEngine returns 2.
std::shared_ptr<LectorSimulado> Conectado() {
    if (conectado()) return conectado();
    if (qEnvironmentVariable(kAjuste).trimmed().compare(QLatin1String("simulado"), Qt::CaseInsensitive) == 0)
        return demostracion();
    return nullptr;
}

}  // namespace fpengx

TarkoFPEngX::TarkoFPEngX(QObject* parent) : QObject(parent) {}

TarkoFPEngX::~TarkoFPEngX() = default;

// Raising the turn makes steps already queued stop in ejecuta, as they carry the old number.
void TarkoFPEngX::reinicia() {
    ++turno_;
    registrando_ = false;
    indice_ = 0;
}

int TarkoFPEngX::InitEngine() {
    reinicia();
    iniciado_ = false;
    lector_ = fpengx::Conectado();
    if (!lector_) return 2;
    // A start code other than 0 is passed on to the caller and the reader is let go, so iniciado_
    // is true only while lector_ is set.
    const int codigo = lector_->codigoInicio;
    if (codigo != 0) {
        lector_.reset();
        return codigo;
    }
    iniciado_ = true;
    return 0;
}

int TarkoFPEngX::CreateFPCacheDBEx() { return iniciado_ ? 1 : 0; }

// Unlike CancelEnroll, this also forgets the last picture and both templates.
void TarkoFPEngX::EndEngine() {
    reinicia();
    iniciado_ = false;
    lector_.reset();
    muestra_ = {};
    template9_.clear();
    template10_.clear();
}

QString TarkoFPEngX::SensorSN() const { return iniciado_ ? lector_->serial : QString(); }
QString TarkoFPEngX::ProduceName() const { return iniciado_ ? lector_->producto : QString(); }
QString TarkoFPEngX::FPEngineVersion() const { return iniciado_ ? lector_->versionMotor : QString(); }

void TarkoFPEngX::BeginEnroll() {
    if (!iniciado_) return;
    reinicia();
    registrando_ = true;
    // Counts the good samples still needed. The finger is fixed here too, so the whole enrolment
    // uses the same one.
    indice_ = 3;
    dedo_ = lector_->siguienteDedo;
    programa(Paso::Imagen);
}

void TarkoFPEngX::CancelEnroll() { reinicia(); }

void TarkoFPEngX::programa(Paso paso) {
    const quint64 turno = turno_;
    // The step runs from the event loop, after the caller has returned. Having this object as
    // context drops the call if the object is destroyed first.
    QTimer::singleShot(0, this, [this, paso, turno] { ejecuta(paso, turno); });
}

void TarkoFPEngX::ejecuta(Paso paso, quint64 turno) {
    // Cancelled, restarted or ended meanwhile.
    if (turno != turno_ || !iniciado_) return;
    switch (paso) {
    case Paso::Imagen: {
        if (lector_->muestras.empty()) {
            muestra_ = {};
        } else {
            muestra_ = lector_->muestras.front();
            lector_->muestras.pop_front();
        }
        // With 3, 2 and 1 samples left, the picture number is 1, 2 and 3.
        if (muestra_.jpeg.isEmpty()) muestra_.jpeg = fpengx::ImagenSimulada(dedo_, 4 - indice_);
        bool valida = muestra_.imagenValida;
        // A slot may cancel or restart the enrolment from within the signal. The turn is therefore
        // compared again before the next step is queued, or two chains would run.
        emit OnImageReceived(valida);
        // A picture the sensor could not use gives no features: taken again.
        if (turno == turno_) programa(muestra_.imagenValida ? Paso::Calidad : Paso::Imagen);
        return;
    }
    case Paso::Calidad: {
        emit OnFeatureInfo(muestra_.calidad);
        if (turno != turno_) return;
        // Quality 0 means a good sample. With other values the count stays and another picture is
        // taken; three good ones bring it from 3 to 0 and lead to the last step.
        if (muestra_.calidad == 0) --indice_;
        programa(indice_ > 0 ? Paso::Imagen : Paso::Fin);
        return;
    }
    case Paso::Fin: {
        fpengx::Enrolamiento e;
        if (!lector_->enrolamientos.empty()) {
            e = lector_->enrolamientos.front();
            lector_->enrolamientos.pop_front();
        }
        // The test is for null, not empty: a queued result with an empty text that is not null is
        // used as it stands.
        if (e.template9.isNull() && e.template10.isNull()) {
            // A finger the reader has not seen: its fixture texts, now known.
            e.template9 = fpengx::PlantillaSimulada(dedo_, 9);
            e.template10 = fpengx::PlantillaSimulada(dedo_, 10);
            lector_->agregaDedo(dedo_, e.template9, e.template10);
            // Moves on only when invented templates were used, so a scripted result does not use
            // up a finger.
            ++lector_->siguienteDedo;
        }
        // The state and both templates are stored before the signal, so a slot can read them or
        // begin the next enrolment right away.
        registrando_ = false;
        template9_ = e.resultado ? e.template9 : QString();
        template10_ = e.resultado ? e.template10 : QString();
        emit OnEnroll(e.resultado, QVariant(template10_));
        return;
    }
    }
}

bool TarkoFPEngX::SaveJPG(const QString& fileName) {
    if (muestra_.jpeg.isEmpty()) return false;
    QSaveFile archivo(fileName);
    if (!archivo.open(QIODevice::WriteOnly)) return false;
    archivo.write(muestra_.jpeg);
    // The data goes to a temporary file that replaces the target only on commit, so a failed write
    // leaves an existing file as it was.
    return archivo.commit();
}

QString TarkoFPEngX::GetTemplateAsStringEx(const QString& AFPEngineVersion) const {
    const QString v = AFPEngineVersion.trimmed();
    if (v == QLatin1String("9")) return template9_;
    if (v == QLatin1String("10")) return template10_;
    return {};
}

// The registered template is not altered, so the change flag is false on every path. Calls made
// without a reader return false and are not counted.
bool TarkoFPEngX::VerFingerFromStr(QString& regTemplateStr, const QString& verTemplateStr, bool, bool& ARegFeatureChanged) {
    ARegFeatureChanged = false;
    if (!lector_) return false;
    ++lector_->comparaciones;
    return lector_->mismoDedo(regTemplateStr, verTemplateStr);
}
