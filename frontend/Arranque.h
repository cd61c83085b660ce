// What the program sets up before its main window, shared with the tests so
// that they see the windows as the program shows them:
// - the organization and application names, under which QSettings keeps the
//   user's settings (Preferencias.h), and the version (the About window);
// - Spanish throughout: Qt's own Spanish translations (file dialogs, standard
//   buttons such as "Aceptar", "Cancelar", "Sí", "No"), found through
//   QLibraryInfo::TranslationsPath, and Spanish number and date formats;
// - a style that frames the button that has the keyboard focus plainly
//   (the platform's style marks it faintly or not at all).
// Before all of it, with no QApplication yet and so no display, the command
// line's --help and --version are answered (AtenderOpciones).
#pragma once

#include <optional>

class QApplication;

// --help or --version among the arguments: prints the usage text or the
// version on standard output and returns the exit status (0; 1 when the text
// could not be written). std::nullopt for any other command line, which is
// Qt's to read. Needs no QApplication.
std::optional<int> AtenderOpciones(int argc, char* argv[]);

// Returns false when Qt's Spanish translations are not installed (Debian:
// qt6-translations-l10n); the program then runs with Qt's English texts.
bool PrepararAplicacion(QApplication& app);
