/*
 * Holds the single process-wide set of render hooks, empty until something assigns them.
 */
#include "entities/RenderSeam.h"

namespace {
tEntityRenderHooks s_hooks;
}

tEntityRenderHooks& GetEntityRenderHooks() noexcept {
    return s_hooks;
}
