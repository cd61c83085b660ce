// The messages of desmarca and marca on standard error. The window system's warning box
// becomes the line "Error: <text>"; every failure adds one line naming the file
// and the cause.
#pragma once

#include "LeerBmp.h"

#include <cstdio>
#include <string>

inline constexpr char kDesmarca[] = "desmarca";
inline constexpr char kMarca[] = "marca";

// "<programa>: <texto>".
void Avisar(std::FILE* err, const char* programa, const std::string& texto);

// A bitmap that desmarca could not read: the warning line for the failures it
// stands for, then "desmarca: NAME: CAUSE".
void AvisarFalloBmp(std::FILE* err, const std::string& nombre, const LecturaBmp& lectura);
