#pragma once
class QLineEdit;

namespace velora::ui {

// Makes a password box hide each character behind "*" (instead of the
// style's own bullet), under any skin; the box still switches between hidden
// and shown with setEchoMode.
void showStarsInPasswordBox(QLineEdit* box);

}  // namespace velora::ui
