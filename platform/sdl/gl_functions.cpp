// OpenGL entry points beyond 1.1, looked up through SDL.
#include "gl_functions.h"

#include <SDL.h>

#include <cstdio>

#include "platform.h"

// The one table that every caller reaches through `gl`. As a namespace-scope object its pointers
// start null and stay so until loadGlFunctions fills them.
TGlFunctions gl;

namespace {

// The first of the names that the driver knows, or null.
void* lookUp(std::initializer_list<const char*> names) {
  // Names are tried in the order given, and the first one the driver resolves wins; every caller
  // here passes a single name.
  for (const char* name : names) {
    if (void* address = SDL_GL_GetProcAddress(name)) return address;
  }
  return nullptr;
}

bool hasExtension(const char* name) { return SDL_GL_ExtensionSupported(name) == SDL_TRUE; }

template <typename TFunction>
void need(TFunction& slot, std::initializer_list<const char*> names) {
  // The function-pointer type comes from the slot, so one template serves every entry point. The
  // message reads the version again, so a context must be current.
  slot = reinterpret_cast<TFunction>(lookUp(names));
  if (!slot) {
    throw TPlatformError(std::string("the OpenGL driver lacks ") + *names.begin() + " (" +
                         currentGlVersion().text + ")");
  }
}

}  // namespace

TGlVersion currentGlVersion() {
  TGlVersion version;
  const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // A GL_VERSION such as "4.6.0 ..." gives major 4 and minor 6. Text that does not start with
  // digits leaves 0.0, which fails the 2.1 check below.
  if (text) std::sscanf(text, "%d.%d", &version.major, &version.minor);
  version.text = std::string("OpenGL ") + (text ? text : "of unknown version") + " on " +
                 (renderer ? renderer : "an unknown renderer");
  return version;
}

void loadGlFunctions() {
  const TGlVersion version = currentGlVersion();
  // The major number is compared first: 3.0 passes and 2.0 fails.
  if (!version.atLeast(2, 1)) {
    throw TPlatformError("OpenGL 2.1 or later is needed; found " + version.text);
  }
  // Framebuffer objects came with 3.0; on 2.1 they need one of the extensions,
  // whose functions have the same shapes.
  const bool core = version.atLeast(3, 0) || hasExtension("GL_ARB_framebuffer_object");
  // With neither 3.0, the ARB extension nor the EXT one, nothing below could be looked up.
  if (!core && !hasExtension("GL_EXT_framebuffer_object")) {
    throw TPlatformError("OpenGL framebuffer objects are needed; " + version.text +
                         " has none");
  }
  // Each need throws at the first name the driver lacks, leaving the slots before it filled and
  // those after it as they were.
  need(gl.GenBuffers, {"glGenBuffers"});
  need(gl.DeleteBuffers, {"glDeleteBuffers"});
  need(gl.BindBuffer, {"glBindBuffer"});
  need(gl.BufferData, {"glBufferData"});
  need(gl.CreateShader, {"glCreateShader"});
  need(gl.DeleteShader, {"glDeleteShader"});
  need(gl.ShaderSource, {"glShaderSource"});
  need(gl.CompileShader, {"glCompileShader"});
  need(gl.GetShaderiv, {"glGetShaderiv"});
  need(gl.GetShaderInfoLog, {"glGetShaderInfoLog"});
  need(gl.CreateProgram, {"glCreateProgram"});
  need(gl.DeleteProgram, {"glDeleteProgram"});
  need(gl.AttachShader, {"glAttachShader"});
  need(gl.BindAttribLocation, {"glBindAttribLocation"});
  need(gl.LinkProgram, {"glLinkProgram"});
  need(gl.GetProgramiv, {"glGetProgramiv"});
  need(gl.GetProgramInfoLog, {"glGetProgramInfoLog"});
  need(gl.UseProgram, {"glUseProgram"});
  need(gl.GetUniformLocation, {"glGetUniformLocation"});
  need(gl.Uniform1i, {"glUniform1i"});
  need(gl.Uniform1f, {"glUniform1f"});
  need(gl.Uniform2f, {"glUniform2f"});
  need(gl.EnableVertexAttribArray, {"glEnableVertexAttribArray"});
  need(gl.DisableVertexAttribArray, {"glDisableVertexAttribArray"});
  need(gl.VertexAttribPointer, {"glVertexAttribPointer"});
  // The ARB extension exports the unsuffixed names that core uses, so it shares this branch with
  // 3.0 and later.
  if (core) {
    need(gl.GenFramebuffers, {"glGenFramebuffers"});
    need(gl.DeleteFramebuffers, {"glDeleteFramebuffers"});
    need(gl.BindFramebuffer, {"glBindFramebuffer"});
    need(gl.FramebufferTexture2D, {"glFramebufferTexture2D"});
    need(gl.CheckFramebufferStatus, {"glCheckFramebufferStatus"});
  } else {
    // The EXT functions go into the same slots, so callers never tell the two apart.
    need(gl.GenFramebuffers, {"glGenFramebuffersEXT"});
    need(gl.DeleteFramebuffers, {"glDeleteFramebuffersEXT"});
    need(gl.BindFramebuffer, {"glBindFramebufferEXT"});
    need(gl.FramebufferTexture2D, {"glFramebufferTexture2DEXT"});
    need(gl.CheckFramebufferStatus, {"glCheckFramebufferStatusEXT"});
  }
}
