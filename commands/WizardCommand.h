#pragma once

class CCommandLine;

// The wizard, empty or with the package the command line names, until its window is closed or
// the session goes away. `program` is the program's path as it was started. Returns the exit
// code; a failure to start (no display) throws.
int RunWizard(char* program, const CCommandLine& commandLine);
