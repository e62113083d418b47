// OpenGL 1.x and GLU headers on every system. Windows' headers need two calling-convention
// macros that otherwise come with <windows.h>, which nothing above the platform includes.
#pragma once

#if defined(_WIN32)
#ifndef APIENTRY
#define APIENTRY __stdcall
#define GD_DEFINED_APIENTRY
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#define GD_DEFINED_WINGDIAPI
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#define GD_DEFINED_CALLBACK
#endif
#endif

#include <GL/gl.h>
#include <GL/glu.h>

#ifdef GD_DEFINED_APIENTRY
#undef APIENTRY
#undef GD_DEFINED_APIENTRY
#endif
#ifdef GD_DEFINED_WINGDIAPI
#undef WINGDIAPI
#undef GD_DEFINED_WINGDIAPI
#endif
