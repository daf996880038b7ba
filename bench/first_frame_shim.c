/* Loaded into the real game with LD_PRELOAD by bench/startup.sh: at the
 * first SDL_GL_SwapWindow, the first presented frame, it writes the
 * milliseconds since VELMAROND_START_NS (CLOCK_REALTIME in nanoseconds, taken
 * just before the game was started) to standard error and lets the swap go
 * on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void SDL_GL_SwapWindow(void* window) {
    static void (*next)(void*) = NULL;
    static int done = 0;
    if (next == NULL) next = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (!done) {
        done = 1;
        const char* start = getenv("VELMAROND_START_NS");
        struct timespec t;
        clock_gettime(CLOCK_REALTIME, &t);
        if (start != NULL) {
            const double ns = (double)t.tv_sec * 1e9 + (double)t.tv_nsec - strtod(start, NULL);
            fprintf(stderr, "first-frame-ms %.1f\n", ns / 1e6);
        }
    }
    if (next != NULL) next(window);
}
