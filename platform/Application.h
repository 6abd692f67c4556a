#pragma once
#include <QApplication>
#include <QLocale>
#include <QString>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velora::ui {

// The programs' application object. An exception that escapes an event
// handler is not allowed to unwind through the event loop: it is caught here,
// its text is shown through the message seam, and the program goes on, as the
// desktop platform's own handler for unhandled errors does.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The programs' language and formats: Spanish (Mexico) whatever the
// machine's own locale, unless the key Locale of section [Velora] of the
// settings file names another ("es_MX", "en_US"). An unknown name gives the
// default too.
QLocale programLocale(const QString& iniFile);
// Makes a locale the programs' default (calendars, day and month names,
// numbers) and loads Qt's own texts in its language (standard buttons,
// dialogs), replacing those loaded before; Spanish outside Spain gets
// Mexico's words for them ("archivo", not "fichero").
void applyProgramLocale(const QLocale& locale);

// The caption of plain messages and of the general error display: the
// program's short name ("Velora"). Window captions carry only their own text.
void setMessageCaption(const QString& caption);
QString messageCaption();

// The general error display: a message box with the error's text and the
// application's name as caption.
void showUnhandledError(const std::exception& error);

// What a slot does when its work raises: the general error display and one
// log line (context: the caption of the window `where` belongs to).
void reportSlotError(const QObject* where, const std::exception& error);

namespace detail {
// The most leading arguments of Tuple that F takes (a slot may take fewer
// arguments than its signal gives).
template <class F, class Tuple, std::size_t N>
constexpr std::size_t leadingArguments() {
  if constexpr (N == 0) {
    return 0;
  } else if constexpr ([]<std::size_t... I>(std::index_sequence<I...>) {
                         return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
                       }(std::make_index_sequence<N>{})) {
    return N;
  } else {
    return leadingArguments<F, Tuple, N - 1>();
  }
}
template <class F, class Tuple, std::size_t... I>
void callWithLeading(F& f, Tuple& t, std::index_sequence<I...>) {
  std::invoke(f, std::get<I>(t)...);
}
}  // namespace detail

// A slot whose exceptions stop at the slot instead of unwinding through Qt:
//   connect(button, &QToolButton::clicked, this, ui::atSlot(this, &TfrmX::btnXClick));
//   connect(edit, &QLineEdit::returnPressed, this, ui::atSlot(this, [this] { TraeX(edit->value()); }));
// The work gets as many of the signal's leading arguments as it takes.
template <class F>
auto atSlot(const QObject* where, F work) {
  return [where, work = std::move(work)](auto&&... args) mutable {
    try {
      auto all = std::forward_as_tuple(args...);
      constexpr std::size_t n = detail::leadingArguments<F, decltype(all), sizeof...(args)>();
      detail::callWithLeading(work, all, std::make_index_sequence<n>{});
    } catch (const std::exception& error) {
      reportSlotError(where, error);
    }
  };
}
template <class C, class R, class... A>
auto atSlot(C* where, R (C::*slot)(A...)) {
  return atSlot(static_cast<const QObject*>(where), [where, slot](A... args) { (where->*slot)(args...); });
}

}  // namespace velora::ui
