/*
 * Describes each script as plain data, turns that data into batch or sh text and writes it to the
 * work folder. The builders at the end only fill a Guion; nothing in them depends on the dialect.
 * TextoGuion joins the fixed first lines, one line per order and the self-deletion, going through
 * TextoOrden and TextoArgumento, while Carpetas resolves the folders. EscribirGuion then encodes
 * the text and hands the bytes to EscribirFicheroTrabajo. Some scripts work on bitmaps that others
 * leave in the work folder, so their file names must agree.
 */
#include "Guiones.h"

#include "FicheroTrabajo.h"

#include <QFile>

namespace {

Argumento Opcion(const QString& t) { return {Argumento::Tipo::Opcion, t}; }
Argumento Ruta(const QString& t) { return {Argumento::Tipo::Ruta, t}; }
Argumento Auxiliar(const QString& t) { return {Argumento::Tipo::Auxiliar, t}; }
Argumento Local(const QString& t) { return {Argumento::Tipo::Local, t}; }

Orden Herramienta(const QString& herramienta, QList<Argumento> argumentos)
{
    return {Orden::Tipo::Herramienta, herramienta, std::move(argumentos)};
}

// In batch this gives "{A}\auxiliar\convertir.exe" -i "input" -o "output"; the order of the list
// is the order on the command line.
Orden Convertir(const Argumento& entrada, const Argumento& salida)
{
    return Herramienta("convertir", {Opcion("-i"), entrada, Opcion("-o"), salida});
}

Orden Jasper(const Argumento& entrada, const Argumento& salida, const QString& formato)
{
    return Herramienta("jasper", {Opcion("-f"), entrada, Opcion("-F"), salida, Opcion("-T"), Opcion(formato)});
}

Orden Borrar(const Argumento& fichero) { return {Orden::Tipo::Borrar, {}, {fichero}}; }

Orden CambiarAuxiliar() { return {Orden::Tipo::CambiarCarpeta, {}, {}}; }

QString Separador(Dialecto d) { return d == Dialecto::Windows ? "\\" : "/"; }

// The folders a script names: {A}, whose auxiliar/ holds the tools, and the
// folder the script lives in, changes into and leaves its files in.
struct Carpetas {
    // The order of these members matters: trabajo is initialised last, and when no work folder is
    // given its value comes from Instalada(), which reads aplicacion and d.
    QString aplicacion;
    Dialecto d;
    QString trabajo;

    Carpetas(const QString& a, Dialecto dialecto, const QString& carpetaTrabajo)
        : aplicacion(a), d(dialecto), trabajo(carpetaTrabajo.isEmpty() ? Instalada() : carpetaTrabajo)
    {
    }
    QString Instalada() const { return aplicacion + Separador(d) + "auxiliar"; }
    QString EnInstalada(const QString& nombre) const { return Instalada() + Separador(d) + nombre; }
    QString EnTrabajo(const QString& nombre) const { return trabajo + Separador(d) + nombre; }
};

// sh takes everything between single quotes literally; a quote itself is
// closed, escaped and reopened.
QString ComillasSh(const QString& texto)
{
    // For example, it's becomes 'it'\''s', which sh joins back into one word.
    QString r = texto;
    r.replace("'", "'\\''");
    return "'" + r + "'";
}

QString Citar(const QString& texto, Dialecto d)
{
    return d == Dialecto::Windows ? "\"" + texto + "\"" : ComillasSh(texto);
}

QString TextoArgumento(const Argumento& arg, const Carpetas& c)
{
    switch (arg.tipo) {
    case Argumento::Tipo::Opcion: return arg.texto;
    case Argumento::Tipo::Ruta: return Citar(arg.texto, c.d);
    case Argumento::Tipo::Auxiliar: return Citar(c.EnTrabajo(arg.texto), c.d);
    // The tools take a bare name after the cd unquoted in batch, as they always have.
    case Argumento::Tipo::Local: return c.d == Dialecto::Windows ? arg.texto : ComillasSh(arg.texto);
    // The extension is added only here, so the base name jpgEnBmp ends as jpgEnBmp.bat or
    // jpgEnBmp.sh according to the dialect of the text.
    case Argumento::Tipo::Guion: return Citar(c.EnTrabajo(FicheroGuion(c.d, arg.texto)), c.d);
    }
    return {};
}

QString NombreHerramienta(const QString& base, Dialecto d)
{
    return d == Dialecto::Windows ? base + ".exe" : base;
}

QString TextoOrden(const Orden& orden, const Carpetas& c)
{
    const Dialecto d = c.d;
    QString linea;
    switch (orden.tipo) {
    case Orden::Tipo::Herramienta:
        linea = Citar(c.EnInstalada(NombreHerramienta(orden.herramienta, d)), d);
        break;
    // sh does not search the current folder for a command, hence the "./" when the tool lies in
    // the folder the script has changed into.
    case Orden::Tipo::HerramientaLocal:
        // Inside the folder of the tools a tool goes by its own name; from a
        // work folder of its own, by its full path.
        if (c.trabajo != c.Instalada())
            linea = Citar(c.EnInstalada(NombreHerramienta(orden.herramienta, d)), d);
        else
            linea = d == Dialecto::Windows ? NombreHerramienta(orden.herramienta, d) : "./" + orden.herramienta;
        break;
    case Orden::Tipo::Borrar:
        // The -- ends the options, so a path that begins with a dash is still taken as a file; -f
        // keeps a missing file from counting as a failure.
        linea = d == Dialecto::Windows ? "del" : "rm -f --";
        break;
    case Orden::Tipo::CambiarCarpeta:
        // Returns before the common ending below: a failed cd must stop the script, not just be
        // noted in estado. A plain exit keeps the status of the cd, and the EXIT trap, finding
        // estado unset, passes it on.
        return d == Dialecto::Windows ? "cd " + Citar(c.trabajo, d) : "cd -- " + ComillasSh(c.trabajo) + " || exit";
    }
    for (const Argumento& arg : orden.argumentos)
        linea += " " + TextoArgumento(arg, c);
    // Only a failure assigns estado, so a later success does not clear it, while a later failure
    // replaces it. With a tool that ends in 3 and a deletion that ends in 0, the script ends with
    // 3.
    if (d == Dialecto::Posix)
        linea += " || estado=$?";
    return linea;
}

} // namespace

QString CarpetaAuxiliar(const Entorno& entorno)
{
    // Goes through Carpetas so that an empty carpetaTrabajo falls back to {A}/auxiliar in the same
    // way as in the text of the scripts.
    return Carpetas(entorno.rutaAplicacion, entorno.dialecto, entorno.carpetaTrabajo).trabajo;
}

QString RutaAuxiliar(const Entorno& entorno, const QString& nombre)
{
    return Carpetas(entorno.rutaAplicacion, entorno.dialecto, entorno.carpetaTrabajo).EnTrabajo(nombre);
}

QString RutaInstalada(const Entorno& entorno, const QString& nombre)
{
    return Carpetas(entorno.rutaAplicacion, entorno.dialecto, entorno.carpetaTrabajo).EnInstalada(nombre);
}

bool EsFicheroInstalado(const QString& nombre)
{
    return nombre == QLatin1String("formula.txt");
}

QString FicheroGuion(Dialecto dialecto, const QString& nombre)
{
    return nombre + (dialecto == Dialecto::Windows ? ".bat" : ".sh");
}

QString TextoGuion(const Guion& guion, const QString& a, Dialecto d, const QString& carpetaTrabajo)
{
    const Carpetas c(a, d, carpetaTrabajo);
    QStringList lineas;
    // Must be the path EscribirGuion writes to, since the last line deletes it; both come from
    // FicheroGuion and the same work folder.
    const QString propio = c.EnTrabajo(FicheroGuion(d, guion.nombre));
    if (d == Dialecto::Windows) {
        lineas << ":: " + guion.etiqueta << "::" << "::" << "@ECHO OFF" << "ECHO.";
        for (const Orden& orden : guion.cuerpo)
            lineas << TextoOrden(orden, c);
        lineas << "del " + Citar(propio, d);
    } else {
        // The trap has to be set before the body, because a failed cd may end the shell at the
        // first order. Its single quotes delay the expansion of estado and $? until the shell
        // exits.
        lineas << "# " + guion.etiqueta << "#" << "#" << "trap 'exit \"${estado:-$?}\"' EXIT" << "echo";
        for (const Orden& orden : guion.cuerpo)
            lineas << TextoOrden(orden, c);
        lineas << "rm -f -- " + ComillasSh(propio);
    }
    const QString fin = d == Dialecto::Windows ? "\r\n" : "\n";
    // join puts line ends only between the lines; the one added here closes the last line, the
    // self-deletion.
    return lineas.join(fin) + fin;
}

bool EscribirGuion(const Entorno& entorno, const Guion& guion)
{
    const QString ruta = RutaAuxiliar(entorno, FicheroGuion(entorno.dialecto, guion.nombre));
    const QString texto = TextoGuion(guion, entorno.rutaAplicacion, entorno.dialecto, entorno.carpetaTrabajo);
    // Batch files are read in the ANSI code page; sh takes the bytes of our file names.
    const QByteArray bytes = entorno.dialecto == Dialecto::Windows ? texto.toLatin1() : texto.toUtf8();
    QString error;
    // The function takes views that do not own their data, so bytes has to live until the call
    // returns.
    if (EscribirFicheroTrabajo(ruta, {bytes}, error))
        return true;
    entorno.mensajes->MostrarError(QStringLiteral("No se puede escribir el fichero \"%1\": %2.").arg(ruta, error));
    return false;
}

Guion GuionConvertir(const QString& entrada, const QString& salida)
{
    return {"convertir", "convertir.bat", {Convertir(Ruta(entrada), Ruta(salida))}};
}

Guion GuionConvAJP2(const QString& entrada, const QString& salida)
{
    // The first text names the file and the second only fills the label line, so the two may
    // differ: this script is convAJP2.bat or convAJP2.sh whatever its label says.
    return {"convAJP2", "convBMPAJP2.bat", {Jasper(Ruta(entrada), Ruta(salida), "jp2")}};
}

Guion GuionConvABMP(const QString& entrada, const QString& salida)
{
    return {"convABMP", "convABMP.bat", {Jasper(Ruta(entrada), Ruta(salida), "bmp")}};
}

Guion GuionConvImgCorrecta(const QString& entrada)
{
    // GuionBorrarImgCorrecta deletes this same bitmap, and GuionMarcarJp2Pasos writes to it as
    // well, so a change of name has to be made in all of them and in FicherosAuxiliares.
    return {"convimgcorrecta", "convimgCorrecta.bat", {Jasper(Ruta(entrada), Auxiliar("ImgCorrecta.bmp"), "bmp")}};
}

Guion GuionBorrarImgCorrecta()
{
    return {"borrarImgcorrecta", "borrarImgcorrecta.bat", {Borrar(Auxiliar("ImgCorrecta.bmp"))}};
}

Guion GuionBorrarImagenMarcaJPG()
{
    return {"BatBorrarImagenMarcaJPG", "BatBorrarImagenMarcaJPG.bat", {Borrar(Auxiliar("jpgEnBmp.bmp"))}};
}

Guion GuionJpgEnBmp(const QString& entrada)
{
    return {"jpgEnBmp", "BatBMPenJPG.bat", {Convertir(Ruta(entrada), Auxiliar("jpgEnBmp.bmp"))}};
}

Guion GuionParaImagenSalida(int tipo, const QString& salida)
{
    // Any tipo other than 1 takes the jasper branch. Both read the out.bmp of the work folder,
    // which has to be there before the script runs.
    const Orden orden = tipo == 1 ? Convertir(Auxiliar("out.bmp"), Ruta(salida))
                                  : Jasper(Auxiliar("out.bmp"), Ruta(salida), "jp2");
    return {"BatParaImagenSalida", "BatParaImagenSalida.bat", {orden}};
}

QStringList FicherosAuxiliares(Dialecto dialecto)
{
    return {"bloque0i.txt", "bloque1i.txt", "mbloquei.txt", "zig0i.txt", "zig1i.txt", "bloque2i.txt",
            "bloque3i.txt", "param.txt", "nom_fich_correcto.bmp", "out.bmp", "mtotal.txt", "bloque0e.txt",
            "bloque1e.txt", "bloque2e.txt", "bloque3e.txt", "mbloquee.txt", "res.txt", "zig0e.txt",
            "zig1e.txt", "imagOriginal.bmp", "ImgCorrecta.bmp", FicheroGuion(dialecto, "jpgEnBmp"),
            "derror.txt"};
}

Guion GuionAuxiliares()
{
    Guion g{"auxiliares", "FicherosAuxiliares.bat", {}};
    // The list names the one script by its base name so that it follows the dialect.
    for (const QString& f : FicherosAuxiliares(Dialecto::Posix)) {
        // The list is asked for in one fixed dialect, so this comparison finds jpgEnBmp.sh; the
        // order then stores the base name, and Windows text deletes jpgEnBmp.bat instead.
        if (f == FicheroGuion(Dialecto::Posix, "jpgEnBmp"))
            g.cuerpo << Borrar({Argumento::Tipo::Guion, "jpgEnBmp"});
        else
            g.cuerpo << Borrar(Auxiliar(f));
    }
    return g;
}

Guion GuionCambios(const QString& entrada)
{
    return {"cambios", "NuevoBatConCambios.bat", {Convertir(Ruta(entrada), Auxiliar("nom_fich_correcto.bmp"))}};
}

Guion GuionMarcarJp2Pasos(const QString& entrada)
{
    return {"batmarcarjp2pasos", "NuevoBatConCambiosjp2.bat",
            {Jasper(Ruta(entrada), Auxiliar("ImgCorrecta.bmp"), "bmp")}};
}

Guion GuionMarca(const QString& bitmap)
{
    // The cd comes first because the bitmap is given without a folder. In sh, with {A} as /a and
    // /t as work folder, the body is cd -- '/t' || exit and then '/a/auxiliar/marca' 'x.bmp' ||
    // estado=$?.
    return {"marca", "marcar.bat", {CambiarAuxiliar(), {Orden::Tipo::HerramientaLocal, "marca", {Local(bitmap)}}}};
}

namespace {
Guion GuionABitmap(const QString& nombre, int formato, const QString& entrada, const QString& bitmap)
{
    // As in GuionParaImagenSalida, only 1 selects convertir and every other value goes to jasper.
    const Orden orden = formato == 1 ? Convertir(Ruta(entrada), Auxiliar(bitmap))
                                     : Jasper(Ruta(entrada), Auxiliar(bitmap), "bmp");
    return {nombre, nombre + ".bat", {orden}};
}
} // namespace

Guion GuionConvertirEnOut(int formato, const QString& marcada)
{
    return GuionABitmap("BatconvertirEnOut", formato, marcada, "out.bmp");
}

Guion GuionConvertirImagenOriginal(int formato, const QString& original)
{
    return GuionABitmap("BatConvertirImagenOriginal", formato, original, "imagOriginal.bmp");
}

Guion GuionDesmarcarImagen()
{
    // Takes the bitmap that GuionConvertirImagenOriginal leaves in the work folder, so that script
    // has to run first.
    return {"BatDesmarcarImagen", "BatDesmarcarImagen.bat",
            {CambiarAuxiliar(), {Orden::Tipo::HerramientaLocal, "desmarca", {Local("imagOriginal.bmp")}}}};
}

bool EscribirJpgEnBmp(const Entorno& entorno, const QString& entrada)
{
    return EscribirGuion(entorno, GuionJpgEnBmp(entrada));
}

bool EscribirMarcaBat(const Entorno& entorno, const QString& bitmap)
{
    return EscribirGuion(entorno, GuionMarca(bitmap));
}
