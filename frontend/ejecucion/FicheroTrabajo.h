// The files of the work folder that the tools read (a script, mtotal.txt), written whole.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <initializer_list>

// Writes a file of the work folder (a script, the mark the detector reads)
// from its pieces: into a temporary file beside it that then takes its place,
// so a tool never reads it half written and a failure leaves the old one;
// where no file can be made beside it, over the file itself. It is not forced
// to disk: the work folder lives only as long as the workbench that made it,
// and a sync costs tenths of a second while other programs write. Returns
// true, or false with the cause in error.
bool EscribirFicheroTrabajo(const QString& ruta, std::initializer_list<QByteArrayView> trozos, QString& error);
