// The child windows of the workbench.
#pragma once

enum class Ventana { Imagen, Convertir1, Marcar, MostrarPasos, Desmarcar, PasosDesmarcar, Salida, Analisis, Lote };
