#pragma once
#include <QDialog>
#include <QPointer>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The skin chooser: one instance, not modal, always on top. A double click
// applies a skin at once; "Aceptar" also remembers it in Velora.ini.
class TfrmSelectSkins : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSelectSkins(QWidget* parent = nullptr);
  ~TfrmSelectSkins() override;

  // Shows the one chooser, creating it when there is none (the "Skins"
  // command and F12), and brings it to the front.
  static TfrmSelectSkins* Muestra();

  QListWidget* lbSkins;
  QLabel* lblSkin;  // the skin applied
  QPushButton* btnAceptar;

  void lbSkinsDblClick(QListWidgetItem* item);
  void btnAceptarClick();
};

// The chooser while it exists; cleared when it is destroyed.
extern QPointer<TfrmSelectSkins> frmSelectSkins;
