#include "platform/Clock.h"

#include <unistd.h>

#include <SDL.h>

namespace Clock {

double Seconds() {
    // SDL's counter needs no SDL_Init; its frequency is fixed for the life of the process.
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

void Sleep(uint32_t milliseconds) {
    SDL_Delay(milliseconds);
}

uint32_t ProcessId() {
    return static_cast<uint32_t>(getpid());
}

} // namespace Clock
