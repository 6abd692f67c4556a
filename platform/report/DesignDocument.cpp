/*
 * Edits a report layout in place and keeps the selection, a Ref made of page, band and object
 * indexes. A refused change returns false or an empty Ref and, where there is a reason to give,
 * fills the optional error text. Successful changes go through touch(), which marks the document
 * modified and emits changed(); additions then select the new item. Because a Ref is only indexes,
 * adding or removing items can make an older one point at something else.
 */
#include "platform/report/DesignDocument.h"

#include <QSet>
#include <cmath>

namespace velora::report {

namespace {
// Whole millimetres between 0 and kMaxMillimetres: 12.4 becomes 12, 12.5 becomes 13 and -3 becomes
// 0.
double snap(double v) { return std::clamp(std::round(v), 0.0, kMaxMillimetres); }

const char* baseName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Text: return "Texto";
    case ObjectKind::Picture: return "Imagen";
    case ObjectKind::Line: return "Linea";
    case ObjectKind::Shape: return "Figura";
    case ObjectKind::Barcode: return "CodigoBarras";
  }
  return "Objeto";
}
}  // namespace

DesignDocument::DesignDocument(Layout* layout, QObject* parent) : QObject(parent), layout_(layout) {}

void DesignDocument::touch() {
  modified_ = true;
  emit changed();
}

// Checks from the page inwards, so each index is known to be in range before the next level is
// read. A negative page or band index ends the check at the report or the page.
bool DesignDocument::isValid(const Ref& r) const {
  if (r.isReport()) return true;
  if (r.page >= int(layout_->pages.size())) return false;
  if (r.band < 0) return true;
  const Page& p = layout_->pages[size_t(r.page)];
  if (r.band >= int(p.bands.size())) return false;
  if (r.object < 0) return true;
  return r.object < int(p.bands[size_t(r.band)].objects.size());
}

// An invalid Ref selects the report. Nothing is emitted when the indexes are unchanged, even if
// another item now sits at them.
void DesignDocument::select(const Ref& ref) {
  const Ref r = isValid(ref) ? ref : Ref{};
  if (r == selection_) return;
  selection_ = r;
  emit selectionChanged();
}

// Answers the enclosing band for an object Ref too. The pointer leads into the layout's own list,
// so do not keep it while bands or pages are added or removed.
Band* DesignDocument::band(const Ref& r) {
  if (!isValid(r) || r.band < 0) return nullptr;
  return &layout_->pages[size_t(r.page)].bands[size_t(r.band)];
}

ReportObject* DesignDocument::object(const Ref& r) {
  if (!isValid(r) || r.object < 0) return nullptr;
  return &layout_->pages[size_t(r.page)].bands[size_t(r.band)].objects[size_t(r.object)];
}

const ReportObject* DesignDocument::object(const Ref& r) const {
  return const_cast<DesignDocument*>(this)->object(r);
}

QString DesignDocument::displayName(const ReportObject& o) {
  return o.name.isEmpty() ? objectKindName(o.kind) : o.name;
}

QString DesignDocument::uniqueName(ObjectKind kind) const {
  QSet<QString> used;
  for (const auto& p : layout_->pages)
    for (const auto& b : p.bands)
      for (const auto& o : b.objects) used.insert(o.name);
  // Takes the lowest free number over all pages: with Texto1 and Texto3 in use the next text is
  // Texto2.
  for (int i = 1;; ++i) {
    const QString n = QStringLiteral("%1%2").arg(QLatin1String(baseName(kind))).arg(i);
    if (!used.contains(n)) return n;
  }
}

DesignDocument::Ref DesignDocument::addPage() {
  Page page;
  page.name = QStringLiteral("Pagina%1").arg(layout_->pages.size() + 1);
  layout_->pages.push_back(page);
  touch();
  const Ref r{int(layout_->pages.size()) - 1};
  select(r);
  return r;
}

// Works out an index from the kind, inserts the band there and lets checkBandOrder() judge the
// result. If that refuses, the same index is erased again, so the order is as before and nothing
// is emitted.
DesignDocument::Ref DesignDocument::addBand(int pageIndex, BandKind kind, int anchor, QString* error) {
  if (pageIndex < 0 || pageIndex >= int(layout_->pages.size())) {
    if (error) *error = QStringLiteral("no hay página");
    return {};
  }
  Page& page = layout_->pages[size_t(pageIndex)];
  auto& bands = page.bands;
  const int n = int(bands.size());
  // Answers n when no band matches, which means inserting at the end.
  auto firstOf = [&](std::initializer_list<BandKind> kinds) {
    for (int i = 0; i < n; ++i)
      for (BandKind k : kinds)
        if (bands[size_t(i)].kind == k) return i;
    return n;
  };
  const bool needsAnchor = kind == BandKind::DataHeader || kind == BandKind::GroupHeader ||
                           kind == BandKind::GroupFooter || kind == BandKind::DataFooter;
  if (needsAnchor && (anchor < 0 || anchor >= n || bands[size_t(anchor)].kind != BandKind::Data)) {
    if (error) *error = QStringLiteral("Seleccione primero la banda de datos de la lista");
    return {};
  }
  int at = n;
  switch (kind) {
    case BandKind::Title: at = 0; break;
    case BandKind::PageHeader: at = (n > 0 && bands[0].kind == BandKind::Title) ? 1 : 0; break;
    case BandKind::Data: at = firstOf({BandKind::Summary, BandKind::PageFooter}); break;
    case BandKind::Summary: at = firstOf({BandKind::PageFooter}); break;
    case BandKind::PageFooter: at = n; break;
    // The list header goes above the group headers directly over its data band: in GroupHeader,
    // Data with anchor 1, the index moves from 1 to 0.
    case BandKind::DataHeader:
      at = anchor;
      while (at > 0 && bands[size_t(at - 1)].kind == BandKind::GroupHeader) --at;
      break;
    // Goes directly above the data band and so below group headers already there. The group footer
    // mirrors this, directly under the data band.
    case BandKind::GroupHeader: at = anchor; break;
    case BandKind::GroupFooter: at = anchor + 1; break;
    // Passes the group footers under the data band: in Data, GroupFooter with anchor 0, the index
    // moves from 1 to 2.
    case BandKind::DataFooter:
      at = anchor + 1;
      while (at < n && bands[size_t(at)].kind == BandKind::GroupFooter) ++at;
      break;
  }
  Band band;
  band.kind = kind;
  band.height = kind == BandKind::Data ? 6 : 10;
  // A new data band takes the first data set that is not a UserDataSet, since that kind has only a
  // single row.
  if (kind == BandKind::Data) {
    band.dataSet = QStringLiteral("frxDBDataset");
    for (DataSet* d : dataSets_)
      if (!dynamic_cast<UserDataSet*>(d)) {
        band.dataSet = d->name();
        break;
      }
  }
  if (kind == BandKind::GroupHeader) band.condition = QStringLiteral("''");
  bands.insert(bands.begin() + at, band);
  QString why;
  if (!checkBandOrder(page, &why)) {
    bands.erase(bands.begin() + at);
    if (error) *error = why;
    return {};
  }
  touch();
  const Ref r{pageIndex, at};
  select(r);
  return r;
}

// The object goes last in the band's list, with a snapped position and a size that depends on its
// kind. A line starts with height 0, so it is horizontal.
DesignDocument::Ref DesignDocument::addObject(const Ref& bandRef, ObjectKind kind, QPointF position, QString* error) {
  Band* b = band(bandRef);
  if (!b) {
    if (error) *error = QStringLiteral("Seleccione primero una banda");
    return {};
  }
  if (layout_->objectCount() >= kMaxObjects) {
    if (error) *error = QStringLiteral("El diseño ya tiene %1 objetos").arg(kMaxObjects);
    return {};
  }
  ReportObject o;
  o.kind = kind;
  o.name = uniqueName(kind);
  o.x = snap(position.x());
  o.y = snap(position.y());
  switch (kind) {
    case ObjectKind::Text: o.text = QStringLiteral("Texto"); break;
    case ObjectKind::Picture: o.width = o.height = 20; break;
    case ObjectKind::Line: o.height = 0; break;
    case ObjectKind::Shape: o.width = 20; o.height = 10; break;
    case ObjectKind::Barcode: o.width = 35; o.height = 10; o.fontSize = 8; break;
  }
  b->objects.push_back(o);
  touch();
  const Ref r{bandRef.page, bandRef.band, int(b->objects.size()) - 1};
  select(r);
  return r;
}

// Neither the report nor the last page can be removed. For the report or an invalid Ref error
// stays untouched, so callers must expect false without a text. A band goes back to its old index
// when checkBandOrder() refuses what is left.
bool DesignDocument::remove(const Ref& r, QString* error) {
  if (!isValid(r) || r.isReport()) return false;
  if (r.isObject()) {
    auto& objects = band(r)->objects;
    objects.erase(objects.begin() + r.object);
  } else if (r.isBand()) {
    Page& page = layout_->pages[size_t(r.page)];
    const Band removed = page.bands[size_t(r.band)];
    page.bands.erase(page.bands.begin() + r.band);
    QString why;
    if (!checkBandOrder(page, &why)) {
      page.bands.insert(page.bands.begin() + r.band, removed);
      if (error) *error = QStringLiteral("Primero quite las bandas de la lista: ") + why;
      return false;
    }
  } else {
    if (layout_->pages.size() <= 1) {
      if (error) *error = QStringLiteral("El diseño necesita al menos una página");
      return false;
    }
    layout_->pages.erase(layout_->pages.begin() + r.page);
  }
  // Cleared before touch(), so a listener to changed() does not meet a selection that points at
  // the removed item.
  selection_ = Ref{};
  touch();
  emit selectionChanged();
  return true;
}

QStringList DesignDocument::propertyNames(const Ref& r) const {
  QStringList out;
  if (!isValid(r)) return out;
  if (r.isReport()) {
    for (const auto& p : reportProperties()) out << p.name;
  } else if (r.isPage()) {
    for (const auto& p : pageProperties()) out << p.name;
  } else if (r.isBand()) {
    for (const auto* p : bandProperties(layout_->pages[size_t(r.page)].bands[size_t(r.band)].kind)) out << p->name;
  } else {
    for (const auto* p : objectProperties(object(r)->kind)) out << p->name;
  }
  return out;
}

namespace {
// Report and page properties are listed as values, band and object properties as pointers, and
// this serves both. For values the result points into the list, which must therefore outlive its
// use. Names compare with case.
template <class T, class List>
const Property<T>* lookup(const List& list, const QString& name) {
  for (const auto& entry : list) {
    const Property<T>* p;
    if constexpr (std::is_pointer_v<std::decay_t<decltype(entry)>>) p = entry;
    else p = &entry;
    if (p->name == name) return p;
  }
  return nullptr;
}
}  // namespace

// An unknown name counts as Text. The Ref must be valid, since the band or object is read
// directly.
PropType DesignDocument::propertyType(const Ref& r, const QString& name) const {
  if (r.isReport()) return PropType::Text;
  if (r.isPage()) {
    const auto* p = lookup<Page>(pageProperties(), name);
    return p ? p->type : PropType::Text;
  }
  auto* self = const_cast<DesignDocument*>(this);
  if (r.isBand()) {
    const auto* p = lookup<Band>(bandProperties(self->band(r)->kind), name);
    return p ? p->type : PropType::Text;
  }
  const auto* p = lookup<ReportObject>(objectProperties(object(r)->kind), name);
  return p ? p->type : PropType::Text;
}

QStringList DesignDocument::propertyChoices(const Ref& r, const QString& name) const {
  auto* self = const_cast<DesignDocument*>(this);
  if (r.isPage()) {
    const auto* p = lookup<Page>(pageProperties(), name);
    return p ? p->choices : QStringList{};
  }
  if (r.isObject()) {
    const auto* p = lookup<ReportObject>(objectProperties(object(r)->kind), name);
    return p ? p->choices : QStringList{};
  }
  if (r.isBand() && name == QLatin1String("dataSet")) {
    QStringList names;
    for (DataSet* d : self->dataSets_) names << d->name();
    return names;
  }
  return {};
}

QString DesignDocument::property(const Ref& r, const QString& name) const {
  if (!isValid(r)) return {};
  auto* self = const_cast<DesignDocument*>(this);
  if (r.isReport()) {
    const auto* p = lookup<Layout>(reportProperties(), name);
    return p ? p->get(*layout_) : QString();
  }
  if (r.isPage()) {
    const auto* p = lookup<Page>(pageProperties(), name);
    return p ? p->get(layout_->pages[size_t(r.page)]) : QString();
  }
  if (r.isBand()) {
    const Band& b = *self->band(r);
    const auto* p = lookup<Band>(bandProperties(b.kind), name);
    return p ? p->get(b) : QString();
  }
  const ReportObject& o = *object(r);
  const auto* p = lookup<ReportObject>(objectProperties(o.kind), name);
  return p ? p->get(o) : QString();
}

bool DesignDocument::setProperty(const Ref& r, const QString& name, const QString& value, QString* error) {
  if (!isValid(r)) return false;
  bool ok = false;
  if (r.isReport()) {
    ok = setReportProperty(*layout_, name, value, error);
  } else if (r.isPage()) {
    Page& page = layout_->pages[size_t(r.page)];
    // Edited as a copy, because the margins can only be judged once the setter has run. Margins
    // that use up the page are refused: with a width of 210, 10 and 200 add up to 210 and leave
    // nothing.
    Page copy = page;
    ok = setPageProperty(copy, name, value, error);
    if (ok) {
      const QSizeF s = copy.size();
      if (copy.marginLeft + copy.marginRight >= s.width() || copy.marginTop + copy.marginBottom >= s.height()) {
        if (error) *error = QStringLiteral("los márgenes no dejan espacio en la página");
        return false;
      }
      page = std::move(copy);
    }
  } else if (r.isBand()) {
    ok = setBandProperty(*band(r), name, value, error);
  } else {
    ok = setObjectProperty(*object(r), name, value, error);
  }
  if (ok) touch();
  return ok;
}

// Each value is snapped by itself, so a width of 0.4 becomes 0. The selection is not changed.
bool DesignDocument::setGeometry(const Ref& r, const QRectF& mm) {
  ReportObject* o = object(r);
  if (!o) return false;
  o->x = snap(mm.x());
  o->y = snap(mm.y());
  o->width = snap(mm.width());
  o->height = snap(mm.height());
  touch();
  return true;
}

bool DesignDocument::setImage(const Ref& r, const QByteArray& bytes, QString* error) {
  ReportObject* o = object(r);
  if (!o || o->kind != ObjectKind::Picture) return false;
  // Empty bytes skip the check and clear the picture.
  if (!bytes.isEmpty() && !checkImage(bytes, error)) return false;
  o->image = bytes;
  touch();
  return true;
}

DesignDocument::Ref DesignDocument::insertField(const Ref& bandRef, const QString& dataSet, const QString& field,
                                                QString* error) {
  Band* b = band(bandRef);
  if (!b) {
    if (error) *error = QStringLiteral("Seleccione primero una banda");
    return {};
  }
  double y = 0;
  for (const auto& o : b->objects) y = std::max(y, o.y + o.height);
  // Goes under the lowest object if 5 mm are left there, else to the top. In a band of height 10,
  // objects ending at 5 give y = 5, while objects ending at 6 give y = 0.
  if (y + 5 > b->height) y = 0;
  const Ref r = addObject(Ref{bandRef.page, bandRef.band}, ObjectKind::Text, QPointF(0, y), error);
  if (r.object < 0) return r;
  QString quoted = field;
  // A quote inside the field name is doubled, so that it does not end the quoted name: a"b becomes
  // a""b.
  quoted.replace('"', QLatin1String("\"\""));
  QString why;
  // The two-argument arg() fills both places in one pass, so a % in a data set name is not taken
  // for a placeholder. If the text is refused, the object just added is removed again.
  if (!setProperty(r, QStringLiteral("text"), QStringLiteral("[%1.\"%2\"]").arg(dataSet, quoted), &why)) {
    remove(r, nullptr);
    if (error) *error = why;
    return {};
  }
  return r;
}

}  // namespace velora::report
