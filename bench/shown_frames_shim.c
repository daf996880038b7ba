/* Loaded into the real game with LD_PRELOAD by bench/frame_intervals.sh: as
 * each picture has gone to the window (SDL_GL_SwapWindow, or
 * SDL_UpdateWindowSurface when the picture is scaled on the processor into
 * the window's own pixels, which waits until the X server has copied them)
 * it appends the monotonic clock's microseconds, one a line, to the file
 * VELMAROND_SHOWN_FILE names. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void Shown(void) {
    static FILE* file = NULL;
    static int opened = 0;
    if (!opened) {
        opened = 1;
        const char* name = getenv("VELMAROND_SHOWN_FILE");
        if (name != NULL) file = fopen(name, "w");
    }
    if (file == NULL) return;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    fprintf(file, "%.1f\n", (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3);
}

void SDL_GL_SwapWindow(void* window) {
    static void (*next)(void*) = NULL;
    if (next == NULL) next = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (next != NULL) next(window);
    Shown();
}

int SDL_UpdateWindowSurface(void* window) {
    static int (*next)(void*) = NULL;
    if (next == NULL) next = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    const int status = next != NULL ? next(window) : -1;
    Shown();
    return status;
}
