#include "Analiza.h"

#include <malloc.h>

int main(int argc, char** argv)
{
    // Blocks of a megabyte and more (every picture's planes) are mapped and
    // unmapped one by one. Otherwise the C library raises this limit to the
    // largest block freed, and the pictures of successive attacks, made and freed
    // on two threads, pile up in its heaps: twice the memory for the same work.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    return EjecutarAnaliza(argc, argv, stdout, stderr);
}
