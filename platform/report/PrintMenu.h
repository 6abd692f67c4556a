#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace velora::report {

class Report;
class TemplateStore;

// The print drop-down of a printable window: per layout "Imprimir",
// "Diseñar", "Original" and, in the report windows, "Archivo", over the
// template store. A window with several layouts gets a sub-menu (or a
// titled group) per layout.
class PrintMenu : public QObject {
  Q_OBJECT
 public:
  enum class Grouping { SubMenus, Sections };

  // prepare: the window's own checks and data opening; false stops the
  // command before anything shows, so no stale data is printed.
  struct Layout {
    QString caption;  // sub-menu or group title; unused with one layout
    int key = 0;
    Report* report = nullptr;
    std::function<bool()> prepare;
    bool withArchivo = false;
  };

  PrintMenu(TemplateStore* store, QWidget* owner);
  ~PrintMenu() override;

  int addLayout(Layout layout);
  void setGrouping(Grouping g) { grouping_ = g; }
  // The menu, built from the layouts added so far.
  QMenu* menu();

  // The commands behind the items; true when they went through.
  bool imprimir(int index);
  bool disenar(int index);
  bool archivo(int index);
  bool original(int index);

 private:
  // Loads the stored layout (or keeps/restores the built-in one); false when
  // the command must stop.
  bool loadStored(const Layout& l);

  TemplateStore* store_;
  QWidget* owner_;
  std::vector<Layout> layouts_;
  Grouping grouping_ = Grouping::SubMenus;
  QMenu* menu_ = nullptr;
};

}  // namespace velora::report
