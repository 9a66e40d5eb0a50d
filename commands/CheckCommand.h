#pragma once

class CCommandLine;

// --check PACKAGE...: each package checked in turn, its findings on standard output as they are
// found, or all of them as one JSON document at the end. Returns the exit code: 1 when a package
// fails its check.
int CheckPackages(const CCommandLine& commandLine);
