/*
 * Offers the skins by name in a window that stays open beside the program. A double click applies
 * a skin to the running application and puts its name in the label; the button writes the label's
 * text to the settings file, so the label carries the choice from one step to the other. The
 * window deletes itself on closing, which clears the shared pointer and makes the next Muestra
 * build a new one.
 */
#include "core/dialogs/SelectSkins.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/dialogs/Skins.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

QPointer<TfrmSelectSkins> frmSelectSkins;

TfrmSelectSkins::TfrmSelectSkins(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("frmSelectSkins"));
  setWindowTitle(QStringLiteral("Seleccionar Skins"));
  // A pointer obtained from Muestra is therefore dangling once the window has closed;
  // frmSelectSkins becomes null by itself.
  setAttribute(Qt::WA_DeleteOnClose);
  // Owned by the application, not the main window: it must not keep the
  // program running once the main window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setModal(false);
  lbSkins = new QListWidget(this);
  lbSkins->setObjectName(QStringLiteral("lbSkins"));
  lbSkins->addItems(velora::skins::names());
  // Starts with the skin in use, so "Aceptar" without a double click saves that one.
  lblSkin = new QLabel(velora::skins::current(), this);
  lblSkin->setObjectName(QStringLiteral("lblSkin"));
  lblSkin->setAlignment(Qt::AlignCenter);
  btnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
  btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbSkins);
  layout->addWidget(lblSkin);
  layout->addWidget(btnAceptar, 0, Qt::AlignHCenter);
  connect(lbSkins, &QListWidget::itemDoubleClicked, this, &TfrmSelectSkins::lbSkinsDblClick);
  connect(btnAceptar, &QPushButton::clicked, this, &TfrmSelectSkins::btnAceptarClick);
  resize(260, 320);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TfrmSelectSkins::~TfrmSelectSkins() = default;

TfrmSelectSkins* TfrmSelectSkins::Muestra() {
  if (!frmSelectSkins) frmSelectSkins = new TfrmSelectSkins();
  frmSelectSkins->show();
  frmSelectSkins->raise();
  frmSelectSkins->activateWindow();
  return frmSelectSkins;
}

void TfrmSelectSkins::lbSkinsDblClick(QListWidgetItem* item) {
  if (!item) return;
  // Merely selecting a row does not reach this label, so it changes neither the look nor what is
  // saved.
  lblSkin->setText(item->text());
  velora::skins::apply(item->text());
}

void TfrmSelectSkins::btnAceptarClick() {
  const QString file = velora::programPath(QStringLiteral("Velora.ini"));
  // A missing settings file is reported, not created.
  if (QFile::exists(file)) {
    velora::IniFile ini(file);
    if (!ini.writeString(QStringLiteral("Velora"), QStringLiteral("Skin"), lblSkin->text()))
      velora::ui::messageBox(
          QStringLiteral("Error al guardar la configuración de la DB. No se pudo escribir el archivo Velora.ini"),
          QStringLiteral("VeloraDB"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
  } else {
    velora::ui::messageBox(
        QStringLiteral("Error al guardar la configuración de la DB. El archivo Velora.ini no se encuentra"),
        QStringLiteral("VeloraDB"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
  }
  // Closes even when saving failed; the skin applied stays in use for this run.
  close();
}
