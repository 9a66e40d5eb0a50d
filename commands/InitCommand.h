#pragma once

class CCommandLine;

// --init FOLDER [DESCRIPTION]: a new description of the pictures in a folder; with --json what it
// describes on standard output. Returns the exit code.
int InitFolder(const CCommandLine& commandLine);
