/* Loaded into the real game with LD_PRELOAD by bench/startup.sh: at the
 * first presented frame (the first SDL_GL_SwapWindow, or the first
 * SDL_UpdateWindowSurface when the picture is scaled on the processor into
 * the window's own pixels) it writes the milliseconds since
 * VELMAROND_START_NS (CLOCK_REALTIME in nanoseconds, taken just before the
 * game was started) to standard error and lets the call go on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void FirstFrame(void) {
    static int done = 0;
    if (done) return;
    done = 1;
    const char* start = getenv("VELMAROND_START_NS");
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    if (start != NULL) {
        const double ns = (double)t.tv_sec * 1e9 + (double)t.tv_nsec - strtod(start, NULL);
        fprintf(stderr, "first-frame-ms %.1f\n", ns / 1e6);
    }
}

void SDL_GL_SwapWindow(void* window) {
    static void (*next)(void*) = NULL;
    if (next == NULL) next = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    FirstFrame();
    if (next != NULL) next(window);
}

int SDL_UpdateWindowSurface(void* window) {
    static int (*next)(void*) = NULL;
    if (next == NULL) next = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    FirstFrame();
    return next != NULL ? next(window) : -1;
}
