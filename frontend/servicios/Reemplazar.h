// Asking before a command writes over the user's own files. A conversion's
// output may be the user's only lossless original, and a mark file the only
// key to the images marked with it: neither is replaced without a "Sí".
#pragma once

#include "Servicios.h"
#include <QStringList>

// Returns true when the command may go on: no file of `ficheros` exists, or
// the user answered "Sí" to "El fichero "..." ya existe. ¿Reemplazarlo?" for
// each one that does, in order. The first "No" ends the questions: false.
bool PermitirReemplazo(ServicioPreguntas& preguntas, const QStringList& ficheros);
// The same for files that belong together (a table and its charts): one
// question listing every file that exists ("Ya existen estos ficheros: ...
// ¿Reemplazarlos todos?"), or the question above when only one exists.
bool PermitirReemplazoJuntos(ServicioPreguntas& preguntas, const QStringList& ficheros);
