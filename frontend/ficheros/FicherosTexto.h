// Reading the text files that the tools leave and the user's mark files.
// A text is shown and kept as its lines, each followed by CR LF: a line ends
// at CR LF or at a lone CR, the line end is dropped and nothing else is
// changed. The tools write ASCII; a text of ours may be UTF-8 and an old one
// Latin-1, which is read as such.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QFileDevice;
struct Entorno;

// Puts CR LF after every line of a text given a piece at a time. It works on
// the bytes: CR and LF are the same bytes in ASCII, UTF-8 and Latin-1, and
// never part of another character.
class FinesDeLinea {
public:
    // Appends the piece to destino with its line ends made CR LF.
    void Anadir(QByteArrayView trozo, QByteArray& destino);
    // Ends the last line if the text did not end with a line end.
    void Terminar(QByteArray& destino);

private:
    bool retorno_ = false;  // the last byte was a CR, whose CR LF is written
    bool abierta_ = false;  // a line has begun since the last line end
};

// Returns the lines of raw text, each followed by CR LF.
QString LineasConCrLf(const QByteArray& bytes);
// The same in UTF-8 bytes; the bytes themselves, not a copy, when they are
// UTF-8 whose lines all end with CR LF already (what the tools write).
QByteArray LineasConCrLfUtf8(const QByteArray& bytes);

// Returns the text of a file a tool left in the work folder, or of an
// installed one such as {A}/auxiliar/formula.txt, as a box shows it
// (LineasConCrLf), or nothing after a message naming the file and the cause.
std::optional<QString> LeerFicheroTexto(const Entorno& entorno, const QString& fichero);

// Returns the text of a mark file (full path) as LineasConCrLfUtf8 gives it,
// read in one block, or nothing after a message naming the file and the cause.
std::optional<QByteArray> CargarTextoMarca(const Entorno& entorno, const QString& fichero);

// Writes a file a tool left in the work folder into destino (not open yet;
// it is opened for writing here), as LeerFicheroTexto reads it, in UTF-8,
// followed by cola: a piece at a time, so that a file of any size takes no
// more memory than a piece. Returns true, or false after a message naming the
// file that could not be read or written and the cause.
bool CopiarFicheroTexto(const Entorno& entorno, const QString& fichero, QFileDevice& destino, QByteArrayView cola);
