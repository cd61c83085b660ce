// Reading the text files that the tools leave and the user's mark files.
#pragma once

#include "Entorno.h"
#include <QString>
#include <optional>

// Returns the lines of raw text, each followed by CR LF. A line ends at CR LF
// or at a lone CR; the line end is dropped and nothing else is changed.
QString LineasConCrLf(const QByteArray& bytes);

// Returns the text of a file a tool left in the work folder, or of an
// installed one such as {A}/auxiliar/formula.txt, as a box shows it
// (LineasConCrLf), or nothing after a message naming the file and the cause.
std::optional<QString> LeerFicheroTexto(const Entorno& entorno, const QString& fichero);

// Returns the text of a mark file (full path) in the same form, or nothing
// after a message naming the file and the cause.
std::optional<QString> CargarTextoMarca(const Entorno& entorno, const QString& fichero);
