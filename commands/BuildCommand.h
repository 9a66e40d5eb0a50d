#pragma once

class CCommandLine;

// Build mode, DESCRIPTION PACKAGE: loads the description, saves the package once the archive it
// wrote passes its check, tells on standard error what it left out or could not store as asked,
// and with --json what it wrote on standard output. Returns the exit code.
int BuildPackage(const CCommandLine& commandLine);
