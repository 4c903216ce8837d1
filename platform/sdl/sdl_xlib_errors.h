// What the program says when its X server goes away.
#pragma once

// Called just before SDL connects to the X display, and just after. From
// then on, when the connection to the X server breaks (the server stopped,
// the session ended) the program prints "petalhum: lost the display" and
// exits with status 1 at once, in place of Xlib's own lines or a crash in
// the OpenGL driver. Nothing is done where Xlib is not found.
void exitWhenDisplayLost();
void noteDisplayConnections();
