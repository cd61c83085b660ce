// What the program sets up before its main window, shared with the tests so
// that they see the windows as the program shows them:
// - the organization and application names, under which QSettings keeps the
//   user's settings (Preferencias.h);
// - Spanish throughout: Qt's own Spanish translations (file dialogs, standard
//   buttons such as "Aceptar", "Cancelar", "Sí", "No"), found through
//   QLibraryInfo::TranslationsPath, and Spanish number and date formats;
// - a style that frames the button that has the keyboard focus plainly
//   (the platform's style marks it faintly or not at all).
#pragma once

class QApplication;

// Returns false when Qt's Spanish translations are not installed (Debian:
// qt6-translations-l10n); the program then runs with Qt's English texts.
bool PrepararAplicacion(QApplication& app);
