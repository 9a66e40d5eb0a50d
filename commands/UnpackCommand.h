#pragma once

class CCommandLine;

// --unpack PACKAGE FOLDER: the package's pictures, masks and description written into a folder
// that builds the same package again; with --json the files written on standard output. Returns
// the exit code.
int UnpackPackage(const CCommandLine& commandLine);
