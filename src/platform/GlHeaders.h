#pragma once

// OpenGL declarations for the GL back end. libGL exports every entry point we use (up to 4.5);
// GlDevice checks the context's version and extensions before using any of them.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
