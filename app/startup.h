#pragma once

// The program's start up to its message loop, the one sequence that the
// program, its tests and its benchmarks all run: the application object
// made ready and titled "Počítko", then the six windows created in their
// order, the main window first. What a window's constructor throws passes
// on; that window's reference is then null, the ones made before stay.
void startUp();
