#include "Analiza.h"

#include <malloc.h>

int main(int argc, char** argv)
{
    // The two workers share one heap. Each copy's pictures and the JPEG 2000
    // library's blocks are made and freed again and again, on whichever worker
    // takes the copy: with one heap the next copy reuses the pages the last one
    // freed, where a heap per thread would hold a second set of them.
    mallopt(M_ARENA_MAX, 1);
    // Blocks of a megabyte and more (pictures, planes, OpenJPEG's sample
    // arrays) get pages of their own when the heap has no room for them, and
    // give them back when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    return EjecutarAnaliza(argc, argv, stdout, stderr);
}
